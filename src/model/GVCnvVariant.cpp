#include "model/GVCnvVariant.h"

#include <ov/IGVItemDescription.h>
#include <ov/Windows1252.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyDump.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTexts.h"
#include "hostvalues/datetime.h"
#include "model/GVDecimalBytes.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemType.h"
#include "runtime/KSBIN.h"
#include "runtime/STR.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "runtime/Utf8Sequence.h"
#include "runtime/XErrorModule76.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"

namespace {

// The site of a value read from the server that its item cannot hold.
constexpr int kSiteLongerThanItem = 7;

size_t WideLength(const wchar_t* text, unsigned long n) {
  if (text == nullptr) return 0;
  return n == CGVConvertVariant::kToTerminator ? std::wcslen(text) : n;
}

// The length of the run of ASCII bytes that starts `bytes`, found eight
// bytes at a time.
size_t AsciiRun(const unsigned char* bytes, size_t n) {
  size_t i = 0;
  for (uint64_t word; i + 8 <= n; i += 8) {
    std::memcpy(&word, bytes + i, sizeof word);
    const uint64_t high = word & 0x8080808080808080ull;
    if (high == 0) continue;
    // The first byte with its high bit set.
    if constexpr (std::endian::native == std::endian::little)
      return i + static_cast<size_t>(std::countr_zero(high) >> 3);
    break;
  }
  if (i < n && n >= 8) {
    // The last eight bytes, read whole: those before `i` are known ASCII.
    uint64_t word;
    std::memcpy(&word, bytes + n - 8, sizeof word);
    const uint64_t high = word & 0x8080808080808080ull;
    if (high == 0) return n;
    if constexpr (std::endian::native == std::endian::little)
      return n - 8 + static_cast<size_t>(std::countr_zero(high) >> 3);
  }
  if (n >= 4 && n < 8) {
    // A short text: its first and last four bytes.
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + n - 4, sizeof last);
    if (((first | last) & 0x80808080u) == 0) return n;
  }
  while (i < n && bytes[i] < 0x80) ++i;
  return i;
}

// Whether the `n` bytes at `bytes` are all ASCII: a text of a block and
// more sixteen bytes at a time (the last block the text's last sixteen
// bytes), a shorter one by its run.
bool IsAscii(const unsigned char* bytes, size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n - 16));
    for (size_t i = 0; i + 16 < n; i += 16)
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
    return _mm_movemask_epi8(any) == 0;
  }
#endif
  return AsciiRun(bytes, n) == n;
}

// Well-formed UTF-8 (as code page 65001 reads it, sequence by sequence):
// its code points and the UTF-16 units they take. False for a text holding
// a sequence that is not well formed: the code page's converter decides
// what that gives.
bool MeasureUtf8(const unsigned char* bytes, size_t n, size_t* points, size_t* units) {
  // Runs of ASCII are counted whole: most texts are mostly ASCII.
  size_t i = 0;
  size_t counted = 0;
  size_t wide = 0;
  while (i < n) {
    if (bytes[i] < 0x80) {
      const size_t run = AsciiRun(bytes + i, n - i);
      counted += run;
      wide += run;
      i += run;
      continue;
    }
    const utf8::Step step = utf8::Decode(bytes + i, n - i, utf8::Rule::Strict);
    if (!step.valid) return false;
    ++counted;
    wide += step.codePoint > 0xFFFF ? 2 : 1;
    i += step.length;
  }
  *points = counted;
  *units = wide;
  return true;
}

// Each piece of a text MeasureUtf8 accepted, in order: its runs of ASCII
// through `run(bytes, count)`, its other code points through `put`.
template <typename Run, typename Put>
void ForEachPiece(const unsigned char* bytes, size_t n, Run run, Put put) {
  for (size_t i = 0; i < n;) {
    if (bytes[i] < 0x80) {
      const size_t count = AsciiRun(bytes + i, n - i);
      run(bytes + i, count);
      i += count;
      continue;
    }
    const utf8::Step step = utf8::Decode(bytes + i, n - i, utf8::Rule::Strict);
    put(step.codePoint);
    i += step.length;
  }
}

// Writes a code point as one UTF-16 unit or a surrogate pair through `unit`.
template <typename Unit>
void PutUtf16(uint32_t codePoint, Unit unit) {
  if (codePoint > 0xFFFF) {
    unit(0xD800 + ((codePoint - 0x10000) >> 10));
    unit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
  } else {
    unit(codePoint);
  }
}

// The eight bytes of `word` (least significant first) as eight units.
template <typename Unit>
void WidenWord(uint64_t word, Unit* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i units = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&word)), zero);
  if constexpr (sizeof(Unit) == 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
    return;
  } else if constexpr (sizeof(Unit) == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(units, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(units, zero));
    return;
  }
#endif
  for (size_t j = 0; j < 8; ++j) out[j] = static_cast<Unit>((word >> (8 * j)) & 0xFF);
}

// The bytes of `bytes` widened to units at `out` sixteen (or eight) at a
// time for as long as whole blocks are ASCII: the number of bytes done,
// each one unit written. The step from block to block is fixed, so the
// next block's read does not wait on the test of the one before. With
// `kWholeBlock` (room at `out` for `n` units), a block that is not all
// ASCII is widened whole too, and its ASCII bytes before the first other
// byte are counted done.
template <bool kWholeBlock, typename Unit>
size_t WidenAsciiBlocks(const unsigned char* bytes, size_t n, Unit* out) {
  size_t done = 0;
#if defined(__SSE2__)
  if constexpr (sizeof(Unit) == 2 || sizeof(Unit) == 4) {
    const __m128i zero = _mm_setzero_si128();
    for (; n - done >= 16; done += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
      const int other = _mm_movemask_epi8(block);
      if (!kWholeBlock && other != 0) break;
      const __m128i low = _mm_unpacklo_epi8(block, zero);
      const __m128i high = _mm_unpackhi_epi8(block, zero);
      auto* to = reinterpret_cast<__m128i*>(out + done);
      if constexpr (sizeof(Unit) == 2) {
        _mm_storeu_si128(to, low);
        _mm_storeu_si128(to + 1, high);
      } else {
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
      }
      if (kWholeBlock && other != 0)
        return done + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(other)));
    }
    return done;
  }
#endif
  for (uint64_t word; n - done >= 8; done += 8) {
    std::memcpy(&word, bytes + done, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
    WidenWord(word, out + done);
  }
  return done;
}

// A text of `n` ASCII bytes widened into exactly `n` units at `out`: whole
// blocks, then the last eight bytes' word (units already written are
// written again, the same). Inline: the short texts' reading runs it.
template <typename Unit>
[[gnu::always_inline]] inline void WidenAscii(const unsigned char* bytes, size_t n, Unit* out) {
  size_t done = WidenAsciiBlocks<false>(bytes, n, out);
  if (done == n) return;
  if (n < 8 || std::endian::native != std::endian::little) {
    for (; done < n; ++done) out[done] = static_cast<Unit>(bytes[done]);
    return;
  }
  uint64_t word;
  for (; n - done > 8; done += 8) {
    std::memcpy(&word, bytes + done, sizeof word);
    WidenWord(word, out + done);
  }
  std::memcpy(&word, bytes + n - 8, sizeof word);
  WidenWord(word, out + n - 8);
}

// Well-formed UTF-8 decoded in one pass into `out`, which has room for `n`
// units (the most that `n` bytes give, pairs included) and eight more that
// may be overwritten: the number written, or -1 at the first sequence that
// is not well formed. A unit of 16 bits takes a character above U+FFFF as a
// surrogate pair.
template <typename Unit>
long DecodeUtf8(const unsigned char* bytes, size_t n, Unit* out) {
  Unit* const start = out;
  size_t i = 0;
  while (i < n) {
    if (bytes[i] < 0x80) {
      if (n - i >= 16) {
        // Units written so far are never more than bytes read, so with the
        // slack a whole block read within the text also fits.
        const size_t block = WidenAsciiBlocks<true>(bytes + i, n - i, out);
        out += block;
        i += block;
        if (i == n) break;
        if (bytes[i] >= 0x80) continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8) {
          // Eight bytes at a time (the last ones from the text's last eight,
          // those already read shifted out); of a word that is not all
          // ASCII, the ASCII bytes before its first other byte.
          const size_t left = n - i;
          uint64_t word;
          if (left >= 8) {
            std::memcpy(&word, bytes + i, sizeof word);
          } else {
            std::memcpy(&word, bytes + n - 8, sizeof word);
            word >>= 8 * (8 - left);
          }
          const uint64_t high = word & 0x8080808080808080ull;
          size_t count = high == 0 ? 8 : static_cast<size_t>(std::countr_zero(high) >> 3);
          if (count > left) count = left;
          WidenWord(word, out);
          out += count;
          i += count;
          continue;
        }
      }
      *out++ = static_cast<Unit>(bytes[i++]);
      continue;
    }
    // A two-byte character (Latin, Greek, Cyrillic, ...: the most common
    // after ASCII): a first byte C2 to DF and one continuation byte, always
    // well formed, one unit. Any other sequence goes to the decoder.
    if (bytes[i] - 0xC2u <= 0xDFu - 0xC2u && n - i >= 2 && utf8::IsContinuation(bytes[i + 1])) {
      *out++ = static_cast<Unit>(((bytes[i] & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu));
      i += 2;
      continue;
    }
    const utf8::Step step = utf8::Decode(bytes + i, n - i, utf8::Rule::Strict);
    if (!step.valid) return -1;
    if constexpr (sizeof(Unit) == 4) {
      *out++ = static_cast<Unit>(step.codePoint);
    } else {
      PutUtf16(step.codePoint, [&out](uint32_t unit) { *out++ = static_cast<Unit>(unit); });
    }
    i += step.length;
  }
  return out - start;
}

// Room beyond a text's units that DecodeUtf8 may overwrite.
constexpr size_t kDecodeSlack = 8;

// A text of at most this many bytes is decoded on the stack, then copied.
constexpr size_t kShortText = 64;
// The longest text written into a record's item through a decoding on the
// stack (the item's bytes are only written once the whole text is read).
constexpr size_t kStackUnits = 512;

// The longest text DecodeShortUtf8 reads, and the units it may write at
// `out` (a run widened whole from the last character read).
constexpr size_t kPaddedText = 32;
constexpr size_t kPaddedUnits = 2 * kPaddedText;

#if defined(__SSE2__)
// A text of at most kPaddedText bytes copied into zeroed room of twice
// that: its first and last pieces (of 16, 8 or 4 bytes), which cover it.
[[gnu::always_inline]] inline void PadShortText(const unsigned char* bytes, size_t n, unsigned char* padded) {
  if (n >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(padded),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(padded + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n - 16)));
  } else if (n >= 8) {
    std::memcpy(padded, bytes, 8);
    std::memcpy(padded + n - 8, bytes + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(padded, bytes, 4);
    std::memcpy(padded + n - 4, bytes + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) padded[i] = bytes[i];
  }
}
#endif

// A text of at most kPaddedText bytes of ASCII and two-byte characters
// (Latin, Greek, Cyrillic, ...: the most common short texts) into UTF-16
// units at `out`, which has room for kPaddedUnits: the number of units, the
// same as DecodeUtf8 gives; -1 for a text holding any other sequence (a
// character of three or four bytes, a sequence not well formed), which
// DecodeUtf8 then reads from its start. The text is copied into zeroed room first, so that
// the bytes that are not ASCII are found by one look at the whole text, and
// each run of ASCII between them is widened whole by blocks, however short.
long DecodeShortUtf8(const unsigned char* bytes, size_t n, uint16_t* out) {
#if defined(__SSE2__)
  alignas(16) unsigned char padded[2 * kPaddedText] = {};
  PadShortText(bytes, n, padded);
  const __m128i zero = _mm_setzero_si128();
  // A bit for each byte that is not ASCII (none past the text: zeros).
  uint64_t other =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(padded)))) |
      static_cast<uint64_t>(static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(padded + 16)))))
          << 16;
  uint16_t* to = out;
  size_t i = 0;
  for (;;) {
    // The run from `i` widened whole: 32 units, of which those past the
    // run are written again by what follows it (or lie past the text).
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + i + 16));
    auto* units = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(units, _mm_unpacklo_epi8(first, zero));
    _mm_storeu_si128(units + 1, _mm_unpackhi_epi8(first, zero));
    _mm_storeu_si128(units + 2, _mm_unpacklo_epi8(second, zero));
    _mm_storeu_si128(units + 3, _mm_unpackhi_epi8(second, zero));
    if (other == 0) return (to - out) + static_cast<long>(n - i);
    const auto at = static_cast<size_t>(std::countr_zero(other));
    to += at - i;
    // A first byte C2 to DF and a continuation byte (past the text a zero,
    // which is none).
    const unsigned lead = padded[at];
    const unsigned next = padded[at + 1];
    if (lead - 0xC2u > 0xDFu - 0xC2u || !utf8::IsContinuation(static_cast<unsigned char>(next))) return -1;
    *to++ = static_cast<uint16_t>(((lead & 0x1Fu) << 6) | (next & 0x3Fu));
    i = at + 2;
    other &= ~(uint64_t{3} << at);
  }
#else
  (void)bytes;
  (void)n;
  (void)out;
  return -1;
#endif
}

// Utf8IntoUtf16 for a text that is not of the short form DecodeShortUtf8
// reads; out of its line, so that the short texts' reading keeps a small
// frame.
[[gnu::noinline]] long Utf8IntoUtf16Decoded(const unsigned char* bytes, size_t n, unsigned char* out,
                                            size_t capacity) {
  if (n <= kStackUnits) {
    // One pass on the stack (n bytes give at most n units), then copied.
    uint16_t units[kStackUnits + kDecodeSlack];
    const long written = DecodeUtf8(bytes, n, units);
    if (written < 0 || static_cast<size_t>(written) > capacity) return -1;
    std::memcpy(out, units, static_cast<size_t>(written) * sizeof units[0]);
    return written;
  }
  size_t points = 0;
  size_t units = 0;
  if (!MeasureUtf8(bytes, n, &points, &units) || units > capacity) return -1;
  const auto unit = [&out](uint32_t value) {
    const auto narrow = static_cast<unsigned short>(value);
    std::memcpy(out, &narrow, sizeof narrow);
    out += sizeof narrow;
  };
  ForEachPiece(
      bytes, n,
      [&unit](const unsigned char* run, size_t count) {
        for (size_t k = 0; k < count; ++k) unit(run[k]);
      },
      [&unit](uint32_t codePoint) { PutUtf16(codePoint, unit); });
  return static_cast<long>(units);
}

// The server's UTF-8 written as UTF-16 units at `out`: the number of units,
// or -1, with nothing written, when the text is not well formed or needs
// more than `capacity` units (the code page's converter then decides). The
// units are the ones the converter gives for the same text, without the
// wide characters in between.
long Utf8IntoUtf16(const char* text, size_t n, unsigned char* out, size_t capacity) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (n <= kPaddedText) {
    uint16_t units[kPaddedUnits];
    const long written = DecodeShortUtf8(bytes, n, units);
    if (written >= 0) {
      if (static_cast<size_t>(written) > capacity) return -1;
      std::memcpy(out, units, static_cast<size_t>(written) * sizeof units[0]);
      return written;
    }
  }
  return Utf8IntoUtf16Decoded(bytes, n, out, capacity);
}

// ConvertUtf8IntoCp1252 for a text of at most kPaddedText bytes of ASCII
// and two-byte characters (Latin-1 and the letters beyond it, the most
// common short texts), the way DecodeShortUtf8 reads them: copied into
// zeroed room, the bytes that are not ASCII found by one look at the whole
// text, each run of ASCII between them copied whole. The bytes are written
// aside, then copied to `out`, so nothing is written past the text's.
// -1, nothing written, for a text holding any other sequence (or, kUpToNul,
// a NUL), which the general loop then reads from its start.
template <bool kUpToNul>
long ShortUtf8IntoCp1252(const unsigned char* bytes, size_t n, unsigned char* out) {
#if defined(__SSE2__)
  alignas(16) unsigned char padded[2 * kPaddedText] = {};
  PadShortText(bytes, n, padded);
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
  const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(padded + 16));
  if constexpr (kUpToNul) {
    // A NUL within the text (the zeros past it are none).
    const __m128i zero = _mm_setzero_si128();
    const uint64_t nuls = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))))
                              << 16;
    if ((nuls & ((uint64_t{1} << n) - 1)) != 0) return -1;
  }
  // A bit for each byte that is not ASCII (none past the text: zeros).
  uint64_t other = static_cast<uint32_t>(_mm_movemask_epi8(low)) |
                   static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(high))) << 16;
  alignas(16) unsigned char written[2 * kPaddedText];
  size_t to = 0;
  size_t i = 0;
  for (;;) {
    // The run from `i` copied whole: 32 bytes, of which those past the run
    // are written again by what follows it (or lie past the text).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(written + to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(written + to + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + i + 16)));
    if (other == 0) {
      to += n - i;
      break;
    }
    const auto at = static_cast<size_t>(std::countr_zero(other));
    to += at - i;
    // A first byte C2 to DF and a continuation byte (past the text a zero,
    // which is none).
    const unsigned lead = padded[at];
    const unsigned next = padded[at + 1];
    if (lead - 0xC2u > 0xDFu - 0xC2u || !utf8::IsContinuation(static_cast<unsigned char>(next))) return -1;
    const uint32_t character = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
    uint8_t byte = '?';
    if (!ov::UnicodeToWindows1252(character, byte)) byte = '?';
    written[to++] = byte;
    i = at + 2;
    other &= ~(uint64_t{3} << at);
  }
  std::memcpy(out, written, to);
  return static_cast<long>(to);
#else
  (void)bytes;
  (void)n;
  (void)out;
  return -1;
#endif
}

// The server's UTF-8 written in one pass at `out` in code page 1252, the
// bytes UTF8ToMultiByte gives for it (the library's decoding, '?' for a
// character the code page lacks): the number of bytes. Every character
// takes one byte, so `out` needs room for `n` bytes at most. kUpToNul: up
// to a NUL, as the C text of an item's buffer ends there; otherwise the
// whole text, NULs included, as a counted text holds it.
template <bool kUpToNul>
[[gnu::always_inline]] inline size_t ConvertUtf8IntoCp1252(const unsigned char* bytes, size_t n, unsigned char* out) {
  if (n <= kPaddedText) {
    const long shortText = ShortUtf8IntoCp1252<kUpToNul>(bytes, n, out);
    if (shortText >= 0) return static_cast<size_t>(shortText);
  }
  size_t written = 0;
  for (size_t i = 0; i < n;) {
    if constexpr (std::endian::native == std::endian::little) {
      if (n - i >= 8 && (kUpToNul ? bytes[i] - 1u < 0x7Fu : bytes[i] < 0x80u)) {
        // The ASCII bytes (other than NUL, up to one) among the next eight,
        // as they are: the word is written whole (never more written than
        // read, so it fits) and the bytes past them are written over next.
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        const uint64_t other = kUpToNul ? (word | ((word - 0x0101010101010101ull) & ~word)) & 0x8080808080808080ull
                                        : word & 0x8080808080808080ull;
        const size_t count = other == 0 ? 8 : static_cast<size_t>(std::countr_zero(other) >> 3);
        std::memcpy(out + written, &word, sizeof word);
        written += count;
        i += count;
        continue;
      }
    }
    uint32_t character = bytes[i];
    if (character < 0x80) {
      ++i;
    } else if (character - 0xC2u <= 0xDFu - 0xC2u && n - i >= 2 && utf8::IsContinuation(bytes[i + 1])) {
      // Two bytes, always well formed: Latin-1 and the letters beyond it.
      character = ((character & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu);
      i += 2;
    } else {
      const utf8::Step step = utf8::Decode(bytes + i, n - i, utf8::Rule::Lenient);
      character = step.codePoint;
      i += step.length;
    }
    if (kUpToNul && character == 0) break;
    uint8_t byte = '?';
    if (!ov::UnicodeToWindows1252(character, byte)) byte = '?';
    out[written++] = byte;
  }
  return written;
}

size_t Utf8IntoCp1252(const unsigned char* bytes, size_t n, unsigned char* out) {
  return ConvertUtf8IntoCp1252<true>(bytes, n, out);
}
size_t Utf8IntoCp1252Whole(const unsigned char* bytes, size_t n, unsigned char* out) {
  return ConvertUtf8IntoCp1252<false>(bytes, n, out);
}

// The largest buffer kept aside as room for the next text, in characters.
constexpr int kSpareCharacters = 1 << 20;

// `n` (at least 1) wide characters as the text of `target`, written into
// the buffer it holds alone when that has the room (the characters, then
// the length), else into one made for them. False, with `target` as it
// was, when no room can be made.
[[gnu::always_inline]] inline bool FillWideText(CXYString<wchar_t>* target, const wchar_t* characters, int n) {
  if (target->pszGetBuffer() != nullptr && target->nGetRef() == 1 && target->nGetCapacite() >= n &&
      target->pszGetBuffer() != characters) {
    std::memcpy(target->pszGetBuffer(), characters, static_cast<size_t>(n) * sizeof(wchar_t));
    target->SetUtilLength(n);
    return true;
  }
  if (target->nSetLength(n) != STRMEM_OK || target->pszGetBuffer() == nullptr) return false;
  target->__FillDynStr(characters, n, 0);
  return true;
}

// The server's UTF-8 as the wide text `target`: the characters the code
// page's converter gives and a fresh text's flags. A short ASCII text is
// widened straight into the buffer the target holds alone with the room;
// any other short text is decoded aside, then copied into the target's
// buffer (reused when held alone with the room; the spare's when the
// target has none). A longer one, with a
// `spare` (room kept from an earlier value, made when it has none), is
// decoded in one pass into room for `n` characters (and the decoder's slack) there and the two
// change places: the target's old buffer becomes the spare when held alone,
// else it is dropped. Otherwise (no spare, a text beyond the spare's limit)
// it is measured, then written into the target's buffer. False, with
// `target` as it was, for a text that is not well formed or when no room
// can be made.
bool Utf8IntoWideText(const char* text, size_t n, CXYString<wchar_t>* target, CXYString<wchar_t>* spare) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (n == 0) return false;
  if (n <= kShortText) {
    // An ASCII text (most are) into the buffer the target holds alone, when
    // it has the room: widened there, nothing decoded aside.
    wchar_t* const room = target->pszGetBuffer();
    if (room != nullptr && target->nGetRef() == 1 && target->nGetCapacite() >= static_cast<int>(n) &&
        IsAscii(bytes, n)) {
      WidenAscii(bytes, n, room);
      target->SetUtilLength(static_cast<int>(n));
      target->__SetFlags(0);
      return true;
    }
    wchar_t decoded[kShortText + kDecodeSlack];
    const long written = DecodeUtf8(bytes, n, decoded);
    if (written <= 0) return false;
    const bool kept = target->pszGetBuffer() == nullptr && spare != nullptr && spare->pszGetBuffer() != nullptr;
    if (kept) *target = std::move(*spare);
    if (!FillWideText(target, decoded, static_cast<int>(written))) {
      if (kept) *spare = std::move(*target);
      return false;
    }
    target->__SetFlags(0);
    return true;
  }
  if (spare != nullptr && spare->nGetRef() <= 1 && n <= static_cast<size_t>(kSpareCharacters) &&
      spare->nSetLength(static_cast<int>(n + kDecodeSlack)) == STRMEM_OK && spare->pszGetBuffer() != nullptr) {
    const long written = DecodeUtf8(bytes, n, spare->pszGetBuffer());
    if (written <= 0) return false;
    spare->SetUtilLength(static_cast<int>(written));
    spare->__SetFlags(0);
    std::swap(*target, *spare);
    if (spare->pszGetBuffer() != nullptr && (spare->nGetRef() != 1 || spare->nGetCapacite() > kSpareCharacters))
      spare->ReleaseDynStr();
    return true;
  }
  size_t points = 0;
  size_t units = 0;
  if (!MeasureUtf8(bytes, n, &points, &units)) return false;
  const size_t characters = sizeof(wchar_t) == 4 ? points : units;
  if (characters == 0 || characters > static_cast<size_t>(STRMEM_MAX_REQUEST)) return false;
  if (target->nSetLength(static_cast<int>(characters)) != STRMEM_OK || target->pszGetBuffer() == nullptr)
    return false;
  // Exactly the characters measured: nothing is written past them (the
  // room holds no more than the text).
  wchar_t* out = target->pszGetBuffer();
  ForEachPiece(
      bytes, n,
      [&out](const unsigned char* run, size_t count) {
        WidenAscii(run, count, out);
        out += count;
      },
      [&out](uint32_t codePoint) {
        if constexpr (sizeof(wchar_t) == 4) {
          *out++ = static_cast<wchar_t>(codePoint);
        } else {
          PutUtf16(codePoint, [&out](uint32_t unit) { *out++ = static_cast<wchar_t>(unit); });
        }
      });
  target->SetUtilLength(static_cast<int>(characters));
  target->__SetFlags(0);
  return true;
}

// A copy of the wide text of `from` into the text of `to` (both host values
// of a dynamic wide text), written into the buffer `to` holds alone when it
// has the room: the characters, the flags word and the value's type word.
// False, with `to` as it was, for an empty text or when no room can be made
// (the value's own copy then shares the text).
bool CopyWideTextInPlace(CAny* to, const CAny* from) {
  const CXYString<wchar_t>* source = CAny_KSDSTRW::pString(&from->m_clIntern);
  CXYString<wchar_t>* target = CAny_KSDSTRW::pString(&to->m_clIntern);
  const int n = source->nGetLongueur();
  if (n <= 0 || !FillWideText(target, source->pszGet(), n)) return false;
  target->__SetFlags(source->dwGetFlags());
  to->m_clIntern.m_wType = from->m_clIntern.m_wType;
  return true;
}

// Whether a host value holds a dynamic wide text object (NULL or not).
bool HoldsWideText(const CAny& value) {
  return (value.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW;
}

}  // namespace

// ---- Construction and kinds ----

CGVConvertVariant::CGVConvertVariant(CGVError* error, CGVConnectionDescription* connection)
    : m_pclCnx(connection), m_pclError(error) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVConvertVariant::~CGVConvertVariant() {
  ResetVariant();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

void CGVConvertVariant::_SetVarType(eGVVARTYPE kind, bool keepItems) {
  if (m_eVarType == GV_VARTYPE_BUFFER) delete[] m_pbyBuffer;
  m_pbyBuffer = nullptr;
  m_nUsedSize = 0;
  m_nBufferSize = 0;
  if (!keepItems) SetItemDesc(nullptr, nullptr);
  m_clValue.__SetType(KSTYPE_VIDE, 0);
  m_eVarType = kind;
  m_nDBState = (kind == GV_VARTYPE_LENT || kind == GV_VARTYPE_BUFFER) ? 1 : 0;
}

void CGVConvertVariant::InitTypeVariantAny(unsigned short type, unsigned long size) {
  _SetVarType(GV_VARTYPE_ANY);
  m_nUsedSize = size;
  m_nBufferSize = size;
  m_clValue.__SetType(type, 0);
  m_nBindType = 0;
  m_nDBState = 0;
}

void CGVConvertVariant::InitTypeVariantAny(unsigned short type, unsigned long size, IGVItemDescription* host,
                                           IGVItemDescription* database) {
  const bool same = host == m_piZBItem && database == m_piDBItem;
  _SetVarType(GV_VARTYPE_ANY, same);
  m_nUsedSize = size;
  m_nBufferSize = size;
  m_clValue.__SetType(type, 0);
  m_nBindType = 0;
  m_nDBState = 0;
  if (!same) {
    SetItemDesc(host, database);
    return;
  }
  // The host type a new host description gives (SetItemDesc).
  if (host != nullptr) {
    const uint16_t hostType = ConverteItemToKSType(host->eGVGetItemType());
    if (m_clValue.nGetTypeCode() != hostType) m_clValue.__SetType(hostType, 0);
  }
}

BOOL CGVConvertVariant::bRefillAny(unsigned short type, unsigned long size, IGVItemDescription* host,
                                   IGVItemDescription* database, const CAny& value) {
  // The state InitTypeVariantAny leaves with the same descriptions, but for
  // the value: of the host description's type (else `type`), emptied.
  const bool shaped = m_eVarType == GV_VARTYPE_ANY && m_pbyBuffer == nullptr && m_nUsedSize == size &&
                      m_nBufferSize == size && m_nBindType == 0 && m_nDBState == 0 && host == m_piZBItem &&
                      database == m_piDBItem;
  // A value of that very type replaces whatever the holder holds.
  const unsigned short held = m_clValue.nGetTypeCode();
  const bool replaced = shaped && !value.bIsNull() && held != KSTYPE_VIDE && value.nGetTypeCode() == held &&
                        held == (host != nullptr ? ConverteItemToKSType(host->eGVGetItemType()) : type);
  if (!replaced) InitTypeVariantAny(type, size, host, database);
  return bSetValue(&value);
}

BOOL CGVConvertVariant::bInitTypeVariant(eGVVARTYPE kind, unsigned char* address, unsigned long size,
                                         unsigned short type) {
  _SetVarType(kind);
  m_clValue.__SetType(type, 0);
  return _bInitBufferZB(kind == GV_VARTYPE_BUFFER ? nullptr : address, size);
}

BOOL CGVConvertVariant::bInitTypeVariantBuffer(unsigned short type, unsigned long size) {
  _SetVarType(GV_VARTYPE_BUFFER);
  const BOOL done = _bInitBufferZB(nullptr, size);
  m_clValue.__SetType(type, 0);
  return done;
}

BOOL CGVConvertVariant::_bInitBufferZB(unsigned char* address, unsigned long size) {
  switch (m_eVarType) {
    case GV_VARTYPE_ZBRECORD:
    case GV_VARTYPE_LENT:
      m_pbyBuffer = address;
      m_nUsedSize = size;
      m_nBufferSize = size;
      return TRUE;
    case GV_VARTYPE_BUFFER:
      m_pbyBuffer = new (std::nothrow) unsigned char[size > 0 ? size : 1]();
      if (m_pbyBuffer == nullptr) return _bNoMemory();
      m_nUsedSize = size;
      m_nBufferSize = size;
      return TRUE;
    default:
      return TRUE;
  }
}

void CGVConvertVariant::SetItemDesc(IGVItemDescription* host, IGVItemDescription* database) {
  if (host != m_piZBItem) {
    if (m_piZBItem != nullptr) m_piZBItem->nExternalRelease();
    m_piZBItem = host;
    if (host != nullptr) {
      host->ExternalAddRef();
      const uint16_t type = ConverteItemToKSType(host->eGVGetItemType());
      if (m_clValue.nGetTypeCode() != type) m_clValue.__SetType(type, 0);
    }
  }
  if (database != m_piDBItem) {
    if (m_piDBItem != nullptr) m_piDBItem->nExternalRelease();
    m_piDBItem = database;
    if (database != nullptr) database->ExternalAddRef();
  }
}

int CGVConvertVariant::eGVGetItemType() const {
  const int host = eGVGetItemTypeAnalyse();
  return host != GV_IT_EMPTY ? host : eGVGetItemTypeDatabase();
}

BOOL CGVConvertVariant::bGetDecimalInfo(int* precision, int* scale) {
  if (m_piZBItem != nullptr && m_piZBItem->eGVGetItemType() == GV_IT_DECIMAL) {
    *precision = m_piZBItem->nGetIntegerPart() + m_piZBItem->nGetDecimalPart();
    *scale = m_piZBItem->nGetDecimalPart();
    return TRUE;
  }
  return CGVVariant::bGetDecimalInfo(precision, scale);
}

const wchar_t* CGVConvertVariant::pszGetTableName() const {
  if (m_piZBItem != nullptr) return m_piZBItem->pszGetSourceName();
  if (m_piDBItem != nullptr) return m_piDBItem->pszGetSourceName();
  return nullptr;
}

const wchar_t* CGVConvertVariant::pszGetItemName() const {
  if (m_piZBItem != nullptr) return m_piZBItem->pszGetName();
  if (m_piDBItem != nullptr) return m_piDBItem->pszGetName();
  return nullptr;
}

unsigned int CGVConvertVariant::_nGetHostCodePage() const {
  if (m_pclCnx != nullptr && m_pclCnx->nGetHostCodePage() > 0) {
    return static_cast<unsigned>(m_pclCnx->nGetHostCodePage());
  }
  const int current = STR_nGetCurrentCodePage();
  return current > 0 ? static_cast<unsigned>(current) : 1252u;
}

void CGVConvertVariant::_SetErrorConversionFailed(const CAny* source, int site) {
  if (m_pclError == nullptr) return;
  CXYString<wchar_t> dump;
  if (source != nullptr) nGetString(&dump, *source, nullptr, 0);
  const int sourceType = source != nullptr ? source->nGetTypeCode() : 0;
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassVariant, site, kUserErrorConversion, sourceType,
                           eGVGetItemType(), dump.pszGet());
  CGVError::g_SetInfoNames(&report, pszGetTableName(), pszGetItemName());
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, m_pclCnx);
}

BOOL CGVConvertVariant::_bNoMemory() {
  if (m_pclError != nullptr) {
    _CXErrorModule76 report;
    report.SetErrorNoMemory();
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, nullptr);
  }
  return FALSE;
}

BOOL CGVConvertVariant::_bTextNotMade(int result, const char* text, size_t n, int site) {
  return STRMEM_bAllocatorFailed(result) ? _bNoMemory() : _bRefuseText(text, n, site);
}

BOOL CGVConvertVariant::_bRefuseText(const char* text, size_t n, int site) {
  CAny source;
  source.__SetType(KSTYPE_DSTRA, 0);
  source.m_clIntern.SetValue(text, static_cast<intptr_t>(text != nullptr ? n : 0));
  _SetErrorConversionFailed(&source, site);
  return FALSE;
}

BOOL CGVConvertVariant::_bRefuseBytes(const void* bytes, unsigned long n, int site) {
  CAny source;
  source.SetBIN(bytes, static_cast<int>(std::min<unsigned long>(bytes != nullptr ? n : 0, 0x7FFFFF00ul)));
  _SetErrorConversionFailed(&source, site);
  return FALSE;
}

BOOL CGVConvertVariant::_bRefuseWide(const wchar_t* text, size_t n, int site) {
  CAny source;
  source.__SetType(KSTYPE_DSTRW, 0);
  source.m_clIntern.SetValue(text, static_cast<intptr_t>(text != nullptr ? n * sizeof(wchar_t) : 0));
  _SetErrorConversionFailed(&source, site);
  return FALSE;
}

BOOL CGVConvertVariant::_bRefuseLongerThanItem(unsigned long long length, unsigned long long most,
                                               const wchar_t* unit) {
  if (m_pclError == nullptr) return FALSE;
  CTString measured;
  CTString limit;
  measured.printf(L"%llu %s", length, unit);
  limit.printf(L"%llu %s", most, unit);
  const wchar_t* name = pszGetItemName();
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassVariant, kSiteLongerThanItem, kUserErrorValueLongerThanItem,
                           name != nullptr ? name : L"", measured.pszGet(), limit.pszGet());
  CGVError::g_SetInfoNames(&report, pszGetTableName(), name);
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, m_pclCnx);
  return FALSE;
}

bool CGVConvertVariant::bCountedBytesFit(unsigned long n) {
  // A buffer without room for the count holds no binary at all: the
  // count's own refusal answers for it.
  if (m_pbyBuffer == nullptr || _bHoldsAny() || m_nBufferSize < 2) return true;
  const unsigned long most = std::min<unsigned long>(m_nBufferSize - 2, 0xFFFF);
  if (n <= most) return true;
  _bRefuseLongerThanItem(n, most, L"bytes");
  return false;
}

// ---- Database side ----

BOOL CGVConvertVariant::bInitBufferDB() {
  if (m_nDBState != 0) return TRUE;
  _bInitTypeBind();
  switch (m_eVarType) {
    case GV_VARTYPE_UNREAD:
      m_eVarType = GV_VARTYPE_ANY;
      return _bInitBufferDB_Any();
    case GV_VARTYPE_ANY:
      return _bInitBufferDB_Any();
    case GV_VARTYPE_ZBRECORD:
      return _bInitBufferDB_Ptr();
    default:
      return FALSE;
  }
}

BOOL CGVConvertVariant::_bInitBufferDB_Any() {
  const unsigned short type = nGetKSType();
  if (type == KSTYPE_VIDE) {
    SetNull();
  } else if (g_bIsFixedSizeHostType(type)) {
    const void* address = nullptr;
    size_t size = 0;
    m_clValue.m_clIntern.nGetDataAdr(&address);
    m_clValue.m_clIntern.nGetDataSize(&size);
    m_pbyBuffer = static_cast<unsigned char*>(const_cast<void*>(address));
    m_nBufferSize = static_cast<unsigned long>(size);
  }
  m_nDBState = 1;
  return TRUE;
}

BOOL CGVConvertVariant::_bInitBufferDB_Ptr() {
  m_nDBState = 1;
  return TRUE;
}

// ---- Buffer helpers ----

void CGVConvertVariant::_PutBytes(const void* bytes, unsigned long n, unsigned long room) {
  if (m_pbyBuffer == nullptr) return;
  const unsigned long capacity = m_nBufferSize > room ? m_nBufferSize - room : 0;
  const unsigned long m = std::min(n, capacity);
  if (m > 0 && bytes != nullptr) std::memmove(m_pbyBuffer, bytes, m);
  std::memset(m_pbyBuffer + m, 0, m_nBufferSize - m);
  m_nUsedSize = m;
}

bool CGVConvertVariant::_bPutCountedBytes(const void* bytes, unsigned long n) {
  if (m_pbyBuffer == nullptr || m_nBufferSize < 2) return false;
  const unsigned long m = bytes != nullptr ? std::min(n, std::min<unsigned long>(m_nBufferSize - 2, 0xFFFF)) : 0;
  const uint16_t length = static_cast<uint16_t>(m);
  std::memcpy(m_pbyBuffer, &length, 2);
  if (m > 0) std::memmove(m_pbyBuffer + 2, bytes, m);
  std::memset(m_pbyBuffer + 2 + m, 0, m_nBufferSize - 2 - m);
  m_nUsedSize = m + 2;
  return true;
}

// ---- Text of a code page ----

// The server's UTF-8 straight into the text the value holds, in the room
// kept from a previous value when it has none.
[[gnu::always_inline]] inline bool CGVConvertVariant::_bPutUtf8InHeldText(const char* text, int count) {
  if (!HoldsWideText(m_clValue) ||
      !Utf8IntoWideText(text, static_cast<size_t>(count), CAny_KSDSTRW::pString(&m_clValue.m_clIntern), &m_strSpare))
    return false;
  _ClearFlags();
  return true;
}

// Straight into the buffer when the text is well formed and fits: its
// UTF-16 units, then zeros to the buffer's end.
[[gnu::always_inline]] inline bool CGVConvertVariant::_bPutUtf8InBuffer(const char* text, int count) {
  const unsigned long capacity = m_nBufferSize / 2 > 0 ? m_nBufferSize / 2 - 1 : 0;
  const long direct = Utf8IntoUtf16(text, static_cast<size_t>(count), m_pbyBuffer, capacity);
  if (direct < 0) return false;
  const unsigned long used = static_cast<unsigned long>(direct) * 2;
  std::memset(m_pbyBuffer + used, 0, m_nBufferSize - used);
  m_nUsedSize = used;
  _ClearFlags();
  return true;
}

// Straight into the buffer of an ANSI text in code page 1252, in one pass,
// when every character of the text fits before the terminator (each takes
// one byte, at most as many as the text's UTF-8): the bytes, then zeros to
// the buffer's end. Any other code page, or a text that may not fit,
// goes through the converter, which measures it first.
[[gnu::always_inline]] inline bool CGVConvertVariant::_bPutUtf8InCodePage(const char* text, unsigned long n,
                                                                          unsigned int hostCodePage) {
  if (hostCodePage != 1252 || nGetKSType() == KSTYPE_CARA || m_nBufferSize == 0 || n > m_nBufferSize - 1)
    return false;
  const size_t used = Utf8IntoCp1252(reinterpret_cast<const unsigned char*>(text), n, m_pbyBuffer);
  std::memset(m_pbyBuffer + used, 0, m_nBufferSize - used);
  m_nUsedSize = used;
  _ClearFlags();
  return true;
}

// Straight into the ANSI text the value holds, in code page 1252, in one
// pass: the text's bytes are written into the buffer it holds alone when
// that has the room (a memo read row after row), else into a fresh one
// (a shared buffer is let go, never copied first), with a fresh text's
// flags. The same bytes and length as the converter's text (NULs
// included: the text is counted). Any other code page, or no room made,
// goes through the converter. Out of nPutUtf8Text's line, which keeps the
// small frame of its wide texts.
[[gnu::noinline]] bool CGVConvertVariant::_bPutUtf8InHeldAnsiText(const char* text, unsigned long n,
                                                                   unsigned int hostCodePage) {
  if (hostCodePage != 1252 || (m_clValue.m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) != KSTYPE_DSTRA)
    return false;
  CXYString<char>* held = CAny_KSDSTRA::pString(&m_clValue.m_clIntern);
  const int count = static_cast<int>(n);
  char* room = held->pszGetRoomHeldAlone(count);
  if (room == nullptr) {
    CXYString<char> fresh;
    if (fresh.nSetLength(count) != STRMEM_OK || fresh.pszGetBuffer() == nullptr) return false;
    *held = std::move(fresh);
    room = held->pszGetBuffer();
  }
  const size_t used = Utf8IntoCp1252Whole(reinterpret_cast<const unsigned char*>(text), n,
                                          reinterpret_cast<unsigned char*>(room));
  held->__EndHeldAlone(static_cast<int>(used), 0);
  _ClearFlags();
  return true;
}

int CGVConvertVariant::nPutUtf8Text(const char* text, unsigned long n) {
  // bSetValueDB's way to _bSetValue, where it ends in one of the four
  // above.
  if (m_nDBState == 0 || text == nullptr || n == 0 || n > 0x7FFFFFF0ul) return -1;
  const unsigned short type = nGetKSType();
  const int count = static_cast<int>(n);
  if (m_eVarType == GV_VARTYPE_ANY) {
    if (type == KSTYPE_DSTRW) return _bPutUtf8InHeldText(text, count) ? 1 : -1;
    return type == KSTYPE_DSTRA && _bPutUtf8InHeldAnsiText(text, n, _nGetHostCodePage()) ? 1 : -1;
  }
  // The text types bSetValueDB hands to _bSetValue, and of them the ones
  // _bSetValue writes as UTF-16.
  const bool setter = (type >= 16 && type <= 23) || type == KSTYPE_CARW || type == KSTYPE_PSTRW || type == 134;
  if (!setter || !_bHoldsBuffer() || m_pbyBuffer == nullptr) return -1;
  if (g_bIsAnsiTextType(type)) {
    const unsigned hostCodePage = _nGetHostCodePage();
    return hostCodePage != 65001 && _bPutUtf8InCodePage(text, n, hostCodePage) ? 1 : -1;
  }
  return _bPutUtf8InBuffer(text, count) ? 1 : -1;
}

BOOL CGVConvertVariant::_bSetValue(const char* text, unsigned long n, unsigned int codePage, bool whole) {
  if (text == nullptr) n = 0;
  if (n == kToTerminator) n = std::strlen(text);
  const unsigned short type = nGetKSType();
  // The host code page matters to ANSI texts only (asked only for them).
  const bool ansi = g_bIsAnsiTextType(type);
  const unsigned hostCodePage = ansi ? _nGetHostCodePage() : 0;
  const bool utf8Case = ansi && codePage == 65001 && hostCodePage != 65001;
  const int count = static_cast<int>(std::min<unsigned long>(n, 0x7FFFFFF0ul));

  if (_bHoldsAny()) {
    if (ansi) {
      if (utf8Case) {
        CXYString<char> converted;
        const int made = count > 0 ? converted.nAffecteUTF8(text, count, hostCodePage) : STRMEM_OK;
        if (count > 0 && (made != 0 || converted.bEstVide())) return _bTextNotMade(made, text, count, 1);
        if (type == KSTYPE_DSTRA) {
          m_clValue.__SetType(KSTYPE_DSTRA, 0);
          m_clValue.m_clIntern.SetValue(&converted);
        } else {
          m_clValue.m_clIntern.SetValueFromANSI(converted.pszGet(), converted.nGetLongueur());
        }
      } else {
        m_clValue.m_clIntern.SetValueFromANSI(text, count);
      }
    } else {
      if (type == KSTYPE_DSTRW && codePage == 65001 && count > 0 && _bPutUtf8InHeldText(text, count)) return TRUE;
      CXYString<wchar_t> converted;
      const int made = count > 0 ? converted.nConversion(text, count, codePage) : STRMEM_OK;
      if (count > 0 && (made != 0 || converted.bEstVide())) return _bTextNotMade(made, text, count, 1);
      if (type == KSTYPE_DSTRW) {
        // The converted text becomes the value's own, no count taken.
        m_clValue.__SetType(KSTYPE_DSTRW, 0);
        *CAny_KSDSTRW::pString(&m_clValue.m_clIntern) = std::move(converted);
      } else {
        m_clValue.m_clIntern.SetValue(converted.pszGet(),
                                      static_cast<intptr_t>(converted.nGetLongueur()) * sizeof(wchar_t));
      }
    }
    _ClearFlags();
    return TRUE;
  }

  if (m_pbyBuffer == nullptr) return m_nBufferSize == 0 ? TRUE : FALSE;
  if (n == 0) {
    std::memset(m_pbyBuffer, 0, m_nBufferSize);
    m_nUsedSize = 0;
    _ClearFlags();
    return TRUE;
  }
  if (ansi) {
    if (utf8Case && _bPutUtf8InCodePage(text, n, hostCodePage)) return TRUE;
    if (utf8Case) {
      // Converted aside, so that a text that cannot be converted leaves the
      // buffer as it was; one byte stays for the terminator (one character
      // for host type 17, which keeps no terminator).
      const unsigned long room = type == KSTYPE_CARA ? 8 : (m_nBufferSize > 1 ? m_nBufferSize - 1 : 1);
      // A text to keep whole is converted whole to be measured: a code
      // page takes no more bytes than UTF-8 for any character.
      const unsigned long size =
          whole && type != KSTYPE_CARA ? std::max(room, static_cast<unsigned long>(count) + 1) : room;
      char* converted = new (std::nothrow) char[size + 1]();
      if (converted == nullptr) return FALSE;
      const int written = UTF8ToMultiByte(hostCodePage, text, count, converted, static_cast<int>(size), 0, nullptr,
                                          nullptr);
      if (written <= 0) {
        delete[] converted;
        return _bRefuseText(text, count, 1);
      }
      if (type == KSTYPE_CARA) {
        _PutBytes(converted, 1, 0);
      } else {
        const size_t length = std::strlen(converted);
        const unsigned long most = m_nBufferSize > 0 ? m_nBufferSize - 1 : 0;
        if (whole && length > most) {
          delete[] converted;
          return _bRefuseLongerThanItem(length, most, L"bytes");
        }
        _PutBytes(converted, static_cast<unsigned long>(length), 1);
      }
      delete[] converted;
    } else if (type == KSTYPE_CARA) {
      _PutBytes(text, 1, 0);
    } else {
      const unsigned long most = m_nBufferSize > 0 ? m_nBufferSize - 1 : 0;
      if (whole && n > most) return _bRefuseLongerThanItem(n, most, L"bytes");
      _PutBytes(text, n, 1);
    }
    _ClearFlags();
    return TRUE;
  }
  // Wide: UTF-16 units into the buffer, a zero unit kept after them.
  if (codePage == 65001 && _bPutUtf8InBuffer(text, count)) return TRUE;
  const unsigned long capacity = m_nBufferSize / 2 > 0 ? m_nBufferSize / 2 - 1 : 0;
  if (whole) {
    const int needed = MultiByteToUTF16(codePage, 0, text, count, nullptr, 0);
    if (needed > 0 && static_cast<unsigned long>(needed) > capacity)
      return _bRefuseLongerThanItem(static_cast<unsigned long long>(needed), capacity, L"UTF-16 units");
  }
  unsigned short* units = new (std::nothrow) unsigned short[capacity + 1]();
  if (units == nullptr) return FALSE;
  const int written =
      capacity == 0 ? 0 : MultiByteToUTF16(codePage, 0, text, count, units, static_cast<int>(capacity));
  if (written <= 0 && capacity > 0) {
    delete[] units;
    return _bRefuseText(text, count, 1);
  }
  _PutBytes(units, static_cast<unsigned long>(written > 0 ? written : 0) * 2, 2);
  delete[] units;
  _ClearFlags();
  return TRUE;
}

// ---- A host value ----

BOOL CGVConvertVariant::bSetValue(const CAny* source) {
  _MarkRead();
  if (source == nullptr || source->bIsNull() || source->nGetTypeCode() == KSTYPE_VIDE) {
    SetNull();
    return TRUE;
  }
  const unsigned short s = source->nGetTypeCode();
  unsigned short t = nGetKSType();
  if (t == KSTYPE_VIDE && m_eVarType == GV_VARTYPE_ANY) {
    InitTypeVariantAny(s, 0);
    t = s;
  }
  if (t != KSTYPE_VIDE && s == t) {
    if (_bHoldsAny()) return CGVVariant::bSetValue(source);
    if (m_eVarType == GV_VARTYPE_UNSET || m_eVarType == GV_VARTYPE_LENT) return TRUE;
    // A buffer holds wide text as UTF-16: the host value's characters go
    // through the wide text setter.
    if (g_bIsWideTextType(t)) return _bSetValueOtherType(source, KSTYPE_PSTRW);
    switch (t) {
      case KSTYPE_DECIMAL: {
        IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&source->m_clIntern);
        if (decimal == nullptr) return FALSE;
        int precision = 0;
        int scale = 0;
        bGetDecimalInfo(&precision, &scale);
        if (!g_bWriteDecimal(decimal, precision, scale, m_pbyBuffer, m_nBufferSize)) {
          _SetErrorConversionFailed(source, 3);
          return FALSE;
        }
        m_nUsedSize = m_nBufferSize;
        _ClearFlags();
        return TRUE;
      }
      case KSTYPE_BOOL: {
        int value = 0;
        return bSetValue(source->nGetINT(&value) == ANY_OK && value == 1);
      }
      default: {
        const void* address = nullptr;
        size_t size = 0;
        source->m_clIntern.nGetDataAdr(&address);
        source->m_clIntern.nGetUtilDataSize(&size);
        if (t == KSTYPE_DATETIME) size = 8;
        return bSetValue(static_cast<const unsigned char*>(address), static_cast<unsigned long>(size));
      }
    }
  }
  return _bSetValueOtherType(source, t);
}

BOOL CGVConvertVariant::_bSetValueOtherType(const CAny* source, unsigned short t) {
  const unsigned short s = source->nGetTypeCode();
  if (g_bIsTextTargetType(t)) {
    if (g_bIsAnsiTextType(s)) {
      const void* address = nullptr;
      size_t size = 0;
      source->m_clIntern.nGetDataAdr(&address);
      source->m_clIntern.nGetUtilDataSize(&size);
      return bSetValue(static_cast<const char*>(address), static_cast<unsigned long>(size));
    }
    if (g_bIsWideTextType(s)) {
      CAny wide(*source);
      wide.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
      const wchar_t* text = nullptr;
      if (wide.__nCastToString(&text, nullptr) >= 100 || text == nullptr) {
        _SetErrorConversionFailed(source, 3);
        return FALSE;
      }
      return bSetValue(text, static_cast<unsigned long>(std::wcslen(text)));
    }
  }
  if ((t == KSTYPE_OBJET_135 && s == KSTYPE_I4) || (t == KSTYPE_OBJET_136 && s == KSTYPE_BIN)) {
    const void* address = nullptr;
    size_t size = 0;
    source->m_clIntern.nGetDataAdr(&address);
    source->m_clIntern.nGetUtilDataSize(&size);
    return bSetValue(static_cast<const unsigned char*>(address), static_cast<unsigned long>(size));
  }
  if (t == KSTYPE_DATETIME && (s == KSTYPE_TIMEW || s == KSTYPE_TIMEA)) {
    CAny text(*source);
    text.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
    const char* time = nullptr;
    if (text.__nCastToString(&time, nullptr) >= 100 || time == nullptr) {
      _SetErrorConversionFailed(source, 3);
      return FALSE;
    }
    CDateTimeBase value{};
    value.InitDate();
    value.__SetPartieHeure(time);
    CAny dateTime;
    dateTime.SetDATETIME(reinterpret_cast<const CDateTime*>(&value));
    return bSetValue(&dateTime);
  }
  unsigned short castType = t;
  if (t == KSTYPE_DUREE && g_bIsDurationFromIntegerSource(s)) castType = KSTYPE_I8;
  CAny copy(*source);
  const int result = copy.__nCastTo(castType, nullptr, 1);
  if (result >= 100 || copy.nGetTypeCode() != castType) {
    _SetErrorConversionFailed(source, 3);
    return FALSE;
  }
  return bSetValue(&copy);
}

// ---- Wide text ----

BOOL CGVConvertVariant::bSetValue(const wchar_t* text, unsigned long n) {
  _MarkRead();
  const size_t length = WideLength(text, n);
  const unsigned short type = nGetKSType();
  if (m_eVarType == GV_VARTYPE_ANY) {
    if (g_bIsWideTextType(type)) {
      m_clValue.m_clIntern.SetValue(text, static_cast<intptr_t>(length * sizeof(wchar_t)));
      _ClearFlags();
      return TRUE;
    }
    if (g_bIsAnsiTextType(type)) {
      CXYString<char> converted;
      if (length > 0 && (converted.nConversion(text, static_cast<int>(length), _nGetHostCodePage()) != 0 ||
                         converted.bEstVide())) {
        return _bRefuseWide(text, length, 2);
      }
      m_clValue.m_clIntern.SetValueFromANSI(converted.pszGet(), converted.nGetLongueur());
      _ClearFlags();
      return TRUE;
    }
  } else if (_bHoldsBuffer() && m_eVarType != GV_VARTYPE_LENT && m_pbyBuffer != nullptr) {
    if (length == 0 && (g_bIsTextTargetType(type) || type == KSTYPE_CARW)) {
      std::memset(m_pbyBuffer, 0, m_nBufferSize);
      m_nUsedSize = 0;
      _ClearFlags();
      return TRUE;
    }
    if (type == KSTYPE_DSTRW || type == 20 || type == KSTYPE_DATEW || type == KSTYPE_TIMEW || type == KSTYPE_PSTRW) {
      const unsigned long capacity = m_nBufferSize >= 2 ? (m_nBufferSize - 2) / 2 : 0;
      unsigned short* units = new (std::nothrow) unsigned short[capacity + 1]();
      if (units == nullptr) return FALSE;
      const int written =
          capacity == 0 ? 0 : WideCharToUTF16(text, static_cast<int>(length), units, static_cast<int>(capacity));
      _PutBytes(units, static_cast<unsigned long>(written) * 2, 2);
      delete[] units;
      _ClearFlags();
      return TRUE;
    }
    if (g_bIsAnsiTextType(type)) {
      CXYString<char> converted;
      if (converted.nConversion(text, static_cast<int>(length), _nGetHostCodePage()) != 0 || converted.bEstVide()) {
        return _bRefuseWide(text, length, 2);
      }
      if (type == KSTYPE_CARA) {
        _PutBytes(converted.pszGet(), 1, 0);
      } else {
        _PutBytes(converted.pszGet(), static_cast<unsigned long>(converted.nGetLongueur()), 1);
      }
      _ClearFlags();
      return TRUE;
    }
    if (type == KSTYPE_CARW) {
      unsigned short units[2] = {};
      const int written = WideCharToUTF16(text, 1, units, 2);
      if (written == 2 && m_nBufferSize < 4) {
        return _bRefuseWide(text, 1, 2);
      }
      _PutBytes(units, static_cast<unsigned long>(written) * 2, 0);
      _ClearFlags();
      return TRUE;
    }
  }
  CAny wide;
  wide.__SetType(KSTYPE_DSTRW, 0);
  wide.m_clIntern.SetValue(text, static_cast<intptr_t>(length * sizeof(wchar_t)));
  return bSetValue(&wide);
}

// ANSI text in the host code page.
BOOL CGVConvertVariant::bSetValue(const char* text, unsigned long n) {
  _MarkRead();
  if (text == nullptr) n = 0;
  if (n == kToTerminator) n = std::strlen(text);
  if (g_bIsTextTargetType(nGetKSType())) return _bSetValue(text, n, _nGetHostCodePage());
  CAny ansi;
  ansi.__SetType(KSTYPE_DSTRA, 0);
  ansi.m_clIntern.SetValue(text, static_cast<intptr_t>(n));
  return bSetValue(&ansi);
}

// ---- Raw bytes ----

BOOL CGVConvertVariant::bSetValue(const unsigned char* bytes, unsigned long n) {
  _MarkRead();
  switch (m_eVarType) {
    case GV_VARTYPE_ANY:
      m_clValue.m_clIntern.SetValue(bytes, static_cast<intptr_t>(n));
      _ClearFlags();
      return TRUE;
    case GV_VARTYPE_LENT:
      m_pbyBuffer = const_cast<unsigned char*>(bytes);
      m_nUsedSize = n;
      m_nBufferSize = n;
      _ClearFlags();
      return TRUE;
    case GV_VARTYPE_UNSET:
      return TRUE;
    default: {
      // A binary item's buffer holds the count before the bytes, as the
      // reader of a binary value takes it; one without room for the count
      // holds no binary, as the server's text finds it.
      if (eGVGetItemTypeAnalyse() == GV_IT_BINAIRE) {
        if (!_bPutCountedBytes(bytes, n)) return _bRefuseBytes(bytes, n, 4);
        _ClearFlags();
        return TRUE;
      }
      const unsigned short type = nGetKSType();
      const unsigned long room = g_bIsWideTextType(type) ? 2 : (g_bIsAnsiTextType(type) && type != KSTYPE_CARA ? 1 : 0);
      _PutBytes(bytes, bytes != nullptr ? n : 0, room);
      _ClearFlags();
      return TRUE;
    }
  }
}

// ---- A boolean ----

BOOL CGVConvertVariant::bSetValue(bool value) {
  _MarkRead();
  if (nGetKSType() == KSTYPE_BOOL) {
    if (_bHoldsAny()) {
      m_clValue.SetBOOL(value ? 1 : 0);
    } else if ((m_eVarType == GV_VARTYPE_ZBRECORD || m_eVarType == GV_VARTYPE_BUFFER) && m_pbyBuffer != nullptr &&
               m_nBufferSize > 0) {
      m_pbyBuffer[0] = value ? 1 : 0;
      m_nUsedSize = 1;
    }
    _ClearFlags();
    return TRUE;
  }
  CAny boolean;
  boolean.SetBOOL(value ? 1 : 0);
  return bSetValue(&boolean);
}

void CGVConvertVariant::SetNull() {
  _MarkRead();
  m_clValue.__SetType(m_clValue.nGetTypeCode(), 0);
  m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  if (m_eVarType == GV_VARTYPE_ZBRECORD && m_pbyBuffer != nullptr) std::memset(m_pbyBuffer, 0, m_nBufferSize);
}

BOOL CGVConvertVariant::bLoadFile(const wchar_t* path, CGVError* error, int binary) {
  if (!CGVVariant::bLoadFile(path, error, binary)) return FALSE;
  _MarkRead();
  return TRUE;
}

// ---- Changing the host type ----

BOOL CGVConvertVariant::vbChangeKSType(unsigned short type, int flag) {
  CAny current;
  if (!vbGetValue(&current)) return FALSE;
  const uint8_t held = current.nGetTypeCode();
  if (!current.bIsNull() && g_bIsTimeTextSource(held) && eGVGetItemTypeAnalyse() == GV_IT_HEURE) {
    const int k = m_piZBItem->nGetItemSize() - 1;
    if (current.__nCastTo(KSTYPE_PSTRW, nullptr, 1) >= 100) return FALSE;
    const wchar_t* text = nullptr;
    current.m_clIntern.nGetPCWSTR(&text);
    std::wstring digits = text != nullptr ? text : L"";
    if (k < 1) {
      digits.clear();
    } else if (static_cast<int>(digits.size()) > k) {
      digits.resize(static_cast<size_t>(k));
    } else if (flag == 0) {
      digits.append(static_cast<size_t>(k) - digits.size(), L'0');
    }
    current.__SetType(KSTYPE_PSTRW, 0);
    current.m_clIntern.SetValue(digits.c_str(), static_cast<intptr_t>(digits.size() * sizeof(wchar_t)));
  }
  InitTypeVariantAny(type, 0);
  return bSetValue(&current);
}

// ---- Reading ----

BOOL CGVConvertVariant::vbGetValue(CAny* target) {
  if (_bHoldsAny()) return CGVVariant::vbGetValue(target);
  if (m_eVarType != GV_VARTYPE_ZBRECORD && m_eVarType != GV_VARTYPE_BUFFER) return FALSE;
  const unsigned short type = nGetKSType();
  if (m_clValue.bIsNull()) {
    target->__SetType(type, 0);
    target->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  target->__SetType(type, 0);
  const unsigned long size = m_pbyBuffer != nullptr ? m_nBufferSize : 0;
  // A buffer narrower than what such a value takes gives its bytes, then
  // zeros: nothing past it is read.
  uint8_t room[kHostTypeReadMost];
  const unsigned char* buffer = g_pbyReadableAs(g_nHostTypeReadSize(type), m_pbyBuffer, size, room);
  switch (type) {
    case KSTYPE_DECIMAL: {
      IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&target->m_clIntern);
      int precision = 0;
      int scale = 0;
      bGetDecimalInfo(&precision, &scale);
      if (decimal != nullptr) g_ReadDecimal(decimal, precision, scale, buffer, size);
      break;
    }
    case KSTYPE_DSTRW:
    case KSTYPE_PSTRW:
    case 20:
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_CARW: {
      // UTF-16 up to its zero unit, widened (pairs give one character).
      const size_t units = buffer != nullptr ? utf16nlen(reinterpret_cast<const unsigned short*>(buffer),
                                                        static_cast<int>(size / 2))
                                             : 0;
      CXYString<wchar_t> text;
      text.nAffecteUTF16(reinterpret_cast<const unsigned short*>(buffer), static_cast<int>(units));
      if (type == KSTYPE_DSTRW) {
        target->m_clIntern.SetValue(&text);
      } else {
        target->m_clIntern.SetValue(text.pszGet(), static_cast<intptr_t>(text.nGetLongueur()) * sizeof(wchar_t));
      }
      break;
    }
    case KSTYPE_CARA:
      target->m_clIntern.SetValue(buffer, static_cast<intptr_t>(size > 0 ? 1 : 0));
      break;
    case KSTYPE_PSTRA:
    case KSTYPE_DSTRA:
    case 21:
    case 22:
    case 23:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA:
    case 134: {
      const size_t length = buffer != nullptr ? strnlen(reinterpret_cast<const char*>(buffer), size) : 0;
      target->m_clIntern.SetValueFromANSI(reinterpret_cast<const char*>(buffer), static_cast<intptr_t>(length));
      break;
    }
    case KSTYPE_DATETIME:
      if (size >= 8) target->m_clIntern.SetValue(buffer, 8);
      break;
    case KSTYPE_BIN: {
      if (eGVGetItemTypeAnalyse() == GV_IT_BINAIRE && size >= 2) {
        uint16_t length;
        std::memcpy(&length, buffer, 2);
        const unsigned long count = std::min<unsigned long>(length, size - 2);
        target->SetBIN(buffer + 2, static_cast<int>(count));
      } else {
        target->SetBIN(buffer, static_cast<int>(size));
      }
      break;
    }
    default:
      target->m_clIntern.SetValue(buffer, static_cast<intptr_t>(size));
      break;
  }
  target->m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
  return TRUE;
}

BOOL CGVConvertVariant::bTakeValue(CAny* target) {
  if (!_bHoldsAny() || target == &m_clValue) return vbGetValue(target);
  target->swap(m_clValue);
  // The target's previous wide text, when nothing else holds it, becomes
  // room for the next text (a caller reading value after value into one
  // host value then needs no buffer per value); what else the target held
  // goes now, as an assignment would have freed it.
  if (HoldsWideText(m_clValue)) {
    CXYString<wchar_t>* previous = CAny_KSDSTRW::pString(&m_clValue.m_clIntern);
    if (previous->nGetRef() == 1 && previous->nGetCapacite() <= kSpareCharacters) m_strSpare = std::move(*previous);
  }
  ResetVariant();
  return TRUE;
}

BOOL CGVConvertVariant::bHandOver(CAny* target) {
  const unsigned short type = nGetKSType();
  // Room a read fills whole: a number or date-time held in the value, a
  // text (written only where held alone), a decimal (one object a value).
  const bool reusable = g_bIsFixedSizeHostType(type) || type == KSTYPE_DSTRW || type == KSTYPE_DECIMAL;
  if (m_eVarType != GV_VARTYPE_ANY || type == KSTYPE_VIDE || target == &m_clValue) return bTakeValue(target);
  target->swap(m_clValue);
  if (!reusable || m_clValue.nGetTypeCode() != type) {
    m_clValue.__SetType(KSTYPE_VIDE, 0);
    m_clValue.__SetType(type, 0);
  }
  if (type == KSTYPE_DSTRW && m_clValue.nGetTypeCode() == type) {
    // The text just handed back was written a read ago, the spare's before
    // that: a long text is decoded into the spare, so the two change
    // places and the next one is written where memory was touched last.
    CXYString<wchar_t>* room = CAny_KSDSTRW::pString(&m_clValue.m_clIntern);
    if (room->pszGetBuffer() != nullptr && room->nGetRef() == 1 && room->nGetCapacite() <= kSpareCharacters)
      std::swap(*room, m_strSpare);
  }
  // NULL until read: a NULL read then makes the value afresh (SetNull).
  m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return TRUE;
}

int CGVConvertVariant::nPutServerText(CAny* target, const char* text, unsigned long n) {
  return g_nPutServerText(target, text, n, &m_strSpare);
}

int CGVConvertVariant::g_nPutServerText(CAny* target, const char* text, unsigned long n, CXYString<wchar_t>* room) {
  if ((target->m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) != KSTYPE_DSTRW ||
      n > 0x7FFFFFF0ul)
    return -1;
  CXYString<wchar_t>* into = CAny_KSDSTRW::pString(&target->m_clIntern);
  if (text == nullptr || n == 0) {
    // NULL and the empty text hold no buffer, as a fresh value's text.
    if (into->pszGetBuffer() != nullptr) {
      if (room->pszGetBuffer() == nullptr && into->nGetRef() == 1 && into->nGetCapacite() <= kSpareCharacters)
        *room = std::move(*into);
      else
        into->ReleaseDynStr();
    }
    target->m_clIntern.m_wType = text == nullptr ? static_cast<uint16_t>(KSTYPE_DSTRW | KSTYPE_FLAG_NULL)
                                                 : static_cast<uint16_t>(KSTYPE_DSTRW);
    return 1;
  }
  if (!Utf8IntoWideText(text, n, into, room)) return -1;
  target->m_clIntern.m_wType = KSTYPE_DSTRW;
  return 1;
}

const void* CGVConvertVariant::pGetData() {
  if (_bHoldsAny()) return CGVVariant::pGetData();
  if (m_eVarType == GV_VARTYPE_UNSET) return nullptr;
  return m_pbyBuffer;
}

size_t CGVConvertVariant::nGetSize() {
  if (m_eVarType == GV_VARTYPE_ANY) return CGVVariant::nGetSize();
  return m_nUsedSize;
}

// ---- Comparing ----

int CGVConvertVariant::nCmp(const CGVConvertVariant* other) {
  if (other == this) return 0;
  // Both read as host values: a buffer's UTF-16 text becomes wide
  // characters, so texts compare by their characters and every other type
  // by value (the holder's comparison).
  CAny mine;
  CAny theirs;
  vbGetValue(&mine);
  const_cast<CGVConvertVariant*>(other)->vbGetValue(&theirs);
  CGVVariant holder;
  holder.CGVVariant::bSetValue(&mine);
  return holder.nCmp(&theirs);
}

BOOL CGVConvertVariant::bEqualsGVVariant(const CGVConvertVariant* other) {
  if (other == this) return TRUE;
  auto* peer = const_cast<CGVConvertVariant*>(other);
  if (m_eVarType == GV_VARTYPE_UNSET && peer->m_eVarType == GV_VARTYPE_UNSET) return TRUE;
  if (bIsNull() && peer->bIsNull()) return TRUE;
  if (m_eVarType == peer->m_eVarType) {
    if (m_eVarType == GV_VARTYPE_UNREAD) return FALSE;
    if (m_eVarType == GV_VARTYPE_ANY) return CGVVariant::bEqualsGVVariant(static_cast<const CGVVariant*>(peer));
  }
  return nCmp(peer) == 0;
}

// ---- Copying ----

BOOL CGVConvertVariant::bCopyVariant(const CGVConvertVariant* other) {
  if (other == nullptr) {
    SetNull();
    return TRUE;
  }
  if (other == this) return TRUE;
  auto* source = const_cast<CGVConvertVariant*>(other);
  m_pclCnx = source->m_pclCnx;
  if (m_nDBState != 0 && nGetKSType() == source->nGetKSType()) {
    if (source->m_eVarType == GV_VARTYPE_UNREAD) {
      m_eVarType = GV_VARTYPE_UNREAD;
      m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    } else {
      _MarkRead();
      BOOL done;
      if (m_eVarType == GV_VARTYPE_ANY && source->m_eVarType == GV_VARTYPE_ANY) {
        done = CGVVariant::bCopyVariant(static_cast<const CGVVariant*>(source));
      } else {
        CAny value;
        source->vbGetValue(&value);
        done = bSetValue(&value);
      }
      if (!done) return FALSE;
    }
    SetItemDesc(source->m_piZBItem, source->m_piDBItem);
    m_nDBLength = source->m_nDBLength;
    return TRUE;
  }
  // Rebuilt after the source. Between two own values of one host type
  // that is the value, the source's descriptions and sizes: the value is
  // copied once, straight (a row's memos are copied this way for every row
  // read).
  if (bCopiesOverInPlace(source)) {
    // A row's memo copied over the previous row's copy holds its
    // descriptions already.
    if (m_piZBItem != source->m_piZBItem || m_piDBItem != source->m_piDBItem)
      SetItemDesc(source->m_piZBItem, source->m_piDBItem);
    m_nUsedSize = source->m_nBufferSize;
    m_nBufferSize = source->m_nBufferSize;
    m_nBindType = 0;
    // A text goes into the buffer this value holds alone, so that the
    // copies of a row's memo made for every row read need no allocation.
    if (!(HoldsWideText(m_clValue) && HoldsWideText(source->m_clValue) &&
          CopyWideTextInPlace(&m_clValue, &source->m_clValue)) &&
        !CGVVariant::bSetValue(&source->m_clValue))
      return FALSE;
    m_nDBLength = source->m_nDBLength;
    return TRUE;
  }
  if (source->m_eVarType == GV_VARTYPE_BUFFER) {
    if (!bInitTypeVariantBuffer(source->nGetKSType(), source->m_nBufferSize)) return FALSE;
    SetItemDesc(source->m_piZBItem, source->m_piDBItem);
    m_clValue.__SetType(source->nGetKSType(), 0);
    const unsigned char* bytes = source->m_pbyBuffer;
    unsigned long n = source->m_nUsedSize;
    if (source->eGVGetItemTypeAnalyse() == GV_IT_BINAIRE && source->m_nBufferSize >= 2) {
      uint16_t length;
      std::memcpy(&length, bytes, 2);
      bytes += 2;
      n = std::min<unsigned long>(length, source->m_nBufferSize - 2);
    }
    bSetValue(bytes, n);
    if (source->bIsNull()) m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  } else {
    CAny value;
    source->vbGetValue(&value);
    InitTypeVariantAny(source->nGetKSType(), source->m_nBufferSize);
    SetItemDesc(source->m_piZBItem, source->m_piDBItem);
    if (source->m_eVarType == GV_VARTYPE_UNREAD) {
      m_eVarType = GV_VARTYPE_UNREAD;
      m_clValue.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    } else if (!CGVVariant::bSetValue(&value)) {
      return FALSE;
    }
  }
  m_nDBLength = source->m_nDBLength;
  return TRUE;
}

CGVConvertVariant* CGVConvertVariant::pclGetCloneVariant() {
  if (s_pclDriver == nullptr) return nullptr;
  CGVConvertVariant* clone = s_pclDriver->pclAllocVariant(m_pclError, m_pclCnx);
  if (clone == nullptr) return nullptr;
  clone->bCopyVariant(this);
  return clone;
}
