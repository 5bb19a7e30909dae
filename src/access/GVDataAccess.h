// The data access of one table (or one host query) in one host context.
//
// A driver context keeps one data access per table the host opened in it,
// keyed by the host's data number; the table object finds the one of the
// calling context and forwards the record functions of IGVTable to it. The
// data access owns what belongs to that pair: the description of the data
// source, the current record (columns, current and original row), one
// statement (cursor) per browse item, the saved positions, the record saves,
// the latest filter, the optional table cache and, for a query, its parse
// information and query mode.
//
// Every operation answers 1 for success and 0 for failure unless it says
// otherwise; failures go to the context's error object given at
// construction.
//
// Ownership: counted by CInterf (the context holds one internal reference).
// References held: one holder count on the error object; one internal
// reference on the connection, given back through the driver's
// nReleaseConnection at destruction; one external reference on the
// description; one internal reference on the current record, each
// statement, each saved position, the record-save store, the latest filter,
// the table cache, the execution statement, the imported description and
// the parse information. The current statement, the table and the context
// are not counted.
//
// Concurrency: no lock of its own. Entries are reached under the
// process-wide lock (through the table object, the driver or a statement).
// Waits on the server (a browse window, a re-read, a count, a write) run in
// the statement under the connection's own lock instead (CGVConnectionWait);
// while one thread waits, no other thread touches this data access, its
// statements or its caches, because every other caller of this data access
// comes through the same connection's lock or waits for the process-wide
// lock that the waiting thread gave up only for the wait.
#pragma once

#include <ov/GVParseDirection.h>
#include <ov/GVWriteParseFlags.h>
#include <ov/IGVError.h>
#include <ov/IGVTable.h>

#include <cstdint>

#include "driver/Interf.h"
#include "runtime/HashTableBounce.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"
#include "sql/GVCommand.h"
#include "sql/GVPosition.h"

class CAny;
class CGVColumn;
class CGVConnectionDescription;
class CGVContext;
class CGVDataAccess;
class CGVDataSourceDescription;
class CGVError;
class CGVFilter;
class CGVIDAuto;
class CGVRecord;
class CGVRecordCache;
class CGVRecordCachePosition;
class CGVRecordId;
class CGVRecordValue;
class CGVRecherche;
class CGVStatement;
class CGVTable;
class CGVTableCache;
class CGVTransaction;
class CGVZBRecord;
class CSQLParserInfo;
class IGaugeControl;
class IGVConnectionDescription;
class IGVDataSourceDescription;
class IGVItemDescription;
class IGVQueryExecution;
class ISQLParserInformation;

// The host's kind of a saved position, passed through to the statement.
enum eGVPOSITION : int;
// How a statement's execution ends (1 run, 3 the host prepared the query);
// the statement interprets it.
enum eGV_ST_PREPARE : int;

// Mode bits of a host query as the data access keeps them.
using eGV_QUERYMODE = uint32_t;
constexpr eGV_QUERYMODE GV_QUERYMODE_UNCORRECTED = 0x4;    // the text goes to the server as written
constexpr eGV_QUERYMODE GV_QUERYMODE_MODIFY = 0x8;         // the query may modify the table
constexpr eGV_QUERYMODE GV_QUERYMODE_PREPARE = 0x10;       // build and prepare, do not execute
constexpr eGV_QUERYMODE GV_QUERYMODE_NO_CACHE = 0x80;      // run without record cache
constexpr eGV_QUERYMODE GV_QUERYMODE_INTERNAL = 0x84;      // the driver's own queries
constexpr eGV_QUERYMODE GV_QUERYMODE_JOIN = 0x80000000u;   // the text holds " JOIN "

// Statements are counted through their internal count; the two operations
// live with the data access's statements table (GVDataAccess.cpp), so that
// this header needs only the statement's name.
template <>
struct CRefTraits<CGVStatement> {
  static void AddRef(CGVStatement* statement);
  static void Release(CGVStatement* statement);
};

// The data access is the record-save store of its positions
// (IGVRecordSaves): a position counts the saves it names through it. That
// interface's two operations come after the slots above.
class CGVDataAccess : public CInterf, public IGVRecordSaves {
 public:
  // REQUIRES: connection and error are not null.
  // Both counts 0, closed, no record, no statement; takes one reference on
  // the connection and one holder count on the error; keeps the description
  // (one external reference) and formats its database table name.
  CGVDataAccess(IGVDataSourceDescription* description, CGVConnectionDescription* connection, CGVError* error);
  // Slots 0 and 1. Forgets the process-wide memo of the last data access
  // when it names this one, closes, releases everything held and gives the
  // connection back to the driver.
  ~CGVDataAccess() override;

  // ---- Virtual operations, in slot order (2 is CInterf::_NotToBeCalled) ----
  // Memos: the memo index is the description's memo number.
  virtual BOOL bGetBLOB(unsigned int memo, CAny* value);                                        // 3
  virtual BOOL bSetBLOB(unsigned int memo, const CAny* value);                                  // 4
  virtual BOOL bExtraitMemo(unsigned int memo, const wchar_t* file);                            // 5
  virtual BOOL bZCreation(const wchar_t* password, int drop);                                   // 6
  virtual BOOL bSupprimeFichier();                                                              // 7
  virtual BOOL bSupprimeTout();                                                                 // 8
  virtual BOOL bZCreationSiInexistant(eGV_ACCESS access, const wchar_t* password);              // 9
  // The access mode and the password are the host's and are ignored: the
  // rights are the server's grants to the connection's user.
  virtual BOOL bZOuvre(eGV_ACCESS access, const wchar_t* password);                             // 10
  virtual BOOL bZFerme();                                                                       // 11
  virtual BOOL bZAjoute(GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType);                       // 12
  virtual BOOL bZEcrit(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType);           // 13
  virtual BOOL bZSupprime(long record, eGV_LOCKTYPE lockType);                                  // 14
  virtual BOOL bZModifie(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType);         // 15
  virtual BOOL bZRaye(long record, eGV_LOCKTYPE lockType);                                      // 16
  virtual BOOL bZLibere();                                                                      // 17
  // Re-reads the current record (record number 0 only).
  virtual BOOL bZLit(long record, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut);            // 18
  // The first, last, next or previous record along `item`; `read` is the
  // host's argument, handed to the statement's fetch.
  virtual BOOL bZLitxxx(const wchar_t* item, eGV_PARSEDIRECTION direction, int read, eGV_LOCKTYPE lockType,
                        eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);                   // 19
  virtual BOOL bSkipRecord(const wchar_t* item, eGV_PARSEDIRECTION direction, long count, int read,
                           eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);  // 20
  virtual BOOL bZRecherche(const wchar_t* item, const CAny* value, int kind, int read, eGV_LOCKTYPE lockType,
                           eGV_LOCKTYPE* lockTypeOut, int forward, GV_WRITEPARSEFLAGS flags);   // 21
  virtual BOOL bZRecherche(const wchar_t* browseItem, const wchar_t* searchItem, const CAny* value, int kind,
                           int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, int forward,
                           GV_WRITEPARSEFLAGS flags);                                           // 22
  virtual BOOL bZAnnuleRecherche(const wchar_t* item);                                          // 23
  virtual BOOL bZBloqueFichier(eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut);               // 24
  virtual BOOL bZDebloqueFichier();                                                             // 25
  virtual BOOL bZBloqueNumEnr(long record, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut);   // 26
  virtual BOOL bZDebloqueNumEnr(long record);                                                   // 27
  virtual BOOL bZFiltre(const wchar_t* item, const CAny* low, int lowIncluded, const CAny* high,
                        int highIncluded, ISQLParserInformation* information);                  // 28
  virtual BOOL bZSauvePosition(int* number, const wchar_t* item, eGVPOSITION kind);             // 29
  virtual BOOL bZRetourPosition(int number, wchar_t* itemOut, int keep, eGVPOSITION kind);      // 30
  virtual BOOL bZLiberePosition(int number);                                                    // 31
  virtual BOOL bZVersion(int* version);                                                         // 32
  // The number of records; 0 without option 0x10.
  virtual BOOL bZNbEnr(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags);             // 33
  // Direction -1 counts every record; the others the records around the
  // current one along the statement's item (4: those with its key value).
  virtual BOOL bGetNbEnr(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags, CGVStatement* statement,
                         eGV_PARSEDIRECTION direction);                                         // 34
  virtual BOOL bNbEnrNeedParse(int* needed, const wchar_t* item);                              // 35
  virtual long long llGetRecNum();                                                              // 36
  virtual BOOL bGetRecNumState(long record, unsigned int* state);                               // 37
  virtual BOOL bZConstruitValCle(CAny* key, const wchar_t* item, unsigned int flags, CAny** components);  // 38
  virtual BOOL bExecuteQuery(int* hasResult, const wchar_t* name, ISQLParserInformation* information,
                             eGV_QUERYMODE mode, const IGVQueryExecution* execution);           // 39
  // Builds the browse SELECT of `statement` along `item` into `command`,
  // with the row limit and, for a long move, the start offset; *startRow
  // (in and out) is the number of records to move.
  virtual BOOL bBuildSelect(CGVCommand* command, CGVStatement* statement, const wchar_t* item, int ascending,
                            GV_WRITEPARSEFLAGS flags, long* startRow);                          // 40
  // Record locks succeed without effect.
  virtual BOOL bLockRecord(CGVStatement* statement, eGV_LOCKTYPE lockType, long record,
                           eGV_LOCKTYPE* lockTypeOut);                                          // 41
  virtual BOOL bUnlockRecord(CGVStatement* statement, eGV_LOCKTYPE lockType, long record,
                             eGV_LOCKTYPE* lockTypeOut);                                        // 42
  virtual BOOL bLockUnlockRecord(CGVStatement* statement, eGV_LOCKTYPE lockType, long record,
                                 eGV_LOCKTYPE* lockTypeOut);                                    // 43
  virtual BOOL bZReindexe(unsigned int flags, IGaugeControl* gauge);                            // 44
  // A new description read from the database, with one reference, or null.
  virtual CGVDataSourceDescription* pclGetDataSourceDescriptionFromDB(const wchar_t* tableName, int options);  // 45
  // The kind of the rows' identities: always 1 (the record's values).
  virtual int eEvaluateRecordIdType();                                                          // 46
  // Browses along `item` from now on, keeping the position on the record.
  virtual BOOL bZChangeCle(const wchar_t* item, GV_WRITEPARSEFLAGS flags);                      // 47
  // The current record becomes the original one (state 0); unless
  // `keepSave` is 1 the added-record save is released.
  virtual BOOL bSetCurrentRecordRead(int keepSave);                                             // 48
  // The same, given a copy of the current record the original may share
  // memos with (CGVRecord::bCopyCurrentRecordToOriginalRecord), or null.
  BOOL bSetCurrentRecordReadSharing(int keepSave, const CGVRecordValue* copy);
  // bSetCurrentRecordRead(0), the original row left to `make`
  // (CGVRecord::LeaveOriginalRecord).
  void SetCurrentRecordReadLeavingOriginal(void (*make)(void* source), void* source);
  virtual BOOL bFichierExiste(int* exists, int* compatible);                                    // 49
  // A new empty position with one reference, or null.
  virtual CGVPosition* pclAllocPosition();                                                      // 50
  virtual eGV_ERRORTYPE eGetGVErrorType();                                                      // 51
  virtual void SetContext(CGVContext* context);                                                 // 52
  virtual void CancelRecordLock(IGVConnectionDescription* connection, CGVTransaction* transaction);  // 53
  virtual BOOL bSetFiltreAuto(int on, const wchar_t* item, const wchar_t* linked,
                              IGVDataSourceDescription* description);                           // 54
  virtual void SetFiltreAuto(int on);                                                           // 55
  // Factories; each answers a new object without reference, or null.
  virtual CGVStatement* _pclAllocStatement(CGVDataAccess* dataAccess, CGVError* error);         // 56
  virtual CGVDataSourceDescription* _pclAllocDataSource(CGVConnectionDescription* connection, CGVError* error);  // 57
  virtual CGVRecord* _pclAllocRecord(CGVError* error);                                          // 58
  virtual CGVIDAuto* _pclAllocIDAuto();                                                         // 59
  virtual BOOL _bMove(long record, int read);                                                   // 60
  virtual BOOL _bSetBLOB(IGVItemDescription* item, const CAny* value);                          // 61
  virtual BOOL _bZAttacheMemo(IGVItemDescription* item, const wchar_t* file);                   // 62
  virtual void _SetTransactionTermined(CGVStatement* statement);                                // 63
  virtual BOOL _bInitCurrentRecord();                                                           // 64
  virtual void _Close();                                                                        // 65
  virtual BOOL _bOperation(CGVStatement* statement, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags,
                           CGVRecordValue* original);                                           // 66
  virtual long long _nGetSequenceCurrentVal(CGVColumn* column);                                 // 67
  virtual BOOL _bGetRequestedValue(CAny* value, CGVCommand* command);                           // 68
  virtual BOOL _bIsValidRecordNumber(long record);                                              // 69
  virtual BOOL _bFetch(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, long count,
                       int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags,
                       int reexecute);                                                          // 70
  virtual BOOL _bZCreation(int drop, int create);                                               // 71
  virtual BOOL _bSupprimeTout();                                                                // 72
  virtual void _SetImportedDataSourceDesc(CGVDataSourceDescription* description);               // 73
  virtual void _vUpdateRecordInCacheLock(GV_WRITEPARSEFLAGS flags);                             // 74
  virtual BOOL _bGetUniqueIndexName(CGVColumn* column, CTString* name);                         // 75
  virtual BOOL _bUpdateIdAutoAfterInsertFailure(CGVColumn* column);                             // 76
  virtual BOOL _bZModifie(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType,
                          CGVRecordValue* original);                                            // 77
  virtual BOOL _bZAjoute(GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType);                      // 78
  virtual BOOL _bRepriseErreurParcours(CGVStatement* statement, const wchar_t* item,
                                       eGV_PARSEDIRECTION direction);                           // 79
  virtual BOOL _bCompareTablePosition(CGVPosition* first, CGVPosition* second, int* same);      // 80
  virtual BOOL _bCheckRecordSaveID(CGVPosition* first, CGVPosition* second, int* same);         // 81
  virtual BOOL _bCheckReccordId(CGVPosition* first, CGVPosition* second, int* same);            // 82
  virtual void _AllocTableCache();                                                              // 83

  // ---- Life, open and close ----
  BOOL bIsOpened() const { return m_bOpened; }
  BOOL bZMode(_eGV_ZMODE mode);
  _eGV_ZMODE eGetZMode() const { return m_eZMode; }
  BOOL bCheckCompatibilityWithDatabase();
  // Closes and drops the record, the descriptions, the record saves, the
  // filter and the parse information.
  void _ResetDataAccess();
  // A query's columns take their tables' names as the query gives them.
  void _InitAliasFichierColonne();
  void SetTable(CGVTable* table) { m_pclTable = table; }
  CGVTable* pclGetTableNoRef() const { return m_pclTable; }
  CGVContext* pclGetContextNoRef() const { return m_pclContext; }
  // The context's number, -1 without a context.
  uint64_t dwGetContextID() const;
  void _SetAliasNameFromContext();
  const wchar_t* pszGetAliasName() const { return m_csAliasName.pszGet(); }
  // The description's names; "" without a description.
  const wchar_t* pszGetLogicalName() const;
  const wchar_t* pszGetDBTableName() const;
  const wchar_t* pszGetFormattedTableName() const { return m_csFormattedTableName.pszGet(); }
  // With one added external reference, or null.
  IGVDataSourceDescription* piGetDataSourceDescription() const;
  IGVDataSourceDescription* piGetDataSourceDescriptionNoRef() const { return m_piDescription; }
  CGVDataSourceDescription* pclGetImportedDataSourceDesc() const { return m_pclImported; }
  // Each with one added external reference, or null.
  IGVItemDescription* piGetBestParseItemDesc() const;
  IGVItemDescription* piGetItemDescription(const wchar_t* name) const;
  const wchar_t* pszGetBestParseItemName() const;
  // With one added reference, or null.
  CGVRecord* pclGetCurrentRecord() const;
  CGVRecord* pclGetCurrentRecordNoRef() const { return m_pclRecord; }
  void _SetCurrentRecord(CGVRecord* record);
  CGVConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
  CGVError* pclGetErrorNoRef() const { return m_pclError; }
  BOOL bSupportROWID() const { return FALSE; }
  CGVDataAccess* pclFindDataAccessByDBTableName(const wchar_t* name);
  // Factories made directly or through the driver; null when none.
  CGVCommand* pclAllocCommand(CGVError* error);
  CGVRecordId* pclAllocRecordID(const CGVRecordValue* value);

  // ---- Statements (item names; "" is the default statement) ----
  // Each answers the statement with one added reference for the caller.
  CGVStatement* _pclFindStatement(const wchar_t* name);
  CGVStatement* _pclInitStatement(const wchar_t* name);
  CGVStatement* _pclGetNewItemStatement(const wchar_t* name, eGV_PARSEDIRECTION direction, GV_WRITEPARSEFLAGS flags);
  CGVStatement* _pclGetLastStatement();
  CGVStatement* _pclGetQueryStatement();
  // The default statement, found or created.
  CGVStatement* _pclGetDefaultStatement();
  CGVStatement* pclGetCurrentStatementNoRef() const { return m_pclCurrentStatement; }
  BOOL _bChangeStatementKey(const wchar_t* newName, const wchar_t* oldName, CGVStatement* statement);
  // Builds and runs the browse SELECT of `statement` and decides where its
  // rows are kept (record cache, table cache or none).
  BOOL _bOpenStatement(CGVStatement* statement, const wchar_t* item, int ascending, GV_WRITEPARSEFLAGS flags,
                       long* startRow, eGV_ST_PREPARE prepare);
  void _CloseAllStatement();
  // Called by a statement that closes.
  void ClosingStatement(CGVStatement* statement);
  DWORD dwGetStatementCount() const { return m_clStatements.dwGetNumElement(); }

  // ---- Transactions ----
  // Every started browse is re-positioned before its next move.
  void SetTransactionTermined();

  // ---- Reading (see bZLitxxx) ----
  // Whether a browse SELECT along `item` takes a row limit.
  BOOL _bEnableRecordLimit(const wchar_t* item);
  // The row limit of a browse SELECT along `item` and, for a long move,
  // its start offset (bBuildSelect's last step); `opening` keeps the
  // first window of a search's following region to the driver's first
  // window.
  BOOL _bSetSelectRowWindow(CGVCommand* command, const wchar_t* item, long* startRow, bool opening);
  // What follows a statement's move in _bFetch: the record reached locked
  // as asked (a failed lock goes back to `saved` when given), a move that
  // reached none handed to _bContinueSearch, which may change *result.
  void _AfterMove(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, long count,
                  long moved, int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut,
                  GV_WRITEPARSEFLAGS flags, CGVPosition* saved, BOOL* result);
  // A next or previous move of bZLitxxx that `statement` (the current one,
  // found by the move's item) makes as one plain step along its rows at
  // hand (CGVStatement::bPlainStepAtHand): no position to save for the
  // lock, no table cache, a move against the fetch order it can make.
  BOOL _bPlainStepAtHand(CGVStatement* statement, eGV_PARSEDIRECTION direction, eGV_LOCKTYPE lockType);
  // bZLitxxx's move other than the plain step (`item` not null).
  BOOL _bMoveAlongItem(const wchar_t* item, eGV_PARSEDIRECTION direction, int read, eGV_LOCKTYPE lockType,
                       eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);
  // REQUIRES: _bPlainStepAtHand. The move, as bZLitxxx makes it otherwise.
  BOOL _bPlainStep(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, int read,
                   eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);
  // bSkipRecord's move of `count` rows on `statement`, the one its item
  // names.
  BOOL _bSkipAlong(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, long count,
                   int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);
  BOOL bMove(long record, int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut);
  BOOL bZEndehors(const wchar_t* item, int* out);
  BOOL bEvalZTrouve(const wchar_t* item, int* found, int* other);
  // The current record in the host's layout, with one added reference.
  BOOL bGetRecord(CGVZBRecord** out);
  // Takes the host's record (another layout is refused) and gives the
  // host's reference back.
  BOOL bSetRecord(CGVZBRecord* record);
  uint64_t llGetLargestRowLength() const { return m_llLargestRowLength; }
  // Raised by a statement that read a following window.
  void UpdateLargestRowLength(uint64_t length) {
    if (length > m_llLargestRowLength) m_llLargestRowLength = length;
  }

  // ---- Re-positioning, key change, counts, proportional positions ----
  BOOL _bGetNbEnrOptimized(long* count, unsigned int option, GV_WRITEPARSEFLAGS flags, CGVStatement* statement,
                           eGV_PARSEDIRECTION direction, BOOL* optimized);
  BOOL bZPositionne(const wchar_t* item, unsigned int proportion, eGV_PRECISION precision, GV_WRITEPARSEFLAGS flags);
  BOOL bZPositionCourante(int* proportion, const wchar_t* item, eGV_PRECISION precision);
  BOOL _bUpdateParse(int keep, CGVStatement* statement, int read, eGV_PARSEDIRECTION direction, long count);
  // The key change's hand-over: `statement` finds at its next move the
  // record `last` stands on (the record last added, or the record save of a
  // browse that had not found its record again yet, then put back into the
  // record, or the record at hand).
  BOOL _bHandOnRecord(CGVStatement* last, CGVStatement* statement);
  BOOL bGoToOriginalRecord(int keep, CGVStatement* statement, int read, eGV_PARSEDIRECTION direction, long count);
  BOOL _bGoToOriginalRecord(int keep, CGVStatement* statement, IGVItemDescription* item, int read,
                            eGV_PARSEDIRECTION direction, long count);
  BOOL bGoToStmtOriginalRecord(int keep, CGVStatement* statement, int read, eGV_PARSEDIRECTION direction, long count);
  BOOL _bGoToCurrentRecord(CGVStatement* statement, IGVItemDescription* item, int read,
                           eGV_PARSEDIRECTION direction, long count);
  // After a host's move (`result` its answer) that went out of the file:
  // the statement's host search has ended (CGVStatement::EndUserSearch).
  void _EndSearchOutOfFile(CGVStatement* statement, BOOL result);
  BOOL _bGotoCurrentRecord_DuplicateProcess(long duplicateIndex, eGV_PARSEDIRECTION* direction, long* count);
  // _bGoToCurrentRecord's fetch: the window of `count` rows from the record
  // on in the order of the move (after it for first or next, before it for
  // last or previous, the record itself for any other); *out when the
  // window has no row there (for any other move, a failure: the record is
  // not found).
  BOOL _bFetchFromRecord(CGVStatement* statement, CGVRecherche* search, const wchar_t* name,
                         eGV_PARSEDIRECTION direction, long count, int read, bool firstWindow, int* out);
  // And its next region: after a window of `region` that ran `out` of rows
  // past the record, the region the move reads next from the same record
  // (the one that follows in its order, or past the matches the record
  // itself stands in, CGVStatement::eSEARCHREGION), its rows counted off
  // *left; kRegionNone when the move ends here. *result false when a count failed.
  int _nNextRegionFromRecord(CGVStatement* statement, IGVItemDescription* item, int region,
                             eGV_PARSEDIRECTION direction, bool firstWindow, int out, long* left, BOOL* result);
  // Sets the statement's search on the current record along `item` (the
  // rows around it) joined with the condition of `region` of the host's
  // search (CGVStatement::eSEARCHREGION; none: the rows around the record
  // alone).
  BOOL _bSetSearchOnRecord(CGVStatement* statement, CGVRecherche* search, IGVItemDescription* item, int region);
  // Joins the condition of `region` of the statement's host search to each
  // of `search`'s trees.
  BOOL _bAddRegionCondition(CGVStatement* statement, CGVRecherche* search, int region);
  // The default statement, one reference for the caller, ready to count by
  // the server: its own searches given up, under a copy of the filter of
  // `filtered` (none: no filter); nullptr when there is none.
  CGVStatement* _pclGetCounter(CGVStatement* filtered);
  // The rows of `region` of the statement's host search, by the server's
  // conditions, within the browse's filter: those past the current record
  // along `item` (continuation 0: after it, 1: before it), or with the
  // record's own value (-1: whether the record lies in the region).
  BOOL _bCountInRegion(CGVStatement* statement, IGVItemDescription* item, int region, int continuation,
                       long* count);
  BOOL _bRelanceParcoursSurErreur(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction,
                                  eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut, GV_WRITEPARSEFLAGS flags);
  BOOL _bUpdateCurrentParsePosition(int keep, CGVStatement* statement);

  // ---- Record saves (numbered, counted copies of rows; -1 is none) ----
  void AddRefRecordSave(int save) override;
  // The count left on the save.
  int nReleaseRecordSave(int save) override;
  int nKeepCurrentRecordSave();
  // The save already kept of the current record (found by its identity),
  // -1 for none; it keeps nothing and leaves every save's values as they
  // are.
  int nFindCurrentRecordSave();
  int _nKeepRecordSave(const CGVRecordValue* value);
  // The statement's original record, or without a statement the current
  // record's original value; -1 when there is none. With `apart`, the save
  // of the same record as written, the record as read gets a save of its
  // own even where the write left the record's identity as it was (see
  // CGVRecordCachePosition::nKeepRecordSaveApart).
  int nKeepOriginalRecordSave(CGVStatement* statement, int apart = -1);
  // The same record, kept as the place a browse is found again from: a
  // held save of the record that holds other values of it keeps them (see
  // CGVRecordCachePosition::nKeepPlaceSave).
  int nKeepOriginalPlaceSave(CGVStatement* statement);
  BOOL bCopySaveToRecord(int save, CGVRecordValue* value);
  BOOL bRestoreOriginalRecordSave(int save);
  BOOL bRestoreOriginalRecordSave(CGVStatement* statement);
  BOOL bCopyOriginalRecordToCurrentRecord();
  BOOL bRecordDeleted(int save);
  CGVRecordCachePosition* pclGetRecordSavesNoRef() const { return m_pclRecordSaves; }
  int nGetAddedRecordSave() const { return m_nAddedRecordSave; }
  // The record whose values an add or a modification has just checked and
  // corrected (_bCheckAndCorrectZBRecordValues), for the time it reads its
  // memos, builds and runs its SQL: nothing writes that record meanwhile,
  // so every plain item's defined mark already says what the check found.
  // Null outside such a write.
  const CGVRecord* pclCheckedRecordNoRef() const { return m_pclCheckedRecord; }
  // The statement of a write tells that the server carried it out with
  // warnings (user error 73 reported); the table's add or modification
  // answers 0 once the write's work is done, and takes the mark back.
  void NoteWriteWarnings() { m_bWriteWarned = true; }
  bool bTakeWriteWarnings() {
    const bool warned = m_bWriteWarned;
    m_bWriteWarned = false;
    return warned;
  }

  // ---- Queries, filters and positions served by the next pieces ----
  BOOL bRequeteSansCorrection() const { return m_bQuery && (m_eQueryMode & GV_QUERYMODE_UNCORRECTED) != 0; }
  BOOL bSourceIsQuery() const { return m_bQuery; }
  // A query whose parse information reads more than one table in its FROM.
  BOOL bSourceIsQueryOnMultipleTables() const;
  // The kind of the kept parse information's query (GV_QUERYTYPE_SELECT
  // for both of the host's SELECT kinds, ...); GV_QUERYTYPE_NONE without.
  eGVQUERYTYPE eSourceQueryType() const;
  // A table always may be modified; a query when its mode says so.
  BOOL bRequeteAutoriseModifierFichier() const {
    return !m_bQuery || (m_eQueryMode & GV_QUERYMODE_MODIFY) != 0;
  }
  // The query is only to be prepared, not run.
  BOOL bRequeteAPreparer() const { return (m_eQueryMode & GV_QUERYMODE_PREPARE) != 0; }
  // The query prepared before is now run.
  void _RAZPrepare() { m_eQueryMode &= ~GV_QUERYMODE_PREPARE; }
  BOOL bIsQuery() const { return m_bQuery; }
  // The description read from a query's result becomes the imported one.
  BOOL bInitImportedDataSourceDesc(CGVStatement* statement);
  // The next automatic identifier into its column before an INSERT; 1
  // without such a column.
  BOOL bSetNewAutoId();
  BOOL bZPrepareRequeteCalled() const;
  // ---- Host queries (GVDataAccessQuery.cpp) ----
  // The kept parse information's text equals the given one's exactly.
  BOOL bSameQuery(ISQLParserInformation* information) const;
  BOOL _bSetQuery(int isQuery, const wchar_t* name, ISQLParserInformation* information, eGV_QUERYMODE mode);
  BOOL _bInitQuery(CGVCommand** out, CTString* itemOut, const wchar_t* name, eGV_QUERYMODE mode,
                   const wchar_t* text, ISQLParserInformation* information, const IGVQueryExecution* execution);
  BOOL _bExecuteQuery(int* hasResult, const wchar_t* name, eGV_QUERYMODE mode, const wchar_t* text,
                      ISQLParserInformation* information, const IGVQueryExecution* execution);
  // *out: the statement that ran, with one reference for the caller. This
  // one and _bInitQueryParse read prepare-only from the mode the set-up
  // stored (bRequeteAPreparer), which is `mode` by then.
  BOOL _bExecuteQuery(CGVStatement** out, CGVCommand* command, const wchar_t* item, int prepared,
                      eGV_QUERYMODE mode);
  BOOL _bInitQueryParse(int* hasResult, CGVStatement* statement, const wchar_t* item, eGV_QUERYMODE mode);
  // Whether the host's first read of a query finds the row its run read
  // still at hand on the statement, so that the read continues the run
  // rather than running the same SELECT again. Consumes the first-read
  // mark of the move under way.
  BOOL _bQueryRunAtHand(CGVStatement* statement);
  BOOL _bInitParcoursRequete(CGVStatement* statement);
  BOOL _bUpdateChangedTypeInCurrentRecord();
  // bZLitxxx's choice, at a first or last read of a query feeding the table
  // cache, between the server, the statement's rows and the table cache.
  BOOL _bChooseQueryRowsSource(CGVStatement* statement, const wchar_t* item, GV_WRITEPARSEFLAGS flags,
                               int* reexecute);
  // The description the host gets for the table of this data access, with
  // one host reference; null without a description.
  IGVDataSourceDescription* piGetDataSourceDescriptionForZB();
  BOOL bQueryResultsetLimited() const;
  eGV_QUERYMODE eGetQueryMode() const { return m_eQueryMode; }
  CSQLParserInfo* pclGetParserInfoNoRef() const { return m_pclParserInfo; }
  // The item a browse takes when the host names none: the first item of
  // the query's ORDER BY, else the best browse item. A query keeps it
  // (m_pszDefaultParseItem) until its description or parse information
  // changes (_ForgetDefaultParseItem).
  const wchar_t* _pszGetDefaultParseItem() const;
  const wchar_t* _pszFindDefaultParseItem() const;
  void _ForgetDefaultParseItem() { m_pszDefaultParseItem = nullptr; }
  // A filter from the host's parsed condition on the item bFindBestItem
  // chooses (written into itemOut, 255 characters with the terminator).
  BOOL bZFiltre(ISQLParserInformation* information, wchar_t* itemOut);
  // The item a parsed condition filters best: a unique item it names, else
  // one with duplicates, else the first it names, else the best browse
  // item; user error 17 when there is none, 44 when there is one and no
  // buffer to write it into.
  BOOL bFindBestItem(ISQLParserInformation* information, wchar_t* itemOut);
  BOOL bZActiveFiltre(const wchar_t* item);
  BOOL bZDesactiveFiltre(const wchar_t* item);
  void SetLatestFilter(CGVFilter* filter);
  CGVFilter* pclGetLatestFilterNoRef() const { return m_pclLatestFilter; }
  BOOL _bKeepFilter(CGVStatement* from, CGVStatement* to);
  void _DesactivateAllFilter();
  BOOL bSetNextOperation(eGV_OPERATION operation);
  // ---- Numbered positions (GVDataAccessNumberedPosition.cpp) ----
  // Numbers come from one process-wide sequence (under the process-wide
  // lock): positive, and never the number of a live position of any data
  // access.
  BOOL _bGetPosition(int* number, const wchar_t* item, eGVPOSITION kind);
  BOOL _bSetPosition(wchar_t* itemOut, int number, int keep, eGVPOSITION kind);
  BOOL _bFreePosition(int number);
  // The position of `number` with one reference, or null.
  CGVPosition* _pclFindPosition(int number);
  BOOL _bRestorePositionStatement(CGVPosition* position, eGVPOSITION kind);
  BOOL _bCheckRowId(CGVPosition* first, CGVPosition* second, int* same);
  BOOL _bGetItemValueInRecordSave(CAny* value, int save, IGVItemDescription* item);
  BOOL bCompareTablePosition(int first, int second, int* same);
  BOOL bZAttacheMemo(unsigned int memo, const wchar_t* file);
  BOOL _bDeleteAllSavedPosition();

  // ---- Writes, their errors and the indexes of a new table ----
  // Builds and runs the write of `kind` on `statement`; on success the
  // record saves, the table cache and every statement hear of it.
  BOOL _bBuildAndExecuteQuery(CGVStatement* statement, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  // The command an INSERT, UPDATE or DELETE is built on by `statement`:
  // the last write's, made as new (ResetAsNew), when nobody but this data
  // access and `statement` (which lets it go as its build starts) holds it
  // any more; else a new one, kept for the next write. No reference for the
  // caller (as pclAllocCommand); null when memory ran out.
  CGVCommand* _pclWriteCommand(CGVStatement* statement);
  // Another data access's write, as the table tells it: the same
  // notification without a copy of the row as it was.
  void NotifyOperation(eGVQUERYTYPE kind, CGVStatement* statement, GV_WRITEPARSEFLAGS flags);
  void _NotifyOperation(eGVQUERYTYPE kind, CGVStatement* statement, GV_WRITEPARSEFLAGS flags,
                        CGVRecordValue* original);
  // The record saves follow a delete or an update; the row touched, -1
  // when none.
  int nSetRecordDeletedInCache(CGVRecordCache* cache, CGVRecordValue* original);
  int nUpdateRecordInCache(GV_WRITEPARSEFLAGS flags, CGVRecordCache* cache, CGVRecordValue* original);
  // A save held of the record `original` where the look-up by its bytes (a
  // table without a unique key) finds none: one whose row the server holds
  // alike, its FLOAT and DOUBLE values the same on the server although
  // their bytes differ (a real the host wrote, the record read back). -1
  // without one.
  int _nRecordSaveHeldAlike(CGVRecordValue* original);
  // Gives a failed write its error type (and the CREATE its correction);
  // 1 only when a correction ran.
  BOOL _bProcessError(CGVCommand* command, CGVStatement* statement, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  BOOL _bCorrectCreate(CGVCommand* command, CGVStatement* statement);
  BOOL _bInitErrorDuplicateItemName(eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags);
  // The first unique item (all of them, or those modified) whose value is
  // already in the table, with one external reference, or null; `flags`
  // are the write's (an identifier the server numbers is not written).
  IGVItemDescription* piGetDuplicateItem(int all, GV_WRITEPARSEFLAGS flags = 0);
  BOOL __bDuplicateItem(IGVItemDescription* item, CGVStatement* statement);
  BOOL bIsDuplicateItem(int all, CGVColumn* column);
  BOOL _bInitErrorNeedItemValueItemName(eGVQUERYTYPE kind);
  // The first NOT NULL item without a value (no reference), or null; with
  // `insert`, the identifier the server numbers is none.
  IGVItemDescription* piGetNullItemDesc(int insert);
  BOOL _bCheckAndCorrectZBRecordValues();
  // REQUIRES: the record marked read after an add or a modification. When
  // the server carried the write out with warnings (it stored a value as
  // another), the record reads its row again, found by the values written,
  // so that it holds what the server stored; a row not found so (a key part
  // stored as another) leaves the values written. The write's error object
  // stays as it was.
  void _ReadWarnedRowAgain();
  // After an add or a modification the server ran, before anything is
  // told of it: the columns the server computes read back from the row
  // (CGVStatement::bReadComputedColumns), so that the record, its saves and
  // the caches hold the server's values. The write's error object stays as
  // it was.
  void _ReadComputedColumns(CGVStatement* statement);
  // After a return to a position: the record, as the position's save (or
  // the record last added) gave it back, reads its row again from the
  // server, found by those values, so that it holds the row as it is now
  // (a write since may have left the save as it was). A row not found
  // leaves the saved values; the error object stays as it was.
  void _ReadReturnedRowAgain();
  BOOL _bSupprimeTout_ZSupprime();
  BOOL _bCreateIndex(CGVStatement* statement, unsigned int options);
  BOOL _bGetGeneratedIndexName(CGVColumn* column, CTString* name);
  // The automatic-identifier object, made on first use; null when it
  // cannot be made (reported).
  CGVIDAuto* pclGetIDAuto();
  // The description's first automatic-identifier item (of either width),
  // with one host reference for the caller; null when it has none.
  IGVItemDescription* pclGetIdAutoItem();
  // Runs the driver's own `text` as this data access's query, the rows
  // read into its current record without record cache; *out is the
  // statement with one reference, or null on failure.
  BOOL bExecuteQueryInternal(CGVStatement** out, const wchar_t* name, const wchar_t* text);

  // ---- Searches (GVDataAccessSearch.cpp) ----
  // Called by the common fetch after its move: when no record was reached
  // and the statement has a key search, the browse goes on with the
  // search's continuation conditions (not with 0x40000 in `flags` or the
  // statement's stored flags); *result becomes the continuation's answer.
  // 1 when a continuation ran.
  BOOL _bContinueSearch(CGVStatement* statement, const wchar_t* item, eGV_PARSEDIRECTION direction, long count,
                        long moved, int read, eGV_LOCKTYPE lockType, eGV_LOCKTYPE* lockTypeOut,
                        GV_WRITEPARSEFLAGS flags, BOOL* result);

  // ---- Table cache (GVDataAccessTableCache.cpp) ----
  CGVTableCache* pclGetTableCacheNoRef() const { return m_pclTableCache; }
  // Frees the table cache held, then makes a new empty one; 0 when memory
  // ran out (reported on the error object). The statement is not used: the
  // caller sets the filling statement.
  BOOL _bCreateNewTableCache(CGVStatement* statement);
  // Every statement drops its index over the table cache, then the table
  // cache is released.
  void _FreeTableCache();
  // The host's request: the table cache goes. Always 1.
  BOOL bFreeCache();
  // A successful write reaches the table cache's complete cache before the
  // statements are told: an insert is appended, a delete marks its row
  // deleted, an update replaces its row (found by `original`'s identity,
  // the record before the write). The row of the complete cache, -1 when
  // there is no complete cache or the row is not in it. A cache still
  // filling takes nothing: its rows come from the server in its result's
  // order.
  int _nNotifyTableCache(eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags, CGVRecordValue* original);

 protected:
  // Reports user error `userError` of this class at `site` with the type,
  // the info names (the logical name and `item`) and up to two text
  // arguments.
  void _ReportUserError(eGV_ERRORTYPE type, int site, unsigned userError, const wchar_t* item,
                        const wchar_t* first = nullptr, const wchar_t* second = nullptr);
  // The operations refused as not supported: user error 8, type 7, level 2.
  BOOL _bNotSupported(int site);
  // A host pointer the operation is about to read or write, once every check
  // that does not need it has passed: null is refused with user error 44.
  BOOL _bGiven(const void* argument) { return argument != nullptr ? TRUE : _bRefuseNull(); }
  BOOL _bRefuseNull();
  void _SetDataSource(IGVDataSourceDescription* description);
  // Gives back the record save the last add kept, if any.
  void _ReleaseAddedRecordSave() {
    if (m_nAddedRecordSave != -1) nReleaseRecordSave(m_nAddedRecordSave);
    m_nAddedRecordSave = -1;
  }
  // The description's memo `memo` with one external reference; null, with
  // user error 44, when there is none.
  IGVItemDescription* _piGetMemoItem(unsigned int memo);
  // The value of memo `item` (bGetBLOB past the memo's lookup): the current
  // statement's, else the current record's.
  BOOL _bGetMemoValue(IGVItemDescription* item, CAny* value);

  CGVError* m_pclError = nullptr;
  CGVRecord* m_pclRecord = nullptr;
  CGVConnectionDescription* m_pclConnection = nullptr;
  IGVDataSourceDescription* m_piDescription = nullptr;
  CGVDataSourceDescription* m_pclHostClone = nullptr;
  CGVDataSourceDescription* m_pclImported = nullptr;
  BOOL m_bOpened = FALSE;
  CRefStringHashTable<CGVStatement*> m_clStatements{7};
  eGV_OPERATION m_eNextOperation = static_cast<eGV_OPERATION>(0);
  CGVIDAuto* m_pclIDAuto = nullptr;
  CGVStatement* m_pclCurrentStatement = nullptr;
  // The item a key search found by its name (bZRecherche), handed on to the
  // row limit of the SELECT its fetch opens (_bEnableRecordLimit), which
  // would look the same name up again on the same description. Set only
  // from the search's lookup to the end of its first fetch's opening step
  // (_bFetch forgets it there, the search on leaving): nothing in between
  // changes the description or runs anything on the server. Used once. The
  // search holds the item's reference.
  struct SFoundItem {
    const wchar_t* pszName = nullptr;      // the name it was found by, compared by address
    IGVItemDescription* piItem = nullptr;  // no reference of its own
  };
  SFoundItem m_stFoundItem;
  // The statement stored under the empty name (the writes' and queries'),
  // found once: the table's reference holds it. Forgotten whenever a
  // statement leaves the table or changes its name.
  CGVStatement* m_pclDefaultStatement = nullptr;
  CSQLParserInfo* m_pclParserInfo = nullptr;
  eGV_QUERYMODE m_eQueryMode = 0;
  CTString m_csQueryBrowseItem;
  // A query's default browse item as last found (null: not kept): the name
  // an item of the description or the parse information holds, forgotten
  // before either changes or goes.
  mutable const wchar_t* m_pszDefaultParseItem = nullptr;
  BOOL m_bQuery = FALSE;
  BOOL m_bCompatible = FALSE;
  int m_nNotificationOptions = 1;
  int m_nIndexOptions = 2;
  CTString m_csFormattedTableName;
  _eGV_ZMODE m_eZMode = static_cast<_eGV_ZMODE>(1);
  CGVTable* m_pclTable = nullptr;
  CGVContext* m_pclContext = nullptr;
  CGVFilter* m_pclLatestFilter = nullptr;
  CRefHashTable<int, CGVPosition*> m_clPositions{7};
  CGVRecordCachePosition* m_pclRecordSaves = nullptr;
  int m_nAddedRecordSave = -1;
  // The last write's command, one reference (_pclWriteCommand); released
  // when the statements close.
  CGVCommand* m_pclWriteCommand = nullptr;
  // See pclCheckedRecordNoRef; no reference (the record outlives the write).
  const CGVRecord* m_pclCheckedRecord = nullptr;
  bool m_bWriteWarned = false;  // see NoteWriteWarnings
  CGVTableCache* m_pclTableCache = nullptr;
  BOOL m_bQueryFirstRead = FALSE;
  // The browse move under way is the host's first read of a query
  // (consumed by _bQueryRunAtHand).
  BOOL m_bQueryFirstReadMove = FALSE;
  CGVStatement* m_pclExecutionStatement = nullptr;
  CTString m_csAliasName;
  uint64_t m_llLargestRowLength = 0;
};

