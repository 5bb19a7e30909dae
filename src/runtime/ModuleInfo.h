// The module information record: how an error object finds this library's
// error definitions and messages, and how the library names itself in dumps.
#pragma once

#include <cstdint>

// Request and answer of a lookup in a module's own packed message table.
struct STRessourceModule {
  uint32_t id;              // message number asked for
  uint32_t reserved;        // always 0
  const uint8_t* data;      // answer: the packed bytes of the message
  uint32_t size;            // answer: number of packed bytes
  uint32_t encoding;        // answer: 1 the unpacked bytes are UTF-8, 2 UTF-16
  int32_t usage;            // answer: usage value 0 to 3; -1 in a request
};

// One row of an error-definition table.
struct STErrorDefinition {
  uint32_t errorId;
  uint32_t messageId;
  uint32_t detailId;
  uint32_t level;
};

using PFN_GETRESSOURCE = int (*)(STRessourceModule& request);

struct _stMyModuleInfo {
  const STErrorDefinition* errorDefinitions;
  uint64_t errorDefinitionCount;
  uint32_t moduleNumber;        // 76 for this library
  const wchar_t* moduleFileName;
  const wchar_t* moduleVersion;
  PFN_GETRESSOURCE getRessource;  // finds a message of the module's own table
  void* reserved[9];
};

// This library's record.
extern const _stMyModuleInfo gstMyModuleInfo76;
