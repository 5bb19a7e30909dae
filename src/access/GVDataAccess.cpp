// The data access's life, open and close, its factories, its statements,
// the end of a transaction and its answers that are constants.
#include "access/GVDataAccess.h"

#include <new>

#include "access/GVIDAuto.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTable.h"
#include "access/GVTableCache.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVContext.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordValue.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVPosition.h"
#include "sql/SQLParserInfo.h"

namespace {

// Turns a null text into an empty one, so that callers can read the first character or pass the
// text on without a test of their own.
const wchar_t* Text(const wchar_t* text) { return text != nullptr ? text : L""; }

constexpr int kSiteNoRowIdentity = 41;  // an identity kind this driver cannot make
constexpr int kSiteNullArgument = 42;   // a host pointer to read or write is null

// How the record asks its data access for a row's identity.
CGVRecordId* AllocRecordID(CGVDataAccess* dataAccess, const CGVRecordValue* value) {
  return dataAccess->pclAllocRecordID(value);
}

}  // namespace

void CRefTraits<CGVDataAccess>::AddRef(CGVDataAccess* dataAccess) { dataAccess->AddRef(); }
void CRefTraits<CGVDataAccess>::Release(CGVDataAccess* dataAccess) { dataAccess->nRelease(); }

void CRefTraits<CGVStatement>::AddRef(CGVStatement* statement) { statement->AddRef(); }
void CRefTraits<CGVStatement>::Release(CGVStatement* statement) { statement->nRelease(); }

// Takes one reference each on the connection and the error, which must not be null. The
// description may be null; the object then answers with empty names until _SetDataSource gives it
// one. A failed allocation of the record saves is not reported here, so later uses of
// m_pclRecordSaves test it for null.
CGVDataAccess::CGVDataAccess(IGVDataSourceDescription* description, CGVConnectionDescription* connection,
                             CGVError* error)
    : m_pclError(error), m_pclConnection(connection) {
  m_pclConnection->AddRef();
  m_pclError->AddRef();
  m_pclRecordSaves = new (std::nothrow) CGVRecordCachePosition();
  if (m_pclRecordSaves != nullptr) {
    m_pclRecordSaves->AddRef();
    m_pclRecordSaves->SetGrowStep(50, 0);
  }
  if (description == nullptr) return;
  try {
    _SetDataSource(description);
    m_pclConnection->bFormatTableName(m_pclError, Text(description->pszGetDBTableName()), &m_csFormattedTableName);
  } catch (...) {
    // No destructor runs for a constructor that throws: what it took goes
    // back here.
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    if (m_pclRecordSaves != nullptr) m_pclRecordSaves->nRelease();
    m_pclError->nRelease();
    m_pclConnection->nRelease();
    throw;
  }
}

// _ResetDataAccess runs while the connection and the error are still held, because closing
// statements and caches may need them. It has already gone through _Close, so the
// _CloseAllStatement near the end repeats that step. While a driver exists the connection goes
// back through it, otherwise the reference is dropped directly. The error object is released last.
CGVDataAccess::~CGVDataAccess() {
  CGVTable::g_ForgetDataAccess(this);
  _ResetDataAccess();
  if (m_pclRecordSaves != nullptr) m_pclRecordSaves->nRelease();
  m_pclRecordSaves = nullptr;
  if (s_pclDriver != nullptr) {
    s_pclDriver->nReleaseConnection(m_pclConnection);
  } else {
    m_pclConnection->nRelease();
  }
  m_clPositions.DeleteAll(0);
  _CloseAllStatement();
  m_pclError->nRelease();
}

void CGVDataAccess::_SetDataSource(IGVDataSourceDescription* description) {
  // The new reference is taken before the old one goes, so that setting the same description again
  // cannot destroy it in between.
  description->ExternalAddRef();
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = description;
  _ForgetDefaultParseItem();
}

// ---- Names and descriptions ----

const wchar_t* CGVDataAccess::pszGetLogicalName() const {
  return m_piDescription != nullptr ? Text(m_piDescription->pszGetLogicalName()) : L"";
}

const wchar_t* CGVDataAccess::pszGetDBTableName() const {
  return m_piDescription != nullptr ? Text(m_piDescription->pszGetDBTableName()) : L"";
}

IGVDataSourceDescription* CGVDataAccess::piGetDataSourceDescription() const {
  // The caller receives a reference of its own and gives it back with nExternalRelease; without a
  // description the answer is null.
  if (m_piDescription != nullptr) m_piDescription->ExternalAddRef();
  return m_piDescription;
}

// A returned item carries a reference for the caller, which pszGetBestParseItemName gives back
// once it has the name.
IGVItemDescription* CGVDataAccess::piGetBestParseItemDesc() const {
  return m_piDescription != nullptr ? m_piDescription->piGetBestParseItemDesc() : nullptr;
}

const wchar_t* CGVDataAccess::pszGetBestParseItemName() const {
  IGVItemDescription* item = piGetBestParseItemDesc();
  if (item == nullptr) return L"";
  // The description keeps the item, and with it the name.
  const wchar_t* name = Text(item->pszGetName());
  item->nExternalRelease();
  return name;
}

IGVItemDescription* CGVDataAccess::piGetItemDescription(const wchar_t* name) const {
  return m_piDescription != nullptr && name != nullptr ? m_piDescription->piGVGetItem(name) : nullptr;
}

void CGVDataAccess::_SetAliasNameFromContext() {
  const wchar_t* next = m_pclContext != nullptr ? m_pclContext->pszGetNextLogicalName() : nullptr;
  // A non-empty next logical name from the context wins; a null or empty one falls back to the
  // description's logical name. bZOuvre calls this before it tests for an open access, so the
  // alias is renewed by a repeated open as well.
  m_csAliasName.Set(next != nullptr && *next != 0 ? next : pszGetLogicalName());
}

uint64_t CGVDataAccess::dwGetContextID() const {
  // UINT64_MAX stands for "no context", so it must not be taken for the number of a real one.
  return m_pclContext != nullptr ? m_pclContext->dwGetContextID() : UINT64_MAX;
}

// The context is kept without a reference: it must outlive its use here, or be replaced by null
// first.
void CGVDataAccess::SetContext(CGVContext* context) { m_pclContext = context; }

CGVDataAccess* CGVDataAccess::pclFindDataAccessByDBTableName(const wchar_t* name) {
  return m_pclContext != nullptr ? m_pclContext->pclFindDataAccessByDBTableName(m_pclConnection, name) : nullptr;
}

CGVRecord* CGVDataAccess::pclGetCurrentRecord() const {
  if (m_pclRecord != nullptr) m_pclRecord->AddRef();
  return m_pclRecord;
}

// Takes over the caller's reference instead of adding one. If the record is already current, two
// references would stand for one pointer, so the extra one is dropped: a count of 2 goes back to
// 1. Passing null simply lets the current record go.
void CGVDataAccess::_SetCurrentRecord(CGVRecord* record) {
  if (record == m_pclRecord) {
    if (record != nullptr) record->nRelease();  // the caller's reference moves in; one is enough
    return;
  }
  if (m_pclRecord != nullptr) m_pclRecord->nRelease();
  m_pclRecord = record;
}

// ---- Factories ----

CGVStatement* CGVDataAccess::_pclAllocStatement(CGVDataAccess* dataAccess, CGVError* error) {
  // Without a driver the answer is null, just as when an allocation fails, and _pclInitStatement
  // reports both as lack of memory.
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocStatement(dataAccess, m_pclConnection, error) : nullptr;
}

CGVDataSourceDescription* CGVDataAccess::_pclAllocDataSource(CGVConnectionDescription* connection, CGVError* error) {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocDataSourceDescription(connection, error) : nullptr;
}

// No reference is added here, unlike in pclAllocPosition; _bInitCurrentRecord adds it before the
// record is used.
CGVRecord* CGVDataAccess::_pclAllocRecord(CGVError* error) { return new (std::nothrow) CGVRecord(error, this); }

CGVIDAuto* CGVDataAccess::_pclAllocIDAuto() { return s_pclDriver != nullptr ? s_pclDriver->pclAllocIDAuto() : nullptr; }

CGVCommand* CGVDataAccess::pclAllocCommand(CGVError* error) {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocCommand(error, m_pclConnection) : nullptr;
}

// The position comes with one reference that belongs to the caller. Lack of memory gives null and
// no error is recorded, so the caller has to test the result.
CGVPosition* CGVDataAccess::pclAllocPosition() {
  CGVPosition* position = new (std::nothrow) CGVPosition();
  if (position != nullptr) position->AddRef();
  return position;
}

// The identity is returned without an added reference. A kind that cannot be made reports its own
// error and returns at once; only a failed allocation reaches the memory error at the end, so a
// single failure is not reported twice.
CGVRecordId* CGVDataAccess::pclAllocRecordID(const CGVRecordValue* value) {
  CGVRecordId* id = nullptr;
  switch (eEvaluateRecordIdType()) {
    case GV_RECORDID_RECORDVALUES:
      id = new (std::nothrow) CGVRecordId_RecordValues(value);
      break;
    case GV_RECORDID_ROWID: {
      // A row id value from the driver; none of this driver's servers
      // gives one.
      CGVConvertVariant* rowId =
          s_pclDriver != nullptr ? s_pclDriver->pclAllocVariantRowID(m_pclError, m_pclConnection) : nullptr;
      if (rowId == nullptr) {
        _ReportUserError(GV_ERRORTYPE_NOTSUPPORTED, kSiteNoRowIdentity, kUserErrorNotAvailable, nullptr);
        return nullptr;
      }
      rowId->AddRef();
      id = new (std::nothrow) CGVRecordId_RowId(rowId);
      // This method's reference covers only the construction. Releasing it here serves both
      // outcomes: a new identity is left with whatever it took itself, and after a failed
      // allocation the value is let go.
      rowId->nRelease();
      break;
    }
    default:
      _ReportUserError(GV_ERRORTYPE_NOTSUPPORTED, kSiteNoRowIdentity, kUserErrorNotAvailable, nullptr);
      return nullptr;
  }
  if (id == nullptr) CGVDriver::g_SetErrorNoMemory(m_pclError);
  return id;
}

// ---- Answers that are constants ----

BOOL CGVDataAccess::bZMode(_eGV_ZMODE mode) {
  m_eZMode = mode;
  return TRUE;
}

BOOL CGVDataAccess::bZVersion(int* version) {
  if (version != nullptr) *version = 0;
  return TRUE;
}

int CGVDataAccess::eEvaluateRecordIdType() { return 1; }

void CGVDataAccess::CancelRecordLock(IGVConnectionDescription*, CGVTransaction*) {}

// ---- Open and close ----

BOOL CGVDataAccess::bZOuvre(eGV_ACCESS, const wchar_t*) {
  _SetAliasNameFromContext();
  if (m_bOpened) return TRUE;
  if (bCheckCompatibilityWithDatabase() && _bInitCurrentRecord()) {
    m_bOpened = TRUE;
    return TRUE;
  }
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

BOOL CGVDataAccess::bCheckCompatibilityWithDatabase() {
  // Only success is remembered: after a failed check the next call reads the database again, so a
  // table created in the meantime can be found.
  if (m_bCompatible) return TRUE;
  int exists = 0;
  int compatible = 0;
  m_bCompatible = bFichierExiste(&exists, &compatible) && exists && compatible;
  return m_bCompatible;
}

// TRUE means that a description was read from the database, not that it fits: an incompatible
// table gives TRUE with exists 1 and compatible 0. Either output pointer may be null. The
// description found becomes the imported one before the comparison, so it stays available even
// when the two differ.
BOOL CGVDataAccess::bFichierExiste(int* exists, int* compatible) {
  const CHeldRef<CGVDataSourceDescription, CHostRelease> held(pclGetDataSourceDescriptionFromDB(pszGetDBTableName(), 1));
  if (CGVDataSourceDescription* const found = held.get()) {
    _SetImportedDataSourceDesc(found);
    if (exists != nullptr) *exists = 1;
    if (compatible != nullptr) *compatible = m_piDescription != nullptr && found->bAreDescriptionCompatible(m_piDescription);
    return TRUE;
  }
  if (exists != nullptr) *exists = 0;
  if (compatible != nullptr) *compatible = 0;
  // With no error recorded, nothing has explained the failure yet, so a general open error is
  // made. Otherwise the existing error is kept and only a user message naming the logical file is
  // put in front of it.
  if (m_pclError->eGetErrorLevel() == GV_ERRORLEVEL_NONE) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, 12, kUserErrorOpen, nullptr, pszGetLogicalName(), L"");
  } else {
    m_pclError->AddUserMessageFirst(28541, pszGetLogicalName(), L"");
  }
  return FALSE;
}

// Returns a description whose reference belongs to the caller, or null. The connection is opened
// first because the description is filled from the database. When that filling fails, the holder
// gives back the half-made object on the way out; on success Detach passes its reference on.
CGVDataSourceDescription* CGVDataAccess::pclGetDataSourceDescriptionFromDB(const wchar_t* tableName, int options) {
  if (!m_pclConnection->bOpen(m_pclError)) return nullptr;
  CGVDataSourceDescription* description = _pclAllocDataSource(m_pclConnection, m_pclError);
  if (description == nullptr) {
    // Said as such: without an error the open would take the table for
    // missing.
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  description->ExternalAddRef();
  CHeldRef<CGVDataSourceDescription, CHostRelease> held(description);
  if (!description->bInitDataSourceDescriptionFromDB(tableName, options)) return nullptr;
  return held.Detach();
}

// Makes the record on the first open and keeps it for later ones. The new record gets its source
// and its identity callback before bInitRecord.
BOOL CGVDataAccess::_bInitCurrentRecord() {
  if (m_pclRecord == nullptr) {
    CGVRecord* record = _pclAllocRecord(m_pclError);
    if (record == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return FALSE;
    }
    record->AddRef();
    CHeldRef<CGVRecord> held(record);
    record->SetSource(m_bQuery, m_pclParserInfo, pszGetLogicalName());
    record->SetRecordIdSource(&AllocRecordID);
    if (!record->bInitRecord(m_piDescription, m_pclImported, m_pclConnection)) return FALSE;
    // The member is set only after bInitRecord has succeeded. After a failure the holder releases
    // the record and m_pclRecord stays null, so the next open starts with a fresh one.
    m_pclRecord = held.Detach();
  } else if (m_pclImported != nullptr && m_pclRecord->nGetColumnCount() > 0 &&
             m_pclRecord->pclGetColumnNoRef(0)->piGetImportedItemDescNoRef() == nullptr) {
    // A record made before the database's description was read takes each
    // column's imported item now.
    for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i) {
      CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
      IGVItemDescription* item = column->piGetItemNoRef();
      // Columns without an item and composed keys are passed over, so no lookup by name is made
      // for them.
      if (item == nullptr || item->bIsComposedKey()) continue;
      const CHeldRef<CGVItemDescription, CHostRelease> imported(
          m_pclImported->pclGVGetItem(item->pszGetName(), GV_LOOKUP_IGNORESPACES));
      if (!column->bSetImportedItemDesc(imported.get())) return FALSE;
    }
  }
  if (m_pclParserInfo != nullptr) {
    // Done at each open, also for a record that was kept, so that the parser info and the data
    // access work on the same record. The table aliases are set afterwards, because
    // _InitAliasFichierColonne walks the columns of that record.
    m_pclParserInfo->SetRecord(m_pclRecord);
    if (!bRequeteSansCorrection()) _InitAliasFichierColonne();
  }
  return TRUE;
}

// Each column of a query names its table as the query does: the alias the
// query gives it (or its database name), so that the conditions and the
// orders the driver adds to the query's text name the same table.
void CGVDataAccess::_InitAliasFichierColonne() {
  for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
    CGVItemDescription* item = column != nullptr ? column->pclGetOwnItemNoRef() : nullptr;
    if (item == nullptr || Text(item->pszGetSourceTableRef())[0] == 0) continue;
    const wchar_t* alias = item->pszGetSourceTableRef();
    // The alias is resolved to a physical table name, which is then formatted for the connection.
    // If alias C resolves to CUSTOMER, the column gets C together with the formatted CUSTOMER; if
    // the result is empty, C itself is formatted.
    CTString physical = m_pclParserInfo->pszGetPhysicalName(alias);
    CTString formatted;
    m_pclConnection->bFormatTableName(m_pclError, physical.nTaille() != 0 ? physical.pszGet() : alias,
                                      &formatted);
    column->SetAliasNomTable(alias, formatted.pszGet());
  }
}

BOOL CGVDataAccess::bZFerme() {
  _Close();
  return TRUE;
}

// Drops what belongs to an open access but does not itself release the record, the parser info or
// the descriptions, so a later bZOuvre can reuse them. Each pointer released here is set to null,
// which lets _ResetDataAccess and the destructor come through again without a second release.
void CGVDataAccess::_Close() {
  _FreeTableCache();
  _bDeleteAllSavedPosition();
  _CloseAllStatement();
  // A query prepared without running holds its statement here too.
  if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
  m_pclExecutionStatement = nullptr;
  if (m_pclWriteCommand != nullptr) m_pclWriteCommand->nRelease();
  m_pclWriteCommand = nullptr;
  m_bOpened = FALSE;
}

// Goes further than _Close and gives up the sources as well. The parser info goes before the
// record it was given through SetRecord, and the record before the descriptions it was built from.
// Since the members end as null, calling this twice releases nothing twice.
void CGVDataAccess::_ResetDataAccess() {
  _ForgetDefaultParseItem();
  _Close();
  SetLatestFilter(nullptr);
  if (m_pclRecordSaves != nullptr) m_pclRecordSaves->SupprimeTout();
  m_nAddedRecordSave = -1;
  if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
  m_pclParserInfo = nullptr;
  if (m_pclRecord != nullptr) m_pclRecord->nRelease();
  m_pclRecord = nullptr;
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = nullptr;
  if (m_pclHostClone != nullptr) m_pclHostClone->nExternalRelease();
  m_pclHostClone = nullptr;
  _SetImportedDataSourceDesc(nullptr);
}

// ---- Errors ----

void CGVDataAccess::_ReportUserError(eGV_ERRORTYPE type, int site, unsigned userError, const wchar_t* item,
                                     const wchar_t* first, const wchar_t* second) {
  // The report is a local object, filled in two steps and then added to m_pclError together with
  // the connection. The item name is passed on as it comes, null included, while null message
  // texts become empty ones.
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, kDebugClassDataAccess, site, userError, Text(first), Text(second));
  CGVError::g_SetInfoNames(&report, pszGetLogicalName(), item);
  m_pclError->AddError(type, &report, m_pclConnection);
}

// Answers FALSE so that a caller can return the result directly. Unlike _bNotSupported, it leaves
// the error level as AddError set it.
BOOL CGVDataAccess::_bRefuseNull() {
  _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNullArgument, kUserErrorInvalidParameter, nullptr);
  return FALSE;
}

BOOL CGVDataAccess::_bNotSupported(int site) {
  _ReportUserError(GV_ERRORTYPE_NOTSUPPORTED, site, kUserErrorNotAvailable, nullptr);
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

// ---- Statements ----

CGVStatement* CGVDataAccess::_pclFindStatement(const wchar_t* name) {
  // pclFindRef keeps the entry last found and answers it again first.
  return m_clStatements.pclFindRef(Text(name));
}

// Does not look whether the name is already in use; callers search with _pclFindStatement first.
// The returned statement carries a reference for the caller, besides the one the table takes.
CGVStatement* CGVDataAccess::_pclInitStatement(const wchar_t* name) {
  CGVStatement* statement = _pclAllocStatement(this, m_pclError);
  if (statement == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  statement->AddRef();
  // Held until the table of statements keeps it; the storing may throw.
  CHeldRef<CGVStatement> held(statement);
  // If the table cannot store the statement, the holder releases it on return and nothing keeps a
  // pointer to it. After success Detach leaves that reference to the caller.
  if (!m_clStatements.AddKeyCopy(Text(name), statement)) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  held.Detach();
  statement->SetRequestedItemName(Text(name));
  statement->SetItemName(Text(name));
  return statement;
}

CGVStatement* CGVDataAccess::_pclGetNewItemStatement(const wchar_t* name, eGV_PARSEDIRECTION, GV_WRITEPARSEFLAGS flags) {
  // Read before the current statement changes, since the filter to keep is the one of the
  // statement used until now. When the search gives the same statement again there is nothing to
  // carry over.
  CGVStatement* previous = m_pclCurrentStatement;
  CGVStatement* statement = _pclFindStatement(name);
  if (statement == nullptr) statement = _pclInitStatement(name);
  if (statement == nullptr) return nullptr;
  // This pointer counts no reference; the table of statements keeps the object alive. Code that
  // takes a statement out of the table must therefore clear the pointer too.
  m_pclCurrentStatement = statement;
  if ((flags & GV_WPF_KEEP_FILTER) != 0 && previous != nullptr && previous != statement)
    _bKeepFilter(previous, statement);
  return statement;
}

// Each path hands the caller a reference: the remembered statement gets an AddRef, while a found
// or new one already comes with its own. Without a current statement, the one of the best parse
// item is found or made and becomes current.
CGVStatement* CGVDataAccess::_pclGetLastStatement() {
  if (m_pclCurrentStatement != nullptr) {
    m_pclCurrentStatement->AddRef();
    return m_pclCurrentStatement;
  }
  const wchar_t* best = pszGetBestParseItemName();
  CGVStatement* statement = _pclFindStatement(best);
  if (statement == nullptr) statement = _pclInitStatement(best);
  if (statement != nullptr) m_pclCurrentStatement = statement;
  return statement;
}

CGVStatement* CGVDataAccess::_pclGetQueryStatement() { return _pclGetDefaultStatement(); }

CGVStatement* CGVDataAccess::_pclGetDefaultStatement() {
  if (m_pclDefaultStatement != nullptr) {
    m_pclDefaultStatement->AddRef();
    return m_pclDefaultStatement;
  }
  CGVStatement* statement = _pclFindStatement(L"");
  if (statement == nullptr) statement = _pclInitStatement(L"");
  // Remembered without a reference, like the current statement. If the allocation failed, null is
  // stored and the next call tries again.
  m_pclDefaultStatement = statement;
  return statement;
}

// Moves a statement to another key of the table; a null statement means the one found under the
// old name. The remembered default is dropped first, because the move may change which statement
// stands under its key. FALSE means that there was nothing to move or that the new entry could not
// be stored.
BOOL CGVDataAccess::_bChangeStatementKey(const wchar_t* newName, const wchar_t* oldName, CGVStatement* statement) {
  m_pclDefaultStatement = nullptr;
  CGVStatement* found = nullptr;
  if (statement == nullptr) {
    found = _pclFindStatement(oldName);
    statement = found;
  }
  if (statement == nullptr) return FALSE;
  // Held through the move: the table's reference goes before the new one
  // is taken.
  statement->AddRef();
  // The search gave a reference of its own, which the AddRef above makes superfluous. For a
  // statement held only by the table the count goes 1, 2 by the search, 3 by AddRef, 2 here, 1
  // after the removal, 2 after the new entry and 1 at the end.
  if (found != nullptr) found->nRelease();
  m_clStatements.bRemoveRef(Text(oldName));
  const BOOL stored = m_clStatements.AddKeyCopy(Text(newName), statement);
  if (stored) {
    statement->SetRequestedItemName(Text(newName));
    statement->SetItemName(Text(newName));
  } else {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    // The statement is now in no table, so the release below may destroy it, and the uncounted
    // current pointer must not survive that.
    if (m_pclCurrentStatement == statement) m_pclCurrentStatement = nullptr;
  }
  statement->nRelease();
  return stored;
}

// The two uncounted pointers are cleared before the table lets its statements go, so that neither
// refers to a destroyed one.
void CGVDataAccess::_CloseAllStatement() {
  m_pclCurrentStatement = nullptr;
  m_pclDefaultStatement = nullptr;
  m_clStatements.DeleteAll(0);
  if (m_pclIDAuto != nullptr) m_pclIDAuto->nRelease();
  m_pclIDAuto = nullptr;
}

BOOL CGVDataAccess::_bOpenStatement(CGVStatement* statement, const wchar_t* item, int ascending,
                                    GV_WRITEPARSEFLAGS flags, long* startRow, eGV_ST_PREPARE prepare) {
  if (!statement->bFetchingNextBlock()) statement->SetRowsAtHand(CGVStatement::kRowsFromStart);
  // A key search asked again with another value runs its SELECT again.
  CGVCommand* command = statement->pclGetKeySearchAgain(flags, item, ascending);
  const bool again = command != nullptr;
  // Both ways leave exactly one reference for the holder below: a reused command arrives with it,
  // a new one gets it through AddRef.
  if (!again) {
    command = pclAllocCommand(m_pclError);
    if (command == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return FALSE;
    }
    command->AddRef();
  }
  // Held across the build and the run, which may throw.
  const CHeldRef<CGVCommand> held(command);
  // A reused command only has its row window set again, while a new one has its whole SELECT
  // built. The statement runs only when that step succeeded.
  BOOL result = (again ? _bSetSelectRowWindow(command, item, startRow, statement->bOpeningRegion())
                       : bBuildSelect(command, statement, item, ascending, flags, startRow)) &&
                statement->bExecute(flags, prepare);
  if (result) {
    // The order decides: flags that refuse a cache win, then the table cache of a query under its
    // conditions, then the record cache. If no case fits, the statement's cache setting stays
    // untouched. Only bSetStatementParse can still turn a successful run into a failure.
    if ((flags & (GV_WPF_NO_RECORD_CACHE | GV_WPF_NO_CACHE_NO_UNIQUE)) != 0) {
      statement->EnableCache(0);
    } else if (m_bQuery && m_pclTableCache != nullptr &&
               ((flags & GV_WPF_CONTINUE) != 0 || bRequeteSansCorrection() || bQueryResultsetLimited())) {
      result = m_pclTableCache->bSetStatementParse(statement);
    } else if (statement->bDefaultParseNeedRecordCache()) {
      statement->EnableCache(1);
    }
  }
  return result;
}

// ---- End of a transaction ----

void CGVDataAccess::SetTransactionTermined() {
  unsigned cursor = 0;
  void* value;
  while (m_clStatements.bParseTable(&cursor, 0, &value, nullptr))
    _SetTransactionTermined(static_cast<CGVStatement*>(value));
}

void CGVDataAccess::_SetTransactionTermined(CGVStatement* statement) {
  // Only a started read with no update pending is marked for a rebuild. A need that is already
  // recorded is kept, and a statement that has not started reading has nothing to rebuild.
  if (statement->bParseStarted() && statement->eParseNeedUpdate() == GV_PARSENEEDUPDATE_NONE)
    statement->bSetParseNeedUpdate(GV_PARSENEEDUPDATE_REBUILD);
}
