// TO BE COMPLETED
#include "access/GVDataAccess.h"

BOOL CGVDataAccess::bZNbEnr(long* /*count*/, unsigned int /*option*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bGetNbEnr(long* /*count*/, unsigned int /*option*/, GV_WRITEPARSEFLAGS /*flags*/, CGVStatement* /*statement*/, eGV_PARSEDIRECTION /*direction*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bNbEnrNeedParse(int* needed, const wchar_t* /*item*/) {
  if (needed != nullptr) *needed = 1;
  return TRUE;
}
BOOL CGVDataAccess::bZChangeCle(const wchar_t* /*item*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bGetNbEnrOptimized(long* /*count*/, unsigned int /*option*/, GV_WRITEPARSEFLAGS /*flags*/, CGVStatement* /*statement*/, eGV_PARSEDIRECTION /*direction*/, BOOL* /*optimized*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZPositionne(const wchar_t* /*item*/, unsigned int /*proportion*/, eGV_PRECISION /*precision*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bZPositionCourante(int* /*proportion*/, const wchar_t* /*item*/, eGV_PRECISION /*precision*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bUpdateParse(int /*keep*/, CGVStatement* /*statement*/, int /*read*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bGoToOriginalRecord(int /*keep*/, CGVStatement* /*statement*/, int /*read*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bGoToOriginalRecord(int /*keep*/, CGVStatement* /*statement*/, IGVItemDescription* /*item*/, int /*read*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bGoToStmtOriginalRecord(int /*keep*/, CGVStatement* /*statement*/, int /*read*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bGoToCurrentRecord(CGVStatement* /*statement*/, IGVItemDescription* /*item*/, int /*read*/, eGV_PARSEDIRECTION /*direction*/, long /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bGotoCurrentRecord_DuplicateProcess(long /*duplicateIndex*/, eGV_PARSEDIRECTION* /*direction*/, long* /*count*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bRelanceParcoursSurErreur(CGVStatement* /*statement*/, const wchar_t* /*item*/, eGV_PARSEDIRECTION /*direction*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/, GV_WRITEPARSEFLAGS /*flags*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::_bUpdateCurrentParsePosition(int /*keep*/, CGVStatement* /*statement*/) { return _bToBeCompleted(0); }
void CGVDataAccess::AddRefRecordSave(int /*save*/) {}
int CGVDataAccess::nReleaseRecordSave(int /*save*/) { return 0; }
int CGVDataAccess::nKeepCurrentRecordSave() { return 0; }
int CGVDataAccess::_nKeepRecordSave(const CGVRecordValue* /*value*/) { return 0; }
int CGVDataAccess::nKeepOriginalRecordSave(CGVStatement* /*statement*/) { return 0; }
BOOL CGVDataAccess::bCopySaveToRecord(int /*save*/, CGVRecordValue* /*value*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bRestoreOriginalRecordSave(int /*save*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bRestoreOriginalRecordSave(CGVStatement* /*statement*/) { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bCopyOriginalRecordToCurrentRecord() { return _bToBeCompleted(0); }
BOOL CGVDataAccess::bRecordDeleted(int /*save*/) { return _bToBeCompleted(0); }
