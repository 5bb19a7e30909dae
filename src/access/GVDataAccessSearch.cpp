// The data access's key searches: the host's search for a value (exact or
// generic, from the first or the last match) along a browse item, going on
// past the matching rows with the search's continuation conditions unless
// the host asked to stop there, its cancellation and its found state.
#include <ov/IGVDataSourceDescription.h>

#include <cwchar>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/HeldRef.h"
#include "runtime/UserErrors.h"
#include "sql/GVRecherche.h"

namespace {

// Sites of this file's reports (class 3).
constexpr int kSiteFoundNoStatement = 18;

}  // namespace

BOOL CGVDataAccess::bZRecherche(const wchar_t* item, const CAny* value, int kind, int read, eGV_LOCKTYPE lockType,
                                eGV_LOCKTYPE* lockTypeOut, int forward, GV_WRITEPARSEFLAGS flags) {
  return bZRecherche(item, item, value, kind, read, lockType, lockTypeOut, forward, flags);
}

BOOL CGVDataAccess::bZRecherche(const wchar_t* browseItem, const wchar_t* searchItem, const CAny* value, int kind,
                                int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, int forward,
                                GV_WRITEPARSEFLAGS flags) {
  if (browseItem == nullptr) browseItem = _pszGetDefaultParseItem();
  if (searchItem == nullptr) searchItem = browseItem;
  if (value == nullptr && m_piDescription != nullptr) {
    // No value to search for: refused before the browse changes, when the
    // item is known (an unknown one is reported as with a value).
    const CHeldRef<IGVItemDescription, CHostRelease> known(m_piDescription->piGVGetItem(searchItem));
    if (known) return _bRefuseNull();
  }
  if (bRequeteSansCorrection() && !m_pclConnection->bSupportSubQuery()) {
    // A text sent as written cannot become a sub-query: the rows are read
    // first, and the search runs among them in the table cache.
    eGV_LOCKTYPE granted{};
    if (!bZLitxxx(searchItem, GV_PARSE_FIRST, 1, static_cast<eGV_LOCKTYPE>(1), &granted, flags)) return FALSE;
    flags |= GV_WPF_TABLE_CACHE;
  }
  const eGV_PARSEDIRECTION direction = forward != 0 ? GV_PARSE_FIRST : GV_PARSE_LAST;
  if (m_pclTableCache == nullptr) flags &= ~static_cast<GV_WRITEPARSEFLAGS>(GV_WPF_TABLE_CACHE);

  CHeldRef<CGVStatement> statement(_pclGetNewItemStatement(browseItem, direction, flags));
  if (!statement) return FALSE;
  if (m_pclTableCache != nullptr) {
    if ((flags & GV_WPF_TABLE_CACHE) != 0) {
      if (!statement->bOpenUsingTableCache()) return FALSE;
    } else {
      _FreeTableCache();
    }
  }
  statement->SetStoredFlags(flags);
  IGVDataSourceDescription* described = statement->piGetDataSourceNoRef();
  if (described == nullptr || described != m_piDescription) {
    if (!statement->bSetUserSearch(searchItem, value, direction, kind)) return FALSE;
    const BOOL result = _bFetch(statement.get(), browseItem, direction, 1, read, lockType, lockTypeOut, flags, 0);
    if (result) statement->StartReadingRuns(forward);
    _EndSearchOutOfFile(statement.get(), result);
    return result;
  }
  // The search's item is looked up once: the statement takes it, and so
  // does the row limit of the SELECT the fetch opens along the same item
  // (m_stFoundItem, forgotten here on every way out).
  struct SHandedOn {
    CGVDataAccess* access;
    ~SHandedOn() { access->m_stFoundItem = {}; }
  } const handedOn{this};
  const CHeldRef<IGVItemDescription, CHostRelease> found(described->piGVGetItem(searchItem));
  if (!statement->bSetUserSearchOn(found.get(), searchItem, value, direction, kind)) return FALSE;
  if (browseItem == searchItem || std::wcscmp(browseItem, searchItem) == 0)
    m_stFoundItem = {browseItem, found.get()};
  const BOOL result = _bFetch(statement.get(), browseItem, direction, 1, read, lockType, lockTypeOut, flags, 0);
  if (result) statement->StartReadingRuns(forward);
  _EndSearchOutOfFile(statement.get(), result);
  return result;
}

// After a move that reached no record. A browse placed again on its
// record goes on from that record on its other side (below). On a
// statement with a key search: the browse goes on past the matching rows
// (after them for first and next, before them for last and previous) with
// the search's continuation conditions, unless the flags or the
// statement's stored flags stop it there (0x40000). The continuation's
// fetch answers for the move; when it reaches no record either, the search
// returns to the conditions it had.
BOOL CGVDataAccess::_bContinueSearch(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction,
                                     long count, long moved, int read, eGV_LOCKTYPE lockType,
                                     eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags, BOOL* result) {
  int out = 1;
  statement->ZEndehors(&out);
  if (out == 0) return FALSE;
  // A browse placed again on its record holds the rows on one side of it
  // only: a move that leaves them on the other side places the browse
  // again, from the record it stands on, in the direction of the move.
  // (A search in force is read by regions from the record again; one not
  // read by regions, by the rows around the record: the search's own
  // continuation has no rows of that side.)
  const CGVStatement::eROWSATHAND rows = statement->eGetRowsAtHand();
  if (m_pclTableCache == nullptr &&
      ((direction == GV_PARSE_PREVIOUS && rows == CGVStatement::kRowsAfterRecord) ||
       (direction == GV_PARSE_NEXT && rows == CGVStatement::kRowsBeforeRecord))) {
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REBUILD);
    *result = _bUpdateParse(0, statement, read, direction, count);
    return TRUE;
  }
  // A complete table cache holds every row already.
  const bool complete = m_pclTableCache != nullptr && m_pclTableCache->pclGetFullCacheNoRef() != nullptr;
  if (complete) return FALSE;
  // A window of a region of the host's search ran out of its rows: the
  // next region in the order of the move follows, from the last row read
  // (none after the matches when the search stops there). A window the
  // search ran from its start (its first, or its continuation) goes on
  // with the search's own conditions, below.
  if ((flags & GV_WPF_STOP_AFTER_MATCHES) != 0) return FALSE;
  const bool ownWindow = rows == CGVStatement::kRowsFromStart && statement->bWindowStartsAtFirstRow();
  if (!ownWindow && statement->eGetSearchRegion() != CGVStatement::kRegionNone && statement->bSearchHasRegions()) {
    if (statement->eFollowingRegion(statement->eGetSearchRegion(), direction) == CGVStatement::kRegionNone)
      return FALSE;
    *result = statement->bFetchFollowingRegion(direction, read, count > moved ? count - moved : 1);
    return TRUE;
  }
  if (((flags | statement->nGetStoredFlags()) & GV_WPF_STOP_AFTER_MATCHES) != 0) return FALSE;
  if (statement->bMatchesWindow()) {
    // The windows after the first held the matches only: their end is the
    // matches' end, and the rows past them are those after (or before)
    // the value sought, by the search's own condition.
    statement->SetSearchRegion(CGVStatement::kRegionNone);
    const CGVUserSearch& sought = statement->clGetUserSearch();
    const CHeldRef<CGVRecherche> own(statement->pclGetRecherche());
    // Without a search object there is nothing to continue (below).
    if (own && !own->bSetRecherche(m_pclRecord, sought.piGetItemNoRef(), &sought.GetValue(), own->nGetDirection(),
                                    (sought.nGetOptions() & CGVUserSearch::OPT_GENERIC) != 0 ? 0 : 1, 0)) {
      *result = FALSE;
      return TRUE;
    }
  }
  if (!statement->bExistRechercheObject()) return FALSE;
  const eGV_PARSEDIRECTION continuation =
      direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT ? GV_PARSE_FIRST : GV_PARSE_LAST;
  CHeldRef<CGVRecherche> search(statement->pclGetRecherche());
  if (!search || !search->bPeutContinuerParcours(continuation)) return FALSE;
  // A search the browse made to find its record again goes on only from
  // the records sharing the record's key value, among which it placed the
  // browse; from the rows after or before them it has nothing to follow.
  if (!statement->bExistUserSearch() && search->eGetState() != CGVRecherche::STATE_ACTIVE) return FALSE;
  const int remembered = search->nGetDirection();
  if (!statement->bSetContinueParcours(continuation)) return FALSE;
  CHeldRef<CGVStatement> next(_pclGetNewItemStatement(item, continuation, flags));
  if (!next) {
    *result = FALSE;
    return TRUE;
  }
  next->_SetRecherche(search.get());
  // The host's own search continued: its matches again, or the rows after
  // or before them.
  if (next->bSearchHasRegions())
    next->SetSearchRegion(search->eGetState() == CGVRecherche::STATE_ACTIVE ? CGVStatement::kRegionMatches
                          : search->nGetDirection() == 0                    ? CGVStatement::kRegionAfter
                                                                            : CGVStatement::kRegionBefore);
  const long left = count > moved ? count - moved : 1;
  *result = _bFetch(next.get(), item, continuation, left, read, lockType, lockTypeOut, flags, 1);
  next->ZEndehors(&out);
  if (out != 0) search->bReviensParcoursPrecedent(remembered);
  return TRUE;
}

BOOL CGVDataAccess::bZAnnuleRecherche(const wchar_t* item) {
  if (item == nullptr) {
    if (m_pclCurrentStatement != nullptr) m_pclCurrentStatement->AnnuleRecherche();
    return TRUE;
  }
  CHeldRef<CGVStatement> statement(_pclFindStatement(item));
  if (statement) statement->AnnuleRecherche();
  return TRUE;
}

BOOL CGVDataAccess::bEvalZTrouve(const wchar_t* item, int* found, int* other) {
  CHeldRef<CGVStatement> statement(_pclFindStatement(item != nullptr ? item : _pszGetDefaultParseItem()));
  if (!statement) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteFoundNoStatement, kUserErrorNoStatement, item, item);
    return FALSE;
  }
  if (!_bGiven(found)) return FALSE;
  statement->EvalZTrouve(found, other);
  return TRUE;
}
