// The error object: texts, information items and the objects they hold,
// sub-errors, copies and resets.
#include <gtest/gtest.h>

#include <string>

#include "runtime/XError.h"
#include "runtime/XErrorModule76.h"

namespace {

// Makes the comparisons look at the characters and not at the pointers. The text must not be null.
std::wstring Text(const wchar_t* text) { return std::wstring(text); }

// A counted object whose end the test can see.
class CTracked : public COVUnknown {
 public:
  // The flag is written by the destructor, so it has to outlive the object.
  explicit CTracked(bool* deleted) : m_pbDeleted(deleted) {}
  ~CTracked() override { *m_pbDeleted = true; }

 private:
  bool* m_pbDeleted;
};

// A host exception object that counts its references.
class CForeign : public IXErrorForeignObject {
 public:
  // Always fails, so the error object has to manage with AddRef and Release alone.
  long QueryInterface(const void*, void**) override { return -1; }
  unsigned long AddRef() override { return static_cast<unsigned long>(++m_nCount); }
  // Only counts and deletes nothing, because the test keeps the object on the stack and reads the
  // count after it has reached 0.
  unsigned long Release() override { return static_cast<unsigned long>(--m_nCount); }
  int m_nCount = 0;
};

// Its module number is 12, unlike the 76 of _CXErrorModule76, so copies between the two cross a
// module border.
const _stMyModuleInfo kOtherModule = {nullptr, 0, 12, L"other.so", L"1.0", nullptr, {}};

TEST(XErrorTextTest, UserAndDebugMessagesJoinWithLineBreaks) {
  _CXErrorModule76 error;
  error.AddUserMessage(L"A");
  error.AddUserMessage(L"B");
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"A\r\nB");
  error.AddUserMessageFirst(L"C");
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"C\r\nA\r\nB");

  _CXErrorModule76 first;
  first.AddUserMessageFirst(L"B");
  EXPECT_EQ(Text(first.pszGetUserMessage()), L"B") << "put first into an unset message: the text alone";
  // The NoFormat form ignores empty and null texts, so no line break is added for them either.
  first.AddUserMessageNoFormat(L"");
  first.AddUserMessageNoFormat(nullptr);
  EXPECT_EQ(Text(first.pszGetUserMessage()), L"B");
  first.AddUserMessage(L"");
  EXPECT_EQ(Text(first.pszGetUserMessage()), L"B\r\n") << "the plain form keeps an empty part";

  _CXErrorModule76 debug;
  debug.AddDebugMessageNoFormat(nullptr);
  // Adding nothing leaves the message unset, which is why "x" below starts without a line break.
  debug.AddDebugMessageFirst(L"");
  EXPECT_EQ(Text(debug.pszGetDebugMessage()), L"");
  debug.AddDebugMessageNoFormat(L"x");
  debug.AddDebugMessageFirst(L"y");
  debug.AddDebugMessagePrintf(L"%s=%d", L"n", 4);
  EXPECT_EQ(Text(debug.pszGetDebugMessage()), L"y\r\nx\r\nn=4");
}

TEST(XErrorTextTest, OwnTextCanBeAddedAgain) {
  _CXErrorModule76 error;
  error.AddUserMessage(L"abc");
  // The argument points into the very text that is being extended. The old characters must still
  // be readable while the new text is built, even if its buffer moves.
  error.AddUserMessage(error.pszGetUserMessage());
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"abc\r\nabc");
  // Offset 5 skips "abc" and the two characters of the line break, so the argument is the second
  // "abc", again inside the text being changed.
  error.AddUserMessageFirst(error.pszGetUserMessage() + 5);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"abc\r\nabc\r\nabc");
}

TEST(XErrorTextTest, GettersAnswerEmptyTextsWhenUnset) {
  _CXErrorModule76 error;
  for (const wchar_t* text :
       {error.pszGetUserMessage(), error.pszGetDebugMessage(), error.pszGetSystemErrorMessage(),
        error.pszGetFunctionName(), error.pszGetModName(), error.pszGetModVersion(),
        error.pszGetTraitmentCaption(), error.pszGetObjectName()}) {
    // Callers may use these texts without a null check. ASSERT stops here because the next line
    // would read through a null pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Text(text), L"");
  }
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
  EXPECT_EQ(error.nGetModuleNumber(), 76u);
}

TEST(XErrorTextTest, SystemErrorForms) {
  _CXErrorModule76 error;
  error.SetSystemErrorMessage(5, L"five");
  EXPECT_EQ(error.dwGetSystemErrorCode(), 5u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"five");
  // A null text clears the previous message but still stores the code.
  error.SetSystemErrorMessage(6, nullptr);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"");
  error.SetSystemErrorMessagePrintf(7, L"%s-%u", L"x", 8u);
  EXPECT_EQ(error.dwGetSystemErrorCode(), 7u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"x-8");
  // This form takes no code and sets it back to 0. The bytes C3 A9 are read as UTF-8.
  error.SetSystemErrorMessageA("caf\xC3\xA9");
  EXPECT_EQ(error.dwGetSystemErrorCode(), 0u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"caf\u00E9");
  error.SetSystemErrorMessageA(nullptr);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"");

  // ENOENT is error 2 as well, so errno and the code passed below agree.
  errno = ENOENT;
  error.SetSystemErrorParam(2);
  EXPECT_EQ(error.dwGetSystemErrorCode(), 2u);
#ifdef _WIN32  // the system's own text of its error 2
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"File not found.\r\n");
#else
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"No such file or directory");
  errno = ENOENT;
  // errno still says ENOENT here, so the text expected below can only have been chosen by the code
  // passed in.
  error.SetSystemErrorParam(0x80000001u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"Resource temporarily unavailable") << "lock conflict";
#endif
  // Code 0 removes the earlier text as well as the code.
  error.SetSystemErrorParam(0);
  EXPECT_EQ(error.dwGetSystemErrorCode(), 0u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"");
}

TEST(XErrorTextTest, HostContextKeepsLineAndThreadOnlyWithItsTexts) {
  _CXErrorModule76 error;
  error.SetFunctionName(L"HLitRecherche", 3);
  EXPECT_EQ(Text(error.pszGetFunctionName()), L"HLitRecherche");
  EXPECT_EQ(error.nGetFunctionSyntax(), 3);
  error.SetVMContext(L"Click", L"BTN_OK", 9, 77, 12, 2);
  EXPECT_EQ(Text(error.pszGetTraitmentCaption()), L"Click");
  EXPECT_EQ(Text(error.pszGetObjectName()), L"BTN_OK");
  EXPECT_EQ(error.wGetTraitmentLine(), 12);
  EXPECT_EQ(error.wGetTraitmentThread(), 2);
  EXPECT_EQ(error.dwGetTypeOVFile(), 9u);
  EXPECT_EQ(error.dwGetIdCode(), 77u);

  _CXErrorModule76 empty;
  // An unset id reads as all ones, not as 0, while an unset type does read as 0.
  EXPECT_EQ(empty.dwGetIdCode(), 0xFFFFFFFFu);
  EXPECT_EQ(empty.dwGetTypeOVFile(), 0u);
}

TEST(XErrorLevelTest, LevelOneResetsEverythingButTheModuleNumber) {
  CXError error(&kOtherModule);
  error.SetErrorLevel(XEL_ERROR);
  error.AddUserMessage(L"u");
  error.AddDebugMessageNoFormat(L"d");
  error.SetSystemError(4, L"s");
  error.SetUserErrorCode(9);
  error.SetUserErrorCode55(10);
  error.SetDetailId(11);
  const wchar_t* table = L"T";
  error.AddInfo(EIT_LOGICALTABLENAME, table);
  _CXErrorModule76 sub;
  sub.AddUserMessage(L"sub");
  error.AddSubError(&sub);

  error.SetErrorLevel(XEL_WARNING);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_WARNING);
  // Setting XEL_NOERROR is a full reset, not just a change of level. It has to come before any
  // text, code or item is added, since it would wipe them.
  error.SetErrorLevel(XEL_NOERROR);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"");
  EXPECT_EQ(Text(error.pszGetDebugMessage()), L"");
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"");
  EXPECT_EQ(error.dwGetSystemErrorCode(), 0u);
  EXPECT_EQ(error.nGetUserErrorCode(), 0u);
  EXPECT_EQ(error.nGetUserErrorCode55(), 0u);
  EXPECT_EQ(error.nGetDetailId(), 0u);
  EXPECT_EQ(error.nNumInfo(), 0);
  EXPECT_EQ(error.nGetNbSubError(), 0);
  EXPECT_EQ(error.nGetModuleNumber(), 12u);
  // Unlike the reset through the level, this one also clears the module number.
  error.__RAZALL();
  EXPECT_EQ(error.nGetModuleNumber(), 0u);
}

TEST(XErrorInfoTest, OneItemPerTypeAndTheValuesOfEachKind) {
  _CXErrorModule76 error;
  error.AddInfo(EIT_LOGICALTABLENAME, L"first");
  error.AddInfo(EIT_LOGICALTABLENAME, L"second");
  error.AddInfo(EIT_LOGICALTABLENAME, nullptr);
  // The second text replaced the first, and the null one was ignored rather than deleting the
  // item.
  ASSERT_EQ(error.nNumInfo(), 1);
  const void* value = nullptr;
  ASSERT_TRUE(error.bGetInfo(EIT_LOGICALTABLENAME, &value));
  EXPECT_EQ(Text(static_cast<const wchar_t*>(value)), L"second");
  // Its own text handed back in.
  error.AddInfo(EIT_LOGICALTABLENAME, value);
  // The text passed in was the item's own storage, so it must not be released before it has been
  // copied.
  ASSERT_TRUE(error.bGetInfo(EIT_LOGICALTABLENAME, &value));
  EXPECT_EQ(Text(static_cast<const wchar_t*>(value)), L"second");

  unsigned code = 14;
  error.AddInfo(EIT_NATIVECODE, &code);
  int64_t record = 0x123456789LL;
  error.AddInfo(EIT_RECNUM, &record);
  int dummy = 0;
  error.AddInfo(EIT_POINTER, &dummy);
  error.AddInfo(static_cast<eERRORINFOTYPE>(34), L"never");
  error.AddInfo(static_cast<eERRORINFOTYPE>(44), L"never");
  error.AddInfo(EIT_NONE, L"never");
  // The table name, the native code, the record number and the pointer. Types 34, 44 and EIT_NONE
  // are refused without an error.
  EXPECT_EQ(error.nNumInfo(), 4);

  ASSERT_TRUE(error.bGetInfo(EIT_NATIVECODE, &value));
  // A 32-bit number comes back inside the pointer variable itself, so it must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(value), 14u);
  int64_t read = 0;
  // For a 64-bit item the caller has to point value at its own storage before the call, because
  // the number is written there.
  value = &read;
  ASSERT_TRUE(error.bGetInfo(EIT_RECNUM, &value));
  EXPECT_EQ(read, 0x123456789LL);
  EXPECT_EQ(value, &read) << "the 64-bit value goes to the address given";
  ASSERT_TRUE(error.bGetInfo(EIT_POINTER, &value));
  EXPECT_EQ(value, &dummy);
  EXPECT_FALSE(error.bGetInfo(EIT_ITEMNAME, &value));

  eERRORINFOTYPE type = EIT_NONE;
  value = nullptr;
  // Items are numbered from 0 in the order they were added, so index 1 is the native code.
  error.GetInfo(1, &type, &value);
  EXPECT_EQ(type, EIT_NATIVECODE);

  error.DeleteInfo(EIT_NATIVECODE);
  EXPECT_FALSE(error.bHasInfo(EIT_NATIVECODE));
  EXPECT_EQ(error.nNumInfo(), 3);
  int index = -1;
  ASSERT_TRUE(error.__bGetInfoIndice(EIT_RECNUM, &index));
  // The record number was at index 2. Deleting an item moves the later ones down, so an index does
  // not survive a deletion.
  EXPECT_EQ(index, 1);
}

TEST(XErrorInfoTest, FlagWordBits) {
  _CXErrorModule76 error;
  EXPECT_FALSE(error.__bGetXInfo(0x4));
  // The mask may name several bits. Both are set here, and clearing 0x4 below leaves 0x1 alone.
  error.__SetXInfo(0x4 | 0x1, 1);
  EXPECT_TRUE(error.__bGetXInfo(0x4));
  error.__SetXInfo(0x4, 0);
  EXPECT_FALSE(error.__bGetXInfo(0x4));
  EXPECT_TRUE(error.__bGetXInfo(0x1));
  // The flag word is itself stored as one information item, so nNumInfo counts it once however
  // many bits are set.
  EXPECT_EQ(error.nNumInfo(), 1);
}

TEST(XErrorInfoTest, DataAccessItemHoldsOneReference) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  auto* first = new CTracked(&firstDeleted);
  auto* second = new CTracked(&secondDeleted);
  // A new object starts with a count of 0. This is the test's own reference, which keeps the
  // object readable after the error has let go of it.
  first->AddRef();
  second->AddRef();
  {
    _CXErrorModule76 error;
    error.AddInfo(EIT_DATAACCESS, first);
    EXPECT_EQ(first->nGetRefCount(), 2);
    error.AddInfo(EIT_DATAACCESS, first);
    EXPECT_EQ(first->nGetRefCount(), 2) << "the same object changes nothing";
    // Replacing the item takes a reference on the new object and gives back the one on the old.
    error.AddInfo(EIT_DATAACCESS, second);
    EXPECT_EQ(first->nGetRefCount(), 1);
    EXPECT_EQ(second->nGetRefCount(), 2);
    EXPECT_EQ(error.nNumInfo(), 1);
  }
  EXPECT_EQ(second->nGetRefCount(), 1) << "the error's end gives its reference back";
  first->dwRelease();
  second->dwRelease();
  EXPECT_TRUE(firstDeleted);
  EXPECT_TRUE(secondDeleted);
}

TEST(XErrorInfoTest, DataAccessItemsStayWithinTheirModule) {
  bool deleted = false;
  auto* object = new CTracked(&deleted);
  object->AddRef();

  _CXErrorModule76 source;
  source.AddInfo(EIT_DATAACCESS, object);
  source.AddInfo(EIT_ITEMNAME, L"item");

  CXError deep(&kOtherModule);
  // The object is dropped because the module numbers differ, 76 against 12. The text item is
  // copied all the same.
  deep.Copy(source);
  EXPECT_FALSE(deep.bHasInfo(EIT_DATAACCESS)) << "another module's copy drops it";
  EXPECT_TRUE(deep.bHasInfo(EIT_ITEMNAME));
  _CXErrorModule76 same;
  same.Copy(source);
  EXPECT_TRUE(same.bHasInfo(EIT_DATAACCESS));
  // One reference each for the test, source and same. deep took none.
  EXPECT_EQ(object->nGetRefCount(), 3);

  CXError moved(&kOtherModule);
  // LightCopy empties the source. The object may not enter the other module's error, so source's
  // reference is given back and the count falls from 3 to 2.
  moved.LightCopy(&source);
  EXPECT_FALSE(moved.bHasInfo(EIT_DATAACCESS));
  EXPECT_TRUE(moved.bHasInfo(EIT_ITEMNAME));
  EXPECT_EQ(source.nNumInfo(), 0);
  EXPECT_EQ(object->nGetRefCount(), 2) << "the moved error releases it";
  // A reset releases held objects, just as destruction does. Only the test's own reference is
  // left.
  same.RAZ();
  EXPECT_EQ(object->nGetRefCount(), 1);
  object->dwRelease();
  EXPECT_TRUE(deleted);
}

TEST(XErrorInfoTest, HostExceptionObjectsAreCountedThroughTheirOperations) {
  // Declared outside the inner block so that it outlives both errors, whose destructors call
  // Release on it.
  CForeign exception;
  {
    _CXErrorModule76 error;
    error.AddInfo(EIT_EXCEPTIONJAVA, &exception);
    EXPECT_EQ(exception.m_nCount, 1);
    _CXErrorModule76 copy;
    copy.Copy(error);
    EXPECT_EQ(exception.m_nCount, 2);
    // Deleting the item releases the reference held by error. The one held by copy stays until the
    // block ends.
    error.DeleteInfo(EIT_EXCEPTIONJAVA);
    EXPECT_EQ(exception.m_nCount, 1);
  }
  EXPECT_EQ(exception.m_nCount, 0);
}

TEST(XErrorSubErrorTest, FirstSubErrorExtendsTheUserMessage) {
  _CXErrorModule76 parent;
  parent.AddUserMessage(L"P");
  _CXErrorModule76 one;
  one.AddUserMessage(L"one");
  _CXErrorModule76 two;
  two.AddUserMessage(L"two");
  parent.AddSubError(&one);
  // The parent already has a sub-error, so this one leaves the user message as it is.
  parent.AddSubError(&two);
  EXPECT_EQ(Text(parent.pszGetUserMessage()), L"P\r\none");
  ASSERT_EQ(parent.nGetNbSubError(), 2);
  EXPECT_EQ(Text(parent.pclGetSubError(0)->pszGetUserMessage()), L"one");
  EXPECT_EQ(Text(parent.pclGetSubError(1)->pszGetUserMessage()), L"two");
  // An index past the end or below zero gives null, so a caller can loop until null.
  EXPECT_EQ(parent.pclGetSubError(2), nullptr);
  EXPECT_EQ(parent.pclGetSubError(-1), nullptr);
  EXPECT_EQ(Text(one.pszGetUserMessage()), L"one") << "a deep copy leaves the source";

  _CXErrorModule76 quiet;
  quiet.AddUserMessage(L"Q");
  quiet.AddSubErrorNoUserMessage(&one);
  EXPECT_EQ(Text(quiet.pszGetUserMessage()), L"Q");
}

TEST(XErrorSubErrorTest, LightFormsMoveTheSource) {
  _CXErrorModule76 parent;
  _CXErrorModule76 source;
  source.SetErrorLevel(XEL_ERROR);
  source.AddUserMessage(L"moved");
  source.SetUserErrorCode(4);
  // The contents move into the new sub-error instead of being copied, and source is left as if it
  // had been reset.
  parent.AddSubErrorLightNoUserMessage(&source);
  EXPECT_EQ(Text(parent.pszGetUserMessage()), L"");
  ASSERT_EQ(parent.nGetNbSubError(), 1);
  EXPECT_EQ(Text(parent.pclGetSubError(0)->pszGetUserMessage()), L"moved");
  EXPECT_EQ(parent.pclGetSubError(0)->nGetUserErrorCode(), 4u);
  EXPECT_EQ(parent.pclGetSubError(0)->nGetModuleNumber(), 76u);
  EXPECT_EQ(source.eGetErrorLevel(), XEL_NOERROR);
  EXPECT_EQ(Text(source.pszGetUserMessage()), L"");
  EXPECT_EQ(source.nGetUserErrorCode(), 0u);
}

TEST(XErrorSubErrorTest, DeepCopyAppendsTheSourcesSubErrorsBehindItsOwn) {
  _CXErrorModule76 mine;
  _CXErrorModule76 a;
  a.AddUserMessage(L"a");
  mine.AddSubErrorNoUserMessage(&a);

  _CXErrorModule76 source;
  source.SetErrorLevel(XEL_ERROR);
  source.AddUserMessage(L"S");
  _CXErrorModule76 b;
  b.AddUserMessage(L"b");
  _CXErrorModule76 nested;
  nested.AddUserMessage(L"n");
  b.AddSubErrorNoUserMessage(&nested);
  source.AddSubErrorNoUserMessage(&b);

  // The plain fields are replaced, but sub-errors are added: "a" stays at index 0 and "b" follows
  // at index 1.
  mine.Copy(source);
  EXPECT_EQ(Text(mine.pszGetUserMessage()), L"S") << "copying sub-errors does not touch the user message";
  ASSERT_EQ(mine.nGetNbSubError(), 2);
  EXPECT_EQ(Text(mine.pclGetSubError(0)->pszGetUserMessage()), L"a");
  EXPECT_EQ(Text(mine.pclGetSubError(1)->pszGetUserMessage()), L"b");
  // Sub-errors are copied with their own sub-errors, so the nested one is found one level down.
  ASSERT_EQ(mine.pclGetSubError(1)->nGetNbSubError(), 1);
  EXPECT_EQ(Text(mine.pclGetSubError(1)->pclGetSubError(0)->pszGetUserMessage()), L"n");

  // Without a check for itself, appending its own sub-errors would turn two into four.
  mine.Copy(&mine);
  EXPECT_EQ(mine.nGetNbSubError(), 2) << "copying itself does nothing";

  // The copy constructor brings the sub-errors along but not the module number, which stays 0.
  CXError copied(mine);
  EXPECT_EQ(copied.nGetModuleNumber(), 0u);
  EXPECT_EQ(copied.nGetNbSubError(), 2);
  copied.DeleteAllSubError();
  EXPECT_EQ(copied.nGetNbSubError(), 0);
}

TEST(XErrorSubErrorTest, LightCopyFromItsOwnSubError) {
  _CXErrorModule76 parent;
  _CXErrorModule76 sub;
  sub.AddUserMessage(L"inner");
  parent.AddSubErrorNoUserMessage(&sub);
  // The source belongs to the parent, and its sub-errors go away in this call. The contents must
  // be taken out before the sub-error is destroyed. The count ends at 0 because the source had no
  // sub-errors of its own.
  parent.LightCopy(parent.pclGetSubError(0));
  EXPECT_EQ(Text(parent.pszGetUserMessage()), L"inner");
  EXPECT_EQ(parent.nGetNbSubError(), 0);
}

}  // namespace
