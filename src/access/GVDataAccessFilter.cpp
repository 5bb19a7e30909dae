// The data access's filters: a filter between two values of an item (with
// the host's parsed condition when it gives one), a filter from a parsed
// condition alone on the item that serves it best, one active filter at a
// time (the latest), switched on and off by the host, and handed from one
// browse item to the next on request.
#include <ov/IGVItemDescription.h>
#include <ov/SQLParserInformation.h>
#include <ov/TabValParser.h>

#include <cwchar>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/HeldRef.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"

namespace {

// Sites of this file's reports (class 3).
constexpr int kSiteNoFilterItem = 9;

// The item buffers the host passes hold 255 wide characters.
constexpr int kItemBufferSize = 255;

}  // namespace

BOOL CGVDataAccess::bZFiltre(const wchar_t* item, const CAny* low, int lowIncluded, const CAny* high,
                             int highIncluded, ISQLParserInformation* information) {
  // The browse the host moved last, held while the filter's becomes the
  // current one.
  CGVStatement* const browsed = m_pclCurrentStatement;
  if (browsed != nullptr) browsed->AddRef();
  const CHeldRef<CGVStatement> heldBrowsed(browsed);
  CHeldRef<CGVStatement> statement(_pclGetNewItemStatement(item, GV_PARSE_FIRST, 0));
  if (!statement) return FALSE;
  if (!statement->bSetFilter(item, low, lowIncluded, high, highIncluded, information)) return FALSE;
  _DesactivateAllFilter();
  CHeldRef<CGVFilter> active(statement->pclActivateFilter());
  SetLatestFilter(active.get());
  // A filter along another item than the one browsed takes over as the
  // browse a key change leaves: the record it goes on from is the record at
  // hand, as the key change to the filter's item would give it, not the
  // one its own browse last stood on.
  // A browse a key change has just made current (no move since) has not
  // found its record again yet: the save it holds stands for the record at
  // hand, as for any later key change.
  int out = 1;
  if (browsed != nullptr && browsed != statement.get()) {
    if (browsed->eParseNeedUpdate() != GV_PARSENEEDUPDATE_NONE)
      out = 0;
    else if (browsed->bParseStarted())
      browsed->ZEndehors(&out);
  }
  return out != 0 || _bHandOnRecord(browsed, statement.get());
}

BOOL CGVDataAccess::bZFiltre(ISQLParserInformation* information, wchar_t* itemOut) {
  if (!bFindBestItem(information, itemOut)) return FALSE;
  return bZFiltre(itemOut, nullptr, 0, nullptr, 0, information);
}

BOOL CGVDataAccess::bFindBestItem(ISQLParserInformation* information, wchar_t* itemOut) {
  const CTabValParser* clauses = information != nullptr ? information->pclGetTabValParser() : nullptr;
  // Each candidate holds one host reference until the end.
  IGVItemDescription* first = nullptr;
  IGVItemDescription* duplicates = nullptr;
  IGVItemDescription* unique = nullptr;
  const uint32_t count = clauses != nullptr && clauses->pItems != nullptr ? clauses->nItems : 0;
  for (uint32_t i = 0; i < count && unique == nullptr; ++i) {
    const wchar_t* name = clauses->pItems[i].pszItem;
    if (name == nullptr) continue;
    // A name written with its table: the item is what follows the dot.
    if (const wchar_t* dot = wcschr(name, L'.'); dot != nullptr) name = dot + 1;
    IGVItemDescription* found = piGetItemDescription(name);
    if (found == nullptr) continue;
    if (first == nullptr && !found->bMemo()) {
      first = found;
    } else if (found->bUnique()) {
      unique = found;
    } else if (found->bDuplicates() && duplicates == nullptr) {
      duplicates = found;
    } else {
      found->nExternalRelease();
    }
  }
  IGVItemDescription* best = nullptr;
  IGVItemDescription* chosen = unique != nullptr ? unique : duplicates != nullptr ? duplicates : first;
  if (chosen == nullptr) chosen = best = piGetBestParseItemDesc();
  if (chosen != nullptr && itemOut != nullptr) STR_nCopy(itemOut, kItemBufferSize, chosen->pszGetName(), -1);
  for (IGVItemDescription* held : {first, duplicates, unique, best})
    if (held != nullptr) held->nExternalRelease();
  if (chosen == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoFilterItem, kUserErrorNoFilterItem, nullptr);
    return FALSE;
  }
  return _bGiven(itemOut);
}

BOOL CGVDataAccess::bZActiveFiltre(const wchar_t* item) {
  if (m_pclLatestFilter != nullptr) m_pclLatestFilter->ActivateFilter(1);
  CHeldRef<CGVStatement> statement(_pclFindStatement(item));
  if (statement && statement->bParseStarted() && statement->eParseNeedUpdate() == GV_PARSENEEDUPDATE_NONE)
    return statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND);
  return TRUE;
}

BOOL CGVDataAccess::bZDesactiveFiltre(const wchar_t* item) {
  CHeldRef<CGVStatement> statement(_pclFindStatement(item));
  if (statement) statement->DesactivateFilter();
  return TRUE;
}

void CGVDataAccess::_DesactivateAllFilter() {
  unsigned cursor = 0;
  void* value = nullptr;
  while (m_clStatements.bParseTable(&cursor, 0, &value, nullptr)) static_cast<CGVStatement*>(value)->DesactivateFilter();
}

void CGVDataAccess::SetLatestFilter(CGVFilter* filter) {
  if (filter != nullptr) filter->AddRef();
  if (m_pclLatestFilter != nullptr) m_pclLatestFilter->nRelease();
  m_pclLatestFilter = filter;
}

BOOL CGVDataAccess::_bKeepFilter(CGVStatement* from, CGVStatement* to) {
  CHeldRef<CGVFilter> filter(from->_pclGetFilter());
  if (filter) to->_SetFilter(filter.get());
  return TRUE;
}
