// The column list of a statement's columns: it lives with the statements,
// which the layer of the column list does not know.
#include "access/GVStatement.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "sql/ColumnList.h"

void CColumnList::BuildColumnList(CGVStatement* statement, int withAutoId) {
  CGVRecord* record = statement != nullptr ? statement->pclGetCurrentRecordNoRef() : nullptr;
  if (record == nullptr) return;
  const unsigned int flags = statement->nGetBindDefineFlag();
  for (int i = 0; i < record->nGetColumnCount(); ++i) {
    CGVColumn* column = record->pclGetColumnNoRef(i);
    if (column->bMustDefine(flags) && (withAutoId != 0 || !column->bIsIdAuto()))
      AddColumn(column->pszGetFormatedName());
  }
}
