// The byte stream through which every file of the system is reached.
//
// A stream is reference counted (COVUnknown) and owns an error object: the
// constructor creates it bound to this module and holds one reference on it,
// the destructor gives that reference back, so pclGetXError() is never null.
// Every operation that fails records why in that error object; operations
// that start work reset it first. An implementation overrides what it
// supports; the base answers as if the operation had succeeded with nothing
// to do, except Close and veGetAccess, which every implementation supplies.
//
// The formatted writes and the line readers are shared by every stream and
// work through the sequential bWrite and bRead.
//
// Sizes are unsigned 32-bit byte counts, offsets and file sizes signed 64-bit;
// operations named b... return 1 on success and 0 on failure.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "runtime/OVUnknown.h"
#include "runtime/WinTypes.h"

class CXError;
class CTString;
class CDiskFile;

// The enumerators carry the values that the system calls take as they stand.
#ifndef _WIN32
enum eACCESS : int {
  eACCESS_DEFAULT = -1,  // not given: read only
  eACCESS_READ = 0,      // O_RDONLY
  eACCESS_WRITE = 1,     // O_WRONLY
  eACCESS_READWRITE = 2  // O_RDWR
};
// Share modes are emulated by a whole-file record lock of this type.
enum eSHARE : int {
  eSHARE_DENYWRITE = 0,  // F_RDLCK: others may read, not write
  eSHARE_EXCLUSIVE = 1,  // F_WRLCK
  eSHARE_ALL = 2         // F_UNLCK: no restriction, no lock
};
enum eCREATE : int {
  eCREATE_EXISTING = 0,     // open an existing file only
  eCREATE_OPENALWAYS = 64,  // O_CREAT
  eCREATE_ALWAYS = 576      // O_CREAT | O_TRUNC: create, emptying an existing file
};
enum eFLAG : int {
  eFLAG_NONE = 0,
  eFLAG_DIRECTORY = 0x10000  // O_DIRECTORY: the name may be a directory
};
#else
enum eACCESS : int {
  eACCESS_DEFAULT = -1,
  eACCESS_READ = static_cast<int>(0x80000000u),       // GENERIC_READ
  eACCESS_WRITE = 0x40000000,                         // GENERIC_WRITE
  eACCESS_READWRITE = static_cast<int>(0xC0000000u)   // both
};
enum eSHARE : int {
  eSHARE_DENYWRITE = 1,  // FILE_SHARE_READ
  eSHARE_EXCLUSIVE = 0,
  eSHARE_ALL = 3         // FILE_SHARE_READ | FILE_SHARE_WRITE
};
enum eCREATE : int {
  eCREATE_EXISTING = 3,    // OPEN_EXISTING
  eCREATE_OPENALWAYS = 4,  // OPEN_ALWAYS
  eCREATE_ALWAYS = 2       // CREATE_ALWAYS
};
enum eFLAG : int { eFLAG_NONE = 0, eFLAG_DIRECTORY = 0x10000 };
#endif

enum eSEEK : int { eSEEK_BEGIN = 0, eSEEK_CURRENT = 1, eSEEK_END = 2 };

enum eGROW : int {
  eGROW_SET = 0,  // the size given is the new size
  eGROW_ADD = 1   // the size given is added to the current size
};

// Format code stored in a framework file header; any value may occur.
enum eFORMAT : uint32_t {};

class IXStream : public COVUnknown {
 public:
  IXStream();
  ~IXStream() override;
  IXStream(const IXStream&) = delete;
  IXStream& operator=(const IXStream&) = delete;

  virtual int bOpen(const wchar_t* /*name*/, eACCESS, eSHARE, eCREATE, eFLAG, int* /*created*/) { return 1; }
  virtual void Close() = 0;
  virtual int bReopen(eACCESS, eSHARE, eCREATE, eFLAG) { return 1; }

  // Positional forms: seek from the start only when the offset is not the
  // current one, then the sequential form.
  virtual int bWrite(int64_t offset, const void* data, uint32_t size, uint32_t* written) {
    if (offset != oGetOffset() && !bSeek(offset, eSEEK_BEGIN)) return 0;
    return bWrite(data, size, written);
  }
  virtual int bRead(int64_t offset, void* buffer, uint32_t size, uint32_t* read) {
    if (offset != oGetOffset() && !bSeek(offset, eSEEK_BEGIN)) return 0;
    return bRead(buffer, size, read);
  }
  // Sequential forms. Without a count the transfer must be exact.
  virtual int bWrite(const void* /*data*/, uint32_t /*size*/, uint32_t* /*written*/) { return 1; }
  virtual int bRead(void* /*buffer*/, uint32_t /*size*/, uint32_t* /*read*/) { return 1; }
  virtual int bSeek(int64_t /*offset*/, eSEEK) { return 1; }
  virtual int64_t oGetSize() { return 0; }
  virtual int64_t oGetSizeFast() { return 0; }
  virtual int bFlush() { return 1; }
  virtual int bSetSize(int64_t /*size*/, eGROW) { return 1; }
  virtual int bIncreaseSize(int64_t /*count*/) { return 1; }

  // Formatted writes: printf rules for narrow formats, the Windows rules for
  // wide ones; the output goes out through the exact sequential bWrite.
  virtual int bWriteString(const char* format, ...);
  virtual int bWriteStringList(const char* format, va_list arguments);
  virtual int bWriteString(const wchar_t* format, ...);
  virtual int bWriteStringList(const wchar_t* format, va_list arguments);
  // Line readers; capacity in characters, the terminator included. A line
  // ends at CR LF, a lone CR or, in a chunk without CR, LF; with flags bit 0
  // only at CR LF. A line that does not fit is delivered in pieces of
  // capacity - 1 characters with *truncated set, the stream left on the
  // first character not delivered. 0 at the end of the stream or when a
  // read or seek fails.
  virtual int bReadLine(char* buffer, int capacity, int* truncated, unsigned flags);
  virtual int bReadLine(wchar_t* buffer, int capacity, int* truncated, unsigned flags);

  virtual int bExtract(IXStream* /*target*/, int64_t /*size*/) { return 1; }
  virtual int bLockFile(int64_t /*offset*/, int64_t /*length*/) { return 1; }
  virtual int bUnlockFile(int64_t /*offset*/, int64_t /*length*/) { return 1; }
  virtual int bLock(int64_t /*offset*/, int64_t /*length*/) { return 1; }
  virtual int bUnlock(int64_t /*offset*/, int64_t /*length*/) { return 1; }
  virtual const wchar_t* pszGetName() { return nullptr; }
  // -1: no current offset, so the positional forms always seek.
  virtual int64_t oGetOffset() { return -1; }
  virtual int bIsOpen() { return 1; }
  virtual CXError* pclGetXError() { return m_pclXError; }
  virtual CXError* _pclGetXError() { return m_pclXError; }
  virtual int vbSetNameForError(const wchar_t* /*name*/) { return 1; }
  virtual eACCESS veGetAccess() = 0;
  virtual int bGetVFSFileName(wchar_t* /*out*/) { return 0; }
  virtual int bLockFileEx(int /*lock*/, int /*exclusive*/) { return 1; }
  virtual const wchar_t* pszReadLine(wchar_t* /*buffer*/, int /*capacity*/, CTString* /*overflow*/,
                                     const wchar_t* /*separator*/) {
    return nullptr;
  }
  virtual int bExtendFile(int64_t /*size*/) { return 1; }
  virtual CDiskFile* vpclCastDiskFile() { return nullptr; }

  // Reserved slots, kept so that derived tables keep their layout.
  virtual void m571EmptyMethodXStream() {}
  virtual void m572EmptyMethodXStream() {}
  virtual void m573EmptyMethodXStream() {}
  virtual void m574EmptyMethodXStream() {}
  virtual void m575EmptyMethodXStream() {}
  virtual void m576EmptyMethodXStream() {}
  virtual void m577EmptyMethodXStream() {}
  virtual void m578EmptyMethodXStream() {}
  virtual void m579EmptyMethodXStream() {}
  virtual void m580EmptyMethodXStream() {}
  virtual void m581EmptyMethodXStream() {}
  virtual void m582EmptyMethodXStream() {}
  virtual void m583EmptyMethodXStream() {}

 protected:
  // The line reader behind both bReadLine forms (Char: char or wchar_t).
  template <typename Char>
  int _bReadLine(Char* buffer, int capacity, int* truncated, unsigned flags);

  CXError* m_pclXError = nullptr;  // one reference held; never null while the stream lives

 private:
  // Records a failed formatted write (errno, else EINVAL) at level 3.
  void _RecordFormatError();
};
