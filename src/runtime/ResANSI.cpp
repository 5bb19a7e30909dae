#include "runtime/ResANSI.h"

namespace {

uint32_t ReadWord(const uint8_t* at) { return at[0] | (static_cast<uint32_t>(at[1]) << 8); }

constexpr uint8_t kFlagUsage = 0x03;
constexpr uint8_t kFlagUtf16 = 0x40;

}  // namespace

CResAnsi76::CResAnsi76(const uint8_t* table, size_t size) : m_pbyTable(table), m_nSize(size) {}

int CResAnsi76::nCompareRes(uint32_t requested, uint32_t recordNumber) {
  // Whole numbers: a request above 65535 must not meet the record of its low 16 bits.
  return requested < recordNumber ? -1 : requested > recordNumber ? 1 : 0;
}

void CResAnsi76::_BuildIndex() const {
  size_t offset = 0;
  // A record that claims more than the table holds, or less than its own
  // header and packed bytes, ends the walk as the end marker would.
  while (offset + 2 <= m_nSize) {
    const uint8_t* record = m_pbyTable + offset;
    uint32_t length = ReadWord(record);
    if (length < RECORD_HEADER_SIZE || length > m_nSize - offset) break;
    if (RECORD_HEADER_SIZE + ReadWord(record + 5) > length) break;
    m_anOffsets.push_back(static_cast<uint32_t>(offset));
    offset += length;
  }
}

size_t CResAnsi76::nGetCount() const {
  std::call_once(m_onceIndex, [this] { _BuildIndex(); });
  return m_anOffsets.size();
}

int CResAnsi76::bFind(STRessourceModule& request) const {
  size_t count = nGetCount();
  if (count < 2) return 0;
  size_t low = 1;
  size_t high = count - 1;
  while (low <= high) {
    size_t middle = low + (high - low) / 2;
    const uint8_t* record = m_pbyTable + m_anOffsets[middle];
    int order = m_pfnCompare(request.id, ReadWord(record + 2));
    if (order == 0) {
      uint8_t flags = record[4];
      request.data = record + RECORD_HEADER_SIZE;
      request.size = ReadWord(record + 5);
      request.usage = flags & kFlagUsage;
      request.encoding = (flags & kFlagUtf16) != 0 ? 2 : 1;
      return 1;
    }
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

const CResAnsi76& CResAnsi76::m_stRessource() {
  static const CResAnsi76 index(_pbyBufferRes76, _nSizeBufferRes76);
  return index;
}

int bGetResAnsi76(STRessourceModule& request) { return CResAnsi76::m_stRessource().bFind(request); }
