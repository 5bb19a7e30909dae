// Lookup of a message in a packed message table by its number.
//
// A table is a run of records, each: 16-bit record length (header included;
// 0 ends the table), 16-bit message number, 8-bit flags (bits 0-1 the usage
// value, bit 6 UTF-16 text, else UTF-8), 16-bit packed size, then the packed
// bytes; all little-endian, unaligned. Record 0 is a marker that is never
// searched; the others are sorted by number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/ModuleInfo.h"

// The module's own table, generated at build time from the readable message
// source; `_nSizeBufferRes76` bytes, read-only.
extern const uint8_t _pbyBufferRes76[];
extern const size_t _nSizeBufferRes76;

class CResAnsi76 {
 public:
  enum : uint32_t { RECORD_HEADER_SIZE = 7, MARKER_NUMBER = 257 };

  // Reads the table in place; it must outlive this object.
  CResAnsi76(const uint8_t* table, size_t size);
  CResAnsi76(const CResAnsi76&) = delete;
  CResAnsi76& operator=(const CResAnsi76&) = delete;

  // Fills data, size, encoding and usage of `request` from the record of its
  // number; 1 when found, 0 (request untouched) when not. The record index is
  // built on the first call, once, whichever thread comes first.
  int bFind(STRessourceModule& request) const;

  // Number of records, the marker included; builds the index.
  size_t nGetCount() const;

  // Order of a requested number against a record's number: <0, 0, >0.
  static int nCompareRes(uint32_t requested, uint32_t recordNumber);

  // The index over the module's own table.
  static const CResAnsi76& m_stRessource();

 private:
  void _BuildIndex() const;

  const uint8_t* m_pbyTable;
  size_t m_nSize;
  int (*m_pfnCompare)(uint32_t, uint32_t) = nCompareRes;
  mutable std::once_flag m_onceIndex;
  mutable std::vector<uint32_t> m_anOffsets;  // every record's offset, then the end marker's
};

// The message getter of this library's module information record.
int bGetResAnsi76(STRessourceModule& request);
