// One row: its bytes in the host's record layout, its memo values, its
// identity and a state.
//
// The record of a data access holds two (the current and the original
// row); the statements and the record cache copy rows in and out of them.
// A copy into a value that already has a record block, a memo set and an
// identifier writes into them, so the blocks keep their addresses and the
// columns bound into the current row stay valid.
//
// A memo set may be held by two values (bCopyRecordValueSharingMemos: a
// row's original and the statement's copy of the same row). A value never
// writes into a set someone else holds: before a write it takes a set of
// its own, its spare one when nobody else holds that, else a new one, and
// keeps the shared set as its next spare (the other holder is expected to
// let go of it, as the next row's sharing does).
//
// Owns its host-layout record; holds one (atomic) reference on its memo set,
// its spare memo set and its identifier, one internal reference on its
// error collector.
#pragma once

#include "driver/Interf.h"
#include "model/GVZBRecord.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVConvertVariant;
class CGVError;
class CGVRecordId;
class CGVRecordMemo;
class IGVItemDescription;

enum eGV_RECORDSTATE : int {
  GV_RECORDSTATE_NONE = 0,
  GV_RECORDSTATE_DELETED = 128,
};

class CGVRecordValue : public CInterf {
 public:
  enum eCOPYFLAGS : unsigned int {
    COPY_RECORD = 0x1,
    COPY_MEMOS = 0x2,
    COPY_RECORDID = 0x4,
    COPY_ALL = 0xFFFFFFFFu,
  };

  // Takes a reference on the error collector, or on a new one when none.
  explicit CGVRecordValue(CGVError* error);
  ~CGVRecordValue() override;

  CGVZBRecord* pclGetGVZBRecord() const { return m_pclRecord; }
  CGVRecordMemo* pclGetTabMemoValue() const { return m_pclMemos; }
  CGVRecordId* pclGetRecordId() const { return m_pclRecordId; }
  eGV_RECORDSTATE eGetState() const { return m_eState; }
  void SetState(eGV_RECORDSTATE state) { m_eState = state; }
  CGVError* pclGetError() const { return m_pclError; }

  // The block and its length in bytes; null and 0 without a record.
  // Inline: a record-values identifier reads both at every copy of a row.
  const unsigned char* pbyGetRecordBytes() const {
    return m_pclRecord != nullptr ? m_pclRecord->pbyGetNullValuesFlags() : nullptr;
  }
  unsigned long nGetRecordLength() const { return m_pclRecord != nullptr ? m_pclRecord->nGetBlockLength() : 0; }

  // Copies the block into its own record (same layout), or keeps a clone
  // of the given record; 0 (out of memory reported) when no clone can be
  // made or the layouts differ.
  BOOL bCopyGVZBRecord(const CGVZBRecord* record);
  void _FreeGVZBRecord();
  void _FreeRecordID();
  void _FreeTabMemoValue();
  // Keeps the given identifier (none: no identifier).
  BOOL bShareRecordID(CGVRecordId* id);
  // Its own identifier copies the source (re-pointed at its own bytes), or
  // a clone of the source made for this value is kept.
  BOOL bCopyRecordID(CGVRecordId* source);
  BOOL bCopyTabMemoValue(const CGVRecordMemo* source);
  BOOL _bAllocTabMemoValue();
  // A record-values identity refers to the memo set the value holds now.
  void _FollowMemos();
  // Memo slot n holds the value itself (a memo set is made when missing).
  BOOL bShareMemoValue(int n, CGVConvertVariant* value);
  // Memo slot n read into the target; NULL without a value there.
  BOOL bGetMemoValue(CAny* target, int n);
  // The item from the record when present, else the target made NULL.
  BOOL bGetItemValue(CAny* target, IGVItemDescription* item);
  // Equal records, and equal memo sets when `withMemos`.
  BOOL bEquals(const CGVRecordValue* other, int withMemos) const;
  // The state always; then the parts the flags name.
  BOOL bCopyRecordValue(const CGVRecordValue* source, unsigned int flags);
  // bCopyRecordValue(source, COPY_ALL), except that the memo set becomes
  // `memos`'s set itself (one more reference) rather than a copy of
  // source's. The set let go, when nobody else holds it, becomes the spare.
  // REQUIRES: memos's set is a copy of source's memos made since they last
  // changed (memos != this).
  BOOL bCopyRecordValueSharingMemos(const CGVRecordValue* source, const CGVRecordValue* memos);
  // The memo set becomes `memos`'s set itself, as in
  // bCopyRecordValueSharingMemos; the rest stays.
  void ShareTabMemoValue(const CGVRecordValue* memos);
  // The value of memo slot n in a set of this value's own (one is made, or
  // taken over from another holder with the same values), for the caller
  // to write over; a slot without a value first takes a copy of `model`.
  // Null (out of memory reported) on failure.
  CGVConvertVariant* pclGetMemoValueToWrite(int n, const CGVConvertVariant* model);
  // Leaves this value as a new value with this value's error collector
  // would be after bCopyRecordValue(source, COPY_ALL), success or failure:
  // the record block, the memo set, its values and the identifier are
  // reused where no one else holds them and the shapes match. For a value
  // kept to be filled again.
  BOOL bCopyRecordValueAsNew(const CGVRecordValue* source);
  // Lets go of the parts others hold too, keeping what
  // bCopyRecordValueAsNew reuses: a record block that no other identifier
  // refers to, an unshared set and its unshared values of the driver's kind
  // (as they are: the next fill writes over them), a set another value
  // holds too as the spare. Other memo values go.
  void ReleaseValuesKeepingRoom();
  // A new value with this value's error collector, filled by
  // bCopyRecordValue; null on failure.
  CGVRecordValue* pclGetClone(unsigned int flags) const;

 private:
  // bCopyRecordValueAsNew's reuse; false when a part could not be made
  // (the caller then starts again from a new value's state).
  BOOL _bRefillAsNew(const CGVRecordValue* source);
  // Makes the memo set, when another value holds it too, one of this
  // value's own (see the class comment): with the same values when
  // `keepValues`, else with any values (every slot is written next).
  // 0 (out of memory reported) leaves the shared set in place. Unless
  // `follow` is false (the caller copies the identifier next), a
  // record-values identifier is made to refer to the set taken.
  BOOL _bOwnTabMemoValue(bool keepValues, bool follow);
  // _bOwnTabMemoValue with a new set (no spare to take).
  BOOL _bOwnNewTabMemoValue(bool keepValues, bool follow);
  // ShareTabMemoValue without the identifier following the set.
  void _ShareTabMemoValue(const CGVRecordValue* memos);
  // bCopyTabMemoValue, with _bOwnTabMemoValue's `follow`.
  BOOL _bCopyTabMemoValue(const CGVRecordMemo* source, bool follow);
  void _FreeSpareMemos();
  // The spare set, when nobody else holds it, and the set swap places.
  void _SwapWithOwnSpare();

  CGVError* m_pclError = nullptr;
  CGVZBRecord* m_pclRecord = nullptr;
  CGVRecordMemo* m_pclMemos = nullptr;
  // The set this value last stopped writing into because another value
  // held it too, or its own set let go for a shared one; taken back once
  // nobody else holds it. Null until then.
  CGVRecordMemo* m_pclSpareMemos = nullptr;
  CGVRecordId* m_pclRecordId = nullptr;
  eGV_RECORDSTATE m_eState = GV_RECORDSTATE_NONE;
};
