// How a column of the driver's factory takes its value from the row a
// statement fetched.
#include "access/GVStatement.h"
#include "hostvalues/Any.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVZBRecord.h"

BOOL CGVSQLColumn::bSetValueFromDB(CGVStatement* statement, unsigned int element) {
  if (statement == nullptr || m_pclValue == nullptr) return FALSE;
  // The item's place among the statement's result columns.
  const int n = m_piItem->nGetPhysicalIndice();
  const BOOL memo = bIsMemo();
  if (memo) {
    SetNotModified();
    m_pclValue->pclGetValue()->__SetType(eGetKSType(), 0);
  }
  const BOOL read = n >= 0 && statement->bGetSQLColumnValue(m_pclValue, static_cast<unsigned int>(n));
  if (!read && memo)
    m_pclValue->SetNull();
  else if (CGVZBRecord* current = _pclCurrentRecord())
    current->SetItemValueDefinedAt(m_piItem, n, !m_pclValue->bIsNull(), static_cast<int>(element));
  return read;
}
