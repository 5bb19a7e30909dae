// The table registry of the driver, and the host's operations that reach
// the registered tables.
#include <ov/IGVDataSourceDescription.h>
#include <ov/SQLParserInformation.h>

#include <new>

#include "access/GVTable.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/GvDriverCommon.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"

namespace {

// The host's flag that keeps a query's table after a run without a result
// set or a failed one.
constexpr unsigned kQueryKeepTable = 0x10;

}  // namespace

void CRefTraits<CGVTable>::AddRef(CGVTable* table) { table->AddRef(); }
void CRefTraits<CGVTable>::Release(CGVTable* table) { table->nRelease(); }

// A hit carries one reference for the caller, who must give it back. The lock is recursive, so
// methods here can call each other while holding it.
CGVTable* CGVDriver::_pclFindTable(const wchar_t* key) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  return m_clTables.pclFindRef(key);
}

// Leaves the built key in the caller's string, so that after a miss the new table can be
// registered under the same key. A null description is accepted, a null connection is not.
CGVTable* CGVDriver::_pclFindTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection,
                                   CTString* key) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  bBuildTableIdentification(key, description != nullptr ? description->pszGetDBTableName() : nullptr,
                            connection->pszGetIdentification());
  return _pclFindTable(key->pszGet());
}

void CGVDriver::_AddTable(CGVTable* table) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVTable* registered = _pclFindTable(table->pszGetIdentification());
  // The key is already taken, by this table or another: the registered one stays, and only the
  // reference from the lookup is given back.
  if (registered != nullptr) {
    registered->nRelease();
    return;
  }
  if (!m_clTables.AddKeyCopy(table->pszGetIdentification(), table)) g_SetErrorNoMemory(m_pclError);
}

CGVTable* CGVDriver::_pclAddTable(const wchar_t* key, IGVDataSourceDescription* description,
                                  CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVTable* table = _pclAllocTable(key, description, connection, m_pclError);
  if (table == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  // This reference is the caller's; the registry holds its own. If registering fails, the error is
  // set but the caller still gets a usable table.
  table->AddRef();
  _AddTable(table);
  return table;
}

// Search and creation share one lock, so two threads asking for the same table cannot both create
// it. Either way the result carries one reference for the caller.
CGVTable* CGVDriver::_pclGetTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CTString key;
  CGVTable* table = _pclFindTable(description, connection, &key);
  return table != nullptr ? table : _pclAddTable(key.pszGet(), description, connection);
}

// Finds the table of a query, or makes one if create is set. A new table is not registered here:
// RunQuery does that once there is a result set. The caller owns one reference to whatever is
// returned.
CGVTable* CGVDriver::_pclGetQuery(IGVContext* context, const wchar_t* query, CGVConnectionDescription* connection,
                                  int closeFirst, int create) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CTString key;
  bBuildQueryIdentification(&key, query, connection->pszGetIdentification(), context);
  CGVTable* table = _pclFindTable(key.pszGet());
  if (table != nullptr) {
    if (!closeFirst) return table;
    // A table that does not close is handed out as it is.
    if (!table->bZFerme(context)) return table;
    // Gives back the lookup's reference; if just the registry's is left, the closed table leaves
    // the registry too and its key is free for the new one.
    nReleaseTable(table);
  }
  if (!create) return nullptr;
  table = _pclAllocTable(key.pszGet(), nullptr, connection, m_pclError);
  if (table == nullptr) {
    g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  table->AddRef();
  return table;
}

int CGVDriver::_bReleaseTable(CGVTable* table) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  // Only this very table leaves: another one registered under an equal key
  // stays.
  if (!m_clTables.bGetElement(table->pszGetIdentification(), &value, nullptr) || value != table) return 0;
  return m_clTables.bRemoveRef(table->pszGetIdentification());
}

// The table leaves the registry even if closing it fails. The caller's own reference is not given
// back here.
int CGVDriver::_bReleaseTable(IGVContext* context, CGVTable* table) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  table->bZFerme(context);
  return _bReleaseTable(table);
}

// A remaining count of 1 is taken to be the registry's own reference, so the table is unregistered
// and 0 returned. From 3 the call returns 2 and the table stays; from 2 it drops to 1 and the
// table is removed. The lock keeps a lookup from taking a new reference in between.
int CGVDriver::nReleaseTable(CGVTable* table) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const int left = table->nRelease();
  if (left != 1) return left;
  _bReleaseTable(table);
  return 0;
}

void CGVDriver::_SetTransactionTermined(CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned position = 0;
  while (CGVTable* table = pclEnumTableByConnection(&position, connection)) {
    CHeldRef<CGVTable> held(table);
    table->SetTransactionTermined();
  }
}

// Start with position at 0 and pass it back unchanged until null is returned. The caller should
// hold the driver lock over the whole walk, as the one taken here ends with each call. Each table
// returned carries a reference to give back.
CGVTable* CGVDriver::pclEnumTableByConnection(unsigned int* position, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  void* value;
  while (m_clTables.bParseTable(position, 0, &value, nullptr)) {
    auto* table = static_cast<CGVTable*>(value);
    if (table->pclGetConnectionNoRef() == connection) {
      table->AddRef();
      return table;
    }
  }
  return nullptr;
}

void CGVDriver::CancelRecordLock(IGVConnectionDescription* connection, CGVTransaction* transaction) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  unsigned cursor = 0;
  void* value;
  while (m_clTables.bParseTable(&cursor, 0, &value, nullptr)) {
    CHeldRef<CGVTable> held(static_cast<CGVTable*>(value));
    // The holder adopts without counting, so this supplies the reference it gives back; without
    // it, the end of the scope would consume the registry's.
    held->AddRef();
    held->CancelRecordLock(connection, transaction);
  }
}

IGVTable* CGVDriver::_piGetTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CHeldRef<CGVTable> table(_pclGetTable(description, connection));
  if (!table) return nullptr;
  // The host's reference is taken before the holder gives up the internal one, so the table is
  // never without a reference in between.
  table->ExternalAddRef();
  return table.get();
}

// A failing table does not stop the walk: the others still get the mode, and the result is 0. An
// empty registry gives 1.
int CGVDriver::_bZModeTables(IGVContext* context, _eGV_ZMODE mode) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  int all = 1;
  unsigned cursor = 0;
  void* value;
  while (m_clTables.bParseTable(&cursor, 0, &value, nullptr)) {
    CHeldRef<CGVTable> held(static_cast<CGVTable*>(value));
    held->AddRef();
    if (!held->bZMode(context, mode)) all = 0;
  }
  return all;
}

int CGVDriver::_bCloseQueryTable(IGVContext* context, const wchar_t* query, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const CHeldRef<CGVTable> table(_pclGetQuery(context, query, connection, 0, 0));
  // The lookup neither closes nor creates, so a query without a registered table counts as closed.
  return table ? table->bZFerme(context) : 1;
}

int CGVDriver::_bDropTable(IGVContext* context, IGVDataSourceDescription* description,
                           CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  // A table not yet registered is created first, since the drop is carried out by the table object
  // itself.
  const CHeldRef<CGVTable> table(_pclGetTable(description, connection));
  return table ? table->bSupprimeFichier(context) : 0;
}

// Returns 1 if the query ran, with or without a result set. When it returns 0, *result is left as
// it was.
int gvdriver::RunQuery(CGVDriver* driver, IGVTable** result, IGVContext* context, const wchar_t* query,
                       CGVConnectionDescription* connection, ISQLParserInformation* parser, unsigned int flags,
                       const IGVQueryExecution* execution) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  const CHeldRef<CGVTable> table(driver->_pclGetQuery(context, query, connection, 0, 1));
  if (!table) return 0;
  int hasResult = 0;
  const int ran = table->bExecuteQuery(&hasResult, context, query, parser, flags, execution);
  IGVQueryParametersValue* values = table->piGetQueryBindVariableNoRef();
  // Keeping only skips the close and removal below, so a prepared query's registered table can
  // serve the next run; it registers nothing itself.
  const bool keep = (flags & kQueryKeepTable) != 0 || (values != nullptr && values->bPrepared());
  if (!ran) {
    // The error is copied while the table is still held, before the release below closes it.
    if (CGVError* error = driver->pclGetError()) error->Copy(table->pclGetError());
    if (!keep) driver->_bReleaseTable(context, table.get());
    return 0;
  }
  if (hasResult) {
    // Does nothing more if this table was already found in the registry by _pclGetQuery.
    driver->_AddTable(table.get());
    if (result != nullptr) {
      table->ExternalAddRef();
      *result = table.get();
    }
    return 1;
  }
  if (!keep) driver->_bReleaseTable(context, table.get());
  if (result != nullptr) *result = nullptr;
  return 1;
}

void CGVDriver::_TermTables() {
  unsigned cursor = 0;
  void* value;
  void* key;
  while (m_clTables.bParseTable(&cursor, 1, &value, &key)) {
    auto* table = static_cast<CGVTable*>(value);
    // The registry owns its copies of the keys, so they are freed here along with the entries.
    CContainerMemory::Del(key);
    // A table the host still holds outlives the driver: it gives back what
    // it holds of the driver now.
    table->_DriverEnded();
    // Gives back the registry's reference, which may be the last one, so the table must not be
    // touched afterwards.
    CRefStringHashTable<CGVTable*>::_Release(table);
  }
  m_clTables.ForgetLastFound();
}
