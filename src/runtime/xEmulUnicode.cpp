/*
 * Converts text between UTF-8, UTF-16, UTF-32, the platform's wide characters and code pages, and
 * measures, searches and copies such text. The Unicode converters share one loop: read a
 * character, ask how much room it takes, stop before one that does not fit whole, write it, then
 * advance by what was read. Code-page conversions go through a temporary wide text. A count of -1
 * takes in the closing NUL where BytesWithNul or UnitsWithNul reads it, but leaves it out in the
 * paths that begin with bStartFilling. No state is kept here between calls.
 */
#include "runtime/xEmulUnicode.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "runtime/STR.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/ScratchBuffer.h"
#include "runtime/WideFromCodePage.h"

namespace {

using utf8::Rule;

// Plain char may be signed; seen as unsigned, a byte such as 0xC3 compares as 195 and not as a
// negative number.
const unsigned char* Bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// A byte count: -1 takes the text and its NUL.
size_t BytesWithNul(const char* text, int n) {
  // Other negative counts become 0, since a direct conversion to size_t would turn them into huge
  // lengths.
  return n == -1 ? std::strlen(text) + 1 : static_cast<size_t>(n < 0 ? 0 : n);
}

template <class Unit>
size_t UnitsBeforeNul(const Unit* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// A unit count: -1 takes the text and its NUL.
template <class Unit>
size_t UnitsWithNul(const Unit* text, int n) {
  return n == -1 ? UnitsBeforeNul(text) + 1 : static_cast<size_t>(n < 0 ? 0 : n);
}

// Continuation bytes among the n bytes at p, eight at a time.
size_t CountContinuationBytes(const char* p, size_t n) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t count = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    // memcpy lets the eight bytes start at any address. The shift below brings each byte's bit 6
    // under its bit 7, and the mask drops what spilled over from the neighbour. For C3 A9, C3 has
    // both bits set and is not counted, A9 has only bit 7 and is. Byte order does not matter to a
    // count of bits.
    std::memcpy(&word, p + i, sizeof word);
    // Bit 7 set and bit 6 clear: 10xxxxxx.
    count += static_cast<size_t>(__builtin_popcountll(word & ~(word << 1) & kHighBits));
  }
  for (; i < n; ++i) count += utf8::IsContinuation(static_cast<unsigned char>(p[i])) ? 1 : 0;
  return count;
}

// A value that UTF-16 cannot carry becomes '?' on the way from UTF-8.
uint32_t Utf16Representable(uint32_t codePoint) {
  // Only values above the limit are replaced; a surrogate value on its own is below it and goes
  // through unchanged.
  return codePoint <= utf8::kMaxCodePoint ? codePoint : utf8::kQuestionMark;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

uint32_t CombineSurrogates(uint32_t high, uint32_t low) {
  // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Both
  // arguments must already be known to be surrogates of the right kind.
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Units of one character in UTF-16.
int Utf16Width(uint32_t c) { return c > 0xFFFF && c <= utf8::kMaxCodePoint ? 2 : 1; }

// Of the basic plane (a function, so that a 16-bit wchar_t's unit, always
// of it, is tested without a comparison the compiler finds always true).
bool InBasicPlane(uint32_t c) { return c <= 0xFFFF; }

int WriteUtf16(uint32_t c, unsigned short* out) {
  if (Utf16Width(c) == 2) {
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition. For
    // 0x1F600, c >> 10 is 0x7D, giving D83D, and the low ten bits 0x200 give DE00.
    out[0] = static_cast<unsigned short>(0xD7C0 + (c >> 10));
    out[1] = static_cast<unsigned short>(0xDC00 | (c & 0x3FF));
    return 2;
  }
  // A value too large even for a pair is written as the single unit 0xFFFF.
  out[0] = static_cast<unsigned short>(c <= 0xFFFF ? c : 0xFFFF);
  return 1;
}

// The character that starts at units[i] of n, and how many units it takes.
uint32_t ReadUtf16(const unsigned short* units, size_t i, size_t n, size_t* width) {
  const uint32_t unit = units[i];
  // The test on i + 1 comes before the next unit is read, so a high surrogate at the end of the
  // run does not read past it. An unpaired surrogate is returned as its own value with width 1, so
  // a loop on the width moves on.
  if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
    *width = 2;
    return CombineSurrogates(unit, units[i + 1]);
  }
  *width = 1;
  return unit;
}

// The platform's wide characters: one code point each on Linux (UTF-32),
// UTF-16 units on Windows, where a character above U+FFFF takes a pair.
#ifdef _WIN32
int WideWidth(uint32_t c) { return Utf16Width(c); }
int WriteWide(uint32_t c, wchar_t* out) {
  unsigned short units[2] = {};
  const int width = WriteUtf16(c, units);
  for (int k = 0; k < width; ++k) out[k] = static_cast<wchar_t>(units[k]);
  return width;
}
uint32_t ReadWide(const wchar_t* wide, size_t i, size_t n, size_t* width) {
  const uint32_t unit = static_cast<uint16_t>(wide[i]);
  // The casts to 16 bits keep the unit's value within 0 to 0xFFFF before the surrogate tests.
  if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(static_cast<uint16_t>(wide[i + 1]))) {
    *width = 2;
    return CombineSurrogates(unit, static_cast<uint16_t>(wide[i + 1]));
  }
  *width = 1;
  return unit;
}
#else
int WideWidth(uint32_t) { return 1; }
int WriteWide(uint32_t c, wchar_t* out) {
  out[0] = static_cast<wchar_t>(c);
  return 1;
}
uint32_t ReadWide(const wchar_t* wide, size_t i, size_t, size_t* width) {
  *width = 1;
  return static_cast<uint32_t>(wide[i]);
}
#endif

// A count too large for an int is reported as 0, not as INT_MAX, so callers see it as they see a
// failure.
int ClampToInt(size_t count) { return count > INT_MAX ? 0 : static_cast<int>(count); }

// Asked again at each call, so a change of the current code page applies to the next conversion.
UINT HostCodePage() { return static_cast<UINT>(STR_nGetCurrentCodePage()); }

void ZeroFill(char* out, size_t from, size_t size) {
  if (from < size) std::memset(out + from, 0, size - from);
}

// What the code-page paths through UTF-8 share: nothing is done without
// room; a null text leaves the area zero-filled; n < 0 is up to the NUL.
// False when there is nothing to convert.
bool bStartFilling(const char* text, int n, char* out, int size, size_t* length) {
  // On a false return *length is not set, and callers leave at once with 0.
  if (out == nullptr || size < 1) return false;
  if (text == nullptr) {
    ZeroFill(out, 0, static_cast<size_t>(size));
    return false;
  }
  *length = n < 0 ? std::strlen(text) : static_cast<size_t>(n);
  return true;
}

}  // namespace

// --- UTF-8 scanning and decoding -----------------------------------------

const char* UTF8next(const char* p) {
  uint32_t length = utf8::AnnouncedLength(*Bytes(p));
  // A byte that cannot start a sequence takes up to five continuation bytes with it, so a
  // malformed run is passed as one character.
  if (length == 0) length = 6;
  const char* q = p + 1;
  // A NUL is not a continuation byte, so a sequence cut short by the end of the text stops there.
  // Three announced bytes of which only two are present, followed by 'A', advance by two. The
  // first byte is skipped unconditionally: callers test for the NUL themselves.
  for (uint32_t i = 1; i < length && utf8::IsContinuation(static_cast<unsigned char>(*q)); ++i) ++q;
  return q;
}

char* UTF8next(char* p) { return const_cast<char*>(UTF8next(static_cast<const char*>(p))); }

int UTF8Len(const char* p) { return static_cast<int>(UTF8next(p) - p); }

int UTF8ToWideLen(const char* text) {
  if (text == nullptr) return 0;
  int count = 0;
  // Counts characters, not wchar_t units: one that needs a surrogate pair on Windows still counts
  // once.
  for (const char* p = text; *p != '\0'; p = UTF8next(p)) ++count;
  return count;
}

size_t StrLenUTF8(const char* text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(text);
  // Each byte that is not a continuation byte is taken as the start of a character. On malformed
  // text this can differ from UTF8ToWideLen: a lone 0x80 counts 0 here and 1 there.
  return n - CountContinuationBytes(text, n);
}

size_t StrNLenUTF8(const char* text, size_t n) {
  if (text == nullptr) return 0;
  // A character whose first byte lies within n is counted even if n cuts off its remaining bytes.
  const size_t length = strnlen(text, n);
  return length - CountContinuationBytes(text, length);
}

unsigned UTF8_GetNext(const char** cursor) {
  // With SIZE_MAX as the limit the decoder has no bound but the text itself, so the text must be
  // terminated and the caller must check for its end before calling.
  const utf8::Step step = utf8::Decode(Bytes(*cursor), SIZE_MAX, Rule::Lenient);
  *cursor += step.length;
  return step.codePoint;
}

unsigned UTF8_GetNext(const char** cursor, int* remaining) {
  const unsigned char* p = Bytes(*cursor);
  // The byte is read only when something remains. A sequence announcing more bytes than remain
  // gives '?' and sets *remaining to 0 without moving the cursor, so a loop must test *remaining
  // and not the cursor.
  const uint32_t announced = *remaining > 0 ? utf8::AnnouncedLength(*p) : 1;
  if (*remaining <= 0 || announced > static_cast<uint32_t>(*remaining)) {
    *remaining = 0;
    return utf8::kQuestionMark;
  }
  const utf8::Step step = utf8::Decode(p, static_cast<size_t>(*remaining), Rule::Lenient);
  *cursor += step.length;
  *remaining -= static_cast<int>(step.length);
  return step.codePoint;
}

unsigned UTF8ToUTF32(const char* text) {
  if (text == nullptr) return 0;
  return utf8::Decode(Bytes(text), SIZE_MAX, Rule::Lenient).codePoint;
}

unsigned UTF8FirstChar(const char* text, int* n) {
  // Distinct from 0, which is the valid result for a NUL character. *n goes in as the bytes
  // available and comes out as the bytes used, or 0 whenever this value is returned.
  constexpr unsigned kNone = 0xFFFFFFFF;
  if (text == nullptr || *n <= 0) {
    *n = 0;
    return kNone;
  }
  const unsigned char* p = Bytes(text);
  uint32_t length;
  if (p[0] < 0x80) {
    length = 1;
  } else if (p[0] >= 0xC2 && p[0] < 0xE0) {
    length = 2;
  } else if (p[0] >= 0xE0 && p[0] < 0xF0) {
    length = 3;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF7) {
    length = 4;
  } else {
    *n = 0;
    return kNone;
  }
  if (static_cast<uint32_t>(*n) < length) {
    // Only what is there is looked at: the missing bytes fail the decoding.
    *n = 0;
    return kNone;
  }
  // The decoder is given exactly the announced length, so a valid result has used those bytes and
  // *n can be set from it.
  const utf8::Step step = utf8::Decode(p, length, Rule::Lenient);
  if (!step.valid) {
    *n = 0;
    return kNone;
  }
  *n = static_cast<int>(length);
  return step.codePoint;
}

BOOL UTF8Valide(const char* text, int n) {
  // A null text is valid only as a run of zero bytes; with -1 it is refused.
  if (text == nullptr) return n == 0;
  if (n == 0 || n < -1) return 1;
  const unsigned char* p = Bytes(text);
  const size_t end = n == -1 ? SIZE_MAX : static_cast<size_t>(n);
  // A NUL ends the check even before n bytes, so whatever follows it is not examined. With n = -1
  // the NUL is the only end.
  for (size_t i = 0; i < end && p[i] != 0;) {
    uint32_t length;
    if (p[i] < 0x80) {
      length = 1;
    } else if (p[i] >= 0xC2 && p[i] <= 0xDF) {
      length = 2;
    } else if ((p[i] & 0xF0) == 0xE0) {
      length = 3;
    } else if ((p[i] & 0xF8) == 0xF0) {
      length = 4;
    } else {
      return 0;
    }
    // A sequence cut by the end of the run is invalid, and this must be tested before decoding so
    // that no byte beyond n is read.
    if (end - i < length) return 0;
    // The lenient decoder checks the continuation bytes (stopping at a NUL)
    // and refuses overlong forms.
    if (!utf8::Decode(p + i, length, Rule::Lenient).valid) return 0;
    i += length;
  }
  return 1;
}

void UTF8ToWide(wchar_t* out, int size, const char* text) {
  if (out == nullptr || size < 1) return;
  int written = 0;
  if (text != nullptr) {
    const unsigned char* p = Bytes(text);
    while (*p != 0) {
      const utf8::Step step = utf8::Decode(p, SIZE_MAX, Rule::Lenient);
      const uint32_t c = Utf16Representable(step.codePoint);
      // One unit is held back for the NUL, and a pair is never split: with 16-bit units and size
      // 2, U+1F600 needs two units where one is free, so the result is empty.
      if (WideWidth(c) > size - 1 - written) break;
      // A 32-bit wchar_t can hold the decoded value as it is; the '?' replacement is only for
      // 16-bit units.
      written += WriteWide(sizeof(wchar_t) == 4 ? step.codePoint : c, out + written);
      p += step.length;
    }
  }
  out[written] = L'\0';
}

int nUTF8ToWide(wchar_t* out, int size, const char* text, int n) {
  if (out == nullptr || text == nullptr || size <= 0) return 0;
  const unsigned char* p = Bytes(text);
  // No NUL is added to the result: it is there only if the run contained one and it fitted. A NUL
  // inside an explicit count is converted like other characters and does not stop the loop.
  const size_t end = BytesWithNul(text, n);
  int written = 0;
  for (size_t i = 0; i < end;) {
    const utf8::Step step = utf8::Decode(p + i, end - i, Rule::Lenient);
    const uint32_t c = Utf16Representable(step.codePoint);
    if (WideWidth(c) > size - written) break;
    written += WriteWide(sizeof(wchar_t) == 4 ? step.codePoint : c, out + written);
    i += step.length;
  }
  return written;
}

int UTF8ToUTF16Len(const char* text, int n) {
  if (text == nullptr) return 0;
  const unsigned char* p = Bytes(text);
  const size_t end = BytesWithNul(text, n);
  size_t units = 0;
  for (size_t i = 0; i < end;) {
    const utf8::Step step = utf8::Decode(p + i, end - i, Rule::Lenient);
    // Decoding and replacement are the same as in UTF8ToUTF16, so for the same text and n this is
    // the number of units that function needs.
    units += static_cast<size_t>(Utf16Width(Utf16Representable(step.codePoint)));
    i += step.length;
  }
  return ClampToInt(units);
}

int UTF8ToUTF16(unsigned short* out, int size, const char* text, int n) {
  if (out == nullptr || text == nullptr || size <= 0) return 0;
  const unsigned char* p = Bytes(text);
  const size_t end = BytesWithNul(text, n);
  int written = 0;
  for (size_t i = 0; i < end;) {
    const utf8::Step step = utf8::Decode(p + i, end - i, Rule::Lenient);
    const uint32_t c = Utf16Representable(step.codePoint);
    // Compared as what is left, size - written, which stays at 0 or more because nothing is
    // written beyond size.
    if (Utf16Width(c) > size - written) break;
    written += WriteUtf16(c, out + written);
    i += step.length;
  }
  return written;
}

// --- UTF-8 encoding and sizes --------------------------------------------

size_t UTF8ByteLen(const wchar_t* wide) {
  if (wide == nullptr) return 0;
  const size_t n = UnitsBeforeNul(wide);
  size_t bytes = 0;
  // ReadWide sets width before the loop's increment uses it, so a surrogate pair on Windows is
  // measured once, as one character.
  for (size_t i = 0, width = 1; i < n; i += width) bytes += utf8::EncodedLength(ReadWide(wide, i, n, &width));
  return bytes;
}

size_t UTF8ByteLenTotal(const wchar_t* wide, int n) {
  if (wide == nullptr || n < 1) return 0;
  // At most n units, the NUL included when it comes first.
  size_t count = 0;
  // The increment inside the test counts the NUL before stopping at it: "ab" gives 3 for n = 10
  // and 2 for n = 2.
  while (count < static_cast<size_t>(n) && wide[count++] != L'\0') {
  }
  size_t bytes = 0;
  for (size_t i = 0, width = 1; i < count; i += width) bytes += utf8::EncodedLength(ReadWide(wide, i, count, &width));
  return bytes;
}

int UTF32ToUTF8(unsigned codePoint, char* out) {
  const uint32_t length = utf8::Encode(codePoint, out);
  // The area needs one byte more than the encoded character; the returned length leaves this NUL
  // out.
  out[length] = '\0';
  return static_cast<int>(length);
}

void WideToUTF8(char* out, const wchar_t* wide) {
  if (wide == nullptr) return;
  const size_t n = UnitsBeforeNul(wide);
  // Nothing limits the writing: out must hold UTF8ByteLen(wide) + 1 bytes. A null wide text leaves
  // out untouched, without even a NUL, whereas the sized form below writes an empty text.
  for (size_t i = 0, width = 1; i < n; i += width) out += utf8::Encode(ReadWide(wide, i, n, &width), out);
  *out = '\0';
}

void WideToUTF8(char* out, int size, const wchar_t* wide) {
  if (out == nullptr || size < 1) return;
  int written = 0;
  if (wide != nullptr) {
    const size_t n = UnitsBeforeNul(wide);
    for (size_t i = 0, width = 1; i < n; i += width) {
      const uint32_t c = ReadWide(wide, i, n, &width);
      // With size 4, "a" and "é" take the three bytes before the NUL, and a further character
      // stops the loop instead of being cut.
      if (static_cast<int>(utf8::EncodedLength(c)) > size - 1 - written) break;
      written += static_cast<int>(utf8::Encode(c, out + written));
    }
  }
  out[written] = '\0';
}

int nWideToUTF8(char* out, int size, const wchar_t* wide, int n) {
  if (out == nullptr || wide == nullptr || size <= 0) return 0;
  const size_t count = UnitsWithNul(wide, n);
  int written = 0;
  for (size_t i = 0, width = 1; i < count; i += width) {
    const uint32_t c = ReadWide(wide, i, count, &width);
    // The whole area may be used, with no byte kept for a NUL, so callers go by the returned
    // count.
    if (static_cast<int>(utf8::EncodedLength(c)) > size - written) break;
    written += static_cast<int>(utf8::Encode(c, out + written));
  }
  return written;
}

int UTF16ToUtf8(const unsigned short* units, int n, char* out, int size) {
  if (units == nullptr) return 0;
  const size_t count = UnitsWithNul(units, n);
  // Without an output area the full size in bytes is worked out and returned, for a caller that
  // then allocates it.
  const bool counting = out == nullptr || size <= 0;
  size_t written = 0;
  for (size_t i = 0; i < count;) {
    size_t width;
    const uint32_t c = ReadUtf16(units, i, count, &width);
    const uint32_t length = utf8::EncodedLength(c);
    if (counting) {
      written += length;
    } else {
      if (length > static_cast<size_t>(size) - written) break;
      written += utf8::Encode(c, out + written);
    }
    i += width;
  }
  return ClampToInt(written);
}

// --- UTF-16, UTF-32 and wide characters ------------------------------------

namespace {

template <class From, class To>
int CopyUnits(const From* text, int n, To* out, int size) {
  if (text == nullptr || size < 0) return 0;
  const size_t count = UnitsWithNul(text, n);
  // A size of 0 or a null area asks for the full count, NUL included when n is -1.
  if (size == 0 || out == nullptr) return ClampToInt(count);
  const size_t copied = count < static_cast<size_t>(size) ? count : static_cast<size_t>(size);
  static_assert(sizeof(From) == sizeof(To));
  // memmove allows the two areas to overlap. The assertion above makes the byte count right for
  // both unit types.
  std::memmove(out, text, copied * sizeof(To));
  return ClampToInt(copied);
}

}  // namespace

int UTF16ToWideChar(const unsigned short* units, int n, wchar_t* out, int size) {
#ifdef _WIN32
  // The platform's wide characters are UTF-16 units already.
  return CopyUnits(units, n, out, size);
#endif
  if (units == nullptr || size < 0) return 0;
  const size_t count = UnitsWithNul(units, n);
  // The units that the characters written take, counted first so that the
  // characters can then be written from the last to the first: a character
  // never lands on a unit still to be read, which makes widening in place
  // possible. Bytes are moved with memcpy because both views share memory.
  size_t characters = 0;
  size_t end = 0;
  // A size above 0 limits the characters even when out is null; only a size of 0 counts the whole
  // run.
  while (end < count && (size == 0 || characters < static_cast<size_t>(size))) {
    size_t width;
    ReadUtf16(units, end, count, &width);
    end += width;
    ++characters;
  }
  if (size == 0 || out == nullptr) return ClampToInt(characters);
  const auto* source = reinterpret_cast<const unsigned char*>(units);
  auto* target = reinterpret_cast<unsigned char*>(out);
  size_t i = end;
  // The k characters before this one take at most 2k units, and this one is written from the place
  // of unit 2k, so unread units stay intact in place. For 'a' D83D DE00, k = 1 reads both
  // surrogates and writes 0x1F600 over units 2 and 3, then k = 0 writes 'a' over units 0 and 1.
  for (size_t k = characters; k-- > 0;) {
    unsigned short last;
    std::memcpy(&last, source + (i - 1) * 2, 2);
    uint32_t c = last;
    i -= 1;
    if (IsLowSurrogate(last) && i > 0) {
      // A low unit right after a high one is always the end of a pair, read
      // backwards as forwards.
      unsigned short before;
      std::memcpy(&before, source + (i - 1) * 2, 2);
      if (IsHighSurrogate(before)) {
        c = CombineSurrogates(before, last);
        i -= 1;
      }
    }
    const auto wide = static_cast<wchar_t>(c);
    std::memcpy(target + k * sizeof(wchar_t), &wide, sizeof wide);
  }
  return ClampToInt(characters);
}

int WideCharToUTF16(const wchar_t* wide, int n, unsigned short* out, int size) {
  static const wchar_t kEmpty[1] = {L'\0'};
#ifdef _WIN32
  if (size < 0) return 0;
  if (wide == nullptr) {
    if (n != -1) return 0;
    wide = kEmpty;
  }
  return CopyUnits(wide, n, out, size);
#endif
  if (size < 0) return 0;
  if (wide == nullptr) {
    // A null text with -1 stands for an empty one and yields its NUL, a count of 1; with an
    // explicit count it yields 0.
    if (n != -1) return 0;
    wide = kEmpty;
  }
  const size_t count = UnitsWithNul(wide, n);
  size_t written = 0;
  size_t i = 0;
  if (size != 0 && out != nullptr) {
    // A character of the basic plane is one unit, its own value.
    const auto room = static_cast<size_t>(size);
    // Stops at the first character needing a pair, or when the room is used up; the loop below
    // goes on from the same i and written. When only counting, this is skipped and i is still 0.
    while (i < count && written < room && InBasicPlane(static_cast<uint32_t>(wide[i])))
      out[written++] = static_cast<unsigned short>(wide[i++]);
  }
  for (; i < count; ++i) {
    const auto c = static_cast<uint32_t>(wide[i]);
    if (size == 0 || out == nullptr) {
      written += static_cast<size_t>(Utf16Width(c));
      continue;
    }
    // If the loop above filled the area, no room is left, and even a one-unit character ends the
    // conversion here.
    if (static_cast<size_t>(Utf16Width(c)) > static_cast<size_t>(size) - written) break;
    written += static_cast<size_t>(WriteUtf16(c, out + written));
  }
  return ClampToInt(written);
}

#ifdef _WIN32
int UTF32ToWideChar(const uint32_t* text, int n, wchar_t* out, int size) {
  if (text == nullptr || size < 0) return 0;
  const size_t count = UnitsWithNul(text, n);
  const bool counting = size == 0 || out == nullptr;
  size_t written = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = Utf16Representable(text[i]);
    const auto width = static_cast<size_t>(WideWidth(c));
    // Room is tested only when writing; when counting, written may exceed size, and the
    // subtraction would wrap.
    if (!counting && width > static_cast<size_t>(size) - written) break;
    written += counting ? width : static_cast<size_t>(WriteWide(c, out + written));
  }
  return ClampToInt(written);
}

int WideCharToUTF32(const wchar_t* text, int n, uint32_t* out, int size) {
  if (text == nullptr || size < 0) return 0;
  const size_t count = UnitsWithNul(text, n);
  const bool counting = size == 0 || out == nullptr;
  size_t written = 0;
  for (size_t i = 0, width = 1; i < count; i += width) {
    const uint32_t c = ReadWide(text, i, count, &width);
    if (!counting) {
      // Each character takes one output element whatever its width in the source, so room is
      // tested in characters.
      if (written == static_cast<size_t>(size)) break;
      out[written] = c;
    }
    ++written;
  }
  return ClampToInt(written);
}
#else
// Both sides have 32-bit units here, so values are copied unchanged, including those outside the
// Unicode range.
int UTF32ToWideChar(const uint32_t* text, int n, wchar_t* out, int size) { return CopyUnits(text, n, out, size); }

int WideCharToUTF32(const wchar_t* text, int n, uint32_t* out, int size) { return CopyUnits(text, n, out, size); }
#endif

size_t XALIGN_utf16len(const unsigned short* units) { return units == nullptr ? 0 : UnitsBeforeNul(units); }

size_t utf16nlen(const unsigned short* units, int max) {
  if (units == nullptr || max < 1) return 0;
  size_t length = 0;
  while (length < static_cast<size_t>(max) && units[length] != 0) ++length;
  return length;
}

unsigned short* utf16ncpy(unsigned short* out, const unsigned short* units, size_t n) {
  // Neither a NUL nor padding follows the units copied: what out held after them stays.
  for (size_t i = 0; i < n && units[i] != 0; ++i) out[i] = units[i];
  return out;
}

int utf16nicmp(const unsigned short* a, const unsigned short* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Case is folded unit by unit by the current C locale, so the halves of a surrogate pair are
    // compared separately.
    const auto ca = static_cast<int>(std::towlower(a[i]));
    const auto cb = static_cast<int>(std::towlower(b[i]));
    if (ca != cb) return ca - cb;
    // Both texts end here together. If only one had ended, the difference above would already have
    // been returned.
    if (ca == 0) return 0;
  }
  return 0;
}

const unsigned short* utf16niutf16(const unsigned short* text, const unsigned short* word, size_t n) {
  const size_t wordLength = XALIGN_utf16len(word);
  if (wordLength == 0) return text;
  // The word must fit within the n units: with n = 5 and a word of 3, starts 0 to 2 are tried. A
  // text that ends sooner is not read beyond its NUL, as the comparison stops on the mismatch
  // there.
  for (size_t start = 0; start + wordLength <= n && text[start] != 0; ++start) {
    if (utf16nicmp(text + start, word, wordLength) == 0) return text + start;
  }
  return nullptr;
}

// --- Code-page text through Unicode ----------------------------------------

int MultiByteToUTF8(UINT codepage, const char* text, int n, char* out, int size, DWORD flags) {
  size_t length;
  if (!bStartFilling(text, n, out, size, &length)) return 0;
  const auto room = static_cast<size_t>(size);
  if (codepage == 65001) {
    // UTF-8 input is copied without being checked, up to its NUL, and a cut may fall inside a
    // character. room is at least 1 here, so room - 1 cannot wrap.
    const size_t copied = strnlen(text, length < room - 1 ? length : room - 1);
    std::memcpy(out, text, copied);
    out[copied] = '\0';
    out[room - 1] = '\0';
    return static_cast<int>(copied);
  }
  int written = 0;
  // The wide conversion takes an int count; a longer text converts nothing and leaves the area
  // zero-filled.
  if (length > 0 && length <= INT_MAX) {
    const CWideFromCodePage wide(codepage, flags, text, static_cast<int>(length));
    written = nWideToUTF8(out, size, wide.pszGet(), wide.nGetCount());
  }
  // The bytes after the result are cleared. A result that fills the area has no NUL after it, so
  // the returned count is what marks its end.
  ZeroFill(out, static_cast<size_t>(written), room);
  return written;
}

int UTF8ToMultiByte(UINT codepage, const char* text, int n, char* out, int size, DWORD,
                    const char* defaultText, BOOL* usedDefault) {
  // Set before any early return, so the caller can read it whatever the outcome.
  if (usedDefault != nullptr) *usedDefault = 0;
  size_t length;
  if (!bStartFilling(text, n, out, size, &length)) return 0;
  const auto room = static_cast<size_t>(size);
  size_t written = 0;
  if (codepage == 65001) {
    written = length;
    if (length >= room) {
      // Cut on a whole sequence: a character cut in two would decode as '?'.
      written = room - 1;
      // text[written] is the first byte left out; if it is a continuation byte, the cut is inside
      // a character. For "aé€" (61 C3 A9 E2 82 AC) and room 5, the cut moves from 4, on 82, to 3,
      // on E2, and "aé" is kept.
      for (int back = 0; back < 3 && written > 0 && utf8::IsContinuation(Bytes(text)[written]); ++back) {
        --written;
      }
      // Still on a continuation byte after three steps, or at the start of the text, there is no
      // whole sequence to keep, so the plain cut is restored.
      if (utf8::IsContinuation(Bytes(text)[written])) written = room - 1;
    }
    std::memcpy(out, text, written);
  } else if (length > 0 && length <= INT_MAX) {
    // One wide unit for each byte is enough: a character needing two units takes at least four
    // bytes in UTF-8. If the memory cannot be had, the result is 0 and the area is zero-filled.
    CScratchBuffer<wchar_t> wide(length);
    if (wide.pGet() != nullptr) {
      const int characters = nUTF8ToWide(wide.pGet(), static_cast<int>(length), text, static_cast<int>(length));
      written = static_cast<size_t>(WideCharToMultiByteWhileFits(codepage, wide.pGet(),
                                                                  static_cast<size_t>(characters), out, room,
                                                                  defaultText, usedDefault));
    }
  }
  ZeroFill(out, written, room);
  return static_cast<int>(written);
}

int MultiByteToUTF8_CurrentCharset(const char* text, int n, char* out, int size, DWORD flags) {
  return MultiByteToUTF8(HostCodePage(), text, n, out, size, flags);
}

int UTF8ToMultiByte_CurrentCharset(const char* text, int n, char* out, int size, DWORD flags) {
  return UTF8ToMultiByte(HostCodePage(), text, n, out, size, flags, nullptr, nullptr);
}

int MultiByteToUTF16(UINT codepage, DWORD flags, const char* text, int n, unsigned short* out, int size) {
  // Here n goes to the wide conversion as it is, without the bStartFilling rules, and the output
  // area is not zero-filled.
  const CWideFromCodePage wide(codepage, flags, text, n);
  if (wide.nGetCount() == 0) return 0;
  return WideCharToUTF16(wide.pszGet(), wide.nGetCount(), out, size);
}

int MultiByteToUTF16_CurrentCharset(const char* text, int n, unsigned short* out, int size, DWORD flags) {
  return MultiByteToUTF16(HostCodePage(), flags, text, n, out, size);
}

int UTF16ToMultiByte(UINT codepage, DWORD flags, const unsigned short* units, int n, char* out, int size,
                     const char* defaultText, BOOL* usedDefault) {
  if (usedDefault != nullptr) *usedDefault = 0;
  // A first pass only counts, so the temporary text has the exact size; the second must give the
  // same count. With n = -1 the NUL is one of these characters and is converted with them.
  const int characters = UTF16ToWideChar(units, n, nullptr, 0);
  if (characters <= 0) return 0;
  CScratchBuffer<wchar_t> wide(static_cast<size_t>(characters));
  if (wide.pGet() == nullptr || UTF16ToWideChar(units, n, wide.pGet(), characters) != characters) return 0;
  return WideCharToMultiByte(codepage, flags, wide.pGet(), characters, out, size, defaultText, usedDefault);
}

void WideCharToANSI(char* out, int size, const wchar_t* wide) {
  if (out == nullptr || size < 1) return;
  int i = 0;
  if (wide != nullptr) {
    // Keeps the low byte of each character, without any code page: U+00E9 becomes E9, but U+20AC
    // becomes AC.
    for (; i < size - 1 && wide[i] != L'\0'; ++i) out[i] = static_cast<char>(wide[i] & 0xFF);
  }
  out[i] = '\0';
}

void ANSIToWideChar(wchar_t* out, int size, const char* text) {
  if (out == nullptr || size < 1) return;
  int i = 0;
  if (text != nullptr) {
    // Without the step through unsigned char, a signed byte E9 would be sign-extended instead of
    // giving U+00E9. Byte 0x80 gives U+0080, whatever the code page.
    for (; i < size - 1 && text[i] != '\0'; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  out[i] = L'\0';
}

// --- Wide text at any byte address ----------------------------------------

namespace {

wchar_t ReadWideAt(const unsigned char* p, size_t index) {
  wchar_t c;
  // Copying the bytes avoids reading a wchar_t through a misaligned pointer, which the language
  // does not allow.
  std::memcpy(&c, p + index * sizeof(wchar_t), sizeof c);
  return c;
}

bool IsAligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % alignof(wchar_t) == 0; }

}  // namespace

size_t __UNALIGNED__UNICODE__STRLEN__(const wchar_t* p) {
  // The library function needs an aligned text; other addresses take the slower loop.
  if (IsAligned(p)) return std::wcslen(p);
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  size_t length = 0;
  while (ReadWideAt(bytes, length) != L'\0') ++length;
  return length;
}

wchar_t* __UNALIGNED__UNICODE__STRNCPY__(wchar_t* out, const wchar_t* p, size_t n) {
  const auto* source = reinterpret_cast<const unsigned char*>(p);
  auto* target = reinterpret_cast<unsigned char*>(out);
  size_t i = 0;
  for (; i < n; ++i) {
    const wchar_t c = ReadWideAt(source, i);
    if (c == L'\0') break;
    std::memcpy(target + i * sizeof(wchar_t), &c, sizeof c);
  }
  // As with wcsncpy, the rest of the n characters is zeroed, and a text of n characters or more
  // gets no NUL.
  if (i < n) std::memset(target + i * sizeof(wchar_t), 0, (n - i) * sizeof(wchar_t));
  return out;
}

wchar_t* __UNALIGNED__UNICODE__STRCPY__(wchar_t* out, const wchar_t* p) {
  const size_t length = __UNALIGNED__UNICODE__STRLEN__(p);
  // The length is measured before anything is written and memmove copies the NUL too, so the areas
  // may overlap.
  std::memmove(reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(p),
               (length + 1) * sizeof(wchar_t));
  return out;
}
