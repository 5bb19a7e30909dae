#include "access/GVRecordCache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "access/GVRecordPacking.h"
#include "driver/GvDriver.h"
#include "model/GVRecordMemo.h"
#include "runtime/ContainerMemory.h"
#include "runtime/HashTableBounce.h"

namespace {

enum eCOMMIT { kAppend, kInsert, kReplace };

CGVRecordId* IdOf(const CGVRecordValue* value) {
  return value != nullptr ? value->pclGetRecordId() : nullptr;
}

bool HasMemoValues(const CGVRecordValue* value) {
  return value != nullptr && value->pclGetTabMemoValue() != nullptr &&
         value->pclGetTabMemoValue()->nGetCount() > 0;
}

void ReleaseValue(CGVRecordValue* value) {
  // A value nobody has counted yet is deleted by a reference taken and
  // given back.
  value->AddRef();
  value->nRelease();
}

}  // namespace

struct CGVRecordCache::STRowParts {
  size_t nRecord = CGVBufferStore::kNoData;  // the packed record's size
  // Where the packed record is: the scratch buffer, or already where the
  // record table will place it (an append or an insert).
  const unsigned char* pbyPacked = nullptr;
  size_t nRecordId = CGVBufferStore::kNoData;  // a stored identity's size
  bool bHasId = false;                         // the row will have an identity
  size_t nMemo = CGVBufferStore::kNoData;      // the serialised memo set's size
  bool bStartMemoData = false;                 // the memo table gets its entries first
  CGVRecordMemo* pclMemos = nullptr;           // a copy of the value's memo values, one reference
  // Set by the caller between _bPrepare and _nCommit: the row replaced is
  // known to be out of the hash (not looked for there); the new identity's
  // hash is known (not computed again).
  bool bOutOfHash = false;
  bool bHashKnown = false;
  uint32_t nHash = 0;
};

CGVRecordCache::CGVRecordCache() = default;

CGVRecordCache::~CGVRecordCache() {
  CGVRecordCache::SupprimeTout();
  CContainerMemory::Del(m_pbyLookup);
  if (m_pclWorkValue != nullptr) m_pclWorkValue->nRelease();
}

void CGVRecordCache::SetGrowStep(int rows, int blockSize) {
  if (rows != 0) m_tabMemos.SetStep(rows);
  m_tabRecords.SetGrowStep(rows, blockSize);
  m_tabRecordIds.SetGrowStep(rows, blockSize);
  m_tabMemoData.SetGrowStep(rows, blockSize);
}

// ---- Identities ----

void CGVRecordCache::_SetRecordIdType(CGVRecordId* id) {
  m_nRecordIdType = id->eGetRecordIdType();
  if (m_nRecordIdType == GV_RECORDID_RECORDVALUES) {
    // The rows before had no identity: nothing is stored for them, and
    // from now on every row holding a record is its own identity.
    m_tabRecordIds.RemoveAll();
    m_clHash.DeleteAll();
    m_nHashedRows = 0;
  } else {
    // The kind's own comparison and hash of its serialised form.
    CHashTableBounce functions(1);
    id->SetHashTableFct_SerializedObject(&functions);
    m_pfIdCompare = functions.pfGetCmp();
    m_pfIdHash = functions.pfGetHashVal();
  }
  m_clHash.SetRowKeys({this, &s_nRowHash, &s_bRowEquals});
}

bool CGVRecordCache::_bRowHasId(int row) const {
  if (m_nRecordIdType == 0) return false;
  return _bStoresIds() ? m_tabRecordIds.bHasData(row) : m_tabRecords.bHasData(row);
}

bool CGVRecordCache::_bRowHash(int row, uint32_t* hash) const {
  if (_bStoresIds()) {
    const unsigned char* id = m_tabRecordIds.pbyGetElement(row, nullptr);
    if (id == nullptr) return false;
    *hash = m_pfIdHash(id);
    return true;
  }
  size_t length = 0;
  const unsigned char* record = m_tabRecords.pbyGetElement(row, &length);
  if (record == nullptr) return false;
  *hash = CGVRecordIdHash::g_nHashBytes(record, length);
  return true;
}

uint32_t CGVRecordCache::s_nRowHash(const void* owner, int row) {
  uint32_t hash = 0;
  static_cast<const CGVRecordCache*>(owner)->_bRowHash(row, &hash);
  return hash;
}

bool CGVRecordCache::s_bRowEquals(const void* owner, int row, const void* key) {
  const auto* cache = static_cast<const CGVRecordCache*>(owner);
  size_t length = 0;
  if (!cache->_bStoresIds()) {
    // The key: a packed record.
    const auto* packed = static_cast<const STPackedKey*>(key);
    const unsigned char* record = cache->m_tabRecords.pbyGetElement(row, &length);
    return record != nullptr && length == packed->nLength &&
           std::memcmp(record, packed->pbyBytes, length) == 0;
  }
  // The key: a serialised identity of the cache's kind.
  return cache->m_pfIdCompare(key, cache->m_tabRecordIds.pbyGetElement(row, nullptr)) == 0;
}

unsigned char* CGVRecordCache::_pbyScratch(size_t size) {
  if (size > m_nLookupSize) {
    void* grown = CContainerMemory::pResize(m_pbyLookup, size);
    if (grown == nullptr) return nullptr;
    m_pbyLookup = static_cast<unsigned char*>(grown);
    m_nLookupSize = size;
  }
  return m_pbyLookup;
}

bool CGVRecordCache::_bPackKey(const unsigned char* record, size_t n, STPackedKey* key) {
  unsigned char* scratch = _pbyScratch(nGVPackedBound(n));
  if (scratch == nullptr) return false;
  key->pbyBytes = scratch;
  key->nLength = nGVPackRecord(record, n, scratch);
  return true;
}

// ---- Storing rows ----

// _bPrepare, _nCommit and _CommitMemoData are inlined into each of their
// few callers, so that every row a fetch appends runs only the append's
// steps (not the branches of an insert or a replacement, nor their calls).
[[gnu::always_inline]] inline int CGVRecordCache::_bPrepare(const CGVRecordValue* value, int row,
                                                            bool replacing, STRowParts* parts,
                                                            size_t packedLength) {
  *parts = STRowParts();
  if (value != nullptr) {
    CGVRecordId* id = IdOf(value);
    if (m_nRecordIdType == 0 && id != nullptr) _SetRecordIdType(id);
    if (m_pclWorkValue == nullptr && value->pclGetGVZBRecord() != nullptr) {
      m_pclWorkValue = value->pclGetClone(CGVRecordValue::COPY_RECORD | CGVRecordValue::COPY_RECORDID);
      if (m_pclWorkValue == nullptr) return 0;
      m_pclWorkValue->AddRef();
    }
    if (packedLength != CGVBufferStore::kNoData && value->pclGetGVZBRecord() != nullptr) {
      parts->nRecord = packedLength;
      parts->pbyPacked = m_pbyLookup;
    } else if (CGVZBRecord* record = value->pclGetGVZBRecord()) {
      // Packed now, so that its room can be reserved: a new row's straight
      // into the record table's current block when it has room for the
      // longest packed form (placed there, it is not copied), else into the
      // scratch buffer, from which it is committed.
      const size_t n = record->nGetBlockLength();
      size_t free = 0;
      unsigned char* room = replacing ? nullptr : m_tabRecords.pbyFreeRoom(&free);
      if (room != nullptr && free >= nGVPackedBound(n)) {
        parts->nRecord = nGVPackRecord(record->pbyGetNullValuesFlags(), n, room);
        parts->pbyPacked = room;
      } else {
        STPackedKey packed;
        if (!_bPackKey(record->pbyGetNullValuesFlags(), n, &packed)) {
          CGVDriver::g_SetErrorNoMemory(value->pclGetError());
          return 0;
        }
        parts->nRecord = packed.nLength;
        parts->pbyPacked = packed.pbyBytes;
      }
    }
    // An identity of another kind than the cache's could not be compared
    // with the others: the row then has none.
    if (m_nRecordIdType == GV_RECORDID_RECORDVALUES) {
      parts->bHasId = parts->nRecord != CGVBufferStore::kNoData;
    } else if (id != nullptr && id->eGetRecordIdType() == m_nRecordIdType) {
      parts->nRecordId = CTSimpleTable<CGVRecordId>::nSizeOf(id);
      parts->bHasId = true;
    }
  }
  const int newEntries = replacing ? 0 : 1;
  auto spaceFor = [&](const CGVBufferStore& table, size_t n) {
    return replacing && !table.bReplaceNeedsSpace(row, n) ? CGVBufferStore::kNoData : n;
  };
  bool ok =
      m_tabRecords.bReserve(spaceFor(m_tabRecords, parts->nRecord), newEntries) &&
      (!_bStoresIds() || m_tabRecordIds.bReserve(spaceFor(m_tabRecordIds, parts->nRecordId), newEntries)) &&
      (replacing || bGVReserveRows(&m_tabStates, 1));
  const int memoSlots = m_tabMemos.nGetNbElement();
  const bool memoValues = HasMemoValues(value);
  int memoForm = CGVRecordCacheMemos::kNotSerialisable;
  if (ok && memoValues) {
    // A new row's element is made where the memo table will place it, when
    // it fits there (the table holds an entry a row already).
    size_t free = 0;
    unsigned char* room = !replacing && _bMemoDataActive() ? m_tabMemoData.pbyFreeRoom(&free) : nullptr;
    memoForm = m_clMemos.nMeasure(value->pclGetTabMemoValue(), &parts->nMemo, room, free);
    ok = memoForm != CGVRecordCacheMemos::kOutOfMemory;
  }
  if (ok && memoForm == CGVRecordCacheMemos::kSerialisable) {
    // The memo table takes its entries for the rows before when it starts.
    parts->bStartMemoData = !_bMemoDataActive();
    const int entries = (parts->bStartMemoData ? nGetRecordNbr() : 0) + newEntries;
    ok = m_tabMemoData.bReserve(spaceFor(m_tabMemoData, parts->nMemo), entries);
  } else {
    parts->nMemo = CGVBufferStore::kNoData;
    if (ok && !replacing && _bMemoDataActive()) ok = m_tabMemoData.bReserve(CGVBufferStore::kNoData, 1);
  }
  if (ok && memoValues && memoForm != CGVRecordCacheMemos::kSerialisable) {
    ok = bGVReserveRows(&m_tabMemos, std::max(row + 1 - memoSlots, 1));
    if (ok) {
      parts->pclMemos = new (std::nothrow) CGVRecordMemo();
      if (parts->pclMemos != nullptr) parts->pclMemos->AddRef();
      ok = parts->pclMemos != nullptr && parts->pclMemos->bCopyRecordMemo(value->pclGetTabMemoValue());
    }
  } else if (ok && !replacing && row < memoSlots) {
    // An inserted row without a copied set still takes its (null) slot, so
    // that the later rows keep theirs.
    ok = bGVReserveRows(&m_tabMemos, 1);
  }
  // An append leaves the row to the next synchronisation of the hash.
  if (ok && (replacing || row < nGetRecordNbr()))
    ok = _bSyncHash() && (!parts->bHasId || m_clHash.bReserveOne());
  if (!ok) {
    _ReleaseParts(parts);
    if (value != nullptr) CGVDriver::g_SetErrorNoMemory(value->pclGetError());
    return 0;
  }
  return 1;
}

void CGVRecordCache::_ReleaseParts(STRowParts* parts) {
  if (parts->pclMemos != nullptr) parts->pclMemos->dwRelease();
  parts->pclMemos = nullptr;
}

[[gnu::always_inline]] inline int CGVRecordCache::_nCommit(const CGVRecordValue* value, int row, int mode,
                                                           STRowParts* parts) {
  // The packed record, or none; packed in place, it is there already.
  const unsigned char* const packed = parts->nRecord != CGVBufferStore::kNoData ? parts->pbyPacked : nullptr;
  auto place = [&](unsigned char* bytes) {
    if (bytes != nullptr && bytes != packed) std::memcpy(bytes, packed, parts->nRecord);
  };
  CGVRecordMemo* const noMemo = nullptr;
  _CommitMemoData(value, row, mode, parts);
  if (mode == kReplace) {
    if (!parts->bOutOfHash) _HashDeleteRow(row);
    if (packed == nullptr) {
      m_tabRecords.ClearData(row);
    } else {
      place(m_tabRecords.pbyReplace(row, parts->nRecord));
    }
    if (parts->pclMemos != nullptr ||
        (parts->nMemo != CGVBufferStore::kNoData && row < m_tabMemos.nGetNbElement())) {
      // The new memo values replace the row's copied set (a serialised set
      // leaves the slot null).
      CGVRecordMemo* old = m_tabMemos.tGetAt(row);
      if (parts->pclMemos != nullptr) {
        m_tabMemos.Etend(row, &parts->pclMemos, &noMemo);
      } else {
        m_tabMemos.SetAt(&noMemo, row);
      }
      CRefArray<CGVRecordMemo>::_Release(old);
    }
  } else {
    if (mode == kInsert) m_clHash.Renumber(row, 1);
    if (mode == kAppend) {
      place(m_tabRecords.pbyAppend(parts->nRecord));
    } else {
      place(m_tabRecords.pbyInsert(parts->nRecord, row));
    }
    if (mode == kInsert && row < m_tabMemos.nGetNbElement()) {
      m_tabMemos.Insere(&parts->pclMemos, row);
    } else if (parts->pclMemos != nullptr) {
      m_tabMemos.Etend(row, &parts->pclMemos, &noMemo);
    }
  }
  parts->pclMemos = nullptr;  // the slot holds its reference now

  if (_bStoresIds()) {
    const CGVRecordId* id = parts->nRecordId != CGVBufferStore::kNoData ? IdOf(value) : nullptr;
    if (mode == kReplace) {
      if (id == nullptr) {
        m_tabRecordIds.ClearData(row);
      } else {
        m_tabRecordIds.pbyReplaceElement(row, *id);
      }
    } else if (mode == kAppend) {
      m_tabRecordIds.pbyAppendElement(id);
    } else {
      m_tabRecordIds.pbyInsertElement(id, row);
    }
  }
  if (parts->bHasId && mode != kAppend)
    m_clHash.Add(row, parts->bHashKnown ? parts->nHash : s_nRowHash(this, row));
  if (mode == kInsert) ++m_nHashedRows;

  const eGV_RECORDSTATE state = value != nullptr ? value->eGetState() : GV_RECORDSTATE_DELETED;
  if (mode == kReplace) {
    SetRecordState(row, state);
  } else {
    if (mode == kAppend) {
      m_tabStates.AppendReserved(state);
    } else {
      m_tabStates.Insere(&state, row);
    }
    if (state == GV_RECORDSTATE_DELETED) ++m_nDeleted;
  }
  return row;
}

[[gnu::always_inline]] inline void CGVRecordCache::_CommitMemoData(const CGVRecordValue* value, int row,
                                                                   int mode, STRowParts* parts) {
  if (parts->bStartMemoData) {
    for (int i = m_tabMemoData.nGetCount(); i < nGetRecordNbr(); ++i)
      m_tabMemoData.pbyAppend(CGVBufferStore::kNoData);
  }
  if (!_bMemoDataActive() && parts->nMemo == CGVBufferStore::kNoData) return;
  unsigned char* bytes = nullptr;
  if (mode == kReplace) {
    if (parts->nMemo != CGVBufferStore::kNoData) {
      bytes = m_tabMemoData.pbyReplace(row, parts->nMemo);
    } else if (parts->pclMemos != nullptr) {
      m_tabMemoData.ClearData(row);
    }
  } else if (mode == kAppend) {
    bytes = m_tabMemoData.pbyAppend(parts->nMemo);
  } else {
    bytes = m_tabMemoData.pbyInsert(parts->nMemo, row);
  }
  if (bytes != nullptr) m_clMemos.Serialize(value->pclGetTabMemoValue(), bytes);
}

int CGVRecordCache::nAjoute(const CGVRecordValue* value) { return _nAjoute(value); }

int CGVRecordCache::_nAjoute(const CGVRecordValue* value) {
  const int row = nGetRecordNbr();
  STRowParts parts;
  if (!_bPrepare(value, row, false, &parts)) return -1;
  return _nCommit(value, row, kAppend, &parts);
}

int CGVRecordCache::_Insere(const CGVRecordValue* value, unsigned int row) {
  const int count = nGetRecordNbr();
  if (row > static_cast<unsigned int>(count)) return -1;
  if (row == static_cast<unsigned int>(count)) return _nAjoute(value);
  STRowParts parts;
  if (!_bPrepare(value, static_cast<int>(row), false, &parts)) return -1;
  return _nCommit(value, static_cast<int>(row), kInsert, &parts);
}

int CGVRecordCache::Insere(const CGVRecordValue* value, unsigned int row) {
  if (row > 0x7FFFFFFEu) return -1;
  const int target = static_cast<int>(row);
  if (target < nGetRecordNbr()) return _Insere(value, row);
  // Placeholders up to the row: their room is taken first, so that they are
  // all added or none.
  const int more = target - nGetRecordNbr();
  if (more > 0 && !(m_tabRecords.bReserve(CGVBufferStore::kNoData, more + 1) &&
                    (!_bStoresIds() || m_tabRecordIds.bReserve(CGVBufferStore::kNoData, more + 1)) &&
                    bGVReserveRows(&m_tabStates, more + 1))) {
    if (value != nullptr) CGVDriver::g_SetErrorNoMemory(value->pclGetError());
    return -1;
  }
  while (nGetRecordNbr() < target) {
    if (nAjoute(nullptr) < 0) return -1;
  }
  return nAjoute(value);
}

int CGVRecordCache::Update(unsigned int row, const CGVRecordValue* value) {
  if (row >= static_cast<unsigned int>(nGetRecordNbr())) return 0;
  const int r = static_cast<int>(row);
  if (value == nullptr) {
    if (!_bSyncHash()) return 0;
    _HashDeleteRow(r);
    m_tabRecords.ClearData(r);
    if (_bStoresIds()) m_tabRecordIds.ClearData(r);
    SetRecordState(r, GV_RECORDSTATE_DELETED);
    return 1;
  }
  STRowParts parts;
  if (!_bPrepare(value, r, true, &parts)) return 0;
  _nCommit(value, r, kReplace, &parts);
  return 1;
}

int CGVRecordCache::_bSyncHash() {
  const int rows = nGetRecordNbr();
  if (m_nHashedRows >= rows) return 1;
  unsigned pending = 0;
  for (int row = m_nHashedRows; row < rows; ++row) pending += _bRowHasId(row);
  if (pending > 0 && !m_clHash.bReserve(pending)) return 0;
  // Each row's element is found once, for its presence and its hash.
  uint32_t hash = 0;
  for (int row = m_nHashedRows; pending > 0 && row < rows; ++row) {
    if (_bRowHash(row, &hash)) m_clHash.Add(row, hash);
  }
  m_nHashedRows = rows;
  return 1;
}

void CGVRecordCache::_HashDeleteRow(int row) {
  if (_bRowHasId(row)) m_clHash.bDeleteRow(row);
}

void CGVRecordCache::Supprime(unsigned int row) {
  if (row >= static_cast<unsigned int>(nGetRecordNbr())) return;
  const int r = static_cast<int>(row);
  // The row's identity leaves the hash and the later rows' numbers follow
  // them down, so that the hash never names a row that moved (rows not in
  // the hash yet lie after every row that is).
  if (r < m_nHashedRows) {
    _HashDeleteRow(r);
    m_clHash.Renumber(r + 1, -1);
    --m_nHashedRows;
  }
  m_tabRecords.Remove(r);
  if (_bStoresIds()) m_tabRecordIds.Remove(r);
  if (_bMemoDataActive()) m_tabMemoData.Remove(r);
  if (r < m_tabMemos.nGetNbElement()) {
    CGVRecordMemo* memos = m_tabMemos.tGetAt(r);
    m_tabMemos.Supprime(r, 1);
    CRefArray<CGVRecordMemo>::_Release(memos);
  }
  if (m_tabStates.tGetAt(r) == GV_RECORDSTATE_DELETED) --m_nDeleted;
  m_tabStates.Supprime(r, 1);
}

void CGVRecordCache::SupprimeTout() {
  m_nFlags &= ~kFetchComplete;
  m_clHash.DeleteAll();
  m_nHashedRows = 0;
  m_tabRecords.RemoveAll();
  m_tabRecordIds.RemoveAll();
  m_tabMemos.SupprimeTout();
  m_tabMemoData.RemoveAll();
  m_clMemos.RemoveAll();
  m_tabStates.SupprimeToutEtLibere();
  m_nDeleted = 0;
}

int CGVRecordCache::nOnNotifyOperation(eGVQUERYTYPE type, CGVRecordValue* newValue, CGVRecordValue* oldValue,
                                       unsigned int, int atStart) {
  if (type == GV_QUERYTYPE_INSERT) {
    if (atStart) return Insere(newValue, 0) >= 0 ? 0 : -1;
    return nAjoute(newValue);
  }
  const int row = nGetRecordIndice(oldValue);
  if (row < 0) return -1;
  if (type == GV_QUERYTYPE_UPDATE) {
    Update(static_cast<unsigned int>(row), newValue);
  } else if (type == GV_QUERYTYPE_DELETE && !_bRecordDeleted(row)) {
    SetRecordState(row, GV_RECORDSTATE_DELETED);
  }
  return row;
}

// ---- Finding and reading rows ----

int CGVRecordCache::nGetRecordIndice(const CGVRecordId* id) {
  if (m_nRecordIdType == 0 || id == nullptr) return -1;
  auto* lookup = const_cast<CGVRecordId*>(id);
  if (lookup->eGetRecordIdType() != m_nRecordIdType) return -1;
  if (!_bStoresIds()) {
    const auto* values = static_cast<const CGVRecordId_RecordValues*>(lookup);
    STPackedKey key;
    if (values->pbyGetRecord() == nullptr || !_bSyncHash() ||
        !_bPackKey(values->pbyGetRecord(), values->nGetLength(), &key)) {
      return -1;
    }
    return m_clHash.nFind(&key, CGVRecordIdHash::g_nHashBytes(key.pbyBytes, key.nLength));
  }
  const size_t size = lookup->nGetSerializedSize();
  if (_pbyScratch(size) == nullptr || !_bSyncHash()) return -1;
  lookup->Serialize(m_pbyLookup, static_cast<unsigned long>(size));
  return m_clHash.nFind(m_pbyLookup, m_pfIdHash(m_pbyLookup));
}

int CGVRecordCache::nGetRecordIndice(const CGVRecordValue* value) { return nGetRecordIndice(IdOf(value)); }

int CGVRecordCache::bGetAt(CGVRecordValue* value, unsigned int row) {
  if (value == nullptr || row >= static_cast<unsigned int>(nGetRecordNbr())) return 0;
  const int r = static_cast<int>(row);
  if (value->pclGetGVZBRecord() == nullptr) {
    if (m_pclWorkValue == nullptr || m_pclWorkValue->pclGetGVZBRecord() == nullptr ||
        !value->bCopyGVZBRecord(m_pclWorkValue->pclGetGVZBRecord()) ||
        !value->bCopyRecordID(m_pclWorkValue->pclGetRecordId())) {
      return 0;
    }
  }
  CGVZBRecord* record = value->pclGetGVZBRecord();
  size_t length = 0;
  const unsigned char* packed = m_tabRecords.pbyGetElement(r, &length);
  // A row of another record length reads nothing (refused before a byte
  // is written).
  if (packed == nullptr ||
      !bGVUnpackRecord(packed, length, record->pbyGetNullValuesFlags(), record->nGetBlockLength())) {
    return 0;
  }
  if (m_nRecordIdType != 0 && m_nRecordIdType != GV_RECORDID_RECORDVALUES) {
    if (value->pclGetRecordId() == nullptr && m_pclWorkValue != nullptr &&
        !value->bCopyRecordID(m_pclWorkValue->pclGetRecordId())) {
      return 0;
    }
    if (value->pclGetRecordId() == nullptr || !m_tabRecordIds.bRebuild(r, value->pclGetRecordId())) return 0;
  }
  // A row without a memo set reads as one without memo values; none is
  // made for it.
  bool failed = false;
  const CGVRecordMemo* memos = _pclRowMemos(r, &failed);
  if (failed) {
    CGVDriver::g_SetErrorNoMemory(value->pclGetError());
    return 0;
  }
  return value->bCopyTabMemoValue(memos) ? 1 : 0;
}

const CGVRecordMemo* CGVRecordCache::_pclRowMemos(int row, bool* failed) {
  *failed = false;
  size_t length = 0;
  const unsigned char* element = m_tabMemoData.pbyGetElement(row, &length);
  if (element == nullptr) return m_tabMemos.tGetAt(row);
  const CGVRecordMemo* memos = m_clMemos.pclRebuild(element, length);
  *failed = memos == nullptr;
  return memos;
}

int CGVRecordCache::bGetAt(CGVRecordValue* value, const CGVRecordId* id) {
  const int row = nGetRecordIndice(id);
  return row < 0 ? 0 : bGetAt(value, static_cast<unsigned int>(row));
}

long CGVRecordCache::nGetPosition(long from, eGV_PARSEDIRECTION direction, long n) const {
  const long count = nGetRecordNbr();
  bool forward;
  switch (direction) {
    case GV_PARSE_FIRST:
      from = -1;
      forward = true;
      break;
    case GV_PARSE_LAST:
      from = count;
      forward = false;
      break;
    case GV_PARSE_NEXT:
      forward = true;
      break;
    case GV_PARSE_PREVIOUS:
      forward = false;
      break;
    default:
      return -1;
  }
  if (m_nDeleted <= 0) {
    const long to = forward ? from + n : from - n;
    return to < 0 ? -1 : to;
  }
  // Deleted rows are skipped one by one; positions past the end count.
  if (forward) {
    if (n <= 0) return from;
    long position = from;
    for (long counted = 0; counted < n;) {
      ++position;
      if (position >= count || !_bRecordDeleted(static_cast<int>(position))) ++counted;
    }
    return position;
  }
  if (from < 0) return -1;
  if (n <= 0) return from;
  long position = from;
  for (long counted = 0; counted < n;) {
    if (--position < 0) return -1;
    if (position >= count || !_bRecordDeleted(static_cast<int>(position))) ++counted;
  }
  return position;
}

int CGVRecordCache::bMustFetch(int row) const {
  if ((m_nFlags & kEnabled) == 0) return 1;
  if (row < 0) return 0;
  if (row >= nGetRecordNbr()) return (m_nFlags & kFetchComplete) != 0 ? 0 : 1;
  return m_tabRecords.bHasData(row) ? 0 : 1;
}

void CGVRecordCache::SetRecordState(int row, eGV_RECORDSTATE state) {
  eGV_RECORDSTATE* slot = m_tabStates.pGetAt(row);
  if (slot == nullptr) return;
  if (*slot == GV_RECORDSTATE_DELETED && state != GV_RECORDSTATE_DELETED) --m_nDeleted;
  if (*slot != GV_RECORDSTATE_DELETED && state == GV_RECORDSTATE_DELETED) ++m_nDeleted;
  *slot = state;
}

int CGVRecordCache::nSetRecordState(CGVRecordId* id, eGV_RECORDSTATE state) {
  const int row = nGetRecordIndice(id);
  if (row >= 0) SetRecordState(row, state);
  return row;
}

int CGVRecordCache::bRecordInCache(unsigned int row) const {
  return row < static_cast<unsigned int>(nGetRecordNbr()) && m_tabRecords.bHasData(static_cast<int>(row)) ? 1
                                                                                                          : 0;
}

void CGVRecordCache::RestaureMemo(int row, CGVRecordMemo* memos) {
  if (memos == nullptr || memos->nGetCount() == 0 || !bMemoInCache(row)) return;
  bool failed = false;
  const CGVRecordMemo* cached = _pclRowMemos(row, &failed);
  if (cached != nullptr) memos->bCopyRecordMemo(cached);
}

CGVRecordMemo* CGVRecordCache::_pclGetRecordMemo(int row) {
  if (row < 0) return nullptr;
  if (m_tabMemoData.bHasData(row)) {
    // A copy of the serialised values.
    bool failed = false;
    const CGVRecordMemo* cached = _pclRowMemos(row, &failed);
    auto* copy = cached != nullptr ? new (std::nothrow) CGVRecordMemo() : nullptr;
    if (copy == nullptr) return nullptr;
    copy->AddRef();
    if (!copy->bCopyRecordMemo(cached)) {
      copy->dwRelease();
      return nullptr;
    }
    return copy;
  }
  CGVRecordMemo* memos = m_tabMemos.tGetAt(row);
  if (memos == nullptr) {
    memos = new (std::nothrow) CGVRecordMemo();
    if (memos == nullptr) return nullptr;
    CGVRecordMemo* const noMemo = nullptr;
    memos->AddRef();
    if (!bGVReserveRows(&m_tabMemos, std::max(row + 1 - m_tabMemos.nGetNbElement(), 1)) ||
        !m_tabMemos.Etend(row, &memos, &noMemo)) {
      memos->dwRelease();
      return nullptr;
    }
  }
  memos->AddRef();
  return memos;
}

int CGVRecordCache::bEquals(int row, CGVRecordValue* value, int options) {
  if (value == nullptr || m_pclWorkValue == nullptr || row < 0) return 0;
  if (!bGetAt(m_pclWorkValue, static_cast<unsigned int>(row))) return 0;
  return value->bEquals(m_pclWorkValue, options & 1) ? 1 : 0;
}

int CGVRecordCache::bEquals(int row1, int row2, int options) {
  if (m_pclWorkValue == nullptr || row1 < 0 || row2 < 0) return 0;
  if (!bGetAt(m_pclWorkValue, static_cast<unsigned int>(row1))) return 0;
  CGVRecordValue* first = m_pclWorkValue->pclGetClone(CGVRecordValue::COPY_ALL);
  if (first == nullptr) return 0;
  const int equal = bEquals(row2, first, options);
  ReleaseValue(first);
  return equal;
}

size_t CGVRecordCache::nGetHeapBytes() const {
  return m_tabRecords.nGetHeapBytes() + m_tabRecordIds.nGetHeapBytes() + m_tabMemoData.nGetHeapBytes() +
         static_cast<size_t>(m_tabMemos.nGetNbAlloue()) * sizeof(CGVRecordMemo*) +
         static_cast<size_t>(m_tabStates.nGetNbAlloue()) * sizeof(eGV_RECORDSTATE) +
         m_clHash.nGetHeapBytes() + m_nLookupSize;
}

bool CGVRecordCache::_bRowMustBeHashed(int) const { return true; }

// ---- Record saves ----

CGVRecordCachePosition::CGVRecordCachePosition() { m_nFlags = kEnabled; }

void CGVRecordCachePosition::SetGrowStep(int rows, int blockSize) {
  CGVRecordCache::SetGrowStep(rows, blockSize);
  if (rows != 0) {
    m_tabRefCounts.SetStep(rows);
    m_tabOutOfHash.SetStep(rows);
  }
}

void CGVRecordCachePosition::SupprimeTout() {
  CGVRecordCache::SupprimeTout();
  m_tabRefCounts.SupprimeToutEtLibere();
  m_tabOutOfHash.SupprimeToutEtLibere();
  m_nFirstFree = -1;
}

int CGVRecordCachePosition::_nAjoute(const CGVRecordValue* value) {
  return _nStoreSave(value, -1, nullptr, 0);
}

int CGVRecordCachePosition::_nStoreSave(const CGVRecordValue* value, int slot, const STPackedKey* key,
                                        uint32_t hash) {
  const size_t packed = key != nullptr ? key->nLength : CGVBufferStore::kNoData;
  STRowParts parts;
  if (slot >= 0) {
    if (value == nullptr) {
      if (!Update(static_cast<unsigned int>(slot), nullptr)) return -1;
      *m_tabOutOfHash.pGetAt(slot) = 1;
      return slot;
    }
    if (!_bPrepare(value, slot, true, &parts, packed)) return -1;
    parts.bOutOfHash = m_tabOutOfHash.tGetAt(slot) != 0;
    parts.bHashKnown = key != nullptr;
    parts.nHash = hash;
    _nCommit(value, slot, kReplace, &parts);
    *m_tabOutOfHash.pGetAt(slot) = parts.bHasId ? 0 : 1;
    return slot;
  }
  // Record saves enter the hash at once: a release must find its slot
  // there.
  if (bGVReserveRows(&m_tabRefCounts, 1) && bGVReserveRows(&m_tabOutOfHash, 1) && _bSyncHash()) {
    const int row = nGetRecordNbr();
    if (!_bPrepare(value, row, false, &parts, packed)) return -1;
    _nCommit(value, row, kAppend, &parts);
    // The rows before are all in the hash: a known hash places the new one
    // without hashing its bytes again.
    bool hashed;
    if (key != nullptr) {
      hashed = m_clHash.bReserveOne() != 0;
      if (hashed) {
        m_clHash.Add(row, hash);
        m_nHashedRows = row + 1;
      }
    } else {
      hashed = _bSyncHash() != 0;
    }
    if (hashed) {
      m_tabRefCounts.AppendReserved(0);
      m_tabOutOfHash.AppendReserved(0);
      return row;
    }
    CGVRecordCache::Supprime(static_cast<unsigned int>(row));
  }
  if (value != nullptr) CGVDriver::g_SetErrorNoMemory(value->pclGetError());
  return -1;
}

bool CGVRecordCachePosition::_bPackOwnIdentity(const CGVRecordValue* value, STPackedKey* key,
                                               uint32_t* hash) {
  if (m_nRecordIdType != GV_RECORDID_RECORDVALUES || value == nullptr) return false;
  CGVRecordId* id = value->pclGetRecordId();
  CGVZBRecord* record = value->pclGetGVZBRecord();
  if (id == nullptr || record == nullptr || id->eGetRecordIdType() != GV_RECORDID_RECORDVALUES) return false;
  const auto* values = static_cast<const CGVRecordId_RecordValues*>(id);
  if (values->pbyGetRecord() == nullptr || values->pbyGetRecord() != record->pbyGetNullValuesFlags() ||
      values->nGetLength() != record->nGetBlockLength() || !_bSyncHash() ||
      !_bPackKey(values->pbyGetRecord(), values->nGetLength(), key))
    return false;
  *hash = CGVRecordIdHash::g_nHashBytes(key->pbyBytes, key->nLength);
  return true;
}

int CGVRecordCachePosition::nKeepRecordSave(const CGVRecordValue* value) {
  STPackedKey key;
  uint32_t hash = 0;
  if (_bPackOwnIdentity(value, &key, &hash)) {
    // The record's save takes its values as they are now: a save kept
    // before a write of the record (its key changed) would place a browse
    // by the values it had.
    const int found = m_clHash.nFind(&key, hash);
    return _nStoreSave(value, found >= 0 ? found : _nGetFirstFreePos(), &key, hash);
  }
  const int found = nGetRecordIndice(value);
  if (found >= 0) return found;
  return _nStoreSave(value, _nGetFirstFreePos(), nullptr, 0);
}

int CGVRecordCachePosition::nKeepRecordSaveApart(const CGVRecordValue* value, int apart) {
  if (apart < 0 || nGetRecordIndice(value) != apart) return nKeepRecordSave(value);
  const int slot = _nStoreSave(value, _nGetFirstFreePos(), nullptr, 0);
  if (slot < 0) return -1;
  // Its identity equals the one of `apart`: it leaves the hash by its own
  // slot number, so that every look-up goes on finding `apart`.
  _HashDeleteRow(slot);
  *m_tabOutOfHash.pGetAt(slot) = 1;
  return slot;
}

int CGVRecordCachePosition::nKeepPlaceSave(const CGVRecordValue* value) {
  STPackedKey key;
  uint32_t hash = 0;
  if (!_bPackOwnIdentity(value, &key, &hash)) return nKeepRecordSave(value);
  const int found = m_clHash.nFind(&key, hash);
  if (found < 0 || m_tabRefCounts.tGetAt(found) == 0) return nKeepRecordSave(value);
  // A browse's copy of the record may predate a write of its memos alone:
  // written over the held save, it would give a position the record as it
  // was, and place the return where the record no longer stands.
  CGVRecordValue* held = new (std::nothrow) CGVRecordValue(value->pclGetError());
  if (held == nullptr) {
    CGVDriver::g_SetErrorNoMemory(value->pclGetError());
    return -1;
  }
  held->AddRef();
  const bool same = bGetAt(held, static_cast<unsigned>(found)) && held->bEquals(value, 1);
  held->nRelease();
  return same ? found : nKeepRecordSaveApart(value, found);
}

int CGVRecordCachePosition::_nGetFirstFreePos() {
  if (m_nFirstFree < 0) return -1;
  for (int slot = m_nFirstFree; slot < nGetRecordNbr(); ++slot) {
    m_nFirstFree = slot;
    if (m_tabRefCounts.tGetAt(slot) == 0) return slot;
  }
  m_nFirstFree = -1;
  return -1;
}

void CGVRecordCachePosition::AddRefRecordSave(int slot) {
  if (int* count = m_tabRefCounts.pGetAt(slot)) ++*count;
}

int CGVRecordCachePosition::nReleaseRecordSave(int slot) {
  int* count = m_tabRefCounts.pGetAt(slot);
  if (count == nullptr) return -1;
  // A release past zero is refused: the slot stays free once.
  if (*count == 0) return 0;
  if (--*count == 0) {
    if (m_nFirstFree < 0 || slot < m_nFirstFree) m_nFirstFree = slot;
    _HashDeleteRow(slot);
    // Out of the hash from now on while the identity kind stays: once it
    // is known it never changes (its first setting hashes every row again).
    if (m_nRecordIdType != 0) *m_tabOutOfHash.pGetAt(slot) = 1;
  }
  return *count;
}

bool CGVRecordCachePosition::_bRowMustBeHashed(int row) const {
  return m_tabRefCounts.tGetAt(row) > 0 && m_tabOutOfHash.tGetAt(row) == 0;
}
