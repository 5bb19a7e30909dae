// TO BE COMPLETED
#include "access/GVDataAccess.h"

BOOL CGVDataAccess::bGetBLOB(unsigned int /*memo*/, CAny* /*value*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSetBLOB(unsigned int /*memo*/, const CAny* /*value*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bExtraitMemo(unsigned int /*memo*/, const wchar_t* /*file*/) { return _bToBeCompleted(0); }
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
void CGVDataAccess::NotifyOperation(eGVQUERYTYPE /*kind*/, CGVStatement* /*statement*/, GV_WRITEPARSEFLAGS /*flags*/) {}
BOOL CGVDataAccess::bSetNewAutoId() { return _bToBeCompleted(0); }
