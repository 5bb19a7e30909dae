// For one condition: the columns whose NULL values it cannot select.
//
// A flag per column: 1 when the condition can select rows whose value in
// the column is NULL, 0 when it excludes them. A column that is not in the
// set counts as 1, so an empty set excludes nothing. The set holds no
// reference on its columns (they belong to the record, which outlives every
// condition built on it). After a copy a column may be in the set twice;
// lookups take the first entry.
//
// Combining follows the operators of the condition trees: AND (2) keeps a
// column excluded when either side excludes it; any other operator (OR)
// excludes it only when both sides do.
#pragma once

#include "runtime/Tableau.h"
#include "runtime/WinTypes.h"

class CGVColumn;

class CColumnNullValueExcluded {
 public:
  static constexpr int kOperatorOr = 1;
  static constexpr int kOperatorAnd = 2;

  // The column's flag; 1 when the column is not in the set.
  BOOL bColumnValuesNullSelected(const CGVColumn* column) const;
  // The flag of the first column whose original name equals `name` (case
  // ignored); 1 when none.
  BOOL bColumnValuesNullSelected(const wchar_t* name) const;
  int _nGetColumnValuesNullSelectedIndice(const CGVColumn* column) const;
  int _nGetColumnValuesNullSelectedIndice(const wchar_t* name) const;

  void Reset();
  int nGetCount() const { return m_tabColumns.nGetNbElement(); }

  // Sets a column's flag, adding the column when needed; null changes
  // nothing. 1, or 0 when the column cannot be added.
  int bSetColumnValuesNullSelected(const CGVColumn* column, BOOL flag);
  // Combines one flag: a column in the set takes flag AND (operator 2) or
  // OR (others) its flag; a column not in the set is added (with 0) only for
  // AND and a flag of 0.
  int bCombineColumnValuesNullSelected(int op, const CGVColumn* column, BOOL flag);
  // Combines every entry of another set in order; a null set with OR empties
  // this one, with AND changes nothing.
  int bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* other);
  // Appends every entry of another set, inverted when asked.
  int bCopyColumnValuesNullSelected(const CColumnNullValueExcluded* other, BOOL invert);
  // Builds (into this empty set) the combination of two sets: nothing when
  // both are null or, for OR, when either is; else A copied, then B
  // combined (or copied when A is null). 0 only when a copy fails.
  int bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* a,
                                       const CColumnNullValueExcluded* b);

  const CGVColumn* pclGetColumn(int index) const { return m_tabColumns.tGetAt(index); }
  BOOL bGetFlag(int index) const { return m_tabFlags.tGetAt(index); }

 private:
  int _bAppend(const CGVColumn* column, BOOL flag);

  CTTableau<const CGVColumn*> m_tabColumns{10};
  CTTableau<int> m_tabFlags{10};
};
