/*
 * Keeps one key index in step with a record cache, ordered by a single column. bInit has to run
 * first: until it has made the key index, the browse methods answer neutral values and write
 * notifications are dropped. Browse calls then go straight through to the key index.
 * OnNotifyOperation turns each insert, update or delete into removing an old key, adding a new
 * one, or both.
 */
#include "access/GVTableCacheIndex.h"

#include <new>

#include "access/GVRecordCache.h"
#include "access/IndexFixedSizeItem.h"
#include "access/IndexMemo.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"

CGVTableCacheIndex::CGVTableCacheIndex(CGVError* error, CGVStatement* statement, CGVRecordCache* cache,
                                       CGVColumn* column)
    : m_pclError(error), m_pclCache(cache), m_pclColumn(column), m_pclStatement(statement) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclCache != nullptr) m_pclCache->AddRef();
  if (m_pclColumn != nullptr) m_pclColumn->AddRef();
}

CGVTableCacheIndex::~CGVTableCacheIndex() {
  // The key index was handed the error object, the cache and the column as plain pointers, so it
  // is destroyed while the references held here still cover them.
  delete m_pclIndex;
  if (m_pclCache != nullptr) m_pclCache->nRelease();
  if (m_pclColumn != nullptr) m_pclColumn->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

BOOL CGVTableCacheIndex::bInit() {
  // Runs once per object. A build that fails further down keeps its key index object, so a second
  // call is refused as well and a retry needs a new CGVTableCacheIndex.
  if (m_pclIndex != nullptr || m_pclCache == nullptr || m_pclColumn == nullptr) return FALSE;
  if (m_pclColumn->bIsMemo()) {
    m_pclIndex = new (std::nothrow) CIndexMemo(m_pclError, m_pclCache, m_pclColumn, m_pclStatement);
  } else {
    m_pclIndex = new (std::nothrow) CIndexFixedSizeItem(m_pclError, m_pclCache, m_pclColumn, m_pclStatement);
  }
  if (m_pclIndex == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  return m_pclIndex->bInit();
}

BOOL CGVTableCacheIndex::bGetRecordPosition(eGV_PARSEDIRECTION direction, int n, int* row,
                                            unsigned int* duplicate) {
  if (m_pclIndex != nullptr) return m_pclIndex->bGetRecordPosition(direction, n, row, duplicate);
  *row = -1;
  // The duplicate pointer is optional, row is not. The call answers TRUE here, so a caller has to
  // test row for -1.
  if (duplicate != nullptr) *duplicate = 0;
  return TRUE;
}

int CGVTableCacheIndex::nGetCurrentRecordId() {
  return m_pclIndex != nullptr ? m_pclIndex->nGetCurrentRecordId() : -1;
}

int CGVTableCacheIndex::nGetRecordNbr() { return m_pclIndex != nullptr ? m_pclIndex->nGetRecordNbr() : 0; }

int CGVTableCacheIndex::nGetPreviousRecordNbr() {
  return m_pclIndex != nullptr ? m_pclIndex->nGetPreviousRecordNbr() : 0;
}

BOOL CGVTableCacheIndex::bSetCurrentPos(int position, int duplicate, int* found) {
  return m_pclIndex != nullptr ? m_pclIndex->bSetCurrentPos(position, duplicate, found) : FALSE;
}

void CGVTableCacheIndex::OnNotifyOperation(eGVQUERYTYPE type, int row, unsigned int) {
  if (m_pclIndex == nullptr) return;
  if (type != GV_QUERYTYPE_UPDATE && type != GV_QUERYTYPE_INSERT && type != GV_QUERYTYPE_DELETE) return;
  // Both values are read before the index is touched, so an early return cannot leave a row
  // removed but not put back.
  CAny before;
  CAny after;
  if (type != GV_QUERYTYPE_INSERT) {
    CGVRecord* record = m_pclColumn->pclGetRecordNoRef();
    CGVRecordValue* original = record != nullptr ? record->pclGetOriginalRecordValue() : nullptr;
    if (original == nullptr) return;
    const BOOL read = m_pclColumn->bIsMemo()
                          ? original->bGetMemoValue(&before, m_pclColumn->nGetMemoIndice())
                          : original->bGetItemValue(&before, m_pclColumn->piGetItemNoRef());
    if (!read) return;
  }
  if (type != GV_QUERYTYPE_DELETE && !m_pclColumn->bGetCurrentValue(&after, 0)) return;
  if (type == GV_QUERYTYPE_UPDATE) {
    int equal = 0;
    if (before.bIsNull() && after.bIsNull()) return;
    // Null to null is no change. Null to a value passes both tests and counts as one, and so does
    // a comparison for which nEgalite answers anything but 0.
    if (!before.bIsNull() && !after.bIsNull() && nEgalite(before, after, &equal, 0) == 0 && equal) return;
  }
  // The old key locates the entry, so it is removed before the new one goes in. An update of row 3
  // from 5 to 8 deletes (3, 5), then inserts (3, 8).
  if (type != GV_QUERYTYPE_INSERT) m_pclIndex->bDeleteRecord(row, &before);
  if (type != GV_QUERYTYPE_DELETE) m_pclIndex->bInsertRecord(row, &after);
}

bool CGVTableCacheIndex::bCheck(std::string* why) const {
  return m_pclIndex == nullptr || m_pclIndex->bCheck(why);
}
