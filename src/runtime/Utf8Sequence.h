// One UTF-8 sequence at a time: the decoding and encoding steps that every
// UTF-8 conversion of the library shares, kept inline because they sit in the
// inner loops of the text conversions.
//
// Two rules of decoding exist. The library's own decoders (Lenient) accept
// every form the length table describes, five- and six-byte forms and encoded
// surrogates included, because texts written by older versions hold them.
// Code page 65001 (Strict) accepts what the system converter accepts: at most
// four bytes, no surrogates, nothing above U+10FFFF. Both refuse overlong
// forms, so that a check made on the bytes (no quote, no backslash) still
// holds after decoding, and neither reads a byte beyond the input it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// Sequence length announced by a first byte, indexed by the byte shifted
// right by 2: 1 for ASCII, 0 for a continuation byte, then 2 to 6.
inline constexpr unsigned char TabUTF8len[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00-0x3F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40-0x7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80-0xBF
    2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6,  // 0xC0-0xFF
};

namespace utf8 {

// What the library's decoders give for what they cannot decode.
inline constexpr uint32_t kQuestionMark = '?';
// What code page 65001 gives for invalid input under the Windows rules.
inline constexpr uint32_t kReplacementCharacter = 0xFFFD;
inline constexpr uint32_t kMaxCodePoint = 0x10FFFF;

enum class Rule { Lenient, Strict };

// One decoded sequence. `length` is the number of bytes consumed, at least 1:
// for an invalid sequence, the bytes up to (not including) the first one that
// breaks it, so that this byte starts the next sequence.
struct Step {
  uint32_t codePoint;
  uint32_t length;
  bool valid;
};

inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

inline uint32_t AnnouncedLength(unsigned char first) { return TabUTF8len[first >> 2]; }

namespace detail {

// The smallest code point that needs a sequence of that many bytes.
inline constexpr uint32_t kShortestFor[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
// Payload bits of a first byte by sequence length.
inline constexpr unsigned char kFirstByteMask[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// Range of the second byte of a well-formed sequence (Unicode table 3-7),
// which rules out overlong forms, surrogates and values above U+10FFFF.
inline bool StrictSecondByteFits(unsigned char first, unsigned char second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return IsContinuation(second);
  }
}

inline Step DecodeStrict(const unsigned char* p, size_t available) {
  const unsigned char first = p[0];
  uint32_t length;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
  } else {
    return {kReplacementCharacter, 1, false};
  }
  uint32_t codePoint = first & kFirstByteMask[length];
  for (uint32_t i = 1; i < length; ++i) {
    const bool fits = i < available && (i == 1 ? StrictSecondByteFits(first, p[1]) : IsContinuation(p[i]));
    if (!fits) return {kReplacementCharacter, i, false};
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  return {codePoint, length, true};
}

inline Step DecodeLenient(const unsigned char* p, size_t available) {
  const uint32_t length = AnnouncedLength(p[0]);
  if (length == 0) return {kQuestionMark, 1, false};
  uint32_t codePoint = p[0] & kFirstByteMask[length];
  for (uint32_t i = 1; i < length; ++i) {
    if (i >= available || !IsContinuation(p[i])) return {kQuestionMark, i, false};
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  if (codePoint < kShortestFor[length]) return {kQuestionMark, length, false};
  return {codePoint, length, true};
}

}  // namespace detail

// Decodes the sequence at p, reading at most `available` bytes (at least 1).
// A NUL-terminated text may pass SIZE_MAX: the terminator is never a
// continuation byte, so decoding stops at it.
inline Step Decode(const unsigned char* p, size_t available, Rule rule) {
  if (p[0] < 0x80) return {p[0], 1, true};
  return rule == Rule::Strict ? detail::DecodeStrict(p, available) : detail::DecodeLenient(p, available);
}

// Bytes that the encoding of a code point takes: 1 to 4, and 1 for a value
// above U+10FFFF, which is written as '?'. Surrogate values take 3 bytes.
inline uint32_t EncodedLength(uint32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint <= 0xFFFF) return 3;
  if (codePoint <= kMaxCodePoint) return 4;
  return 1;
}

// Writes EncodedLength(codePoint) bytes at out and returns that count.
inline uint32_t Encode(uint32_t codePoint, char* out) {
  auto* o = reinterpret_cast<unsigned char*>(out);
  if (codePoint < 0x80) {
    o[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint <= 0xFFFF) {
    o[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  if (codePoint <= kMaxCodePoint) {
    o[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
  }
  o[0] = '?';
  return 1;
}

// Whether code page 65001 can hold the value: a scalar value of Unicode.
inline bool IsScalarValue(uint32_t codePoint) {
  return codePoint <= kMaxCodePoint && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

}  // namespace utf8
