// Splitting paths into directory, name and extension.
#include <gtest/gtest.h>

#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/WinApiDirectory.h"

namespace {

// Checks how __SplitPath cuts a path at its last separator and then at the last dot after it. The
// directory keeps its final separator, with backslashes turned into slashes, and the extension
// keeps its dot, so the parts joined again give the path in slash form. The form with two results
// returns name and extension as one text.
TEST(SplitPathTest, DirectoryNameAndExtension) {
  struct SCase {
    const wchar_t* path;
    const wchar_t* directory;
    const wchar_t* name;
    const wchar_t* extension;
  };
  const SCase cases[] = {
      {L"/usr/lib/libx.so.3", L"/usr/lib/", L"libx.so", L".3"},
      {L"name", L"", L"name", L""},
      {L"/x", L"/", L"x", L""},
      {L"a\\b\\c.txt", L"a/b/", L"c", L".txt"},
      {L"/dir.d/file", L"/dir.d/", L"file", L""},
      {L"dir/", L"dir/", L"", L""},
      {L".profile", L"", L"", L".profile"},
      {L"a/b.", L"a/", L"b", L"."},
      {L"", L"", L"", L""},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.path);
    wchar_t directory[MAX_PATH + 1], name[MAX_PATH + 1], extension[MAX_PATH + 1], file[MAX_PATH + 1];
    CDiskFile::__SplitPath<wchar_t>(test.path, directory, name, extension);
    EXPECT_STREQ(directory, test.directory);
    EXPECT_STREQ(name, test.name);
    EXPECT_STREQ(extension, test.extension);
    CDiskFile::__SplitPath<wchar_t>(test.path, directory, file);
    EXPECT_STREQ(directory, test.directory);
    EXPECT_EQ(std::wstring(file), std::wstring(test.name) + test.extension);
  }
}

TEST(SplitPathTest, NullResultsAndPath) {
  wchar_t name[MAX_PATH + 1];
  CDiskFile::__SplitPath<wchar_t>(L"/a/b.c", nullptr, name, nullptr);
  EXPECT_STREQ(name, L"b");
  CDiskFile::__SplitPath<wchar_t>(L"/a/b.c", nullptr, nullptr);
  // The buffer starts non-empty to prove that a null path still writes empty results, rather than
  // leaving them as they were.
  wchar_t directory[MAX_PATH + 1] = L"x";
  CDiskFile::__SplitPath<wchar_t>(nullptr, directory, name, nullptr);
  EXPECT_STREQ(directory, L"");
  EXPECT_STREQ(name, L"");
}

TEST(SplitPathTest, LongPartsAreCutAtMaxPath) {
  const std::wstring path = L"/" + std::wstring(300, L'd') + L"/" + std::wstring(300, L'n') + L".ext";
  wchar_t directory[MAX_PATH + 2], name[MAX_PATH + 2], extension[MAX_PATH + 2];
  // These marks sit one past the terminator's last possible place, index MAX_PATH, and show an
  // overrun. The directory has 302 characters and the name 300, so both are cut, yet the extension
  // is found from the whole path and stays intact.
  directory[MAX_PATH + 1] = name[MAX_PATH + 1] = L'#';
  CDiskFile::__SplitPath<wchar_t>(path.c_str(), directory, name, extension);
  EXPECT_EQ(std::wstring(directory), path.substr(0, MAX_PATH));
  EXPECT_EQ(std::wstring(name), std::wstring(MAX_PATH, L'n'));
  EXPECT_STREQ(extension, L".ext");
  EXPECT_EQ(directory[MAX_PATH + 1], L'#');
  EXPECT_EQ(name[MAX_PATH + 1], L'#');
}

}  // namespace
