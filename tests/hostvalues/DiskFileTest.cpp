// The disk file: opening by creation mode, share locks between processes,
// read and write accounting, sizes, copies and whole-file loads.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FileFixture.h"
#include "hostvalues/DiskFile.h"
#include "runtime/KSBIN.h"
#include "runtime/XError.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"

namespace {

using DiskFileTest = FileFixture;
using DiskFileTextTest = DynStrFileFixture;

// The system error code of a refused share or region lock. bLock leaves the same value in errno.
const DWORD kConflict = CDiskFile::kLockConflict;

// Counts the opens and seeks that reach the disk file.
class CountingDiskFile : public CDiskFile {
 public:
  // The retrying open and the positional transfers get a plain CDiskFile pointer or object, so
  // these counts depend on the calls being virtual.
  int bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
            int* created) override {
    ++opens;
    return CDiskFile::bOpen(name, access, share, creation, flag, created);
  }
  int bSeek(int64_t offset, eSEEK origin) override {
    ++seeks;
    return CDiskFile::bSeek(offset, origin);
  }
  int opens = 0;
  int seeks = 0;
};

// The count includes ".", ".." and the descriptor of the listing itself. These are the same at
// each call, so differences between two counts are meaningful while a single count is not.
int OpenDescriptors() {
  int count = 0;
  if (DIR* directory = opendir("/proc/self/fd")) {
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
  }
  return count;
}

TEST_F(DiskFileTest, OpenModes) {
  // `created` is 1 for a new file and also for an existing one that was emptied, and 0 when the
  // old content was kept or the open failed.
  struct Case {
    const char* label;
    bool exists;
    eCREATE creation;
    bool succeeds;
    int created;
    const char* contentAfter;  // null: the file must not exist
    unsigned message;
    DWORD systemError;
  } cases[] = {
      {"open-or-create, existing", true, eCREATE_OPENALWAYS, true, 0, "old", 0, 0},
      {"open-or-create, missing", false, eCREATE_OPENALWAYS, true, 1, "", 0, 0},
      {"create-emptying, existing", true, eCREATE_ALWAYS, true, 1, "", 0, 0},
      {"create-emptying, missing", false, eCREATE_ALWAYS, true, 1, "", 0, 0},
      {"existing only, existing", true, eCREATE_EXISTING, true, 0, "old", 0, 0},
      {"existing only, missing", false, eCREATE_EXISTING, false, 0, nullptr, 28139, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case has its own file name, taken from its index, so a file left by one case cannot
    // change the next.
    const std::string name = std::string("f") + std::to_string(&c - cases);
    if (c.exists) Write(name, "old");
    CDiskFile file;
    // Starting from -1 shows that the open writes this result even when it fails.
    int created = -1;
    errno = 0;
    const int result = file.bOpen(WidePath(name).c_str(), eACCESS_READWRITE, eSHARE_EXCLUSIVE, c.creation,
                                  eFLAG_NONE, &created);
    // errno is saved at once, since the checks below may make system calls that change it.
    const int after = errno;
    ASSERT_EQ(result, c.succeeds ? 1 : 0);
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(file.pszGetName(), WidePath(name));
    if (c.succeeds) {
      EXPECT_TRUE(file.bIsOpen());
      EXPECT_EQ(file.oGetOffset(), 0);
      EXPECT_EQ(file.pclGetXError()->eGetErrorLevel(), XEL_NOERROR);
      if (c.creation == eCREATE_OPENALWAYS && c.exists) {
        // A successful open-or-create reports through errno that the file was already there, so
        // callers without a `created` pointer can still tell. The value is checked only for this
        // mode.
        EXPECT_EQ(after, EEXIST);
      }
      // Closing comes first, so the content is read from a file that nobody holds open.
      file.Close();
      EXPECT_EQ(Read(name), c.contentAfter);
    } else {
      EXPECT_FALSE(file.bIsOpen());
      // A failed open resets the access, while the name stays set for the error message.
      EXPECT_EQ(file.veGetAccess(), eACCESS_DEFAULT);
      const CXError* error = file.pclGetXError();
      EXPECT_EQ(error->eGetErrorLevel(), XEL_ERROR);
      EXPECT_EQ(error->dwGetSystemErrorCode(), c.systemError);
      ASSERT_EQ(error->nNumErrorId(), 1);
      EXPECT_EQ(error->nGetErrorId(0), c.message);
      EXPECT_EQ(std::wstring(error->pszGetUserMessage()),
                L"The file " + WidePath(name) + L" cannot be opened.");
      const void* item = nullptr;
      ASSERT_TRUE(error->bGetInfo(EIT_SRCFILE, &item));
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(item)), WidePath(name));
      EXPECT_FALSE(Exists(name));
    }
  }
}

TEST_F(DiskFileTest, CreationFailuresCarryTheirMessage) {
  // The missing parent directory makes all three modes fail with the same system error, but the
  // message number depends on the creation mode.
  struct {
    eCREATE creation;
    unsigned message;
  } cases[] = {{eCREATE_OPENALWAYS, 28002}, {eCREATE_ALWAYS, 28140}, {eCREATE_EXISTING, 28139}};
  for (const auto& c : cases) {
    CDiskFile file;
    EXPECT_FALSE(file.bOpen(WidePath("missing/x").c_str(), eACCESS_WRITE, eSHARE_ALL, c.creation, eFLAG_NONE,
                            nullptr));
    EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), static_cast<DWORD>(ENOENT));
    ASSERT_EQ(file.pclGetXError()->nNumErrorId(), 1);
    EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), c.message);
  }
}

TEST_F(DiskFileTest, NamesAreMadeAbsoluteAndBackslashesReadAsSlashes) {
  Write("a.txt", "x");
  CDiskFile file;
  const std::wstring name = WidePath("sub") + L"\\..\\.\\a.txt";
  // The directory really exists, so the name is also valid for a system that walks through "sub"
  // before going up again.
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  ASSERT_TRUE(file.bOpen(name.c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  EXPECT_EQ(file.pszGetName(), WidePath("a.txt"));
  EXPECT_EQ(file.pwszGetName(), WidePath("a.txt"));
  // Reopening keeps the path.
  ASSERT_TRUE(file.bReopen(eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE));
  EXPECT_EQ(file.pszGetName(), WidePath("a.txt"));
}

// "x/./../y" names the y beside x, as the system reads it, never x/y.
TEST_F(DiskFileTest, DotComponentsAreReadAsTheSystemReadsThem) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  Write("a.txt", "top");
  Write("sub/a.txt", "sub");
  // The two files differ in content. If ".." cancelled the "." before it instead of "sub", the
  // open would still succeed but read "sub".
  for (const std::wstring& tail : {std::wstring(L"/./../a.txt"), std::wstring(L"/././../a.txt")}) {
    CDiskFile file;
    const std::wstring name = WidePath("sub") + tail;
    ASSERT_TRUE(file.bOpen(name.c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
    char bytes[3] = {};
    ASSERT_TRUE(file.bRead(bytes, 3, nullptr));
    EXPECT_EQ(std::string(bytes, 3), "top");
    EXPECT_EQ(file.pszGetName(), WidePath("a.txt"));
  }
}

TEST_F(DiskFileTest, OpenOnAnOpenFileClosesItFirst) {
  Write("a", "1");
  Write("b", "2");
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("a").c_str(), eACCESS_READWRITE, eSHARE_EXCLUSIVE, eCREATE_EXISTING,
                         eFLAG_NONE, nullptr));
  // Counted while "a" is open, so after the switch to "b" the number must be the same: one
  // descriptor closed, one opened.
  const int descriptors = OpenDescriptors();
  ASSERT_TRUE(file.bOpen(WidePath("b").c_str(), eACCESS_READWRITE, eSHARE_EXCLUSIVE, eCREATE_EXISTING,
                         eFLAG_NONE, nullptr));
  EXPECT_EQ(OpenDescriptors(), descriptors) << "the first descriptor was not closed";
  // The first file's lock went with its descriptor.
  LockHolder other(Path("a"), F_WRLCK, 0, 0);
  EXPECT_TRUE(other.bHolding());
  file.Close();
  file.Close();  // the second close does nothing
  EXPECT_FALSE(file.bIsOpen());
  EXPECT_EQ(file.oGetOffset(), 0);
  EXPECT_EQ(file.veGetAccess(), eACCESS_DEFAULT);
}

TEST_F(DiskFileTest, ShareLocksConflictBetweenProcesses) {
  Write("f", "0123456789");
  // Denying writers needs a shared lock, which fits beside another reader's lock but not beside a
  // writer's. Exclusive use needs a write lock, which even a reader's lock stops. Sharing with all
  // opens under either lock.
  struct {
    short held;
    eACCESS access;
    eSHARE share;
    bool opens;
  } cases[] = {
      {F_WRLCK, eACCESS_READ, eSHARE_DENYWRITE, false}, {F_WRLCK, eACCESS_READ, eSHARE_ALL, true},
      {F_RDLCK, eACCESS_READ, eSHARE_DENYWRITE, true},  {F_RDLCK, eACCESS_READWRITE, eSHARE_EXCLUSIVE, false},
      {F_RDLCK, eACCESS_READWRITE, eSHARE_ALL, true},
  };
  for (const auto& c : cases) {
    // The holder is declared inside the loop, so its lock is released before the next case takes
    // its own.
    LockHolder other(Path("f"), c.held, 0, 0);
    ASSERT_TRUE(other.bHolding());
    CDiskFile file;
    EXPECT_EQ(file.bOpen(WidePath("f").c_str(), c.access, c.share, eCREATE_EXISTING, eFLAG_NONE, nullptr),
              c.opens ? 1 : 0)
        << c.held << " " << c.share;
    if (!c.opens) {
      EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), kConflict);
      EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), 28139u);
      EXPECT_FALSE(file.bIsOpen());
    }
  }
}

TEST_F(DiskFileTest, EmptyingWaitsForTheShareLock) {
  Write("f", "keep me");
  LockHolder other(Path("f"), F_RDLCK, 0, 0);
  ASSERT_TRUE(other.bHolding());
  CDiskFile file;
  // The file may be emptied only after the lock is granted. Truncating as part of the system's
  // open would destroy the content before the conflict was noticed.
  EXPECT_FALSE(file.bOpen(WidePath("f").c_str(), eACCESS_WRITE, eSHARE_EXCLUSIVE, eCREATE_ALWAYS, eFLAG_NONE,
                          nullptr));
  EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), 28140u);
  EXPECT_EQ(Read("f"), "keep me") << "a file held by another process was emptied";
}

TEST_F(DiskFileTest, ShareModeNeedsAMatchingAccess) {
  Write("f", "x");
  CDiskFile file;
  // A shared lock needs a descriptor open for reading and an exclusive lock one open for writing.
  // Nobody else holds the file here, yet both mismatches are reported as lock conflicts.
  EXPECT_FALSE(file.bOpen(WidePath("f").c_str(), eACCESS_WRITE, eSHARE_DENYWRITE, eCREATE_EXISTING,
                          eFLAG_NONE, nullptr));
  EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), kConflict);
  EXPECT_FALSE(file.bOpen(WidePath("f").c_str(), eACCESS_READ, eSHARE_EXCLUSIVE, eCREATE_EXISTING, eFLAG_NONE,
                          nullptr));
  EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), kConflict);
}

TEST_F(DiskFileTest, ExclusiveOpenRetriesOnlyOnLockConflicts) {
  Write("f", "x");
  LockHolder other(Path("f"), F_RDLCK, 0, 0);
  ASSERT_TRUE(other.bHolding());
  CountingDiskFile file;
  int created = -1;
  // With 1 as the third argument, the fourth is a number of attempts; with 0 it is a time limit,
  // as in the next call.
  EXPECT_FALSE(CDiskFile::bOpenExclusifReessais(&file, WidePath("f").c_str(), 1, 3, eACCESS_READ,
                                                eCREATE_EXISTING, eFLAG_NONE, &created));
  EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), kConflict);
  EXPECT_EQ(file.opens, 3) << "exactly three attempts";
  // A timed attempt gives up after its time.
  EXPECT_FALSE(CDiskFile::bOpenExclusifReessais(&file, WidePath("f").c_str(), 0, 150, eACCESS_READ,
                                                eCREATE_EXISTING, eFLAG_NONE, nullptr));
  // Another failure ends at once.
  EXPECT_FALSE(CDiskFile::bOpenExclusifReessais(&file, WidePath("none").c_str(), 0, 60000, eACCESS_READ,
                                                eCREATE_EXISTING, eFLAG_NONE, nullptr));
  // ENOENT is no lock conflict, so the long time limit given above must not be waited out.
  EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), static_cast<DWORD>(ENOENT));
  // Free: one attempt, and read-only access became read and write.
  Write("g", "y");
  ASSERT_TRUE(CDiskFile::bOpenExclusifReessais(&file, WidePath("g").c_str(), 1, 1, eACCESS_READ,
                                               eCREATE_EXISTING, eFLAG_NONE, nullptr));
  // The value holds the system's open flags, so the mask takes out the access mode. Read access
  // was asked for, but an exclusive lock needs a writable descriptor.
  EXPECT_EQ(file.veGetAccess() & O_ACCMODE, O_RDWR) << "with the non-blocking flag";
}

TEST_F(DiskFileTest, RegionLocks) {
  Write("f", std::string(100, 'x'));
  // The other process holds bytes 10 to 19. The locks on 0 to 9 and 20 to 24 touch that range
  // without overlapping it.
  LockHolder other(Path("f"), F_WRLCK, 10, 10);
  ASSERT_TRUE(other.bHolding());
  CDiskFile file;
  // Sharing with all is needed here, because a lock on the whole file would collide with the other
  // process's region.
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  EXPECT_TRUE(file.bLockFile(0, 10));
  EXPECT_TRUE(file.bLockFile(20, 5));
  errno = 0;
  // bLock reports the refusal through errno, whereas bLockFile below fills the file's error
  // object. A shared lock fails here too, since the byte is held for writing.
  EXPECT_FALSE(file.bLock(15, 1));
  EXPECT_EQ(static_cast<unsigned>(errno), CDiskFile::kLockConflict);
  EXPECT_FALSE(file.bLockShare(15, 1));
  // Bytes 5 to 14 overlap the held range from byte 10 on; a partial overlap is enough to refuse
  // the whole request.
  EXPECT_FALSE(file.bLockFile(5, 10));
  const CXError* error = file.pclGetXError();
  EXPECT_EQ(error->dwGetSystemErrorCode(), kConflict);
  EXPECT_EQ(error->nGetErrorId(0), 28145u);
  EXPECT_EQ(std::wstring(error->pszGetUserMessage()),
            L"The file " + WidePath("f") + L" cannot be locked (offset 5, length 10).");
  EXPECT_TRUE(file.bUnlockFile(0, 10));
  // A successful call clears the error left by the failed lock.
  EXPECT_EQ(file.pclGetXError()->eGetErrorLevel(), XEL_NOERROR);
  // Waiting lock on the first two bytes: nobody holds them.
  EXPECT_TRUE(file.bLockFileEx(1, 1));
  EXPECT_TRUE(file.bLockFileEx(0, 0));
  file.Close();
  EXPECT_FALSE(file.bUnlockFile(0, 1));
  EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), 28146u);
}

TEST_F(DiskFileTest, ReadAndWriteAccountingAtTheEnd) {
  Write("f", "0123456789");
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  char buffer[16] = {};
  uint32_t count = 99;
  // Only 4 of the 10 bytes asked for exist after offset 6. With a count pointer a short read
  // succeeds and the caller has to look at the count.
  ASSERT_TRUE(file.bRead(int64_t{6}, buffer, 10, &count));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.oGetOffset(), 10);
  ASSERT_TRUE(file.bRead(buffer, 10, &count));
  EXPECT_EQ(count, 0u) << "a count read at the end succeeds with 0";
  // Without a count the read must be exact.
  EXPECT_FALSE(file.bRead(int64_t{6}, buffer, 10, nullptr));
  const CXError* error = file.pclGetXError();
  // The system reported no failure, so its code is 0; the error stands for the 6 bytes that were
  // not there.
  EXPECT_EQ(error->dwGetSystemErrorCode(), 0u);
  EXPECT_EQ(error->nGetErrorId(0), 28003u);
  EXPECT_NE(std::wstring(error->pszGetDebugMessage()).find(L"##(IXStream)-A lire=<10>, lu=<4>##"),
            std::wstring::npos);
  EXPECT_EQ(file.oGetOffset(), 10) << "the offset advanced by what was read";
  // Writing 0 bytes touches nothing; writing at the end grows the file.
  uint32_t written = 7;
  // A null buffer is accepted because the size is 0, and the count is still set.
  ASSERT_TRUE(file.bWrite(nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(file.bWrite("ab", 2, &written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(file.oGetOffset(), 12);
  // A positional write moves the current offset to just behind the written bytes, so it drops from
  // 12 to 1.
  ASSERT_TRUE(file.bWrite(int64_t{0}, "X", 1, nullptr));
  EXPECT_EQ(file.oGetOffset(), 1);
  file.Close();
  EXPECT_EQ(Read("f"), "X123456789ab");
}

TEST_F(DiskFileTest, FailedReadsAndWritesAreErrors) {
  Write("f", "abc");
  CDiskFile file;
  ASSERT_TRUE(
      file.bOpen(WidePath("f").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  uint32_t written = 9;
  // The descriptor is read-only, so the system refuses with EBADF. The count is set to 0 and the
  // offset does not move.
  EXPECT_FALSE(file.bWrite("x", 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(file.pclGetXError()->dwGetSystemErrorCode(), static_cast<DWORD>(EBADF));
  EXPECT_EQ(file.pclGetXError()->nGetErrorId(0), 28008u);
  EXPECT_EQ(file.oGetOffset(), 0);
  // A directory opened as such reads nothing but fails.
  CDiskFile directory;
  // Exclusive sharing with read access is refused for an ordinary file, but a directory opened
  // with its flag accepts the pair.
  ASSERT_TRUE(directory.bOpen(WidePath("").c_str(), eACCESS_READ, eSHARE_EXCLUSIVE, eCREATE_EXISTING,
                              eFLAG_DIRECTORY, nullptr));
  char byte;
  uint32_t read = 5;
  EXPECT_FALSE(directory.bRead(&byte, 1, &read));
  EXPECT_EQ(directory.pclGetXError()->dwGetSystemErrorCode(), static_cast<DWORD>(EISDIR));
  // A target before the start of the file is refused and has its own message number.
  EXPECT_FALSE(directory.bSeek(-1, eSEEK_BEGIN));
  EXPECT_EQ(directory.pclGetXError()->nGetErrorId(0), 28005u);
}

TEST_F(DiskFileTest, PositionalTransfersSeekOnlyWhenTheOffsetDiffers) {
  Write("f", "0123456789");
  CountingDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  char buffer[4];
  ASSERT_TRUE(file.bRead(int64_t{0}, buffer, 2, nullptr));
  ASSERT_TRUE(file.bRead(int64_t{2}, buffer, 2, nullptr));
  ASSERT_TRUE(file.bWrite(int64_t{4}, "ab", 2, nullptr));
  // Each transfer began where the one before it ended: 0, 2, then 4. The write leaves the offset
  // at 6, so the read at 8 needs the first seek.
  EXPECT_EQ(file.seeks, 0);
  ASSERT_TRUE(file.bRead(int64_t{8}, buffer, 2, nullptr));
  EXPECT_EQ(file.seeks, 1);
  EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST_F(DiskFileTest, NamesOutsideAsciiReachTheSystemInUtf8) {
  CDiskFile file;
  const std::wstring name = WidePath("") + L"caf\u00E9 \u20AC \U0001F600.txt";
  ASSERT_TRUE(file.bOpen(name.c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr));
  ASSERT_TRUE(file.bWrite("x", 1, nullptr));
  file.Close();
  // The three characters take two, three and four bytes in UTF-8, so each multi-byte length is
  // covered once. The stored name keeps its wide form.
  EXPECT_EQ(Read("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.txt"), "x");
  EXPECT_EQ(file.pszGetName(), name);
}

TEST_F(DiskFileTest, SizesAndOffsets) {
  Write("f", "12345");
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_EXCLUSIVE, eCREATE_EXISTING,
                         eFLAG_NONE, nullptr));
  ASSERT_TRUE(file.bSeek(2, eSEEK_BEGIN));
  // oGetSize puts the offset back to 2, while oGetSizeFast leaves it at the end, 5. Code that goes
  // on reading after the fast form has to seek first.
  EXPECT_EQ(file.oGetSize(), 5);
  EXPECT_EQ(file.oGetOffset(), 2);
  EXPECT_EQ(file.oGetSizeFast(), 5);
  EXPECT_EQ(file.oGetOffset(), 5);
  // eGROW_ADD counts from the present size, so 5 and 10 give 15, and the offset moves to the new
  // end. eGROW_SET below takes its number as the whole size.
  ASSERT_TRUE(file.bSetSize(10, eGROW_ADD));
  EXPECT_EQ(file.oGetOffset(), 15);
  EXPECT_EQ(file.oGetSize(), 15);
  EXPECT_FALSE(file.bSetSize(1, static_cast<eGROW>(7)));
  ASSERT_TRUE(file.bSetSize(3, eGROW_SET));
  EXPECT_EQ(file.oGetSize(), 3);
  ASSERT_TRUE(file.bIncreaseSize(4));
  EXPECT_EQ(file.oGetSize(), 7);
  // Growing by 0 succeeds and changes nothing; a negative amount is refused, so this call cannot
  // shorten the file.
  ASSERT_TRUE(file.bIncreaseSize(0));
  EXPECT_FALSE(file.bIncreaseSize(-1));
  EXPECT_EQ(file.oGetSize(), 7);
  // Extending keeps the bytes of a file that is already long enough.
  ASSERT_TRUE(file.bExtendFile(2));
  // bExtendFile leaves the file at exactly the given size, so the 7 bytes are cut to 2 here. At
  // the end "abcdef" likewise becomes "abcd".
  EXPECT_EQ(file.oGetSize(), 2);
  ASSERT_TRUE(file.bExtendFile(6));
  // Size 0 returns failure, yet the file is empty afterwards.
  EXPECT_FALSE(file.bExtendFile(0));
  EXPECT_EQ(file.oGetSize(), 0);
  ASSERT_TRUE(file.bWrite(int64_t{0}, "abcdef", 6, nullptr));
  ASSERT_TRUE(file.bExtendFile(4));
  ASSERT_TRUE(file.bFlush());
  file.Close();
  EXPECT_EQ(Read("f"), "abcd");
}

TEST_F(DiskFileTest, ExtractCopiesFromTheCurrentOffset) {
  Write("f", "0123456789");
  // Size -1 copies up to the end. A size beyond the end copies what is there and still succeeds:
  // from 8, asking for 50 gives "89". The source offset advances by the bytes copied.
  struct {
    int64_t from;
    int64_t size;
    const char* copied;
    int64_t offsetAfter;
  } cases[] = {{3, -1, "3456789", 10}, {3, 4, "3456", 7}, {3, 0, "", 3}, {8, 50, "89", 10}, {10, -1, "", 10}};
  for (const auto& c : cases) {
    CDiskFile source;
    CDiskFile target;
    ASSERT_TRUE(
        source.bOpen(WidePath("f").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
    // Creating with emptying clears the bytes of the previous case, so a copy of nothing really
    // reads as "".
    ASSERT_TRUE(
        target.bOpen(WidePath("t").c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE, nullptr));
    ASSERT_TRUE(source.bSeek(c.from, eSEEK_BEGIN));
    // The cast selects the overload that writes into an open stream instead of one that takes a
    // file name.
    EXPECT_TRUE(source.bExtract(static_cast<IXStream*>(&target), c.size));
    EXPECT_EQ(source.oGetOffset(), c.offsetAfter);
    target.Close();
    EXPECT_EQ(Read("t"), c.copied) << c.from << " " << c.size;
  }
}

TEST_F(DiskFileTest, ExtractIntoAndFromNamedFiles) {
  std::string big(200000, 'a');
  // The letters repeat every 26 bytes, so a block copied from a wrong place or in a wrong order
  // would normally change the content and not just the length.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  Write("big", big);
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("big").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  // The arguments are start and length, so bytes 70000 up to 170000 are copied.
  ASSERT_TRUE(file.bExtract(WidePath("part").c_str(), int64_t{70000}, int64_t{100000}));
  EXPECT_EQ(Read("part"), big.substr(70000, 100000));
  // A copy that fails removes what it made.
  CDiskFile writeOnly;
  ASSERT_TRUE(writeOnly.bOpen(WidePath("wo").c_str(), eACCESS_WRITE, eSHARE_ALL, eCREATE_ALWAYS, eFLAG_NONE,
                              nullptr));
  ASSERT_TRUE(writeOnly.bWrite("data", 4, nullptr));
  // The source is open for writing only, so its bytes cannot be read; the half-made target must
  // not stay behind.
  EXPECT_FALSE(writeOnly.bExtract(WidePath("copy").c_str(), int64_t{0}, int64_t{-1}));
  EXPECT_FALSE(Exists("copy"));
  // Appending a part of another file.
  Write("tail", "0123456789");
  // Offset 2 and size 5 select "23456". They land at the end of the file although the extract
  // above worked in its middle.
  ASSERT_TRUE(file.bExtractFromFile(WidePath("tail").c_str(), 2, 5));
  file.Close();
  EXPECT_EQ(Read("big"), big + "23456");
  EXPECT_FALSE(file.bExtractFromFile(WidePath("tail").c_str(), 0, -1)) << "closed";
}

TEST_F(DiskFileTextTest, WholeFileSaveAndLoad) {
  // The length is given explicitly, because the zero byte inside would otherwise end the text
  // after "a".
  const std::string bytes("a\0b\xFF", 4);
  CKSBIN data(bytes.data(), 4);
  _CXErrorModule76 error;
  ASSERT_TRUE(CDiskFile::bSauveFichier(data, WidePath("w").c_str(), &error));
  EXPECT_EQ(Read("w"), bytes);
  CKSBIN loaded;
  ASSERT_TRUE(CDiskFile::bChargeFichier(loaded, WidePath("w").c_str(), &error));
  ASSERT_EQ(loaded.nGetLongueur(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.pbyGet()), 4), bytes);
  // An empty buffer saves an empty file and loads back empty.
  ASSERT_TRUE(CDiskFile::bSauveFichier(CKSBIN(), WidePath("w").c_str(), nullptr));
  EXPECT_EQ(Read("w"), "");
  // `loaded` still holds the 4 bytes from before, so an empty result shows that loading replaces
  // the content instead of keeping it.
  ASSERT_TRUE(CDiskFile::bChargeFichier(loaded, WidePath("w").c_str(), nullptr));
  EXPECT_TRUE(loaded.bEstVide());
  // Failures hand the file's error over.
  EXPECT_FALSE(CDiskFile::bChargeFichier(loaded, WidePath("none").c_str(), &error));
  EXPECT_EQ(error.dwGetSystemErrorCode(), static_cast<DWORD>(ENOENT));
  EXPECT_EQ(error.nGetErrorId(0), 28139u);
  EXPECT_FALSE(CDiskFile::bSauveFichier(data, WidePath("no/such").c_str(), &error));
  EXPECT_EQ(error.nGetErrorId(0), 28140u);
  // A save needs the file to itself, so even another process's read lock refuses it, and the
  // conflict code reaches the caller's error object.
  LockHolder other(Path("w"), F_RDLCK, 0, 0);
  ASSERT_TRUE(other.bHolding());
  EXPECT_FALSE(CDiskFile::bSauveFichier(data, WidePath("w").c_str(), &error));
  EXPECT_EQ(error.dwGetSystemErrorCode(), kConflict);
}

TEST_F(DiskFileTextTest, TextLoadDetectsTheByteOrderMark) {
  // A byte order mark decides first. Without one, bytes that form valid UTF-8 are taken as such,
  // plain ASCII included; a lone E9 is not valid and is read in the code page. D83D and DE00 form
  // a single character, and an odd last byte after UTF-16 text is dropped.
  struct {
    std::string bytes;
    UINT codePage;
    CDiskFile::etxType kind;
    std::wstring text;
  } cases[] = {
      {std::string("\xFF\xFE\x41\x00", 4), 1252, CDiskFile::etxUTF16, L"A"},
      {std::string("\xFE\xFF\x00\x41\x20\xAC", 6), 1252, CDiskFile::etxUTF16, L"A\u20AC"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 1252, CDiskFile::etxUTF16, L"\U0001F600"},
      {std::string("\xFF\xFE\x41\x00\x42", 5), 1252, CDiskFile::etxUTF16, L"A"},
      {std::string("\xFF\xFE", 2), 1252, CDiskFile::etxUTF16, L""},
      {"\xEF\xBB\xBF\x41", 1252, CDiskFile::etxUTF8, L"A"},
      {"caf\xC3\xA9 \xE2\x82\xAC", 1252, CDiskFile::etxUTF8, L"caf\u00E9 \u20AC"},
      {"\xE9", 1252, CDiskFile::etxANSI, L"\u00E9"},
      {"\x80 caf\xE9", 1252, CDiskFile::etxANSI, L"\u20AC caf\u00E9"},
      {"A", 1252, CDiskFile::etxUTF8, L"A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Write("t", c.bytes);
    // The old text makes sure that a load replaces the content, also when the file holds nothing
    // but a mark.
    CXYString<wchar_t> text(L"old");
    CDiskFile::etxType kind = CDiskFile::etxUTF16;
    ASSERT_TRUE(CDiskFile::bChargeTexteBOM(text, WidePath("t").c_str(), c.codePage, &kind));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(std::wstring(text.pszGet()), c.text);
  }
  Write("t", "");
  CXYString<wchar_t> text(L"old");
  CDiskFile::etxType kind = CDiskFile::etxUTF16;
  ASSERT_TRUE(CDiskFile::bChargeTexteBOM(text, WidePath("t").c_str(), 1252, &kind));
  // An empty file counts as ANSI, although a file with just "A" counts as UTF-8.
  EXPECT_EQ(kind, CDiskFile::etxANSI);
  EXPECT_TRUE(text.bEstVide());
  EXPECT_FALSE(CDiskFile::bChargeTexteBOM(text, WidePath("none").c_str(), 1252, &kind));
  // The buffer form at an odd address.
  BYTE bytes[] = {0, 0xFF, 0xFE, 0x42, 0x00};
  // The leading 0 is padding that shifts the 16-bit units by one byte, so the conversion cannot
  // rely on their alignment. The 4 bytes passed are the mark and one letter, and the kind pointer
  // may be null.
  ASSERT_TRUE(CDiskFile::bChargeTexteBOMFromBuffer(text, bytes + 1, 4, 1252, nullptr));
  EXPECT_STREQ(text.pszGet(), L"B");
}

TEST_F(DiskFileTest, NameForErrorsReplacesThePath) {
  CDiskFile file;
  ASSERT_TRUE(file.vbSetNameForError(L"shown"));
  EXPECT_FALSE(
      file.bOpen(WidePath("none").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  // The replacement name goes into the message, while the open itself still uses the real path.
  EXPECT_STREQ(file.pclGetXError()->pszGetUserMessage(), L"The file shown cannot be opened.");
  ASSERT_TRUE(file.vbSetNameForError(nullptr));
  // A null name opens the path of the previous call again, which is why the message names "none".
  // Clearing the replacement brought the real path back into it.
  EXPECT_FALSE(file.bOpen(nullptr, eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  EXPECT_EQ(std::wstring(file.pclGetXError()->pszGetUserMessage()),
            L"The file " + WidePath("none") + L" cannot be opened.");
}

TEST_F(DiskFileTest, MoveHandsOverTheOpenFile) {
  Write("f", "abc");
  CDiskFile source;
  ASSERT_TRUE(
      source.bOpen(WidePath("f").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  ASSERT_TRUE(source.bSeek(1, eSEEK_BEGIN));
  CDiskFile target(std::move(source));
  // The source is examined after the move on purpose: it must be closed but still usable, with an
  // error object of its own, so that it no longer owns the descriptor.
  EXPECT_FALSE(source.bIsOpen());
  EXPECT_NE(source.pclGetXError(), nullptr);
  EXPECT_TRUE(target.bIsOpen());
  EXPECT_EQ(target.oGetOffset(), 1);
  EXPECT_EQ(target.pszGetName(), WidePath("f"));
  Write("g", "xyz");
  CDiskFile other;
  ASSERT_TRUE(
      other.bOpen(WidePath("g").c_str(), eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  // Both files are open at this point. The assignment has to close "g" and take over "f", which
  // makes one descriptor fewer.
  const int descriptors = OpenDescriptors();
  other = std::move(target);
  EXPECT_EQ(OpenDescriptors(), descriptors - 1) << "the target's own file is closed";
  char byte = 0;
  ASSERT_TRUE(other.bRead(&byte, 1, nullptr));
  // The offset of 1 came along through both moves, so the next byte of "abc" is b.
  EXPECT_EQ(byte, 'b');
}

TEST_F(DiskFileTest, FileTimesInLocalCalendarTime) {
  Write("f", "x");
  CDiskFile file;
  ASSERT_TRUE(file.bOpen(WidePath("f").c_str(), eACCESS_READWRITE, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE,
                         nullptr));
  const CDiskFile::_stXFILETIME access = {2021, 3, 4, 5, 6, 7, 0};
  const CDiskFile::_stXFILETIME modification = {2022, 11, 30, 23, 59, 58, 0};
  // The first of the three times is passed as null and so is not set. Calendar values go in and
  // must come back unchanged through the system's own time form.
  ASSERT_TRUE(file.bSetTime(nullptr, &access, &modification));
  CDiskFile::_stXFILETIME read[3] = {};
  ASSERT_TRUE(file.bGetTime(&read[0], &read[1], &read[2]));
  // memcmp looks at the whole structure, so the last field, given as 0, must come back as 0 too.
  EXPECT_EQ(std::memcmp(&read[1], &access, sizeof access), 0);
  EXPECT_EQ(std::memcmp(&read[2], &modification, sizeof modification), 0);
  EXPECT_GE(read[0].wYear, 2024) << "the status changed just now";
  // Null pointers are allowed for the times a caller does not want.
  ASSERT_TRUE(file.bGetTime(nullptr, nullptr, &read[2]));
  const CDiskFile::_stXFILETIME badMonth = {2022, 13, 1, 0, 0, 0, 0};
  // Month 13 must be refused, not carried over into January of the next year.
  EXPECT_FALSE(file.bSetTime(nullptr, &badMonth, nullptr));
  file.Close();
  EXPECT_FALSE(file.bGetTime(&read[0], nullptr, nullptr));
}

TEST(DiskFileStubsTest, WindowsFormsAreRefused) {
  CDiskFile file;
  // The forms ending in W return failure without opening anything, so callers have to use the
  // plain names, which already take wide text.
  EXPECT_FALSE(file.bOpenW(L"x", eACCESS_READ, eSHARE_ALL, eCREATE_EXISTING, eFLAG_NONE, nullptr));
  EXPECT_FALSE(file.bExtractW(L"x", 0, 0));
  EXPECT_FALSE(file.bExtractFromFileW(L"x", 0, 0));
  EXPECT_FALSE(file.vbSetNameForErrorW(L"x"));
  wchar_t out[4];
  EXPECT_FALSE(file.bGetVFSFileName(out));
  EXPECT_TRUE(file.vbIsUNICODEFileName());
  // The cast gives back the object itself, not a copy or a wrapper, so the pointer lives as long
  // as the file object.
  EXPECT_EQ(file.vpclCastDiskFile(), &file);
  EXPECT_EQ(CDiskFile::sbIsBadNetworkFile(L"x"), 0);
  EXPECT_EQ(CDiskFile::bSystemSupportHugeFile(), 1);
}

}  // namespace
