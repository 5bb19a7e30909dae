// The record cache: the invariant checker.
#include <cstring>
#include <vector>

#include "access/GVRecordCache.h"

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
  if (!m_clHash.bVerifieCoherence()) return fail("hash inconsistent");
  const int rows = nGetRecordNbr();
  if (m_tabRecords.nGetCount() != rows || m_tabRecordIds.nGetCount() != rows)
    return fail("tables of other lengths");
  if (m_tabMemos.nGetNbElement() > rows) return fail("memo slots past the last row");
  int deleted = 0;
  for (int row = 0; row < rows; ++row) deleted += m_tabStates.tGetAt(row) == GV_RECORDSTATE_DELETED;
  if (deleted != m_nDeleted) return fail("deleted count wrong");
  if ((m_nFlags & kFetchComplete) != 0 && (m_nFlags & kEnabled) == 0)
    return fail("fetch complete while disabled");

  // Each identity: a record-values one refers to its own row's stored
  // bytes and memo set, with the hash of those bytes.
  for (int row = 0; row < rows; ++row) {
    size_t length = 0;
    const unsigned char* id = m_tabRecordIds.pbyGetElement(row, &length);
    if (id == nullptr) continue;
    if (m_nRecordIdType == 0) return fail("identity stored before the kind is known");
    if (m_nRecordIdType != GV_RECORDID_RECORDVALUES) continue;
    if (length != CGVRecordId_RecordValues::kSerializedSize) return fail("identity of the wrong size");
    CGVRecordId_RecordValues stored(nullptr, 0, nullptr);
    stored.DeSerialize(id, static_cast<unsigned long>(length));
    size_t recordLength = 0;
    const unsigned char* record = m_tabRecords.pbyGetElement(row, &recordLength);
    if (record == nullptr || stored.pbyGetRecord() != record || stored.nGetLength() != recordLength) {
      return fail("identity of row " + std::to_string(row) + " not over its own record");
    }
    if (stored.pclGetMemos() != m_tabMemos.tGetAt(row)) return fail("identity not over its row's memo set");
    if (CGVRecordId::g_dwPtrHashVal(id) != CGVRecordId_RecordValues::g_dwHash(record, recordLength)) {
      return fail("identity hash stale for row " + std::to_string(row));
    }
  }

  // The hash: each element under its own row's identity, each row at most
  // once, every row that must be there present, and a lookup of each key
  // finding a row with an equal identity.
  std::vector<char> hashed(static_cast<size_t>(rows), 0);
  std::string broken;
  m_clHash.ForEach([&](const void* key, int row) {
    if (!broken.empty()) return;
    if (row < 0 || row >= rows) {
      broken = "hash names row " + std::to_string(row) + " of " + std::to_string(rows);
    } else if (row >= m_nHashedRows) {
      broken = "row " + std::to_string(row) + " hashed before its turn";
    } else if (m_tabRecordIds.pbyGetElement(row, nullptr) != key) {
      broken = "hash key of row " + std::to_string(row) + " is not its identity";
    } else if (hashed[static_cast<size_t>(row)]++) {
      broken = "row " + std::to_string(row) + " twice in the hash";
    } else {
      const int found = m_clHash.nFind(key);
      const unsigned char* other = m_tabRecordIds.pbyGetElement(found, nullptr);
      if (other == nullptr || m_clHash.pfGetCmp()(key, other) != 0) broken = "lookup finds another identity";
    }
  });
  if (!broken.empty()) return fail(broken);
  if (m_nHashedRows < 0 || m_nHashedRows > rows) return fail("hashed rows past the rows");
  for (int row = 0; row < m_nHashedRows; ++row) {
    if (!hashed[static_cast<size_t>(row)] && m_tabRecordIds.pbyGetElement(row, nullptr) != nullptr &&
        _bRowMustBeHashed(row)) {
      return fail("row " + std::to_string(row) + " missing from the hash");
    }
  }
  return true;
}

bool CGVRecordCachePosition::bCheck(std::string* why) const {
  if (!CGVRecordCache::bCheck(why)) return false;
  auto fail = [why](const char* what) {
    if (why != nullptr) *why = what;
    return false;
  };
  if (m_tabRefCounts.nGetNbElement() != nGetRecordNbr()) return fail("reference counts of another length");
  for (int slot = 0; slot < nGetRecordNbr(); ++slot) {
    if (m_tabRefCounts.tGetAt(slot) < 0) return fail("reference count below 0");
  }
  if (m_nFirstFree < -1 || m_nFirstFree >= nGetRecordNbr()) return fail("first free slot outside the slots");
  return true;
}
