// The file object: what the rest of the system holds to reach a file.
//
// A CXFile keeps one counted reference to a stream and forwards every file
// operation to it. Opened without a stream it creates a disk file for
// itself (its own stream, which piGetStream does not hand out). After a
// failed open the stream stays, so that its error object tells why.
// Operations other than those that create the stream need one: without a
// stream they fail (0, -1 for sizes and offsets, null for the name and the
// error object) and touch nothing.
//
// One object belongs to one caller at a time.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "hostvalues/XStream.h"

class CXError;

class CXFile {
 public:
  CXFile() = default;
  // Holds `stream` (one reference taken; null: no stream).
  explicit CXFile(IXStream* stream);
  CXFile(const CXFile&) = delete;
  CXFile& operator=(const CXFile&) = delete;
  virtual ~CXFile();

  // Creates the stream when there is none (0 when none results), then opens.
  virtual int bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                    int* created);
  virtual void Close();
  virtual int bReopen(eACCESS access, eSHARE share, eCREATE creation, eFLAG flag);
  virtual int bWrite(int64_t offset, const void* data, uint32_t size, uint32_t* written);
  virtual int bRead(int64_t offset, void* buffer, uint32_t size, uint32_t* read);
  virtual int bWrite(const void* data, uint32_t size, uint32_t* written);
  virtual int bRead(void* buffer, uint32_t size, uint32_t* read);
  virtual int bSeek(int64_t offset, eSEEK origin);
  virtual int64_t oGetSize();
  virtual int64_t oGetSizeFast();
  virtual int bFlush();
  virtual int bSetSize(int64_t size, eGROW grow);
  virtual int bIncreaseSize(int64_t count);
  // Gather the arguments and call this object's own bWriteStringList.
  virtual int bWriteString(const char* format, ...);
  virtual int bWriteStringList(const char* format, va_list arguments);
  virtual int bWriteString(const wchar_t* format, ...);
  virtual int bWriteStringList(const wchar_t* format, va_list arguments);
  virtual int bReadLine(char* buffer, int capacity, int* truncated, unsigned flags);
  virtual int bReadLine(wchar_t* buffer, int capacity, int* truncated, unsigned flags);
  // Copies `size` bytes (negative: up to the end) from the current offset
  // into `target` through the two objects' own operations.
  virtual int bExtract(CXFile* target, int64_t size);
  virtual int bLockFile(int64_t offset, int64_t length);
  virtual int bUnlockFile(int64_t offset, int64_t length);
  virtual int bLock(int64_t offset, int64_t length);
  virtual int bUnlock(int64_t offset, int64_t length);
  virtual const wchar_t* pszGetName();
  virtual int64_t oGetOffset();
  virtual int bIsOpen();
  virtual CXError* pclGetXError();
  // Gives the stream's reference back; no stream afterwards.
  virtual void _FreeStream();
  // A new disk file: the stream that an open creates.
  virtual IXStream* __xpclAllocDiskFile();
  virtual CXError* _pclGetXError();
  // The wide bReadLine with flags 0.
  virtual int bReadLineUNICODE(wchar_t* buffer, int capacity, int* truncated);
  virtual eACCESS veGetAccess();

  // Reserved slots, kept so that derived tables keep their layout.
  virtual void m246EmptyMethodXStream() {}
  virtual void m247EmptyMethodXStream() {}
  virtual void m248EmptyMethodXStream() {}
  virtual void m249EmptyMethodXStream() {}
  virtual void m250EmptyMethodXStream() {}
  virtual void m251EmptyMethodXStream() {}
  virtual void m252EmptyMethodXStream() {}
  virtual void m253EmptyMethodXStream() {}
  virtual void m254EmptyMethodXStream() {}
  virtual void m255EmptyMethodXStream() {}
  virtual void m256EmptyMethodXStream() {}
  virtual void m257EmptyMethodXStream() {}

  // Gives the current stream back, then holds `stream` (null: none).
  void SetStream(IXStream* stream);
  // The stream when it was handed in; null when this object created it.
  IXStream* piGetStream() const { return m_bOwned ? nullptr : m_piStream; }
  // Holds a new disk file of its own; 0 when none results.
  int bCreateStream();
  // Creates the stream when there is none, then sets its name for errors.
  int bSetNameForError(const wchar_t* name);
  // The text's characters as they are held in memory, then CR LF; a failed
  // text write writes no line end.
  int bWriteLine(const wchar_t* text);
  int bWriteLine(const char* text);

 private:
  IXStream* m_piStream = nullptr;  // one reference held
  int m_bOwned = 0;                // 1: created by this object's first open
};
