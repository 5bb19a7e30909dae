// How the Windows-rule formatter reads the narrow texts and characters that
// wide formats take (%S, %hs, %C, %hc). The reading never consults the
// process locale, so a text prints the same in every process.
//
// A text is read as UTF-8 when its bytes are well-formed UTF-8 (shortest
// forms, no surrogates, nothing above U+10FFFF), else as Windows-1252, the
// code page that narrow texts default to. Plain ASCII reads the same both
// ways.
#pragma once

#include <cstddef>

class CWinPrintfNarrowText {
 public:
  // Reads the first `length` bytes of `text`; nothing after them is touched.
  // `cut`: the text may go on after them (a precision stopped the reading),
  // so a UTF-8 sequence that they leave incomplete is dropped, not misread.
  CWinPrintfNarrowText(const char* text, size_t length, bool cut = false);

  // The next character into *c; false at the end of the text.
  bool bNext(wchar_t* c);
  // The number of characters of the whole text (the position is kept).
  size_t nCountCharacters() const;

  // The Windows-1252 character of one byte.
  static wchar_t s_cWindows1252(unsigned char byte);
  // The length of the well-formed UTF-8 sequence at text[0..available), 0
  // when the bytes there do not start one; *incomplete tells that they start
  // one but end before it does.
  static size_t s_nUtf8SequenceLength(const unsigned char* text, size_t available,
                                      bool* incomplete = nullptr);

 private:
  const unsigned char* m_pText;
  size_t m_nLength;
  size_t m_nPosition = 0;
  bool m_bUtf8;
};
