// The record cache: the invariant checker.
#include <cstring>
#include <vector>

#include "access/GVRecordCache.h"
#include "access/GVRecordPacking.h"

// Walks the cache's tables and hash and stops at the first broken rule, returning false with its
// text in `why` when that is not null. The order matters: each table's own check and the lengths
// come first, because the later loops index the tables by row. Row contents, counts and flags
// follow, and the hash comes last, since its lookups read the rows already checked. The position
// cache runs this whole check before testing its own per-slot arrays.
bool CGVRecordCache::bCheck(std::string* why) const {
  auto fail = [why](const std::string& what) {
    if (why != nullptr) *why = what;
    return false;
  };
  std::string inner;
  if (!m_tabRecords.bCheck(&inner)) return fail("record table: " + inner);
  if (!m_tabRecordIds.bCheck(&inner)) return fail("identity table: " + inner);
  if (!m_tabStates.bVerifieCoherence() || !m_tabMemos.bVerifieCoherence())
    return fail("array fields disagree");
  const int rows = nGetRecordNbr();
  if (m_tabRecords.nGetCount() != rows) return fail("tables of other lengths");
  // Record values are their own identities: none is stored.
  if (m_tabRecordIds.nGetCount() != (_bStoresIds() ? rows : 0))
    return fail("identity table of another length");
  if (m_tabMemos.nGetNbElement() > rows) return fail("memo slots past the last row");
  if (!m_tabMemoData.bCheck(&inner)) return fail("memo table: " + inner);
  // Either no row has a serialised element or the table has one entry per row; when it is empty,
  // the loop below does nothing.
  if (m_tabMemoData.nGetCount() != 0 && m_tabMemoData.nGetCount() != rows)
    return fail("memo table of another length");
  for (int row = 0; row < m_tabMemoData.nGetCount(); ++row) {
    size_t length = 0;
    const unsigned char* element = m_tabMemoData.pbyGetElement(row, &length);
    if (element == nullptr) continue;
    if (m_tabMemos.tGetAt(row) != nullptr)
      return fail("row " + std::to_string(row) + " has memos in both forms");
    // Prototype numbers inside the element are checked against the current prototype table, and
    // the element must end exactly at its last byte.
    if (!m_clMemos.bCheckElement(element, length)) return fail("memo element of row " + std::to_string(row));
  }
  // Every record element is the packed form of a record, as the packer
  // makes it (lookups compare packed forms).
  std::vector<uint8_t> record;
  std::vector<uint8_t> repacked;
  for (int row = 0; row < rows; ++row) {
    size_t length = 0;
    const unsigned char* packed = m_tabRecords.pbyGetElement(row, &length);
    if (packed == nullptr) continue;
    size_t n = 0;
    // The length is bounded before it sizes the two buffers, so a damaged element can't ask for a
    // huge allocation.
    if (!bGVPackedRecordLength(packed, length, &n) || n > CGVBufferStore::kMaxBlockSize)
      return fail("record of row " + std::to_string(row) + " without its length");
    record.resize(n);
    repacked.resize(nGVPackedBound(n));
    // A round trip: unpack, pack again, compare. Lengths are compared before the bytes, so memcmp
    // reads only what the packer wrote.
    if (!bGVUnpackRecord(packed, length, record.data(), n) ||
        nGVPackRecord(record.data(), n, repacked.data()) != length ||
        std::memcmp(repacked.data(), packed, length) != 0) {
      return fail("record of row " + std::to_string(row) + " not packed as the packer packs it");
    }
  }
  int deleted = 0;
  for (int row = 0; row < rows; ++row) deleted += m_tabStates.tGetAt(row) == GV_RECORDSTATE_DELETED;
  if (deleted != m_nDeleted) return fail("deleted count wrong");
  if ((m_nFlags & kFetchComplete) != 0 && (m_nFlags & kEnabled) == 0)
    return fail("fetch complete while disabled");
  if (m_nRecordIdType == 0) {
    for (int row = 0; row < rows; ++row)
      if (m_tabRecordIds.bHasData(row)) return fail("identity stored before the kind is known");
  }

  // The hash: only rows with an identity, each at most once, every row
  // that must be there present, and a lookup of each row's identity
  // finding a row with an equal one.
  if (!m_clHash.bCheck(&inner)) return fail("hash: " + inner);
  // One counter per row: the post-increment below yields 0 on a row's first visit and 1 on a
  // second, which reports the duplicate.
  std::vector<char> hashed(static_cast<size_t>(rows), 0);
  std::string broken;
  m_clHash.ForEach([&](int row) {
    // The callback can't end the walk, so later rows are skipped to keep the first message.
    if (!broken.empty()) return;
    if (row < 0 || row >= rows) {
      broken = "hash names row " + std::to_string(row) + " of " + std::to_string(rows);
    } else if (row >= m_nHashedRows) {
      broken = "row " + std::to_string(row) + " hashed before its turn";
    } else if (!_bRowHasId(row)) {
      broken = "row " + std::to_string(row) + " hashed without an identity";
    } else if (hashed[static_cast<size_t>(row)]++) {
      broken = "row " + std::to_string(row) + " twice in the hash";
    } else if (!bFindsItsEqual(row)) {
      broken = "lookup of row " + std::to_string(row) + " finds another identity";
    }
  });
  if (!broken.empty()) return fail(broken);
  if (m_nHashedRows < 0 || m_nHashedRows > rows) return fail("hashed rows past the rows");
  // Only rows below m_nHashedRows are due in the hash: with 10 rows and 6 hashed, rows 0 to 5 are
  // tested here.
  for (int row = 0; row < m_nHashedRows; ++row) {
    if (!hashed[static_cast<size_t>(row)] && _bRowHasId(row) && _bRowMustBeHashed(row))
      return fail("row " + std::to_string(row) + " missing from the hash");
  }
  return true;
}

// Equal identity is enough, not the same row: if rows 3 and 8 share one, a lookup for 8 may return
// 3 and still pass.
bool CGVRecordCache::bFindsItsEqual(int row) const {
  int found;
  if (_bStoresIds()) {
    const unsigned char* key = m_tabRecordIds.pbyGetElement(row, nullptr);
    found = m_clHash.nFind(key, m_pfIdHash(key));
    return found >= 0 && m_pfIdCompare(key, m_tabRecordIds.pbyGetElement(found, nullptr)) == 0;
  }
  size_t length = 0;
  const unsigned char* record = m_tabRecords.pbyGetElement(row, &length);
  const STPackedKey key{record, length};
  found = m_clHash.nFind(&key, CGVRecordIdHash::g_nHashBytes(record, length));
  return found >= 0 && s_bRowEquals(this, found, &key);
}

bool CGVRecordCachePosition::bCheck(std::string* why) const {
  if (!CGVRecordCache::bCheck(why)) return false;
  auto fail = [why](const char* what) {
    if (why != nullptr) *why = what;
    return false;
  };
  if (m_tabRefCounts.nGetNbElement() != nGetRecordNbr()) return fail("reference counts of another length");
  if (m_tabOutOfHash.nGetNbElement() != nGetRecordNbr()) return fail("hash marks of another length");
  for (int slot = 0; slot < nGetRecordNbr(); ++slot) {
    if (m_tabRefCounts.tGetAt(slot) < 0) return fail("reference count below 0");
  }
  bool markedInHash = false;
  // The base check has shown that hashed rows lie within the record count, which the marks' length
  // matches, so indexing by row holds.
  m_clHash.ForEach([&](int row) { markedInHash = markedInHash || m_tabOutOfHash.tGetAt(row) != 0; });
  if (markedInHash) return fail("a slot marked out of the hash is in it");
  // -1 is accepted as no free slot; with 4 slots, -1 to 3 pass.
  if (m_nFirstFree < -1 || m_nFirstFree >= nGetRecordNbr()) return fail("first free slot outside the slots");
  return true;
}
