// TO BE COMPLETED
#include "access/GVDataAccess.h"

BOOL CGVDataAccess::bZLit(long /*record*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZLitxxx(const wchar_t* /*item*/, eGV_PARSEDIRECTION /*direction*/, int /*read*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSkipRecord(const wchar_t* /*item*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/, int /*read*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
long long CGVDataAccess::llGetRecNum() { return 0; }
BOOL CGVDataAccess::bGetRecNumState(long /*record*/, unsigned int* /*state*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bBuildSelect(CGVCommand* /*command*/, CGVStatement* /*statement*/, const wchar_t* /*item*/, int /*ascending*/, GV_WRITEPARSEFLAGS /*flags*/, long* /*startRow*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bLockRecord(CGVStatement* /*statement*/, eGV_LOCKTYPE /*lockType*/, long /*record*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return TRUE; }
BOOL CGVDataAccess::bUnlockRecord(CGVStatement* /*statement*/, eGV_LOCKTYPE /*lockType*/, long /*record*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return TRUE; }
BOOL CGVDataAccess::bLockUnlockRecord(CGVStatement* /*statement*/, eGV_LOCKTYPE /*lockType*/, long /*record*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return TRUE; }
BOOL CGVDataAccess::bSetCurrentRecordRead(int /*keepSave*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bMove(long /*record*/, int /*read*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bIsValidRecordNumber(long /*record*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bFetch(CGVStatement* /*statement*/, const wchar_t* /*item*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/, int /*read*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/, GV_WRITEPARSEFLAGS /*flags*/, int /*reexecute*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bRepriseErreurParcours(CGVStatement* /*statement*/, const wchar_t* /*item*/, eGV_PARSEDIRECTION /*direction*/) { return FALSE; }
BOOL CGVDataAccess::_bEnableRecordLimit(const wchar_t* /*item*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bMove(long /*record*/, int /*read*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZEndehors(const wchar_t* /*item*/, int* /*out*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bGetRecord(CGVZBRecord** /*out*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bSetRecord(CGVZBRecord* /*record*/) { return _bToBeCompleted(0); }
