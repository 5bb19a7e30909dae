// Message-module files of the framework: message numbers mapped to texts.
//
// Layout, S being the header size stored in the framework header:
//   0          S       framework header
//   S          4       format version (below 2: texts in code page 1252)
//   S+4        4       skip length L
//   S+8        L       block the reader skips
//   S+8+L      4       entry count N
//   S+12+L     12 N    index: u32 identifier, u64 offset from the data base,
//                      in ascending order of identifier
//   S+12+L+12N ...     data base: each text is 1 skipped byte, a u32 byte
//                      length n and n bytes in the file's code page.
// Every count and length read from the file is checked against the file's
// size before anything is allocated or read.
#pragma once

#include <cstdint>

#include "hostvalues/OVFile.h"

class CTString;

class COVMFile : public COVFile {
 public:
#pragma pack(push, 1)
  struct STOffsetRessource {
    uint32_t dwId;
    uint64_t oOffset;  // from the data base
  };
#pragma pack(pop)
  static_assert(sizeof(STOffsetRessource) == 12);

  COVMFile();
  ~COVMFile() override;

  // Forgets the index.
  void Purge();
  // The framework header, then the format version and the skip length; the
  // index starts after the skipped block. Forgets an index loaded before.
  int bReadHeader(long* offset) override;
  // Loads the index once; a failed attempt is not repeated.
  int _bChargeIndex();
  // The absolute offset of a text by identifier; 0 when absent.
  int64_t __oGetOffsetRessource(uint32_t id) const;
  // 0 equal, 1 when `key` is greater, -1 when smaller, compared unsigned.
  static int __nCompareRessource(uint32_t key, const STOffsetRessource& entry);
  // Whether `name` opens as a framework file of any type with a readable
  // index; the file is closed again.
  int bVerifieFormat(const wchar_t* name);
  // The text of `id` converted from the file's code page; 0 when absent or
  // unreadable.
  int bLoadString(uint32_t id, CTString* text);
  // The same into `buffer`: at most capacity - 1 characters, terminated.
  // The stored byte length of the text, 0 on failure.
  int nLoadString(uint32_t id, wchar_t* buffer, int capacity);

  uint32_t dwGetFormatVersion() const { return m_dwFormatVersion; }
  uint32_t dwGetCodePage() const { return m_dwCodePage; }
  uint32_t dwGetEntryCount() const { return m_dwEntryCount; }

 private:
  // Reads the text of `id` into `text`; its stored byte length in *length.
  int _bReadText(uint32_t id, CTString* text, uint32_t* length);
  // Exactly `size` bytes at the current offset; a file too short for them
  // is a header error (message 28011).
  int _bReadExact(void* buffer, uint32_t size);

  uint32_t m_dwSkipLength = 0;
  int64_t m_oDataBase = 0;  // before the index is loaded: the index's offset
  uint32_t m_dwEntryCount = 0;
  STOffsetRessource* m_pIndex = nullptr;  // owned
  uint32_t m_dwFormatVersion = 0;
  uint32_t m_dwCodePage = 65001;
  bool m_bLoadAttempted = false;
  bool m_bIndexLoaded = false;
};
