// Path texts of the disk file: separators, extensions, absolute and
// relative names, wildcards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/WinApiDirectory.h"

namespace {

TEST(DiskFilePathsTest, ExtensionEditors) {
  // The extension is looked for after the last separator, so the dot in /x.d/file is left alone.
  // The new extension may come with or without its dot, a lone trailing dot counts as an empty
  // extension, and backslashes come out as slashes.
  struct {
    const wchar_t* path;
    const wchar_t* ext;
    const wchar_t* changed;
    const wchar_t* deleted;
  } const cases[] = {
      {L"/x/file.dat", L".txt", L"/x/file.txt", L"/x/file"},
      {L"/x.d/file", L".txt", L"/x.d/file.txt", L"/x.d/file"},
      {L"/x/file.dat", L"txt", L"/x/file.txt", L"/x/file"},
      {L"/x/file", L"txt", L"/x/file.txt", L"/x/file"},
      {L"a\\b.c\\d.e", L"f", L"a/b.c/d.f", L"a/b.c/d"},
      {L"name.", L"x", L"name.x", L"name"},
      {L"dir/", L"x", L"dir/.x", L"dir/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    wchar_t buffer[MAX_PATH + 1];
    wcscpy(buffer, c.path);
    CDiskFile::ChangeExtension(buffer, MAX_PATH + 1, c.ext);
    EXPECT_STREQ(buffer, c.changed);
    // ChangeExtension edited the buffer in place, so the path is copied again before the next
    // editor.
    wcscpy(buffer, c.path);
    CDiskFile::DelExtension(buffer);
    EXPECT_STREQ(buffer, c.deleted);
  }
  // Never past the capacity: a text that would not fit stays as it was.
  wchar_t small[8] = L"a.b";
  // "a.long" takes 6 characters and a terminator, 7 of the 8 places. "a.longer" would take 9, so
  // the second call leaves the text alone.
  CDiskFile::ChangeExtension(small, 8, L".long");
  EXPECT_STREQ(small, L"a.long");
  CDiskFile::ChangeExtension(small, 8, L".longer");
  EXPECT_STREQ(small, L"a.long");
}

TEST(DiskFilePathsTest, ComponentsAndSeparators) {
  // The colon after a drive letter ends the directory part just as a slash does.
  EXPECT_STREQ(CDiskFile::pszGetPtrToFileName(L"C:name"), L"name");
  EXPECT_STREQ(CDiskFile::pszGetPtrToFileName(L"/a/b\\c.d"), L"c.d");
  // A dot in a directory name is no extension. The result is then an empty string, not null, so
  // callers can read it directly.
  EXPECT_STREQ(CDiskFile::pszGetPtrToExtension(L"/a.b/c"), L"");
  EXPECT_STREQ(CDiskFile::pszGetPtrToExtension(L"/a/c.tar.gz"), L".gz");

  wchar_t path[MAX_PATH + 1] = L"a\\b";
  CDiskFile::DirectoryWithEndSlash(path);
  EXPECT_STREQ(path, L"a/b/");
  // A second call adds nothing, because the text already ends with a slash.
  CDiskFile::DirectoryWithEndSlash(path);
  EXPECT_STREQ(path, L"a/b/");
  // Every trailing slash goes, not just the last one.
  wcscpy(path, L"a//");
  CDiskFile::DirectoryWithoutEndSlash(path);
  EXPECT_STREQ(path, L"a");
  CDiskFile::PrefixeCurrentDirectory(path);
  EXPECT_STREQ(path, L"./a");
  // A full buffer is never lengthened past its MAX_PATH characters.
  std::wstring full(MAX_PATH, L'x');
  wcscpy(path, full.c_str());
  // The text and its terminator fill the array, so one more character would write past its end.
  // Both helpers must leave it unchanged.
  CDiskFile::DirectoryWithEndSlash(path);
  CDiskFile::PrefixeCurrentDirectory(path);
  EXPECT_EQ(std::wstring(path), full);

  char narrow[MAX_PATH + 1] = "a\\b";
  CDiskFile::DirectoryWithEndSlash(narrow);
  EXPECT_STREQ(narrow, "a/b/");
  EXPECT_STREQ(CDiskFile::pszSlash2BackSlash(narrow), "a\\b\\");
}

TEST(DiskFilePathsTest, NameTests) {
  EXPECT_TRUE(CDiskFile::bIsAVirtualDirectory(L"."));
  EXPECT_TRUE(CDiskFile::bIsAVirtualDirectory(L".."));
  EXPECT_FALSE(CDiskFile::bIsAVirtualDirectory(L"..."));
  EXPECT_TRUE(CDiskFile::bUNCName(L"\\\\server\\share"));
  // A server alone is no UNC name; a share has to follow it.
  EXPECT_FALSE(CDiskFile::bUNCName(L"\\\\server"));
  EXPECT_TRUE(CDiskFile::bUNCNameA("\\\\s\\x"));
  EXPECT_TRUE(CDiskFile::bIsRelativeFileName_WIN32(L""));
  // A drive letter is enough to make a name not relative, even with no separator after the colon.
  // The device name LPT1: counts the same way.
  EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"C:x"));
  EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"\\x"));
  EXPECT_FALSE(CDiskFile::bIsRelativeFileName_WIN32(L"LPT1:"));
  EXPECT_TRUE(CDiskFile::bIsRelativeFileName_WIN32(L"x\\y"));
  EXPECT_TRUE(CDiskFile::bIsRelativeFileName(L"x"));
  EXPECT_FALSE(CDiskFile::bIsRelativeFileName(L"/x"));
  EXPECT_TRUE(CDiskFile::bIsRelativePath(L"./x"));
  // A separator is refused in a single name but allowed in a full one; a wildcard is refused even
  // there.
  EXPECT_FALSE(CDiskFile::bValidName(L"a/b"));
  EXPECT_TRUE(CDiskFile::bValidFullName(L"a/b"));
  EXPECT_FALSE(CDiskFile::bValidFullName(L"a*"));
  // The comparison treats both separators alike and ignores a trailing space, but upper and lower
  // case stay different.
  EXPECT_TRUE(CDiskFile::bSameFileName(L"a\\b ", L"a/b"));
  EXPECT_FALSE(CDiskFile::bSameFileName(L"a/B", L"a/b"));
  EXPECT_TRUE(CDiskFile::bSameDirectoryName(L"a/b/", L"a\\b"));
}

TEST(DiskFilePathsTest, Wildcards) {
  // "abcabd" against "*abd" needs a second try: the star first stops before "ab" and meets c
  // instead of d, then has to take "abc" as well. Case matters, "*" accepts an empty name, and an
  // empty pattern does not match "x".
  struct {
    const wchar_t* name;
    const wchar_t* pattern;
    bool match;
  } const cases[] = {
      {L"file.txt", L"*.txt", true}, {L"file.txt", L"*", true},       {L"file.txt", L"f?le.*", true},
      {L"file.txt", L"*.TXT", false}, {L"a", L"?", true},             {L"", L"*", true},
      {L"abcabd", L"*abd", true},    {L"abc", L"a*c*d", false},       {L"x", L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDiskFile::_bFiltreFileName(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

TEST(DiskFilePathsTest, SimplifyAndRelativeNames) {
#ifdef _WIN32
  GTEST_SKIP() << "the path helpers write '/' (the Linux separator) where Windows paths use '\\'";
#else
  // Each ".." removes the component before it, but the first component of a relative path stays:
  // a/b/../../c loses b/.. and becomes a/../c.
  struct {
    const wchar_t* path;
    const wchar_t* simplified;
  } const simplify[] = {
      {L"/a/./b/../c", L"/a/c"},
      {L"a/b/../../c", L"a/../c"},
      {L"../x/../y", L"../y"},
      {L"/a/../b", L"/b"},
  };
  for (const auto& c : simplify) {
    wchar_t buffer[MAX_PATH + 1];
    wcscpy(buffer, c.path);
    CDiskFile::SimplifyPath(buffer);
    EXPECT_STREQ(buffer, c.simplified) << c.path;
  }

  wchar_t out[MAX_PATH + 1];
  // The second argument is the wanted path and the third the directory to start from. From /a/d
  // the way to /a/b/f.txt is one step up, then down into b; a path below the start gets "./" in
  // front.
  ASSERT_TRUE(CDiskFile::bPathRelativePathTo(out, L"/a/b/f.txt", L"/a/d", FALSE));
  EXPECT_STREQ(out, L"../b/f.txt");
  ASSERT_TRUE(CDiskFile::bPathRelativePathTo(out, L"/a/b/f.txt", L"/a", FALSE));
  EXPECT_STREQ(out, L"./b/f.txt");
  ASSERT_TRUE(CDiskFile::bPathRelativePathTo(out, L"x/y", L"", TRUE));
  EXPECT_STREQ(out, L"x/y");
  EXPECT_FALSE(CDiskFile::bPathRelativePathTo(out, L"x/y", L"z", TRUE));
  // The input has 258 characters. Three steps up add nine characters while "/a/" drops three, so
  // the result would need 264.
  const std::wstring deep = L"/a/" + std::wstring(255, L'n');
  EXPECT_FALSE(CDiskFile::bPathRelativePathTo(out, deep.c_str(), L"/a/b/c/d", FALSE)) << "past MAX_PATH";

  ASSERT_TRUE(CDiskFile::bRelativeToFullPath(out, L".", L"/base", 0));
  EXPECT_STREQ(out, L"/base");
  ASSERT_TRUE(CDiskFile::bRelativeToFullPath(out, L"./x", L"/base//", 0));
  EXPECT_STREQ(out, L"/base/x");
  // Each "../" takes one component off the base: /a/b/c becomes /a/b, then /a.
  ASSERT_TRUE(CDiskFile::bRelativeToFullPath(out, L"../../x", L"/a/b/c", 0));
  EXPECT_STREQ(out, L"/a/x");
  // A name without a leading "./" or "../" is not joined to the base and comes back as it is.
  ASSERT_TRUE(CDiskFile::bRelativeToFullPath(out, L"name", L"/a", 0));
  EXPECT_STREQ(out, L"name");
  ASSERT_TRUE(CDiskFile::bRelativeToFullPath(out, L"/abs", L"/a", 1));
  EXPECT_STREQ(out, L"/abs");
  EXPECT_FALSE(CDiskFile::bRelativeToFullPath(out, (L"./" + std::wstring(300, L'x')).c_str(), L"/a", 0));

  CDiskFile::MakePath(out, L"a\\b", L"c", L"txt");
  EXPECT_STREQ(out, L"a/b/c.txt");
#endif
}

#ifdef _WIN32
TEST(FullPathTest, AbsoluteNames) {
  GTEST_SKIP() << "Linux paths and working directories; the Windows builds take full names from the system";
}
#else
// Puts the working directory back after each case.
class FullPathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getcwd(m_saved, sizeof m_saved), nullptr); }
  // The working directory belongs to the whole process, so relative names in later tests would
  // otherwise resolve under /tmp.
  void TearDown() override { EXPECT_EQ(chdir(m_saved), 0); }
  char m_saved[PATH_MAX];
};

TEST_F(FullPathTest, AbsoluteNames) {
  ASSERT_EQ(chdir("/tmp"), 0);
  struct {
    const wchar_t* path;
    std::wstring expected;
  } const cases[] = {
      {L"/a/b/../e/./d", L"/a/e/d"},
      {L"rel/x", L"/tmp/rel/x"},
      {L"..\\up", L"/up"},
      {L"/../x", L"/x"},
      {L"/a/b/./../c", L"/a/c"},
  };
  for (const auto& c : cases) {
    wchar_t out[MAX_PATH + 1];
    const DWORD length = CDiskFile::GetFullPathName(c.path, MAX_PATH + 1, out, nullptr);
    EXPECT_EQ(std::wstring(out), c.expected) << c.path;
    // On success the length leaves out the terminator, unlike the size returned when the buffer is
    // too small.
    EXPECT_EQ(length, c.expected.size());
  }
  EXPECT_EQ(CDiskFile::GetFullPathName(L"", MAX_PATH + 1, nullptr, nullptr), 0u);

  // The home directory of the password database.
  wchar_t out[MAX_PATH + 1];
  const DWORD length = CDiskFile::GetFullPathName(L"~/docs", MAX_PATH + 1, out, nullptr);
  // The length is unsigned, so the test must stop here before `length - 5` could wrap around.
  ASSERT_GT(length, 5u);
  EXPECT_EQ(std::wstring(out).substr(length - 5), L"/docs");
  EXPECT_EQ(out[0], L'/');

  // Too small: the size needed, nothing written.
  wchar_t small[4] = L"abc";
  // /a/b/c has 6 characters, and the terminator makes 7.
  EXPECT_EQ(CDiskFile::GetFullPathName(L"/a/b/c", 4, small, nullptr), 7u);
  EXPECT_STREQ(small, L"abc");
  EXPECT_EQ(CDiskFile::GetFullPathName(L"rel", 4, small, nullptr), 9u) << "/tmp/rel and its terminator";
  unsigned needed = 0;
  EXPECT_FALSE(CDiskFile::bGetFullPath(small, 4, L"/a/b/c", &needed, nullptr));
  EXPECT_EQ(needed, 7u);
  EXPECT_TRUE(CDiskFile::bGetFullPath(out, MAX_PATH + 1, L"/a/b", &needed, nullptr));
  // bGetFullPath counts the terminator on success too: 4 characters of /a/b and 1 more.
  EXPECT_EQ(needed, 5u);

  // The relative name resolves under the working directory /tmp set above, where "x/.." cancels
  // out.
  EXPECT_TRUE(CDiskFile::bSameDirectoryNameEx(L"/tmp/", FALSE, L"x/../", TRUE));
}
#endif

}  // namespace
