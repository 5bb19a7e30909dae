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

void CGVDataAccess::_AllocTableCache() { m_pclTableCache = new (std::nothrow) CGVTableCache(m_pclError, this); }

BOOL CGVDataAccess::_bCreateNewTableCache(CGVStatement*) {
  _FreeTableCache();
  _AllocTableCache();
  if (m_pclTableCache == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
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

void CGVDataAccess::NotifyOperation(eGVQUERYTYPE kind, CGVStatement* statement, GV_WRITEPARSEFLAGS flags,
                                    CGVRecordValue* original) {
  CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
  if (original == nullptr && m_pclRecord != nullptr) original = m_pclRecord->pclGetOriginalRecordValue();
  // Only a complete cache takes a write: the rows of one still filling come
  // from the server in its result's order.
  CGVRecordCache* full = m_pclTableCache != nullptr ? m_pclTableCache->pclGetFullCacheNoRef() : nullptr;
  int row = -1;
  switch (kind) {
    case GV_QUERYTYPE_INSERT:
      if (full != nullptr && current != nullptr) row = full->nAjoute(current);
      break;
    case GV_QUERYTYPE_DELETE:
      if (original != nullptr && original->pclGetRecordId() != nullptr) {
        if (m_pclRecordSaves != nullptr) m_pclRecordSaves->nSetRecordState(original->pclGetRecordId(), GV_RECORDSTATE_DELETED);
        if (full != nullptr) row = full->nSetRecordState(original->pclGetRecordId(), GV_RECORDSTATE_DELETED);
      }
      break;
    case GV_QUERYTYPE_UPDATE:
      if (current != nullptr && original != nullptr) {
        if (m_pclRecordSaves != nullptr)
          m_pclRecordSaves->nOnNotifyOperation(GV_QUERYTYPE_UPDATE, current, original, flags, 0);
        _vUpdateRecordInCacheLock(flags);
        if (full != nullptr) row = full->nOnNotifyOperation(GV_QUERYTYPE_UPDATE, current, original, flags, 0);
      }
      break;
    default:
      break;
  }
  unsigned cursor = 0;
  void* value = nullptr;
  while (m_clStatements.bParseTable(&cursor, 0, &value, nullptr))
    static_cast<CGVStatement*>(value)->OnNotifyOperation(kind, row, statement, flags, original);
}
