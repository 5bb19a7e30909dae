// The escaping family, once for both character widths.
#include "sql/escapement.h"

#include <ov/Windows1252.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "driver/GVError.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "runtime/xmalloc.h"

namespace {

// The command's debug site of a wide pattern that finds no room.
constexpr int kSiteWideNoMemory = 6;

// Work buffers up to this size live on the stack.
constexpr size_t kStackBufferBytes = 2048;

// Counts characters, not bytes, and reads `text` at once: callers rule out null first.
template <typename T>
size_t Length(const T* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The single pass behind the Escape functions. No branch writes more than two characters for each
// one it reads (an escaped pair of two gives at most four), which is why 2n + 1 characters are
// enough. The order of the branches matters: the escape character is tested before the backslash,
// so when the two are the same, bDoubleBackslash has no effect and the escape flags decide.
template <typename T>
void EscapeT(const T* source, T* destination, const STEscapeFlags& flags, T quotePrefix, T escape) {
  const T kQuote = static_cast<T>('\'');
  const T kBackslash = static_cast<T>('\\');
  const T kPercent = static_cast<T>('%');
  const T kUnderscore = static_cast<T>('_');
  T* out = destination;
  const T* in = source;
  while (*in != 0) {
    T c = *in;
    if (c == kQuote) {
      if (flags.bDoubleQuote) *out++ = quotePrefix;
      *out++ = kQuote;
      ++in;
    } else if (c == escape) {
      // Reading one ahead is within the text, since *in is not the terminator. At the end of the
      // text `next` is 0, and the last branch treats the escape character as a lone one.
      T next = in[1];
      if (next == kPercent || next == kUnderscore) {
        bool again = next == kPercent ? flags.bReEscapePercent : flags.bReEscapeUnderscore;
        bool bare = next == kPercent ? flags.bEscapePercent : flags.bEscapeUnderscore;
        // With flags 3, 4 and 6 and a backslash as escape, \% becomes \\\%: the first two stand
        // for the backslash and the third keeps the % literal. With flag 6 alone the pair comes
        // out as it went in.
        if (again) {
          if (flags.bEscapeEscape) *out++ = escape;
          *out++ = escape;
          if (bare) *out++ = escape;
        } else {
          *out++ = escape;
        }
        *out++ = next;
        in += 2;
      } else if (next == escape) {
        // Both characters are consumed together, so in \\% the % counts as bare and not as
        // escaped. Unless flags 3 and 8 are both set, the pair is copied as it is.
        int count = flags.bReEscapeEscape && flags.bEscapeEscape ? 4 : 2;
        for (int i = 0; i < count; ++i) *out++ = escape;
        in += 2;
      } else {
        if (flags.bEscapeEscape) *out++ = escape;
        *out++ = escape;
        ++in;
      }
    } else if (c == kBackslash) {
      if (flags.bDoubleBackslash) *out++ = kBackslash;
      *out++ = kBackslash;
      ++in;
    } else if (c == kPercent || c == kUnderscore) {
      if (c == kPercent ? flags.bEscapePercent : flags.bEscapeUnderscore) *out++ = escape;
      *out++ = c;
      ++in;
    } else {
      *out++ = c;
      ++in;
    }
  }
  *out = 0;
}

// A fresh exact-size copy of `length` characters of `text`.
template <typename T>
T* CopyOf(const T* text, size_t length) {
  // The caller owns the copy and frees it with XMALLOC_Del_. The extra character holds the
  // terminator, which the memcpy leaves out.
  T* copy = static_cast<T*>(XMALLOC_pNew_((length + 1) * sizeof(T)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length * sizeof(T));
  copy[length] = 0;
  return copy;
}

// Runs `write` into a work buffer of `room` characters (on the stack when
// small) and returns an exact-size copy of what it wrote.
template <typename T, typename Write>
T* ThroughWorkBuffer(size_t room, Write write) {
  T stackBuffer[kStackBufferBytes / sizeof(T)];
  T* buffer = stackBuffer;
  // The stack buffer holds 2048 characters of 8-bit text, or 1024 where a wide character takes two
  // bytes. `room` must cover the most that `write` can produce, as nothing checks it while
  // writing.
  if (room * sizeof(T) > kStackBufferBytes) {
    buffer = static_cast<T*>(XMALLOC_pNew_(room * sizeof(T)));
    if (buffer == nullptr) return nullptr;
  }
  write(buffer);
  // `write` has to terminate its text, because the size of the result is measured here. Copying
  // also from a heap buffer keeps the returned block from holding the whole worst-case room.
  T* result = CopyOf(buffer, Length(buffer));
  // Reached also when the copy failed, so the work buffer is released either way and null goes to
  // the caller.
  if (buffer != stackBuffer) XMALLOC_Del_(buffer);
  return result;
}

template <typename T>
T* pszEscapeT(const T* source, const STEscapeFlags& flags, T quotePrefix, T escape) {
  if (source == nullptr) return nullptr;
  // One more than the worst case of EscapeT: three quotes may become six characters and a
  // terminator, 7 of the 8 reserved.
  size_t room = 2 * Length(source) + 2;
  return ThroughWorkBuffer<T>(room, [&](T* buffer) { EscapeT(source, buffer, flags, quotePrefix, escape); });
}

template <typename T>
void PurgeEscapeT(T* text, T escape) {
  if (text == nullptr) return;
  T* out = text;
  for (const T* in = text; *in != 0; ++in) {
    // Skips the escape character and lets the line below copy what follows, unexamined: with a
    // backslash as escape, \\% becomes \% and not %. The skip can't land on the terminator, since
    // in[1] has just matched a nonzero character. `out` never overtakes `in`, which makes working
    // in place possible.
    if (*in == escape && (in[1] == escape || in[1] == static_cast<T>('_') || in[1] == static_cast<T>('%'))) ++in;
    *out++ = *in;
  }
  *out = 0;
}

template <typename T>
void PurgeEscapeEscapeT(T* text, T escape) {
  if (text == nullptr) return;
  T* out = text;
  for (const T* in = text; *in != 0; ++in) {
    // Pairs are taken from the left, so three escape characters become two: one for the pair and
    // one for the single left over. An escaped % or _ keeps its escape character, unlike in
    // PurgeEscapeT.
    if (*in == escape && in[1] == escape) ++in;
    *out++ = *in;
  }
  *out = 0;
}

// Scans from the last character towards the first; `dropFirst(previous,
// current)` says whether the pair collapses by dropping its first character
// (true), its second (false is "no pair": see `pair`).
template <typename T, typename Pair>
void PurgePairsFromTheEnd(T* text, Pair pair) {
  if (text == nullptr) return;
  size_t length = Length(text);
  size_t i = length;
  while (i >= 2) {
    // text[i - 2], text[i - 1] is the pair being looked at.
    if (pair(text[i - 2], text[i - 1])) {
      // Moves the second character of the pair and all after it, terminator included, one place
      // down. For ab''c with i = 4 that is three characters from index 3 to index 2.
      std::memmove(text + i - 2, text + i - 1, (length - (i - 1) + 1) * sizeof(T));
      --length;
      // Steps over the kept character as well, so it can't form a new pair with the one before it.
      // This is what turns three quotes into two instead of one.
      i -= 2;
    } else {
      --i;
    }
  }
}

template <typename T>
void PurgeDoubleQuoteT(T* text) {
  const T kDouble = static_cast<T>('"');
  PurgePairsFromTheEnd(text, [&](T first, T second) { return first == kDouble && second == kDouble; });
}

template <typename T>
void PurgeQuoteT(T* text, BOOL backslash) {
  const T kQuote = static_cast<T>('\'');
  const T kBackslash = static_cast<T>('\\');
  // The pair collapses onto its second character, which is the quote in both forms. Going from the
  // end decides mixed runs: \'' first joins its two quotes and ends as \', where a walk from the
  // front would leave ''.
  PurgePairsFromTheEnd(text, [&](T first, T second) {
    return second == kQuote && (first == kQuote || (backslash && first == kBackslash));
  });
}

template <typename T>
void PurgeEscapeBackSlashT(T* text) {
  if (text == nullptr) return;
  const T kBackslash = static_cast<T>('\\');
  T* out = text;
  for (const T* in = text; *in != 0; ++in) {
    if (*in == kBackslash && in[1] == kBackslash) ++in;
    *out++ = *in;
  }
  *out = 0;
  // Has to come after the backslashes are halved: \\' is \' by now and becomes a plain quote here.
  PurgeQuoteT(text, TRUE);
}

// Returns the new end without writing a terminator, so calls can be nested; a null text adds
// nothing.
template <typename T>
T* Append(T* out, const T* text) {
  if (text == nullptr) return out;
  while (*text != 0) *out++ = *text++;
  return out;
}

template <typename T>
void ChangeEscapeT(const T* source, T* destination, const STEscapeReplacements<T>& r, T escape) {
  T* out = destination;
  const T* in = source;
  while (*in != 0) {
    if (*in == escape && in[1] == static_cast<T>('%')) {
      // The innermost call writes first, so the order is 2, 1, 3: with the texts a, b and c as 1,
      // 2 and 3, an escaped % becomes bac. What is written is not scanned again, so a replacement
      // may itself contain the escape character.
      out = Append(Append(Append(out, r.pszPercent2), r.pszPercent1), r.pszPercent3);
      in += 2;
    } else if (*in == escape && in[1] == static_cast<T>('_')) {
      out = Append(Append(Append(out, r.pszUnderscore2), r.pszUnderscore1), r.pszUnderscore3);
      in += 2;
    } else if (*in == escape && in[1] == escape) {
      *out++ = escape;
      in += 2;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}

template <typename T>
size_t nChangeEscapeRoomT(const T* source, const STEscapeReplacements<T>& r) {
  auto length = [](const T* text) { return text == nullptr ? size_t{0} : Length(text); };
  size_t percent = length(r.pszPercent1) + length(r.pszPercent2) + length(r.pszPercent3);
  size_t underscore = length(r.pszUnderscore1) + length(r.pszUnderscore2) + length(r.pszUnderscore3);
  // Every character may start a pair of two that grows to the longest form.
  size_t perPair = std::max<size_t>(std::max(percent, underscore), 2);
  // A source of n characters holds at most n / 2 pairs, and the second term covers the characters
  // copied singly. For four characters and a longest form of 5 this gives 3 * 5 + 4 + 1 = 20,
  // while two pairs write 10 and the terminator.
  return (Length(source) / 2 + 1) * perPair + Length(source) + 1;
}

template <typename T>
T* pszChangeEscapeT(const T* source, const STEscapeReplacements<T>& r, T escape) {
  if (source == nullptr) return nullptr;
  return ThroughWorkBuffer<T>(nChangeEscapeRoomT(source, r),
                              [&](T* buffer) { ChangeEscapeT(source, buffer, r, escape); });
}

// Works in two passes over fresh texts. The first reduces each form of a quote to a plain one and
// then puts a backslash before it, so it''s and it\'s both become it\'s. The second doubles each
// escape character that starts no known pair: with | as escape, a|b becomes a||b, while a|% stays.
template <typename T>
T* pszVerrueEscapeMySQLT(const T* source, T escape) {
  if (source == nullptr) return nullptr;
  const T kBackslash = static_cast<T>('\\');
  const T kQuote = static_cast<T>('\'');
  // PurgeQuoteT works in place and the source is const, so it gets a copy. Both intermediate texts
  // are freed here, and only the result goes to the caller.
  T* copy = CopyOf(source, Length(source));
  if (copy == nullptr) return nullptr;
  PurgeQuoteT(copy, TRUE);
  // Only bDoubleQuote is set. With the backslash as quote prefix each ' becomes \', and every
  // other character passes through unchanged.
  STEscapeFlags quotesOnly{TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE};
  T* quoted = pszEscapeT(copy, quotesOnly, kBackslash, kBackslash);
  XMALLOC_Del_(copy);
  if (quoted == nullptr) return nullptr;
  size_t length = Length(quoted);
  T* result = ThroughWorkBuffer<T>(2 * length + 2, [&](T* buffer) {
    T* out = buffer;
    for (const T* in = quoted; *in != 0;) {
      if (*in != escape) {
        *out++ = *in++;
        continue;
      }
      T next = in[1];
      *out++ = *in++;
      // The quote counts as a partner only when the escape is a backslash: the first pass has just
      // written \', and doubling that backslash would leave the quote bare.
      bool pair = next == static_cast<T>('%') || next == static_cast<T>('_') || next == escape ||
                  (escape == kBackslash && next == kQuote);
      if (!pair) *out++ = escape;
      // The partner is copied without being examined, so the second half of a pair doesn't start
      // another. An escape character at the end has no partner: it is doubled, and the terminator
      // is left for the loop to find.
      if (next != 0) *out++ = *in++;
    }
    *out = 0;
  });
  XMALLOC_Del_(quoted);
  return result;
}

template <typename T>
int bEscapeLIKEParamAsZBParamT(CXYString<T>* target, const T* value, T escape, CGVError* error, int site) {
  if (escape == 0) escape = static_cast<T>('\\');
  size_t n = value != nullptr ? Length(value) : 0;
  size_t room = 2 * n + (sizeof(T) == 1 ? 3 : 12);
  // The size is compared as size_t before the cast, so a length beyond INT32_MAX is refused
  // instead of wrapping in the int that nSetLength takes.
  if (room > static_cast<size_t>(INT32_MAX) || target->nSetLength(static_cast<int>(room)) != 0) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassCommand, site, nullptr);
    return 0;
  }
  STEscapeFlags all{TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
  T* buffer = target->pszGetBuffer();
  static const T kEmpty[1] = {0};
  EscapeT(value != nullptr ? value : kEmpty, buffer, all, static_cast<T>('\''), escape);
  // EscapeT wrote straight into the buffer, which was sized for the worst case, so the string is
  // told the real length here. For 100% that is the 5 characters of 100\%.
  target->SetUtilLength(static_cast<int>(Length(buffer)));
  return 1;
}

}  // namespace

// Null is tested here because EscapeT reads and writes at once.
void Escape(const char* source, char* destination, const STEscapeFlags& flags, char quotePrefix, char escape) {
  if (source == nullptr || destination == nullptr) return;
  EscapeT(source, destination, flags, quotePrefix, escape);
}
void Escape(const wchar_t* source, wchar_t* destination, const STEscapeFlags& flags, wchar_t quotePrefix,
            wchar_t escape) {
  if (source == nullptr || destination == nullptr) return;
  EscapeT(source, destination, flags, quotePrefix, escape);
}
char* pszEscape(const char* source, const STEscapeFlags& flags, char quotePrefix, char escape) {
  return pszEscapeT(source, flags, quotePrefix, escape);
}
wchar_t* pszEscape(const wchar_t* source, const STEscapeFlags& flags, wchar_t quotePrefix, wchar_t escape) {
  return pszEscapeT(source, flags, quotePrefix, escape);
}
void PurgeEscape(char* text, char escape) { PurgeEscapeT(text, escape); }
void PurgeEscape(wchar_t* text, wchar_t escape) { PurgeEscapeT(text, escape); }
void PurgeEscapeEscape(char* text, char escape) { PurgeEscapeEscapeT(text, escape); }
void PurgeEscapeEscape(wchar_t* text, wchar_t escape) { PurgeEscapeEscapeT(text, escape); }
void PurgeDoubleQuote(char* text) { PurgeDoubleQuoteT(text); }
void PurgeDoubleQuote(wchar_t* text) { PurgeDoubleQuoteT(text); }
void PurgeQuote(char* text, BOOL backslash) { PurgeQuoteT(text, backslash); }
void PurgeQuote(wchar_t* text, BOOL backslash) { PurgeQuoteT(text, backslash); }
void PurgeEscapeBackSlash(char* text) { PurgeEscapeBackSlashT(text); }
void PurgeEscapeBackSlash(wchar_t* text) { PurgeEscapeBackSlashT(text); }

// Decodes from the opening quote to a closing quote that must be the last character. `value` is
// filled on the way, so after false it may hold a part of the text: 'a'b leaves a in it. Callers
// have to look at the result first.
bool bUnquoteSQLLiteral(const wchar_t* text, std::wstring* value) {
  value->clear();
  if (text == nullptr || *text != L'\'') return false;
  for (const wchar_t* c = text + 1; *c != 0; ++c) {
    if (*c == L'\'') {
      if (c[1] == L'\'') {
        *value += L'\'';
        ++c;
        continue;
      }
      return c[1] == 0;  // the closing quote ends the text
    }
    if (*c == L'\\') {
      ++c;
      switch (*c) {
        // A backslash right before the end has nothing to escape, and stopping here keeps the loop
        // from stepping past the terminator.
        case 0: return false;
        // The value may hold a NUL from here on, so its size() counts and not the first NUL.
        case L'0': *value += L'\0'; break;
        case L'b': *value += L'\b'; break;
        case L'n': *value += L'\n'; break;
        case L'r': *value += L'\r'; break;
        case L't': *value += L'\t'; break;
        case L'Z': *value += static_cast<wchar_t>(26); break;
        default: *value += *c; break;
      }
      continue;
    }
    *value += *c;
  }
  return false;  // no closing quote
}

void ChangeEscape(const char* source, char* destination, const STEscapeReplacements<char>& replacements,
                  char escape) {
  if (source == nullptr || destination == nullptr) return;
  ChangeEscapeT(source, destination, replacements, escape);
}
void ChangeEscape(const wchar_t* source, wchar_t* destination, const STEscapeReplacements<wchar_t>& replacements,
                  wchar_t escape) {
  if (source == nullptr || destination == nullptr) return;
  ChangeEscapeT(source, destination, replacements, escape);
}
size_t nChangeEscapeRoom(const char* source, const STEscapeReplacements<char>& replacements) {
  // For a null source ChangeEscape writes nothing, not even the terminator this one character has
  // room for.
  return source == nullptr ? 1 : nChangeEscapeRoomT(source, replacements);
}
size_t nChangeEscapeRoom(const wchar_t* source, const STEscapeReplacements<wchar_t>& replacements) {
  return source == nullptr ? 1 : nChangeEscapeRoomT(source, replacements);
}
char* pszChangeEscape(const char* source, const STEscapeReplacements<char>& replacements, char escape) {
  return pszChangeEscapeT(source, replacements, escape);
}
wchar_t* pszChangeEscape(const wchar_t* source, const STEscapeReplacements<wchar_t>& replacements, wchar_t escape) {
  return pszChangeEscapeT(source, replacements, escape);
}

char* pszVerrueEscapeMySQL(const char* source, wchar_t escape) {
  // The escape character in code page 1252; one outside it escapes nothing.
  uint8_t byte = 0;
  char narrow = ov::UnicodeToWindows1252(static_cast<uint32_t>(escape), byte) ? static_cast<char>(byte) : 0;
  // With 0 as escape the quotes are still rewritten, but nothing is doubled: the loops stop at 0
  // before they could compare it with the escape character.
  return pszVerrueEscapeMySQLT(source, narrow);
}
wchar_t* pszVerrueEscapeMySQL(const wchar_t* source, wchar_t escape) { return pszVerrueEscapeMySQLT(source, escape); }

int bEscapeLIKEParamAsZBParam(CXYString<wchar_t>* target, const wchar_t* value, wchar_t escape, CGVError* error) {
  return bEscapeLIKEParamAsZBParamT(target, value, escape, error, kSiteWideNoMemory);
}
int bEscapeLIKEParamAsZBParam(CXYString<char>* target, const char* value, char escape, CGVError* error) {
  return bEscapeLIKEParamAsZBParamT(target, value, escape, error, 5);
}
int bEscapeLIKEParamAsZBParam(CXYStringConcat<wchar_t>* target, const wchar_t* value, size_t length, CGVError* error) {
  // Appends report no failure: the length tells.
  const auto append = [target](const wchar_t* text, size_t n) {
    // The length before and after is compared because Add gives no result that is used here; a
    // growth other than n counts as lack of memory.
    const size_t before = target->m_nLength;
    target->Add(text, static_cast<long>(n));
    return target->m_nLength == before + n;
  };
  // Set only when an append fails. A failed escape has already put its error on `error`, so the
  // two stay apart and one failure isn't reported twice.
  bool noMemory = false;
  CXYString<wchar_t> run;
  const bool whole = g_bForEachRunBetweenNuls(
      value, length,
      [&](const wchar_t* text) {
        // Two adjacent NULs, or one at either end, give an empty run with nothing to add; the NULs
        // themselves come from the second callback. So 5%, NUL, _ becomes 5\%, NUL, \_, which is
        // six characters.
        if (*text == 0) return true;
        if (!bEscapeLIKEParamAsZBParam(&run, text, 0, error)) return false;
        const wchar_t* escaped = run.pszGet();
        noMemory = escaped != nullptr && !append(escaped, std::wcslen(escaped));
        return !noMemory;
      },
      [&]() {
        const wchar_t nul = 0;
        noMemory = !append(&nul, 1);
        return !noMemory;
      });
  if (noMemory && error != nullptr)
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassCommand, kSiteWideNoMemory, nullptr);
  // On failure, the runs appended before it stay in `target`.
  return whole ? 1 : 0;
}
