// The library's owned wide text.
//
// A CTString is one pointer to a heap buffer of wide characters ending with a
// zero character, owned by the string and freed with it. A null pointer is
// the empty string; a buffer whose first character is the terminator is
// empty too (after Tronque(0), an empty formatting result, clMilieu at the
// very end), and every operation reads both alike unless its comment says
// otherwise. The buffer has no spare capacity: every change of length
// reallocates it to exactly the new length plus the terminator, which keeps
// the object a single pointer that every other object can embed.
//
// Buffers come from the process heap (runtime/xmalloc.h). A buffer handed in
// through SetBuffer, or taken out with Transfert, belongs to whoever holds it
// and must come from that heap.
//
// Positions and lengths count characters. Every position or length is
// checked: out of range it is clamped or the operation does nothing, as each
// comment says; nothing reads or writes outside the buffer. A text passed in
// may point into the string's own buffer: the operation copies what it needs
// before it reallocates. Only the prefix and suffix setters return a pointer
// into their source, which is then stale when that source was this string.
//
// Memory: when the heap refuses a buffer, the operation leaves the string as
// it was (a constructor leaves it empty); the formatting operations report
// it as a failure.
//
// Concurrency: none; a string belongs to one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "runtime/STR.h"
#include "runtime/WinTypes.h"

template <typename T>
class CXYString;

class CTString {
 public:
  CTString() = default;
  CTString(const wchar_t* text);                                            // Set(text)
  CTString(const wchar_t* text, long n);                                    // Set(text, n)
  CTString(const CTString& other);
  CTString(const char* text);  // SetANSIEx(text, -1, 1252)
  CTString(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3);  // Set(t1, t2, t3, null)
  ~CTString();

  // Frees the buffer; the string is empty without buffer.
  void Vide();
  // Whether the string holds a buffer (Vide would free one).
  bool bHasBuffer() const { return m_pszText != nullptr; }
  // Frees the current buffer and adopts `buffer` (null allowed), which must
  // be a terminated text allocated from the process heap.
  void SetBuffer(wchar_t* buffer);
  // Frees its own buffer and takes the other's, which is left without one.
  void Transfert(CTString& other);

  // ---- Reading ----
  // The text; a static empty text when there is no buffer, never null.
  const wchar_t* pszGet() const;
  long nTaille() const;
  // The character at i; 0 without buffer or when i is outside 0..length.
  wchar_t cGetChar(long i) const;
  // Overwrites the character at i; nothing when i is outside 0..length-1.
  void SetChar(long i, wchar_t ch);
  BOOL bTerminePar(wchar_t ch) const;

  // ---- Assignment: each replaces the whole text ----
  // Null or empty text frees the buffer; the string's own text does nothing;
  // a text of the current length is copied in place.
  void Set(const wchar_t* text);
  void SetUNICODE(const wchar_t* text) { Set(text); }
  CTString& operator=(const wchar_t* text);
  CTString& operator=(wchar_t* text);
  CTString& operator=(const CTString& other);
  // The zero character empties the string (no buffer).
  void Set(wchar_t ch);
  CTString& operator=(wchar_t ch);
  // At most n characters, stopping at the text's terminator. Null: empty
  // without buffer; n = 0 leaves a buffer holding an empty text.
  void Set(const wchar_t* text, unsigned long n);
  // Exactly n characters as they are (zero characters inside stay), then a
  // terminator. Null: empty.
  void SetFromBinary(const wchar_t* source, unsigned long n);
  // The four texts joined (a null counts as empty); a total of 0 frees the
  // buffer.
  void Set(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3,
           const wchar_t* text4);

  // The text of a dynamic string; a null dynamic string (or pointer) empties.
  void Set(const CXYString<wchar_t>& text);
  void Set(const CXYString<wchar_t>* text);
  // n = -1: up to the terminator. Otherwise at most the first n bytes are
  // converted from the code page, so the text holds at most n characters.
  // Null, or nothing converted: empty.
  void SetANSIEx(const char* text, int n, unsigned codePage);
  // The decimal text of the number.
  void SetI4(int value);
  void SetI8(long value);
  // The text becomes the name of a new, empty temporary file that this call
  // created (so that no other caller gets the name): the prefix followed by
  // six characters, in the directory of TMPDIR or /tmp. Empty when no file
  // could be created.
  void FichierTemporaire(const wchar_t* prefix);
  // The text mapped to its comparison form, upper case without accents,
  // through the host locale. Null or empty: empty.
  void SetStandard(const wchar_t* text);

  // ---- Appending and inserting ----
  void Add(const wchar_t* text);  // null: nothing
  // Appends exactly n characters as they are; a zero character in last place
  // is not counted. Null or n <= 0: nothing.
  void Add(const wchar_t* source, int n);
  void Add(wchar_t ch);
  // Appends the three texts joined; nothing when all are empty.
  void Add(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3);
  // Appends the text of a dynamic string (null: nothing).
  void Add(const CXYString<wchar_t>& text);
  void Add(const CXYString<wchar_t>* text);
  void AddI4(int value);  // appends the decimal text
  void AddI8(long value);
  // Puts ch in front; an empty string becomes Set(ch).
  void Insert(wchar_t ch);
  // Inserts the first n characters of source (n = -1: all of it; never past
  // its terminator) before pos. Null or empty source, or n below -1:
  // nothing. A negative pos counts as 0; pos at or beyond the length
  // appends.
  void Insert(const wchar_t* source, int n, int pos);
  CTString operator+(const wchar_t* text) const;
  // Exactly n characters: padded on the right with ch, or cut. Negative n:
  // nothing.
  void Complete(long n, wchar_t ch);

  // ---- Formatting, with the Windows printf rules (%s wide, %S narrow) ----
  // Replaces the text; returns the characters written. On failure (an
  // invalid format or argument, no memory) returns -1 and leaves the string
  // empty without buffer.
  int FormatV(const wchar_t* format, va_list args);
  int printf(const wchar_t* format, ...);
  // Appends the formatted text; on failure returns -1 and leaves the string
  // as it was.
  int AddPrintf(const wchar_t* format, ...);
  // The template formatted by the message formatter of the same name, read
  // as a printf format (FormatMessageW) or with the Windows insert rules %1
  // to %999 (FormatMessageWin), with the arguments that follow. Returns the
  // length of the new text; 0 leaves the string unchanged.
  DWORD FormatMessageW(const wchar_t* text, ...);
  DWORD FormatMessageWin(const wchar_t* text, ...);
  // FormatMessageW over an argument list the caller started.
  DWORD FormatMessageV(const wchar_t* text, va_list* args);

  // ---- Cutting and trimming ----
  // Writes the terminator at n when 0 <= n <= length (no reallocation).
  void Tronque(long n);
  // Removes the first n characters (all of them when n reaches the length);
  // n <= 0 or an empty string: nothing.
  void TronqueDebut(long n);
  // Removes n characters at pos, cut at the end; pos outside 0..length or
  // n <= 0: nothing.
  void Coupe(long pos, long n);
  // Removes trailing U+0020 characters, no other white space.
  void SansEspace();
  // Remove the run of ch at the right end, at the left end, or at both.
  void RTrim(wchar_t ch);
  void LTrim(wchar_t ch);
  void Trim(wchar_t ch);
  // Removes white space (iswspace) at both ends.
  void Trim();

  // ---- Case, accents and maps, in place, through the host locale ----
  void Majuscule();
  void Minuscule();
  // Maps the text with the host's map flags (1 upper case, 0x100 lower
  // case, 2 no accents, 4 no blanks or punctuation); the length may change.
  void MapStringEx(unsigned flags);
  void SansAccent();

  // ---- Character maps that need no locale ----
  void Insecable();  // every U+0020 becomes U+00A0
  void Renverse();
  // Replaces every `oldChar` at or after `from` (negative: from 0) by
  // `newChar`.
  void Remplace(wchar_t oldChar, wchar_t newChar, long from);

  // ---- Searching: positions, -1 when not found ----
  // A negative start counts as 0; a start beyond the length finds nothing;
  // an empty string finds nothing; a null text is never found.
  long nPos(const wchar_t* text, long from = 0) const;
  long nPos(wchar_t ch, long from = 0) const;  // the zero character is never found
  // Start of the last occurrence (occurrences may overlap); an empty text is
  // not found.
  long nRPos(const wchar_t* text) const;
  long nRPos(wchar_t ch) const;
  // First occurrence comparing characters after towupper; an empty text is
  // not found.
  long nUpPos(const wchar_t* text, long from = 0) const;
  long nPosParmi(const wchar_t* chars) const;
  // Non-overlapping occurrences counted left to right; an empty text counts 0.
  long nNbOcc(const wchar_t* text) const;

  // ---- Extracting: each returns a new string ----
  // At most n characters from pos; empty when pos is outside 0..length or n
  // is negative.
  CTString clMilieu(long pos, long n) const;
  CTString clMilieu(long pos) const;
  CTString clGauche(long n) const;  // n <= 0: empty; beyond the length: all
  CTString clDroite(long n) const;  // n <= 0: empty; beyond the length: all
  // The leading part before the first character that is one of `chars`.
  CTString clExclu(const wchar_t* chars) const;
  // The leading part made only of characters from `chars`.
  CTString clContientUniquement(const wchar_t* chars) const;

  // ---- Fields, numbered from 0; empty fields count ----
  // A string without buffer has no field; an allocated empty text has one
  // empty field. A null or empty separator text leaves the whole text as
  // field 0. A negative index has no field.
  BOOL bExtraitChainePos(unsigned long i, wchar_t sep, const wchar_t** start, long* length) const;
  BOOL bExtraitChainePos(long i, const wchar_t* sep, const wchar_t** start, long* length) const;
  BOOL bExtraitPosTailleChaine(long i, const wchar_t* sep, int* pos, long* length) const;
  // Field i into out; false (out untouched) when the string is empty, in
  // either form, or has fewer fields.
  BOOL bExtraitChaine(unsigned long i, wchar_t sep, CTString* out) const;
  // Field i into out; false (out untouched) when there is no such field.
  BOOL bExtraitChaine(long i, const wchar_t* sep, CTString* out) const;
  // Token i of the text split at any of the delimiters, empty tokens
  // skipped. A negative i empties out and returns true; false (out
  // untouched) when there is no buffer or no such token.
  BOOL bExtraitChaineTok(long i, const wchar_t* delimiters, CTString* out) const;
  // Replaces field i by text (appends it when the field starts at the end of
  // the string); false when the field does not exist or there is no buffer.
  BOOL bExtraitEtRemplaceChaine(long i, const wchar_t* sep, const wchar_t* text);

  // ---- Prefix and suffix setters ----
  // Each sets the string from part of src, split at the first or last ch,
  // and returns the character after that ch. When ch is absent (the zero
  // character always is) the plain forms take all of src and return null,
  // the ...Existant forms empty the string and return src.
  const wchar_t* pszSetFinPremier(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetFinPremierExistant(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetFinDernier(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetFinDernierExistant(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetDebutPremier(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetDebutPremierExistant(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetDebutDernier(const wchar_t* src, wchar_t ch);
  const wchar_t* pszSetDebutDernierExistant(const wchar_t* src, wchar_t ch);

  // ---- Exact comparisons; a null text reads as empty ----
  BOOL bEstEgal(const wchar_t* text) const;
  bool operator==(const CTString& other) const;
  bool operator!=(const CTString& other) const { return !(*this == other); }
  // An empty text is a prefix and a suffix of every string.
  BOOL bCommencePar(const wchar_t* text) const;
  BOOL bTerminePar(const wchar_t* text) const;
  // Equality, prefix and suffix ignoring case and accents (the host locale's
  // compare with flags 3); an empty string equals an empty text.
  BOOL bEstEgalI(const wchar_t* text) const;
  BOOL bEstEgalI(const CTString& other) const;
  BOOL bCommenceParI(const wchar_t* text) const;
  BOOL bTermineParI(const wchar_t* text) const;
  // The number written in `base` in the n characters from pos (n = -1: to
  // the end): digits 0-9 then letters of either case for 10-35, stopping at
  // the first other character or digit not below base. No sign, no blanks;
  // the value wraps modulo 2^64. pos outside 0..length gives 0.
  long nVal(int base, int pos = 0, int n = -1) const;

  // ---- Replacing ----
  // Replaces the n characters at pos (cut at the end) by text; pos outside
  // 0..length-1, negative n or an empty string: nothing. Null text deletes.
  void Remplace(long pos, long n, const wchar_t* text);
  // Replaces every occurrence of `oldText` at or after `from` (negative:
  // from 0), left to right without overlap; an empty `oldText` does nothing.
  void Remplace(const wchar_t* oldText, const wchar_t* newText, long from = 0);
  // The same, a character matching when both have the same upper-case form
  // through the host locale.
  void RemplaceI(const wchar_t* oldText, const wchar_t* newText, long from = 0);
  // src shortened to `width` characters with "..." at the end, in the middle
  // or at the start. Null or empty src, a width of 2 or less or an unknown
  // position (when src is longer than width) empty the string.
  void Ellipse(const wchar_t* src, unsigned long width, eELLIPSISPOSITION position);

  // Test seam: the heap resize that every buffer change of this class goes
  // through (XMALLOC_pResize_ unless a test simulates exhaustion).
  static void* (*ms_pfnResize)(void* block, size_t size);

 private:
  // Reallocates the buffer (allocates it when null) to room for exactly n
  // characters plus the terminator, which it does not write. False when the
  // heap refuses, the buffer then unchanged.
  bool _bSetBufferSize(size_t n);
  // True when p points into this string's buffer, terminator included.
  bool _bContient(const wchar_t* p) const;
  // The string becomes the given pieces joined; pieces may lie in the
  // string's own buffer.
  void _SetPieces(const wchar_t* const* pieces, const size_t* lengths, int count);
  // Replaces the `removed` characters at pos (pos + removed <= length) by n
  // characters of source, which may lie in the string's own buffer. False
  // when the heap refuses, the string then unchanged.
  bool _bRemplaceZone(size_t pos, size_t removed, const wchar_t* source, size_t n);
  // The string becomes `source` mapped with the host's map flags.
  void _Map(unsigned flags, const wchar_t* source, size_t length);
  // Formats into a buffer resized to `room` characters; the formatter's
  // result, errno set on failure.
  int _nFormatInto(size_t room, const wchar_t* format, va_list args);
  void __Remplace(const wchar_t* oldText, const wchar_t* newText, bool ignoreCase, long from);

  wchar_t* m_pszText = nullptr;
};

// A string built by printf in one expression.
class CTStringFormat : public CTString {
 public:
  CTStringFormat(const wchar_t* format, ...);
};

// A string built from a module message template and its arguments, as the
// module's message formatting does (FormatMessageW); empty when formatting
// fails.
class CTStringFormatMessage : public CTString {
 public:
  CTStringFormatMessage(const wchar_t* text, ...);
};
