// How a statement keeps the server's own values of a row it read beside the
// items that hold them less finely (CGVRecord's server texts,
// GVRecordServerText.cpp): each read from the SQL result's current row.
#pragma once

#include "model/GVRecord.h"
#include "runtime/WinTypes.h"

class CGVRecordValue;
class CGVStatementSQL;

// g_bKeepServerTexts for a record that keeps server texts.
BOOL g_bKeepServerTextsOfRecord(CGVRecord* record, CGVStatementSQL* sql, CGVRecordValue* target);

// The server's texts of `sql`'s current row's values that `record` keeps
// (CGVRecord::bKeepServerText), kept in `target`, a copy of that row read
// by `record`'s columns. 1 without a current row or such a column; 0 (out
// of memory reported) when one cannot be kept. Inline: every row fetched
// comes here, and most records keep none.
inline BOOL g_bKeepServerTexts(CGVRecord* record, CGVStatementSQL* sql, CGVRecordValue* target) {
  if (record == nullptr || record->nGetServerTextCount() == 0) return TRUE;
  return g_bKeepServerTextsOfRecord(record, sql, target);
}
