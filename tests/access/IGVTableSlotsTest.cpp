// The table interface's slots sit where the host calls them: each named
// slot of the host's table of slot numbers is the interface member's.
#include <gtest/gtest.h>
#include <ov/IGVTable.h>
#include <ovhost/TableSlots.h>

#include "support/VirtualSlot.h"

namespace {

using ovtest::Slot;
namespace s = ovhost::slots;

// Each row sets the slot number Slot works out from a member pointer beside the number the host
// uses for it. A virtual method's slot follows from its place in the declaration, so inserting,
// removing or reordering a method in IGVTable moves the ones declared after it: one new method put
// in before slot 4 would turn GVVersion_EmptySlot_3 into 5 and EmptySlot587 from 72 into 73. The
// host calls by number, so such a shift would run the wrong method with no compile error.
TEST(IGVTableSlotsTest, InterfaceSlotsInTheHostsOrder) {
  using I = IGVTable;
  // The array takes its length from its rows, so checking a new member needs just a row here.
  // bZFiltre has two overloads, and a bare &I::bZFiltre would not say which one is meant; the
  // static_cast with the full parameter list chooses it, and each overload has its own slot
  // constant. A change to those parameters must be made in the cast too, or the row no longer
  // compiles.
  const struct {
    // Worked out from the interface as compiled, so it follows the declaration and is not a number
    // written down a second time.
    size_t actual;
    // A constant from the host's slot table, or a plain number in the rows with 0, 4, 72 and 73.
    // The reserved slots at the end are checked too, because one method missing before them would
    // show there as a number too small by one.
    int expected;
    // Printed on failure, since two differing numbers alone would not tell which row they belong
    // to.
    const char* name;
  } slots[] = {
      {Slot(&I::nGetVersion), 0, "nGetVersion"},
      {Slot(&I::GVVersion_EmptySlot_3), 4, "GVVersion_EmptySlot_3"},
      {Slot(&I::ExternalAddRef), s::kTableExternalAddRef, "ExternalAddRef"},
      {Slot(&I::nExternalRelease), s::kTableExternalRelease, "nExternalRelease"},
      {Slot(&I::piGetLastError), s::kTableGetLastError, "piGetLastError"},
      {Slot(&I::bIsOpened), s::kTableIsOpened, "bIsOpened"},
      {Slot(&I::piGetDataSourceDescription), s::kTableGetDataSourceDescription, "piGetDataSourceDescription"},
      {Slot(&I::bNbEnrNeedParse), s::kTableNbEnrNeedParse, "bNbEnrNeedParse"},
      {Slot(&I::FreeMemory), s::kTableFreeMemory, "FreeMemory"},
      {Slot(&I::bZReindexe), s::kTableReindexe, "bZReindexe"},
      {Slot(&I::bZCreationSiInexistant), s::kTableCreationSiInexistant, "bZCreationSiInexistant"},
      {Slot(&I::bZCreation), s::kTableCreation, "bZCreation"},
      {Slot(&I::bZOuvre), s::kTableOuvre, "bZOuvre"},
      {Slot(&I::bZMode), s::kTableMode, "bZMode"},
      {Slot(&I::bZFerme), s::kTableFerme, "bZFerme"},
      {Slot(&I::bZAjoute), s::kTableAjoute, "bZAjoute"},
      {Slot(&I::bZEcrit), s::kTableEcrit, "bZEcrit"},
      {Slot(&I::bZRaye), s::kTableRaye, "bZRaye"},
      {Slot(&I::bZSupprime), s::kTableSupprime, "bZSupprime"},
      {Slot(&I::bZModifie), s::kTableModifie, "bZModifie"},
      {Slot(&I::bZRecherche), s::kTableRecherche, "bZRecherche"},
      {Slot(&I::bZLibere), s::kTableLibere, "bZLibere"},
      {Slot(&I::bZLit), s::kTableLit, "bZLit"},
      {Slot(&I::bZLitxxx), s::kTableLitxxx, "bZLitxxx"},
      {Slot(&I::bSkipRecord), s::kTableSkipRecord, "bSkipRecord"},
      {Slot(&I::bZBloqueFichier), s::kTableBloqueFichier, "bZBloqueFichier"},
      {Slot(&I::bZDebloqueFichier), s::kTableDebloqueFichier, "bZDebloqueFichier"},
      {Slot(&I::bZBloqueNumEnr), s::kTableBloqueNumEnr, "bZBloqueNumEnr"},
      {Slot(&I::bZDebloqueNumEnr), s::kTableDebloqueNumEnr, "bZDebloqueNumEnr"},
      {Slot(&I::bZEnDehors), s::kTableEnDehors, "bZEnDehors"},
      {Slot(&I::bEvalZTrouve), s::kTableEvalZTrouve, "bEvalZTrouve"},
      {Slot(&I::bSetNextOperation), s::kTableSetNextOperation, "bSetNextOperation"},
      {Slot(&I::llGetRecNum), s::kTableGetRecNum, "llGetRecNum"},
      {Slot(&I::bGetRecNumState), s::kTableGetRecNumState, "bGetRecNumState"},
      {Slot(static_cast<int (I::*)(IGVContext*, ISQLParserInformation*, wchar_t*)>(&I::bZFiltre)),
       s::kTableFiltreParsed, "bZFiltre (parsed)"},
      {Slot(static_cast<int (I::*)(IGVContext*, const wchar_t*, const CAny*, int, const CAny*, int,
                                   ISQLParserInformation*)>(&I::bZFiltre)),
       s::kTableFiltreByItem, "bZFiltre (by item)"},
      {Slot(&I::bZActiveFiltre), s::kTableActiveFiltre, "bZActiveFiltre"},
      {Slot(&I::bZDesactiveFiltre), s::kTableDesactiveFiltre, "bZDesactiveFiltre"},
      {Slot(&I::bZRetourPosition), s::kTableRetourPosition, "bZRetourPosition"},
      {Slot(&I::bZLiberePosition), s::kTableLiberePosition, "bZLiberePosition"},
      {Slot(&I::bZSauvePosition), s::kTableSauvePosition, "bZSauvePosition"},
      {Slot(&I::bZVersion), s::kTableVersion, "bZVersion"},
      {Slot(&I::bZNbEnr), s::kTableNbEnr, "bZNbEnr"},
      {Slot(&I::bZPositionCourante), s::kTablePositionCourante, "bZPositionCourante"},
      {Slot(&I::bZPositionne), s::kTablePositionne, "bZPositionne"},
      {Slot(&I::bGetBLOB), s::kTableGetBLOB, "bGetBLOB"},
      {Slot(&I::bSetBLOB), s::kTableSetBLOB, "bSetBLOB"},
      {Slot(&I::bGetRecord), s::kTableGetRecord, "bGetRecord"},
      {Slot(&I::bSetRecord), s::kTableSetRecord, "bSetRecord"},
      {Slot(&I::bZAttacheMemo), s::kTableAttacheMemo, "bZAttacheMemo"},
      {Slot(&I::bExtraitMemo), s::kTableExtraitMemo, "bExtraitMemo"},
      {Slot(&I::bZAnnuleRecherche), s::kTableAnnuleRecherche, "bZAnnuleRecherche"},
      {Slot(&I::bZChangeCle), s::kTableChangeCle, "bZChangeCle"},
      {Slot(&I::bZConstruitValCle), s::kTableConstruitValCle, "bZConstruitValCle"},
      {Slot(&I::bZInterditModif), s::kTableInterditModif, "bZInterditModif"},
      {Slot(&I::bZFinInterditModif), s::kTableFinInterditModif, "bZFinInterditModif"},
      {Slot(&I::bCalculateKeyValue), s::kTableCalculateKeyValue, "bCalculateKeyValue"},
      {Slot(&I::bFreeCache), s::kTableFreeCache, "bFreeCache"},
      {Slot(&I::bCompareTablePosition), s::kTableCompareTablePosition, "bCompareTablePosition"},
      {Slot(&I::bTableVirtualMoveSupported), s::kTableVirtualMoveSupported, "bTableVirtualMoveSupported"},
      {Slot(&I::bTableVirtualMove), s::kTableVirtualMove, "bTableVirtualMove"},
      {Slot(&I::bSupprimeTout), s::kTableSupprimeTout, "bSupprimeTout"},
      {Slot(&I::EmptySlot579), s::kTableFirstReservedSlot, "EmptySlot579"},
      {Slot(&I::EmptySlot587), 72, "EmptySlot587"},
      {Slot(&I::EmptySlot589), 73, "EmptySlot589"},
      {Slot(&I::EmptySlot594), s::kTableLastReservedSlot, "EmptySlot594 (79 slots in all)"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run lists each shifted member and shows
  // where the order broke. The cast brings both sides to size_t and avoids comparing signed with
  // unsigned.
  for (const auto& slot : slots) EXPECT_EQ(slot.actual, static_cast<size_t>(slot.expected)) << slot.name;
}

}  // namespace
