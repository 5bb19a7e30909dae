// The disk file: the stream over one operating-system file, and the static
// services on names and paths.
//
// An open object holds one descriptor. Share modes are emulated by a
// whole-file advisory record lock taken right after the open, and byte
// ranges are locked with the same record locks: they exclude other
// processes that take them, never other objects of this process, and
// closing any descriptor of a file drops this process's locks on it.
// Every failure is recorded in the stream's error object with a numbered
// message naming the file (the name for errors when one is set, else the
// absolute path), the system error number and debug texts; a lock refused
// by another holder is system error kLockConflict.
//
// Paths are wide texts; '\' in a name given to these services reads as '/'.
// The fixed buffers that the services fill hold MAX_PATH + 1 characters (a
// path of at most MAX_PATH characters and its terminator), as on Windows.
//
// One object belongs to one caller at a time.
//
// The disk file's own body has one file per platform (DiskFileUnix.cpp,
// windows/DiskFileWin.cpp). The operations on names are shared; what they
// ask of the system goes through FileSystemCalls.h, whose bodies are
// per platform. On Windows those operations keep the names' separators,
// write '\' where they add one and record the system's error codes; the
// path texts are shared and write '/'.
#pragma once

#include <cstdint>
#include <cstdio>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "hostvalues/BlockCopy.h"
#include "hostvalues/XStream.h"
#include "runtime/Tstring.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiTime.h"
#include "runtime/WinTypes.h"

struct statfs;
struct utimbuf;

class CTString;
class CXError;
class CKSBIN;
struct _FILETIME;
template <typename T>
class CXYString;

class CDiskFile : public IXStream {
 public:
  // The kind of text that the text loader found.
  enum etxType : int {
    etxANSI = 0,   // bytes of the caller's code page
    etxUTF8 = 1,   // UTF-8
    etxUTF16 = 2,  // UTF-16 little-endian (a big-endian text is swapped)
  };

  // Calendar time; the times handed out in this form are local times.
  struct _stXFILETIME {
    uint16_t wYear;
    uint16_t wMonth;  // 1-12
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
  };

  // The system error number recorded when a record lock cannot be taken.
  static constexpr unsigned kLockConflict = 0x80000000u;
  // Bytes moved per pass by the copies.
  static constexpr uint32_t kCopyBlock = kBlockCopySize;  // also the line reader's block
  // Pause between two timed attempts of bOpenExclusifReessais.
  static constexpr unsigned kRetryPauseMs = 100;

  CDiskFile();
  // The target takes over the source's open file, offset, line buffer,
  // access, name for errors and error object, and gets a copy of its path;
  // whatever the target held open before is closed. The source is left
  // closed, with its path and the error object that the target had.
  CDiskFile(CDiskFile&& source) noexcept;
  CDiskFile& operator=(CDiskFile&& source) noexcept;
  ~CDiskFile() override;

  // ---- Stream operations (IXStream) ----
  // Opens `name` (made absolute; null or empty reopens the kept path). An
  // open descriptor is closed first. Creation mode eCREATE_OPENALWAYS sets
  // errno to EEXIST on success when the file existed and *created to 1 when
  // this call created it; eCREATE_ALWAYS empties the file once its share
  // lock is held and sets *created to 1. With eFLAG_DIRECTORY an existing
  // directory is opened as a directory, without lock. A share lock that
  // cannot be taken (another process holds a conflicting one, or the access
  // does not allow its type) closes the file again and fails with
  // kLockConflict. On failure the object is closed and keeps the new path.
  int bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
            int* created) override;
  // Closes when open; a failing system close changes nothing.
  void Close() override;
  // Close, then bOpen of the kept path.
  int bReopen(eACCESS access, eSHARE share, eCREATE creation, eFLAG flag) override;
  using IXStream::bRead;
  using IXStream::bWrite;
  // Writes every byte (size 0 issues no call); *written (when given) takes
  // the bytes written, which is size on success.
  int bWrite(const void* data, uint32_t size, uint32_t* written) override;
  // With a count: one read of at most size bytes; a short read, 0 at the end
  // included, succeeds. Without one the read must be exact: fewer bytes than
  // asked fail with system error 0. The offset advances by what was read.
  int bRead(void* buffer, uint32_t size, uint32_t* read) override;
  int bSeek(int64_t offset, eSEEK origin) override;
  // The size; the offset is put back. -1 on failure.
  int64_t oGetSize() override;
  // The size, leaving the offset at the end. -1 on failure.
  int64_t oGetSizeFast() override;
  int bFlush() override;
  // eGROW_SET: the new size is `size`; eGROW_ADD: the file grows by `size`
  // (a negative one shrinks it). The offset is left at the new end. Any
  // other mode gives 0 without a message.
  int bSetSize(int64_t size, eGROW grow) override;
  // The file grows by `count` zero bytes (the offset is left after them); 0
  // changes nothing; a negative count is refused (EINVAL).
  int bIncreaseSize(int64_t count) override;
  // Copies `size` bytes (negative: up to the end) from the current offset
  // into `target` with its exact sequential bWrite; a copy that meets the
  // end of this file first stops there and succeeds.
  int bExtract(IXStream* target, int64_t size) override;
  // Record locks on a byte range; they never wait. bLock takes an exclusive
  // lock when the file is open for writing, else a shared one. They leave
  // the error object alone and put kLockConflict in errno when another
  // holder is in the way (bUnlock: on any failure).
  int bLock(int64_t offset, int64_t length) override;
  int bLockShare(int64_t offset, int64_t length);
  int bUnlock(int64_t offset, int64_t length) override;
  // bLock / bUnlock recording a failure in the error object.
  int bLockFile(int64_t offset, int64_t length) override;
  int bUnlockFile(int64_t offset, int64_t length) override;
  // lock != 0: waits for a lock on bytes 0 and 1 (exclusive when asked);
  // lock == 0: releases them and always succeeds.
  int bLockFileEx(int lock, int exclusive) override;
  const wchar_t* pszGetName() override { return m_clPath.pszGet(); }
  int64_t oGetOffset() override { return m_oOffset; }
#ifdef _WIN32
  int bIsOpen() override { return m_nDescriptor != INVALID_HANDLE_VALUE; }
#else
  int bIsOpen() override { return m_nDescriptor != -1; }
#endif
  // Replaces the name shown in errors (null: the path again); 0 only when
  // the copy cannot be allocated.
  int vbSetNameForError(const wchar_t* name) override;
  eACCESS veGetAccess() override { return static_cast<eACCESS>(m_nAccess); }
  // 0: this build has no drive-letter names.
  int bGetVFSFileName(wchar_t* out) override;
  // Reads the next line of a file of the platform's wide characters through
  // a 64 KiB block buffer. The line end is `separator` when given, else the
  // first CR of a block (CR LF together), else its first LF. A line that
  // does not fit in `capacity` characters goes into `overflow` and the
  // result is its text (without overflow it is cut). Null at the end of the
  // file or when a read fails.
  const wchar_t* pszReadLine(wchar_t* buffer, int capacity, CTString* overflow,
                             const wchar_t* separator) override;
  // bSetSize(size, eGROW_SET), then, when the file had to grow, a zero byte
  // written at size - 1 so that the room is really taken. 0 for size 0.
  int bExtendFile(int64_t size) override;
  CDiskFile* vpclCastDiskFile() override { return this; }

  // ---- Slots of the disk file ----
  // Seeks this file to `offset` and copies `size` bytes (negative: up to the
  // end) into a new file `target` (write only, emptied); a failed copy
  // deletes the target again.
  virtual int bExtract(const wchar_t* target, int64_t offset, int64_t size);
  // Appends `size` bytes (negative: up to its end) of the file `source`,
  // read from `offset`, to the end of this file.
  virtual int bExtractFromFile(const wchar_t* source, int64_t offset, int64_t size);
  // The narrow-name forms of the Windows build: 0 here.
  virtual int bOpenW(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                     int* created);
  virtual int bExtractW(const wchar_t* target, int64_t offset, int64_t size);
  virtual const wchar_t* pwszGetName() { return m_clPath.pszGet(); }
  virtual int vbIsUNICODEFileName() { return 1; }
  virtual int bExtractFromFileW(const wchar_t* source, int64_t offset, int64_t size);
  virtual int vbSetNameForErrorW(const wchar_t* name);
  virtual void m892EmptyMethodXStream() {}
  virtual void m893EmptyMethodXStream() {}
  virtual void m894EmptyMethodXStream() {}
  virtual void m895EmptyMethodXStream() {}
  virtual void m896EmptyMethodXStream() {}
  virtual void m897EmptyMethodXStream() {}
  virtual void m898EmptyMethodXStream() {}
  virtual void m899EmptyMethodXStream() {}

  // ---- Times of the open file ----
  // The status-change, access and modification times in local calendar
  // time; each output may be null. 0 when a step fails.
  int bGetTime(_stXFILETIME* creation, _stXFILETIME* access, _stXFILETIME* modification);
  // Sets the access and modification times of the file named by the path
  // (the creation time is ignored; a null time keeps the file's own).
  int bSetTime(const _FILETIME* creation, const _FILETIME* access, const _FILETIME* modification);
  // The same from local calendar times; 0 when one cannot be converted.
  int bSetTime(const _stXFILETIME* creation, const _stXFILETIME* access, const _stXFILETIME* modification);
  // Ticks to local calendar time and back; 0 when a step fails.
  static int bFileTimeToSystemTime(const _FILETIME* time, _stXFILETIME* out);
  static int bSystemTimeToFileTime(const _stXFILETIME* time, _FILETIME* out);

  // ---- Opening with retries, whole files, texts ----
  // Opens `file` exclusively (access eACCESS_READ becomes read and write),
  // trying again only while another holder's lock is in the way: with
  // `counted`, `n` attempts in all, yielding between them; without, for
  // `n` milliseconds, pausing kRetryPauseMs between attempts.
  static int bOpenExclusifReessais(CDiskFile* file, const wchar_t* name, int counted, int n, eACCESS access,
                                   eCREATE creation, eFLAG flag, int* created);
  // Writes the buffer's bytes as the whole file `name` (write only,
  // exclusive, emptied). On failure the file's error moves into `error`
  // when one is given.
  static int bSauveFichier(const CKSBIN& data, const wchar_t* name, CXError* error);
  // The whole file `name` into `data`. On failure as above; a file larger
  // than a buffer can hold is refused (EFBIG).
  static int bChargeFichier(CKSBIN& data, const wchar_t* name, CXError* error);
  // The text of the file `name` with its kind found from its byte-order
  // mark, else from its bytes: UTF-8 when they are well formed, else the
  // code page. *kind (when given) is 0 until a kind is found.
  static int bChargeTexteBOM(CXYString<wchar_t>& text, const wchar_t* name, UINT codePage, etxType* kind);
  // The same on the whole content of a stream, read from offset 0.
  static int bChargeTexteBOMFromIXStream(CXYString<wchar_t>& text, IXStream* stream, UINT codePage,
                                         etxType* kind);
  // The same on bytes in memory. A big-endian UTF-16 text is swapped in
  // place, so `bytes` is changed.
  static int bChargeTexteBOMFromBuffer(CXYString<wchar_t>& text, BYTE* bytes, size_t length, UINT codePage,
                                       etxType* kind);
  static int sbIsBadNetworkFile(const wchar_t* /*name*/) { return 0; }
  static int bSystemSupportHugeFile() { return 1; }

  // One directory search.
  struct _stXFINDDATA {
#ifdef _WIN32
    void* pDir = nullptr;                // the open directory listing; null when closed
#else
    DIR* pDir = nullptr;                 // the open directory stream; null when closed
#endif
    wchar_t szPattern[MAX_PATH + 1] = {};    // the name pattern
    wchar_t szDirectory[MAX_PATH + 1] = {};  // the directory, with its '/'
    int nRequired = 0;                   // attributes an entry must have
    int nExcluded = 0;                   // attributes it must not have
    wchar_t szName[MAX_PATH + 1] = {};       // the entry found
    int nAttributes = 0;
    long long oSize = 0;
    _stXFILETIME stModification = {};  // local time
  };

  // ---- Path texts (DiskFilePaths.cpp) ----
  // The in-place forms work on terminated texts; those that lengthen a text
  // REQUIRE a buffer of MAX_PATH + 1 characters and leave a text that would
  // pass MAX_PATH characters unchanged. A null text is left alone.

  // Every '\' becomes '/', or every '/' becomes '\'; each returns its text.
  static char* pszBackSlash2Slash(char* text);
  static wchar_t* pszBackSlash2Slash(wchar_t* text);
  static const wchar_t* pszBackSlash2Slash(CTString& text);
  static const wchar_t* pszBackSlash2Slash(CXYString<wchar_t>& text);
  static char* pszSlash2BackSlash(char* text);
  static wchar_t* pszSlash2BackSlash(wchar_t* text);
  static const wchar_t* pszSlash2BackSlash(CTString& text);
  static const wchar_t* pszSlash2BackSlash(CXYString<wchar_t>& text);
  // The last component: after a leading drive ("X:") and the last '/' or
  // '\'. Null stays null.
  static const wchar_t* pszGetPtrToFileName(const wchar_t* path);
  // The last '.' of the last component, else the end; null or empty: path.
  static const wchar_t* pszGetPtrToExtension(const wchar_t* path);
  // '\' read as '/'; a text ending with '.' loses it; one ending with '/'
  // stays; otherwise the last '.' of the last component and what follows
  // go.
  static void DelExtension(wchar_t* path);
  static void DelExtension(CXYString<wchar_t>& path);
  // '\' read as '/'; the extension found as DelExtension does is replaced
  // by ext (after the '.', or with it when ext begins with '.'); without
  // one, ext is appended after a '.' unless it begins with one. The buffer
  // form never writes past `capacity` characters (terminator included) and
  // leaves a text that would not fit unchanged.
  static void ChangeExtension(wchar_t* path, int capacity, const wchar_t* ext);
  static void ChangeExtension(CXYString<wchar_t>& path, const wchar_t* ext);
  // '\' read as '/'; a non-empty text not ending with '/' gets one.
  static void DirectoryWithEndSlash(char* path);
  static void DirectoryWithEndSlash(wchar_t* path);
  static void DirectoryWithEndSlash(CTString& path);
  static void DirectoryWithEndSlash(CXYString<wchar_t>& path);
  // '\' read as '/'; the buffer form removes every trailing '/', the
  // string forms one (a dynamic string left empty is released).
  static void DirectoryWithoutEndSlash(wchar_t* path);
  static void DirectoryWithoutEndSlash(CTString& path);
  static void DirectoryWithoutEndSlash(CXYString<wchar_t>& path);
  // "./" in front of the text.
  static void PrefixeCurrentDirectory(wchar_t* path);
  static BOOL bIsRelativePath(const wchar_t* path);      // begins with '.'
  static BOOL bIsRelativeFileName(const wchar_t* path);  // does not begin with '/'
  // Windows rule: empty is relative; '\' or a letter and ':' in front is
  // not; otherwise relative unless it ends with ':'.
  static BOOL bIsRelativeFileName_WIN32(const wchar_t* path);
  // Two '\' in front and another '\' after them.
  static BOOL bUNCName(const wchar_t* path);
  static BOOL bUNCNameA(const char* path);
  static BOOL bIsAVirtualDirectory(const wchar_t* name);  // "." or ".."
  static BOOL bValidFullName(const wchar_t* path);        // none of *?"<>|
  static BOOL bValidName(const wchar_t* name);            // none of \/:*?"<>|
  // The path into out (MAX_PATH + 1 characters), '\' as '/', trailing
  // white space removed. A longer path leaves out empty and gives 0.
  static BOOL StandardizeFileName(wchar_t* out, const wchar_t* path);
  // Standardized names compared exactly; the directory forms ignore one
  // trailing '/'; the Ex form makes a side absolute when its flag is set.
  static BOOL bSameFileName(const wchar_t* a, const wchar_t* b);
  static BOOL bSameDirectoryName(const wchar_t* a, const wchar_t* b);
  static BOOL bSameDirectoryNameEx(const wchar_t* a, BOOL aExists, const wchar_t* b, BOOL bExists);
  // The absolute, cleaned form of path ('~' is the home directory, a
  // relative name is taken from the current directory; "/./" and "/../"
  // resolved) into out of `size` characters. The length written, or the
  // size needed when out is too small (out then untouched), or 0 on
  // failure. filePart is not filled.
  static DWORD GetFullPathName(const wchar_t* path, DWORD size, wchar_t* out, wchar_t** filePart);
  static BOOL bGetUNCName(wchar_t* out, DWORD size, const wchar_t* path, CXError* error);
  static BOOL bStandardizeExistingFileName(wchar_t* out, DWORD size, const wchar_t* path);
  // Copies the path, at most size - 1 characters.
  static BOOL bGetLongPathName(wchar_t* out, DWORD size, const wchar_t* path);
  // In place: "/./" becomes "/", then each component followed by "/../"
  // goes with it (not a ".." component, nor one without a '/' before it).
  static void SimplifyPath(wchar_t* path);
  // out (MAX_PATH + 1 characters) = directory, '/', name, '.', extension.
  static void MakePath(wchar_t* out, const wchar_t* directory, const wchar_t* name, const wchar_t* extension);
  // out (MAX_PATH + 1 characters) = path relative to base: "../" per level
  // climbed (or "./"), then the rest. An empty base gives the path. 0 when
  // the result would pass MAX_PATH characters, or when stop is set and no
  // common directory exists.
  static BOOL bPathRelativePathTo(wchar_t* out, const wchar_t* path, const wchar_t* base, BOOL stop);
  // out (MAX_PATH + 1 characters) = relative made absolute against base.
  // "." is the base; mode 0 copies a text not beginning with '.', mode 1
  // one beginning with '/'; "./x" is base + "/x"; each leading "../" climbs
  // one directory. 0 when the result would pass MAX_PATH characters.
  static BOOL bRelativeToFullPath(wchar_t* out, const wchar_t* relative, const wchar_t* base, int mode);
  // Wildcards, case-sensitive: '?' one character, '*' any run.
  static BOOL _bFiltreFileName(const wchar_t* name, const wchar_t* pattern);


  // Splits a path: directory = up to and including its last '/' (empty when
  // it has none), name = the rest up to its last '.', extension = from that
  // '.' on (empty when there is none). '\' reads as '/', in the results too.
  // Each result may be null; a null path gives empty results.
  // REQUIRES: each result buffer holds MAX_PATH + 1 characters; a longer
  // part is cut to MAX_PATH characters and terminated.
  template <typename Char>
  static void __SplitPath(const Char* path, Char* directory, Char* name, Char* extension);
  // The same with name and extension together in `file`.
  template <typename Char>
  static void __SplitPath(const Char* path, Char* directory, Char* file);

#ifndef _WIN32
  // ---- System calls on wide paths (FileSystemCalls.cpp, Linux) ----
  // Each converts the path to UTF-8 and returns the call's result; errno is
  // the call's. A path that cannot be converted fails with ENAMETOOLONG or
  // EILSEQ (-1, or null for the stream forms).
  static int Unix_open(const wchar_t* path, int flags);
  static int Unix_open(const wchar_t* path, int flags, mode_t mode);
  static int Unix_ropen(const wchar_t* path, int flags, mode_t mode);
  static FILE* Unix_fopen(const wchar_t* path, const char* mode);
  // With err, errno is handed back there too.
  static int Unix_access(const wchar_t* path, int mode, unsigned* err);
  static int Unix_stat(const wchar_t* path, struct stat* status, unsigned* err);
  static int Unix_lstat(const wchar_t* path, struct stat* status);
  static int __Unix_statfs(const wchar_t* path, struct statfs* status);
  static int Unix_chdir(const wchar_t* path);
  static DIR* __Unix_opendir(const wchar_t* path);
  static int Unix_unlink(const wchar_t* path);
  static int __Unix_rmdir(const wchar_t* path);
  static int Unix_chmod(const wchar_t* path, mode_t mode);
  static int __Unix_mkdir(const wchar_t* path, mode_t mode);
  static int Unix_mkfifo(const wchar_t* path, mode_t mode);
  static int __Unix_chown(const wchar_t* path, uid_t uid, gid_t gid);
  static int Unix_utime(const wchar_t* path, const struct utimbuf* times);
  static int __Unix_rename(const wchar_t* oldPath, const wchar_t* newPath);
  // The current directory decoded into out (size characters); 1, or 0 with
  // errno (ERANGE when it does not fit).
  static BOOL Unix_getcwd(wchar_t* out, size_t size);
  // HOME, else the password entry's home directory, into out (size
  // characters); without either (or when it does not fit) out becomes "."
  // and the result is 0.
  static BOOL Unix_gethomedir(wchar_t* out, size_t size);
#endif

  // ---- File-system operations (FileSystem.cpp) ----
  // The error argument may be null; when given, it is reset first and, on
  // failure, receives level XEL_ERROR, the system error (errno; the system
  // error code on Windows) and the operation's message. Output buffers hold
  // MAX_PATH + 1 characters; a name that would not fit is refused
  // (ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE), never cut. On Windows no
  // name longer than MAX_PATH characters is used at all.

  static BOOL bExist(const wchar_t* path, unsigned& err, CXError* error);
  static BOOL bExist(const wchar_t* path, CXError* error);
  static BOOL bIsADirectory(const wchar_t* path, CXError* error);
  static BOOL bIsAFile(const wchar_t* path, CXError* error);
#ifndef _WIN32
  // 0 without message when the file does not exist.
  static BOOL bGetFileStatus(const wchar_t* path, struct stat* status, CXError* error);
#endif
  // The size of a regular file, else -1.
  static long long s_oGetSize(const wchar_t* path, CXError* error);
  static BOOL bGetLastModificationTime(const wchar_t* path, _stXFILETIME* time, CXError* error);
  // Attributes: mode & 0xE1FF, plus 0x80000000 for a name beginning with '.'.
  static BOOL __bGetFileAttributesAndSize(int& attributes, long long* size, FILETIME* modification,
                                          const wchar_t* path, unsigned& err, CXError* error);
  static BOOL bGetFileAttributes(const wchar_t* path, int& attributes, unsigned& err, CXError* error);
  static BOOL bGetFileAttributes(int* attributes, const wchar_t* path, CXError* error);
  static BOOL bSetFileAttributesUnix(const wchar_t* path, mode_t mode, CXError* error);
  // -1 or -2: read only (0444); otherwise 0666.
  static BOOL bSetFileAttributes(const wchar_t* path, int attributes, CXError* error);
#ifndef _WIN32
  static BOOL bSetFileOwnerUnix(const wchar_t* path, uid_t uid, gid_t gid, CXError* error);
  static BOOL bSetFileOwnerAttributes(const wchar_t* path, mode_t mode, uid_t uid, gid_t gid, CXError* error);
#endif
  static BOOL bDelete(const wchar_t* path, CXError* error);
  static BOOL bForceDelete(const wchar_t* path, CXError* error);
  // Never replaces an existing newName (EEXIST), atomically where the
  // kernel can.
  static BOOL bRename(const wchar_t* newName, const wchar_t* oldName, CXError* error);
  // Replaces the destination; nothing to do when both name the same file.
  static BOOL bMove(const wchar_t* destination, const wchar_t* source, CXError* error);
  // Refused onto the same file, by the same or another name (hard link).
  static BOOL bCopy(const wchar_t* destination, const wchar_t* source, CXError* error);
  // Appends source to destination (created when missing); a missing source
  // fails and is never created; a failure cuts the destination back.
  static BOOL bConcat(const wchar_t* destination, const wchar_t* source);
  // size bytes (negative: up to the end) of source from offset into a new
  // destination file, as the disk file's bExtract; a missing source fails
  // and is never created.
  static BOOL bExtract(const wchar_t* destination, const wchar_t* source, long long offset, long long size);
  // Creates every missing directory of the path.
  static BOOL bCreateDirectory(const wchar_t* path, CXError* error);
  static BOOL bDeleteDirectory(const wchar_t* path, CXError* error);
  // The current directory into out. 0 when it cannot be read or is longer
  // than MAX_PATH characters (ERANGE); out is then left untouched.
  static BOOL bGetCurrentDirectory(wchar_t* out, CXError* error);
  // The temporary directory with its separator: TMPDIR, else /tmp (Linux);
  // the system's temporary folder (Windows).
  static BOOL bGetTempDirectory(wchar_t* out, CXError* error);
  // Creates a new, empty file named directory/prefixXXXXXX (mkstemp) and
  // gives its name; on Windows the system's unique name (GetTempFileNameW).
  static BOOL bGetTempName(wchar_t* out, const wchar_t* directory, const wchar_t* prefix, CXError* error);
  // The same in the temporary directory, created when missing.
  static BOOL bGetTempName(wchar_t* out, const wchar_t* prefix, CXError* error);
  // HOME, else the password entry (Linux), USERPROFILE (Windows); else ".".
  static void GetHomeDir(CTString* out);
  // statfs of the path (null: the current directory); each result may be
  // null.
  static BOOL bGetDiskSpace(const wchar_t* path, long long* total, long long* free, CXError* error);
  static BOOL bGetDiskFreeSpace(const wchar_t* path, long long* free, CXError* error);
  // GetFullPathName into out of size characters; *needed receives its
  // result (plus 1 on success). 0 without message when out is too small.
  static BOOL bGetFullPath(wchar_t* out, DWORD size, const wchar_t* path, unsigned* needed, CXError* error);

  // ---- Calendar file times (FileTimes.cpp) ----
  // b - a of the first field that differs (year first); 0 when equal.
  static int nCompareSystemTime(const _stXFILETIME* a, const _stXFILETIME* b);
  // (bFileTimeToSystemTime and bSystemTimeToFileTime stand with the times
  // of the open file.)
  // The packed MS-DOS date and time (2-second steps, years 1980 to 2107).
  static BOOL bSystemTimeToDosFileTime(const _stXFILETIME* time, unsigned* dos);
  static BOOL bDosFileTimeToSystemTime(unsigned dos, _stXFILETIME* time);

  // ---- Directory searches (FindFile.cpp) ----
  // Entries of the pattern's directory whose name matches its last
  // component and whose attributes hold every required bit and no excluded
  // one; "." and ".." never match. Symbolic links are reported as links
  // (lstat). 0 at the end, the search then closed.
  static BOOL bFindFirst(const wchar_t* pattern, _stXFINDDATA* data, int required, int excluded, CXError* error);
  static BOOL bFindNext(_stXFINDDATA* data, CXError* error);
  static BOOL bFindClose(_stXFINDDATA* data, CXError* error);

  // ---- Directory trees (FileTree.cpp) ----
  // Callbacks receive the full name and the caller's data word and return 0
  // to stop. The walkers never follow a symbolic link: a link is an entry
  // (deleted as a link), never a directory to enter.
  using PFFILETREE = BOOL (*)(const wchar_t* name, DWORD_PTR data);
  static BOOL bDoOnFileTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback, DWORD_PTR data,
                            BOOL withDirectories, BOOL recurse);
  static BOOL bDoOnDirectoryTree(const wchar_t* directory, const wchar_t* pattern, PFFILETREE callback,
                                 DWORD_PTR data, BOOL withDirectories, BOOL recurse);
  static BOOL bForceDeleteOnFileTree(const wchar_t* directory, const wchar_t* pattern, BOOL recurse, CXError* error);
  // The directory's whole content, depth first; the directory stays.
  static BOOL _bDeltree(const wchar_t* directory, CXError* error);
  static BOOL bPurgeTree(const wchar_t* directory, CXError* error);
  static BOOL bForcePurgeTree(const wchar_t* directory, CXError* error);
  // The content, then the directory itself.
  static BOOL bDeleteTree(const wchar_t* directory, CXError* error);
  static BOOL bForceDeleteTree(const wchar_t* directory, CXError* error);
  static BOOL bDeleteTreeEvenReadOnly(const wchar_t* directory, CXError* error);

 private:
  // Records a failure of this file: system error `systemError`, the
  // descriptor's debug text, `messageId` (0: none) in front of the user
  // message with the display name and `first`, `second`, and the display
  // name as item EIT_SRCFILE. Keeps errno.
  void _RecordError(int systemError, unsigned messageId, unsigned first = 0, unsigned second = 0);
  // The name that errors show.
  const wchar_t* _pszDisplayName() const;
  // The record-lock call shared by the lock operations.
#ifdef _WIN32
  // Takes (lock) or releases a byte-range lock: exclusive or shared, waiting
  // for its holder or not. 1 on success, else 0 with the system's error.
  int _nSetLock(bool lock, bool exclusive, bool wait, int64_t offset, int64_t length);
#else
  int _nSetLock(int command, short type, int64_t offset, int64_t length);
#endif
  // Takes the share lock of a just-opened descriptor.
  int _bTakeShareLock(eSHARE share);
  // Hands over everything but the path from `source`, leaving it closed.
  void _TakeOver(CDiskFile& source);
  void _FreeLineBuffer();
  // Removes the file named by the path (a copy that failed half-way).
  int _bDeleteOwnFile();

  CTString m_clPath;                     // absolute name, kept after a close
#ifdef _WIN32
  // The open file's handle; INVALID_HANDLE_VALUE when closed.
  HANDLE m_nDescriptor = INVALID_HANDLE_VALUE;
#else
  int m_nDescriptor = -1;                // -1 when closed
#endif
  int64_t m_oOffset = 0;                 // as this object knows it
  wchar_t* m_pszLineBuffer = nullptr;    // pszReadLine's blocks, on first use
  wchar_t* m_pszLineCursor = nullptr;    // where its next line starts
  wchar_t* m_pszLineEnd = nullptr;       // end of the text read into the buffer
  int m_nAccess = -1;                    // open flags of the current open, -1 closed
  wchar_t* m_pszNameForError = nullptr;  // owned; replaces the path in errors

  // Reports the outcome of an operation as the error argument describes:
  // `systemError` is the errno of the failure, `messageId` the module message
  // of the operation. Returns `result`.
  static BOOL _bOnError(BOOL result, CXError* error, int systemError, unsigned messageId);
  // The same with the message's arguments; `source` and `destination`
  // (either may be null) become the items EIT_SRCFILE and EIT_DSTFILE.
  static BOOL _bReport(BOOL result, CXError* error, int systemError, const wchar_t* source,
                       const wchar_t* destination, unsigned messageId, ...);
  // A failed allocation in the tree functions.
  static void _OnMemoryError(CXError* error);
};

// A directory search that closes itself.
class CFindFile {
 public:
  CFindFile() = default;
  ~CFindFile() { CDiskFile::bFindClose(&m_stData, nullptr); }
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  BOOL bFindFirst(const wchar_t* pattern, int required, int excluded, CXError* error) {
    CDiskFile::bFindClose(&m_stData, nullptr);
    return CDiskFile::bFindFirst(pattern, &m_stData, required, excluded, error);
  }
  BOOL bFindNext(CXError* error) { return CDiskFile::bFindNext(&m_stData, error); }
  BOOL bFindClose(CXError* error) { return CDiskFile::bFindClose(&m_stData, error); }
  // Closes the target's search and hands it this one, open stream included;
  // this object is left empty.
  void TransfertTo(CFindFile& target);

  const CDiskFile::_stXFINDDATA& stGet() const { return m_stData; }

 private:
  CDiskFile::_stXFINDDATA m_stData;
};
