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
#pragma once

#include <cstdint>

#include "hostvalues/BlockCopy.h"
#include "hostvalues/XStream.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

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
  int bIsOpen() override { return m_nDescriptor != -1; }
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

  // ---- Path texts ----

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

  // ---- File-system operations ----
  // The error argument may be null; when given, it is reset first and, on
  // failure, receives level XEL_ERROR, the system error (errno) and the
  // operation's message.

  // The current directory into out, which holds MAX_PATH + 1 characters. 0
  // when it cannot be read or is longer than MAX_PATH characters (ERANGE);
  // out is then left untouched.
  static BOOL bGetCurrentDirectory(wchar_t* out, CXError* error);

 private:
  // Records a failure of this file: system error `systemError`, the
  // descriptor's debug text, `messageId` (0: none) in front of the user
  // message with the display name and `first`, `second`, and the display
  // name as item EIT_SRCFILE. Keeps errno.
  void _RecordError(int systemError, unsigned messageId, unsigned first = 0, unsigned second = 0);
  // The name that errors show.
  const wchar_t* _pszDisplayName() const;
  // The record-lock call shared by the lock operations.
  int _nSetLock(int command, short type, int64_t offset, int64_t length);
  // Takes the share lock of a just-opened descriptor.
  int _bTakeShareLock(eSHARE share);
  // Hands over everything but the path from `source`, leaving it closed.
  void _TakeOver(CDiskFile& source);
  void _FreeLineBuffer();
  // Removes the file named by the path (a copy that failed half-way).
  int _bDeleteOwnFile();

  CTString m_clPath;                     // absolute name, kept after a close
  int m_nDescriptor = -1;                // -1 when closed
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
};
