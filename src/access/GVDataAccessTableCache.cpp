// The data access's table cache: made, fed and freed here, and told of
// every write before the statements are.
#include <new>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "driver/GvDriver.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"

// Keeps one table cache at a time for the data access: making a new one frees the old, and freeing
// it first makes the statements drop their indexes. Writes reach only a full cache, and the row
// number answered goes on to each statement through _NotifyOperation.
void CGVDataAccess::_AllocTableCache() { m_pclTableCache = new (std::nothrow) CGVTableCache(m_pclError, this); }

BOOL CGVDataAccess::_bCreateNewTableCache(CGVStatement*) {
  _FreeTableCache();
  _AllocTableCache();
  if (m_pclTableCache == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  // The reference that _FreeTableCache gives back.
  m_pclTableCache->AddRef();
  return TRUE;
}

void CGVDataAccess::_FreeTableCache() {
  if (m_pclTableCache == nullptr) return;
  unsigned cursor = 0;
  void* value = nullptr;
  while (m_clStatements.bParseTable(&cursor, 0, &value, nullptr))
    static_cast<CGVStatement*>(value)->DestroyCacheIndex();
  CGVTableCache* tableCache = m_pclTableCache;
  // Cleared before the release, so that a call back into ClosingStatement or _FreeTableCache
  // during it finds nothing left to free.
  m_pclTableCache = nullptr;
  tableCache->dwRelease();
}

BOOL CGVDataAccess::bFreeCache() {
  _FreeTableCache();
  return TRUE;
}

void CGVDataAccess::ClosingStatement(CGVStatement* statement) {
  if (m_pclTableCache != nullptr && m_pclTableCache->bIsStatementParse(statement)) _FreeTableCache();
}

// Answers -1 when no cached row is concerned: no full cache, a missing record value, or another
// kind such as GV_QUERYTYPE_DELETEALL.
int CGVDataAccess::_nNotifyTableCache(eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags, CGVRecordValue* original) {
  CGVRecordCache* full = m_pclTableCache != nullptr ? m_pclTableCache->pclGetFullCacheNoRef() : nullptr;
  CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
  if (full == nullptr) return -1;
  switch (kind) {
    case GV_QUERYTYPE_INSERT:
      return current != nullptr ? full->nAjoute(current) : -1;
    case GV_QUERYTYPE_DELETE:
      // bZSupprime hands over no original: _NotifyOperation has put the record's original value in
      // its place.
      return original != nullptr ? full->nSetRecordState(original->pclGetRecordId(), GV_RECORDSTATE_DELETED) : -1;
    case GV_QUERYTYPE_UPDATE:
      return current != nullptr && original != nullptr
                 ? full->nOnNotifyOperation(GV_QUERYTYPE_UPDATE, current, original, flags, 0)
                 : -1;
    default:
      return -1;
  }
}
