/*
 * Chooses the bytes of a record's block by which one row is told from the next. Find holds each
 * step of a fill plan against the current block and takes the leading bytes of the first unique
 * item outside a composed key.
 */
#include "access/GVRecordProbe.h"

#include <ov/IGVItemDescription.h>

#include <algorithm>

#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVFillStep.h"
#include "model/GVZBRecord.h"

void CGVRecordProbe::Find(uint64_t stamp, const SGVFillStep* plan, int steps, const CGVZBRecord* current) {
  m_nStamp = stamp;
  // Cleared before the checks, so each early return leaves no probe, yet bOfPlan still recognises
  // the plan.
  m_nSize = 0;
  if (plan == nullptr || current == nullptr || current->pbyGetValues() == nullptr) return;
  const uint8_t* values = current->pbyGetValues();
  const uint8_t* end = values + current->nGetValuesSize();
  uint32_t offset = 0;
  uint32_t size = 0;
  for (int i = 0; i < steps; ++i) {
    const SGVFillStep& step = plan[i];
    // Every step the driver's own, every value other than a memo's in the
    // current record's block: running the plan again writes there only.
    if (!step.own) return;
    if (step.memo) continue;
    CGVConvertVariant* value = step.column->CGVColumn::pclGetGVValue();
    if (value == nullptr || value->eGetVarType() != GV_VARTYPE_ZBRECORD) return;
    const uint8_t* bytes = value->pbyGetBuffer();
    const unsigned long length = value->nGetBufferSize();
    if (bytes == nullptr || bytes < values || length == 0 || length > static_cast<unsigned long>(end - bytes))
      return;
    IGVItemDescription* item = step.column->piGetItemNoRef();
    // The loop runs on after a match, since a later step can still rule out the whole plan.
    if (size == 0 && item != nullptr && item->bUnique() && !step.column->bIsComposedKey()) {
      offset = static_cast<uint32_t>(bytes - values);
      // A 40-byte item is probed by its first 16 bytes, a 4-byte one whole.
      size = static_cast<uint32_t>(std::min<unsigned long>(length, sizeof m_abyKept));
    }
  }
  m_nOffset = offset;
  m_nSize = size;
}
