// The operations on names as both builds run them (this file is also in the
// Windows test program): a tree with names beyond ASCII made, listed,
// copied, moved and deleted, names longer than MAX_PATH refused and never
// cut to another name, a read-only file, attributes and times. Everything
// happens in a fresh folder under the system's temporary folder; the
// checks look through std::filesystem, not through the code under test.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/XErrorModule76.h"
#include "support/Utf8Hex.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// The system's code for each failure the cases expect: errno on Linux, the
// system error code on Windows.
struct Codes {
  int notFound;
  int exists;
  int nameTooLong;
  int notEmpty;
};
#ifdef _WIN32
constexpr Codes kCodes = {ERROR_FILE_NOT_FOUND, ERROR_ALREADY_EXISTS, ERROR_FILENAME_EXCED_RANGE,
                          ERROR_DIR_NOT_EMPTY};
constexpr wchar_t kSeparator = L'\\';
#else
constexpr Codes kCodes = {ENOENT, EEXIST, ENAMETOOLONG, ENOTEMPTY};
constexpr wchar_t kSeparator = L'/';
#endif

// A wide name as the file system's path: UTF-16 on Windows, UTF-8 bytes
// on Linux (whatever the process's locale).
fs::path PathOf(const std::wstring& name) {
#ifdef _WIN32
  return fs::path(name);
#else
  return fs::path(Utf8Of(name));
#endif
}

// Names beyond ASCII: Latin-1, CJK, and a character above U+FFFF (a
// surrogate pair on Windows).
unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

const wchar_t* const kNames[] = {L"caf\u00E9", L"\u5317\u4EAC", L"smile \U0001F600"};

class FileSystemTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process in the name: CTest runs each case in a process of its
    // own, several at once, where the counter and even the fixture's
    // address come out the same.
    static int serial = 0;
    m_root = fs::temp_directory_path() /
             (L"ov-fstree-" + std::to_wstring(ProcessId()) + L"-" + std::to_wstring(++serial));
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
    ASSERT_TRUE(fs::create_directory(m_root));
  }
  void TearDown() override {
    std::error_code ignored;
    // Read-only files left by a case would stop the removal on Windows.
    for (const auto& entry : fs::recursive_directory_iterator(m_root, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_root, ignored);
  }

  // The name of `relative` (with '/' between its parts) in the folder, with
  // the platform's separator.
  std::wstring Name(const std::wstring& relative) const {
    std::wstring name = m_root.wstring() + kSeparator + relative;
    for (wchar_t& ch : name) {
      if (ch == L'/') ch = kSeparator;
    }
    return name;
  }
  void Write(const std::wstring& relative, const std::string& data) const {
    std::ofstream(PathOf(Name(relative)), std::ios::binary) << data;
  }
  std::string Read(const std::wstring& relative) const {
    std::ifstream in(PathOf(Name(relative)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::wstring& relative) const { return fs::exists(PathOf(Name(relative))); }

  static void ExpectFailure(const _CXErrorModule76& error, int code, unsigned message) {
    EXPECT_EQ(error.eGetErrorLevel(), XEL_ERROR);
    EXPECT_EQ(error.dwGetSystemErrorCode(), static_cast<DWORD>(code));
    ASSERT_EQ(error.nNumErrorId(), 1);
    EXPECT_EQ(error.nGetErrorId(0), message);
  }

  // The names a search of `pattern` finds, with their attributes.
  static std::set<std::wstring> Found(const std::wstring& pattern, int required, int excluded) {
    std::set<std::wstring> names;
    CFindFile search;
    for (BOOL more = search.bFindFirst(pattern.c_str(), required, excluded, nullptr); more;
         more = search.bFindNext(nullptr)) {
      names.insert(search.stGet().szName);
    }
    return names;
  }

  fs::path m_root;
};

TEST_F(FileSystemTreeTest, ATreeWithNamesBeyondAsciiIsMadeListedCopiedMovedAndDeleted) {
  // tree/café/北京/smile 😀/ with a file in each level.
  std::wstring level = L"tree";
  std::set<std::wstring> files;
  for (const wchar_t* name : kNames) {
    level += L"/";
    level += name;
    _CXErrorModule76 error;
    ASSERT_TRUE(CDiskFile::bCreateDirectory(Name(level).c_str(), &error)) << error.pszGetUserMessage();
    EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
    EXPECT_TRUE(CDiskFile::bIsADirectory(Name(level).c_str(), nullptr));
    const std::wstring file = level + L"/" + name + L".txt";
    Write(file, "data of " + std::to_string(files.size()));
    files.insert(file);
  }
  EXPECT_EQ(Found(Name(L"tree/" + std::wstring(kNames[0]) + L"/*"), 0, 0),
            (std::set<std::wstring>{kNames[1], std::wstring(kNames[0]) + L".txt"}));
  EXPECT_EQ(Found(Name(L"tree/" + std::wstring(kNames[0]) + L"/*.txt"), 0, 0x4000),
            (std::set<std::wstring>{std::wstring(kNames[0]) + L".txt"}));

  // Every file of the tree, by the recursive walk.
  std::set<std::wstring> walked;
  const auto record = [](const wchar_t* name, DWORD_PTR data) -> BOOL {
    reinterpret_cast<std::set<std::wstring>*>(data)->insert(name);
    return TRUE;
  };
  ASSERT_TRUE(CDiskFile::bDoOnFileTree(Name(L"tree").c_str(), L"*.txt", record, reinterpret_cast<DWORD_PTR>(&walked),
                                       FALSE, TRUE));
  std::set<std::wstring> expected;
  for (const std::wstring& file : files) expected.insert(Name(file));
  EXPECT_EQ(walked, expected);

  // Copy, rename and move between names beyond ASCII.
  const std::wstring first = L"tree/" + std::wstring(kNames[0]) + L"/" + kNames[0] + L".txt";
  _CXErrorModule76 error;
  ASSERT_TRUE(CDiskFile::bCopy(Name(L"tree/copy \u00E9\U0001F600").c_str(), Name(first).c_str(), &error));
  EXPECT_EQ(Read(L"tree/copy \u00E9\U0001F600"), Read(first));
  EXPECT_FALSE(CDiskFile::bRename(Name(first).c_str(), Name(L"tree/copy \u00E9\U0001F600").c_str(), &error));
  ExpectFailure(error, kCodes.exists, 28124);
  ASSERT_TRUE(CDiskFile::bRename(Name(L"tree/renamed \u5317").c_str(), Name(L"tree/copy \u00E9\U0001F600").c_str(),
                                 &error));
  EXPECT_FALSE(Exists(L"tree/copy \u00E9\U0001F600"));
  Write(L"tree/target", "replaced");
  ASSERT_TRUE(CDiskFile::bMove(Name(L"tree/target").c_str(), Name(L"tree/renamed \u5317").c_str(), &error));
  EXPECT_EQ(Read(L"tree/target"), Read(first));
  EXPECT_FALSE(Exists(L"tree/renamed \u5317"));

  // A directory that holds something stays; the tree goes whole.
  EXPECT_FALSE(CDiskFile::bDeleteDirectory(Name(L"tree").c_str(), &error));
  ExpectFailure(error, kCodes.notEmpty, 28127);
  ASSERT_TRUE(CDiskFile::bDeleteTree(Name(L"tree").c_str(), &error));
  EXPECT_FALSE(Exists(L"tree"));
  EXPECT_TRUE(fs::is_empty(m_root));
  EXPECT_FALSE(CDiskFile::bDeleteTree(Name(L"tree").c_str(), &error));
  EXPECT_EQ(error.nNumErrorId(), 1);
}

TEST_F(FileSystemTreeTest, NamesLongerThanMaxPathAreRefusedNeverCut) {
  // A name that, cut to MAX_PATH characters, would name another entry of
  // the folder.
  const std::wstring base = Name(L"");
  ASSERT_LT(base.size() + 10, static_cast<size_t>(MAX_PATH));
  const std::wstring cut(MAX_PATH - base.size(), L'a');
  const std::wstring longName = base + cut + std::wstring(40, L'a');
  ASSERT_GT(longName.size(), static_cast<size_t>(MAX_PATH));
  Write(L"source", "s");
  const auto nothingMade = [&] {
    EXPECT_FALSE(fs::exists(PathOf(base + cut)));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1) << "the source alone";
  };

  const struct {
    const char* operation;
    std::function<BOOL(CXError*)> call;
    unsigned message;
  } refused[] = {
      {"bCreateDirectory", [&](CXError* e) { return CDiskFile::bCreateDirectory(longName.c_str(), e); }, 28126},
      {"bFindFirst",
       [&](CXError* e) {
         CDiskFile::_stXFINDDATA data;
         return CDiskFile::bFindFirst((longName + kSeparator + L"*").c_str(), &data, 0, 0, e);
       },
       28135},
      {"bGetTempName",
       [&](CXError* e) {
         wchar_t out[MAX_PATH + 1];
         return CDiskFile::bGetTempName(out, longName.c_str(), L"ov", e);
       },
       28134},
#ifdef _WIN32
      // The Windows system takes no such name: every operation refuses it.
      {"bCopy", [&](CXError* e) { return CDiskFile::bCopy(longName.c_str(), Name(L"source").c_str(), e); }, 28125},
      {"bRename", [&](CXError* e) { return CDiskFile::bRename(longName.c_str(), Name(L"source").c_str(), e); },
       28124},
      {"bDelete", [&](CXError* e) { return CDiskFile::bDelete(longName.c_str(), e); }, 28123},
      {"bDeleteTree", [&](CXError* e) { return CDiskFile::bDeleteTree(longName.c_str(), e); }, 28127},
#endif
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.operation);
    _CXErrorModule76 error;
    EXPECT_FALSE(c.call(&error));
    ExpectFailure(error, kCodes.nameTooLong, c.message);
    nothingMade();
  }

  // A walk that would reach a name longer than MAX_PATH stops there.
  std::wstring deep = L"d";
  // (Windows makes no directory whose name leaves less than 12 characters
  // for a file name in it.)
  while (Name(deep).size() + 40 < static_cast<size_t>(MAX_PATH)) deep += L"/" + std::wstring(20, L'd');
  ASSERT_TRUE(CDiskFile::bCreateDirectory(Name(deep).c_str(), nullptr));
  const auto none = [](const wchar_t*, DWORD_PTR) -> BOOL { return TRUE; };
  EXPECT_TRUE(CDiskFile::bDoOnFileTree(Name(L"d").c_str(), L"*", none, 0, TRUE, TRUE));
  EXPECT_FALSE(CDiskFile::bDoOnFileTree(Name(L"d").c_str(), std::wstring(60, L'p').c_str(), none, 0, TRUE, TRUE));
  EXPECT_TRUE(CDiskFile::bDeleteTree(Name(L"d").c_str(), nullptr));
}

TEST_F(FileSystemTreeTest, AReadOnlyFile) {
  Write(L"ro \u00E9", "kept");
  _CXErrorModule76 error;
  ASSERT_TRUE(CDiskFile::bSetFileAttributes(Name(L"ro \u00E9").c_str(), -1, &error));
  int attributes = 0;
  ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name(L"ro \u00E9").c_str(), &error));
  EXPECT_EQ(attributes, 0x8000 | 0444);
  EXPECT_EQ(fs::status(PathOf(Name(L"ro \u00E9"))).permissions() & fs::perms::owner_write, fs::perms::none);

  // Writable again.
  ASSERT_TRUE(CDiskFile::bSetFileAttributes(Name(L"ro \u00E9").c_str(), 0, &error));
  ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name(L"ro \u00E9").c_str(), &error));
  EXPECT_EQ(attributes, 0x8000 | 0666);
  ASSERT_TRUE(CDiskFile::bSetFileAttributes(Name(L"ro \u00E9").c_str(), -2, &error));

  // Deleting it: Linux unlinks a read-only file; Windows refuses to, except
  // through the tree deleter that says so.
#ifdef _WIN32
  EXPECT_FALSE(CDiskFile::bDelete(Name(L"ro \u00E9").c_str(), &error));
  ExpectFailure(error, ERROR_ACCESS_DENIED, 28123);
  EXPECT_TRUE(Exists(L"ro \u00E9"));
#endif
  ASSERT_TRUE(fs::create_directory(PathOf(Name(L"tree"))));
  ASSERT_TRUE(CDiskFile::bMove(Name(L"tree/ro").c_str(), Name(L"ro \u00E9").c_str(), &error));
  ASSERT_TRUE(CDiskFile::bDeleteTreeEvenReadOnly(Name(L"tree").c_str(), &error));
  EXPECT_FALSE(Exists(L"tree"));
}

TEST_F(FileSystemTreeTest, AttributesSizesAndTimes) {
  ASSERT_TRUE(fs::create_directory(PathOf(Name(L"folder"))));
  Write(L".hidden", "");
  Write(L"plain", "12345");
  const struct {
    const wchar_t* name;
    int attributes;
    long long size;  // -1: not a regular file
  } cases[] = {
      {L"folder", 0x4000 | 0777, -1},
      {L"plain", 0x8000 | 0666, 5},
      {L".hidden", static_cast<int>(0x80000000u | 0x8000u | 0666u), 0},
  };
#ifndef _WIN32
  // Linux shows the mode the umask left.
  fs::permissions(PathOf(Name(L"folder")), fs::perms::all);
  fs::permissions(PathOf(Name(L"plain")), static_cast<fs::perms>(0666));
  fs::permissions(PathOf(Name(L".hidden")), static_cast<fs::perms>(0666));
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
    int attributes = 0;
    _CXErrorModule76 error;
    ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name(c.name).c_str(), &error));
    EXPECT_EQ(attributes, c.attributes);
    EXPECT_EQ(CDiskFile::s_oGetSize(Name(c.name).c_str(), &error), c.size);
    EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
  }
  std::set<std::wstring> hidden = Found(Name(L"*"), static_cast<int>(0x80000000u), 0);
  EXPECT_EQ(hidden, std::set<std::wstring>{L".hidden"});
  EXPECT_EQ(Found(Name(L"*"), 0x4000, 0), std::set<std::wstring>{L"folder"});

  _CXErrorModule76 error;
  error.SetErrorLevel(XEL_ERROR);
  EXPECT_EQ(CDiskFile::s_oGetSize(Name(L"missing").c_str(), &error), -1);
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR) << "a missing file is no error";
  unsigned err = 0;
  int attributes = 0;
  EXPECT_FALSE(CDiskFile::bGetFileAttributes(Name(L"missing").c_str(), attributes, err, &error));
  EXPECT_EQ(err, static_cast<unsigned>(kCodes.notFound));
  ExpectFailure(error, kCodes.notFound, 28130);

  // A modification time set through the open file is read back by name.
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(Name(L"plain").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  const CDiskFile::_stXFILETIME set{2020, 5, 6, 7, 8, 9, 0};
  ASSERT_TRUE(file.bSetTime(nullptr, &set, &set));
  file.Close();
  CDiskFile::_stXFILETIME read{};
  ASSERT_TRUE(CDiskFile::bGetLastModificationTime(Name(L"plain").c_str(), &read, &error));
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&set, &read), 0)
      << read.wYear << "-" << read.wMonth << "-" << read.wDay << " " << read.wHour << ":" << read.wMinute << ":"
      << read.wSecond;

  long long total = 0;
  long long free = 0;
  ASSERT_TRUE(CDiskFile::bGetDiskSpace(Name(L"plain").c_str(), &total, &free, &error));
  EXPECT_GT(total, 0);
  EXPECT_LE(free, total);
  EXPECT_FALSE(CDiskFile::bGetDiskFreeSpace(Name(L"missing").c_str(), &free, &error));
  ExpectFailure(error, kCodes.notFound, 28138);
}

}  // namespace
