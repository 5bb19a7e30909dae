// Small converters of texts between the platform's wide characters and the
// server's code page, used by the connection to pass texts to and from the
// client library.
//
// Code page -2 stands for UTF-16 (little-endian units); any other number is
// a code page (65001 UTF-8). Each converter holds its source by pointer (it
// must outlive the converter) and owns its converted text, released with
// the converter.
#pragma once

#include <cstdint>

#include "runtime/XYString.h"

class CGVCodePageCnv {
 public:
  static constexpr int kUTF16 = -2;
  virtual ~CGVCodePageCnv() = default;
};

// Wide text to the server: UTF-16, or the text in a code page.
class CGVCodePageCnvIN : public CGVCodePageCnv {
 public:
  // `length` characters of `source` (-1: up to its terminator).
  CGVCodePageCnvIN(const wchar_t* source, int codePage, int64_t length = -1)
      : m_pszSource(source), m_nCodePage(codePage), m_llLength(length) {}
  // Converts the source; false when a non-empty source gives nothing.
  bool bConvert();
  // The converted bytes (UTF-16 units for code page -2) and their length in
  // bytes, after bConvert.
  const char* pszGet() const { return m_clConverted.pszGet(); }
  int nGetByteLength() const { return m_clConverted.nGetLongueur(); }

 private:
  const wchar_t* m_pszSource;
  int m_nCodePage;
  int64_t m_llLength;
  CXYString<char> m_clConverted;
};

// Server text to wide characters: a NUL-terminated source.
class CGVCodePageCnvOUT : public CGVCodePageCnv {
 public:
  CGVCodePageCnvOUT(const void* source, int codePage) : m_pSource(source), m_nCodePage(codePage) {}
  // UTF-16 up to its zero unit, or the text up to its NUL converted from
  // the code page; the empty text when there is none (never null).
  const wchar_t* pszGetForZB();

 protected:
  const void* m_pSource;
  int m_nCodePage;
  int64_t m_llLength = 0;
  CXYString<wchar_t> m_clConverted;
};

// The same for a source of known length in bytes; a null source gives null.
class CGVCodePageCnvOUTPtr : public CGVCodePageCnvOUT {
 public:
  CGVCodePageCnvOUTPtr(const void* source, int codePage, int64_t length) : CGVCodePageCnvOUT(source, codePage) {
    m_llLength = length;
  }
  const wchar_t* pszGetForZB();
};
