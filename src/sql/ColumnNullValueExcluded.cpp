/*
 * Keeps columns and flags in two parallel arrays, so an index found in the first reads the second.
 * Queries search from the start, by pointer or by name, and answer TRUE when nothing matches.
 * Setting and combining a flag use the same pointer search and change the entry found, while
 * copying appends without searching, which is how a column can get in twice.
 */
#include "sql/ColumnNullValueExcluded.h"

#include "model/GVColumn.h"
#include "runtime/STR.h"

BOOL CColumnNullValueExcluded::bColumnValuesNullSelected(const CGVColumn* column) const {
  int index = _nGetColumnValuesNullSelectedIndice(column);
  return index < 0 ? TRUE : (m_tabFlags.tGetAt(index) != 0 ? TRUE : FALSE);
}

int CColumnNullValueExcluded::_nGetColumnValuesNullSelectedIndice(const CGVColumn* column) const {
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    if (m_tabColumns.tGetAt(i) == column) return i;
  }
  return -1;
}

BOOL CColumnNullValueExcluded::bColumnValuesNullSelected(const wchar_t* name) const {
  int index = _nGetColumnValuesNullSelectedIndice(name);
  return index < 0 ? TRUE : (m_tabFlags.tGetAt(index) != 0 ? TRUE : FALSE);
}

int CColumnNullValueExcluded::_nGetColumnValuesNullSelectedIndice(const wchar_t* name) const {
  // A null name gives -1, so the query by name answers TRUE for it.
  if (name == nullptr) return -1;
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    const CGVColumn* column = m_tabColumns.tGetAt(i);
    // Letter case only (flag 1 of the locale compare).
    if (column != nullptr && STR_nCompareW(column->pszGetOriginalName(), name, 1) == 0) return i;
  }
  return -1;
}

void CColumnNullValueExcluded::Reset() {
  m_tabColumns.SupprimeDernier(m_tabColumns.nGetNbElement());
  m_tabFlags.SupprimeDernier(m_tabFlags.nGetNbElement());
}

int CColumnNullValueExcluded::_bAppend(const CGVColumn* column, BOOL flag) {
  int value = flag ? 1 : 0;
  if (!m_tabColumns.Ajoute(&column)) return 0;
  if (!m_tabFlags.Ajoute(&value)) {
    // Both arrays stay the same length.
    m_tabColumns.SupprimeDernier(1);
    return 0;
  }
  return 1;
}

int CColumnNullValueExcluded::bSetColumnValuesNullSelected(const CGVColumn* column, BOOL flag) {
  if (column == nullptr) return 1;
  int index = _nGetColumnValuesNullSelectedIndice(column);
  if (index < 0) return _bAppend(column, flag);
  int value = flag ? 1 : 0;
  m_tabFlags.SetAt(&value, index);
  return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(int op, const CGVColumn* column, BOOL flag) {
  int index = _nGetColumnValuesNullSelectedIndice(column);
  if (index < 0) {
    // An absent column counts as 1, so only 1 AND 0 = 0 needs an entry; 1 AND 1, 1 OR 0 and 1 OR 1
    // all stay 1.
    if (op == kOperatorAnd && !flag) return _bAppend(column, FALSE);
    return 1;
  }
  int current = m_tabFlags.tGetAt(index);
  int value = op == kOperatorAnd ? (flag && current ? 1 : 0) : (flag || current ? 1 : 0);
  m_tabFlags.SetAt(&value, index);
  return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* other) {
  if (other == nullptr) {
    // A null set stands for a flag of 1 on every column, and x OR 1 is 1, which an empty set
    // already says.
    if (op == kOperatorOr) Reset();
    return 1;
  }
  if (other == this) return 1;   // combining a set with itself changes nothing
  int result = 1;
  for (int i = 0; i < other->nGetCount(); ++i) {
    // A failed append does not end the loop: the later entries are still combined, and the 0 is
    // returned at the end.
    if (!bCombineColumnValuesNullSelected(op, other->pclGetColumn(i), other->bGetFlag(i))) result = 0;
  }
  return result;
}

int CColumnNullValueExcluded::bCopyColumnValuesNullSelected(const CColumnNullValueExcluded* other, BOOL invert) {
  // The loop below rereads the count on each pass, so a set appended to itself would keep pushing
  // its own end away.
  if (other == nullptr || other == this) return 1;
  for (int i = 0; i < other->nGetCount(); ++i) {
    BOOL flag = other->bGetFlag(i);
    // On failure the entries appended so far stay in the set.
    if (!_bAppend(other->pclGetColumn(i), invert ? !flag : flag)) return 0;
  }
  return 1;
}

int CColumnNullValueExcluded::bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* a,
                                                               const CColumnNullValueExcluded* b) {
  if (a == nullptr && b == nullptr) return 1;
  if (op == kOperatorOr && (a == nullptr || b == nullptr)) return 1;
  if (a != nullptr && !bCopyColumnValuesNullSelected(a, FALSE)) return 0;
  if (b == nullptr) return 1;
  if (a != nullptr) return bCombineColumnValuesNullSelected(op, b);
  return bCopyColumnValuesNullSelected(b, FALSE);
}
