// The read of a memo's text into the host's value, inline: the host reads
// the memo of every row it browses, mostly into the same value each time,
// whose text then has the room for the next row's. The general read
// (CGVColumn::bGetCurrentValue) and the memo read of every statement
// (bReadMemo) share the copy below, and both leave the host's value as an
// assignment of the column's value would.
#pragma once

#include "hostvalues/Any.h"
#include "hostvalues/AnyTexts.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVZBRecord.h"
#include "runtime/XYString.h"

// g_bCopyTextIntoHeldText's copy where `to` has no room of its own for
// `from`'s characters (not empty): room made for them. False, with `to` as
// it was, when `to` holds `from`'s own buffer or no room could be made.
bool g_bCopyTextIntoFreshRoom(CXYString<wchar_t>* to, const CXYString<wchar_t>& from);

// A wide text read into a host value that holds a wide text object already:
// the characters are copied into that object (its buffer reused when held
// alone with the room, else one made for it), not shared with it; a NULL
// value's empty text empties the target's. The host's value is then the
// same as after an assignment, and the column's value keeps its buffer to
// itself, so that the next row's text is written there and the host's next
// read reuses its own: no allocation for each row. A NULL value keeps the
// text it holds, as an assignment gives it. False, with the target as it
// was, for anything else (flags other than NULL, an empty text with a value
// or with text flags, another type on either side).
inline bool g_bCopyTextIntoHeldText(CAny* target, const CAny& source) {
  constexpr uint16_t kNullText = KSTYPE_DSTRW | KSTYPE_FLAG_NULL;
  const uint16_t type = source.m_clIntern.m_wType;
  if ((type != KSTYPE_DSTRW && type != kNullText) || &source == target ||
      (target->m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) != KSTYPE_DSTRW)
    return false;
  const CXYString<wchar_t>* from = CAny_KSDSTRW::pString(&source.m_clIntern);
  CXYString<wchar_t>* to = CAny_KSDSTRW::pString(&target->m_clIntern);
  if (!from->bEstVide()) {
    if (!to->bCopyIntoHeldRoom(*from) && !g_bCopyTextIntoFreshRoom(to, *from)) return false;
  } else if (type == kNullText && from->dwGetFlags() == 0) {
    g_EmptyWideText(to);
  } else {
    return false;
  }
  target->m_clIntern.m_wType = type;
  return true;
}

inline BOOL CGVColumn::bReadMemo(CAny* target) {
  // bGetCurrentValue's own read of a memo held as a host value with no
  // file to load first, without its calls.
  if (target != nullptr && m_pclValue != nullptr && m_pclValue->eGetVarType() == GV_VARTYPE_ANY && bIsMemo()) {
    const CAny& held = *m_pclValue->pclGetValue();
    const bool fileToLoad = held.bIsNull() && m_csAttachedFile.bHasBuffer() && m_csAttachedFile.nTaille() != 0;
    if (!fileToLoad && g_bCopyTextIntoHeldText(target, held)) return TRUE;
  }
  return bGetBLOB(target);
}

// The statement's memo read (CGVStatement::bGetBLOB) in `record`, its
// current record: the column of `item`, read by bReadMemo; 0 without one.
inline BOOL g_bReadRecordMemo(const CGVRecord* record, IGVItemDescription* item, CAny* value) {
  CGVColumn* column = record != nullptr ? record->pclGetColumnNoRef(item) : nullptr;
  return column != nullptr && column->bReadMemo(value);
}
