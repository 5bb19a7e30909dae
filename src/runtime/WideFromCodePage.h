// Text of a code page widened into a work area, for the conversions that go
// from a code page to another form through wide characters.
#pragma once

#include "runtime/GestionMultilangue.h"
#include "runtime/ScratchBuffer.h"

class CWideFromCodePage {
 public:
  // Converts with MultiByteToWideChar (`length` -1: with the NUL).
  CWideFromCodePage(UINT codepage, DWORD flags, const char* text, int length)
      : m_nCount(MultiByteToWideChar(codepage, flags, text, length, nullptr, 0)),
        m_area(static_cast<size_t>(m_nCount)) {
    if (m_nCount > 0 && (m_area.pGet() == nullptr ||
                         MultiByteToWideChar(codepage, flags, text, length, m_area.pGet(), m_nCount) != m_nCount)) {
      m_nCount = 0;
    }
  }

  // The characters, and their count: 0 when the text could not be converted.
  const wchar_t* pszGet() const { return m_area.pGet(); }
  int nGetCount() const { return m_nCount; }

 private:
  int m_nCount;
  CScratchBuffer<wchar_t> m_area;
};
