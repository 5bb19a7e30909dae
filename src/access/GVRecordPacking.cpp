#include "access/GVRecordPacking.h"

#include <cstring>

namespace {

constexpr size_t kChunk = 32;

uint8_t* PutVarint(uint8_t* out, size_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

// Reads a varint from [*in, end); false when it runs past the end or past
// 64 bits.
bool GetLongVarint(const uint8_t** in, const uint8_t* end, size_t* value) {
  size_t result = 0;
  for (unsigned shift = 0; shift < 64 && *in < end; shift += 7) {
    const uint8_t byte = *(*in)++;
    result |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

// The same, a count below 128 (nearly all of them) read at once.
inline bool GetVarint(const uint8_t** in, const uint8_t* end, size_t* value) {
  if (*in < end && **in < 0x80) {
    *value = *(*in)++;
    return true;
  }
  return GetLongVarint(in, end, value);
}

uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

bool IsZeroChunk(const uint8_t* bytes) {
  static_assert(kChunk == 4 * sizeof(uint64_t));
  return (Word(bytes) | Word(bytes + 8) | Word(bytes + 16) | Word(bytes + 24)) == 0;
}

// Two chunks at once, without a branch between them.
bool AreZeroChunks(const uint8_t* bytes) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 2 * kChunk; i += sizeof(uint64_t)) bits |= Word(bytes + i);
  return bits == 0;
}

uint8_t* PutSegment(uint8_t* out, const uint8_t* bytes, size_t literal, size_t zeros) {
  out = PutVarint(out, literal);
  if (literal > 0) std::memcpy(out, bytes, literal);
  return PutVarint(out + literal, zeros);
}

}  // namespace

size_t nGVPackRecord(const uint8_t* record, size_t n, uint8_t* packed) {
  uint8_t* out = PutVarint(packed, n);
  size_t start = 0;  // the first byte not yet in a segment
  size_t at = 0;
  while (at + kChunk <= n) {
    if (!IsZeroChunk(record + at)) {
      at += kChunk;
      continue;
    }
    // The zero run: two chunks a step while it lasts (a record is mostly
    // long runs), then the last one alone.
    size_t end = at + kChunk;
    while (end + 2 * kChunk <= n && AreZeroChunks(record + end)) end += 2 * kChunk;
    while (end + kChunk <= n && IsZeroChunk(record + end)) end += kChunk;
    out = PutSegment(out, record + start, at - start, end - at);
    start = at = end;
  }
  if (start < n) out = PutSegment(out, record + start, n - start, 0);
  return static_cast<size_t>(out - packed);
}

bool bGVPackedRecordLength(const uint8_t* packed, size_t length, size_t* n) {
  const uint8_t* in = packed;
  return GetVarint(&in, packed + length, n);
}

bool bGVUnpackRecord(const uint8_t* packed, size_t length, uint8_t* record, size_t n) {
  const uint8_t* in = packed;
  const uint8_t* const end = packed + length;
  size_t total = 0;
  if (!GetVarint(&in, end, &total) || total != n) return false;
  size_t done = 0;
  while (done < n) {
    size_t literal = 0;
    size_t zeros = 0;
    if (!GetVarint(&in, end, &literal) || literal > n - done || literal > static_cast<size_t>(end - in))
      return false;
    if (literal > 0) std::memcpy(record + done, in, literal);
    in += literal;
    done += literal;
    if (!GetVarint(&in, end, &zeros) || zeros > n - done || literal + zeros == 0) return false;
    if (zeros > 0) std::memset(record + done, 0, zeros);
    done += zeros;
  }
  return in == end;
}
