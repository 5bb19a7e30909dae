/*
 * Turns a list of messages into one byte table: a marker record, the messages in ascending number,
 * then a zero word as the end. Each text is packed, checked for size and unpacked again before its
 * record is appended. The first message that fails stops the build with an error naming its source
 * line, and the table then holds only the records before it.
 */
#include "runtime/messages/packer/MessageTable.h"

#include <algorithm>
#include <cstring>

#include "runtime/DataCompressor.h"
#include "runtime/ResANSI.h"
#include "runtime/messages/packer/DataPacker.h"

namespace {

constexpr size_t kMaxRecord = 65535;

// Low byte first, and only the low 16 bits are kept: 300 is written as 2C 01.
void PutWord(std::vector<uint8_t>* table, size_t value) {
  table->push_back(static_cast<uint8_t>(value & 0xFF));
  table->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutRecord(std::vector<uint8_t>* table, uint32_t number, uint32_t usage, const std::vector<uint8_t>& packed) {
  // The size word counts the header too (2 + 2 + 1 + 2 = 7 bytes), so even an empty record differs
  // from the zero word that ends the table.
  PutWord(table, CResAnsi76::RECORD_HEADER_SIZE + packed.size());
  PutWord(table, number);
  table->push_back(static_cast<uint8_t>(usage & 3));  // UTF-8 text: bit 6 clear
  PutWord(table, packed.size());
  table->insert(table->end(), packed.begin(), packed.end());
}

// 1 when `packed` unpacks to exactly `text` and converts to wide text whole.
int bComesBack(const std::string& text, const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> bytes(text.size() + 2);
  // `length` goes in as the capacity and comes back as the unpacked size.
  int length = static_cast<int>(bytes.size());
  CDataCompressor unpacker;
  if (unpacker.nDeCompress(bytes.data(), &length, packed.data(), static_cast<int>(packed.size())) != 0) return 0;
  if (length != static_cast<int>(text.size()) || std::memcmp(text.data(), bytes.data(), text.size()) != 0) return 0;
  STRessourceModule message{0, 0, packed.data(), static_cast<uint32_t>(packed.size()), 1, 0};
  // UTF-8 never gives more wide characters than it has bytes, so one extra place for the
  // terminator is enough.
  std::vector<wchar_t> wide(text.size() + 1);
  int capacity = static_cast<int>(wide.size());
  return CDataCompressor::s_nDeCompress(wide.data(), &capacity, message) == CDataCompressor::RESULT_OK;
}

}  // namespace

int CMessageTable::s_bBuild(std::vector<CMessageSource::STMessage> messages, std::vector<uint8_t>* table,
                            std::string* error) {
  std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  table->clear();
  PutRecord(table, CResAnsi76::MARKER_NUMBER, 0, {});
  for (const auto& message : messages) {
    auto bytes = reinterpret_cast<const uint8_t*>(message.text.data());
    std::vector<uint8_t> packed = CDataPacker::s_Pack(bytes, message.text.size());
    const std::string where = "line " + std::to_string(message.line) + ": message " + std::to_string(message.number);
    // Checked before PutRecord, because PutWord would silently drop the upper bits of a larger
    // size.
    if (CResAnsi76::RECORD_HEADER_SIZE + packed.size() > kMaxRecord) {
      *error = where + " is too long";
      return 0;
    }
    if (!bComesBack(message.text, packed)) {
      *error = where + " does not unpack to its text (is it UTF-8?)";
      return 0;
    }
    PutRecord(table, message.number, message.usage, packed);
  }
  PutWord(table, 0);
  return 1;
}
