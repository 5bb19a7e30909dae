// Module messages as owned strings: the host loader first, then the
// module's table; formatting; pieces of singular and plural messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>

#include "runtime/Tstring.h"
#include "runtime/accesdllres.h"
#include "runtime/xmalloc.h"

namespace {

// Exercises the calls that turn a message number into an owned string, a heap text or one piece of
// a singular and plural message. A lookup asks the installed host loader first and goes on to the
// module's table when the loader answers 0. The loader here serves its texts from one static map,
// which the fixture empties before a test, and the fixture removes the loader afterwards.
std::map<unsigned, std::wstring>& LoaderTexts() {
  static std::map<unsigned, std::wstring> texts;
  return texts;
}

int Loader(unsigned id, wchar_t* buffer, int capacity) {
  auto found = LoaderTexts().find(id);
  if (found == LoaderTexts().end()) return 0;
  size_t fits = std::min(found->second.size(), static_cast<size_t>(capacity));
  std::wmemcpy(buffer, found->second.data(), fits);
  // The full length is returned even when the copy was cut, and no terminator is written. A caller
  // with room for 256 characters still learns that text 500 has 300.
  return static_cast<int>(found->second.size());
}

// A table of the module's own: one getter answering data that does not unpack.
int BadTable(STRessourceModule& request) {
  static const uint8_t kZeroPair[] = {0, 5};
  // The getter reports success for any number, so the failure can only come from the unpacking
  // that follows.
  request.data = kZeroPair;
  request.size = sizeof(kZeroPair);
  request.encoding = 1;
  request.usage = 0;
  return 1;
}
const _stMyModuleInfo kBadModule = {nullptr, 0, 99, L"bad.so", L"1", BadTable, {}};

class MessageStringsTest : public ::testing::Test {
 protected:
  void SetUp() override { LoaderTexts().clear(); }
  // The installed loader outlives the test object; left in place, it would answer lookups of later
  // tests.
  void TearDown() override { CommandeComposante(kComponentCommandSetLoadString, 0); }
  static void InstallLoader() {
    CommandeComposante(kComponentCommandSetLoadString, reinterpret_cast<intptr_t>(&Loader));
  }
};

TEST_F(MessageStringsTest, HostLoaderComesFirst) {
  CTString text(L"untouched");
  ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo76, 28542, &text));
  EXPECT_EQ(std::wstring(text.pszGet()), L"The connection \"%s\" is unknown.");
  // This call knows only the host loader and has no table behind it, so the number that was just
  // found above fails here.
  EXPECT_FALSE(OVM_bLoadString(28542, &text)) << "no loader yet";

  InstallLoader();
  LoaderTexts()[28542] = L"host %s";
  LoaderTexts()[500] = std::wstring(300, L'x');
  ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo76, 28542, &text));
  EXPECT_EQ(std::wstring(text.pszGet()), L"host %s");
  ASSERT_TRUE(OVM_bLoadString(500, &text));
  EXPECT_EQ(text.nTaille(), 300);
  ASSERT_TRUE(DLLRES_bLoadString(&gstMyModuleInfo76, 28536, &text)) << "unknown to the host: the table";
  EXPECT_EQ(std::wstring(text.pszGet()), L"No transaction \"%s\" is in progress.");
}

TEST_F(MessageStringsTest, MissingMessagesLeaveTheOutputUntouched) {
  CTString text(L"untouched");
  // A non-null value that is never dereferenced. The null found afterwards proves that the failing
  // call writes this pointer, whereas the CTString output keeps its old text.
  wchar_t* allocated = reinterpret_cast<wchar_t*>(1);
  EXPECT_FALSE(DLLRES_bLoadString(&gstMyModuleInfo76, 9999, &text));
  EXPECT_FALSE(DLLRES_bFormatMessage(&gstMyModuleInfo76, 9999, &text, L"x"));
  EXPECT_FALSE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 0, 9999, &text));
  EXPECT_EQ(DLLRES_nFormatMessage(&gstMyModuleInfo76, 9999, &allocated), 0);
  EXPECT_EQ(allocated, nullptr);
  EXPECT_FALSE(OVM_bLoadString(9999, &text));
  EXPECT_EQ(std::wstring(text.pszGet()), L"untouched");
}

TEST_F(MessageStringsTest, DataThatDoesNotUnpackIsAFailure) {
  CTString text(L"untouched");
  EXPECT_FALSE(DLLRES_bLoadString(&kBadModule, 1, &text));
  EXPECT_EQ(std::wstring(text.pszGet()), L"untouched");
}

TEST_F(MessageStringsTest, FormattingIntoStringsAndHeapTexts) {
  CTString text;
  ASSERT_TRUE(DLLRES_bFormatMessage(&gstMyModuleInfo76, 28590, &text, L"MariaDB", L"libmariadb.so", 64));
  EXPECT_EQ(std::wstring(text.pszGet()),
            L"The MariaDB client library libmariadb.so (64 bits) cannot be loaded.");

  wchar_t* allocated = nullptr;
  int length = DLLRES_nFormatMessage(&gstMyModuleInfo76, 28583, &allocated, 5, 3);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::wstring(allocated), L"Column 5 does not exist: the result has 3 columns.");
  // The returned length leaves out the terminator. The text belongs to the caller, who frees it
  // with XMALLOC_Del_.
  EXPECT_EQ(length, static_cast<int>(std::wcslen(allocated)));
  XMALLOC_Del_(allocated);

  InstallLoader();
  LoaderTexts()[600] = L"";
  text = L"before";
  EXPECT_FALSE(DLLRES_bFormatMessage(&gstMyModuleInfo76, 600, &text)) << "a message that formats to nothing";
}

TEST_F(MessageStringsTest, SingularAndPluralPieces) {
  InstallLoader();
  // A line holding only the section sign separates the pieces: piece 0 is "%d file", piece 1 is
  // "%d files", piece 2 is empty and piece 3 does not exist.
  LoaderTexts()[700] = L"%d file\n\u00A7\n%d files\n\u00A7\n";
  LoaderTexts()[701] = L"no separator %d";
  CTString text(L"untouched");
  ASSERT_TRUE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 0, 700, &text, 1));
  EXPECT_EQ(std::wstring(text.pszGet()), L"1 file");
  ASSERT_TRUE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 1, 700, &text, 3));
  EXPECT_EQ(std::wstring(text.pszGet()), L"3 files");
  EXPECT_FALSE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 2, 700, &text, 3)) << "empty piece";
  // Set again because the call for the empty piece may have changed it; the next two calls must
  // leave it alone.
  text = L"untouched";
  EXPECT_FALSE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 3, 700, &text, 3));
  // Text 701 has no separator and therefore only piece 0, so asking for piece 1 fails.
  EXPECT_FALSE(DLLRES_bFormatMessageSingulierPluriel(&gstMyModuleInfo76, 1, 701, &text, 3));
  EXPECT_EQ(std::wstring(text.pszGet()), L"untouched");
  // Loads the piece without formatting it, which is why %d stays in the text.
  ASSERT_TRUE(__bLoadStringSingulierPluriel(&gstMyModuleInfo76, 0, 701, &text));
  EXPECT_EQ(std::wstring(text.pszGet()), L"no separator %d");
}

}  // namespace
