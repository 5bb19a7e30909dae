// A data source description completed from the host's parse information of
// a query: each output item of the query takes the description of the table
// item it names, or the computed column's own.
#include "driver/GvDriver.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/STR.h"
#include "sql/SQLParserInfo.h"

namespace {

bool bSameName(const wchar_t* a, const wchar_t* b) { return STR_nCompareW(a, b, 3) == 0; }
// Gives bSetKeyIndice the plain function form that _bPlace takes for numbering.
void SetKey(CGVItemDescription* item, int indice) { item->bSetKeyIndice(indice); }

}  // namespace

// Matches by address, not by name, and stops at the first hit. The slot goes first and the array's
// reference after it, so the array never lists an item already given back.
void CGVDataSourceDescription::_Unlist(CGVRefArray<CGVItemDescription>* array, CGVItemDescription* item) {
  for (int i = 0; i < array->nGetNbElement(); ++i) {
    if (array->tGetAt(i) == item) {
      array->Supprime(i, 1);
      CGVRefArray<CGVItemDescription>::_Release(item);
      return;
    }
  }
}

void CGVDataSourceDescription::_SetSourceTableRef(CGVItemDescription* item, CSQLParserInfo* info,
                                                  IInfoRubrique* output) {
  const int kind = output->nGetExpressionKind();
  item->SetExpressionKind(kind);
  // An expression belongs to no single table, so only its kind is recorded.
  if (kind != 0) return;
  const wchar_t* alias = output->pszGetTableAlias();
  const wchar_t* table = output->pszGetTableName();
  CTString reference(alias);
  // Equal names mean the query gave no separate alias. In FROM CLIENT C the alias C is kept as the
  // reference; in FROM CLIENT the database name is looked up. Null texts compare as empty.
  if (bSameName(alias != nullptr ? alias : L"", table != nullptr ? table : L"")) {
    // The query names the table itself: its name in the database.
    reference = info->pszGetPhysicalName(table);
    if (reference.nTaille() == 0) {
      IGVDataSourceDescription* source = info->piGetGVDataSourceDescription(table);
      if (source == nullptr) return;
      // The name is taken before the release, which may be the last one and delete the description
      // that owns it.
      reference.Set(source->pszGetDBTableName());
      source->nExternalRelease();
      if (reference.nTaille() == 0) return;
    }
  }
  item->SetSourceTableRef(reference.pszGet());
}

bool CGVDataSourceDescription::_bCompleteItem(CGVItemDescription* item, IGVItemDescription* hostItem,
                                              CSQLParserInfo* info, IInfoRubrique* output, bool unique) {
  // The completion can change what the item is, so its state is noted first; comparing before and
  // after tells which arrays it must enter or leave.
  const bool wasKey = item->bIsKey() != 0;
  const bool wasMemo = item->bMemo() != 0;
  bool result = true;
  if (hostItem != nullptr) {
    // The current number of keys is passed as the index a new key would take.
    result = item->bCompleteDescription(hostItem, unique, m_tabKeys.nGetNbElement());
  } else if (output->nGetExpressionKind() == 1) {
    result = item->bCompleteDescriptionCalcul(output);
  }
  const bool isKey = item->bIsKey() != 0;
  if (isKey && !wasKey) {
    if (!_bPlace(&m_tabKeys, item, -1, SetKey)) result = false;
  } else if (wasKey && !isKey) {
    _Unlist(&m_tabKeys, item);
  }
  // A key that stays one keeps its place: the completion numbered it as a
  // new key, so every key takes its position again.
  if (wasKey || isKey)
    for (int i = 0; i < m_tabKeys.nGetNbElement(); ++i) SetKey(m_tabKeys.tGetAt(i), i);
  const bool isMemo = item->bMemo() != 0;
  if (isMemo && !wasMemo) {
    // Memos carry no position of their own, hence no numbering function.
    if (!_bPlace(&m_tabMemos, item, -1, nullptr)) result = false;
  } else if (wasMemo && !isMemo) {
    _Unlist(&m_tabMemos, item);
  }
  if (result) _SetSourceTableRef(item, info, output);
  return result;
}

bool CGVDataSourceDescription::_bAjouteItemDescription(IGVItemDescription* hostItem, CSQLParserInfo* info,
                                                       IInfoRubrique* output, bool unique) {
  // This hold lasts only for the method; once the item is placed, the arrays' own references keep
  // it.
  const CHeldRef<CGVItemDescription> item = _clAllocItem();
  if (!item) return false;
  unsigned short keyFlags = 0;
  int keyIndice = -1;
  if (hostItem->bIsKey()) {
    // Values unique in one table can repeat in a join. With several tables in FROM a primary,
    // unique key therefore loses both flags and is marked as allowing duplicates, while its
    // directions and comparison options carry over.
    if (unique && hostItem->bPrimary()) keyFlags |= GV_KEY_PRIMARY;
    if (hostItem->bUnique()) keyFlags |= unique ? GV_KEY_UNIQUE : GV_KEY_DUPLICATES;
    if (hostItem->bDuplicates()) keyFlags |= GV_KEY_DUPLICATES;
    if (hostItem->bIsComposedKey()) keyFlags |= GV_KEY_COMPOSED;
    if (hostItem->bGetAscendant(-1)) keyFlags |= GV_KEY_ASCENDING;
    if (hostItem->bGetDescendant(-1)) keyFlags |= GV_KEY_DESCENDING;
    if (hostItem->bGetIgnoreCase(-1)) keyFlags |= GV_KEY_IGNORECASE;
    if (hostItem->bGetIgnorePunctuation(-1)) keyFlags |= GV_KEY_IGNOREPUNCTUATION;
    if (hostItem->bGetIgnoreAccent(-1)) keyFlags |= GV_KEY_IGNOREACCENT;
    // The next free position: with two keys listed the new one gets 2. An item that is no key
    // keeps -1.
    keyIndice = m_tabKeys.nGetNbElement();
  }
  const wchar_t* name = output->pszGetOutputName();
  if (name == nullptr || name[0] == 0) name = hostItem->pszGetName();
  item->bInit(name, hostItem->pszGetSourceName(), hostItem->pszGetNameInSource(), hostItem->nGetDimension(),
              hostItem->nGetItemSize(), hostItem->eGVGetItemType(), m_tabItems.nGetNbElement(), keyIndice,
              keyFlags, hostItem->nGetIntegerPart(), hostItem->nGetDecimalPart(), hostItem->vpiGetEnumerationVM(),
              hostItem->vpiGetCombinaisonVM());
  item->SetCaption(hostItem->pszGetCaption());
  _SetSourceTableRef(item.get(), info, output);
  return _bAddNewItem(item.get());
}

bool CGVDataSourceDescription::_bAjouteItemDescription(IInfoRubrique* output) {
  const CHeldRef<CGVItemDescription> item = _clAllocItem();
  if (!item) return false;
  // A computed column has no source table or column to name, is never a key (index -1, no flags)
  // and gets dimension 1 and no digits; its type is translated from the host engine's code.
  item->bInit(output->pszGetOutputName(), L"", L"", 1, output->nGetSize(), g_eGetGVItemType(output->eGetZBType()),
              m_tabItems.nGetNbElement(), -1, 0, 0, 0, nullptr, nullptr);
  item->SetExpressionKind(output->nGetExpressionKind());
  return _bAddNewItem(item.get());
}

bool CGVDataSourceDescription::bCompleteDescription(CSQLParserInfo* info) {
  ISQLParserInformation* parse = info != nullptr ? info->piGetParserInformationNoRef() : nullptr;
  if (parse == nullptr || parse->piGetQuery() == nullptr) return true;
  const bool unique = info->nGetFichierFromNbr() <= 1;
  bool result = true;
  // The first failure ends the loop, but the sort directions and the record layout below are still
  // applied to the items present.
  for (int i = 0; result && i < info->nGetRubriqueOUTNbr(); ++i) {
    IInfoRubrique* output = info->piGetRubriqueOUT(i);
    IGVItemDescription* hostItem = info->piGetItemDescription(output);  // none for an expression
    // The count grows as items are added. With 3 items and 5 plain outputs, outputs 0 to 2
    // complete existing items, and outputs 3 and 4 are each appended.
    if (i < m_tabItems.nGetNbElement()) {
      result = _bCompleteItem(m_tabItems.tGetAt(i), hostItem, info, output, unique);
    } else if (hostItem == nullptr) {
      result = _bAjouteItemDescription(output);
    } else if (!hostItem->bIsComposedKey()) {
      result = _bAjouteItemDescription(hostItem, info, output, unique);
    }
    // The lookup handed over a reference for this pass, given back whichever branch ran and
    // whether or not it succeeded.
    if (hostItem != nullptr) hostItem->nExternalRelease();
  }
  bool first = true;
  // The argument 1 starts the enumeration and 0 continues it.
  for (IInfoOrderBy* entry = info->piEnumRubriqueClauseOrder(1); entry != nullptr;
       entry = info->piEnumRubriqueClauseOrder(0)) {
    CGVItemDescription* item = m_tabItems.tGetAt(entry->nGetOutputIndex());
    if (item != nullptr) item->SetSensTri(entry->eGetSensTri());
    if (first && item != nullptr) _SetBestParseItem(item);
    // Cleared even when the first entry matches no item, so a later ORDER BY entry never becomes
    // the default browse item in its place.
    first = false;
  }
  // Comes last because offsets and sizes depend on the final set of items and their types.
  UpdateRecordSize();
  return result;
}
