// Build tool: packs the readable message source into the module's message
// table and writes it as a C++ source defining _pbyBufferRes76.
//
// usage: ovmessagepacker MESSAGES.txt OUTPUT.cpp
//
// Every message is unpacked again with the library's own unpacker before the
// table is written, so a text that would not come back whole (or is not
// UTF-8) fails the build instead of the lookup.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "messagepacker/MessageSource.h"
#include "messagepacker/MessageTable.h"

namespace {

int WriteSource(const std::string& path, const std::string& sourceName, const std::vector<uint8_t>& table,
                size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return 0;
  out << "// Generated from " << sourceName << " by ovmessagepacker: do not edit.\n"
      << "// " << count << " messages after the marker record, " << table.size() << " bytes.\n"
      << "#include \"runtime/ResANSI.h\"\n\n"
      << "const uint8_t _pbyBufferRes76[] = {";
  char cell[8];
  for (size_t i = 0; i < table.size(); ++i) {
    std::snprintf(cell, sizeof cell, "0x%02X,", table[i]);
    out << (i % 16 == 0 ? "\n    " : " ") << cell;
  }
  out << "\n};\n\nconst size_t _nSizeBufferRes76 = sizeof(_pbyBufferRes76);\n";
  return out.good() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MESSAGES.txt OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  CMessageSource source;
  std::string error;
  if (!source.bLoad(argv[1], &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<uint8_t> table;
  if (!CMessageTable::s_bBuild(source.aGetMessages(), &table, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }

  std::string sourceName = argv[1];
  sourceName = sourceName.substr(sourceName.find_last_of('/') + 1);
  if (!WriteSource(argv[2], sourceName, table, source.aGetMessages().size())) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
