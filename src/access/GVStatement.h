// The cursor behind one browse or query of a data access.
//
// A data access keeps one statement per browse item (the default item under
// the empty name) and runs every read, count and write through one. The
// statement builds its SQL into a command (SELECT over the table or over the
// host's parsed query, COUNT, INSERT, UPDATE, DELETE, CREATE and DROP
// TABLE), runs it through its SQL statement, moves through the result in the
// four browse directions (with or without its record cache), reads the
// following window of rows when the result was cut at its row limit, fills
// the data access's current record, skips rows deleted and shows rows
// modified through this program since the result was read, counts rows and
// reads single values. It also keeps what makes a browse consistent for the
// host: the re-read cause and the record save of its kept position, its key
// search, the host's user search, its filter and its saved positions.
//
// Every SQL text is the server's dialect; values go into the command as
// parameters, written as literals only when the command formats its text.
//
// The command's inverted flag says that the rows of the SQL result come in
// the reverse of the browse order: a move then swaps first with last and
// next with previous.
//
// Row numbers: the SQL statement counts its rows from 0; the statement's
// current row is the window offset plus that number, so that the rows of
// every window keep one numbering in the record cache.
//
// Ownership: counted by CInterf. References held: the error object, the SQL
// statement, the description (external), the command, the current record,
// the statement original record, the best column, the filter, the search,
// the record cache, the table cache index, each saved position and each
// record-save slot it names (through the data access). The data access owns
// the statement and is not counted.
//
// Concurrency: none of its own; statements are used under the process-wide
// lock, except the waits on the server, which the SQL statement runs under
// the connection's own lock.
#pragma once

#include <ov/GVParseDirection.h>
#include <ov/GVWriteParseFlags.h>

#include <cstdint>
#include <string>
#include <vector>

#include "access/GVRecordProbe.h"
#include "driver/Interf.h"
#include "runtime/HashTableBounce.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"
#include "sql/GVCommand.h"
#include "sql/GVFilterSave.h"
#include "sql/GVUserSearch.h"

class CAny;
class CGVColumn;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVDataAccess;
class CGVDataSourceDescription;
class CGVError;
class CGVFilter;
class CGVItemDescription;
class CGVPosition;
class CGVRecherche;
class CGVRecord;
class CGVRecordCache;
class CGVRecordId;
class CGVRecordValue;
class CGVStatementSQL;
class CGVTableCacheIndex;
class CGVZBRecord;
class CColumnList;
struct SGVFillStep;
class CSQLParserInfo;
class IGVDataSourceDescription;
class IGVItemDescription;
class ISQLParserInformation;
template <typename T>
class CXYString;
template <typename T>
class CXYStringConcat;

enum eGV_ERRORTYPE : int;

enum eGV_LOCKTYPE : int;
enum eGV_PRECISION : int;

// How a statement's command is run: 1 directly, 3 a query the host
// prepared. Both run the same way: there is no server-side prepare.
enum eGV_ST_PREPARE : int {
  GV_ST_PREPARE_NONE = 0,
  GV_ST_PREPARE_DIRECT = 1,
  GV_ST_PREPARE_PREPARED = 3,
};

// Why a statement must be brought up to date before its next move.
enum ePARSENEEDUPDATECAUSE : int {
  GV_PARSENEEDUPDATE_NONE = 0,
  GV_PARSENEEDUPDATE_REBUILD = 1,  // build and run the result again
  GV_PARSENEEDUPDATE_REFIND = 2,   // find the kept record again first
};

// The option of keeping or returning to a position: bit 0 also restores
// the position's filter.
enum eGVPOSITION : int {
  GV_POSITION_NONE = 0,
  GV_POSITION_WITH_FILTER = 1,
};

// The direction of a move on the current row only.
inline constexpr int GV_PARSE_CURRENT = 4;

class CGVStatement : public CInterf {
 public:
  // Record-save table entries.
  static constexpr uint32_t kNoRecordSave = 0xFFFFFFFFu;
  static constexpr uint32_t kRowDeleted = 0xFFFFFFFEu;

  // Keeps the data access (not counted), its description and current
  // record; with an error object, takes a reference on it and makes the SQL
  // statement at once (out of memory recorded on the error).
  CGVStatement(CGVDataAccess* dataAccess, CGVError* error);
  ~CGVStatement() override;

  // ---- Virtual operations, in slot order (3 to 56) ----
  virtual void ResetQuery();                                                                      // 3
  virtual void Close();                                                                           // 4
  virtual BOOL bExecute(GV_WRITEPARSEFLAGS flags, eGV_ST_PREPARE prepare);                        // 5
  virtual BOOL bExecuteDirectNewCommand(CGVCommand* command, GV_WRITEPARSEFLAGS flags,
                                        eGV_ST_PREPARE prepare);                                  // 6
  virtual BOOL bExecuteDirect(GV_WRITEPARSEFLAGS flags, eGV_ST_PREPARE prepare);                  // 7
  virtual BOOL bExecuteAndFetch(CAny* values, int n, eGV_ST_PREPARE prepare);                     // 8
  virtual BOOL bGetRequestedValue(CAny* value);                                                   // 9
  virtual BOOL bGetResultValue(CAny* value, unsigned int column);                                 // 10
  virtual BOOL bGetSQLColumnValue(CGVConvertVariant* value, unsigned int column);                 // 11
  virtual BOOL bGetSQLColumnValue(CAny* value, unsigned int column);                              // 12
  virtual BOOL bBuildQuerySELECT(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                 int ascending, CGVCommand* condition);                           // 13
  virtual BOOL bGetClauseWHERE(CGVCommand* command);                                              // 14
  virtual BOOL bBuildQueryCREATE(CGVCommand* command);                                            // 15
  virtual BOOL bZAjoute(unsigned int flags, eGV_LOCKTYPE lock);                                   // 16
  virtual BOOL bBuildQueryINSERT(CGVCommand* command, GV_WRITEPARSEFLAGS flags);                  // 17
  virtual BOOL bZModifie(long record, unsigned int flags, eGV_LOCKTYPE lock);                     // 18
  virtual BOOL bBuildQueryUPDATE(CGVCommand* command, GV_WRITEPARSEFLAGS flags);                  // 19
  virtual BOOL bZSupprime(long record, eGV_LOCKTYPE lock);                                        // 20
  virtual BOOL bBuildQueryDELETE(CGVCommand* command, GV_WRITEPARSEFLAGS flags);                  // 21
  virtual void OnNotifyOperation(eGVQUERYTYPE kind, int n, CGVStatement* writer, GV_WRITEPARSEFLAGS flags,
                                 CGVRecordValue* oldValue);                                       // 22
  virtual BOOL bUpdateRecordAfterInsert(eGVQUERYTYPE kind, int flags);                            // 23
  virtual BOOL bUpdateRecordAfterUpdate(eGVQUERYTYPE kind, int flags);                            // 24
  virtual BOOL bSetLockType(eGV_LOCKTYPE lock);                                                   // 25
  virtual BOOL bCanFetchBackward();                                                               // 26
  virtual BOOL bGetNbEnr(long* count, unsigned int flags, int withFilter);                        // 27
  virtual BOOL bGetNbEnrCurrentParse(long* count, unsigned int flags, int withFilter);            // 28
  virtual BOOL bGetBLOB(IGVItemDescription* item, CAny* value);                                   // 29
  virtual BOOL bExtraitMemo(IGVItemDescription* item, const wchar_t* path);                       // 30
  virtual BOOL bGetPosition(CGVPosition* position, eGVPOSITION option);                           // 31
  virtual BOOL bSetPosition(CGVPosition* position, eGVPOSITION option);                           // 32
  virtual void DesactivateRecherche();                                                            // 33
  virtual CGVRecherche* pclAllocRecherche(CGVError* error);                                       // 34
  virtual CGVFilter* pclAllocFilter(CGVError* error);                                             // 35
  virtual BOOL bDefaultParseNeedRecordCache();                                                    // 36
  virtual BOOL _bGetQueryStructure(CGVDataSourceDescription* description, int skip);              // 37
  virtual BOOL _bPrepare();                                                                       // 38
  virtual BOOL _bExecutePreparedQuery(GV_WRITEPARSEFLAGS flags);                                  // 39
  virtual BOOL _vbGetQueryResult(CAny* values, unsigned int n);                                   // 40
  virtual BOOL _vbGetNativeDataType(CGVColumn* column, CXYString<wchar_t>* text);                 // 41
  virtual BOOL _vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text);               // 42
  virtual BOOL _vbGetNativeDefault(CGVColumn* column, CXYString<wchar_t>* text);                  // 43
  virtual BOOL _vbGetNativeColExpression(CGVColumn* column, CXYString<wchar_t>* text, int* omitType);  // 44
  virtual void _FormatItemORDERBY(const CGVColumn* column, CSQLParserInfo* info, int byName, CTString* out,
                                  int* ascending);                                                // 45
  virtual BOOL _bAddClauseReturning(eGVQUERYTYPE kind, int flags);                                // 46
  virtual BOOL _bAddColumnValue(CGVCommand* command, CGVColumn* column, eGVQUERYTYPE kind,
                                unsigned int flags);                                              // 47
  virtual BOOL _bFetch(eGV_PARSEDIRECTION direction, int read, int* outOfRange, long count, long* moved);  // 48
  virtual BOOL _bBuildQueryCOUNT(CGVCommand* command, unsigned int flags, int noCondition);        // 49
  virtual BOOL _bUpdateGVRecord(eGV_PARSEDIRECTION direction);                                    // 50
  virtual BOOL _bUpdateGVRecordFromDB();                                                          // 51
  virtual BOOL _bSetPositionParametersEx(CGVPosition* position);                                  // 52
  virtual BOOL _bGoToRowId(int row, CGVPosition* position);                                       // 53
  virtual void _RestaureRecordFromCache(int row);                                                 // 54
  virtual void _SetBestCacheMethod();                                                             // 55
  virtual BOOL _bCreateTableCacheIndex();                                                         // 56

  // ---- Building ----
  // Resets, adopts the command with the kind and builds it: 1 SELECT, 2
  // UPDATE, 3 INSERT, 4 DELETE, 5 DELETE ALL, 6 CREATE, 9 DROP TABLE.
  BOOL bBuildQuery(eGVQUERYTYPE kind, CGVCommand* command, GV_WRITEPARSEFLAGS flags);
  BOOL bBuildQueryDELETEALL(CGVCommand* command);
  BOOL bBuildQueryDROPTABLE(CGVCommand* command);
  // Replaces in `text` every typeName(n) whose n is above maxLength by the
  // replacement into `out`; 1 when one was replaced, else 0 and `out`
  // empty. Uses no statement state.
  static BOOL bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* out, const wchar_t* text,
                                                 const wchar_t* typeName, int maxLength,
                                                 const wchar_t* replacement);
  void _SetQuery(CGVCommand* command);
  // A key search asked again with only its value changed: the SELECT this
  // statement last ran for it, when building it anew would give the same
  // command but for the value (an exact search for an integer on an integer
  // key or a search for the beginning of a text on a text key, the same
  // trees, no filter, a SELECT of the kept shape). The statement is then
  // closed as a new build closes it and the command (held for the caller)
  // takes the new value, its row limit and start offset back to a new
  // command's; null otherwise (nothing changed).
  CGVCommand* pclGetKeySearchAgain(GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending);
  void SetDataSource(IGVDataSourceDescription* description);
  IGVDataSourceDescription* piGetDataSourceNoRef() const { return m_piDescription; }
  BOOL bGetQueryStructure(CGVDataSourceDescription* description);
  eGVQUERYTYPE eGetQueryType() const;
  BOOL bInvertFetch() const;
  IGVItemDescription* _pclGetItem(const wchar_t* name) const;
  const wchar_t* pszGetTableName() const;
  CGVConnectionDescription* pclGetConnectionNoRef() const;
  unsigned int nGetBindDefineFlag() const;

  // ---- Running and fetching ----
  void ResetStatement() { ResetQuery(); }
  BOOL bPrepare(CGVCommand* command, GV_WRITEPARSEFLAGS flags);
  BOOL bExecutePreparedQuery(GV_WRITEPARSEFLAGS flags, int refreshParameters);
  // The browse move: `count` rows in the direction (first and last from
  // the ends); the row found fills the data access's current record.
  BOOL bFetch(eGV_PARSEDIRECTION direction, int read, long count, long* moved = nullptr);
  // A move of one row, next or previous, that bFetchPlainStep can make: the
  // browse started and up to date (no re-read cause, no end reached, the
  // filter it started with), no record cache, table cache index or row
  // marks (rows modified or deleted through this program), and the row it
  // goes to inside the SQL statement's result at hand. Changes nothing.
  BOOL bPlainStepAtHand(eGV_PARSEDIRECTION direction);
  // REQUIRES: bPlainStepAtHand(direction). What bFetch(direction, read, 1,
  // moved) does then (the same answer, state and record), without the
  // choices only other moves need: one row along the result, filled from
  // the server's values.
  BOOL bFetchPlainStep(eGV_PARSEDIRECTION direction, int read, long* moved);
  BOOL bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CAny* values, int max);
  // Reads the row last read again from the server.
  BOOL bMove(long unused, int read);
  // After an add or a modification the server ran: the values of the
  // columns it computes itself (VIRTUAL or STORED generated columns, which
  // the write never sends) are read back into the current record from the
  // row it now holds, found by the record's values as written. Without
  // such a column nothing is read; a row not found leaves the record as
  // written.
  BOOL bReadComputedColumns();
  void EnableCache(int on);
  void EmptyCache();
  BOOL bCacheEnabled() const;
  BOOL bCacheCompleted() const;
  void _SetRecordCache(CGVRecordCache* cache);
  CGVRecordCache* pclGetRecordCacheNoRef() const { return m_pclRecordCache; }
  // The command's dump (its text and parameter values) first among the
  // debug texts of the statement's error object.
  void _DumpQuery(CGVCommand* command);
  void _SetCurrentRecord(long row);
  void _SetZEndehors(int outOfRange) { m_bOutOfRange = outOfRange; }
  void _SetZTrouve(int found) { m_bFound = found; }
  void ZEndehors(int* outOfRange) const { *outOfRange = m_bOutOfRange; }
  void EvalZTrouve(int* found, int* inRange) const;
  long nGetCurrentRecord() const { return static_cast<long>(m_llCurrentRow); }
  uint64_t nGetRowMaxLen() const;
  // The statement's original record becomes a copy of the current record
  // (or, re-reading the current row, its kept save stays the one). Sets
  // *copied (when given) to whether such a copy was made.
  BOOL bSetStmtOriginalRecord(int direction, bool* copied = nullptr);
  // The record at hand read again from the server: the row the statement
  // stands on takes it (GVStatementPositions.cpp).
  void OnRecordReread();
  // A further move past the end answers at once; cleared by an execution.
  BOOL bEndReached() const { return m_bEndReached; }
  void SetEndReached(int reached) { m_bEndReached = reached; }

  // ---- Re-read marks and the kept record ----
  BOOL bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE cause, int slot);
  BOOL bSetParseNeedUpdate(ePARSENEEDUPDATECAUSE cause);
  ePARSENEEDUPDATECAUSE eParseNeedUpdate() const { return m_eNeedUpdate; }
  // The save the browse is found again from (its place), -1 for none.
  int nGetRecordSaveID() const { return m_nSavedRecordSlot; }
  // The save that holds the record itself, for what stands for it (a
  // position saved, a key change): the record as written when a write
  // moved it along the statement's item, else the save of its place.
  int nGetRecordSaveOfRecord() const {
    return m_nWrittenRecordSlot != -1 ? m_nWrittenRecordSlot : m_nSavedRecordSlot;
  }
  CGVRecordValue* pclGetStmtOriginalRecord();
  BOOL bEqualStmtOriginalRecordId(CGVRecordId* id);
  BOOL bCopyOriginalRecordToCurrentRecord();
  BOOL bUpdateChangedTypeInCurrentRecord();
  void SetCurrentRecord(CGVRecord* record);
  CGVColumn* _pclUnsafeGetBestColumn();

  // ---- Searches and filters ----
  CGVRecherche* pclGetRecherche();
  BOOL bExistRechercheObject() const;
  // The host searched on this statement (bSetUserSearch) and did not
  // cancel it.
  BOOL bExistUserSearch() const { return m_clUserSearch.piGetItemNoRef() != nullptr; }
  BOOL _bSetRecherche(IGVItemDescription* item, const CAny* value, eGV_PARSEDIRECTION direction, int generic);
  BOOL bSetUserSearch(const wchar_t* item, const CAny* value, eGV_PARSEDIRECTION direction, int generic);
  // The same on the item already found by its name `item` on this
  // statement's description (piGetDataSourceNoRef), by a caller that looked
  // it up itself; null: no such item, user error 6 naming `item`, and false.
  BOOL bSetUserSearchOn(IGVItemDescription* found, const wchar_t* item, const CAny* value,
                        eGV_PARSEDIRECTION direction, int generic);
  void AnnuleRecherche();
  void AnnuleRechercheUser();
  void DesactivateRechercheUserAndInternal();
  void PrepareInternalSearch() { m_bInternalSearchPrepared = 1; }
  // The host's search (its item null when there is none).
  const CGVUserSearch& clGetUserSearch() const { return m_clUserSearch; }
  // Where the rows of the window being read stand against the host's
  // search's matches, in the browse item's order, when the server's
  // conditions chose them (m_eSearchRegion): before the matches, the
  // matches, after them; kRegionNone when no such condition did.
  enum eSEARCHREGION : int { kRegionNone = 0, kRegionBefore = 1, kRegionMatches = 2, kRegionAfter = 3 };
  eSEARCHREGION eGetSearchRegion() const { return m_eSearchRegion; }
  void SetSearchRegion(eSEARCHREGION region) { m_eSearchRegion = region; }
  // Set while the window being read holds the host's search's matches
  // only.
  BOOL bMatchesWindow() const { return m_eSearchRegion == kRegionMatches; }
  // How the host's search is read on this browse, one answer:
  // kReadByRegions, kept in force by regions: an exact or generic search on
  // the browse item itself (its matches follow one another in the browse
  // order); kReadInRuns, a generic search on a one-column key sorted by
  // member number (ENUM, SET), whose matches stand in several runs of the
  // browse order; kReadByWindows, any other (none, on another item, through
  // the table cache): by the windows of its matches.
  enum eSEARCHREADING : int { kReadByWindows = 0, kReadByRegions = 1, kReadInRuns = 2 };
  eSEARCHREADING eSearchReading() const;
  BOOL bSearchHasRegions() const { return eSearchReading() == kReadByRegions; }
  BOOL bSearchMatchesInRuns() const { return eSearchReading() == kReadInRuns; }
  // Such a search reads its matches, then the rows past its value that it
  // does not match, in the direction it was made (forward: the rows after
  // the value; backward: the rows before it). A move the other way places
  // the browse again on its record, from which the key's order is read,
  // each row found when it matches. Set after the search's first read,
  // forgotten when the browse is placed again.
  void StartReadingRuns(int forward);
  void ForgetRuns() { m_nRunsDirection = 0; }
  // Whether a move in `direction` turns back on such a search, and, when
  // `place` is set, makes the next move place the browse again.
  BOOL bTurnsBackOnRuns(eGV_PARSEDIRECTION direction, bool place) {
    return m_nRunsDirection != 0 ? _bTurnsBackOnRuns(direction, place) : FALSE;
  }
  // The region that follows `region` in the direction of a move (next and
  // first: towards the rows after), kRegionNone past the last; the
  // matches have none when the host stops the search after them (0x40000
  // in the stored flags).
  eSEARCHREGION eFollowingRegion(eSEARCHREGION region, eGV_PARSEDIRECTION direction) const;
  // The window of the rows that the following region holds past the last
  // row read, in the direction of the move (a move of `count` rows):
  // what a move that ran out of its region's rows reads next.
  BOOL bFetchFollowingRegion(eGV_PARSEDIRECTION direction, int read, long count);
  // A browse that went out of the file at the end of the host's search
  // ends it: the browse placed again later is a plain browse.
  void EndUserSearch();
  BOOL bSetContinueParcours(eGV_PARSEDIRECTION direction);
  void _SetRecherche(CGVRecherche* search);
  void _RestaureUserSearch(const CGVUserSearch* search);
  BOOL _bTurnsBackOnRuns(eGV_PARSEDIRECTION direction, bool place);
  CGVFilter* _pclGetFilter();
  CGVFilter* pclGetFilter();
  BOOL bExistFilter() const;
  void DesactivateFilter();
  CGVFilter* pclActivateFilter();
  void _SetFilter(CGVFilter* filter);
  void _SetFilter(const CGVFilterSave* save);
  BOOL bSetFilter(const wchar_t* item, const CAny* low, int lowIncluded, const CAny* high, int highIncluded,
                  ISQLParserInformation* condition);
  void SetParseStarted() {
    m_bStarted = 1;
    // The filter kept already (or none, saved inactive) stays as saved, as
    // SetFilter would leave it.
    if (m_pclFilter != m_clFilterSave.pclGetFilterNoRef() ||
        (m_pclFilter == nullptr && m_clFilterSave.bGetActive()))
      m_clFilterSave.SetFilter(m_pclFilter);
  }
  BOOL bParseStarted() const { return m_bStarted; }
  // The filter is no longer the one saved when the browse started.
  BOOL bFilterChanged() const;

  // ---- Positions ----
  BOOL bSetPositionInitParcours(CGVPosition* position, eGVPOSITION option) {
    return bSetPosition(position, option);
  }
  BOOL _bSetPositionBySearch(CGVPosition* position);
  BOOL bAddSavedPosition(int number, CGVPosition* position);
  CGVPosition* pclGetSavedPosition(int number);
  BOOL bRemoveSavedPosition(int number);
  void _InvalidatePositionRowIds();
  BOOL bZPositionne(unsigned int perMille, eGV_PRECISION precision, GV_WRITEPARSEFLAGS flags);
  BOOL bZPositionCourante(int* perMille, eGV_PRECISION precision);

  // ---- The position found again ----
  BOOL bUpdateParsePositionInRecordCache();
  // Not found, out of range, and user error 13 with the record as text.
  void CurrentRecordNotFound(const wchar_t* item, int classNumber, int site);
  BOOL bCanUpdateParse() const;
  BOOL bIndexCache() const;

  // ---- Browsing the table cache (GVStatementTableCache.cpp) ----
  // Closes the statement and browses the data access's table cache through
  // an index by its item (made once the table cache holds every row).
  BOOL bOpenUsingTableCache();
  // Drops the index and the shared cache; a started browse finds its
  // record again before the next move.
  void DestroyCacheIndex();
  // Puts the index back on the kept record; *exact whether that record
  // itself was found (else the index stands on the entry after its key).
  BOOL bUpdateParsePositionInCacheIndex(int* exact);
  // Fetches every row not yet read into the record cache; the statement's
  // and the current record's state are as before afterwards.
  BOOL _bCompleteCache();
  // The record cache once it holds every row (completed first), or null.
  CGVRecordCache* pclGetFullRecordCache();
  // The parts of a write made through another statement that reach this
  // statement's own record cache.
  void OnNotifyInsertOperation(CGVStatement* writer, GV_WRITEPARSEFLAGS flags, CGVRecordValue* written);
  void OnNotifyUpdateOperation(CGVStatement* writer, GV_WRITEPARSEFLAGS flags, CGVRecordValue* written,
                               CGVRecordValue* before);
  void OnNotifyDeleteOperation(CGVStatement* writer, GV_WRITEPARSEFLAGS flags, CGVRecordValue* deleted);
  // Before a move of a browse that has not started or must find its record
  // again: first and last open on the table cache, next and previous find
  // the kept record in the index (or in the filling statement's cache).
  // *count is corrected when the kept record itself is gone.
  BOOL _bFindPlaceInTableCache(eGV_PARSEDIRECTION direction, long* count);
  // The host's last search of the browse item (for the index's moves).
  const CGVUserSearch& GetUserSearch() const { return m_clUserSearch; }

  // ---- Record-save table ----
  BOOL bKeepModifiedRecordSave(long row, int slot);
  BOOL bSaveDeletedRecord(long row);

  // ---- State ----
  CGVDataAccess* pclGetDataAccessNoRef() const { return m_pclDataAccess; }
  CGVStatementSQL* pclGetStatementSQLNoRef() const { return m_pclStatementSQL; }
  // The SQL statement's error onto the statement's: for a value read from
  // the SQL statement straight that failed.
  void CopySQLError() { _CopySQLError(); }
  // The lock type kept from the last read or write (1: none kept).
  int nGetLockType() const { return m_nLockType; }
  CGVCommand* pclGetCommandNoRef() const { return m_pclCommand; }
  CGVRecord* pclGetCurrentRecordNoRef() const { return m_pclCurrentRecord; }
  CGVError* pclGetErrorNoRef() const { return m_pclError; }
  const wchar_t* pszGetItemName() const { return m_csItemName.pszGet(); }
  void SetItemName(const wchar_t* name) { m_csItemName.Set(name); }
  const wchar_t* pszGetRequestedItemName() const { return m_csRequestedItemName.pszGet(); }
  void SetRequestedItemName(const wchar_t* name) { m_csRequestedItemName.Set(name); }
  int nGetCompletionBits() const { return m_nCompletionBits; }
  void SetCompletionBits(int bits) { m_nCompletionBits = bits; }
  GV_WRITEPARSEFLAGS nGetStoredFlags() const { return m_nStoredFlags; }
  void SetStoredFlags(GV_WRITEPARSEFLAGS flags) { m_nStoredFlags = flags; }
  int64_t llGetLimitReached() const { return m_llLimitReached; }
  BOOL bWindowStartsAtFirstRow() const { return m_bWindowAtFirstRow; }
  BOOL bFetchingNextBlock() const { return m_bFetchingNextBlock; }
  // Whether the window being read is the first of a region that follows
  // the search's matches (bFetchFollowingRegion): the move needs a row or
  // a few of it, not a whole window.
  BOOL bOpeningRegion() const { return m_bOpeningRegion; }
  // The side of its record that the rows at hand hold when the browse was
  // placed again on that record (kRowsAfterRecord, kRowsBeforeRecord), or
  // kRowsFromStart for a browse run from its start; following windows keep
  // it.
  enum eROWSATHAND : int { kRowsFromStart = 0, kRowsAfterRecord = 1, kRowsBeforeRecord = 2 };
  eROWSATHAND eGetRowsAtHand() const { return m_eRowsAtHand; }
  void SetRowsAtHand(eROWSATHAND rows) { m_eRowsAtHand = rows; }
  BOOL bFromCache() const { return m_bFromCache; }
  BOOL bFetched() const { return m_bFetched; }
  int nGetDuplicateCount() const { return m_nDuplicateCount; }
  BOOL bCurrentRowDeleted() const { return m_bCurrentRowDeleted; }
  int nGetDeletedRows() const { return m_nDeletedRows; }
  CGVTableCacheIndex* pclGetTableCacheIndexNoRef() const { return m_pclTableCacheIndex; }

 protected:
  // User error 8: the operation is not available (error type 7).
  void _ReportNotAvailable(int site);

  // ---- Running (GVStatementFetch.cpp) ----
  // The SQL statement made through the driver's SQL driver when missing.
  BOOL _bAllocStatementSQL();
  void _ResetStatementSQL();
  // The SQL statement's error onto the statement's.
  void _CopySQLError();
  void _ReleaseStmtOriginalRecord();
  BOOL _bAllocStmtOriginalRecord();
  // ---- Originals left to the result (GVStatementFetch.cpp) ----
  // A one-row move along the result (bFetchPlainStep) leaves most of the
  // row it reached out of the originals until someone needs them: the
  // statement original record takes the row's state, and its block when
  // the next move's duplicate count needs it (the probe cannot tell the
  // row from the row before), the record's original its state
  // (CGVRecord::LeaveOriginalRecord). Made on demand, the memos of both,
  // and a block that waits, are read from the SQL result's current row,
  // which is that row, and the record's original takes the statement
  // original's block. The current record cannot serve: the host may write
  // into it from the move on.
  //
  // REQUIRES of every path that moves the SQL result's current row or
  // replaces, resets or releases the result: _MakeOriginals() first.
  // Every reader or writer of the statement original record, other than
  // the next one-row move, calls it too; the record's original is made
  // through CGVRecord's accessors.
  //
  // Whether a move can leave the originals to the result: the statement
  // has its original record, the record is the data access's, and the
  // fill plan reads every memo of the row by the driver's own step.
  bool _bCanLeaveOriginals() const;
  // Both originals, when they wait on this statement (without
  // `withMemos`, only what does not come from the result: a row that
  // cannot be read leaves the memos as they were).
  void _MakeOriginals(bool withMemos = true);
  [[gnu::noinline]] void _MakeOriginalsNow(bool forRecord, bool withMemos);
  // CGVRecord's routine for the record's original (the source is the
  // statement).
  static void g_MakeRecordOriginal(void* statement);
  // Every memo of the SQL result's current row read into `target`'s memo
  // slots as the fill reads them into the current record's; 0 (the error
  // on the statement) when one cannot be read.
  BOOL _bReadRowMemos(CGVRecordValue* target);
  // One memo step of the fill plan read from the row at hand into its slot
  // of `target`: 1 read (*read the value, when asked), 0 failed (the error
  // copied), -1 no memo slot of the record's for it.
  int _nReadRowMemo(const SGVFillStep& step, CGVRecordValue* target, CGVConvertVariant** read);
  // The same, and the row's block into `target`'s as the fill writes it
  // into the current record's: the fill plan's steps run again into the
  // current record's block, which meanwhile keeps its own bytes (the
  // host's, who may have written into it) in `target`'s; the two blocks
  // then change contents. 0 when the row cannot be read (the error on the
  // statement), the current record's block as it was.
  BOOL _bReadRowBlockAndMemos(CGVRecordValue* target);
  // Whether the current record's block differs at the probe (m_clProbe,
  // found once a fill plan) from the statement original's row (its block,
  // or the bytes kept of it while it waits).
  bool _bProbeTellsApart(const CGVZBRecord* from);
  // bSetStmtOriginalRecord's work for a one-row move whose memos wait.
  void _SetStmtOriginalLeavingMemos(int direction);
  // A one-row move that failed after the result left the row whose memos
  // wait (SQL row `row`): they are made from it, read again; with `back`
  // the result then stands again on the row the move left it on. A row
  // that cannot be read again leaves the memos as they were.
  void _MakeOriginalsAtRow(int64_t row, bool back);
  void _FreeRecordSaveTab();
  // m_nWrittenRecordSlot takes `slot` (-1: none), with a reference of its
  // own; the save it held is released.
  void _SetWrittenRecordSave(int slot);
  // A browse placed again on the record a modification wrote (`oldValue`,
  // the record as read), not moved since (a key change, a position
  // returned to): its place goes back to the record as read, kept apart
  // from the record as written, as for a browse that stood on it, when the
  // write moved the record along the statement's item.
  void _KeepPlaceBeforeWrite(CGVRecordValue* oldValue);
  // Whether a write from `oldValue` (the record as read) to the current
  // record left the statement's browse item its value: a plain column, or
  // each plain column of a composite key. The record then stays where it
  // was along the item, whatever else the write changed (in a table without
  // a unique key, columns that only complete the item's order).
  bool _bWriteKeepsItem(CGVRecordValue* oldValue);
  BOOL _bAllocRecordSaveTab();
  uint32_t _nGetRecordSaveEntry(int64_t row) const;
  // The step corrected for deleted rows; *moved the rows really there
  // (see the .cpp).
  int64_t _llUpdateStep(int64_t from, int64_t step, int* outOfRange, int64_t* moved) const;
  BOOL _bMove(int64_t from, int64_t step, int* outOfRange, int64_t* moved);
  BOOL _bFetchAndCache(eGV_PARSEDIRECTION direction, int read, int* outOfRange, long count, long* moved);
  BOOL _bMustReadNextBloc(eGV_PARSEDIRECTION direction) const;
  BOOL _bFetchCacheEnabled(eGV_PARSEDIRECTION direction, int read, long count, long* moved, int* outOfRange);
  BOOL _bFetchCacheDisabled(eGV_PARSEDIRECTION direction, int read, long count, long* moved, int* outOfRange);
  BOOL _bFetchNextBloc(eGV_PARSEDIRECTION direction, int read, int* outOfRange, long count);
  // The two ends of every browse move, direction already the SQL result's:
  // the move's marks before it; after it, the row reached copied into the
  // original records, the out-of-range and found states, the browse
  // started. Answers `done`.
  void _StartMove(eGV_PARSEDIRECTION direction);
  // `leaveOriginals`: the row reached is left to the result by the originals
  // (a successful one-row move, _bCanLeaveOriginals and `read`).
  BOOL _bEndMove(eGV_PARSEDIRECTION direction, int read, BOOL done, int outOfRange,
                 bool leaveOriginals = false);
  // One step of the current record's fill plan from the current row
  // (GVSQLColumnRead.cpp): a column of the driver's factory by the step,
  // any other by its own bSetValueFromDB; a value the SQL statement could
  // not read leaves its error on the statement's.
  BOOL _bFillStep(const SGVFillStep& step);

  // ---- What the statement knows of its source (GVStatementBuild.cpp) ----
  BOOL _bIsQuery() const;
  CSQLParserInfo* _pclGetParserInfo() const;
  // The query goes to the server as the host wrote it.
  BOOL _bQueryAsWritten() const;
  const wchar_t* _pszGetLogicalName() const;
  BOOL _bGetFormatedTableName(CTString* out);
  // A new command of the connection with one reference for the caller; null
  // (out of memory reported) when none can be made.
  CGVCommand* _pclNewCommand();
  // A user error of the statement with its message's argument, and the
  // logical name and `item` as its information names.
  void _AddUserError(eGV_ERRORTYPE type, unsigned userError, int site, const wchar_t* item,
                     const wchar_t* argument);

  // ---- Building ----
  BOOL _bAddDistinct(GV_WRITEPARSEFLAGS flags) const;
  BOOL _bBuildQuerySELECTFromTable(GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                                   CGVCommand* condition, BOOL withOrderBy);
  // The server's index that a browse along `itemName` reads in the browse's
  // order, into *index (GVStatementIndexHint.cpp): the index the schema
  // reader noted on the server's item (the column's own in the database's
  // description, else the item itself when it is the driver's), or for a
  // composite key the server's composite of the same columns; only when the
  // rows' order that the ORDER BY completes with (the record's order
  // columns) is the index's own, the table's primary key after the key's
  // columns. False, *index empty, otherwise.
  bool _bGetBrowseIndex(const wchar_t* itemName, CTString* index) const;
  // The server's indexes a window must not let the server read: those
  // that hold a prefix of a column in a collation that weighs characters
  // apart (CGVItemDescription::vGetLossyIndexes), of the record's columns.
  std::vector<std::wstring> _vGetLossyIndexes() const;
  BOOL _bBuildQuerySELECTFromQuery(CSQLParserInfo* info, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                   int ascending, CGVCommand* condition, BOOL withOrderBy, BOOL asSubQuery);
  BOOL _bFormatOrderBy(CSQLParserInfo* info, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                       int byName);
  // Whether the ORDER BY sorts `column` by its text rather than as the
  // column sorts by itself: a text memo of a table (an ENUM or a SET is
  // one), whose comparisons with a text follow the text.
  bool _bOrdersAsText(const CGVColumn* column) const;
  BOOL _FormatORDERBYList(CGVColumn* browse, int ascending, CSQLParserInfo* info, int byName,
                          GV_WRITEPARSEFLAGS flags);
  // The condition that identifies the row last read, from its values as
  // read, memos too (0, nothing written, when a value it compares is not
  // held as read: user error 760108). *limitOne tells that the condition may match several identical
  // rows: a write must then end with LIMIT 1.
  BOOL _bAddWHERELatestRead(CGVCommand* command, BOOL withWhere, CGVRefArray<CGVColumn>* columns,
                            BOOL* limitOne);
  BOOL _bAddWHERECurrentRecord(CGVCommand* command, BOOL withWhere, CGVRefArray<CGVColumn>* columns,
                               BOOL* limitOne);
  // Every column read (computed columns aside), memos too, compared with
  // the current record's value, NULL-safe; a text also code point for code
  // point, where its collation takes other texts for it (case, accents,
  // trailing spaces), so that rows apart only there are never taken for
  // one another.
  BOOL _bAddWHEREEveryColumn(CGVCommand* condition);
  // Whether the condition on the current record compares `column`: a part
  // of the unique key that has a value, or any column without one.
  bool _bConditionCompares(const CGVColumn* column);
  // A unique key of the current record has a value (every component of a
  // composite one).
  BOOL _bRecordHasUniqueValue();
  BOOL _bBuildQueryStart(CGVCommand* command, eGVQUERYTYPE kind);
  BOOL _bNeedToUpdate(CGVColumn* column, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  // Whether `value`, to be written into `column`, fits in what the column
  // of the database holds (the capacity the schema reader gave its
  // imported item): a longer value is refused before anything is sent,
  // whatever the session's SQL mode (user error 760103 naming the item,
  // the value's length and the column's); so is a value that is none the
  // column's declared type holds (its domain: user error 760107 naming the
  // item, the value and what the column holds).
  BOOL _bValueFitsColumn(CGVColumn* column, const CAny& value);
  // Whether the current record leaves every column the server computes (a
  // VIRTUAL or STORED generated column) as it was read: a value the host
  // set in one is refused before anything is sent (user error 760112
  // naming the item).
  BOOL _bNoValueForGenerated();
  BOOL _bValueInColumnDomain(CGVColumn* column, const CGVItemDescription& imported, const CAny& value);
  BOOL _bBuildColumnList(CColumnList* list, CGVCommand* values, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  BOOL _bSetNewAutoId(CGVColumn* column);
  BOOL _bBuildQueryInsertUpdate(CGVCommand* command, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  BOOL _bBuildSubQueryCREATEColumn(CGVColumn* column, CXYStringConcat<wchar_t>* out);
  // The pieces of the texts last built, with what they were built from, to
  // put the next text of the same shape together again (GVStatementBuild.cpp).
  struct SBuildShapes;
  BOOL _bSelectFromShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                         CGVCommand* condition);
  void _KeepSelectShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                        CGVCommand* condition);
  // The kept SELECT shape holds for a command built with these arguments
  // (the condition itself aside).
  BOOL _bSameSelectShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                         bool withCondition);
  // Notes the SELECT just built on `command` from the kept shape as the
  // one pclGetKeySearchAgain can run again, when its condition is the key
  // search's.
  void _NoteKeySearchRun(CGVCommand* command, CGVCommand* condition);
  void _FreeBuildShapes();
  void _NoteConditionPlace(unsigned long at, unsigned long end);

  CGVError* m_pclError = nullptr;
  CGVStatementSQL* m_pclStatementSQL = nullptr;
  int m_nCompletionBits = 3;
  CGVDataAccess* m_pclDataAccess = nullptr;
  IGVDataSourceDescription* m_piDescription = nullptr;
  CTString m_csItemName;
  CTString m_csRequestedItemName;
  CGVCommand* m_pclCommand = nullptr;
  CGVRecord* m_pclCurrentRecord = nullptr;
  CGVRecordValue* m_pclStmtOriginalRecord = nullptr;
  // The statement original record's memos wait for _MakeOriginals.
  bool m_bStmtOriginalMemosPending = false;
  // Its block waits too (and its memos with it): a one-row move whose row
  // the probe tells from the row before needs no copy of the row to count
  // identical rows, and the copy is made when something reads it.
  bool m_bStmtOriginalBlockPending = false;
  // The bytes of a row's block that tell it from the row before
  // (GVRecordProbe.h); while the block waits, it keeps those of its row.
  CGVRecordProbe m_clProbe;
  // The last execution's original record, held by nobody else: the next
  // execution's first row fills it in place of a new one.
  CGVRecordValue* m_pclSpareOriginalRecord = nullptr;
  int m_nLockType = 1;
  int m_bOutOfRange = 1;
  int m_bRawFound = 0;
  int m_bFound = 0;
  int m_bStarted = 0;
  int m_bNotFound = 0;
  int m_nLastDirection = 0;
  int64_t m_llCurrentRow = -1;
  int m_nSavedRecordSlot = -1;
  // With a re-read pending after a write that changed the statement's item
  // in the record it stood on: the record as written (one reference held),
  // kept apart from m_nSavedRecordSlot, which holds the record as it was
  // read, where the browse goes on from. -1 otherwise; released whenever
  // the place changes.
  int m_nWrittenRecordSlot = -1;
  ePARSENEEDUPDATECAUSE m_eNeedUpdate = GV_PARSENEEDUPDATE_NONE;
  int64_t m_llLimitReached = -1;
  int m_bWindowAtFirstRow = 1;
  int m_bFetchingNextBlock = 0;
  int m_bOpeningRegion = 0;
  eROWSATHAND m_eRowsAtHand = kRowsFromStart;
  int64_t m_llWindowOffset = 0;
  int m_nDuplicateCount = 0;
  // A window read from the last row placed the browse again on the row the
  // move reaches: that row is the statement's original already, and this is
  // its duplicate count from that place (-1 otherwise). The move's end
  // would take the row for a duplicate of itself, and a browse placed again
  // from it (a key change, a write, a position) would then skip a row of a
  // table without a unique key. Cleared by any other row the move reads,
  // and by the move's end.
  int m_nReachedDuplicates = -1;
  int m_bCurrentRowDeleted = 0;
  CGVColumn* m_pclBestColumn = nullptr;
  GV_WRITEPARSEFLAGS m_nStoredFlags = 0;
  int m_bFromCache = 0;
  int m_bFetched = 0;
  CGVFilter* m_pclFilter = nullptr;
  CGVFilterSave m_clFilterSave;
  CGVUserSearch m_clUserSearch;
  CGVRecherche* m_pclSearch = nullptr;
  int m_bInternalSearchPrepared = 0;
  // The region of the host's search the window being read holds, as the
  // server's conditions picked it (a window after the first along the
  // matches, a window of a browse placed again while the search is in
  // force, the search's continuation): each row of the matches is found
  // and each other row not, whatever the driver's own comparison of its
  // value with the one sought says.
  eSEARCHREGION m_eSearchRegion = kRegionNone;
  int m_nRunsDirection = 0;  // see StartReadingRuns: 1 forward, -1 backward, 0 none
  CRefHashTable<int, CGVPosition*> m_clSavedPositions;
  CGVRecordCache* m_pclRecordCache = nullptr;
  CGVTableCacheIndex* m_pclTableCacheIndex = nullptr;
  uint32_t* m_pnRecordSaveTab = nullptr;  // one entry per row of the SQL result, or null
  int64_t m_llRecordSaveTabSize = 0;
  int m_nDeletedRows = 0;
  int m_bEndReached = 0;
  SBuildShapes* m_pBuildShapes = nullptr;
};
