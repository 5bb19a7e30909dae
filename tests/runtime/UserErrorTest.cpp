// User errors raised by number through the module's error-definition table,
// the generic failure kinds and the out-of-memory error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/ErrorDef76.h"
#include "runtime/Tstring.h"
#include "runtime/XErrorModule76.h"
#include "support/ModuleFileName.h"

namespace {

// Makes the comparisons look at the characters instead of the pointers. The argument must not be
// null, since std::wstring cannot be built from a null pointer.
std::wstring Text(const wchar_t* text) { return std::wstring(text); }

// The debug line expected from SetUserErrorIE(5, 2, ...): its first two arguments appear as "5.2",
// followed by the module's name and version.
constexpr wchar_t kSiteLine[] = L"IERIREZEZ=5.2\r\nModule=<RIREZEZ>\r\nVersion=<22.0.2.0>";

struct RaisedCase {
  unsigned id;
  unsigned messageId;
  // Equals the error number in four of the cases below; for error 17 it is the message number,
  // 28544.
  unsigned detailId;
  eERRORLEVEL level;
  const wchar_t* message;
};

TEST(UserErrorTest, RaisedByNumber) {
  const RaisedCase cases[] = {
      {14, 28542, 14, XEL_ERROR, L"The connection \"base\" is unknown."},
      {29, 28624, 29, XEL_ERROR, L"An SQL lock can only be taken inside a transaction."},
      {21, 28576, 21, XEL_WARNING, L"The next automatic identifier of base.base cannot be computed."},
      {17, 28544, 28544, XEL_ERROR, L"No item can be chosen for this filter."},
      {8, 28437, 8, XEL_ERROR, L"This operation is not available with this driver."},
  };
  for (const RaisedCase& c : cases) {
    _CXErrorModule76 error;
    // Each case gets the same two texts. Error 21 uses both, error 14 only the first and the
    // others none, which works because surplus variable arguments are ignored.
    error.SetUserError(&gstMyModuleInfo76, c.id, L"base", L"base");
    EXPECT_EQ(error.nGetUserErrorCode(), c.id);
    EXPECT_EQ(error.nGetDetailId(), c.detailId) << c.id;
    EXPECT_EQ(error.eGetErrorLevel(), c.level) << c.id;
    EXPECT_EQ(Text(error.pszGetUserMessage()), c.message);
    ASSERT_EQ(error.nNumErrorId(), 1);
    EXPECT_EQ(error.nGetErrorId(0), c.messageId);
    EXPECT_EQ(Text(error.pszGetModName()), OVTEST_MODULE_FILE_NAME);
    EXPECT_EQ(Text(error.pszGetModVersion()), L"22.0.2.0");
    EXPECT_EQ(Text(error.pszGetDebugMessage()), L"");
    // The static lookup must give the same message number as the raised error, without needing an
    // error object.
    EXPECT_EQ(CXError::nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo76, c.id), c.messageId);
  }
}

TEST(UserErrorTest, IdWithoutDefinition) {
  _CXErrorModule76 error;
  // Number 3 has no row in the table. The object still reports the level of an error, but its
  // number stays 0 and the explanation goes to the debug text, not to the user message.
  error.SetUserError(&gstMyModuleInfo76, 3);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_ERROR);
  EXPECT_EQ(error.nGetUserErrorCode(), 0u);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"");
  EXPECT_EQ(Text(error.pszGetDebugMessage()),
            L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <3>##");
  EXPECT_EQ(CXError::nGetRessourceIdFromUserErrorCode(&gstMyModuleInfo76, 3), 0u);
}

// How every raising site reports: the user error, item 16 with its number,
// the site's debug line.
TEST(UserErrorTest, RaisingSiteCarriesItsNumberAndDebugLine) {
  _CXErrorModule76 error;
  error.SetUserErrorIE(5, 2, &gstMyModuleInfo76, 14, L"base");
  unsigned id = error.nGetUserErrorCode();
  // The item is handed over by address but comes back by value: bGetInfo puts the number itself
  // into the pointer, so the check below casts it and must not dereference it.
  error.AddInfo(EIT_NATIVECODE, &id);
  EXPECT_EQ(Text(error.pszGetDebugMessage()), kSiteLine);
  const void* value = nullptr;
  ASSERT_TRUE(error.bGetInfo(EIT_NATIVECODE, &value));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(value), 14u);

  _CXErrorModule76 unknown;
  // With an undefined number the complaint about the missing definition comes first, and the
  // site's line is appended after a line break.
  unknown.SetUserErrorIE(5, 2, &gstMyModuleInfo76, 36);
  EXPECT_EQ(
      Text(unknown.pszGetDebugMessage()),
      std::wstring(L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <36>##\r\n") +
          kSiteLine);
}

TEST(UserErrorTest, ChangeUserErrorPutsTheNewMessageInFront) {
  _CXErrorModule76 error;
  error.SetUserError(&gstMyModuleInfo76, 30, L"T1");
  // Unlike SetUserError, this keeps what was there: the new text goes in front, and the number
  // becomes that of the new error.
  error.ChangeUserError(&gstMyModuleInfo76, 9, L"tx");
  EXPECT_EQ(Text(error.pszGetUserMessage()),
            L"No transaction \"tx\" is in progress.\r\nThe table T1 was not found.");
  EXPECT_EQ(error.nGetUserErrorCode(), 9u);
  ASSERT_EQ(error.nNumErrorId(), 2);
  // The message numbers follow the order of the texts, so index 0 belongs to the latest error.
  EXPECT_EQ(error.nGetErrorId(0), 28536u);
  EXPECT_EQ(error.nGetErrorId(1), 28636u);

  // The number and the warning level come from the definition of error 21, while the text is taken
  // as given instead of the table's message.
  error.ChangeUserErrorMessage(&gstMyModuleInfo76, 21, L"ready text");
  EXPECT_EQ(error.nGetUserErrorCode(), 21u);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_WARNING);
  EXPECT_EQ(error.nNumErrorId(), 2) << "a ready text records no message number";
  EXPECT_TRUE(Text(error.pszGetUserMessage()).starts_with(L"ready text\r\nNo transaction"));

  // The Set form starts afresh: both earlier message numbers and the stacked texts are gone,
  // leaving the count at 0.
  error.SetUserErrorMessage(&gstMyModuleInfo76, 8, L"only");
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"only");
  EXPECT_EQ(error.nNumErrorId(), 0);
}

TEST(UserErrorTest, ConstructorsRaiseTheError) {
  // The text after the module becomes the debug message; only the arguments after the error number
  // are inserted into the user message.
  CXError error(&gstMyModuleInfo76, L"where", 14, L"cnx");
  EXPECT_EQ(error.nGetUserErrorCode(), 14u);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"The connection \"cnx\" is unknown.");
  EXPECT_EQ(Text(error.pszGetDebugMessage()), L"where");
  // Building from another error takes its content over: the new object has number 14 and the
  // source is left at XEL_NOERROR.
  CXError light(&gstMyModuleInfo76, &error, 1);
  EXPECT_EQ(light.nGetUserErrorCode(), 14u);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
}

TEST(UserErrorTest, GenericFailureKinds) {
  struct KindCase {
    int kind;
    unsigned id;
    const wchar_t* message;
  };
  // Each failure kind maps to a user error whose message takes two integers; 7 and 9 are passed in
  // that order, so swapped arguments would show.
  const KindCase cases[] = {
      {1, 65, L"Internal error (7, 9)."},
      {101, 61, L"Invalid argument (7, 9)."},
      {104, 66, L"The size is not valid (7, 9)."},
      {105, 60, L"General failure (7, 9)."},
      {106, 64, L"The value is out of range (7, 9)."},
      {107, 63, L"The operation timed out (7, 9)."},
  };
  for (const KindCase& c : cases) {
    _CXErrorModule76 error;
    error.SetAnyError(&gstMyModuleInfo76, c.kind, 7, 9);
    EXPECT_EQ(error.nGetUserErrorCode(), c.id) << c.kind;
    EXPECT_EQ(Text(error.pszGetUserMessage()), c.message) << c.kind;
  }

  _CXErrorModule76 error;
  error.SetUserError(&gstMyModuleInfo76, 30, L"T");
  error.SetAnyError(&gstMyModuleInfo76, 55, 1, 2);
  EXPECT_EQ(error.nGetUserErrorCode(), 30u) << "an unknown kind changes nothing";
  // Kind 0 means no failure and clears the error 30 that the unknown kind left in place.
  error.SetAnyError(&gstMyModuleInfo76, 0, 1, 2);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
}

TEST(UserErrorTest, OutOfMemoryIsAnError) {
  _CXErrorModule76 error;
  error.SetUserError(&gstMyModuleInfo76, 30, L"T");
  // Cleared so that the system text checked below cannot come from a leftover errno; it has to
  // follow from the code that the error sets itself.
  errno = 0;
  error.SetErrorNoMemory();
  EXPECT_EQ(error.eGetErrorLevel(), XEL_ERROR);
  // The error does not come from the definition table, so it has no user number, though its
  // message number is recorded.
  EXPECT_EQ(error.nGetUserErrorCode(), 0u);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"Not enough memory.");
  ASSERT_EQ(error.nNumErrorId(), 1);
  EXPECT_EQ(error.nGetErrorId(0), 25193u);
  // 12 is ENOMEM on Linux, and the text below is the C library's description of it.
  EXPECT_EQ(error.dwGetSystemErrorCode(), 12u);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"Cannot allocate memory") << "the text of its own code";
  EXPECT_EQ(Text(error.pszGetModName()), OVTEST_MODULE_FILE_NAME);

  _CXErrorModule76 kind;
  // Kind 100 leads to the same out-of-memory state, with system code 12 and no use of the two
  // integers.
  kind.SetAnyError(&gstMyModuleInfo76, 100, 0, 0);
  EXPECT_EQ(kind.eGetErrorLevel(), XEL_ERROR);
  EXPECT_EQ(kind.dwGetSystemErrorCode(), 12u);
}

TEST(UserErrorTest, MessageThatCannotBeLoadedBecomesADebugText) {
  _CXErrorModule76 error;
  error.AddUserMessage(&gstMyModuleInfo76, 9999);
  EXPECT_EQ(Text(error.pszGetUserMessage()), L"");
  EXPECT_EQ(Text(error.pszGetDebugMessage()), L"##(CXError)-Ressource <9999> non chargée##");
  ASSERT_EQ(error.nNumErrorId(), 1) << "recorded all the same";
  EXPECT_EQ(error.nGetErrorId(0), 9999u);

  // Here the placeholder replaces the system message itself; the debug text checked below shows no
  // trace of 9998.
  error.SetSystemErrorMessage(&gstMyModuleInfo76, 9998);
  EXPECT_EQ(Text(error.pszGetSystemErrorMessage()), L"##(CXError)-Ressource <9998> non chargée##");
  // This number adds nothing, not even a placeholder: the expected text goes straight from the
  // line for 9999 to "Current record:".
  error.AddDebugMessage(&gstMyModuleInfo76, 0xFFFFFFFFu);
  error.AddDebugMessage(&gstMyModuleInfo76, 28591);
  EXPECT_EQ(Text(error.pszGetDebugMessage()),
            L"##(CXError)-Ressource <9999> non chargée##\r\nCurrent record:");
}

}  // namespace
