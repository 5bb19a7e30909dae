#include "access/GVServerTexts.h"

#include "access/GVStatementSQL.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"

BOOL g_bKeepServerTextsOfRecord(CGVRecord* record, CGVStatementSQL* sql, CGVRecordValue* target) {
  const int count = record != nullptr ? record->nGetServerTextCount() : 0;
  if (count == 0 || target == nullptr || sql == nullptr || sql->bNoCurrentRow()) return TRUE;
  for (int n = 0; n < count; ++n) {
    // The column's result column is its item's physical index, as the
    // fill reads it.
    const int index = record->pclGetServerTextColumnNoRef(n)->nGetPhysicalIndice();
    CAny text;
    const void* address = nullptr;
    size_t size = 0;
    const bool read = index >= 0 && sql->bGetBLOBValue(&text, static_cast<unsigned>(index), 0) &&
                      !text.bIsNull() && text.m_clIntern.nGetDataAdr(&address) < 100 &&
                      text.m_clIntern.nGetDataSize(&size) < 100;
    if (!record->bKeepServerText(target, n, read ? static_cast<const char*>(address) : nullptr, read ? size : 0))
      return FALSE;
  }
  return TRUE;
}
