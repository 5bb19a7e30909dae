// CKSBIN: the host language's binary value, a dynamic byte buffer with the
// same header, allocator and sharing rules as the dynamic strings (see
// BaseStrMem.h) but no terminator: its length is the header's byte count.
//
// The object is one pointer to the first byte, or null (the empty buffer).
// Copies share; every change first makes the buffer exclusive. Result codes
// as for the strings: 0, 108 for a size outside 0..0x7FFFFEFF, 105 for a
// conversion that produced nothing, else the allocator's code; on failure a
// copy, append or resize leaves the buffer as it was.
#pragma once

#include <cstdint>

#include "runtime/BaseStrMem.h"
#include "runtime/WinTypes.h"

class CKSBIN : public CBaseStrMem {
 public:
  CKSBIN() = default;
  // A copy of n bytes; the empty buffer when that fails.
  CKSBIN(const void* data, int n);
  CKSBIN(const CKSBIN& other) : m_pData(other.m_pData) { s_AddRef(m_pData); }
  CKSBIN(CKSBIN&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
  CKSBIN& operator=(const CKSBIN& other) {
    s_Share(ppData(), other.m_pData);
    return *this;
  }
  CKSBIN& operator=(CKSBIN&& other) noexcept {
    s_Move(ppData(), other.ppData());
    return *this;
  }
  ~CKSBIN() { ReleaseDynStr(); }

  // ---- Reading ----
  // The bytes; null for the empty buffer.
  const BYTE* pbyGet() const { return _pby(); }
  BYTE* pbyGetBuffer() { return _pby(); }
  int nGetLongueur() const { return static_cast<int>(s_nLength(_pby())); }
  int nGetCapacite() const { return static_cast<int>(s_nCapacity(_pby())); }
  bool bEstVide() const { return s_nLength(_pby()) == 0; }
  uint32_t dwGetFlags() const { return s_dwFlags(_pby()); }
  int nGetRef() const { return s_nGetRef(_pby()); }

  // ---- Buffer management ----
  void ReleaseDynStr() { s_Drop(&m_pData); }
  // A fresh buffer of n bytes replacing the current one; with `src` its
  // first m bytes (at most n) are copied and make the length.
  int _nNew(int n, const void* src, int m, unsigned options);
  // Copies n bytes at pos; the length becomes pos + n. REQUIRES: the buffer
  // is held alone and has the room; otherwise nothing is written.
  void __FillDynBin(const void* src, int n, int pos);
  // Exclusive with room for n bytes: a buffer held alone is resized when too
  // small; a shared one is replaced by a copy of its first min(n, length)
  // bytes without its flags word (n = 0: no buffer).
  int __nPrepareModification(int n, unsigned options);
  // The length becomes n: the empty buffer gets n bytes, another is
  // prepared for n. The bytes beyond the old length are not set.
  int nSetSize(int n, unsigned options);
  // A capacity of n bytes at least, the length unchanged.
  int nSetMemorySize(int n, unsigned options);
  // The length after the caller wrote into the room (at most the capacity;
  // a shared buffer is made exclusive first). The empty buffer is ignored.
  void SetUtilSize(int n);

  // ---- Assignment ----
  // For a buffer that holds nothing yet: a copy of n bytes (none when data
  // is null or n is 0); 108 from 0x7FFFFF00 up.
  int nAssignInit(const void* data, int n);
  // Drops the current buffer, then (n != 0) shares the other's and cuts it
  // to n bytes (-1 keeps all). On failure the buffer is left empty.
  int Assign(const CKSBIN& other, int n);
  // Shares the other's buffer (when it has one) and cuts it to n bytes.
  int _Assign(const CKSBIN& other, int n);
  // For 0 <= n <= length: keeps the first n bytes and clears flags bit 0; a
  // shared buffer is replaced by a copy of them. Other n change nothing.
  int Tronque(int n);
  // Adopts the other's buffer without counting a reference and leaves the
  // other empty.
  void Take(CKSBIN& other);
  // A copy of n bytes; n = 0 (or no data) drops the buffer. A buffer held
  // alone is reused.
  int nAssign(const void* data, int n, unsigned options);
  // This = src repeated count times (nothing for a total of 0).
  int nRepete(const CKSBIN& src, int count);

  // ---- Changes ----
  // Appends n bytes (flags bit 0 untouched). The data may lie inside this
  // buffer.
  int nConcat(const void* data, int n);
  // This = a followed by b. Option bit 0: a's buffer is taken over (a is
  // left empty when it held it alone) and b appended to it.
  int nConcatInit(CKSBIN& a, const CKSBIN& b, unsigned options);
  // Appends `other` with the separator between them, leaving the separator
  // out when this is empty and `flag` is set, when this already ends with
  // it or when other begins with it. An empty other appends nothing; a null
  // one appends the separator alone.
  int nConcatSeparateur(const CKSBIN* separator, const CKSBIN* other, int flag);
  // Replaces n bytes at pos (n clamped to the end) by the other's bytes.
  // The empty buffer or pos outside the bytes change nothing; on failure
  // the buffer is left as it was.
  int Remplace(int pos, int n, const CKSBIN& other);

  // ---- Conversions (KSBINConversion.cpp) ----
  // Each drops the old bytes first, so after a failure the buffer is empty.
  // n = -1 means up to the NUL; a null text or n <= 0 gives the empty buffer
  // and 0; a conversion that produces nothing answers 105.

  // ANSI text of a code page stored as wide characters (the length counts
  // bytes: characters times their width).
  int nAffecteToUNICODE(const char* text, int n, UINT codePage, DWORD flags);
  // n wide characters stored as bytes of the code page, with room for
  // `extra` more bytes.
  int nAffecteToANSI(const wchar_t* wide, int n, UINT codePage, DWORD flags, const char* defaultText,
                     BOOL* usedDefault, int extra);
  // The wide text that `source` holds, the same way; a search filler at its
  // end becomes the byte 0xFF with the flags word 1 (but for UTF-8).
  int nAffecteToANSI(const CKSBIN& source, UINT codePage, DWORD flags, const char* defaultText,
                     BOOL* usedDefault);
  // ANSI text re-encoded from one code page to another.
  int nAffecteANSIToANSI(const char* text, int n, UINT fromCodePage, UINT toCodePage);

  // ---- Searching and comparing ----
  // dest = the n bytes from pos (-1: to the end; clamped to the end); pos
  // < 0, pos > length or n = 0 leave dest empty.
  int nMilieu(CKSBIN* dest, int pos, int n) const;
  CKSBIN clMilieu(int pos, int n) const;
  // Position of the first occurrence of the n bytes at or after `from`, -1
  // when there is none or when from < 0, n <= 0 or the buffer is empty.
  int nPos(const void* data, int n, int from) const;
  // -1, 0 or 1, comparing unsigned bytes; on equal prefixes the longer is
  // greater.
  static int nCompare(const CKSBIN& a, const CKSBIN& b);
  // Only the first n bytes when both hold that many.
  static int nCompare(const CKSBIN& a, const CKSBIN& b, int n);
  // An empty b gives 1.
  static BOOL bCommencePar(const CKSBIN& a, const CKSBIN& b);
  static BOOL bTerminePar(const CKSBIN& a, const CKSBIN& b);
  static BOOL bContient(const CKSBIN& a, const CKSBIN& b);

 private:
  void** ppData() { return &m_pData; }
  BYTE* _pby() const { return static_cast<BYTE*>(m_pData); }
  void _SetLength(size_t n) { s_SetLength(_pby(), n, false); }
  // Appends the first and then the second byte range as one change.
  int _nConcat2(const void* first, size_t firstSize, const void* second, size_t secondSize);

  // The data pointer shared with the host; kept untyped so that the
  // buffer helpers may replace it.
  void* m_pData = nullptr;
};

static_assert(sizeof(CKSBIN) == sizeof(void*));
