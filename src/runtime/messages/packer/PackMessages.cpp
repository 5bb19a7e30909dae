// Build tool: packs the readable message source into the module's message
// table and writes it as a C++ source defining _pbyBufferRes76.
//
// usage: ovmessagepacker MESSAGES.txt OUTPUT.cpp
//
// Every message is unpacked again with the library's own unpacker before the
// table is written, so a text that would not come back whole (or is not
// UTF-8) fails the build instead of the lookup.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/DataCompressor.h"
#include "runtime/messages/packer/DataPacker.h"
#include "runtime/messages/packer/MessageSource.h"

namespace {

constexpr uint32_t kMarkerNumber = 257;
constexpr size_t kHeaderSize = 7;
constexpr size_t kMaxRecord = 65535;

void PutWord(std::vector<uint8_t>* table, size_t value) {
  table->push_back(static_cast<uint8_t>(value & 0xFF));
  table->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutRecord(std::vector<uint8_t>* table, uint32_t number, uint32_t usage, const std::vector<uint8_t>& packed) {
  PutWord(table, kHeaderSize + packed.size());
  PutWord(table, number);
  table->push_back(static_cast<uint8_t>(usage & 3));  // UTF-8 text: bit 6 clear
  PutWord(table, packed.size());
  table->insert(table->end(), packed.begin(), packed.end());
}

// 1 when `packed` unpacks to exactly `text` and converts to wide text whole.
int bComesBack(const std::string& text, const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> bytes(text.size() + 2);
  int length = static_cast<int>(bytes.size());
  CDataCompressor unpacker;
  if (unpacker.nDeCompress(bytes.data(), &length, packed.data(), static_cast<int>(packed.size())) != 0) return 0;
  if (length != static_cast<int>(text.size()) || std::memcmp(text.data(), bytes.data(), text.size()) != 0) return 0;
  STRessourceModule message{0, 0, packed.data(), static_cast<uint32_t>(packed.size()), 1, 0};
  std::vector<wchar_t> wide(text.size() + 1);
  int capacity = static_cast<int>(wide.size());
  return CDataCompressor::s_nDeCompress(wide.data(), &capacity, message) == CDataCompressor::RESULT_OK;
}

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
  std::vector<CMessageSource::STMessage> messages = source.aGetMessages();
  std::sort(messages.begin(), messages.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });

  std::vector<uint8_t> table;
  PutRecord(&table, kMarkerNumber, 0, {});
  for (const auto& message : messages) {
    auto bytes = reinterpret_cast<const uint8_t*>(message.text.data());
    std::vector<uint8_t> packed = CDataPacker::s_Pack(bytes, message.text.size());
    if (kHeaderSize + packed.size() > kMaxRecord) {
      std::fprintf(stderr, "%s:%d: message %u is too long\n", argv[1], message.line, message.number);
      return 1;
    }
    if (!bComesBack(message.text, packed)) {
      std::fprintf(stderr, "%s:%d: message %u does not unpack to its text (is it UTF-8?)\n", argv[1],
                   message.line, message.number);
      return 1;
    }
    PutRecord(&table, message.number, message.usage, packed);
  }
  PutWord(&table, 0);  // end of the table

  std::string sourceName = argv[1];
  sourceName = sourceName.substr(sourceName.find_last_of('/') + 1);
  if (!WriteSource(argv[2], sourceName, table, messages.size())) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
