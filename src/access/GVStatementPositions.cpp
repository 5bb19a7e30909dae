// What keeps a statement's browse consistent for the host: the re-read
// marks and the record save of its kept position, the statement original
// record, its key search, the host's user search and its filter, saved
// positions and the way back to them, and proportional positions.
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <cwchar>
#include <new>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVStatementSQL.h"
#include "access/GVTableCache.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVPosition.h"
#include "sql/GVRecherche.h"
#include "sql/SQLParserInfo.h"

namespace {

constexpr int kSiteRowNotCached = 11;
constexpr int kSiteUnknownSearchItem = 13;
constexpr int kSiteNoSearchValue = 14;
constexpr int kSiteRecordNotInCache = 8;
constexpr unsigned kMessageRecordAsText = 28591;
// The count of every row of the browse (not those around the current one).
constexpr eGV_PARSEDIRECTION kEveryRow = static_cast<eGV_PARSEDIRECTION>(-1);

}  // namespace

// ---- Re-read marks ----

BOOL CGVStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE cause, int slot) {
  if (!(cause == GV_PARSENEEDUPDATE_REFIND && m_eNeedUpdate == GV_PARSENEEDUPDATE_REBUILD)) m_eNeedUpdate = cause;
  if (slot == m_nSavedRecordSlot) return TRUE;
  // Another place: the record is the one its save holds.
  _SetWrittenRecordSave(-1);
  if (m_nSavedRecordSlot != -1 && m_pclDataAccess != nullptr) m_pclDataAccess->nReleaseRecordSave(m_nSavedRecordSlot);
  m_nSavedRecordSlot = -1;
  if (slot != -1 && m_pclDataAccess != nullptr) {
    m_pclDataAccess->AddRefRecordSave(slot);
    m_nSavedRecordSlot = slot;
  }
  if (m_eNeedUpdate == GV_PARSENEEDUPDATE_REBUILD && m_pclStatementSQL != nullptr) {
    // The result no longer serves: it is dropped.
    _MakeOriginals();
    _FreeRecordSaveTab();
    m_pclStatementSQL->bReset();
  }
  return TRUE;
}

void CGVStatement::_SetWrittenRecordSave(int slot) {
  if (slot == m_nWrittenRecordSlot) return;
  if (m_pclDataAccess == nullptr) {
    m_nWrittenRecordSlot = -1;
    return;
  }
  if (slot != -1) m_pclDataAccess->AddRefRecordSave(slot);
  if (m_nWrittenRecordSlot != -1) m_pclDataAccess->nReleaseRecordSave(m_nWrittenRecordSlot);
  m_nWrittenRecordSlot = slot;
}

BOOL CGVStatement::bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE cause) {
  if (cause == GV_PARSENEEDUPDATE_NONE) return bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  if (m_pclDataAccess == nullptr) return TRUE;
  // A place kept beside the record as written stays: the original record
  // is made from it, and a save kept of it by its identity could be the
  // record as written (a write of its memos alone leaves both one).
  if (m_nWrittenRecordSlot != -1 && m_nSavedRecordSlot != -1 && pclGetStmtOriginalRecord() != nullptr)
    return bSetParseNeedUpdate(cause, m_nSavedRecordSlot);
  const int slot = m_pclDataAccess->nKeepOriginalPlaceSave(this);
  if (slot == -1) return TRUE;
  // A kept save carries no count of its own: the statement's reference is
  // the one that holds it.
  return bSetParseNeedUpdate(cause, slot);
}

// ---- The statement original record ----

void CGVStatement::OnRecordReread() {
  if (m_bStarted && m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE && m_llCurrentRow >= 0 && !m_bCurrentRowDeleted)
    bSetStmtOriginalRecord(GV_PARSE_CURRENT);
}

CGVRecordValue* CGVStatement::pclGetStmtOriginalRecord() {
  _MakeOriginals();
  if (!_bAllocStmtOriginalRecord()) return nullptr;
  if (m_nSavedRecordSlot != -1 && m_pclDataAccess != nullptr)
    m_pclDataAccess->bCopySaveToRecord(m_nSavedRecordSlot, m_pclStmtOriginalRecord);
  return m_pclStmtOriginalRecord;
}

BOOL CGVStatement::bEqualStmtOriginalRecordId(CGVRecordId* id) {
  if (m_pclStmtOriginalRecord == nullptr || id == nullptr) return FALSE;
  _MakeOriginals();
  CGVRecordId* own = m_pclStmtOriginalRecord->pclGetRecordId();
  return own != nullptr && own->bEqualRecordId(id);
}

BOOL CGVStatement::bCopyOriginalRecordToCurrentRecord() {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->bCopyOriginalRecordToCurrentRecord();
  return m_pclCurrentRecord != nullptr && m_pclCurrentRecord->bCopyOriginalRecordToCurrentRecord();
}

BOOL CGVStatement::bUpdateChangedTypeInCurrentRecord() {
  _ReleaseStmtOriginalRecord();
  return _bAllocStmtOriginalRecord();
}

// ---- Searches ----

BOOL CGVStatement::_bSetRecherche(IGVItemDescription* found, const CAny* value, eGV_PARSEDIRECTION direction,
                                  int generic) {
  const CHeldRef<CGVRecherche> search(pclGetRecherche());
  if (!search) return FALSE;
  return search->bSetRecherche(m_pclCurrentRecord, found, value, direction, generic ? 0 : 1, 0);
}

BOOL CGVStatement::bSetUserSearch(const wchar_t* item, const CAny* value, eGV_PARSEDIRECTION direction,
                                  int generic) {
  return bSetUserSearchOn(_pclGetItem(item), item, value, direction, generic);
}

BOOL CGVStatement::bSetUserSearchOn(IGVItemDescription* found, const wchar_t* item, const CAny* value,
                                    eGV_PARSEDIRECTION direction, int generic) {
  if (found == nullptr) {
    const wchar_t* name = item != nullptr ? item : L"";
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorUnknownBrowseItem, kSiteUnknownSearchItem, name, name);
    return FALSE;
  }
  if (value == nullptr) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorInvalidParameter, kSiteNoSearchValue, item, nullptr);
    return FALSE;
  }
  m_clUserSearch.SetUserSearch(found, value, generic ? static_cast<unsigned int>(CGVUserSearch::OPT_GENERIC) : 0u);
  m_bInternalSearchPrepared = 0;
  m_eSearchRegion = kRegionNone;
  m_nRunsDirection = 0;
  if (!_bSetRecherche(found, value, direction, generic)) return FALSE;
  bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  return TRUE;
}

void CGVStatement::AnnuleRecherche() {
  if (m_pclSearch != nullptr) m_pclSearch->Cancel();
}

void CGVStatement::AnnuleRechercheUser() {
  m_clUserSearch.CancelUserSearch();
  m_eSearchRegion = kRegionNone;
  m_nRunsDirection = 0;
  if (!m_bInternalSearchPrepared) AnnuleRecherche();
}

void CGVStatement::DesactivateRechercheUserAndInternal() {
  m_clUserSearch.CancelUserSearch();
  m_eSearchRegion = kRegionNone;
  m_nRunsDirection = 0;
  DesactivateRecherche();
  m_bInternalSearchPrepared = 0;
}

CGVStatement::eSEARCHREADING CGVStatement::eSearchReading() const {
  IGVItemDescription* sought = m_clUserSearch.piGetItemNoRef();
  if (sought == nullptr || m_pclTableCacheIndex != nullptr) return kReadByWindows;
  // A key sorted by member number (ENUM, SET) or by the bytes of its own
  // type (INET6) holds the rows that begin with a text in several runs: a
  // generic search there has no one run of matches to read by regions: it
  // reads its runs, on one column or on a composite key whose last part
  // given is such a key (the rows equal on the parts before it hold its
  // matches in runs too). NULL, which stands before every value, is one
  // run of its own.
  if ((m_clUserSearch.nGetOptions() & CGVUserSearch::OPT_GENERIC) != 0 && m_pclCurrentRecord != nullptr &&
      !m_clUserSearch.GetValue().bIsNull()) {
    const CGVColumn* prefix = CGVRecherche::pclGetPrefixColumn(m_pclCurrentRecord->pclGetColumnNoRef(sought),
                                                               m_clUserSearch.GetValue());
    if (prefix != nullptr && prefix->bPrefixMatchesInRuns()) return kReadInRuns;
  }
  // Regions hold the matches of a search on the browse item itself.
  const wchar_t* browsed = m_csItemName.pszGet();
  const wchar_t* name = sought->pszGetName();
  if (browsed == nullptr || name == nullptr || std::wcscmp(browsed, name) != 0) return kReadByWindows;
  return kReadByRegions;
}

void CGVStatement::StartReadingRuns(int forward) {
  m_nRunsDirection = !m_bOutOfRange && bSearchMatchesInRuns() ? (forward != 0 ? 1 : -1) : 0;
}

BOOL CGVStatement::_bTurnsBackOnRuns(eGV_PARSEDIRECTION direction, bool place) {
  const bool back = (direction == GV_PARSE_NEXT && m_nRunsDirection < 0) ||
                    (direction == GV_PARSE_PREVIOUS && m_nRunsDirection > 0);
  if (!back || !place) return back ? TRUE : FALSE;
  // As a position given back with the same search: its record, and the
  // rows around it read again by the key alone.
  m_nRunsDirection = 0;
  m_eSearchRegion = kRegionNone;
  m_bInternalSearchPrepared = 1;
  if (m_bStarted && m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE) bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND);
  return TRUE;
}

CGVStatement::eSEARCHREGION CGVStatement::eFollowingRegion(eSEARCHREGION region,
                                                           eGV_PARSEDIRECTION direction) const {
  if (!bSearchHasRegions()) return kRegionNone;
  const bool forward = direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT;
  switch (region) {
    case kRegionBefore: return forward ? kRegionMatches : kRegionNone;
    case kRegionAfter: return forward ? kRegionNone : kRegionMatches;
    case kRegionMatches:
      if ((m_nStoredFlags & GV_WPF_STOP_AFTER_MATCHES) != 0) return kRegionNone;
      return forward ? kRegionAfter : kRegionBefore;
    default: return kRegionNone;
  }
}

void CGVStatement::EndUserSearch() {
  if (!bExistUserSearch()) return;
  m_clUserSearch.CancelUserSearch();
  m_eSearchRegion = kRegionNone;
  m_nRunsDirection = 0;
  m_nStoredFlags &= ~static_cast<GV_WRITEPARSEFLAGS>(GV_WPF_STOP_AFTER_MATCHES);
}

BOOL CGVStatement::bSetContinueParcours(eGV_PARSEDIRECTION direction) {
  return m_pclSearch != nullptr && m_pclSearch->bSetContinueParcours(direction);
}

void CGVStatement::_SetRecherche(CGVRecherche* search) {
  if (search == m_pclSearch) return;
  if (search != nullptr) search->AddRef();
  if (m_pclSearch != nullptr) m_pclSearch->nRelease();
  m_pclSearch = search;
}

void CGVStatement::_RestaureUserSearch(const CGVUserSearch* search) {
  if (search == nullptr) return;
  // A row of the result at hand (the search unchanged since: another
  // search runs a new result) stays in its window's region; a record to be
  // found again gets its region from the move that places the browse.
  const bool changed = !m_clUserSearch.bSameSearch(*search);
  const bool atHand = m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE && bExistUserSearch() && !changed;
  m_clUserSearch.Copy(*search);
  // A place taken without a search leaves none behind, nor its stop after
  // the matches: a search a later return brings back stops only as the
  // browse does then.
  if (!bExistUserSearch()) m_nStoredFlags &= ~static_cast<GV_WRITEPARSEFLAGS>(GV_WPF_STOP_AFTER_MATCHES);
  m_bInternalSearchPrepared = 1;
  m_nRunsDirection = 0;
  if (!atHand || !bExistUserSearch()) m_eSearchRegion = kRegionNone;
  // The rows at hand of the search's own window (its first, or its
  // continuation's) stand in the region its conditions read: the moves
  // among them stay found by those conditions.
  if (atHand && m_eSearchRegion == kRegionNone && m_pclSearch != nullptr && bSearchHasRegions()) {
    if (m_pclSearch->eGetState() == CGVRecherche::STATE_ACTIVE)
      m_eSearchRegion = kRegionMatches;
    else if (m_pclSearch->eGetState() == CGVRecherche::STATE_CONTINUING)
      m_eSearchRegion = m_pclSearch->nGetDirection() == 0 ? kRegionAfter : kRegionBefore;
  }
  // Rows at hand read under another search (or none: it had ended), whose
  // region is not known, or of a search not read by regions: the next move
  // places the browse again from the record, by the search given back (its
  // regions, when it has them).
  if (m_bStarted && m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE &&
      (changed || (bExistUserSearch() && (m_eSearchRegion == kRegionNone || !bSearchHasRegions()))))
    bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND);
  m_bFound = m_eSearchRegion != kRegionNone ? (m_eSearchRegion == kRegionMatches ? 1 : 0)
                                            : m_clUserSearch.bGetZTrouve(m_pclCurrentRecord);
  m_bOutOfRange = 0;
}

// ---- Filters ----

CGVFilter* CGVStatement::_pclGetFilter() {
  if (m_pclFilter == nullptr) {
    m_pclFilter = pclAllocFilter(m_pclError);
    if (m_pclFilter == nullptr) return nullptr;
    m_pclFilter->AddRef();
  }
  m_pclFilter->AddRef();
  return m_pclFilter;
}

CGVFilter* CGVStatement::pclGetFilter() {
  if (m_pclFilter != nullptr) m_pclFilter->AddRef();
  return m_pclFilter;
}

void CGVStatement::DesactivateFilter() {
  if (bExistFilter()) m_pclFilter->ActivateFilter(0);
}

CGVFilter* CGVStatement::pclActivateFilter() {
  CGVFilter* filter = _pclGetFilter();
  if (filter != nullptr && !filter->bIsFilterActive()) filter->ActivateFilter(1);
  return filter;
}

void CGVStatement::_SetFilter(CGVFilter* filter) {
  if (filter == m_pclFilter) return;
  if (filter != nullptr) filter->AddRef();
  if (m_pclFilter != nullptr) m_pclFilter->nRelease();
  m_pclFilter = filter;
}

void CGVStatement::_SetFilter(const CGVFilterSave* save) {
  if (save == nullptr) return;
  _SetFilter(save->pclGetFilterNoRef());
  if (m_pclFilter != nullptr) m_pclFilter->ActivateFilter(save->bGetActive());
}

BOOL CGVStatement::bSetFilter(const wchar_t* item, const CAny* low, int lowIncluded, const CAny* high,
                              int highIncluded, ISQLParserInformation* condition) {
  IGVItemDescription* found = _pclGetItem(item);
  if (found == nullptr) return FALSE;
  if (m_pclFilter != nullptr && m_pclFilter->nGetRefCount() > 1) {
    // A filter shared with others is left to them.
    CGVFilter* shared = m_pclFilter;
    m_pclFilter = nullptr;
    shared->nRelease();
  }
  if (m_pclFilter == nullptr) {
    m_pclFilter = pclAllocFilter(m_pclError);
    if (m_pclFilter == nullptr) return FALSE;
    m_pclFilter->AddRef();
  }
  return m_pclFilter->bSetFilter(m_pclCurrentRecord, found, low, lowIncluded, high, highIncluded, condition, 0);
}

BOOL CGVStatement::bFilterChanged() const { return m_clFilterSave.bFilterEquals(m_pclFilter) ? FALSE : TRUE; }

// ---- Positions ----

BOOL CGVStatement::bGetPosition(CGVPosition* position, eGVPOSITION) {
  if (position == nullptr || m_pclDataAccess == nullptr) return FALSE;
  position->SetStatement(this, m_pclDataAccess->pclGetRecordSavesNoRef());
  position->bKeepFilter(m_clFilterSave.bFilterEquals(m_pclFilter) ? m_pclFilter
                                                                 : m_pclDataAccess->pclGetLatestFilterNoRef());
  if (m_bStarted && m_eNeedUpdate == GV_PARSENEEDUPDATE_NONE && m_llCurrentRow >= 0 && !m_bCurrentRowDeleted) {
    const int slot = m_pclDataAccess->nKeepOriginalRecordSave(this);
    if (slot == -1) return FALSE;
    // The position's reference is the one that holds the kept save.
    position->bSetParameters(static_cast<int>(m_llCurrentRow), slot, &m_clUserSearch, m_nDuplicateCount);
    // The row is one of the result at hand, and of its search region.
    position->SetResultRegion(m_eSearchRegion);
    return _bSetPositionParametersEx(position);
  }
  int slot = -1;
  if (nGetRecordSaveOfRecord() != -1) {
    // The record as written when a write moved it, not its old place.
    slot = nGetRecordSaveOfRecord();
    m_pclDataAccess->AddRefRecordSave(slot);
  } else if (m_pclStmtOriginalRecord != nullptr) {
    // Counted here like the other two, for the release below.
    slot = m_pclDataAccess->nKeepOriginalRecordSave(this);
    if (slot != -1) m_pclDataAccess->AddRefRecordSave(slot);
  } else if (m_pclDataAccess->nGetAddedRecordSave() != -1) {
    slot = m_pclDataAccess->nGetAddedRecordSave();
    m_pclDataAccess->AddRefRecordSave(slot);
  } else {
    // Nothing read yet: the data access's original record, and the
    // position is not valid.
    slot = m_pclDataAccess->nKeepOriginalRecordSave(nullptr);
    if (slot == -1) return FALSE;
    position->bSetParameters(-1, slot, nullptr, 0);
    position->ClearSet();
    return TRUE;
  }
  if (slot == -1) return FALSE;
  // The host's search goes with the position whether or not the browse
  // has found its record again (after a key change, before any move): the
  // return brings it back in force either way.
  position->bSetParameters(-1, slot, &m_clUserSearch, 0);
  m_pclDataAccess->nReleaseRecordSave(slot);
  return TRUE;
}

BOOL CGVStatement::bSetPosition(CGVPosition* position, eGVPOSITION option) {
  if (position == nullptr) return FALSE;
  BOOL done = TRUE;
  const int slot = position->nGetRecordSave();
  if (slot != -1) {
    const bool bySearch = !position->bIsSet() || (m_pclDataAccess != nullptr && m_pclDataAccess->bRecordDeleted(slot)) ||
                          position->bIsDeleted() || position->nGetRow() == -1 ||
                          m_eNeedUpdate == GV_PARSENEEDUPDATE_REBUILD;
    done = bySearch ? _bSetPositionBySearch(position) : _bGoToRowId(position->nGetRow(), position);
    // Back on a row of the result at hand: the browse goes on in the
    // search region that result reads, whatever a return since (its record
    // not yet found again) made of the statement's region.
    if (!bySearch && done) m_eSearchRegion = static_cast<eSEARCHREGION>(position->nGetResultRegion());
  }
  _RestaureUserSearch(&position->GetUserSearch());
  if (option & GV_POSITION_WITH_FILTER) {
    _SetFilter(&position->GetFilterSave());
    if (m_pclDataAccess != nullptr) m_pclDataAccess->SetLatestFilter(m_pclFilter);
  }
  return done;
}

BOOL CGVStatement::_bSetPositionBySearch(CGVPosition* position) {
  const ePARSENEEDUPDATECAUSE previous = m_eNeedUpdate;
  bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND, position->nGetRecordSave());
  if (m_pclDataAccess == nullptr || !m_pclDataAccess->bRestoreOriginalRecordSave(m_nSavedRecordSlot) ||
      !m_pclDataAccess->bCopyOriginalRecordToCurrentRecord())
    return FALSE;
  m_bFromCache = 1;
  m_bFetched = 0;
  m_nDuplicateCount = position->nGetFlag();
  if (previous == GV_PARSENEEDUPDATE_REBUILD || position->bIsDeleted()) return TRUE;
  if (bCacheEnabled() && m_pclTableCacheIndex == nullptr &&
      position->GetFilterSave().bFilterEquals(m_pclFilter)) {
    const int row = m_pclRecordCache->nGetRecordIndice(m_pclCurrentRecord->pclGetCurrentRecordValue());
    if (row >= 0) return _bGoToRowId(row, position);
  }
  return TRUE;
}

BOOL CGVStatement::_bGoToRowId(int row, CGVPosition* position) {
  if (bCacheEnabled()) {
    CGVRecordValue* original = m_pclCurrentRecord->pclGetOriginalRecordValue();
    if (original == nullptr || !m_pclRecordCache->bGetAt(original, static_cast<unsigned>(row))) {
      _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorUnknownPosition, kSiteRowNotCached, m_csItemName.pszGet(),
                    nullptr);
      return FALSE;
    }
    bCopyOriginalRecordToCurrentRecord();
    m_nDuplicateCount = position != nullptr ? position->nGetFlag() : 0;
    if (m_pclTableCacheIndex != nullptr && position != nullptr) {
      bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND, position->nGetRecordSave());
    } else {
      bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
      bSetStmtOriginalRecord(GV_PARSE_CURRENT);
    }
    m_bFromCache = 1;
    m_bFetched = 0;
    m_bCurrentRowDeleted = 0;
    m_llCurrentRow = row;
    return TRUE;
  }
  bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
  const int duplicate = position != nullptr ? position->nGetFlag() : 0;
  const int64_t sqlRow = row - m_llWindowOffset;
  _MakeOriginals();
  if (m_pclStatementSQL == nullptr || sqlRow < 0 || !m_pclStatementSQL->bDataSeek(static_cast<long>(sqlRow))) {
    m_nDuplicateCount = duplicate;
    return FALSE;
  }
  // The SQL result stands before the row: one row forward reads it.
  int outOfRange = 1;
  if (!_bFetch(GV_PARSE_NEXT, 1, &outOfRange, 1, nullptr) || outOfRange) return FALSE;
  m_pclCurrentRecord->bCopyCurrentRecordToOriginalRecord();
  m_nDuplicateCount = duplicate;
  bSetStmtOriginalRecord(GV_PARSE_CURRENT);
  return TRUE;
}

BOOL CGVStatement::bAddSavedPosition(int number, CGVPosition* position) {
  if (position == nullptr) return FALSE;
  position->AddRef();
  if (!m_clSavedPositions.bAddElement(reinterpret_cast<void*>(static_cast<intptr_t>(number)), position)) {
    position->nRelease();
    return FALSE;
  }
  return TRUE;
}

CGVPosition* CGVStatement::pclGetSavedPosition(int number) {
  void* value = nullptr;
  if (!m_clSavedPositions.bGetElement(reinterpret_cast<void*>(static_cast<intptr_t>(number)), &value, nullptr))
    return nullptr;
  auto* position = static_cast<CGVPosition*>(value);
  position->AddRef();
  return position;
}

BOOL CGVStatement::bRemoveSavedPosition(int number) {
  CGVPosition* position = pclGetSavedPosition(number);
  if (position == nullptr) return FALSE;
  m_clSavedPositions.bDeleteElement(reinterpret_cast<void*>(static_cast<intptr_t>(number)), nullptr, nullptr);
  position->nRelease();  // the table's
  position->nRelease();  // ours
  return TRUE;
}

void CGVStatement::_InvalidatePositionRowIds() {
  // Every close asks; mostly no position is saved (a walk scans the slots).
  if (m_clSavedPositions.dwGetNumElement() == 0) return;
  unsigned cursor = 0;
  void* value = nullptr;
  while (m_clSavedPositions.bParseTable(&cursor, 0, &value, nullptr))
    static_cast<CGVPosition*>(value)->InvalidateRowID();
}

// ---- Proportional positions ----

BOOL CGVStatement::bZPositionne(unsigned int perMille, eGV_PRECISION, GV_WRITEPARSEFLAGS flags) {
  if (m_pclDataAccess == nullptr) return FALSE;
  int64_t rows = 1;
  if (perMille > 0) {
    long count = 0;
    if (!m_pclDataAccess->bGetNbEnr(&count, 16, GV_WPF_CONTINUE, this, kEveryRow)) return FALSE;
    // In 64 bits: a per-mille value times a large count stays exact.
    rows = static_cast<int64_t>(perMille) * static_cast<int64_t>(count) / 1000;
    if (rows < 1) rows = 1;
  }
  eGV_LOCKTYPE granted{};
  return m_pclDataAccess->bSkipRecord(m_csItemName.pszGet(), GV_PARSE_FIRST, static_cast<long>(rows), 1,
                                      static_cast<eGV_LOCKTYPE>(0), &granted, flags | GV_WPF_TABLE_CACHE);
}

BOOL CGVStatement::bZPositionCourante(int* perMille, eGV_PRECISION) {
  if (perMille == nullptr || m_pclDataAccess == nullptr) return FALSE;
  *perMille = 1;
  int64_t total = 0;
  int64_t position = 0;
  const CGVTableCache* tableCache = m_pclDataAccess->pclGetTableCacheNoRef();
  if (tableCache != nullptr && (m_pclTableCacheIndex != nullptr || tableCache->bIsRecordCache(m_pclRecordCache))) {
    // The browse is the table cache's: its rows are all in memory.
    if (!bCacheCompleted() && !_bCompleteCache()) return FALSE;
    total = m_pclTableCacheIndex != nullptr ? m_pclTableCacheIndex->nGetRecordNbr() : m_pclRecordCache->nGetRecordNbr();
    if (total > 0 && m_eNeedUpdate != GV_PARSENEEDUPDATE_NONE) {
      int exact = 1;
      if (!(m_pclTableCacheIndex != nullptr ? bUpdateParsePositionInCacheIndex(&exact)
                                            : bUpdateParsePositionInRecordCache()))
        return FALSE;
    }
    position = m_pclTableCacheIndex != nullptr ? m_pclTableCacheIndex->nGetPreviousRecordNbr() + 1 : m_llCurrentRow + 1;
  } else {
    long count = 0;
    if (!m_pclDataAccess->bGetNbEnr(&count, 16, GV_WPF_CONTINUE, this, kEveryRow)) return FALSE;
    total = count;
    if (bExistRechercheObject() || m_eNeedUpdate != GV_PARSENEEDUPDATE_NONE || !m_bWindowAtFirstRow) {
      long before = 0;
      if (!m_pclDataAccess->bGetNbEnr(&before, 16, GV_WPF_CONTINUE, this, GV_PARSE_PREVIOUS)) return FALSE;
      position = static_cast<int64_t>(before) + 1;
    } else if (bInvertFetch()) {
      position = total - m_llCurrentRow;
    } else {
      position = m_llCurrentRow + 1;
    }
  }
  if (total > 0) {
    const int64_t scaled = position * 1000;
    *perMille = static_cast<int>(scaled / total + (scaled % total != 0 ? 1 : 0));
  }
  return TRUE;
}

// ---- The position found again in the record cache ----

void CGVStatement::CurrentRecordNotFound(const wchar_t* item, int classNumber, int site) {
  m_bNotFound = 1;
  m_bOutOfRange = 1;
  m_bFound = 0;
  if (m_pclError == nullptr) return;
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, classNumber, site, pclGetConnectionNoRef(), kUserErrorRecordNotFound);
  m_pclError->SetInfoNames(_pszGetLogicalName(), item != nullptr ? item : L"");
  CXYStringConcat<wchar_t> record(256);
  if (m_pclCurrentRecord != nullptr) m_pclCurrentRecord->CurrentRecordToString(&record);
  m_pclError->AddDebugMessage(kMessageRecordAsText);
  m_pclError->AddDebugMessageNoFormat(record.m_nLength != 0 ? record.m_pszBuffer : L"");
}

BOOL CGVStatement::bUpdateParsePositionInRecordCache() {
  while (m_nSavedRecordSlot != -1) {
    if (m_pclDataAccess == nullptr || m_pclRecordCache == nullptr ||
        !m_pclDataAccess->bRestoreOriginalRecordSave(m_nSavedRecordSlot))
      return FALSE;
    const int row = m_pclRecordCache->nGetRecordIndice(m_pclCurrentRecord->pclGetOriginalRecordValue());
    if (row >= 0) {
      m_llCurrentRow = row;
      bSetParseNeedUpdate(GV_PARSENEEDUPDATE_NONE, -1);
      return TRUE;
    }
    if (bCacheCompleted()) {
      CurrentRecordNotFound(m_csItemName.pszGet(), kDebugClassCursor, kSiteRecordNotInCache);
      return FALSE;
    }
    // The record may be among the rows not read yet.
    if (!_bCompleteCache()) return FALSE;
  }
  return TRUE;
}

BOOL CGVStatement::bCanUpdateParse() const {
  if (m_pclDataAccess == nullptr) return TRUE;
  if (m_pclDataAccess->bRequeteSansCorrection()) return FALSE;
  if (!m_pclDataAccess->bIsQuery() || !(m_nCompletionBits & 2)) return TRUE;
  CSQLParserInfo* info = _pclGetParserInfo();
  return info != nullptr && info->piEnumRubriqueClauseOrder(1) != nullptr;
}

BOOL CGVStatement::bIndexCache() const {
  if (m_pclDataAccess == nullptr || !m_pclDataAccess->bIsQuery()) return FALSE;
  return (m_nStoredFlags & GV_WPF_CONTINUE) != 0 || m_pclDataAccess->bRequeteSansCorrection();
}
