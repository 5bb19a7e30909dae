// The module file name (the test program's own path, as every module of
// the static library answers), the current directory and makepath.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiModule.h"
#include "support/AsciiText.h"
#include "support/HostLocaleTest.h"
#include "support/TempFolder.h"

namespace {

TEST(ModuleFileNameTest, NamesTheRunningProgram) {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  ASSERT_GT(length, 0u);
  // A result equal to the buffer size would mean that the path was cut, and the checks below need
  // it whole.
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH + 1));
  EXPECT_EQ(wcslen(path), length);
  EXPECT_EQ(path[0], L'/');
  struct stat named, running;
  ASSERT_EQ(stat(AsciiNarrow(path).c_str(), &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  // Inode and device together identify a file, so the comparison holds even where two paths to the
  // program are spelled differently.
  EXPECT_EQ(named.st_ino, running.st_ino);
  EXPECT_EQ(named.st_dev, running.st_dev);

  char narrow[MAX_PATH + 1];
  // The handle is an arbitrary number: it is not looked up, and the answer is the same path as for
  // null. The equal lengths rely on the path being ASCII.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), narrow, MAX_PATH + 1), length);
  EXPECT_EQ(std::string(narrow), AsciiNarrow(path));
}

TEST(ModuleFileNameTest, CutsToTheBufferTheWindowsWay) {
  wchar_t full[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, full, MAX_PATH + 1);
  // Ensures that the case of size 4 really cuts the path.
  ASSERT_GT(length, 4u);

  struct SCase {
    DWORD size;
    DWORD result;
    size_t kept;
  };
  // A cut path returns the buffer size itself, not the number of characters kept: size 4 keeps 3
  // and returns 4. A caller therefore detects the cut by a result equal to the size.
  const SCase cases[] = {
      {length + 1, length, length},  // fits with its terminator
      {length, length, length - 1},  // one short: cut and terminated
      {4, 4, 3},
      {1, 1, 0},
      {0, 0, 0},
  };
  constexpr wchar_t kCanary = 0x5A5A;
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.size);
    std::wstring buffer(length + 8, kCanary);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), test.size), test.result);
    // With size 0 nothing is written, not even a terminator, so there is no text to compare.
    if (test.size > 0) {
      EXPECT_EQ(std::wstring(buffer.c_str()), std::wstring(full, test.kept));
    }
    // Finds nothing but the filler from index `size` on, which shows that no character was written
    // beyond the given room.
    EXPECT_EQ(buffer.find_first_not_of(kCanary, test.size), std::wstring::npos);

    std::string narrow(length + 8, 'Z');
    EXPECT_EQ(GetModuleFileNameA(nullptr, narrow.data(), test.size), test.result);
    if (test.size > 0) {
      EXPECT_EQ(std::string(narrow.c_str()), AsciiNarrow(std::wstring(full, test.kept)));
    }
    EXPECT_EQ(narrow.find_first_not_of('Z', test.size), std::string::npos);
  }
}

// Puts the working directory back after a test that changes it.
class CurrentDirectoryTest : public HostLocaleTest {
 protected:
  void SetUp() override {
    HostLocaleTest::SetUp();
    // Stored before the test body runs, because TearDown needs a place to return to.
    ASSERT_NE(getcwd(m_saved, sizeof m_saved), nullptr);
  }
  void TearDown() override {
    // The folder member is destroyed only after TearDown, so the process has already left it by
    // then.
    EXPECT_EQ(chdir(m_saved), 0);
    HostLocaleTest::TearDown();
  }
  static std::string Current() {
    char path[PATH_MAX];
    // An empty text on failure makes the comparison in the test fail instead of reading an unset
    // buffer.
    return getcwd(path, sizeof path) != nullptr ? path : "";
  }

  CTempFolder m_folder;

 private:
  char m_saved[PATH_MAX];
};

TEST_F(CurrentDirectoryTest, WideAndHostCodePageForms) {
  ASSERT_FALSE(m_folder.Path().empty());
  ASSERT_EQ(mkdir(m_folder.File("caf\xC3\xA9").c_str(), 0700), 0);

  EXPECT_TRUE(SetCurrentDirectoryW((m_folder.WideFile("") + L"caf\u00E9").c_str()));
  EXPECT_EQ(Current(), m_folder.File("caf\xC3\xA9"));

  // A relative path is resolved against the directory just set, so this returns to the temporary
  // folder, from which the next relative name is found.
  EXPECT_TRUE(SetCurrentDirectoryA(".."));
  EXPECT_EQ(Current(), m_folder.Path());
  // Code page 1252 of the host: the byte E9 is U+00E9.
  EXPECT_TRUE(SetCurrentDirectoryA("caf\xE9"));
  EXPECT_EQ(Current(), m_folder.File("caf\xC3\xA9"));
}

TEST_F(CurrentDirectoryTest, MissingDirectoryFailsAndStays) {
  ASSERT_FALSE(m_folder.Path().empty());
  ASSERT_TRUE(SetCurrentDirectoryW(m_folder.WideFile("").c_str()));
  EXPECT_FALSE(SetCurrentDirectoryW(L"missing"));
  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_FALSE(SetCurrentDirectoryA(""));
  EXPECT_FALSE(SetCurrentDirectoryW(nullptr));
  // The folder's File("") ends in a slash, which getcwd does not supply, so it is added before
  // comparing.
  EXPECT_EQ(Current() + "/", m_folder.File(""));
}

TEST(MakePathTest, JoinsDirectoryNameAndExtension) {
  struct SCase {
    const wchar_t* directory;
    const wchar_t* name;
    const wchar_t* extension;
    const wchar_t* expected;
  };
  // A slash or a dot is added only where the parts do not bring their own. An empty or null name
  // also drops the extension, leaving "/tmp/", while an empty directory adds no slash.
  const SCase cases[] = {
      {L"/tmp", L"a", L"txt", L"/tmp/a.txt"},
      {L"/tmp", L"a", L".txt", L"/tmp/a.txt"},
      {L"/tmp/", L"a", L"txt", L"/tmp/a.txt"},
      {nullptr, L"a", L"txt", L"a.txt"},
      {L"", L"a", nullptr, L"a"},
      {L"/tmp", L"a", L"", L"/tmp/a"},
      {L"/tmp", L"", L"txt", L"/tmp/"},
      {L"/tmp", nullptr, L"txt", L"/tmp/"},
      {L"d", L"a.b", L"c", L"d/a.b.c"},
  };
  for (const SCase& test : cases) {
    wchar_t out[MAX_PATH + 1];
    // A drive is passed in each case and appears in no expected path.
    makepath(out, L"C:", test.directory, test.name, test.extension);
    EXPECT_STREQ(out, test.expected);
  }
}

TEST(MakePathTest, CutsALongPathAtMaxPath) {
  // The directory alone exceeds MAX_PATH, so the cut falls inside it and neither name nor
  // extension is reached.
  const std::wstring directory(300, L'd');
  wchar_t out[MAX_PATH + 2];
  // The result may use indexes 0 to MAX_PATH, terminator included; this marker sits just behind
  // and must survive.
  out[MAX_PATH + 1] = L'#';
  makepath(out, nullptr, directory.c_str(), L"name", L"ext");
  EXPECT_EQ(wcslen(out), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(out[MAX_PATH + 1], L'#');
}

}  // namespace
