#include "model/GVRecordValue.h"

#include <new>
#include <typeinfo>
#include <utility>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "model/GVCnvVariant.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVZBRecord.h"

CGVRecordValue::CGVRecordValue(CGVError* error) : m_pclError(error) {
  if (m_pclError == nullptr) m_pclError = new (std::nothrow) CGVError();
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVRecordValue::~CGVRecordValue() {
  _FreeRecordID();
  _FreeTabMemoValue();
  CGVZBRecord::g_Release(m_pclRecord);
  if (m_pclError != nullptr) m_pclError->nRelease();
}

BOOL CGVRecordValue::bCopyGVZBRecord(const CGVZBRecord* record) {
  if (record == nullptr) return FALSE;
  if (m_pclRecord != nullptr) return m_pclRecord->Copy(record);
  m_pclRecord = record->pclGetClone();
  if (m_pclRecord == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  m_pclRecord->AddRef();
  return TRUE;
}

void CGVRecordValue::_FreeGVZBRecord() {
  // The identifier may point into the block.
  _FreeRecordID();
  // The host may still hold the record (bGetRecord): it lives on with the
  // host's reference.
  CGVZBRecord::g_Release(m_pclRecord);
  m_pclRecord = nullptr;
}

void CGVRecordValue::_FreeRecordID() {
  if (m_pclRecordId != nullptr) m_pclRecordId->dwRelease();
  m_pclRecordId = nullptr;
}

void CGVRecordValue::_FreeSpareMemos() {
  if (m_pclSpareMemos != nullptr) m_pclSpareMemos->dwRelease();
  m_pclSpareMemos = nullptr;
}

void CGVRecordValue::_FreeTabMemoValue() {
  _FreeSpareMemos();
  if (m_pclMemos == nullptr) return;
  m_pclMemos->dwRelease();
  m_pclMemos = nullptr;
  _FollowMemos();
}

void CGVRecordValue::_FollowMemos() {
  if (m_pclRecordId != nullptr && m_pclRecordId->eGetRecordIdType() == GV_RECORDID_RECORDVALUES)
    m_pclRecordId->bCopy(this, nullptr);
}

BOOL CGVRecordValue::bShareRecordID(CGVRecordId* id) {
  if (id != nullptr) id->AddRef();
  _FreeRecordID();
  m_pclRecordId = id;
  return TRUE;
}

BOOL CGVRecordValue::bCopyRecordID(CGVRecordId* source) {
  if (m_pclRecordId != nullptr) return m_pclRecordId->bCopy(this, source);
  if (source == nullptr) return TRUE;
  CGVRecordId* clone = source->pclGetClone(this);
  if (clone == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  clone->AddRef();
  m_pclRecordId = clone;
  return TRUE;
}

BOOL CGVRecordValue::_bAllocTabMemoValue() {
  auto* memos = new (std::nothrow) CGVRecordMemo();
  if (memos == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  memos->AddRef();
  if (m_pclMemos != nullptr) m_pclMemos->dwRelease();
  m_pclMemos = memos;
  _FollowMemos();
  return TRUE;
}

BOOL CGVRecordValue::bCopyTabMemoValue(const CGVRecordMemo* source) { return _bCopyTabMemoValue(source, true); }

BOOL CGVRecordValue::_bCopyTabMemoValue(const CGVRecordMemo* source, bool follow) {
  bool sourceEmpty = source == nullptr || source->nGetCount() == 0;
  if ((m_pclMemos == nullptr || m_pclMemos->nGetCount() == 0) && sourceEmpty) {
    _FreeTabMemoValue();
    return TRUE;
  }
  // A set copied onto itself stays as it is (the set shared with the value
  // it was copied from).
  if (source == m_pclMemos) return TRUE;
  if (m_pclMemos == nullptr && !_bAllocTabMemoValue()) return FALSE;
  if (!_bOwnTabMemoValue(false, follow)) return FALSE;
  if (!m_pclMemos->bCopyRecordMemo(source)) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  return TRUE;
}

BOOL CGVRecordValue::_bOwnTabMemoValue(bool keepValues, bool follow) {
  if (m_pclMemos == nullptr || m_pclMemos->nGetRefCount() == 1) return TRUE;
  if (!keepValues && m_pclSpareMemos != nullptr && m_pclSpareMemos->nGetRefCount() == 1) {
    // Values of this value's own, from before: every slot is written next.
    // (A row copied over the row before while the record's original shares
    // its set: every row read.)
    std::swap(m_pclMemos, m_pclSpareMemos);
    if (follow) _FollowMemos();
    return TRUE;
  }
  return _bOwnNewTabMemoValue(keepValues, follow);
}

BOOL CGVRecordValue::_bOwnNewTabMemoValue(bool keepValues, bool follow) {
  auto* own = new (std::nothrow) CGVRecordMemo();
  if (own != nullptr) own->AddRef();
  if (own != nullptr && keepValues && !own->bCopyRecordMemo(m_pclMemos)) {
    own->dwRelease();
    own = nullptr;
  }
  if (own == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  _FreeSpareMemos();
  m_pclSpareMemos = m_pclMemos;
  m_pclMemos = own;
  if (follow) _FollowMemos();
  return TRUE;
}

void CGVRecordValue::_SwapWithOwnSpare() {
  if (m_pclSpareMemos == nullptr || m_pclSpareMemos->nGetRefCount() != 1) return;
  CGVRecordMemo* const spare = m_pclSpareMemos;
  m_pclSpareMemos = m_pclMemos;
  m_pclMemos = spare;
}

BOOL CGVRecordValue::bShareMemoValue(int n, CGVConvertVariant* value) {
  if (m_pclMemos == nullptr && !_bAllocTabMemoValue()) return FALSE;
  if (!_bOwnTabMemoValue(true, true)) return FALSE;
  return m_pclMemos->bShareMemoValue(n, value);
}

BOOL CGVRecordValue::bGetMemoValue(CAny* target, int n) {
  CGVConvertVariant* value = m_pclMemos != nullptr ? m_pclMemos->pclGetValueNoRef(n) : nullptr;
  if (value == nullptr) {
    target->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  return value->bGetValue(target);
}

BOOL CGVRecordValue::bGetItemValue(CAny* target, IGVItemDescription* item) {
  if (m_pclRecord != nullptr && m_pclRecord->bItemValueDefined(item, 0)) {
    return m_pclRecord->GetItemValue(target, item, 0, m_pclError);
  }
  target->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return TRUE;
}

BOOL CGVRecordValue::bEquals(const CGVRecordValue* other, int withMemos) const {
  if (other == nullptr) return FALSE;
  if (m_pclRecord == nullptr || other->m_pclRecord == nullptr) {
    if (m_pclRecord != other->m_pclRecord) return FALSE;
  } else if (!m_pclRecord->bEquals(other->m_pclRecord)) {
    return FALSE;
  }
  return withMemos == 0 || CGVRecordMemo::g_bEqualsGVRecordMemo(m_pclMemos, other->m_pclMemos);
}

BOOL CGVRecordValue::bCopyRecordValue(const CGVRecordValue* source, unsigned int flags) {
  if (source == nullptr) return FALSE;
  m_eState = source->m_eState;
  if ((flags & COPY_RECORD) != 0 && source->m_pclRecord != nullptr && !bCopyGVZBRecord(source->m_pclRecord)) {
    return FALSE;
  }
  // The identifier copied next refers to the memo set this value then
  // holds: the set need not be followed twice.
  const bool copyId = (flags & COPY_RECORDID) != 0;
  if ((flags & COPY_MEMOS) != 0 && !_bCopyTabMemoValue(source->m_pclMemos, !copyId)) {
    if (copyId) _FollowMemos();
    return FALSE;
  }
  if (copyId) return bCopyRecordID(source->m_pclRecordId);
  return TRUE;
}

BOOL CGVRecordValue::bCopyRecordValueSharingMemos(const CGVRecordValue* source, const CGVRecordValue* memos) {
  if (source == nullptr || memos == nullptr || memos == this) return FALSE;
  m_eState = source->m_eState;
  if (source->m_pclRecord != nullptr && !bCopyGVZBRecord(source->m_pclRecord)) return FALSE;
  // Shared before the identifier is copied, which makes a record-values
  // identifier refer to the set this value holds from now on.
  _ShareTabMemoValue(memos);
  return bCopyRecordID(source->m_pclRecordId);
}

void CGVRecordValue::ShareTabMemoValue(const CGVRecordValue* memos) {
  if (memos == nullptr || memos == this) return;
  _ShareTabMemoValue(memos);
  _FollowMemos();
}

CGVConvertVariant* CGVRecordValue::pclGetMemoValueToWrite(int n, const CGVConvertVariant* model) {
  if (m_pclMemos == nullptr && !_bAllocTabMemoValue()) return nullptr;
  if (!_bOwnTabMemoValue(true, true)) return nullptr;
  CGVConvertVariant* value = m_pclMemos->pclGetValueNoRef(n);
  if (value != nullptr) return value;
  if (model == nullptr || !m_pclMemos->bCopyMemoValue(n, model) ||
      (value = m_pclMemos->pclGetValueNoRef(n)) == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  return value;
}

void CGVRecordValue::_ShareTabMemoValue(const CGVRecordValue* memos) {
  if (memos->m_pclMemos != m_pclMemos) {
    _FreeSpareMemos();
    if (memos->m_pclMemos != nullptr) memos->m_pclMemos->AddRef();
    // A set of its own, held by nobody else, stays as the spare: the next
    // write into this value (a record marked read after a write) takes it
    // back and copies into its values rather than making a set and cloning
    // every value.
    if (m_pclMemos != nullptr && m_pclMemos->nGetRefCount() == 1) {
      m_pclSpareMemos = m_pclMemos;
    } else if (m_pclMemos != nullptr) {
      m_pclMemos->dwRelease();
    }
    m_pclMemos = memos->m_pclMemos;
  }
}

namespace {

// A value of the driver's own kind held by one set alone.
bool g_bOwnDriverValue(const CGVConvertVariant* value) {
  return value->nGetRefCount() == 1 && value->nGetExternalRefCount() == 0 &&
         typeid(*value) == typeid(CGVConvertVariant);
}

// `into` emptied then given bCopyVariant(from) is what from's clone is: a
// new value of the driver's kind for from's error collector copied the
// same way. (A buffer value's copy leaves a binding kind a new value does
// not have: such a source gets a clone.)
bool g_bTakesACloneInPlace(const CGVConvertVariant* into, const CGVConvertVariant* from) {
  return s_pclDriver != nullptr && g_bOwnDriverValue(into) && from->pclGetError() != nullptr &&
         into->pclGetError() == from->pclGetError() && from->eGetVarType() != GV_VARTYPE_BUFFER;
}

}  // namespace

BOOL CGVRecordValue::bCopyRecordValueAsNew(const CGVRecordValue* source) {
  if (source == nullptr) return FALSE;
  if (source == this || _bRefillAsNew(source)) return TRUE;
  // Back to a new value's state, then copied as a new value is.
  _FreeGVZBRecord();
  _FreeTabMemoValue();
  m_eState = GV_RECORDSTATE_NONE;
  return bCopyRecordValue(source, COPY_ALL);
}

void CGVRecordValue::ReleaseValuesKeepingRoom() {
  if (m_pclRecordId != nullptr && m_pclRecordId->nGetRefCount() != 1) _FreeGVZBRecord();
  if (m_pclMemos != nullptr && m_pclMemos->nGetRefCount() != 1) {
    // A set another value holds too becomes the spare (taken back once
    // nobody else holds it); the spare, when nobody else holds it, becomes
    // the room kept.
    CGVRecordMemo* const shared = m_pclMemos;
    m_pclMemos = nullptr;
    if (m_pclSpareMemos != nullptr && m_pclSpareMemos->nGetRefCount() == 1) {
      m_pclMemos = m_pclSpareMemos;
    } else if (m_pclSpareMemos != nullptr) {
      m_pclSpareMemos->dwRelease();
    }
    m_pclSpareMemos = shared;
  } else {
    _FreeSpareMemos();
  }
  if (m_pclMemos == nullptr) return;
  // A value of the driver's kind held by nobody else stays as it is for the
  // next copy into its slot, which writes over it in place or empties it
  // first (_bRefillAsNew); the others go.
  for (int i = 0; i < m_pclMemos->nGetCount(); ++i) {
    CGVConvertVariant* value = m_pclMemos->pclGetValueNoRef(i);
    if (value != nullptr && !g_bOwnDriverValue(value)) m_pclMemos->bShareMemoValue(i, nullptr);
  }
}

BOOL CGVRecordValue::_bRefillAsNew(const CGVRecordValue* source) {
  m_eState = source->m_eState;
  // An identifier someone else holds may refer to this value's bytes: they
  // are not written over then.
  const bool ownId = m_pclRecordId == nullptr || m_pclRecordId->nGetRefCount() == 1;
  if (!ownId) _FreeRecordID();

  // The record: a clone of the source's, or none.
  const CGVZBRecord* record = source->m_pclRecord;
  if (record != nullptr && m_pclRecord != nullptr && ownId &&
      m_pclRecord->nGetBlockLength() == record->nGetBlockLength() &&
      m_pclRecord->nGetFlagFieldSize() == record->nGetFlagFieldSize() &&
      m_pclRecord->nGetItemCount() == record->nGetItemCount()) {
    m_pclRecord->Copy(record);
  } else {
    _FreeGVZBRecord();
    if (record != nullptr) {
      m_pclRecord = record->pclGetClone();
      if (m_pclRecord == nullptr) return FALSE;
      m_pclRecord->AddRef();
    }
  }

  // The memos: none for a source without values, else a set of the
  // source's count whose slots hold new copies of its values.
  const CGVRecordMemo* memos = source->m_pclMemos;
  const int count = memos != nullptr ? memos->nGetCount() : 0;
  if (count == 0) {
    _FreeTabMemoValue();
  } else {
    if (m_pclMemos == nullptr || m_pclMemos->nGetRefCount() != 1) _SwapWithOwnSpare();
    if (m_pclMemos == nullptr || m_pclMemos->nGetRefCount() != 1 || m_pclMemos->nGetCount() > count) {
      auto* fresh = new (std::nothrow) CGVRecordMemo();
      if (fresh == nullptr) return FALSE;
      fresh->AddRef();
      if (m_pclMemos != nullptr) m_pclMemos->dwRelease();
      m_pclMemos = fresh;
    }
    for (int i = 0; i < count; ++i) {
      // A clone is a new value of the driver's kind for the source value's
      // error collector, then bCopyVariant from it: an emptied value of
      // that kind and collector held by nobody else takes the same copy.
      const CGVConvertVariant* from = memos->pclGetValueNoRef(i);
      CGVConvertVariant* into = m_pclMemos->pclGetValueNoRef(i);
      if (into != nullptr && from != nullptr && g_bTakesACloneInPlace(into, from)) {
        // A copy written over the value in place ends as one into the
        // emptied value.
        if (!into->bCopiesOverInPlace(from)) into->ResetVariant();
        if (!into->bCopyVariant(from)) return FALSE;
        continue;
      }
      if (into != nullptr) m_pclMemos->bShareMemoValue(i, nullptr);
      if (!m_pclMemos->bCopyMemoValue(i, from)) return FALSE;
    }
  }

  // The identifier: a new one made for this value from the source's, or
  // none. A record-values identifier refers to this value's bytes and
  // memos, which its copy does too.
  CGVRecordId* id = source->m_pclRecordId;
  if (id == nullptr) {
    _FreeRecordID();
    return TRUE;
  }
  if (m_pclRecordId != nullptr && m_pclRecordId->eGetRecordIdType() == GV_RECORDID_RECORDVALUES &&
      id->eGetRecordIdType() == GV_RECORDID_RECORDVALUES)
    return m_pclRecordId->bCopy(this, id);
  _FreeRecordID();
  m_pclRecordId = id->pclGetClone(this);
  if (m_pclRecordId == nullptr) return FALSE;
  m_pclRecordId->AddRef();
  return TRUE;
}

CGVRecordValue* CGVRecordValue::pclGetClone(unsigned int flags) const {
  auto* clone = new (std::nothrow) CGVRecordValue(m_pclError);
  if (clone == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  if (!clone->bCopyRecordValue(this, flags)) {
    delete clone;
    return nullptr;
  }
  return clone;
}
