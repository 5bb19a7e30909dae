// The packed form in which the record cache keeps a host-layout record.
//
// A host record reserves the whole width of every item, so most of its bytes
// are zeros (a text item's unused characters, NULL items). Kept as they are,
// 200,000 rows of a few short texts take over 100 MB, and writing them is
// mostly the system handing out fresh pages. The packed form drops the zero
// runs:
//
//   packed  := varint(n) segment*          n: the record's length
//   segment := varint(L) byte[L] varint(Z)  L bytes as they are, then Z zeros
//
// Varints are little-endian base 128 (7 bits a byte, the high bit set on
// every byte but the last). The record is read in 32-byte chunks from its
// start: a run of whole zero chunks becomes a segment's Z, everything else
// (a chunk with a non-zero byte, the tail shorter than a chunk) its bytes.
// Packing is therefore a function of the bytes alone, and one-to-one: two
// records are equal exactly when their packed forms are, so the cache
// compares and hashes packed forms. A zero segment saves at least 32 bytes
// for at most 10 bytes of counts, so the packed form of n bytes (n below
// 4 GB) never exceeds nGVPackedBound(n).
//
// Plain functions on caller's buffers: no memory taken, no error reported.
#pragma once

#include <cstddef>
#include <cstdint>

// The most bytes the packed form of n bytes takes (n below 4 GB).
constexpr size_t nGVPackedBound(size_t n) { return n + 15; }

// Packs the n bytes of `record` (null only when n is 0) into `packed`
// (REQUIRES room for nGVPackedBound(n) bytes). The packed length.
size_t nGVPackRecord(const uint8_t* record, size_t n, uint8_t* packed);

// The record's length read from a packed form of `length` bytes; false when
// the form is too short to hold it.
bool bGVPackedRecordLength(const uint8_t* packed, size_t length, size_t* n);

// Unpacks a packed form of `length` bytes into `record` (n bytes). False
// when the form is not one of a record of exactly n bytes: a form of
// another record length is refused before a byte is written; a malformed
// one (a count past the end of the form or of the record, an empty
// segment, bytes left over) may leave `record` partly written.
bool bGVUnpackRecord(const uint8_t* packed, size_t length, uint8_t* record, size_t n);
