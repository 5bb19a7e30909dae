// The data access's re-positioning, key change, counts and proportional
// positions, and its record saves.
#include "access/GVDataAccess.h"

#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTableCache.h"
#include "driver/GVConnectionDescription.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVRecherche.h"

namespace {

// An absolute move among the records that share the current key value.
constexpr eGV_PARSEDIRECTION kAbsolute = static_cast<eGV_PARSEDIRECTION>(4);
// Every record (the count's direction).
constexpr eGV_PARSEDIRECTION kAll = static_cast<eGV_PARSEDIRECTION>(-1);

constexpr int kSiteNoStartedBrowse = 1;
constexpr int kSiteNotInTableCache = 22;
constexpr int kSiteCannotReposition = 28;
// Added to a search region given to _bSetSearchOnRecord: the bound of the
// rows around the record is its whole key.
constexpr int kWholeBound = 0x100;

// The host-layout record of a record value is swapped for another for the
// time of a call, and put back on every path.
class CSwappedRecord {
 public:
  CSwappedRecord(CGVRecordValue* target, const CGVRecordValue* source) : m_pclTarget(target) {
    if (target == nullptr || source == nullptr) return;
    m_pclSaved = target->pclGetClone(CGVRecordValue::COPY_ALL);
    if (m_pclSaved != nullptr) {
      m_pclSaved->AddRef();
      target->bCopyRecordValue(source, CGVRecordValue::COPY_ALL);
    }
  }
  CSwappedRecord(const CSwappedRecord&) = delete;
  CSwappedRecord& operator=(const CSwappedRecord&) = delete;
  ~CSwappedRecord() { Restore(); }
  bool bSwapped() const { return m_pclSaved != nullptr; }
  void Restore() {
    if (m_pclSaved == nullptr) return;
    m_pclTarget->bCopyRecordValue(m_pclSaved, CGVRecordValue::COPY_ALL);
    m_pclSaved->nRelease();
    m_pclSaved = nullptr;
  }
  // The swap stays: nothing is put back.
  void Keep() {
    if (m_pclSaved != nullptr) m_pclSaved->nRelease();
    m_pclSaved = nullptr;
  }

 private:
  CGVRecordValue* m_pclTarget;
  CGVRecordValue* m_pclSaved = nullptr;
};

}  // namespace

// ---- Counts ----

BOOL CGVDataAccess::bZNbEnr(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags) {
  return bGetNbEnr(count, option, flags, m_pclCurrentStatement, kAll);
}

BOOL CGVDataAccess::_bGetNbEnrOptimized(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags,
                                        CGVStatement* statement, eGV_PARSEDIRECTION direction, BOOL* optimized) {
  *optimized = FALSE;
  if ((option & 0x10) == 0) {
    *count = 0;
    *optimized = TRUE;
    return TRUE;
  }
  const CGVRecordCache* full = m_pclTableCache != nullptr ? m_pclTableCache->pclGetFullCacheNoRef() : nullptr;
  if (bRequeteSansCorrection() && full == nullptr) return TRUE;
  if (direction != kAll) return TRUE;
  if (m_pclTableCache != nullptr &&
      (full != nullptr || (m_bQuery && !m_pclConnection->bSupportSubQuery())) && statement != nullptr &&
      ((!statement->bFilterChanged() && !statement->bExistFilter()) || (flags & GV_WPF_CONTINUE) != 0)) {
    *count = static_cast<long>(m_pclTableCache->llGetRecordNbrActive());
    *optimized = TRUE;
    return TRUE;
  }
  if (statement == nullptr) return TRUE;
  const int withFilter = (flags & GV_WPF_CONTINUE) == 0 ? 1 : 0;
  if (statement->bGetNbEnrCurrentParse(count, flags, withFilter)) *optimized = TRUE;
  return TRUE;
}

CGVStatement* CGVDataAccess::_pclGetCounter(CGVStatement* filtered) {
  CGVStatement* counter = _pclGetDefaultStatement();
  if (counter == nullptr) return nullptr;
  // The default statement loses its searches and its filter: those left
  // from an earlier count would restrict this one. (A browse that is the
  // default statement itself has then no filter to give.)
  counter->DesactivateRechercheUserAndInternal();
  counter->_SetFilter(static_cast<CGVFilter*>(nullptr));
  const CHeldRef<CGVFilter> filter(filtered != nullptr ? filtered->pclGetFilter() : nullptr);
  CGVFilter* copy = filter ? filter->pclCloneFilter() : nullptr;
  if (copy != nullptr) {
    copy->AddRef();
    counter->_SetFilter(copy);
    copy->nRelease();
  }
  return counter;
}

BOOL CGVDataAccess::bGetNbEnr(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags, CGVStatement* statement,
                              eGV_PARSEDIRECTION direction) {
  if (count == nullptr) return FALSE;
  BOOL optimized = FALSE;
  if (!_bGetNbEnrOptimized(count, option, flags, statement, direction, &optimized)) return FALSE;
  if (optimized) return TRUE;

  // The browse's own filter is counted when the count goes on from it.
  const bool browsed = statement != nullptr && (flags & GV_WPF_CONTINUE) != 0;
  const int withFilter = browsed ? 0 : 1;
  CGVStatement* counter = _pclGetCounter(browsed ? statement : nullptr);
  if (counter == nullptr) return FALSE;
  BOOL result = FALSE;
  if (direction == kAll) {
    // A query is counted by reading its rows, which pass through the
    // current record: the record is given back as it was.
    const bool reading = m_bQuery && m_pclRecord != nullptr;
    CSwappedRecord keptCurrent(reading ? m_pclRecord->pclGetCurrentRecordValue() : nullptr,
                               reading ? m_pclRecord->pclGetCurrentRecordValue() : nullptr);
    CSwappedRecord keptOriginal(reading ? m_pclRecord->pclGetOriginalRecordValue() : nullptr,
                                reading ? m_pclRecord->pclGetOriginalRecordValue() : nullptr);
    result = counter->bGetNbEnr(count, option, withFilter);
    if (reading) {
      keptCurrent.Restore();
      keptOriginal.Restore();
      m_pclRecord->OnGVZBRecordChanged();
    }
  } else {
    // The records around the current one along the browse item: a search
    // for the current values of that item, from its first or last
    // continuation.
    const wchar_t* name = statement != nullptr ? statement->pszGetItemName() : pszGetBestParseItemName();
    IGVItemDescription* item = piGetItemDescription(name);
    if (item == nullptr) item = piGetBestParseItemDesc();
    if (item != nullptr && m_pclRecord != nullptr) {
      CSwappedRecord swapped(m_pclRecord->pclGetCurrentRecordValue(),
                             statement != nullptr ? statement->pclGetStmtOriginalRecord() : nullptr);
      CGVRecherche* search = counter->pclGetRecherche();
      if (search != nullptr) {
        counter->PrepareInternalSearch();
        search->bRechercheEnreg(m_pclRecord, item, 0, 0, nullptr);
        if (direction == GV_PARSE_NEXT) search->bSetContinueParcours(0);
        if (direction == GV_PARSE_PREVIOUS) search->bSetContinueParcours(1);
        result = counter->bGetNbEnr(count, option, 0);
        search->nRelease();
      }
      if (swapped.bSwapped()) m_pclRecord->OnGVZBRecordChanged();
    }
    if (item != nullptr) item->nExternalRelease();
    counter->DesactivateRechercheUserAndInternal();
  }
  counter->nRelease();
  return result;
}

// The generic data access counts through a browse (1); the MariaDB one
// counts a table with one COUNT query.
BOOL CGVDataAccess::bNbEnrNeedParse(int* needed, const wchar_t*) {
  if (needed != nullptr) *needed = 1;
  return TRUE;
}

// ---- Proportional positions ----

BOOL CGVDataAccess::bZPositionne(const wchar_t* item, unsigned int proportion, eGV_PRECISION precision,
                                 GV_WRITEPARSEFLAGS flags) {
  const CHeldRef<CGVStatement> held(_pclFindStatement(item != nullptr ? item : _pszGetDefaultParseItem()));
  CGVStatement* const statement = held.get();
  if (statement == nullptr) return TRUE;
  BOOL result = statement->bZPositionne(proportion, precision, flags);
  if (result) result = bSetCurrentRecordRead(0);
  return result;
}

BOOL CGVDataAccess::bZPositionCourante(int* proportion, const wchar_t* item, eGV_PRECISION precision) {
  const CHeldRef<CGVStatement> held(_pclFindStatement(item != nullptr ? item : _pszGetDefaultParseItem()));
  CGVStatement* const statement = held.get();
  const BOOL started = statement != nullptr && statement->bParseStarted();
  BOOL result = FALSE;
  if (started) {
    result = statement->bZPositionCourante(proportion, precision);
  } else {
    if (proportion != nullptr) *proportion = -1;
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoStartedBrowse, kUserErrorNoCurrentRecord, item, pszGetLogicalName());
  }
  return result;
}

// ---- Key change ----

BOOL CGVDataAccess::bZChangeCle(const wchar_t* item, GV_WRITEPARSEFLAGS flags) {
  const CHeldRef<CGVStatement> heldLast(_pclGetLastStatement());
  const CHeldRef<CGVStatement> held(
      _pclGetNewItemStatement(item != nullptr ? item : _pszGetDefaultParseItem(), kAbsolute, flags));
  CGVStatement* const last = heldLast.get();
  CGVStatement* const statement = held.get();
  return last != nullptr && statement != nullptr && _bHandOnRecord(last, statement);
}

BOOL CGVDataAccess::_bHandOnRecord(CGVStatement* last, CGVStatement* statement) {
  if (m_nAddedRecordSave != -1) {
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REBUILD, m_nAddedRecordSave);
    bSetCurrentRecordRead(1);
  } else if (last != statement && last->eParseNeedUpdate() != GV_PARSENEEDUPDATE_NONE) {
    // The browse left had not found its record again yet: its save of
    // the record (as written, when a write moved it along that browse's
    // item) stands for the record.
    const int save = last->nGetRecordSaveOfRecord();
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND, save);
    return bRestoreOriginalRecordSave(save) && bCopyOriginalRecordToCurrentRecord();
  } else if (last != statement) {
    const int save = nKeepOriginalRecordSave(nullptr);
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND, save);
  }
  return TRUE;
}

// ---- Re-positioning a browse on the current record ----

BOOL CGVDataAccess::_bUpdateParse(int keep, CGVStatement* statement, int read, eGV_PARSEDIRECTION direction,
                                  long count) {
  if (!statement->bCanUpdateParse() && (statement->nGetStoredFlags() & GV_WPF_NO_CACHE_NO_UNIQUE) != 0) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteCannotReposition, kUserErrorCannotReposition,
                     statement->pszGetItemName());
    return FALSE;
  }
  bRestoreOriginalRecordSave(statement);
  return bGoToOriginalRecord(keep, statement, read, direction, count);
}

BOOL CGVDataAccess::bGoToOriginalRecord(int keep, CGVStatement* statement, int read, eGV_PARSEDIRECTION direction,
                                        long count) {
  IGVItemDescription* item = piGetItemDescription(statement->pszGetItemName());
  if (item == nullptr) return TRUE;
  const BOOL result = _bGoToOriginalRecord(keep, statement, item, read, direction, count);
  item->nExternalRelease();
  return result;
}

BOOL CGVDataAccess::_bGoToOriginalRecord(int keep, CGVStatement* statement, IGVItemDescription* item, int read,
                                         eGV_PARSEDIRECTION direction, long count) {
  if (m_pclRecord == nullptr) return FALSE;
  CGVRecordValue* current = m_pclRecord->pclGetCurrentRecordValue();
  CGVRecordValue* original = m_pclRecord->pclGetOriginalRecordValue();
  // Both buffers are kept; the current one takes the original values.
  CSwappedRecord keptOriginal(original, original);
  CSwappedRecord keptCurrent(current, original);
  m_pclRecord->OnGVZBRecordChanged();
  const BOOL positioned = _bGoToCurrentRecord(statement, item, read, direction, count);
  int out = 1;
  statement->ZEndehors(&out);
  if (!positioned || keep || out) {
    keptCurrent.Restore();
    keptOriginal.Restore();
    m_pclRecord->OnGVZBRecordChanged();
    if (!positioned || out)
      statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REFIND, nKeepOriginalPlaceSave(nullptr));
  } else {
    keptCurrent.Keep();
    keptOriginal.Keep();
  }
  return positioned;
}

BOOL CGVDataAccess::bGoToStmtOriginalRecord(int keep, CGVStatement* statement, int read,
                                            eGV_PARSEDIRECTION direction, long count) {
  if (m_pclRecord == nullptr) return FALSE;
  CSwappedRecord swapped(m_pclRecord->pclGetOriginalRecordValue(), statement->pclGetStmtOriginalRecord());
  const BOOL positioned = bGoToOriginalRecord(keep, statement, read, direction, count);
  int out = 1;
  statement->ZEndehors(&out);
  if (positioned && !keep && !out) swapped.Keep();
  return positioned;
}

BOOL CGVDataAccess::_bGoToCurrentRecord(CGVStatement* statement, IGVItemDescription* item, int read,
                                        eGV_PARSEDIRECTION direction, long count) {
  const long duplicateIndex = m_pclRecord->nGetDuplicateCount();
  // Records that share the key value are counted unless the best browse
  // item is unique and the record has its value (every part of it: rows
  // may share a unique key with a NULL part).
  bool duplicates = true;
  IGVItemDescription* best = piGetBestParseItemDesc();
  if (best != nullptr) {
    CGVColumn* column = best->bUnique() ? m_pclRecord->pclGetColumnNoRef(best) : nullptr;
    if (column != nullptr && column->bValueDefined()) duplicates = false;
    CGVRefArray<CGVColumn>* components = column != nullptr ? column->pclGetTabComponent() : nullptr;
    for (int i = 0; components != nullptr && i < components->nGetNbElement(); ++i)
      if (!components->tGetAt(i)->bValueDefined()) duplicates = true;
    best->nExternalRelease();
  }
  CGVRecherche* search = statement->pclGetRecherche();
  if (search == nullptr) return FALSE;
  statement->PrepareInternalSearch();
  BOOL result = duplicates ? _bGotoCurrentRecord_DuplicateProcess(duplicateIndex, &direction, &count) : TRUE;
  const bool forward = direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT;
  const bool backward = direction == GV_PARSE_LAST || direction == GV_PARSE_PREVIOUS;
  const bool firstWindow = statement->bFetchingNextBlock() == 0;
  if (firstWindow) {
    statement->ForgetRuns();
    // A browse placed again while the host's search is in force reads the
    // search's regions from its record on, in the order of the move: the
    // rows before the matches, the matches, the rows after them.
    CGVStatement::eSEARCHREGION region = CGVStatement::kRegionNone;
    if (statement->bSearchHasRegions() && (forward || backward))
      region = forward ? CGVStatement::kRegionBefore : CGVStatement::kRegionAfter;
    statement->SetSearchRegion(region);
  }
  // A later window of the matches starts from one of them: its bound is the
  // completion of the order alone. A window that enters a region starts
  // from a row outside it (the record placed again, the last row of the
  // region before): the whole bound.
  bool entering = firstWindow || statement->bOpeningRegion();
  // The rows the move has still to go: a region that runs out of rows past
  // the record took its own on the way.
  long left = count;
  while (result) {
    // Place: the search on the record, bounded for its region.
    const CGVStatement::eSEARCHREGION region = statement->eGetSearchRegion();
    result = _bSetSearchOnRecord(statement, search, item, entering ? region | kWholeBound : region);
    if (!result) break;
    // Fetch: the rows from the record on, in the order of the move.
    int out = 0;
    result = _bFetchFromRecord(statement, search, item->pszGetName(), direction, left, read, firstWindow, &out);
    if (!result || !(forward || backward)) break;
    // Next region: where a region without rows past the record sends the
    // move, from the same record.
    const int next = _nNextRegionFromRecord(statement, item, region, direction, firstWindow, out, &left, &result);
    if (!result || next == CGVStatement::kRegionNone) break;
    statement->SetSearchRegion(static_cast<CGVStatement::eSEARCHREGION>(next));
    entering = true;
  }
  statement->AnnuleRecherche();
  search->nRelease();
  return result;
}

BOOL CGVDataAccess::_bFetchFromRecord(CGVStatement* statement, CGVRecherche* search, const wchar_t* name,
                                      eGV_PARSEDIRECTION direction, long count, int read, bool firstWindow,
                                      int* out) {
  const GV_WRITEPARSEFLAGS flags = statement->nGetStoredFlags() | GV_WPF_STOP_AFTER_MATCHES;
  const eGV_LOCKTYPE noLock = static_cast<eGV_LOCKTYPE>(0);
  BOOL result;
  *out = 0;
  if (direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT) {
    search->bSetContinueParcours(0);
    result = _bFetch(statement, name, GV_PARSE_FIRST, count, read, noLock, nullptr, flags, 1);
    if (firstWindow) statement->SetRowsAtHand(CGVStatement::kRowsAfterRecord);
  } else if (direction == GV_PARSE_LAST || direction == GV_PARSE_PREVIOUS) {
    search->bSetContinueParcours(1);
    result = _bFetch(statement, name, GV_PARSE_LAST, count, read, noLock, nullptr, flags, 1);
    if (firstWindow) statement->SetRowsAtHand(CGVStatement::kRowsBeforeRecord);
  } else {
    result = _bFetch(statement, name, GV_PARSE_FIRST, count != 0 ? count : 1, read, noLock, nullptr, flags, 1);
    if (result) statement->ZEndehors(out);
    if (result && *out) {
      statement->CurrentRecordNotFound(name, 3, 23);
      result = FALSE;
    }
    return result;
  }
  if (result) statement->ZEndehors(out);
  return result;
}

int CGVDataAccess::_nNextRegionFromRecord(CGVStatement* statement, IGVItemDescription* item, int at,
                                          eGV_PARSEDIRECTION direction, bool firstWindow, int out, long* left,
                                          BOOL* result) {
  const bool forward = direction == GV_PARSE_FIRST || direction == GV_PARSE_NEXT;
  const auto region = static_cast<CGVStatement::eSEARCHREGION>(at);
  const CGVStatement::eSEARCHREGION following = statement->eFollowingRegion(region, direction);
  if (out && *left > 1 && region != CGVStatement::kRegionNone) {
    long rows = 0;
    *result = _bCountInRegion(statement, item, region, forward ? 0 : 1, &rows);
    if (!*result) return CGVStatement::kRegionNone;
    *left = *left > rows + 1 ? *left - rows : 1;
  }
  if (out && firstWindow && region == CGVStatement::kRegionMatches && following == CGVStatement::kRegionNone) {
    // A search that stops after its matches, none past the record: the
    // browse ends there, unless the record itself stands past them (a
    // row the browse left the search for), whose region goes on.
    const CGVStatement::eSEARCHREGION past = forward ? CGVStatement::kRegionAfter : CGVStatement::kRegionBefore;
    long inside = 0;
    *result = _bCountInRegion(statement, item, past, -1, &inside);
    return *result && inside > 0 ? past : CGVStatement::kRegionNone;
  }
  return out && region != CGVStatement::kRegionNone ? following : CGVStatement::kRegionNone;
}

// `region` with kWholeBound added: the record may stand outside the
// region, the rows around it are bounded by its whole key.
BOOL CGVDataAccess::_bSetSearchOnRecord(CGVStatement* statement, CGVRecherche* search, IGVItemDescription* item,
                                        int region) {
  const bool whole = (region & kWholeBound) != 0;
  region &= ~kWholeBound;
  if (region == CGVStatement::kRegionNone) return search->bRechercheEnreg(m_pclRecord, item, 0, 0, nullptr);
  const CGVUserSearch& sought = statement->clGetUserSearch();
  const bool generic = (sought.nGetOptions() & CGVUserSearch::OPT_GENERIC) != 0;
  // The matches of an exact search on a one-column browse item share its
  // value by the server's rule: the rows after (or before) the record
  // among them are bounded by the columns that complete the order alone, a
  // range of the key's index from the record (the item's own bound would
  // make the server read the matches before the record again). A composite
  // key's matches are bounded by the record's whole key: the parts past
  // those sought differ among them.
  CGVRefArray<CGVColumn> completion{4};
  CGVColumn* own = m_pclRecord->pclGetColumnNoRef(item);
  if (region == CGVStatement::kRegionMatches && !whole && !generic && own != nullptr && !own->bUnique() &&
      !item->bIsComposedKey() && !item->bGetDescendant(-1) && statement->bSearchHasRegions()) {
    // (In the order of the index the browse reads; where that index holds
    // one of them the other way, the whole bound.)
    const CGVRecord::SGVBrowseCompletion& order = m_pclRecord->GetBrowseCompletion(own);
    bool turned = false;
    for (const CGVRecord::SGVOrderPart& part : order.parts) turned = turned || part.turned;
    for (size_t i = 0; !turned && i < order.parts.size(); ++i) {
      CGVColumn* column = order.parts[i].column;
      if (!completion.Ajoute(&column)) return FALSE;
      column->AddRef();
    }
  }
  if (!search->bRechercheEnreg(m_pclRecord, item, 0, 0, completion.nGetNbElement() > 0 ? &completion : nullptr))
    return FALSE;
  return _bAddRegionCondition(statement, search, region);
}

BOOL CGVDataAccess::_bAddRegionCondition(CGVStatement* statement, CGVRecherche* search, int region) {
  const CGVUserSearch& sought = statement->clGetUserSearch();
  const bool generic = (sought.nGetOptions() & CGVUserSearch::OPT_GENERIC) != 0;
  // The region's own condition, as the host's search writes it.
  CGVRecherche* regions = statement->pclAllocRecherche(m_pclError);
  if (regions == nullptr) return FALSE;
  regions->AddRef();
  const CHeldRef<CGVRecherche> held(regions);
  if (!regions->bSetRecherche(m_pclRecord, sought.piGetItemNoRef(), &sought.GetValue(), GV_PARSE_FIRST,
                              generic ? 0 : 1, 0))
    return FALSE;
  if (regions->eGetState() == CGVRecherche::STATE_INACTIVE) return TRUE;
  const CGVRecherche::eTREE tree = region == CGVStatement::kRegionMatches ? CGVRecherche::kMatchTree
                                   : region == CGVStatement::kRegionAfter ? CGVRecherche::kAfterTree
                                                                          : CGVRecherche::kBeforeTree;
  return search->bAddSearchTree(*regions, tree);
}

BOOL CGVDataAccess::_bCountInRegion(CGVStatement* statement, IGVItemDescription* item, int region,
                                    int continuation, long* count) {
  *count = 0;
  // Counted by the server on the default statement, under the browse's
  // filter.
  CGVStatement* counter = _pclGetCounter(statement->bExistFilter() ? statement : nullptr);
  if (counter == nullptr) return FALSE;
  const CHeldRef<CGVStatement> heldCounter(counter);
  const CHeldRef<CGVRecherche> search(counter->pclGetRecherche());
  if (!search) return FALSE;
  counter->PrepareInternalSearch();
  BOOL result = search->bRechercheEnreg(m_pclRecord, item, 0, continuation < 0 ? 1 : 0, nullptr) &&
                _bAddRegionCondition(statement, search.get(), region);
  if (result && continuation >= 0) search->bSetContinueParcours(static_cast<eGV_PARSEDIRECTION>(continuation));
  if (result) result = counter->bGetNbEnr(count, 0x10, 0);
  counter->DesactivateRechercheUserAndInternal();
  counter->_SetFilter(static_cast<CGVFilter*>(nullptr));
  return result;
}

BOOL CGVDataAccess::_bGotoCurrentRecord_DuplicateProcess(long duplicateIndex, eGV_PARSEDIRECTION* direction,
                                                         long* count) {
  long total = 0;
  if (!bGetNbEnr(&total, 0x10, 0, nullptr, kAbsolute)) return FALSE;
  const long f = duplicateIndex + 1;
  switch (static_cast<int>(*direction)) {
    case GV_PARSE_PREVIOUS:
      if (*count < f && *count < total) {
        *direction = kAbsolute;
        *count = f - *count;
      } else {
        *count -= duplicateIndex;
      }
      break;
    case static_cast<int>(kAbsolute):
      if (total < f) {
        if (total >= 1) *count = total;
      } else {
        *count = f;
      }
      break;
    case GV_PARSE_NEXT:
      if (total >= *count + f) {
        *direction = kAbsolute;
        *count += f;
      } else if (total >= f) {
        *count = *count + f - total;
      }
      break;
    default:
      break;
  }
  return TRUE;
}

BOOL CGVDataAccess::_bRelanceParcoursSurErreur(CGVStatement* statement, const wchar_t*,
                                               eGV_PARSEDIRECTION direction, eGV_LOCKTYPE, eGV_LOCKTYPE*,
                                               GV_WRITEPARSEFLAGS flags) {
  statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REBUILD, nKeepOriginalRecordSave(statement));
  if (m_bQuery) {
    // A query's browse starts again under the flags of the read that
    // failed; one that goes on through the table cache needs one.
    statement->SetStoredFlags(flags);
    if ((flags & GV_WPF_CONTINUE) != 0 && m_pclTableCache == nullptr && !_bCreateNewTableCache(statement))
      return FALSE;
  }
  BOOL result = TRUE;
  if (direction != kAbsolute) result = _bUpdateParse(0, statement, 1, direction, 1);
  statement->SetEndReached(0);
  return result;
}

BOOL CGVDataAccess::_bUpdateCurrentParsePosition(int keep, CGVStatement* statement) {
  if (m_pclTableCache != nullptr) {
    int exact = 0;
    if (!statement->bUpdateParsePositionInCacheIndex(&exact)) return FALSE;
    if (exact) return TRUE;
    statement->CurrentRecordNotFound(statement->pszGetItemName(), kDebugClassDataAccess, kSiteNotInTableCache);
    return FALSE;
  }
  return _bUpdateParse(keep, statement, 1, kAbsolute, 0);
}

// ---- Record saves ----

void CGVDataAccess::AddRefRecordSave(int save) {
  if (m_pclRecordSaves != nullptr && save >= 0 && save < m_pclRecordSaves->nGetRecordNbr())
    m_pclRecordSaves->AddRefRecordSave(save);
}

int CGVDataAccess::nReleaseRecordSave(int save) {
  if (m_pclRecordSaves == nullptr || save < 0 || save >= m_pclRecordSaves->nGetRecordNbr()) return 0;
  return m_pclRecordSaves->nReleaseRecordSave(save);
}

int CGVDataAccess::nKeepCurrentRecordSave() {
  return m_pclRecord != nullptr ? _nKeepRecordSave(m_pclRecord->pclGetCurrentRecordValue()) : -1;
}

int CGVDataAccess::nFindCurrentRecordSave() {
  if (m_pclRecordSaves == nullptr || m_pclRecord == nullptr) return -1;
  const CGVRecordValue* value = m_pclRecord->pclGetCurrentRecordValue();
  if (value == nullptr || value->pclGetGVZBRecord() == nullptr) return -1;
  return m_pclRecordSaves->nGetRecordIndice(value);
}

int CGVDataAccess::_nKeepRecordSave(const CGVRecordValue* value) {
  if (m_pclRecordSaves == nullptr || value == nullptr || value->pclGetGVZBRecord() == nullptr) return -1;
  return m_pclRecordSaves->nKeepRecordSave(value);
}

int CGVDataAccess::nKeepOriginalRecordSave(CGVStatement* statement, int apart) {
  const CGVRecordValue* value = nullptr;
  if (statement != nullptr) {
    value = statement->pclGetStmtOriginalRecord();
  } else if (m_pclRecord != nullptr) {
    value = m_pclRecord->pclGetOriginalRecordValue();
  }
  if (apart == -1) return _nKeepRecordSave(value);
  if (m_pclRecordSaves == nullptr || value == nullptr || value->pclGetGVZBRecord() == nullptr) return -1;
  return m_pclRecordSaves->nKeepRecordSaveApart(value, apart);
}

int CGVDataAccess::nKeepOriginalPlaceSave(CGVStatement* statement) {
  const CGVRecordValue* value = nullptr;
  if (statement != nullptr) {
    value = statement->pclGetStmtOriginalRecord();
  } else if (m_pclRecord != nullptr) {
    value = m_pclRecord->pclGetOriginalRecordValue();
  }
  if (m_pclRecordSaves == nullptr || value == nullptr || value->pclGetGVZBRecord() == nullptr) return -1;
  return m_pclRecordSaves->nKeepPlaceSave(value);
}

BOOL CGVDataAccess::bCopySaveToRecord(int save, CGVRecordValue* value) {
  if (m_pclRecordSaves == nullptr || value == nullptr || save < 0 || save >= m_pclRecordSaves->nGetRecordNbr())
    return FALSE;
  return m_pclRecordSaves->bGetAt(value, static_cast<unsigned>(save)) ? TRUE : FALSE;
}

BOOL CGVDataAccess::bRestoreOriginalRecordSave(int save) {
  return m_pclRecord != nullptr && bCopySaveToRecord(save, m_pclRecord->pclGetOriginalRecordValue());
}

BOOL CGVDataAccess::bRestoreOriginalRecordSave(CGVStatement* statement) {
  return statement != nullptr && bRestoreOriginalRecordSave(statement->nGetRecordSaveID());
}

BOOL CGVDataAccess::bCopyOriginalRecordToCurrentRecord() {
  if (m_pclRecord == nullptr) return FALSE;
  if (m_pclRecord->pclGetCurrentRecordValue() != nullptr)
    m_pclRecord->pclGetCurrentRecordValue()->SetState(GV_RECORDSTATE_NONE);
  return m_pclRecord->bCopyOriginalRecordToCurrentRecord();
}

BOOL CGVDataAccess::bRecordDeleted(int save) {
  if (m_pclRecordSaves == nullptr || save < 0 || save >= m_pclRecordSaves->nGetRecordNbr()) return FALSE;
  return m_pclRecordSaves->_bRecordDeleted(save) ? TRUE : FALSE;
}

