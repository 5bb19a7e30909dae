// The memo values of one row: slot n holds the value of memo column n of
// the record (a slot may be empty). Counted atomically (COVUnknown): the
// record cache shares a row's set with the record value that made it.
#pragma once

#include "model/GVCnvVariant.h"
#include "runtime/OVUnknown.h"
#include "runtime/Tableau.h"
#include "runtime/WinTypes.h"

class CGVRecordMemo : public COVUnknown {
 public:
  CGVRecordMemo() = default;
  ~CGVRecordMemo() override;

  int nGetCount() const { return m_tabValues.nGetNbElement(); }
  CGVConvertVariant* pclGetValueNoRef(int n) const;

  // True for the same set; else every slot up to the longer count is equal,
  // a missing set or slot counting as a missing value (equal to a NULL).
  static BOOL g_bEqualsGVRecordMemo(const CGVRecordMemo* a, const CGVRecordMemo* b);
  // Two values as rows compare them: missing and NULL values are equal to
  // each other and to nothing else; others by the host's equality.
  static BOOL g_bEqualValues(CGVConvertVariant* a, CGVConvertVariant* b);
  // Slot n takes a copy of the value (or becomes NULL without one): a value
  // already there copies it, else a clone is stored. The array grows with
  // empty slots up to n. 0 when no copy can be made (the slot stays empty).
  BOOL bCopyMemoValue(int n, const CGVConvertVariant* value);
  // Slot n holds the given value itself (one more reference).
  BOOL bShareMemoValue(int n, CGVConvertVariant* value);
  // Slots 0 .. other's count - 1 copied in order (stopping at the first
  // failure); this set's further values become NULL; no set: every value
  // becomes NULL. 0 on a failed copy. Inline: a row's memos are copied
  // for every row read.
  BOOL bCopyRecordMemo(const CGVRecordMemo* other) {
    const int count = other != nullptr ? other->nGetCount() : 0;
    const CGVConvertVariant* const* from = count > 0 ? other->m_tabValues.pGetTableau() : nullptr;
    for (int i = 0; i < count; ++i) {
      // A slot that holds a value takes the copy in place (the common case:
      // a row's memos copied over the previous row's).
      CGVConvertVariant* into = i < nGetCount() ? m_tabValues.pGetTableau()[i] : nullptr;
      if (into != nullptr && from[i] != nullptr) {
        if (!into->bCopyVariant(from[i])) return FALSE;
      } else if (!bCopyMemoValue(i, from[i])) {
        return FALSE;
      }
    }
    CGVConvertVariant* const* values = m_tabValues.pGetTableau();
    for (int i = count; i < nGetCount(); ++i) {
      if (values[i] != nullptr) values[i]->SetNull();
    }
    return TRUE;
  }

 private:
  BOOL _bSetSlot(int n, CGVConvertVariant* value);

  CRefArray<CGVConvertVariant> m_tabValues{30};
};
