// SQL text kept as bytes in the connection's code page and as wide text.
//
// CTStringConcatAW holds text built from wide pieces (names, values, SQL
// keywords) that is sent to the server as bytes. It keeps two forms: one is
// authoritative and every operation changes it; the other is a cache that
// pszGetW / pszGetA rebuild on demand and every change drops.
//
// m_nCodePage -2: the wide form is authoritative. Any other value: the byte
// form is, in that code page (65001 UTF-8; a code page outside the
// conversion table, -1 included, converts as 1252). m_nDefaultCodePage is
// the code page of byte text handed in without one of its own, and the code
// page of the byte form built from the wide form. The owner sets both and
// the builder never changes them.
//
// Positions and lengths count units of the authoritative form: characters
// in wide mode, bytes in byte mode (cGetCharW reads the wide form by
// character). In UTF-8 a byte position inside a character counts as that
// character's start, and the end of a range inside a character as that
// character's end, so no edit ever splits a character.
//
// Search texts that the byte form's code page cannot hold are never found
// (they would otherwise match the '?' that stands for them). The whole-text
// editors (occurrence Remplace, Majuscule) work on the builder's own text;
// callers that append literals must not apply them over those literals.
//
// Failures: nothing is reported. A conversion that gives nothing appends or
// inserts nothing; when the heap refuses to grow a form the edit is not
// made. Both forms are always terminated at their length.
//
// Concurrency: none; a builder belongs to the command or statement owning it.
#pragma once

#include <cstddef>

#include "runtime/TStringConcat.h"

class CTString;

class CTStringConcatAW {
 public:
  static constexpr int kWideMode = -2;
  // Byte text handed in with this code page is in m_nDefaultCodePage.
  static constexpr unsigned kDefaultCodePage = static_cast<unsigned>(-1);

  CTStringConcatAW(int codePage, int defaultCodePage, size_t step = 1024)
      : m_nCodePage(codePage), m_nDefaultCodePage(defaultCodePage), m_clAnsi(step), m_clWide(step) {}
  CTStringConcatAW(const CTStringConcatAW&) = delete;
  CTStringConcatAW& operator=(const CTStringConcatAW&) = delete;

  bool bWideMode() const { return m_nCodePage == kWideMode; }

  // ---- Reading ----
  // The wide form, converted from the byte form and cached in byte mode; a
  // static empty text when empty. Valid until the next change.
  const wchar_t* pszGetW();
  // The byte form, converted from the wide form into m_nDefaultCodePage and
  // cached in wide mode; a static empty text when empty.
  const char* pszGetA();
  // Length of the authoritative form, in its units.
  size_t nGetLength() const { return bWideMode() ? m_clWide.m_nLength : m_clAnsi.m_nLength; }
  // Character pos of the wide form (built when needed); 0 outside it.
  wchar_t cGetCharW(long pos);
  // Byte pos of the byte form (built when needed, in wide mode too); 0
  // outside it.
  char cGetCharA(long pos);
  // Whether unit pos of the authoritative form is U+0020.
  bool bIsCharSpace(long pos) const;
  // First occurrence at or after `from` in the authoritative form, the text
  // first converted into it (byte texts are in m_nDefaultCodePage); -1 when
  // absent, empty, or not representable in the byte form's code page.
  long nPos(const wchar_t* text, long from);
  long nPos(const char* text, long from);
  long nPos(wchar_t ch, long from);
  long nPos(char ch, long from);

  // ---- Appending: each drops the cache ----
  // n wide characters (never measured: n <= 0 appends nothing), converted
  // into the code page in byte mode. The third argument is not used.
  void Add(const wchar_t* text, long n, unsigned reserved = 0);
  void AddStrCte(const wchar_t* text, long n) { Add(text, n); }
  // Empties both forms, then Add.
  void SetStrCte(const wchar_t* text, long n);
  void Add(const CTString& text);
  // n bytes in sourceCodePage (kDefaultCodePage: m_nDefaultCodePage).
  void Add(const char* text, long n, unsigned sourceCodePage);
  // n bytes of UTF-8.
  void AddUTF8(const char* text, long n);
  // The decimal text (zero-padded to width as CXYStringConcat::AddNumber).
  void AddNumber(int value, int width);
  void AddNumber(long value, int width);
  // 2, 4, 8 or 16 upper-case hexadecimal digits.
  void AddNumberHexa(unsigned char value);
  void AddNumberHexa(unsigned short value);
  void AddNumberHexa(unsigned int value);
  void AddNumberHexa(unsigned long value);

  // ---- Editing: each drops the cache ----
  // Inserts the n units of text before pos (a negative pos counts as 0; at
  // or beyond the end appends). Nothing when text is null, n <= 0 or the
  // conversion gives nothing. Byte texts are in m_nDefaultCodePage.
  void Insert(const wchar_t* text, long n, long pos);
  void Insert(const char* text, long n, long pos);
  // Replaces n units at pos (n < 0 or past the end: up to the end) by the
  // textLen units of text; a null text or textLen 0 removes them. Nothing
  // when the text is empty, pos is outside 0..length or textLen < 0.
  void Remplace(long pos, long n, const wchar_t* text, long textLen);
  void Remplace(long pos, long n, const char* text, long textLen);
  // Replaces every occurrence of old at or after `from`, left to right and
  // without overlap; the inserted text is never searched again. A null new
  // text (or newLen <= 0) removes the occurrences. Nothing when old is empty.
  void Remplace(const wchar_t* oldText, long oldLen, const wchar_t* newText, long newLen, long from);
  void Remplace(const char* oldText, long oldLen, const char* newText, long newLen, long from);
  // Cuts the text at pos: pos <= 0 empties it, a pos at or beyond the end
  // changes nothing.
  void Tronque(long pos);
  // Removes n units at pos (n <= 0: nothing); past the end the text is cut
  // at pos. Nothing when pos is beyond the end.
  void Coupe(long pos, long n);
  // Upper case through the host locale (in byte mode through the wide form,
  // so that a multi-byte character is mapped whole).
  void Majuscule();

  int m_nCodePage;         // -2 wide mode; otherwise the byte form's code page
  int m_nDefaultCodePage;  // code page of byte text handed in without one
  CXYStringConcat<char> m_clAnsi;
  CXYStringConcat<wchar_t> m_clWide;

 private:
  // Empties a form, keeping its buffer.
  template <typename T>
  static void _Vide(CXYStringConcat<T>& form);
  // Drops the non-authoritative form.
  void _DropCache();
  // A position clamped to the byte form's character boundaries (UTF-8 only):
  // inside a character, back to its start (or on to its end when `end`).
  size_t _nFrontiere(size_t pos, bool end) const;
  // Wide text converted into the byte form's code page, into `out`. With
  // `search`, a text the code page cannot hold is refused. False when
  // nothing was converted.
  bool _bWideVersOctets(const wchar_t* text, long n, CXYStringConcat<char>& out, bool search) const;
  // Byte text in m_nDefaultCodePage converted into the authoritative form's
  // units: into `wide` in wide mode, into `bytes` in byte mode.
  bool _bOctetsVersForme(const char* text, long n, CXYStringConcat<wchar_t>& wide, CXYStringConcat<char>& bytes,
                         bool search) const;
  // Edits of the authoritative form with already converted units.
  template <typename T>
  void _Insert(CXYStringConcat<T>& form, const T* text, size_t n, long pos);
  template <typename T>
  void _RemplaceZone(CXYStringConcat<T>& form, long pos, long n, const T* text, size_t textLen);
  template <typename V>
  void _AddHexa(V value);
  template <typename T>
  void _RemplaceTout(CXYStringConcat<T>& form, const T* oldText, size_t oldLen, const T* newText,
                     size_t newLen, long from);
};
