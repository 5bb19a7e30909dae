/*
 * Forwards file operations to one counted stream, which is either handed in through SetStream or
 * created as a disk file by the first call that needs it. SetStream and _FreeStream keep the
 * reference count and the ownership flag in step, so changes of stream go through them. The flag
 * does not affect release, which is the same for both kinds; it only decides what piGetStream
 * shows. The line and format helpers are built on the object's own write calls.
 */
#include "hostvalues/XFile.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

#include "hostvalues/BlockCopy.h"
#include "hostvalues/DiskFile.h"

CXFile::CXFile(IXStream* stream) { SetStream(stream); }

// In a destructor the virtual call reaches this class's _FreeStream, so an override in a derived
// class does not run here.
CXFile::~CXFile() { _FreeStream(); }

void CXFile::_FreeStream() {
  if (m_piStream != nullptr) m_piStream->dwRelease();
  m_piStream = nullptr;
  m_bOwned = 0;
}

void CXFile::SetStream(IXStream* stream) {
  // The new reference is taken before the old one is given back: setting the stream already held
  // would otherwise release its last reference and then store a dead pointer.
  if (stream != nullptr) stream->AddRef();
  _FreeStream();
  m_piStream = stream;
}

// The nothrow form turns a failed allocation into null, which bCreateStream reports as 0 instead
// of letting an exception out.
IXStream* CXFile::__xpclAllocDiskFile() { return new (std::nothrow) CDiskFile(); }

int CXFile::bCreateStream() {
  SetStream(__xpclAllocDiskFile());
  if (m_piStream == nullptr) return 0;
  // Must follow SetStream, which clears the flag by way of _FreeStream.
  m_bOwned = 1;
  return 1;
}

int CXFile::bOpen(const wchar_t* name, eACCESS access, eSHARE share, eCREATE creation, eFLAG flag,
                  int* created) {
  // A stream already held is reused, whether it was handed in, left by an earlier open or created
  // by bSetNameForError.
  if (m_piStream == nullptr && !bCreateStream()) return 0;
  return m_piStream->bOpen(name, access, share, creation, flag, created);
}

int CXFile::bSetNameForError(const wchar_t* name) {
  if (m_piStream == nullptr && !bCreateStream()) return 0;
  return m_piStream->vbSetNameForError(name);
}

// The reference is kept, so the name and the error object can still be asked for, and a later open
// uses the same stream.
void CXFile::Close() {
  if (m_piStream != nullptr) m_piStream->Close();
}

const wchar_t* CXFile::pszGetName() { return m_piStream != nullptr ? m_piStream->pszGetName() : nullptr; }
int CXFile::bIsOpen() { return m_piStream != nullptr && m_piStream->bIsOpen(); }
CXError* CXFile::pclGetXError() { return m_piStream != nullptr ? m_piStream->pclGetXError() : nullptr; }
CXError* CXFile::_pclGetXError() { return m_piStream != nullptr ? m_piStream->_pclGetXError() : nullptr; }
eACCESS CXFile::veGetAccess() { return m_piStream != nullptr ? m_piStream->veGetAccess() : eACCESS_DEFAULT; }

// Unlike bOpen, this creates no stream. The && also reduces the stream's answer to 0 or 1, here
// and in the similar forwarders below.
int CXFile::bReopen(eACCESS access, eSHARE share, eCREATE creation, eFLAG flag) {
  return m_piStream != nullptr && m_piStream->bReopen(access, share, creation, flag);
}
int CXFile::bWrite(int64_t offset, const void* data, uint32_t size, uint32_t* written) {
  return m_piStream != nullptr && m_piStream->bWrite(offset, data, size, written);
}
int CXFile::bRead(int64_t offset, void* buffer, uint32_t size, uint32_t* read) {
  return m_piStream != nullptr && m_piStream->bRead(offset, buffer, size, read);
}
int CXFile::bWrite(const void* data, uint32_t size, uint32_t* written) {
  return m_piStream != nullptr && m_piStream->bWrite(data, size, written);
}
int CXFile::bRead(void* buffer, uint32_t size, uint32_t* read) {
  return m_piStream != nullptr && m_piStream->bRead(buffer, size, read);
}
int CXFile::bSeek(int64_t offset, eSEEK origin) {
  return m_piStream != nullptr && m_piStream->bSeek(offset, origin);
}
// -1 keeps a missing stream apart from an empty file, whose size is 0.
int64_t CXFile::oGetSize() { return m_piStream != nullptr ? m_piStream->oGetSize() : -1; }
int64_t CXFile::oGetSizeFast() { return m_piStream != nullptr ? m_piStream->oGetSizeFast() : -1; }
int64_t CXFile::oGetOffset() { return m_piStream != nullptr ? m_piStream->oGetOffset() : -1; }
int CXFile::bFlush() { return m_piStream != nullptr && m_piStream->bFlush(); }
int CXFile::bSetSize(int64_t size, eGROW grow) {
  return m_piStream != nullptr && m_piStream->bSetSize(size, grow);
}
int CXFile::bIncreaseSize(int64_t count) { return m_piStream != nullptr && m_piStream->bIncreaseSize(count); }
int CXFile::bLockFile(int64_t offset, int64_t length) {
  return m_piStream != nullptr && m_piStream->bLockFile(offset, length);
}
int CXFile::bUnlockFile(int64_t offset, int64_t length) {
  return m_piStream != nullptr && m_piStream->bUnlockFile(offset, length);
}
int CXFile::bLock(int64_t offset, int64_t length) {
  return m_piStream != nullptr && m_piStream->bLock(offset, length);
}
int CXFile::bUnlock(int64_t offset, int64_t length) {
  return m_piStream != nullptr && m_piStream->bUnlock(offset, length);
}
int CXFile::bWriteStringList(const char* format, va_list arguments) {
  return m_piStream != nullptr && m_piStream->bWriteStringList(format, arguments);
}
int CXFile::bWriteStringList(const wchar_t* format, va_list arguments) {
  return m_piStream != nullptr && m_piStream->bWriteStringList(format, arguments);
}
int CXFile::bReadLine(char* buffer, int capacity, int* truncated, unsigned flags) {
  return m_piStream != nullptr && m_piStream->bReadLine(buffer, capacity, truncated, flags);
}
int CXFile::bReadLine(wchar_t* buffer, int capacity, int* truncated, unsigned flags) {
  return m_piStream != nullptr && m_piStream->bReadLine(buffer, capacity, truncated, flags);
}
// Calls the stream directly, so an override of the wide bReadLine in a derived class is not used.
int CXFile::bReadLineUNICODE(wchar_t* buffer, int capacity, int* truncated) {
  return m_piStream != nullptr && m_piStream->bReadLine(buffer, capacity, truncated, 0);
}

int CXFile::bWriteString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The result is held in a variable because va_end has to run before the return.
  const int result = bWriteStringList(format, arguments);
  va_end(arguments);
  return result;
}

int CXFile::bWriteString(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = bWriteStringList(format, arguments);
  va_end(arguments);
  return result;
}

// Text and line end are two separate writes, so a failure of the second leaves the text in the
// file without its end. A null text counts as empty and gives just the line end. The characters
// take sizeof(wchar_t) bytes each: "ab" with its line end is 8 bytes where that is 2, and 16 where
// it is 4.
int CXFile::bWriteLine(const wchar_t* text) {
  static const wchar_t lineEnd[] = L"\r\n";
  const size_t length = text != nullptr ? wcslen(text) : 0;
  // One write carries at most 4 GiB - 1 bytes.
  if (length > UINT32_MAX / sizeof(wchar_t)) return 0;
  if (!bWrite(text, static_cast<uint32_t>(length * sizeof(wchar_t)), nullptr)) return 0;
  return bWrite(lineEnd, 2 * sizeof(wchar_t), nullptr);
}

int CXFile::bWriteLine(const char* text) {
  const size_t length = text != nullptr ? strlen(text) : 0;
  // Can be true only where size_t is wider than 32 bits; the cast below would then cut the length.
  if (length > UINT32_MAX) return 0;
  if (!bWrite(text, static_cast<uint32_t>(length), nullptr)) return 0;
  return bWrite("\r\n", 2, nullptr);
}

int CXFile::bExtract(CXFile* target, int64_t size) {
  return target != nullptr && BlockCopy_bCopy(*this, *target, size);
}
