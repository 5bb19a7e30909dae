// Builds a packed message table in the format that CResAnsi76 reads: the
// marker record (number 257, no text), the messages sorted by number, each
// packed by CDataPacker as UTF-8, then a 16-bit zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messagepacker/MessageSource.h"

class CMessageTable {
 public:
  // On 1, *table holds the table. On 0, *error names the message that is too
  // long for a record or does not unpack to its own text (not UTF-8). Every
  // message is unpacked again with the library's unpacker to check it.
  static int s_bBuild(std::vector<CMessageSource::STMessage> messages, std::vector<uint8_t>* table,
                      std::string* error);
};
