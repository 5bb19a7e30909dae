#include "access/GVServerTexts.h"

#include "access/GVStatementSQL.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVServerTextTerms.h"

BOOL g_bKeepServerTextsOfRecord(CGVRecord* record, CGVStatementSQL* sql, CGVRecordValue* target) {
  const int count = record != nullptr ? record->nGetServerTextCount() : 0;
  if (count == 0 || target == nullptr || sql == nullptr || sql->bNoCurrentRow()) return TRUE;
  // The terms of their own follow the record's columns in a SELECT that
  // added them; a result without them keeps none of their texts.
  int columns = 0;
  const int terms = g_nServerTextTermCount(record);
  const int selected = terms > 0 ? g_nSelectedColumnCount(record) : 0;
  const bool withTerms = terms > 0 && sql->bGetColumnNbr(&columns, 0) && columns == selected + terms;
  for (int n = 0; n < count; ++n) {
    // A column's own result column is its item's physical index, as the
    // fill reads it.
    const int term = g_nServerTextTerm(record, n);
    const int index = term == -1 ? record->pclGetServerTextColumnNoRef(n)->nGetPhysicalIndice()
                      : term >= 0 && withTerms ? selected + term
                                               : -1;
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
