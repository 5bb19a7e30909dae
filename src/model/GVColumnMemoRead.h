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
bool g_bCopyTextIntoFreshRoom(CXYString<char>* to, const CXYString<char>& from);

// The empty text of a NULL value, in the wide or ANSI text `to`.
inline void g_EmptyHeldText(CXYString<wchar_t>* to) { g_EmptyWideText(to); }
inline void g_EmptyHeldText(CXYString<char>* to) { g_EmptyAnsiText(to); }

// g_bCopyTextIntoHeldText for one kind of text: `Text` is the host value's
// class of a dynamic wide (type 16) or ANSI (type 19) text.
template <class Text>
inline bool g_bCopyHeldTextOfKind(CAny* target, const CAny& source) {
  constexpr uint16_t kText = Text::kType;
  constexpr uint16_t kNullText = kText | KSTYPE_FLAG_NULL;
  const uint16_t type = source.m_clIntern.m_wType;
  if ((type != kText && type != kNullText) || &source == target ||
      (target->m_clIntern.m_wType & static_cast<uint16_t>(~KSTYPE_FLAGS)) != kText)
    return false;
  const typename Text::String* from = Text::pString(&source.m_clIntern);
  typename Text::String* to = Text::pString(&target->m_clIntern);
  if (!from->bEstVide()) {
    if (!to->bCopyIntoHeldRoom(*from) && !g_bCopyTextIntoFreshRoom(to, *from)) return false;
  } else if (type == kNullText && from->dwGetFlags() == 0) {
    g_EmptyHeldText(to);
  } else {
    return false;
  }
  target->m_clIntern.m_wType = type;
  return true;
}

// g_bCopyHeldTextOfKind of an ANSI text, out of line: most memos read are
// wide.
bool g_bCopyAnsiTextIntoHeldText(CAny* target, const CAny& source);

// A wide (or ANSI) text read into a host value that holds a wide (or
// ANSI) text object already: the characters are copied into that object
// (its buffer reused when held alone with the room, else one made for it),
// not shared with it; a NULL value's empty text empties the target's. The
// host's value is then the same as after an assignment, and the column's
// value keeps its buffer to itself, so that the next row's text is written
// there and the host's next read reuses its own: no allocation for each
// row. A NULL value keeps the text it holds, as an assignment gives it.
// False, with the target as it was, for anything else (flags other than
// NULL, an empty text with a value or with text flags, another type on
// either side).
inline bool g_bCopyTextIntoHeldText(CAny* target, const CAny& source) {
  return g_bCopyHeldTextOfKind<CAny_KSDSTRW>(target, source) || g_bCopyAnsiTextIntoHeldText(target, source);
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
