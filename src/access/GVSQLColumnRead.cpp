// How a column of the driver's factory takes its value from the row a
// statement fetched, and the statement's fill of its current record by the
// record's fill plan (kept here so that each value's step runs inline).
#include "access/GVStatement.h"
#include "access/GVServerTexts.h"
#include "access/GVStatementSQL.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVFillStep.h"
#include "model/GVFillStepRun.h"
#include "model/GVRecord.h"
#include "model/GVZBRecord.h"

BOOL CGVSQLColumn::bSetValueFromDB(CGVStatement* statement, unsigned int element) {
  if (statement == nullptr || m_pclValue == nullptr) return FALSE;
  SGVFillStep step;
  MakeFillStep(element, &step);
  return bSetValueFromStep(statement, step);
}

namespace {

// bSetValueFromStep's work, given the statement's SQL statement; inlined
// into the fill's loop below, which runs it for every value of every row.
[[gnu::always_inline]] inline BOOL FillFromStep(CGVColumn* column, CGVConvertVariant* target,
                                                CGVStatement* statement, CGVStatementSQL* sql,
                                                const SGVFillStep& step) {
  g_BeginFillStep(column, step, target);
  // The item's place among the statement's result columns, read from the
  // SQL statement itself: what the statement's bGetSQLColumnValue does,
  // without its call for every value of every row.
  BOOL read = FALSE;
  if (step.index >= 0 && sql != nullptr) {
    read = sql->bGetValue(target, static_cast<unsigned int>(step.index), 0);
    if (!read) statement->CopySQLError();
  }
  g_EndFillStep(step, target, read);
  return read;
}

}  // namespace

BOOL CGVSQLColumn::bSetValueFromStep(CGVStatement* statement, const SGVFillStep& step) {
  if (m_pclValue == nullptr) return FALSE;
  return FillFromStep(this, m_pclValue, statement, statement->pclGetStatementSQLNoRef(), step);
}

BOOL CGVStatement::_bFillStep(const SGVFillStep& step) {
  if (!step.own) return step.column->bSetValueFromDB(this, 0);
  // The column's own value (bSetValueFromStep's), not a class's override.
  CGVConvertVariant* target = step.column->CGVColumn::pclGetGVValue();
  return target != nullptr && FillFromStep(step.column, target, this, m_pclStatementSQL, step);
}

BOOL CGVStatement::_bUpdateGVRecordFromDB() {
  if (m_pclCurrentRecord == nullptr) return FALSE;
  // The record's fill plan; without one (no memory for it) column by column.
  int steps = 0;
  if (const SGVFillStep* plan = m_pclCurrentRecord->pGetFillPlan(&steps)) {
    for (int i = 0; i < steps; ++i)
      if (!_bFillStep(plan[i])) return FALSE;
    return g_bKeepServerTexts(m_pclCurrentRecord, m_pclStatementSQL, m_pclCurrentRecord->pclGetCurrentRecordValue());
  }
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    if (!column->bSetValueFromDB(this, 0)) return FALSE;
  }
  return g_bKeepServerTexts(m_pclCurrentRecord, m_pclStatementSQL, m_pclCurrentRecord->pclGetCurrentRecordValue());
}
