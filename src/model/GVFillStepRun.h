// What a fill step does around the read of its value from the fetched row:
// before it, a memo's value made ready for the text; after it, the item's
// NULL state in the current record (or a memo that could not be read made
// NULL). Every fill of a record by its plan runs these two around each
// value, the statement's step by step and a back end's over a whole row,
// so that both fill the record alike; inline, as they run for every value
// of every row.
#pragma once

#include "hostvalues/Any.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVFillStep.h"
#include "model/GVZBRecord.h"

// A memo step's value made ready for the text read next (the column's own
// marks aside): what a fill does to any value that takes a memo of the row.
[[gnu::always_inline]] inline void g_MakeMemoValueReady(const SGVFillStep& step, CGVConvertVariant* target) {
  CAny* value = target->pclGetValue();
  // A wide or ANSI text with flags (a NULL one) becomes the type's fresh
  // empty value, as setting the type makes it, in the buffer it holds: the
  // text read next is then written there without an allocation.
  const uint16_t held = value->m_clIntern.m_wType;
  if (held == step.ksType) return;
  if ((held & static_cast<uint16_t>(~KSTYPE_FLAGS)) == step.ksType &&
      (step.ksType == KSTYPE_DSTRW || step.ksType == KSTYPE_DSTRA)) {
    if (step.ksType == KSTYPE_DSTRW)
      g_EmptyWideText(CAny_KSDSTRW::pString(&value->m_clIntern));
    else
      g_EmptyAnsiText(CAny_KSDSTRA::pString(&value->m_clIntern));
    value->m_clIntern.m_wType = step.ksType;
  } else {
    value->__SetType(step.ksType, 0);
  }
}

// `column`: the step's column, whose value `target` is.
[[gnu::always_inline]] inline void g_BeginFillStep(CGVColumn* column, const SGVFillStep& step,
                                                   CGVConvertVariant* target) {
  if (!step.memo) return;
  column->SetNotModified();
  g_MakeMemoValueReady(step, target);
}

// `read`: whether the value was read into `target`.
[[gnu::always_inline]] inline void g_EndFillStep(const SGVFillStep& step, CGVConvertVariant* target, BOOL read) {
  if (!read && step.memo)
    target->SetNull();
  else if (step.flagged)
    CGVZBRecord::g_SetDefinedAt(step.place, !target->bIsNull());
}
