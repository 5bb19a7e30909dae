// The host's option bits for reads, writes, searches and statement runs.
//
// The host passes them as one 32-bit value; the driver reads the bits it
// knows and hands the rest on unchanged.
#pragma once

#include <cstdint>

using GV_WRITEPARSEFLAGS = uint32_t;

enum : uint32_t {
  GV_WPF_NO_RECORD_SAVE = 0x40,          // the record written is read back without a record save
  GV_WPF_RECREATE = 0x100,               // the INSERT re-creates a deleted record
  GV_WPF_NEW_AUTO_ID = 0x200,            // the driver computes a new automatic identifier
  GV_WPF_KEEP_AUTO_ID = 0x400,           // with 0x100: the identifier is written as it stands
  GV_WPF_DISTINCT = 0x800,               // DISTINCT
  GV_WPF_TABLE_CACHE = 0x2000,           // browse through the table cache
  GV_WPF_CONTINUE = 0x4000,              // continue the current browse
  GV_WPF_KEEP_FILTER = 0x8000,           // keep the filter when the browse item changes
  GV_WPF_NO_RECORD_CACHE = 0x10000,      // no record cache
  GV_WPF_DEFAULT_ITEM = 0x20000,         // browse the default item
  GV_WPF_STOP_AFTER_MATCHES = 0x40000,   // stop a search after its matching rows
  GV_WPF_NO_CACHE_NO_UNIQUE = 0x100000,  // no record cache, no ORDER BY completion
};
