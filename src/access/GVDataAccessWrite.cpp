// The data access's writing side: the operations it refuses, the memo
// reads, and (TO BE COMPLETED with the writes) adding, modifying and
// deleting records.
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "runtime/UserErrors.h"

namespace {

constexpr int kSiteUnknownMemo = 30;

}  // namespace

// ---- Memos ----

IGVItemDescription* CGVDataAccess::_piGetMemoItem(unsigned int memo) {
  IGVItemDescription* item = nullptr;
  if (m_piDescription != nullptr && memo < static_cast<unsigned>(m_piDescription->nGetNumMemos()))
    item = m_piDescription->piGVGetMemo(static_cast<int>(memo));
  if (item == nullptr) _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
  return item;
}

BOOL CGVDataAccess::bExtraitMemo(unsigned int memo, const wchar_t* file) {
  // Before any read there is no memo to write.
  if (m_pclCurrentStatement == nullptr) return TRUE;
  IGVItemDescription* item = _piGetMemoItem(memo);
  if (item == nullptr) return FALSE;
  const BOOL result = m_pclCurrentStatement->bExtraitMemo(item, file);
  item->nExternalRelease();
  return result;
}

BOOL CGVDataAccess::bGetBLOB(unsigned int memo, CAny* value) {
  if (m_pclCurrentStatement == nullptr && m_pclRecord == nullptr) {
    value->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  IGVItemDescription* item = _piGetMemoItem(memo);
  if (item == nullptr) return FALSE;
  BOOL result = FALSE;
  if (m_pclCurrentStatement != nullptr) {
    result = m_pclCurrentStatement->bGetBLOB(item, value);
  } else {
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(item);
    if (column != nullptr) {
      result = column->bGetCurrentValue(value, 0);
    } else {
      _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
    }
  }
  item->nExternalRelease();
  return result;
}

BOOL CGVDataAccess::bSetBLOB(unsigned int /*memo*/, const CAny* /*value*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSupprimeTout() { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZAjoute(GV_WRITEPARSEFLAGS /*flags*/, eGV_LOCKTYPE /*lockType*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZEcrit(long /*record*/, GV_WRITEPARSEFLAGS /*flags*/, eGV_LOCKTYPE /*lockType*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZSupprime(long /*record*/, eGV_LOCKTYPE /*lockType*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZModifie(long /*record*/, GV_WRITEPARSEFLAGS /*flags*/, eGV_LOCKTYPE /*lockType*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZRaye(long /*record*/, eGV_LOCKTYPE /*lockType*/) { return _bNotSupported(10); }
BOOL CGVDataAccess::bZLibere() { return _bNotSupported(11); }
BOOL CGVDataAccess::bZBloqueFichier(eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bNotSupported(5); }
BOOL CGVDataAccess::bZDebloqueFichier() { return TRUE; }
BOOL CGVDataAccess::bZBloqueNumEnr(long /*record*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bNotSupported(7); }
BOOL CGVDataAccess::bZDebloqueNumEnr(long /*record*/) { return TRUE; }
BOOL CGVDataAccess::bZConstruitValCle(CAny* /*key*/, const wchar_t* /*item*/, unsigned int /*flags*/, CAny** /*components*/) { return _bNotSupported(13); }
BOOL CGVDataAccess::bZReindexe(unsigned int /*flags*/, IGaugeControl* /*gauge*/) { return TRUE; }
eGV_ERRORTYPE CGVDataAccess::eGetGVErrorType() { return GV_ERRORTYPE_GENERAL; }
BOOL CGVDataAccess::_bSetBLOB(IGVItemDescription* /*item*/, const CAny* /*value*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bZAttacheMemo(IGVItemDescription* /*item*/, const wchar_t* /*file*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bOperation(CGVStatement* /*statement*/, eGVQUERYTYPE /*kind*/, GV_WRITEPARSEFLAGS /*flags*/, CGVRecordValue* /*original*/) { return _bToBeCompleted(0); }
long long CGVDataAccess::_nGetSequenceCurrentVal(CGVColumn* /*column*/) { return -1; }
BOOL CGVDataAccess::_bSupprimeTout() { return _bToBeCompleted(0); }
void CGVDataAccess::_vUpdateRecordInCacheLock(GV_WRITEPARSEFLAGS /*flags*/) {}
BOOL CGVDataAccess::_bGetUniqueIndexName(CGVColumn* /*column*/, CTString* /*name*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bUpdateIdAutoAfterInsertFailure(CGVColumn* /*column*/) { return FALSE; }
BOOL CGVDataAccess::_bZModifie(long /*record*/, GV_WRITEPARSEFLAGS /*flags*/, eGV_LOCKTYPE /*lockType*/, CGVRecordValue* /*original*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bZAjoute(GV_WRITEPARSEFLAGS /*flags*/, eGV_LOCKTYPE /*lockType*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZAttacheMemo(unsigned int /*memo*/, const wchar_t* /*file*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSetNewAutoId() { return _bToBeCompleted(0); }
