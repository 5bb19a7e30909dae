// The path value: inline and long forms, editing, splitting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "hostvalues/DiskFile.h"
#include "hostvalues/FSPath.h"
#include "runtime/DynStrFixture.h"

namespace {

// Exercises CFSPath as a value that keeps up to MAX_PATH characters inline and moves longer text
// into a shared dynamic string. The tests assign, edit, append, split and resolve paths, then read
// the text back through pszGet. LiveBlocks, from the base fixture, counts the allocated strings,
// which makes sharing, separation and release visible. Several calls pass a path its own text, or
// itself as the result, because such aliasing must work.
class FSPathTest : public DynStrTest {};

TEST_F(FSPathTest, InlineAndLongForms) {
  const std::wstring long300(300, L'p');
  CFSPath path(long300.c_str());
  EXPECT_TRUE(path.bIsLong());
  EXPECT_EQ(std::wstring(path.pszGet()), long300);
  EXPECT_EQ(path.nGetLength(), 300);
  EXPECT_EQ(LiveBlocks(), 1);

  {
    // Copies share the long-path string; a change makes it exclusive.
    CFSPath copy(path);
    EXPECT_EQ(LiveBlocks(), 1);
    copy.Append(L"/x");
    EXPECT_EQ(LiveBlocks(), 2);
    EXPECT_EQ(std::wstring(path.pszGet()), long300);
    EXPECT_EQ(std::wstring(copy.pszGet()), long300 + L"/x");
  }

  path.Assign(L"a");
  EXPECT_FALSE(path.bIsLong());
  EXPECT_STREQ(path.pszGet(), L"a");
  // The count reaches 0 because the copy has already gone out of scope and released its own
  // string.
  EXPECT_EQ(LiveBlocks(), 0) << "the long-path string is released";

  // The 260/261 switch.
  const std::wstring at260(MAX_PATH, L'q');
  path.Assign(at260.c_str());
  EXPECT_FALSE(path.bIsLong());
  path.Append(L"r");
  EXPECT_TRUE(path.bIsLong());
  EXPECT_EQ(path.nGetLength(), MAX_PATH + 1);
  // Cutting back to MAX_PATH must keep the text whole, whichever form holds it afterwards.
  path.Truncate(MAX_PATH);
  EXPECT_EQ(std::wstring(path.pszGet()), at260);

  path.Assign(L"abcdef", 3);
  EXPECT_STREQ(path.pszGet(), L"abc");
  // Source and destination are the same storage here, so the text must not be cleared before it is
  // read.
  path.Assign(path.pszGet(), 2);
  EXPECT_STREQ(path.pszGet(), L"ab") << "its own text: only the length";
  path.Assign(nullptr);
  EXPECT_TRUE(path.bIsEmpty());
}

TEST_F(FSPathTest, Editing) {
  // A dot inside a directory name is no extension, so /a.d/b yields an empty one. An empty path
  // gets no separator, since adding one would turn it into the root. Removal takes off a single
  // separator, so a// becomes a/.
  struct {
    const wchar_t* path;
    void (CFSPath::*edit)();
    const wchar_t* expected;
  } const cases[] = {
      {L"/a/b.c", &CFSPath::ExtractDirectory, L"/a/"},
      {L"/a/b.c", &CFSPath::ExtractFileAndExtension, L"b.c"},
      {L"/a/b.c", &CFSPath::ExtractFile, L"b"},
      {L"/a/b.c", &CFSPath::ExtractExtension, L".c"},
      {L"/a.d/b", &CFSPath::ExtractExtension, L""},
      {L"a", &CFSPath::WithDirectorySeparator, L"a/"},
      {L"a\\", &CFSPath::WithDirectorySeparator, L"a\\"},
      {L"", &CFSPath::WithDirectorySeparator, L""},
      {L"a//", &CFSPath::WithoutDirectorySeparator, L"a/"},
      {L"a\\b", &CFSPath::ConvertToUnix, L"a/b"},
      {L"a/b", &CFSPath::ConvertToWindows, L"a\\b"},
  };
  for (const auto& c : cases) {
    CFSPath path(c.path);
    (path.*c.edit)();
    EXPECT_STREQ(path.pszGet(), c.expected) << c.path;
  }

  CFSPath path(L"/x/file.dat");
  path.ChangeExtension(L".txt");
  EXPECT_STREQ(path.pszGet(), L"/x/file.txt");
  // The new name replaces the old extension too, and the next call then adds one where there is
  // none.
  path.ChangeFileAndExtension(L"other");
  EXPECT_STREQ(path.pszGet(), L"/x/other");
  path.ChangeExtension(L".e");
  EXPECT_STREQ(path.pszGet(), L"/x/other.e");
  EXPECT_STREQ(path.pszGetExtension(), L".e");
  EXPECT_STREQ(path.pszGetFileAndExtension(), L"other.e");

  // MakePath supplies a missing separator or dot but does not double one that is given, and a null
  // name is skipped.
  path.MakePath(L"dir", L"name", L"ext");
  EXPECT_STREQ(path.pszGet(), L"dir/name.ext");
  path.MakePath(L"dir/", nullptr, L".ext");
  EXPECT_STREQ(path.pszGet(), L"dir/.ext");
}

TEST_F(FSPathTest, AppendWithSeparator) {
  struct {
    const wchar_t* path;
    const wchar_t* text;
    const wchar_t* expected;
  } const cases[] = {
      {L"a", L"b", L"a/b"}, {L"a/", L"b", L"a/b"}, {L"", L"b", L"b"}, {L"a", L"/b", L"a/b"}, {L"a", L"", L"a"},
  };
  // A separator is added just when both sides have text and neither brings one to the join.
  for (const auto& c : cases) {
    CFSPath path(c.path);
    path.AppendWithDirectorySeparator(c.text);
    EXPECT_STREQ(path.pszGet(), c.expected) << c.path << " + " << c.text;
  }
  // The path's own last component, appended once.
  CFSPath path(L"dir/name");
  // The argument points into the path being changed. Writing the separator over the old terminator
  // before measuring the argument would make it run on past name.
  path.AppendWithDirectorySeparator(path.pszGetFileAndExtension());
  EXPECT_STREQ(path.pszGet(), L"dir/name/name");
  path.Append(path.pszGet(), 3);
  EXPECT_STREQ(path.pszGet(), L"dir/name/namedir");

  // Long too.
  const std::wstring longName(280, L'n');
  CFSPath longPath(longName.c_str());
  // From offset 270 of 280 there are 10 characters left, and the source lies in the very string
  // that has to grow.
  longPath.AppendWithDirectorySeparator(longPath.pszGet() + 270);
  EXPECT_EQ(std::wstring(longPath.pszGet()), longName + L"/" + std::wstring(10, L'n'));
}

TEST_F(FSPathTest, Split) {
  CFSPath path(L"/usr/lib/libx.so.3");
  CFSPath directory, name, extension, file;
  path.Split(&directory, &name, &extension);
  EXPECT_STREQ(directory.pszGet(), L"/usr/lib/");
  EXPECT_STREQ(name.pszGet(), L"libx.so");
  EXPECT_STREQ(extension.pszGet(), L".3");
  path.Split(&directory, &file);
  EXPECT_STREQ(file.pszGet(), L"libx.so.3");
  path.Split(nullptr, &path);
  EXPECT_STREQ(path.pszGet(), L"libx.so.3") << "a result may be the path itself";
}

TEST_F(FSPathTest, AbsoluteModuleAndTemporary) {
  CFSPath path;
  path.AssignAbsolutePath(L"/a/b/../c");
  EXPECT_STREQ(path.pszGet(), L"/a/c");
  path.ConvertToAbsolute();
  EXPECT_STREQ(path.pszGet(), L"/a/c");
  // Above 260 characters the path grows into its long form.
  const std::wstring deep = L"/" + std::wstring(300, L'd') + L"/./x";
  // The input has 305 characters and the result 303, so both exceed the inline limit.
  path.AssignAbsolutePath(deep.c_str());
  EXPECT_EQ(std::wstring(path.pszGet()), L"/" + std::wstring(300, L'd') + L"/x");
  path.AssignAbsolutePath(L"");
  EXPECT_TRUE(path.bIsEmpty());

  ASSERT_TRUE(path.bGetModule());
  EXPECT_EQ(path.pszGet()[0], L'/');
  EXPECT_EQ(access(path.GetStringUTF8().pszGet(), X_OK), 0);

  // This call creates the file as well as naming it, so the test has to delete it at the end.
  path.CreateTempPath(L"ovfs");
  ASSERT_FALSE(path.bIsEmpty());
  EXPECT_EQ(std::wstring(path.pszGetFileAndExtension()).substr(0, 4), L"ovfs");
  EXPECT_TRUE(CDiskFile::bIsAFile(path.pszGet(), nullptr));
  EXPECT_TRUE(CDiskFile::bDelete(path.pszGet(), nullptr));
}

}  // namespace
