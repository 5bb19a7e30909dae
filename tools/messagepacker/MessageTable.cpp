/*
 * Turns parsed messages into one byte table, checking each message before its record is appended.
 * Records are written back to back, each starting with its own length, so a reader can step from
 * one to the next up to the closing zero word. The table is filled as the loop runs, so after a
 * failure it holds only a beginning without that end.
 */
#include "messagepacker/MessageTable.h"

#include <algorithm>
#include <cstring>

#include "runtime/DataCompressor.h"
#include "runtime/ResANSI.h"
#include "runtime/Utf8Sequence.h"
#include "messagepacker/DataPacker.h"

namespace {

constexpr size_t kMaxRecord = 65535;

// Low byte first: 300 (0x012C) becomes 2C 01. Higher bits are dropped, so callers must keep values
// within 65535.
void PutWord(std::vector<uint8_t>* table, size_t value) {
  table->push_back(static_cast<uint8_t>(value & 0xFF));
  table->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutRecord(std::vector<uint8_t>* table, uint32_t number, uint32_t usage, const std::vector<uint8_t>& packed) {
  PutWord(table, CResAnsi76::RECORD_HEADER_SIZE + packed.size());
  PutWord(table, number);
  table->push_back(static_cast<uint8_t>(usage & 3));  // UTF-8 text: bit 6 clear
  PutWord(table, packed.size());
  table->insert(table->end(), packed.begin(), packed.end());
}

// 1 when `text` is well-formed UTF-8, the form the library reads it in.
int bIsUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const utf8::Step step = utf8::Decode(p + i, text.size() - i, utf8::Rule::Strict);
    if (!step.valid) return 0;
    i += step.length;
  }
  return 1;
}

// 1 when `packed` unpacks to exactly `text`.
int bComesBack(const std::string& text, const std::vector<uint8_t>& packed) {
  // The two spare bytes keep the buffer non-empty for an empty text. The length goes in as
  // capacity and is compared afterwards as the unpacked size.
  std::vector<uint8_t> bytes(text.size() + 2);
  int length = static_cast<int>(bytes.size());
  CDataCompressor unpacker;
  if (unpacker.nDeCompress(bytes.data(), &length, packed.data(), static_cast<int>(packed.size())) != 0) return 0;
  return length == static_cast<int>(text.size()) && std::memcmp(text.data(), bytes.data(), text.size()) == 0;
}

}  // namespace

int CMessageTable::s_bBuild(std::vector<CMessageSource::STMessage> messages, std::vector<uint8_t>* table,
                            std::string* error) {
  std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  table->clear();
  // The marker stays in front whatever the sorting gives: messages 300 and 5 yield 257, 5, 300.
  PutRecord(table, CResAnsi76::MARKER_NUMBER, 0, {});
  for (const auto& message : messages) {
    auto bytes = reinterpret_cast<const uint8_t*>(message.text.data());
    std::vector<uint8_t> packed = CDataPacker::s_Pack(bytes, message.text.size());
    const std::string where = "line " + std::to_string(message.line) + ": message " + std::to_string(message.number);
    // Without this test a record of 65536 bytes would get the length word 0, the same as the
    // table's end.
    if (CResAnsi76::RECORD_HEADER_SIZE + packed.size() > kMaxRecord) {
      *error = where + " is too long";
      return 0;
    }
    // Packing works on bytes, so the round trip below would not notice malformed UTF-8.
    if (!bIsUtf8(message.text)) {
      *error = where + " is not UTF-8";
      return 0;
    }
    if (!bComesBack(message.text, packed)) {
      *error = where + " does not unpack to its text";
      return 0;
    }
    PutRecord(table, message.number, message.usage, packed);
  }
  PutWord(table, 0);
  return 1;
}
