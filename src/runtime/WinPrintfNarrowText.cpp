/*
 * Decides once, over the whole text, whether the bytes are read as UTF-8 or as Windows-1252, then
 * hands out one wide character at a time. The constructor walks the bytes with the sequence
 * checker and may shorten the length. Reading and counting step with the same checker, so they
 * meet the boundaries that the constructor accepted.
 */
#include "runtime/WinPrintfNarrowText.h"

#include <ov/Windows1252.h>

#include <cstdint>

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

wchar_t CWinPrintfNarrowText::s_cWindows1252(unsigned char byte) {
  return static_cast<wchar_t>(ov::Windows1252ToUnicode(byte));
}

size_t CWinPrintfNarrowText::s_nUtf8SequenceLength(const unsigned char* text, size_t available,
                                                   bool* incomplete) {
  if (incomplete != nullptr) *incomplete = false;
  if (available == 0) return 0;
  const unsigned char lead = text[0];
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The bytes at hand are checked before the length is judged, so E2 41 is malformed, while E2 82
  // alone is incomplete.
  const size_t present = available < length ? available : length;
  if (present > 1 && (text[1] < low || text[1] > high)) return 0;
  for (size_t i = 2; i < present; ++i)
    if (!IsContinuation(text[i])) return 0;
  if (present < length) {
    if (incomplete != nullptr) *incomplete = true;
    return 0;
  }
  return length;
}

CWinPrintfNarrowText::CWinPrintfNarrowText(const char* text, size_t length, bool cut)
    : m_pText(reinterpret_cast<const unsigned char*>(text)), m_nLength(length), m_bUtf8(true) {
  for (size_t i = 0; i < m_nLength;) {
    bool incomplete;
    const size_t step = s_nUtf8SequenceLength(m_pText + i, m_nLength - i, &incomplete);
    if (step == 0) {
      // An incomplete tail of a cut text is left off and the text stays UTF-8; any other bad
      // sequence turns the whole text, from its first byte, into Windows-1252.
      if (cut && incomplete)
        m_nLength = i;
      else
        m_bUtf8 = false;
      break;
    }
    i += step;
  }
}

bool CWinPrintfNarrowText::bNext(wchar_t* c) {
  if (m_nPosition >= m_nLength) return false;
  const unsigned char* p = m_pText + m_nPosition;
  if (!m_bUtf8) {
    *c = s_cWindows1252(*p);
    ++m_nPosition;
    return true;
  }
  // The constructor accepted this sequence, so the length is 1 to 4 and the position moves on.
  const size_t length = s_nUtf8SequenceLength(p, m_nLength - m_nPosition);
  static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // For E2 82 AC the mask leaves 2, then the loop makes 0x82 and 0x20AC.
  uint32_t value = p[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3F);
  *c = static_cast<wchar_t>(value);
  m_nPosition += length;
  return true;
}

size_t CWinPrintfNarrowText::nCountCharacters() const {
  if (!m_bUtf8) return m_nLength;
  size_t count = 0;
  for (size_t i = 0; i < m_nLength; i += s_nUtf8SequenceLength(m_pText + i, m_nLength - i)) ++count;
  return count;
}
