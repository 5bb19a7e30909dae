/*
 * Packs serialised row elements into large blocks and finds them through a table of small entries.
 * Work runs in two steps: a reservation grows the entries array or makes a new current block, and
 * is where memory can run out; a placing call then writes the length word at the end of that block
 * and returns the bytes for the caller to fill. Both steps share the current block, which must be
 * the last in the block table, because placing numbers an entry by the count of blocks. Clearing
 * or removing a row touches entries only; blocks go in RemoveAll.
 */
#include "access/GVBufferTable.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/ContainerMemory.h"

int bGVReserveRows(CTableauDeBuffer* array, int more) {
  const long long need = static_cast<long long>(array->nGetNbElement()) + more;
  const int capacity = array->nGetNbAlloue();
  if (need <= capacity) return 1;
  if (need > INT_MAX) return 0;
  // The larger of capacity and step is added, so capacity 500 with step 500 becomes 1000, then
  // 2000. The floor of 1 makes an empty array with a zero step grow too.
  const long long grown =
      static_cast<long long>(capacity) + std::max(capacity, std::max(array->nGetPas(), 1));
  const long long want = std::min<long long>(std::max(need, grown), INT_MAX);
  return array->AlloueMemoire(static_cast<int>(want)) != 0 ? 1 : 0;
}

CGVBufferStore::CGVBufferStore() : m_tabEntries(kDefaultRowsStep) {}

CGVBufferStore::~CGVBufferStore() { RemoveAll(); }

void CGVBufferStore::SetGrowStep(int rows, int blockSize) {
  if (rows > 0) {
    m_nRowsStep = rows;
    m_tabEntries.SetStep(rows);
  }
  if (blockSize > 0) m_nBlockSize = blockSize;
}

// kNoData is SIZE_MAX and so exceeds any room, which sends pbyReplace to _pbyPlace, where the
// entry is zeroed.
bool CGVBufferStore::bReplaceNeedsSpace(int row, size_t n) const {
  const stENTRY* entry = _pGetEntry(row);
  return entry == nullptr || entry->nBlock == 0 || n > entry->nRoom;
}

int CGVBufferStore::_bReserveMore(size_t n, int newEntries) {
  if (newEntries > 0 && !bGVReserveRows(&m_tabEntries, newEntries)) return 0;
  if (n == kNoData) return 1;
  // Tested before the sum below, so that adding the length word cannot pass kMaxBlockSize and
  // offsets fit in 32 bits.
  if (n > kMaxBlockSize - kLengthWord) return 0;
  const size_t space = n + kLengthWord;
  if (m_pCurrent != nullptr && m_pCurrent->nSize - m_pCurrent->nUsed >= space) return 1;
  // A new block. The doubling at the sixth block happens once the block is
  // really made, so that a refused block changes no setting.
  const bool doubling = m_tabBlocks.nGetNbElement() == 5;
  const size_t blockSize = static_cast<size_t>(m_nBlockSize) * (doubling ? 2 : 1);
  const size_t rowsStep = static_cast<size_t>(m_nRowsStep) * (doubling ? 2 : 1);
  // With the defaults, 2097152 / 500 is 4194. An element of 100 bytes needs 104, so the block gets
  // 500 * 104 = 52000 bytes; one of 5000 bytes gets the full block size. Dividing first keeps the
  // product within the block size.
  size_t size = space <= blockSize / rowsStep ? rowsStep * space : blockSize;
  size = std::min(std::max(size, space), kMaxBlockSize);
  // The slot is taken before the block is allocated, so that storing the finished block cannot
  // fail and lose it.
  if (!bGVReserveRows(&m_tabBlocks, 1)) return 0;
  auto* info = static_cast<stBUFFERINFO*>(CContainerMemory::pNew(sizeof(stBUFFERINFO)));
  if (info == nullptr) return 0;
  info->pbyData = static_cast<unsigned char*>(CContainerMemory::pNew(size));
  if (info->pbyData == nullptr) {
    CContainerMemory::Del(info);
    return 0;
  }
  info->nUsed = 0;
  info->nSize = size;
  m_tabBlocks.Ajoute(&info);  // room reserved above
  m_pCurrent = info;
  if (doubling) SetGrowStep(m_nRowsStep * 2, m_nBlockSize * 2);
  return 1;
}

unsigned char* CGVBufferStore::pbyInsert(size_t n, int row) {
  stENTRY entry;
  unsigned char* bytes = _pbyPlace(n, &entry);
  m_tabEntries.Insere(&entry, row);
  return bytes;
}

unsigned char* CGVBufferStore::pbyReplace(int row, size_t n) {
  if (!bReplaceNeedsSpace(row, n)) {
    unsigned char* bytes = pbyGetElement(row, nullptr);
    const auto length = static_cast<uint32_t>(n);  // within the room
    // Only the length word changes; nRoom stays. A room of 100 that now holds 60 bytes can still
    // take 90 later.
    std::memcpy(bytes - kLengthWord, &length, kLengthWord);
    return bytes;
  }
  stENTRY* entry = m_tabEntries.pGetAt(row);
  if (entry == nullptr) return nullptr;
  return _pbyPlace(n, entry);
}

void CGVBufferStore::ClearData(int row) {
  // All three fields are zeroed, since bCheck refuses an entry without a block that keeps an
  // offset or a room.
  if (stENTRY* entry = m_tabEntries.pGetAt(row)) *entry = {0, 0, 0};
}

void CGVBufferStore::Remove(int row) { m_tabEntries.Supprime(row, 1); }

void CGVBufferStore::RemoveAll() {
  for (int i = 0; i < m_tabBlocks.nGetNbElement(); ++i) {
    stBUFFERINFO* info = m_tabBlocks.tGetAt(i);
    CContainerMemory::Del(info->pbyData);
    CContainerMemory::Del(info);
  }
  m_tabBlocks.SupprimeToutEtLibere();
  m_tabEntries.SupprimeToutEtLibere();
  // A pointer left here would let bReserve find room in a freed block.
  m_pCurrent = nullptr;
}

size_t CGVBufferStore::nGetUsedBytes() const {
  size_t total = 0;
  for (int i = 0; i < m_tabBlocks.nGetNbElement(); ++i) total += m_tabBlocks.tGetAt(i)->nUsed;
  return total;
}

size_t CGVBufferStore::nGetHeapBytes() const {
  size_t total = static_cast<size_t>(m_tabEntries.nGetNbAlloue()) * sizeof(stENTRY) +
                 static_cast<size_t>(m_tabBlocks.nGetNbAlloue()) * sizeof(stBUFFERINFO*);
  for (int i = 0; i < m_tabBlocks.nGetNbElement(); ++i)
    total += sizeof(stBUFFERINFO) + m_tabBlocks.tGetAt(i)->nSize;
  return total;
}

bool CGVBufferStore::bCheck(std::string* why) const {
  auto fail = [why](const char* what) {
    if (why != nullptr) *why = what;
    return false;
  };
  if (!m_tabEntries.bVerifieCoherence() || !m_tabBlocks.bVerifieCoherence())
    return fail("array fields disagree");
  const int blocks = m_tabBlocks.nGetNbElement();
  if ((blocks == 0) != (m_pCurrent == nullptr))
    return fail("current block without blocks, or none with them");
  if (blocks > 0 && m_tabBlocks.tGetAt(blocks - 1) != m_pCurrent)
    return fail("current block is not the last");
  for (int i = 0; i < blocks; ++i) {
    const stBUFFERINFO* info = m_tabBlocks.tGetAt(i);
    if (info->pbyData == nullptr || info->nUsed > info->nSize) return fail("block used past its size");
  }
  for (int row = 0; row < m_tabEntries.nGetNbElement(); ++row) {
    const stENTRY* entry = m_tabEntries.pGetAt(row);
    if (entry->nBlock == 0) {
      if (entry->nOffset != 0 || entry->nRoom != 0) return fail("entry without data keeps a place");
      continue;
    }
    if (entry->nBlock > static_cast<uint32_t>(blocks)) return fail("entry in a block of no table");
    const stBUFFERINFO* block = m_tabBlocks.tGetAt(static_cast<int>(entry->nBlock - 1));
    const size_t offset = entry->nOffset;
    if (offset + kLengthWord > block->nUsed) return fail("length word past the used bytes");
    // The test above ensures that this subtraction cannot wrap. With offset 0 and 104 bytes used,
    // a room of 100 passes and 101 fails.
    if (entry->nRoom > block->nUsed - offset - kLengthWord) return fail("room past the used bytes");
    const size_t length = s_nLengthWord(block->pbyData + offset);
    if (length > entry->nRoom) return fail("element past its room");
  }
  return true;
}
