// The command's record of which columns' NULL rows its condition selects:
// the ORDER BY builder reads it to know whether a nullable unique key
// still makes the order unique.
#include <new>

#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"

BOOL CGVCommand::bColumnValuesNullSelected(const CGVColumn* column) const {
  return m_pclNullSelection == nullptr ? TRUE : m_pclNullSelection->bColumnValuesNullSelected(column);
}

BOOL CGVCommand::_bInitColumnNullValueExcluded() {
  if (m_pclNullSelection != nullptr) return TRUE;
  m_pclNullSelection = new (std::nothrow) CColumnNullValueExcluded();
  if (m_pclNullSelection != nullptr) return TRUE;
  _ReportNoMemory();
  return FALSE;
}

BOOL CGVCommand::bCopyColumnValuesNullSelected(const CColumnNullValueExcluded* set) {
  if (set == nullptr) {
    if (m_pclNullSelection != nullptr) m_pclNullSelection->Reset();
    return TRUE;
  }
  if (!_bInitColumnNullValueExcluded()) return FALSE;
  if (m_pclNullSelection->bCopyColumnValuesNullSelected(set, FALSE)) return TRUE;
  _ReportNoMemory();
  return FALSE;
}

BOOL CGVCommand::bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* set) {
  if (set != nullptr && !_bInitColumnNullValueExcluded()) return FALSE;
  if (m_pclNullSelection == nullptr) return TRUE;
  if (m_pclNullSelection->bCombineColumnValuesNullSelected(op, set)) return TRUE;
  _ReportNoMemory();
  return FALSE;
}
