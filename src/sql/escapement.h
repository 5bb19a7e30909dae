// The text-escaping family of the SQL text layer.
//
// Plain functions that add or remove quote doublings, backslashes and
// escape characters, each present for 8-bit text (bytes of a connection's
// code page) and for wide text with the same behaviour. They keep no state.
// Texts are NUL-terminated. A function whose name begins with psz returns a
// new text from XMALLOC_pNew_ that the caller frees with XMALLOC_Del_, or
// null when memory runs out. The others write into a buffer the caller
// provides (REQUIRES: room for the whole output) or change the text in
// place; a null text does nothing.
//
// None of these writes an SQL literal: the connection writes literals
// (quotes included) from the texts they produce.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/SQLWhiteSpace.h"
#include "runtime/WinTypes.h"

template <typename T>
class CXYString;
template <typename T>
class CXYStringConcat;
class CGVError;

// The eight choices of Escape, in their fixed order.
struct STEscapeFlags {
  BOOL bDoubleQuote;        // 1: every ' gets the quote prefix in front
  BOOL bDoubleBackslash;    // 2: every \ that is not the escape character is doubled
  BOOL bEscapeEscape;       // 3: an escape character gets one more in front
  BOOL bEscapePercent;      // 4: every bare % gets the escape character in front
  BOOL bEscapeUnderscore;   // 5: every bare _ gets the escape character in front
  BOOL bReEscapePercent;    // 6: an escaped % is escaped again
  BOOL bReEscapeUnderscore; // 7: an escaped _ is escaped again
  BOOL bReEscapeEscape;     // 8: with 3, a doubled escape character becomes four
};

// Writes the escaped source and its terminator into `destination`, which
// must hold 2n + 1 characters (n = source length). Rules, first match:
// ' (prefix with 1); the escape character E followed by %, _, E or anything
// else (see the flags); \ (doubled with 2); % (with 4); _ (with 5); the rest
// is copied.
void Escape(const char* source, char* destination, const STEscapeFlags& flags, char quotePrefix, char escape);
void Escape(const wchar_t* source, wchar_t* destination, const STEscapeFlags& flags, wchar_t quotePrefix,
            wchar_t escape);
// A new text holding Escape of the source; null when memory runs out or
// the source is null.
char* pszEscape(const char* source, const STEscapeFlags& flags, char quotePrefix, char escape);
wchar_t* pszEscape(const wchar_t* source, const STEscapeFlags& flags, wchar_t quotePrefix, wchar_t escape);

// In place: an escape character followed by itself, _ or % is removed; the
// character after it is kept and not examined again.
void PurgeEscape(char* text, char escape);
void PurgeEscape(wchar_t* text, wchar_t escape);
// In place: a doubled escape character becomes one.
void PurgeEscapeEscape(char* text, char escape);
void PurgeEscapeEscape(wchar_t* text, wchar_t escape);
// In place, from the end: each pair of adjacent " becomes one.
void PurgeDoubleQuote(char* text);
void PurgeDoubleQuote(wchar_t* text);
// In place, from the end: each '' becomes '; with `backslash` each \' too.
// Three adjacent quotes become two.
void PurgeQuote(char* text, BOOL backslash);
void PurgeQuote(wchar_t* text, BOOL backslash);
// In place: each \\ becomes \ (the kept backslash is not examined again),
// then PurgeQuote with the backslash flag.
void PurgeEscapeBackSlash(char* text);
void PurgeEscapeBackSlash(wchar_t* text);

// The text of a literal between single quotes as the server writes it (quotes
// doubled, backslash escapes \0 \b \n \r \t \Z and \ before any other
// character); false when `text` is no such literal.
bool bUnquoteSQLLiteral(const wchar_t* text, std::wstring* value);

// The six texts that ChangeEscape writes for an escaped % and an escaped _.
template <typename T>
struct STEscapeReplacements {
  const T* pszPercent1;   // written second for E%
  const T* pszPercent2;   // written first
  const T* pszPercent3;   // written third
  const T* pszUnderscore1;
  const T* pszUnderscore2;
  const T* pszUnderscore3;
};
// Writes into `destination` (REQUIRES: room for the whole output, see
// nChangeEscapeRoom): E% becomes replacements 2, 1, 3; E_ becomes 5, 4, 6;
// EE becomes E; E followed by anything else stays and the next character is
// handled normally.
void ChangeEscape(const char* source, char* destination, const STEscapeReplacements<char>& replacements,
                  char escape);
void ChangeEscape(const wchar_t* source, wchar_t* destination, const STEscapeReplacements<wchar_t>& replacements,
                  wchar_t escape);
// The characters ChangeEscape may write for the source, terminator included.
size_t nChangeEscapeRoom(const char* source, const STEscapeReplacements<char>& replacements);
size_t nChangeEscapeRoom(const wchar_t* source, const STEscapeReplacements<wchar_t>& replacements);
char* pszChangeEscape(const char* source, const STEscapeReplacements<char>& replacements, char escape);
wchar_t* pszChangeEscape(const wchar_t* source, const STEscapeReplacements<wchar_t>& replacements, wchar_t escape);

// A new text in which every quote (written ', '' or \') becomes \', then
// every escape character not followed by %, _, itself or (for a backslash)
// a quote is doubled. The 8-bit form takes the escape character in code
// page 1252. The \' form reads as a quote only while the server takes
// backslash escapes: the literals of this library never use it.
char* pszVerrueEscapeMySQL(const char* source, wchar_t escape);
wchar_t* pszVerrueEscapeMySQL(const wchar_t* source, wchar_t escape);

// Turns a search value into a LIKE pattern that matches it literally (the
// condition builder then adds its own wildcards): Escape with all eight
// flags, quote prefix ' and the escape character (0: backslash). The target
// receives the escaped text (nothing for an empty value). 1 on success; 0
// when room cannot be made: user error 12 on `error` (when given), the
// target unchanged.
int bEscapeLIKEParamAsZBParam(CXYString<wchar_t>* target, const wchar_t* value, wchar_t escape, CGVError* error);
int bEscapeLIKEParamAsZBParam(CXYString<char>* target, const char* value, char escape, CGVError* error);
// The same over a whole text of `length` characters that may hold NULs,
// which are no LIKE characters: each run between them is escaped as above
// and the NULs stay where they are, so that the pattern carries the whole
// value. REQUIRES: value[length] is 0. The escaped text is appended to
// `target` (counted: it may hold NULs). 1 on success; 0 when room cannot be
// made (user error 12 on `error` when given).
int bEscapeLIKEParamAsZBParam(CXYStringConcat<wchar_t>* target, const wchar_t* value, size_t length, CGVError* error);

// Calls `run(text)` on each run of the `length` characters of `text` between
// NULs, in order, each run a terminated text (it ends at the NUL after it,
// or at text[length], which must be 0), and `nul()` between two runs; the
// first call that answers false ends the walk, which then answers false.
template <typename T, typename Run, typename Nul>
bool g_bForEachRunBetweenNuls(const T* text, size_t length, Run run, Nul nul) {
  for (size_t at = 0;;) {
    const T* start = text + at;
    size_t n = 0;
    while (start[n] != 0) ++n;
    if (!run(start)) return false;
    at += n;
    if (at >= length) return true;
    if (!nul()) return false;
    ++at;
  }
}
