// The host's numbered positions: a position saved on a browse item (the
// statement's place, its record and the record last added) under a number
// of one process-wide sequence, the way back to it, its release, and the
// comparison of two positions (same row of the same statement, same record
// save, or same value of a unique best browse item).
#include <ov/IGVItemDescription.h>

#include <climits>
#include <cstdint>
#include <unordered_set>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "hostvalues/AnyCalc.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "sql/GVPosition.h"

namespace {

// Sites of this file's reports (class 3).
constexpr int kSiteUnknownPosition = 2;
constexpr int kSiteNoStatementForPosition = 3;
constexpr int kSiteUnknownFirstPosition = 19;
constexpr int kSiteUnknownSecondPosition = 20;

// The item buffers the host passes hold 255 wide characters.
constexpr int kItemBufferSize = 255;

// The process-wide sequence of position numbers and the numbers of the
// positions alive in any data access; both under the process-wide lock.
int g_nPositionID = 1;
std::unordered_set<int>& LiveNumbers() {
  static std::unordered_set<int> live;
  return live;
}

// The next number of the sequence: after the largest int it starts again
// at 1, and a number still held by a live position is passed over.
int NextPositionNumber() {
  std::unordered_set<int>& live = LiveNumbers();
  while (live.count(g_nPositionID) != 0) g_nPositionID = g_nPositionID == INT_MAX ? 1 : g_nPositionID + 1;
  const int number = g_nPositionID;
  g_nPositionID = g_nPositionID == INT_MAX ? 1 : g_nPositionID + 1;
  return number;
}

void* Key(int number) { return reinterpret_cast<void*>(static_cast<intptr_t>(number)); }

}  // namespace

BOOL CGVDataAccess::bZSauvePosition(int* number, const wchar_t* item, eGVPOSITION kind) {
  return _bGetPosition(number, item, kind);
}

BOOL CGVDataAccess::bZRetourPosition(int number, wchar_t* itemOut, int keep, eGVPOSITION kind) {
  return _bSetPosition(itemOut, number, keep, kind);
}

BOOL CGVDataAccess::bZLiberePosition(int number) { return _bFreePosition(number); }

// The statement's place is always taken with option 0: a position keeps
// its filter save whatever the host asks.
BOOL CGVDataAccess::_bGetPosition(int* number, const wchar_t* item, eGVPOSITION) {
  if (item == nullptr) item = _pszGetDefaultParseItem();
  CHeldRef<CGVPosition> position(pclAllocPosition());
  if (!position) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  position->SetItem(item);
  CGVStatement* found = _pclFindStatement(item);
  // A number with nowhere to go makes no browse along the item.
  if (found == nullptr && !_bGiven(number)) return FALSE;
  CHeldRef<CGVStatement> statement(found != nullptr ? found : _pclInitStatement(item));
  if (!statement) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoStatementForPosition, kUserErrorNoCurrentRecord, item,
                     pszGetLogicalName());
    return FALSE;
  }
  const BOOL kept = statement->bGetPosition(position.get(), GV_POSITION_NONE);
  if (m_nAddedRecordSave != -1) position->SetRecordSaveID_VerrueZAjouteZLit(m_pclRecordSaves, m_nAddedRecordSave);
  // The number is written once the position is kept: a position refused
  // for want of it is given back here, never left to the close.
  if (!kept || !_bGiven(number)) return FALSE;
  const int assigned = NextPositionNumber();
  position->AddRef();  // the positions table's
  if (!m_clPositions.bAddElement(Key(assigned), position.get())) {
    position->nRelease();
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  LiveNumbers().insert(assigned);
  statement->bAddSavedPosition(assigned, position.get());
  *number = assigned;
  return TRUE;
}

CGVPosition* CGVDataAccess::_pclFindPosition(int number) {
  void* value = nullptr;
  if (!m_clPositions.bGetElement(Key(number), &value, nullptr)) return nullptr;
  auto* position = static_cast<CGVPosition*>(value);
  position->AddRef();
  return position;
}

BOOL CGVDataAccess::_bRestorePositionStatement(CGVPosition* position, eGVPOSITION kind) {
  CHeldRef<CInterf> held(position->pclGetStatement());
  auto* statement = static_cast<CGVStatement*>(held.get());
  if (statement == nullptr) return FALSE;
  m_pclCurrentStatement = statement;
  if (!statement->bSetPosition(position, kind)) return FALSE;
  // The host's search back in force, read by regions: the record returned
  // to is found when the server's condition matches it (the driver's own
  // comparison of values is not the collation's).
  if (!statement->bSearchHasRegions()) return TRUE;
  const CHeldRef<IGVItemDescription, CHostRelease> item(piGetItemDescription(statement->pszGetItemName()));
  if (!item) return TRUE;
  long match = 0;
  if (!_bCountInRegion(statement, item.get(), CGVStatement::kRegionMatches, -1, &match)) return FALSE;
  statement->_SetZTrouve(match > 0 ? 1 : 0);
  return TRUE;
}

BOOL CGVDataAccess::_bSetPosition(wchar_t* itemOut, int number, int keep, eGVPOSITION kind) {
  CHeldRef<CGVPosition> position(_pclFindPosition(number));
  if (!position) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownPosition, kUserErrorUnknownPosition, nullptr);
    return FALSE;
  }
  if (itemOut != nullptr) STR_nCopy(itemOut, kItemBufferSize, position->pszGetItem(), -1);
  BOOL result = _bRestorePositionStatement(position.get(), kind);
  if (result) {
    CGVRecordValue* current = m_pclRecord != nullptr ? m_pclRecord->pclGetCurrentRecordValue() : nullptr;
    if (current != nullptr) current->SetState(GV_RECORDSTATE_NONE);
    // The record last added when the position was taken comes back with it.
    _ReleaseAddedRecordSave();
    const int added = position->nGetAddedRecordSave();
    m_nAddedRecordSave = added;
    if (added != -1) {
      AddRefRecordSave(added);
      if (bRestoreOriginalRecordSave(added)) bCopyOriginalRecordToCurrentRecord();
    }
    _ReadReturnedRowAgain();
  }
  if (keep != 1) result = _bFreePosition(number) && result;
  return result;
}

void CGVDataAccess::_ReadReturnedRowAgain() {
  if (m_pclRecord == nullptr || !m_pclRecord->bRecordRead() || bRequeteSansCorrection()) return;
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return;
  // The return answers for itself: what the read meets is not told.
  CGVError answer;
  answer.AddRef();
  answer.Copy(m_pclError);
  // The read marks the record read: the record last added stays with the
  // position as it came back.
  const int added = m_nAddedRecordSave;
  if (added != -1) AddRefRecordSave(added);
  int outside = 1;
  if (statement->bMove(0, 1)) statement->ZEndehors(&outside);
  // Gone (or not found by the values kept): the record keeps them.
  if (outside != 0) m_pclRecord->bCopyOriginalRecordToCurrentRecord();
  statement->ResetStatement();
  if (added != -1) {
    _ReleaseAddedRecordSave();
    m_nAddedRecordSave = added;
  }
  if (m_pclCurrentStatement != nullptr) m_pclCurrentStatement->OnRecordReread();
  m_pclError->Copy(&answer);
}

BOOL CGVDataAccess::_bFreePosition(int number) {
  CHeldRef<CGVPosition> position(_pclFindPosition(number));
  if (!position) return TRUE;
  m_clPositions.bDeleteElement(Key(number), nullptr, nullptr);
  position->nRelease();  // the positions table's
  LiveNumbers().erase(number);
  CHeldRef<CInterf> statement(position->pclGetStatement());
  if (statement) static_cast<CGVStatement*>(statement.get())->bRemoveSavedPosition(number);
  return TRUE;
}

BOOL CGVDataAccess::_bDeleteAllSavedPosition() {
  unsigned cursor = 0;
  void* value = nullptr;
  void* key = nullptr;
  // Each entry taken out of the table on the walk (remove 1).
  while (m_clPositions.bParseTable(&cursor, 1, &value, &key)) {
    const int number = static_cast<int>(reinterpret_cast<intptr_t>(key));
    auto* position = static_cast<CGVPosition*>(value);
    LiveNumbers().erase(number);
    CHeldRef<CInterf> statement(position->pclGetStatement());
    if (statement) static_cast<CGVStatement*>(statement.get())->bRemoveSavedPosition(number);
    position->nRelease();
  }
  return TRUE;
}

// ---- Comparing two positions ----

BOOL CGVDataAccess::bCompareTablePosition(int first, int second, int* same) {
  if (first == second) {
    if (!_bGiven(same)) return FALSE;
    *same = 1;
    return TRUE;
  }
  CHeldRef<CGVPosition> one(_pclFindPosition(first));
  if (!one) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownFirstPosition, kUserErrorUnknownPosition, nullptr);
    return FALSE;
  }
  CHeldRef<CGVPosition> other(_pclFindPosition(second));
  if (!other) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownSecondPosition, kUserErrorUnknownPosition, nullptr);
    return FALSE;
  }
  if (!_bGiven(same)) return FALSE;
  return _bCompareTablePosition(one.get(), other.get(), same);
}

BOOL CGVDataAccess::_bCompareTablePosition(CGVPosition* first, CGVPosition* second, int* same) {
  *same = 0;
  if (_bCheckRowId(first, second, same)) return TRUE;
  if (!_bCheckRecordSaveID(first, second, same)) _bCheckReccordId(first, second, same);
  return TRUE;
}

// Both positions of one statement with their row numbers: the rows decide.
BOOL CGVDataAccess::_bCheckRowId(CGVPosition* first, CGVPosition* second, int* same) {
  CHeldRef<CInterf> one(first->pclGetStatement());
  CHeldRef<CInterf> other(second->pclGetStatement());
  if (!one || one.get() != other.get() || first->nGetRow() == -1 || second->nGetRow() == -1) return FALSE;
  *same = first->nGetRow() == second->nGetRow() ? 1 : 0;
  return TRUE;
}

BOOL CGVDataAccess::_bCheckRecordSaveID(CGVPosition* first, CGVPosition* second, int* same) {
  const int one = first->nGetAddedRecordSave() != -1 ? first->nGetAddedRecordSave() : first->nGetRecordSave();
  const int other = second->nGetAddedRecordSave() != -1 ? second->nGetAddedRecordSave() : second->nGetRecordSave();
  if (one == -1 || other == -1) return FALSE;
  if (one == other) {
    *same = 1;
    return TRUE;
  }
  CHeldRef<IGVItemDescription, CHostRelease> best(piGetBestParseItemDesc());
  if (!best || !best->bUnique()) return FALSE;
  CAny a;
  CAny b;
  if (!_bGetItemValueInRecordSave(&a, one, best.get()) || !_bGetItemValueInRecordSave(&b, other, best.get()))
    return FALSE;
  if (a.bIsNull()) {
    if (b.bIsNull()) return FALSE;
    *same = 0;
    return TRUE;
  }
  if (b.bIsNull()) {
    *same = 0;
    return TRUE;
  }
  int equal = 0;
  if (nEgalite(a, b, &equal, 0) >= 100) return FALSE;
  *same = equal ? 1 : 0;
  return TRUE;
}

BOOL CGVDataAccess::_bCheckReccordId(CGVPosition*, CGVPosition*, int*) { return FALSE; }

BOOL CGVDataAccess::_bGetItemValueInRecordSave(CAny* value, int save, IGVItemDescription* item) {
  CHeldRef<CGVRecordValue> record(new (std::nothrow) CGVRecordValue(m_pclError));
  if (!record) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  record->AddRef();
  return bCopySaveToRecord(save, record.get()) && record->bGetItemValue(value, item);
}
