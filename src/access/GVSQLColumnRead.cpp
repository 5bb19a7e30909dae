// How a column of the driver's factory takes its value from the row a
// statement fetched.
#include "access/GVStatement.h"
#include "access/GVStatementSQL.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVFillStep.h"
#include "model/GVRecord.h"
#include "model/GVZBRecord.h"

BOOL CGVSQLColumn::bSetValueFromDB(CGVStatement* statement, unsigned int element) {
  if (statement == nullptr || m_pclValue == nullptr) return FALSE;
  SGVFillStep step;
  MakeFillStep(element, &step);
  return bSetValueFromStep(statement, step);
}

BOOL CGVSQLColumn::bSetValueFromStep(CGVStatement* statement, const SGVFillStep& step) {
  if (m_pclValue == nullptr) return FALSE;
  if (step.memo) {
    SetNotModified();
    CAny* value = m_pclValue->pclGetValue();
    // A wide text with flags (a NULL one) becomes the type's fresh empty
    // value, as setting the type makes it, in the buffer it holds: the text
    // read next is then written there without an allocation.
    const uint16_t held = value->m_clIntern.m_wType;
    if (step.ksType == KSTYPE_DSTRW && held != KSTYPE_DSTRW &&
        (held & static_cast<uint16_t>(~KSTYPE_FLAGS)) == KSTYPE_DSTRW) {
      g_EmptyWideText(CAny_KSDSTRW::pString(&value->m_clIntern));
      value->m_clIntern.m_wType = KSTYPE_DSTRW;
    } else {
      value->__SetType(step.ksType, 0);
    }
  }
  // The item's place among the statement's result columns, read from the
  // SQL statement itself: what the statement's bGetSQLColumnValue does,
  // without its call for every value of every row.
  CGVStatementSQL* sql = statement->pclGetStatementSQLNoRef();
  BOOL read = FALSE;
  if (step.index >= 0 && sql != nullptr) {
    read = sql->bGetValue(m_pclValue, static_cast<unsigned int>(step.index), 0);
    if (!read) statement->CopySQLError();
  }
  if (!read && step.memo)
    m_pclValue->SetNull();
  else if (step.flagged)
    CGVZBRecord::g_SetDefinedAt(step.place, !m_pclValue->bIsNull());
  return read;
}
