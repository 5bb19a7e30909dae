// The table object that the host holds for one logical table or one host
// query (IGVTable).
//
// The driver makes it (its factory _pclAllocTable), keeps it in its table
// registry under its identification and hands it to the host, which calls
// its record functions with its own context as first argument. The table
// does almost no record work itself: for each host context it keeps one
// data access (CGVDataAccess), found through the driver's context of the
// host context and the host's data number, and forwards the call to it.
// What it adds: finding, making and removing that data access (with a
// process-wide one-entry memo of the last one found), where errors go,
// opening the connection before an open or a create, the one-time check of
// the host's SQL engine before a filter or a query, the answers it gives by
// itself, and its two counts.
//
// Errors: the table's own error object is the calling thread's error object
// of its driver (the one IGVDriver::piGetLastError hands out on that
// thread); a data access writes into its context's error object.
// piGetLastError(context) gives the context's error object when the driver
// knows the host context, else the table's own. Errors the table raises
// itself (user errors 19, 16, 8 and 44) go to its own error object; 8 and
// 44 are copied into the context's too.
//
// Ownership: the internal count holds the driver's references (the table
// registry and each lookup while a driver call runs), the external count the
// host's. The release that leaves both at 0 deletes the table. The table
// holds one internal reference on its connection, one host reference on its
// description (none for a host query until it has run with a result), one
// internal reference on each data access made through it, and one host
// reference on the query parameter set while one is kept.
//
// Driver: the table reaches its driver through the pointer it took when it
// was made; the driver's end clears it (_DriverEnded) after giving back the
// table's data accesses and connection. From then on every slot answers 0
// (or does nothing) and the host's last release deletes the table.
//
// Concurrency: the host-facing slots that reach a context's data run as a
// host call (CGVHostCall): under the process-wide lock, which the waits on
// the server beneath them give up for the connection's own lock. The counts
// change under the process-wide lock; the constant answers, the refusals and
// AddRef/nRelease take no lock (their callers hold it). No exception leaves
// a slot: what is thrown becomes an error on the table's error object.
#pragma once

#include <ov/IGVTable.h>

#include <cstdint>
#include <vector>

#include "driver/HeldRef.h"
#include "runtime/HashTableBounce.h"
#include "runtime/Tstring.h"

class CGVConnectionDescription;
class CGVContext;
class CGVDataAccess;
class CGVDriver;
class CGVError;
class CGVStatement;
class CGVTransaction;
class IGVConnectionDescription;
class IGVQueryExecution;
class IGVQueryParametersValue;
enum eGVQUERYTYPE : int;

class CGVTable : public IGVTable {
 public:
  // Copies the identification; keeps the connection (internal reference)
  // and the description when given (host reference). `error` is the
  // creating thread's error object of the driver: the table reports into
  // the calling thread's instead, so it is not kept. The driver is the
  // current one (s_pclDriver). Both counts 0.
  CGVTable(const wchar_t* identification, IGVDataSourceDescription* description,
           CGVConnectionDescription* connection, CGVError* error);
  CGVTable(const CGVTable&) = delete;
  CGVTable& operator=(const CGVTable&) = delete;

  // ---- IGVVersion (slots 0 to 4) ----
  int nGetVersion() override { return 11; }
  int nGetCompatSince() override { return 8; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVTable, in slot order ----
  void ExternalAddRef() override;
  // The host's release. The one that leaves only the registry's reference
  // takes the table out of the registry, which deletes it, and answers 0;
  // a release at 0 already is refused (nothing changes, 0).
  int nExternalRelease() override;
  IGVError* piGetLastError(IGVContext* context) override;
  int bIsOpened(IGVContext* context) override;
  IGVDataSourceDescription* piGetDataSourceDescription() override;
  int bNbEnrNeedParse(IGVContext* context, int* needParse, const wchar_t* item) override;
  void FreeMemory(IGVContext* context, void** memory) override;
  int bZReindexe(IGVContext* context, unsigned int flags, IGaugeControl* gauge) override;
  int bZCreationSiInexistant(IGVContext* context, eGV_ACCESS access, const wchar_t* password) override;
  int bZCreation(IGVContext* context, const wchar_t* password) override;
  int bZOuvre(IGVContext* context, eGV_ACCESS access, const wchar_t* password) override;
  int bZMode(IGVContext* context, _eGV_ZMODE mode) override;
  int bZFerme(IGVContext* context) override;
  int bZAjoute(IGVContext* context, unsigned int flags, eGV_LOCKTYPE lock) override;
  int bZEcrit(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) override;
  int bZRaye(IGVContext* context, long record, eGV_LOCKTYPE lock) override;
  int bZSupprime(IGVContext* context, long record, eGV_LOCKTYPE lock) override;
  int bZModifie(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) override;
  int bZRecherche(IGVContext* context, const wchar_t* item, const CAny* value, int generic, int forward,
                  eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, int n, unsigned int flags) override;
  int bZLibere(IGVContext* context) override;
  int bZLit(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) override;
  int bZLitxxx(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, int n, eGV_LOCKTYPE lock,
               eGV_LOCKTYPE* granted, unsigned int flags) override;
  int bSkipRecord(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, long n, int unused,
                  eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, unsigned int flags) override;
  int bZBloqueFichier(IGVContext* context, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) override;
  int bZDebloqueFichier(IGVContext* context) override;
  int bZBloqueNumEnr(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) override;
  int bZDebloqueNumEnr(IGVContext* context, long record) override;
  int bZEnDehors(IGVContext* context, const wchar_t* item, int* outside) override;
  int bEvalZTrouve(IGVContext* context, const wchar_t* item, int* found, int* unused) override;
  int bSetNextOperation(IGVContext* context, eGV_OPERATION operation) override;
  long long llGetRecNum(IGVContext* context) override;
  int bGetRecNumState(IGVContext* context, long record, unsigned int* state) override;
  int bZFiltre(IGVContext* context, ISQLParserInformation* parse, wchar_t* item) override;
  int bZFiltre(IGVContext* context, const wchar_t* item, const CAny* from, int fromIncluded, const CAny* to,
               int toIncluded, ISQLParserInformation* parse) override;
  int bZActiveFiltre(IGVContext* context, const wchar_t* item, unsigned int flags) override;
  int bZDesactiveFiltre(IGVContext* context, const wchar_t* item, unsigned int flags) override;
  int bZRetourPosition(IGVContext* context, int position, wchar_t* item, int keep, unsigned int flags) override;
  int bZLiberePosition(IGVContext* context, int position) override;
  int bZSauvePosition(IGVContext* context, const wchar_t* item, int* position, unsigned int kind) override;
  int bZVersion(IGVContext* context, int* version) override;
  int bZNbEnr(IGVContext* context, long* count, unsigned int options, unsigned int flags) override;
  int bZPositionCourante(IGVContext* context, const wchar_t* item, int* position, eGV_PRECISION precision,
                         unsigned int flags) override;
  int bZPositionne(IGVContext* context, const wchar_t* item, unsigned int position, eGV_PRECISION precision,
                   unsigned int flags) override;
  int bGetBLOB(IGVContext* context, unsigned int item, CAny* value) override;
  int bSetBLOB(IGVContext* context, unsigned int item, const CAny* value) override;
  int bGetRecord(IGVContext* context, CGVZBRecord** record) override;
  int bSetRecord(IGVContext* context, CGVZBRecord* record) override;
  int bZAttacheMemo(IGVContext* context, unsigned int item, const wchar_t* path) override;
  int bExtraitMemo(IGVContext* context, unsigned int item, const wchar_t* path) override;
  int bZAnnuleRecherche(IGVContext* context, const wchar_t* item) override;
  int bZChangeCle(IGVContext* context, const wchar_t* item, unsigned int flags) override;
  int bZConstruitValCle(IGVContext* context, CAny* key, const wchar_t* item, unsigned int flags,
                        CAny** components) override;
  int bZInterditModif(IGVContext* context) override;
  int bZFinInterditModif(IGVContext* context) override;
  int bCalculateKeyValue(IGVContext* context, const wchar_t* item, void** key, const void* value,
                         unsigned int* size, unsigned short type, int flags) override;
  int bFreeCache(IGVContext* context) override;
  int bCompareTablePosition(IGVContext* context, int first, int second, int* order) override;
  int bTableVirtualMoveSupported() override { return 0; }
  int bTableVirtualMove(IGVContext*, const wchar_t*, long*, unsigned int, int) override { return 0; }
  int bSupprimeTout(IGVContext* context) override;
  void EmptySlot579() override {}
  void EmptySlot580() override {}
  void EmptySlot582() override {}
  void EmptySlot583() override {}
  void EmptySlot584() override {}
  void EmptySlot585() override {}
  void EmptySlot586() override {}
  void EmptySlot587() override {}
  void EmptySlot589() override {}
  void EmptySlot590() override {}
  void EmptySlot591() override {}
  void EmptySlot592() override {}
  void EmptySlot593() override {}
  void EmptySlot594() override {}

  // ---- The table's own slots (79 to 82) ----
  // Drops the database table for the context; the context's data access is
  // removed afterwards, success or failure.
  virtual int bSupprimeFichier(IGVContext* context);
  // Slots 80 and 81. Releases the data accesses, the description, the
  // connection (through the driver, which may close it) and the query
  // parameter set.
  virtual ~CGVTable();
  // Runs a host query for the context; *hasResult tells whether it yielded
  // a record set.
  virtual int bExecuteQuery(int* hasResult, IGVContext* context, const wchar_t* text, ISQLParserInformation* parse,
                            unsigned int mode, const IGVQueryExecution* execution);

  // ---- Counts (the driver's), under the process-wide lock of the caller ----
  void AddRef() { m_nRefCount++; }
  // Drops one internal reference and returns the count left; the release
  // that leaves both counts at 0 deletes the table. At 0 already nothing
  // changes.
  int nRelease();
  int nGetRefCount() const { return m_nRefCount; }
  int nGetExternalRefCount() const { return m_nExternalRefCount; }

  // ---- Identification and descriptions ----
  const wchar_t* pszGetIdentification() const { return m_csIdentification.pszGet(); }
  // The description's logical name; an empty text without a description.
  const wchar_t* pszGetLogicalName();
  // The description's database table name; an empty text without one.
  const wchar_t* pszGetDBTableName();
  CGVConnectionDescription* pclGetConnectionNoRef() const { return m_pclConnection; }
  // The table's own error object (the calling thread's of the driver);
  // null once the driver has ended.
  CGVError* pclGetError() const;
  IGVError* piGetLastError();

  // ---- Query parameters ----
  IGVQueryParametersValue* piGetQueryBindVariableNoRef() const { return m_piQueryParameters; }
  // Keeps `values` with one host reference, giving back the one kept
  // before; null empties the slot.
  void SetQueryBindVariable(IGVQueryParametersValue* values);

  // ---- What the driver tells every table ----
  // Each data access made through this table on that connection forgets the
  // record locks of the transaction.
  void CancelRecordLock(IGVConnectionDescription* connection, CGVTransaction* transaction);
  // Each data access learns that the transaction of its connection ended.
  void SetTransactionTermined();
  // The driver is ending: the data accesses and the connection are given
  // back now, while the driver still exists, and the table answers 0 from
  // then on. REQUIRES: called by the driver's end, once.
  void _DriverEnded();
  bool bDriverEnded() const { return m_pclDriver == nullptr; }

  // ---- The data accesses of the contexts, under the process-wide lock ----
  // The context's data access with one internal reference, or null; never
  // makes one. Sets the memo when it finds one.
  CGVDataAccess* _pclFindDataAccess(IGVContext* context);
  // The same for a caller that holds the process-wide lock already (a host
  // call's frame). The memo's answer is checked inline (GVTableCommon.h);
  // the driver's context is asked out of line.
  inline CGVDataAccess* _pclFindDataAccessLocked(IGVContext* context);
  // The same without a reference for the caller: valid only while the
  // caller keeps the process-wide lock without giving it up (no wait on
  // the server), as whatever ends a data access takes that lock.
  inline CGVDataAccess* _pclFindDataAccessLockedNoRef(IGVContext* context);
  CGVDataAccess* _pclFindDataAccessInContext(IGVContext* context);
  // The same, made when missing (*created 1): registered in the driver's
  // context and in this table. Null when none can be made (the error on
  // the context's error object, or the driver's when no context exists).
  CGVDataAccess* _pclGetDataAccess(IGVContext* context, int* created);
  // Takes the data access out of its context and out of this table, and
  // clears the memo when it names it.
  void _RemoveDataAccess(IGVContext* context, CGVDataAccess* dataAccess);
  // Takes the data access out of this table only (its context is closing
  // it) and clears the memo when it names it.
  void _ForgetDataAccess(CGVDataAccess* dataAccess);
  // Gives back every data access of the set; each forgets this table.
  void _ReleaseDataAccesses();
  // The data accesses of the set (only those of the host context's context
  // number when `context` is given), each with one internal reference.
  std::vector<CHeldRef<CGVDataAccess>> _HeldDataAccesses(IGVContext* context);
  // Adds the data access to this table's set (one internal reference).
  void __AddDataAccess(CGVDataAccess* dataAccess);
  DWORD dwGetNumDataAccess() const { return m_clDataAccesses.dwGetNumElement(); }
  // Copies `error` into the error object of the driver's context of the
  // host context, when the driver has one.
  void _SetContextLastGVError(IGVContext* context, CGVError* error);
  // The same, and into the table's own error object.
  void _SetLastGVError(IGVContext* context, CGVError* error);

  // ---- Over the data accesses of every context (GVTableAllDataAccesses.cpp) ----
  // No slot reaches these: they serve a caller that holds the table
  // object itself. Each takes the process-wide lock and works on the data
  // accesses it found through references, so that a close that waits on
  // the server finds them alive.
  // Closes every data access of the set; the AND of the closes. The set
  // keeps them.
  int bCloseAllDataAccess();
  // Closes and takes out (of their driver context and of this table) the
  // data accesses of the host context's context number whose logical name
  // is `logicalName` (ignoring case and accents); the AND of the closes, 1
  // when none matches.
  int bCloseAllDataAccess(IGVContext* context, const wchar_t* logicalName);
  // bSetFiltreAuto with the four values on the data accesses of the host
  // context's context number: every one when `name` begins with '*', else
  // those whose logical name is `name`; the AND, 1 when none is concerned.
  int bFiltreAuto(IGVContext* context, int on, const wchar_t* name, const wchar_t* linked,
                  IGVDataSourceDescription* description);
  // SetFiltreAuto on the first data access of the host context's context
  // number whose logical name is `name`; always 1.
  int bFiltreAuto(IGVContext* context, int on, const wchar_t* name);
  // The first data access of the set in that context number, with one
  // internal reference for the caller; null when none.
  CGVDataAccess* pclFindDataAccessByContext(uint64_t contextNumber);
  // Every data access of the set but the writer learns of its write.
  void NotifyDataAccessOperation(CGVDataAccess* writer, eGVQUERYTYPE kind, CGVStatement* statement,
                                 unsigned int flags);
  // Gets or makes the context's data access: 1 when it existed already and
  // holds another query than `parse`'s, else 0 (also when none can be had).
  int bNeedCloseQuery(IGVContext* context, ISQLParserInformation* parse);

  // The process-wide memo of the last data access found forgets it; the
  // data access's end calls it. Takes no lock of its own.
  static void g_ForgetDataAccess(const CGVDataAccess* dataAccess);
  // What the memo names now (for tests).
  static const CGVDataAccess* g_pclGetMemoDataAccess();

 private:
  // How a forwarding slot departs from the plain forward.
  enum : unsigned {
    kForwardPlain = 0,
    kForwardNoReset = 1,      // resets no error object (llGetRecNum)
    kForwardNoneIsDone = 2,  // without a data access: 1, no error
    kForwardNoWait = 4,      // the work never waits on the server: no reference taken
  };

  // The plain forward of a slot: under the lock (as a host call), the
  // table's error object reset, the context's data access found and its
  // error object reset, then `work(dataAccess)`. Without a data access user
  // error 19 and 0. `Result` is the slot's result type. The data access is
  // held by a reference for the work, which may give the lock up while it
  // waits on the server; work that never waits (kForwardNoWait) is kept
  // safe by the lock alone.
  template <class Result, class Work>
  Result _Forward(IGVContext* context, unsigned how, Work&& work);
  // A slot that works on the context itself (open, close, mode, indexes):
  // as a host call, 0 once the driver has ended, user error 19 without a
  // context, else `work()`.
  template <class Work>
  int _OnContext(IGVContext* context, Work&& work);

  // User error `userError` raised at site `site` of the table, its
  // information names (logical name, item), added to the table's error
  // object with `type` and, when `withConnection`, the connection's native
  // details. Arguments as the message wants.
  void _AddUserError(eGV_ERRORTYPE type, int site, bool withConnection, const wchar_t* item, unsigned userError,
                     ...);
  // User error 19: the context has no data access of this table.
  void _AddNoDataAccess(int site, bool withConnection);
  // An operation this driver does not offer (user error 8, error type 7),
  // also copied into the context's error object.
  int _nNotSupported(IGVContext* context, int site);
  // A refused argument (user error 44), also copied into the context's
  // error object. Always 0.
  int _nBadArgument(IGVContext* context, int site);
  // The host's SQL engine is recent enough for a filter or a query: asked
  // once per driver through the parse information. False with user error 16
  // when it is not.
  bool _bCheckSQLEngine(ISQLParserInformation* parse);
  // Creation and drop: the connection opened (the database created when
  // missing), the context's data access found or made and `work` run on
  // it. A data access made for a failed creation goes again; a drop takes
  // it out in every case. A failure's error reaches the table's object.
  template <class Work>
  int _nCreateOrDrop(IGVContext* context, bool drop, Work&& work);
  // The same as a host call of its own, for the slots that check before
  // they forward.
  bool _bCheckedSQLEngine(ISQLParserInformation* parse);

  // The memo: the last data access found, with the host context's context
  // number and data number it was found for (the data number already tells
  // one table of a context from another). Process-wide, used only under the
  // process-wide lock. It holds no reference: whatever ends the data access
  // clears it first.
  static inline CGVDataAccess* g_pclLastDataAccess = nullptr;
  static inline uint64_t g_dwLastCtxID = 0;
  static inline uint64_t g_dwLastDataID = 0;

  int m_nRefCount = 0;
  int m_nExternalRefCount = 0;
  CGVDriver* m_pclDriver;
  CGVConnectionDescription* m_pclConnection;
  IGVDataSourceDescription* m_piDescription;
  CTString m_csIdentification;
  // Every data access made through this table, in all contexts; key and
  // value are the data access itself.
  CGVRefHashTable<CGVDataAccess*, CGVDataAccess*> m_clDataAccesses;
  IGVQueryParametersValue* m_piQueryParameters = nullptr;
};
