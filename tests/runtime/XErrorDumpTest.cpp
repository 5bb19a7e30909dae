// The error object's text report: sections, blank lines, items and
// sub-errors.
#include <gtest/gtest.h>

#include <string>

#include "runtime/Tstring.h"
#include "runtime/XErrorModule76.h"
#include "support/ModuleFileName.h"

namespace {

// The temporary string lives until the end of the full expression, so the characters are copied
// into the result before it goes away.
std::wstring Dump(const CXError& error, uint32_t flags) {
  return std::wstring(error.StringDump(static_cast<eXERROR_INFO>(flags)).pszGet());
}

// Under this mask a section without content is left out, while XEI_ALL writes it with "none".
constexpr uint32_t kHostFlags = 0x80000FFFu;

// A user error code of 0 is still printed, whereas the unset system and module sections disappear.
TEST(XErrorDumpTest, UserMessageOnlyUnderTheHostFlags) {
  _CXErrorModule76 error;
  error.SetErrorLevel(XEL_ERROR);
  error.AddUserMessage(L"Something failed.");
  EXPECT_EQ(Dump(error, kHostFlags),
            L"User message:\r\nSomething failed.\r\n\r\nUser error code: 0\r\nLevel: error\r\n");
  // The flag removes just the caption line. The message and the blank line after it stay.
  EXPECT_EQ(Dump(error, kHostFlags | XEI_NOUSERCAPTION),
            L"Something failed.\r\n\r\nUser error code: 0\r\nLevel: error\r\n");
}

// The unset user codes are printed as 0, but an unset system error code or detail code reads
// "none".
TEST(XErrorDumpTest, EmptySectionsAreNamedWithoutTheSignBit) {
  _CXErrorModule76 error;
  EXPECT_EQ(Dump(error, XEI_ALL),
            L"User message: none\r\n"
            L"\r\nUser error code: 0\r\nLevel: no error\r\nSecond user error code: 0\r\n"
            L"\r\nSystem error code: none\r\nSystem message: none\r\n"
            L"\r\nModule: none\r\nDetail code: none\r\nDebug message: none\r\nInformation: none\r\n");
}

TEST(XErrorDumpTest, FullError) {
  _CXErrorModule76 error;
  // 5 and 2 come out as "IERIREZEZ=5.2" in the debug message. 14 becomes both the user error code
  // and the detail code, and "cnx" fills the message's placeholder.
  error.SetUserErrorIE(5, 2, &gstMyModuleInfo76, 14, L"cnx");
  unsigned id = 14;
  // Numeric items are passed by address, texts as the pointer itself.
  error.AddInfo(EIT_NATIVECODE, &id);
  error.AddInfo(EIT_LOGICALTABLENAME, L"CUSTOMER");
  error.AddInfo(EIT_ITEMNAME, L"");
  int64_t record = 12;
  error.AddInfo(EIT_RECNUM, &record);
  error.AddInfo(EIT_PILEKS, L"line 1");
  error.AddInfo(EIT_DATEHEURE, L"today");
  error.SetSystemError(2, L"No such file");
  error.SetFunctionName(L"HOuvre", 1);
  // The arguments 0 and 5 show up as the last two items, EIT_TYPE_OVFILE and EIT_IDCODE. The
  // 0xFFFF prints no line number, and 3 is the thread.
  error.SetVMContext(L"Init", L"WIN_MAIN", 0, 5, 0xFFFF, 3);
  // Items keep the order in which they were added. The empty EIT_ITEMNAME is missing, EIT_PILEKS
  // starts its text on a new line and EIT_DATEHEURE has no angle brackets. The system message does
  // not end with a line break, so the break before "Module:" only ends its line and no blank line
  // appears.
  EXPECT_EQ(
      Dump(error, kHostFlags),
      L"Host context:\r\nProcess: Init (WIN_MAIN), thread 3\r\nFunction: HOuvre, syntax 1\r\n"
      L"\r\nUser message:\r\nThe connection \"cnx\" is unknown.\r\n"
      L"\r\nUser error code: 14\r\nLevel: error\r\n"
      L"\r\nSystem error code: 2\r\nSystem message:\r\nNo such file"
      L"\r\nModule: " OVTEST_MODULE_FILE_NAME L", version 22.0.2.0\r\nDetail code: 14\r\n"
      L"Debug message:\r\nIERIREZEZ=5.2\r\nModule=<RIREZEZ>\r\nVersion=<22.0.2.0>\r\n"
      L"Information:\r\nEIT_NATIVECODE : <14>\r\nEIT_LOGICALTABLENAME : <CUSTOMER>\r\nEIT_RECNUM : <12>"
      L"\r\nEIT_PILEKS :\r\nline 1\r\nEIT_DATEHEURE : today\r\nEIT_TYPE_OVFILE : <0>\r\nEIT_IDCODE : <5>");
}

TEST(XErrorDumpTest, SubErrorsFollowInOrder) {
  _CXErrorModule76 error;
  error.SetUserError(&gstMyModuleInfo76, 30, L"A");
  _CXErrorModule76 first;
  first.SetUserError(&gstMyModuleInfo76, 9, L"t");
  _CXErrorModule76 second;
  second.SetUserError(&gstMyModuleInfo76, 8);
  // The first sub-error also adds its message to the parent's, so "No transaction" appears twice
  // in the report. The second adds nothing to the parent.
  error.AddSubError(&first);
  error.AddSubError(&second);
  const uint32_t flags = XEI_SKIPEMPTY | XEI_USERMESSAGE | XEI_USERCODE | XEI_SUBERRORS;
  EXPECT_EQ(Dump(error, flags),
            L"User message:\r\nThe table A was not found.\r\nNo transaction \"t\" is in progress.\r\n"
            L"\r\nUser error code: 30\r\n"
            L"\r\n"  // the group's pending line break
            L"\r\n----- Sub-error 1 -----\r\n\r\n"
            L"User message:\r\nNo transaction \"t\" is in progress.\r\n\r\nUser error code: 9\r\n\r\n"
            L"\r\n----- Sub-error 2 -----\r\n\r\n"
            L"User message:\r\nThis operation is not available with this driver.\r\n\r\nUser error code: "
            L"8\r\n\r\n");
}

TEST(XErrorDumpTest, ItemLines) {
  _CXErrorModule76 error;
  CTString out;
  error.DumpInfo(EIT_ITEMNAME, L"", &out);
  EXPECT_EQ(std::wstring(out.pszGet()), L"EIT_ITEMNAME : <>") << "the plain form keeps empty texts";
  // Emptied before each further item, so the next comparison sees the text of one item alone.
  out.Vide();
  unsigned code = 1062;
  error.DumpInfo(EIT_BASECODE, &code, &out);
  EXPECT_EQ(std::wstring(out.pszGet()), L"EIT_BASECODE : <1062>");
  out.Vide();
  // This type prints its name without a value, so the number passed here does not appear.
  error.DumpInfo(EIT_EXCEPTIONJAVA, &code, &out);
  EXPECT_EQ(std::wstring(out.pszGet()), L"EIT_EXCEPTIONJAVA");
  out.Vide();
  error.DumpInfo(EIT_POINTER, &code, &out);
  error.DumpInfo(static_cast<eERRORINFOTYPE>(35), &code, &out);
  // Neither the pointer item nor type 35 writes anything, not even a name or a line break.
  EXPECT_EQ(out.nTaille(), 0);
}

TEST(XErrorDumpTest, LevelCaptions) {
  struct LevelCase {
    int level;
    const wchar_t* line;
  };
  // The caption depends on the whole value and not on its low bits: 3 is an error, but 0x10003 is
  // information. A value without a caption, such as 7, is printed as a number.
  const LevelCase cases[] = {
      {2, L"Level: warning\r\n"},           {3, L"Level: error\r\n"},
      {0x40000008, L"Level: error\r\n"},    {0x10003, L"Level: information\r\n"},
      {0x20001, L"Level: information\r\n"}, {7, L"Level: 7\r\n"},
  };
  for (const LevelCase& c : cases) {
    _CXErrorModule76 error;
    error.SetErrorLevel(static_cast<eERRORLEVEL>(c.level));
    EXPECT_EQ(Dump(error, XEI_SKIPEMPTY | XEI_LEVEL), c.line) << c.level;
  }
}

}  // namespace
