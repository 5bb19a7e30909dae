// The record cache's tables of serialised elements: one entry per row, the
// elements themselves packed end to end in large blocks, so that a million
// rows cost a few hundred allocations instead of a million.
//
// CGVBufferStore is the byte storage. An element is stored as an unsigned
// 32-bit length word n (native byte order) followed by its n bytes; a row's
// entry (12 bytes) gives the block's number (counted from 1; 0: the row has
// no data), the offset of the element's length word in it and the element's
// room (the bytes it was placed with), so that no block can reach 4 GB and
// no element be larger than that. A replacement that fits the room is made
// in place (a shorter one leaves the rest of the room unused, for a later
// longer one), so that a row replaced over and over takes new bytes only
// when it grows past the longest element it has held. A new block is
// sized for `rows grow step` elements of the size being stored, at most the
// block size, never less than one element; when the sixth block is made
// the block size and the rows grow step double once (later blocks up to
// 4 MB, rows by 1000). Blocks never move and are never compacted: an
// element's bytes stay where they are until RemoveAll (the room a replaced
// element leaves when it moves, or a cleared one, is not reused).
//
// Every change comes in two steps so that the record cache can keep its
// parallel arrays in step: bReserve takes whatever memory the change needs
// (a larger entries array, grown geometrically; a new block) and may fail,
// leaving every entry and element as it was; the placing operations that
// follow it (REQUIRES the matching reservation) cannot fail.
//
// CTSimpleTable<T> adds the element hooks of T (CTSimpleTableHooks<T>: its
// size, its serialised form and its rebuild from the stored bytes), and
// CGVBufferTable<T> is the table the record cache keeps, with the default
// steps (500 rows, 2 MB blocks).
//
// Memory comes from CContainerMemory (its test seam can refuse it).
// Concurrency: none; the table belongs to its record cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/Tableau.h"

// Room for `more` elements beyond the count, doubling the capacity (and
// growing it at least by the array's step) when it must grow, so that
// filling an array of n rows costs linear time. 0 when memory ran out (the
// array unchanged).
int bGVReserveRows(CTableauDeBuffer* array, int more);

// An array of rows whose grow step its owner may change.
template <class T>
class CGVRowArray : public CTTableau<T> {
 public:
  explicit CGVRowArray(int step) : CTTableau<T>(step) {}
  void SetStep(int step) { this->m_nPas = step; }
  // Ajoute without its general checks when a reservation left a spare slot
  // (bGVReserveRows): the element is copied into it. Without one, Ajoute
  // itself. 1, or 0 when Ajoute refused.
  int AppendReserved(const T& element) {
    if (this->m_nNbElement >= this->m_nNbAlloue || this->m_pBuffer == nullptr) return this->Ajoute(&element);
    std::memcpy(this->m_pBuffer + static_cast<size_t>(this->m_nNbElement) * sizeof(T), &element, sizeof(T));
    ++this->m_nNbElement;
    return 1;
  }
};

class CGVBufferStore {
 public:
  struct stBUFFERINFO {
    unsigned char* pbyData;
    size_t nUsed;
    size_t nSize;
  };
  struct stENTRY {
    uint32_t nBlock;   // the block's number from 1; 0: no data
    uint32_t nOffset;  // of the length word in the block
    uint32_t nRoom;    // the bytes the element may take in place; 0: no data
  };

  // An element's length word: 32 bits, since no element reaches 4 GB.
  static constexpr size_t kLengthWord = sizeof(uint32_t);
  static constexpr int kDefaultRowsStep = 500;
  static constexpr int kDefaultBlockSize = 2097152;
  // The element size that stands for "an entry without data".
  static constexpr size_t kNoData = SIZE_MAX;

  CGVBufferStore();
  ~CGVBufferStore();
  CGVBufferStore(const CGVBufferStore&) = delete;
  CGVBufferStore& operator=(const CGVBufferStore&) = delete;

  // A rows value other than 0 becomes the rows grow step (and the entries'
  // step); a block size other than 0 the block size.
  void SetGrowStep(int rows, int blockSize);

  int nGetCount() const { return m_tabEntries.nGetNbElement(); }
  // The element of a row and its length; null (length 0) for a row without
  // data or outside the table. (Inline: every read, hash and lookup of the
  // record cache goes through it.)
  const unsigned char* pbyGetElement(int row, size_t* length) const {
    if (length != nullptr) *length = 0;
    const stENTRY* entry = _pGetEntry(row);
    if (entry == nullptr || entry->nBlock == 0) return nullptr;
    const unsigned char* word = m_tabBlocks.pGetTableau()[entry->nBlock - 1]->pbyData + entry->nOffset;
    if (length != nullptr) *length = s_nLengthWord(word);
    return word + kLengthWord;
  }
  unsigned char* pbyGetElement(int row, size_t* length) {
    return const_cast<unsigned char*>(static_cast<const CGVBufferStore*>(this)->pbyGetElement(row, length));
  }
  bool bHasData(int row) const {
    const stENTRY* entry = _pGetEntry(row);
    return entry != nullptr && entry->nBlock != 0;
  }
  // Whether replacing the row's element by one of n bytes takes new space
  // (the row has no data, or n is more than its element's room).
  bool bReplaceNeedsSpace(int row, size_t n) const;

  // Room for `newEntries` more entries and, unless n is kNoData, for an
  // element of n bytes in the current block. 0 when memory ran out or the
  // element is too large for a block (4 GB with its length word): the
  // entries and elements are as they were (a new, still empty block may
  // stay as the current block). (The common case inline: every append of
  // the record cache reserves.)
  int bReserve(size_t n, int newEntries) {
    const bool entries =
        newEntries <= 0 ||
        static_cast<long long>(m_tabEntries.nGetNbElement()) + newEntries <= m_tabEntries.nGetNbAlloue();
    const bool element = n == kNoData || (m_pCurrent != nullptr && n <= kMaxBlockSize - kLengthWord &&
                                          m_pCurrent->nSize - m_pCurrent->nUsed >= n + kLengthWord);
    return entries && element ? 1 : _bReserveMore(n, newEntries);
  }

  // REQUIRE bReserve(n, 1): a new entry at the end or at `row` (later rows
  // move up) holding a new element of n bytes (none for kNoData), whose
  // length word is written; the element's bytes (null for kNoData) for the
  // caller to fill.
  unsigned char* pbyAppend(size_t n) {
    stENTRY entry;
    unsigned char* bytes = _pbyPlace(n, &entry);
    m_tabEntries.AppendReserved(entry);
    return bytes;
  }
  unsigned char* pbyInsert(size_t n, int row);
  // Where the bytes of the next element appended or inserted will lie in
  // the current block, and into *n the most bytes it has room for there
  // (null and 0 without room). Nothing is reserved: a caller may build an
  // element of at most *n bytes there first, and its bReserve and placing
  // find it in place (no other change of this table may come between).
  unsigned char* pbyFreeRoom(size_t* n) const {
    *n = 0;
    if (m_pCurrent == nullptr || m_pCurrent->nSize - m_pCurrent->nUsed <= kLengthWord) return nullptr;
    *n = m_pCurrent->nSize - m_pCurrent->nUsed - kLengthWord;
    return m_pCurrent->pbyData + m_pCurrent->nUsed + kLengthWord;
  }
  // The row's element made ready for n new bytes, its length word written:
  // in place when they fit its room, else a new element with a room of n
  // (REQUIRES bReserve(n, 0) then).
  unsigned char* pbyReplace(int row, size_t n);
  // The row keeps its entry without data (its bytes stay in their block).
  void ClearData(int row);
  // The row's entry goes; later rows move down.
  void Remove(int row);
  // Frees every block and empties the entries (the steps stay).
  void RemoveAll();

  int nGetBlockCount() const { return m_tabBlocks.nGetNbElement(); }
  static constexpr size_t kMaxBlockSize = UINT32_MAX;
  const stBUFFERINFO* pGetBlock(int n) const { return m_tabBlocks.tGetAt(n); }
  int nGetRowsStep() const { return m_nRowsStep; }
  int nGetBlockSize() const { return m_nBlockSize; }
  // Heap bytes the blocks and arrays hold.
  size_t nGetHeapBytes() const;
  // The bytes of the blocks that elements have taken so far (their length
  // words and rooms, including rooms no entry points to any more).
  size_t nGetUsedBytes() const;

  // Whether every entry lies inside the used part of a block of this table,
  // its length word and room fitting and its element within its room, the
  // current block being the last one and no block over its size. On failure
  // *why (optional) says what broke.
  bool bCheck(std::string* why) const;

 private:
  int _bReserveMore(size_t n, int newEntries);
  unsigned char* _pbyPlace(size_t n, stENTRY* entry) {
    if (n == kNoData) {
      *entry = {0, 0, 0};
      return nullptr;
    }
    // REQUIRES: bReserve made room in the current block (the last one).
    entry->nBlock = static_cast<uint32_t>(m_tabBlocks.nGetNbElement());
    entry->nOffset = static_cast<uint32_t>(m_pCurrent->nUsed);
    unsigned char* word = m_pCurrent->pbyData + m_pCurrent->nUsed;
    const auto length = static_cast<uint32_t>(n);  // below 4 GB (bReserve)
    entry->nRoom = length;
    std::memcpy(word, &length, kLengthWord);
    m_pCurrent->nUsed += n + kLengthWord;
    return word + kLengthWord;
  }
  // The length an element's length word states.
  static size_t s_nLengthWord(const unsigned char* word) {
    uint32_t length;
    std::memcpy(&length, word, kLengthWord);
    return length;
  }
  const stENTRY* _pGetEntry(int row) const {
    return static_cast<unsigned>(row) < static_cast<unsigned>(m_tabEntries.nGetNbElement())
               ? m_tabEntries.pGetTableau() + row
               : nullptr;
  }

  CGVRowArray<stENTRY> m_tabEntries;
  CTTableauPtr<stBUFFERINFO> m_tabBlocks{10};
  stBUFFERINFO* m_pCurrent = nullptr;
  int m_nRowsStep = kDefaultRowsStep;
  int m_nBlockSize = kDefaultBlockSize;
};

// How T is stored: its serialised size, its serialised form, and its
// rebuild from a stored element (0 when the element does not fit it). Each
// element class specialises it beside its own declaration.
template <class T>
struct CTSimpleTableHooks;

template <class T>
class CTSimpleTable : public CGVBufferStore {
  using Hooks = CTSimpleTableHooks<T>;

 public:
  // Serialised size of an element; kNoData for none.
  static size_t nSizeOf(const T* element) {
    return element != nullptr ? static_cast<size_t>(Hooks::nGetElementSize(*element)) : kNoData;
  }
  // REQUIRE bReserve(nSizeOf(element), ...) as for the byte operations.
  const unsigned char* pbyAppendElement(const T* element) {
    return _pbyFill(pbyAppend(nSizeOf(element)), element);
  }
  const unsigned char* pbyInsertElement(const T* element, int row) {
    return _pbyFill(pbyInsert(nSizeOf(element), row), element);
  }
  const unsigned char* pbyReplaceElement(int row, const T& element) {
    return _pbyFill(pbyReplace(row, nSizeOf(&element)), &element);
  }
  // The row's element rebuilt into `element`; 0 for a row without data or
  // an element that does not fit it.
  int bRebuild(int row, T* element) const {
    size_t length = 0;
    const unsigned char* bytes = pbyGetElement(row, &length);
    return bytes != nullptr && Hooks::bRebuild(*element, bytes, length) ? 1 : 0;
  }

 private:
  static const unsigned char* _pbyFill(unsigned char* bytes, const T* element) {
    if (bytes != nullptr) Hooks::Serialize(*element, bytes);
    return bytes;
  }
};

template <class T>
class CGVBufferTable final : public CTSimpleTable<T> {};
