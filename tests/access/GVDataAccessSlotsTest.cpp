// The data access's virtual operations sit in their fixed slots: the back
// end's class overrides them by slot, and a table reaches them the same way.
#include <gtest/gtest.h>

#include "access/GVDataAccess.h"
#include "mariadb/MySQLDataAccess.h"
#include "support/VirtualSlot.h"

namespace {

using ovtest::Slot;

// Compares the slot that Slot finds for each listed member function with a number written by hand.
// No data access object is made; pointers to members are enough. The rows run from 2 to 83 without
// a gap, and slots 0 and 1 have none. The check after the loop asks the same of the back end: its
// bNbEnrNeedParse must answer 35, the number the base's row has, since a function that truly
// overrides keeps the base's slot while a new virtual one with another signature would get its
// own.
TEST(GVDataAccessSlotsTest, VirtualOperationsInTheirSlots) {
  using D = CGVDataAccess;
  // The array takes its length from its rows, so a new row needs no count changed. bZRecherche is
  // listed twice, and its bare name would be ambiguous, so a static_cast to the full parameter
  // list picks the overload: the form for slot 22 has one more const wchar_t* than the form for
  // slot 21. bZFiltre is picked by its parameter list too. A change to one of those lists must be
  // repeated in its cast, or the row no longer compiles.
  const struct {
    // Worked out from the member pointer when the test runs, so it follows the class as it is
    // compiled now.
    size_t actual;
    // A literal on purpose of the comparison: taken from the class or the row's index, it would
    // move along with a change instead of exposing it.
    size_t expected;
    // Tells the rows apart in a failure, and the two bZRecherche overloads from each other.
    const char* name;
  } slots[] = {
      {Slot(&D::_NotToBeCalled), 2, "_NotToBeCalled"},
      {Slot(&D::bGetBLOB), 3, "bGetBLOB"},
      {Slot(&D::bSetBLOB), 4, "bSetBLOB"},
      {Slot(&D::bExtraitMemo), 5, "bExtraitMemo"},
      {Slot(&D::bZCreation), 6, "bZCreation"},
      {Slot(&D::bSupprimeFichier), 7, "bSupprimeFichier"},
      {Slot(&D::bSupprimeTout), 8, "bSupprimeTout"},
      {Slot(&D::bZCreationSiInexistant), 9, "bZCreationSiInexistant"},
      {Slot(&D::bZOuvre), 10, "bZOuvre"},
      {Slot(&D::bZFerme), 11, "bZFerme"},
      {Slot(&D::bZAjoute), 12, "bZAjoute"},
      {Slot(&D::bZEcrit), 13, "bZEcrit"},
      {Slot(&D::bZSupprime), 14, "bZSupprime"},
      {Slot(&D::bZModifie), 15, "bZModifie"},
      {Slot(&D::bZRaye), 16, "bZRaye"},
      {Slot(&D::bZLibere), 17, "bZLibere"},
      {Slot(&D::bZLit), 18, "bZLit"},
      {Slot(&D::bZLitxxx), 19, "bZLitxxx"},
      {Slot(&D::bSkipRecord), 20, "bSkipRecord"},
      {Slot(static_cast<BOOL (D::*)(const wchar_t*, const CAny*, int, int, eGV_LOCKTYPE, eGV_LOCKTYPE*, int, GV_WRITEPARSEFLAGS)>(&D::bZRecherche)), 21, "bZRecherche (one item)"},
      {Slot(static_cast<BOOL (D::*)(const wchar_t*, const wchar_t*, const CAny*, int, int, eGV_LOCKTYPE, eGV_LOCKTYPE*, int, GV_WRITEPARSEFLAGS)>(&D::bZRecherche)), 22, "bZRecherche (two items)"},
      {Slot(&D::bZAnnuleRecherche), 23, "bZAnnuleRecherche"},
      {Slot(&D::bZBloqueFichier), 24, "bZBloqueFichier"},
      {Slot(&D::bZDebloqueFichier), 25, "bZDebloqueFichier"},
      {Slot(&D::bZBloqueNumEnr), 26, "bZBloqueNumEnr"},
      {Slot(&D::bZDebloqueNumEnr), 27, "bZDebloqueNumEnr"},
      {Slot(static_cast<BOOL (D::*)(const wchar_t*, const CAny*, int, const CAny*, int, ISQLParserInformation*)>(&D::bZFiltre)), 28, "bZFiltre"},
      {Slot(&D::bZSauvePosition), 29, "bZSauvePosition"},
      {Slot(&D::bZRetourPosition), 30, "bZRetourPosition"},
      {Slot(&D::bZLiberePosition), 31, "bZLiberePosition"},
      {Slot(&D::bZVersion), 32, "bZVersion"},
      {Slot(&D::bZNbEnr), 33, "bZNbEnr"},
      {Slot(&D::bGetNbEnr), 34, "bGetNbEnr"},
      {Slot(&D::bNbEnrNeedParse), 35, "bNbEnrNeedParse"},
      {Slot(&D::llGetRecNum), 36, "llGetRecNum"},
      {Slot(&D::bGetRecNumState), 37, "bGetRecNumState"},
      {Slot(&D::bZConstruitValCle), 38, "bZConstruitValCle"},
      {Slot(&D::bExecuteQuery), 39, "bExecuteQuery"},
      {Slot(&D::bBuildSelect), 40, "bBuildSelect"},
      {Slot(&D::bLockRecord), 41, "bLockRecord"},
      {Slot(&D::bUnlockRecord), 42, "bUnlockRecord"},
      {Slot(&D::bLockUnlockRecord), 43, "bLockUnlockRecord"},
      {Slot(&D::bZReindexe), 44, "bZReindexe"},
      {Slot(&D::pclGetDataSourceDescriptionFromDB), 45, "pclGetDataSourceDescriptionFromDB"},
      {Slot(&D::eEvaluateRecordIdType), 46, "eEvaluateRecordIdType"},
      {Slot(&D::bZChangeCle), 47, "bZChangeCle"},
      {Slot(&D::bSetCurrentRecordRead), 48, "bSetCurrentRecordRead"},
      {Slot(&D::bFichierExiste), 49, "bFichierExiste"},
      {Slot(&D::pclAllocPosition), 50, "pclAllocPosition"},
      {Slot(&D::eGetGVErrorType), 51, "eGetGVErrorType"},
      {Slot(&D::SetContext), 52, "SetContext"},
      {Slot(&D::CancelRecordLock), 53, "CancelRecordLock"},
      {Slot(&D::bSetFiltreAuto), 54, "bSetFiltreAuto"},
      {Slot(&D::SetFiltreAuto), 55, "SetFiltreAuto"},
      {Slot(&D::_pclAllocStatement), 56, "_pclAllocStatement"},
      {Slot(&D::_pclAllocDataSource), 57, "_pclAllocDataSource"},
      {Slot(&D::_pclAllocRecord), 58, "_pclAllocRecord"},
      {Slot(&D::_pclAllocIDAuto), 59, "_pclAllocIDAuto"},
      {Slot(&D::_bMove), 60, "_bMove"},
      {Slot(&D::_bSetBLOB), 61, "_bSetBLOB"},
      {Slot(&D::_bZAttacheMemo), 62, "_bZAttacheMemo"},
      {Slot(&D::_SetTransactionTermined), 63, "_SetTransactionTermined"},
      {Slot(&D::_bInitCurrentRecord), 64, "_bInitCurrentRecord"},
      {Slot(&D::_Close), 65, "_Close"},
      {Slot(&D::_bOperation), 66, "_bOperation"},
      {Slot(&D::_nGetSequenceCurrentVal), 67, "_nGetSequenceCurrentVal"},
      {Slot(&D::_bGetRequestedValue), 68, "_bGetRequestedValue"},
      {Slot(&D::_bIsValidRecordNumber), 69, "_bIsValidRecordNumber"},
      {Slot(&D::_bFetch), 70, "_bFetch"},
      {Slot(&D::_bZCreation), 71, "_bZCreation"},
      {Slot(&D::_bSupprimeTout), 72, "_bSupprimeTout"},
      {Slot(&D::_SetImportedDataSourceDesc), 73, "_SetImportedDataSourceDesc"},
      {Slot(&D::_vUpdateRecordInCacheLock), 74, "_vUpdateRecordInCacheLock"},
      {Slot(&D::_bGetUniqueIndexName), 75, "_bGetUniqueIndexName"},
      {Slot(&D::_bUpdateIdAutoAfterInsertFailure), 76, "_bUpdateIdAutoAfterInsertFailure"},
      {Slot(&D::_bZModifie), 77, "_bZModifie"},
      {Slot(&D::_bZAjoute), 78, "_bZAjoute"},
      {Slot(&D::_bRepriseErreurParcours), 79, "_bRepriseErreurParcours"},
      {Slot(&D::_bCompareTablePosition), 80, "_bCompareTablePosition"},
      {Slot(&D::_bCheckRecordSaveID), 81, "_bCheckRecordSaveID"},
      {Slot(&D::_bCheckReccordId), 82, "_bCheckReccordId"},
      {Slot(&D::_AllocTableCache), 83, "_AllocTableCache"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the pattern of failures shows the cause.
  // Two functions swapped fail as two rows; one inserted ahead of bZFerme would give it 12 against
  // 11 and push the rows after it up by one as well, so the first name reported is where to look.
  // The name is streamed because the compared expressions read the same for every row.
  for (const auto& slot : slots) EXPECT_EQ(slot.actual, slot.expected) << slot.name;
  // The back end overrides in place.
  EXPECT_EQ(Slot(&CMySQLDataAccess::bNbEnrNeedParse), 35u);
}

}  // namespace
