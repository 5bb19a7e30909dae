// The command's record of which columns' NULL rows its condition selects:
// the ORDER BY builder reads it to know whether a nullable unique key
// still makes the order unique.
#include <new>

#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"

BOOL CGVCommand::bColumnValuesNullSelected(const CGVColumn* column) const {
  return m_pclNullSelection == nullptr ? TRUE : m_pclNullSelection->bColumnValuesNullSelected(column);
}

BOOL CGVCommand::bCopyColumnValuesNullSelected(const CColumnNullValueExcluded* set) {
  if (set == nullptr) {
    if (m_pclNullSelection != nullptr) m_pclNullSelection->Reset();
    return TRUE;
  }
  if (m_pclNullSelection == nullptr) {
    m_pclNullSelection = new (std::nothrow) CColumnNullValueExcluded();
    if (m_pclNullSelection == nullptr) {
      _ReportNoMemory();
      return FALSE;
    }
  }
  if (m_pclNullSelection->bCopyColumnValuesNullSelected(set, FALSE)) return TRUE;
  _ReportNoMemory();
  return FALSE;
}
