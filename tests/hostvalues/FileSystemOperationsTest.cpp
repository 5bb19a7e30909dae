// File-system operations on names, inside a temporary folder only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>

#include "hostvalues/DiskFile.h"
#include "runtime/XErrorModule76.h"
#include "support/TempFolder.h"

namespace {

// Runs the CDiskFile operations on real files and checks both their effect on disk and the error
// they leave behind. Each test gets its own temporary folder, and SetUp stops the test if that
// could not be made. Name gives the wide path that the operations take, while Write, Read and
// Exists reach the same files through the standard library and so check the results independently.
// Operations with two paths take the destination first and the source second.
class FileSystemOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

  std::wstring Name(const std::string& name) const { return m_folder.WideFile(name); }
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream(m_folder.File(name), std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(m_folder.File(name), std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
  }
  bool Exists(const std::string& name) const { return access(m_folder.File(name).c_str(), F_OK) == 0; }
  // The failure left on the error: errno and message number.
  static void ExpectFailure(const _CXErrorModule76& error, int code, unsigned message) {
    EXPECT_EQ(error.eGetErrorLevel(), XEL_ERROR);
    EXPECT_EQ(error.dwGetSystemErrorCode(), static_cast<DWORD>(code));
    // This has to stop the helper, because the next line reads entry 0.
    ASSERT_EQ(error.nNumErrorId(), 1);
    EXPECT_EQ(error.nGetErrorId(0), message);
  }

  CTempFolder m_folder;
};

TEST_F(FileSystemOperationsTest, RenameNeverReplaces) {
  Write("old", "old data");
  Write("taken", "taken data");
  _CXErrorModule76 error;
  // This asks to rename old to taken. The error must carry both paths, in the roles of source and
  // destination, and neither file may change.
  EXPECT_FALSE(CDiskFile::bRename(Name("taken").c_str(), Name("old").c_str(), &error));
  ExpectFailure(error, EEXIST, 28124);
  const void* item = nullptr;
  ASSERT_TRUE(error.bGetInfo(EIT_SRCFILE, &item));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(item)), Name("old"));
  ASSERT_TRUE(error.bGetInfo(EIT_DSTFILE, &item));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(item)), Name("taken"));
  EXPECT_EQ(Read("taken"), "taken data");

  // Nor onto a hard link of the file itself.
  ASSERT_EQ(link(m_folder.File("old").c_str(), m_folder.File("link").c_str()), 0);
  // POSIX rename reports success and does nothing when both names lead to the same file, so this
  // case needs a refusal of its own.
  EXPECT_FALSE(CDiskFile::bRename(Name("link").c_str(), Name("old").c_str(), &error));
  ExpectFailure(error, EEXIST, 28124);

  EXPECT_TRUE(CDiskFile::bRename(Name("new").c_str(), Name("old").c_str(), &error));
  // The error object still held the earlier failure, so a successful call must clear it.
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);
  EXPECT_FALSE(Exists("old"));
  EXPECT_EQ(Read("new"), "old data");
}

TEST_F(FileSystemOperationsTest, MoveReplaces) {
  Write("source", "moved");
  Write("target", "replaced");
  EXPECT_TRUE(CDiskFile::bMove(Name("target").c_str(), Name("source").c_str(), nullptr));
  EXPECT_FALSE(Exists("source"));
  EXPECT_EQ(Read("target"), "moved");
  // A move onto itself succeeds and must not remove the file as though it were a separate source.
  EXPECT_TRUE(CDiskFile::bMove(Name("target").c_str(), Name("target").c_str(), nullptr));
  EXPECT_EQ(Read("target"), "moved");

  // Onto a hard link of itself: one name is left, with the data.
  ASSERT_EQ(link(m_folder.File("target").c_str(), m_folder.File("link").c_str()), 0);
  // Plain rename would leave both names here, so the source name has to be removed separately for
  // the move to be complete.
  EXPECT_TRUE(CDiskFile::bMove(Name("link").c_str(), Name("target").c_str(), nullptr));
  EXPECT_FALSE(Exists("target"));
  EXPECT_EQ(Read("link"), "moved");

  _CXErrorModule76 error;
  EXPECT_FALSE(CDiskFile::bMove(Name("x").c_str(), Name("missing").c_str(), &error));
  ExpectFailure(error, ENOENT, 28124);
}

TEST_F(FileSystemOperationsTest, Copy) {
  const std::string data(10000, 'd');  // several blocks and a short one
  Write("source", data);
  Write("target", "old and longer than nothing");
  EXPECT_TRUE(CDiskFile::bCopy(Name("target").c_str(), Name("source").c_str(), nullptr));
  EXPECT_EQ(Read("target"), data);

  // A second name for the same data, which comparing path texts would not reveal. Emptying the
  // destination before noticing this would destroy the source.
  ASSERT_EQ(link(m_folder.File("source").c_str(), m_folder.File("link").c_str()), 0);
  const struct {
    std::wstring destination;
    std::wstring source;
    int code;
  } refused[] = {
      {Name("source"), Name("source"), EINVAL},
      {Name("link"), Name("source"), EINVAL},
      {Name("x"), Name("missing"), ENOENT},
  };
  // The missing source must be noticed before the destination is created, which is why x may not
  // exist afterwards.
  for (const auto& c : refused) {
    _CXErrorModule76 error;
    EXPECT_FALSE(CDiskFile::bCopy(c.destination.c_str(), c.source.c_str(), &error));
    ExpectFailure(error, c.code, 28125);
    const void* item = nullptr;
    ASSERT_TRUE(error.bGetInfo(EIT_DSTFILE, &item));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(item)), c.destination);
  }
  EXPECT_EQ(Read("source"), data) << "a refused copy onto itself leaves the data";
  EXPECT_FALSE(Exists("x"));
}

TEST_F(FileSystemOperationsTest, ConcatAndExtractNeverCreateTheSource) {
  Write("a", "first-");
  Write("b", std::string(70000, 'b'));
  // The second file is appended to the first, which is created if absent, as the next call shows.
  EXPECT_TRUE(CDiskFile::bConcat(Name("a").c_str(), Name("b").c_str()));
  EXPECT_EQ(Read("a"), "first-" + std::string(70000, 'b'));
  EXPECT_TRUE(CDiskFile::bConcat(Name("new").c_str(), Name("b").c_str()));
  EXPECT_EQ(Read("new").size(), 70000u);

  EXPECT_FALSE(CDiskFile::bConcat(Name("a").c_str(), Name("missing").c_str()));
  EXPECT_FALSE(Exists("missing"));
  // The size is still 6 + 70000, so the failed call added nothing.
  EXPECT_EQ(Read("a").size(), 70006u);

  Write("data", "0123456789");
  // The numbers are offset and length: 4 bytes from offset 3 of 0123456789 are 3456.
  EXPECT_TRUE(CDiskFile::bExtract(Name("part").c_str(), Name("data").c_str(), 3, 4));
  EXPECT_EQ(Read("part"), "3456");
  // A length of 0 is valid and leaves an empty file, replacing the earlier 3456.
  EXPECT_TRUE(CDiskFile::bExtract(Name("part").c_str(), Name("data").c_str(), 0, 0));
  EXPECT_EQ(Read("part"), "");
  // Offset 8 plus 5 bytes would end at 13, but the source has 10, and a partial extract counts as
  // failure.
  EXPECT_FALSE(CDiskFile::bExtract(Name("part").c_str(), Name("data").c_str(), 8, 5)) << "the source is shorter";
  EXPECT_FALSE(CDiskFile::bExtract(Name("part").c_str(), Name("missing").c_str(), 0, 1));
  EXPECT_FALSE(Exists("missing"));
  EXPECT_FALSE(CDiskFile::bExtract(Name("part").c_str(), Name("data").c_str(), -1, 1));
}

TEST_F(FileSystemOperationsTest, Directories) {
  ASSERT_EQ(mkdir(m_folder.File("x").c_str(), 0700), 0);
  _CXErrorModule76 error;
  // Here x exists while y and z do not, so the missing levels are created one after the other and
  // the existing one is accepted.
  EXPECT_TRUE(CDiskFile::bCreateDirectory(Name("x/y/z").c_str(), &error));
  EXPECT_TRUE(CDiskFile::bIsADirectory(Name("x/y/z").c_str(), nullptr));
  EXPECT_TRUE(CDiskFile::bCreateDirectory(Name("x/y/z/").c_str(), &error)) << "an existing directory";
  EXPECT_TRUE(CDiskFile::bCreateDirectory(Name("a\\b").c_str(), &error));
  EXPECT_TRUE(CDiskFile::bIsADirectory(Name("a/b").c_str(), nullptr));
  // An empty name fails without recording an error, so a caller must look at the result and not
  // just at the error.
  EXPECT_FALSE(CDiskFile::bCreateDirectory(L"", &error));
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR);

  Write("file", "f");
  // The code tells where the plain file stands: ENOTDIR when it is a parent in the path, EEXIST
  // when it is the last component.
  EXPECT_FALSE(CDiskFile::bCreateDirectory(Name("file/sub").c_str(), &error));
  ExpectFailure(error, ENOTDIR, 28126);
  EXPECT_FALSE(CDiskFile::bCreateDirectory(Name("file").c_str(), &error));
  ExpectFailure(error, EEXIST, 28126);

  // Deletion is not recursive: x still holds y, so it is refused, and the later call removes z
  // alone.
  EXPECT_FALSE(CDiskFile::bDeleteDirectory(Name("x").c_str(), &error));
  ExpectFailure(error, ENOTEMPTY, 28127);
  EXPECT_TRUE(CDiskFile::bDeleteDirectory(Name("x/y/z").c_str(), &error));
  EXPECT_TRUE(CDiskFile::bDelete(Name("file").c_str(), &error));
  EXPECT_FALSE(CDiskFile::bDelete(Name("file").c_str(), &error));
  ExpectFailure(error, ENOENT, 28123);
}

TEST_F(FileSystemOperationsTest, StatusAndAttributes) {
  Write("plain", "12345");
  Write(".hidden", "");
  EXPECT_EQ(CDiskFile::s_oGetSize(Name("plain").c_str(), nullptr), 5);
  EXPECT_EQ(CDiskFile::s_oGetSize(Name("").c_str(), nullptr), -1) << "a directory";
  _CXErrorModule76 error;
  struct stat status {};
  // A missing file gives false with no error recorded, unlike bGetFileAttributes below, which
  // reports ENOENT for it.
  EXPECT_FALSE(CDiskFile::bGetFileStatus(Name("missing").c_str(), &status, &error));
  EXPECT_EQ(error.eGetErrorLevel(), XEL_NOERROR) << "a missing file is no error";

  ASSERT_TRUE(CDiskFile::bSetFileAttributes(Name("plain").c_str(), -1, &error));
  int attributes = 0;
  ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name("plain").c_str(), &error));
  EXPECT_EQ(attributes, 0x8000 | 0444);
  ASSERT_TRUE(CDiskFile::bSetFileAttributesUnix(Name("plain").c_str(), 04755, &error));
  ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name("plain").c_str(), &error));
  EXPECT_EQ(attributes, 0x8000 | 0755) << "set-id bits dropped";
  ASSERT_TRUE(CDiskFile::bGetFileAttributes(&attributes, Name(".hidden").c_str(), &error));
  // The permission bits of this file depend on the process umask, so they are taken from the
  // result itself and just the higher bits are really checked. The cast is needed because the top
  // bit makes the int negative.
  EXPECT_EQ(static_cast<unsigned>(attributes), 0x80000000u | 0x8000u | (attributes & 0777));
  unsigned err = 0;
  // This overload also hands back the system error code through its third argument.
  EXPECT_FALSE(CDiskFile::bGetFileAttributes(Name("missing").c_str(), attributes, err, &error));
  EXPECT_EQ(err, static_cast<unsigned>(ENOENT));
  ExpectFailure(error, ENOENT, 28130);

  CDiskFile::_stXFILETIME time{};
  ASSERT_TRUE(CDiskFile::bGetLastModificationTime(Name("plain").c_str(), &time, &error));
  EXPECT_GE(time.wYear, 2024);
  // Modification times are delivered in whole seconds.
  EXPECT_EQ(time.wMilliseconds, 0);

  long long total = 0;
  long long free = 0;
  ASSERT_TRUE(CDiskFile::bGetDiskSpace(Name("plain").c_str(), &total, &free, &error));
  EXPECT_GT(total, 0);
  EXPECT_LE(free, total);
  EXPECT_FALSE(CDiskFile::bGetDiskFreeSpace(Name("missing").c_str(), &free, &error));
  ExpectFailure(error, ENOENT, 28138);
}

TEST_F(FileSystemOperationsTest, PathsThatUtf8CannotCarryAreRefused) {
  // A lone surrogate has no valid UTF-8 form, so the path is refused with EILSEQ before it can
  // name some other file.
  const std::wstring bad = Name("") + L"\xD800x";
  EXPECT_EQ(CDiskFile::Unix_open(bad.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_FALSE(CDiskFile::bCopy(bad.c_str(), Name("x").c_str(), nullptr));
  // A name with characters beyond ASCII is written in UTF-8.
  EXPECT_TRUE(CDiskFile::bCreateDirectory((Name("") + L"caf\u00e9").c_str(), nullptr));
  // U+00E9 becomes the two bytes C3 A9 in UTF-8.
  EXPECT_TRUE(Exists("caf\xC3\xA9"));
}

TEST_F(FileSystemOperationsTest, TemporaryNames) {
  wchar_t first[MAX_PATH + 1];
  wchar_t second[MAX_PATH + 1];
  // The call creates the file it names, which reserves the name and makes the second call choose
  // another. Six characters follow the prefix.
  ASSERT_TRUE(CDiskFile::bGetTempName(first, Name("").c_str(), L"ov", nullptr));
  ASSERT_TRUE(CDiskFile::bGetTempName(second, Name("").c_str(), L"ov", nullptr));
  EXPECT_STRNE(first, second);
  EXPECT_EQ(std::wstring(first).substr(0, Name("ov").size()), Name("ov"));
  EXPECT_EQ(std::wstring(first).size(), Name("ov").size() + 6);
  EXPECT_EQ(CDiskFile::s_oGetSize(first, nullptr), 0) << "made, empty";

  _CXErrorModule76 error;
  EXPECT_FALSE(CDiskFile::bGetTempName(first, Name("missing").c_str(), L"ov", &error));
  ExpectFailure(error, ENOENT, 28134);
  // The prefix alone fills MAX_PATH, so with the folder in front the name cannot fit the caller's
  // buffer.
  const std::wstring longPrefix(MAX_PATH, L'p');
  EXPECT_FALSE(CDiskFile::bGetTempName(first, Name("").c_str(), longPrefix.c_str(), &error));
  ExpectFailure(error, ENAMETOOLONG, 28134);

  wchar_t directory[MAX_PATH + 1];
  ASSERT_TRUE(CDiskFile::bGetTempDirectory(directory, nullptr));
  EXPECT_EQ(directory[std::wcslen(directory) - 1], L'/');
}

TEST(FileTimesTest, DosTimesAndComparison) {
  const CDiskFile::_stXFILETIME time{2024, 3, 5, 13, 45, 58, 0};
  unsigned dos = 0;
  ASSERT_TRUE(CDiskFile::bSystemTimeToDosFileTime(&time, &dos));
  // The date is in the high word: 2024 - 1980 = 44, month 3 and day 5 give 0x5865. The time is in
  // the low word: 13, 45 and 58 / 2 = 29 give 0x6DBD. Seconds are kept in steps of two, so an even
  // value is needed for the round trip to match.
  EXPECT_EQ(dos, 0x58656DBDu);
  CDiskFile::_stXFILETIME back{};
  ASSERT_TRUE(CDiskFile::bDosFileTimeToSystemTime(dos, &back));
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&time, &back), 0);
  // The year is stored as an offset from 1980, so an earlier date cannot be expressed.
  const CDiskFile::_stXFILETIME before1980{1979, 12, 31, 0, 0, 0, 0};
  EXPECT_FALSE(CDiskFile::bSystemTimeToDosFileTime(&before1980, &dos));

  const CDiskFile::_stXFILETIME a{2020, 1, 1, 0, 0, 0, 0};
  const CDiskFile::_stXFILETIME b{2021, 1, 1, 0, 0, 0, 0};
  // The sign is the reverse of nCompare for durations: a positive result means that the second
  // time is the later one.
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&a, &b), 1);
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&b, &a), -1);
  const CDiskFile::_stXFILETIME c{2020, 1, 1, 0, 0, 0, 7};
  // The result can be larger than 1, here 7 - 0 milliseconds, so callers should test its sign.
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&a, &c), 7);

  FILETIME fileTime{};
  // FILETIME counts units of 100 ns, so the 400 milliseconds survive the round trip, which the DOS
  // form has no room for.
  const CDiskFile::_stXFILETIME local{2023, 7, 14, 10, 20, 30, 400};
  ASSERT_TRUE(CDiskFile::bSystemTimeToFileTime(&local, &fileTime));
  ASSERT_TRUE(CDiskFile::bFileTimeToSystemTime(&fileTime, &back));
  EXPECT_EQ(CDiskFile::nCompareSystemTime(&local, &back), 0);
}

}  // namespace
