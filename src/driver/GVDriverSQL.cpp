/*
 * Answers the host's SQL calls, which name connections and statements by integer handles. Calls on
 * a connection run inside _WithConnection, which finds the connection, holds a reference for the
 * length of the call and gives it back through the driver; reads of a result run inside
 * _WithStatement, which locks the statement's handle first. A host opens a connection, executes on
 * it, reads by the statement number if there are result columns, then frees the statement. An
 * execution that gives columns moves its statement into m_clStatements, and bFreeStmt or the
 * destructor takes it out again.
 */
#include "driver/GVDriverSQL.h"

#include <ov/IGVConnectionDescription.h>

#include <mutex>
#include <new>
#include <utility>

#include "access/GVStatementSQL.h"
#include "driver/GVConnectionWait.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/HostEntryGuard.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "model/GVColumnSQL.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

int CGVDriverSQL::m_gnCnxNameGenerator = 0;

namespace {

// Sites of the debug lines.
enum : int {
  kSiteLockQuery = 2,
  kSiteLockTable = 3,
  kSiteUnknownConnection = 4,
  kSiteUnknownStatement = 5,
  kSiteNullArgument = 6,
};

// The name of every transaction of the interface.
constexpr const wchar_t* kTransactionName = L"SQLTransaction";

}  // namespace

CGVDriverSQL::CGVDriverSQL(CGVDriver* driver, CGVError* error) : m_pclDriver(driver), m_pclError(error) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVDriverSQL::~CGVDriverSQL() {
  // The pointer is cleared as it is passed on, so the handle no longer names a statement that may
  // be gone. ReleaseStatement gives connections back through m_pclDriver, which must therefore
  // still be alive here.
  m_clStatements.RemoveAll(
      [this](SGVStatementHandle& handle) { ReleaseStatement(std::exchange(handle.pclStatement, nullptr)); });
  if (m_pclError != nullptr) m_pclError->nRelease();
}

// ---- Counts ----

int CGVDriverSQL::nExternalRelease() {
  // The count is copied to a local because the members cannot be read after the delete. With one
  // external and one internal reference, this call returns 0 and the object lives on until
  // nRelease drops the other.
  const int left = --m_nExternalRefCount;
  if (left <= 0 && m_nRefCount <= 0) {
    delete this;
    return 0;
  }
  return left;
}

int CGVDriverSQL::nRelease() {
  // A release without a matching AddRef changes nothing, so the internal count never falls below 0
  // here.
  if (m_nRefCount <= 0) return 0;
  const int left = --m_nRefCount;
  // A host that still holds its external reference keeps the object; its own last release then
  // deletes it.
  if (left == 0 && m_nExternalRefCount <= 0) delete this;
  return left;
}

CGVError* CGVDriverSQL::pclGetError() const {
  // The driver is asked on each call because its error object belongs to the calling thread; a
  // pointer obtained on one thread is not the one to use on another.
  CGVError* error = m_pclDriver != nullptr ? m_pclDriver->pclGetError() : nullptr;
  return error != nullptr ? error : m_pclError;
}

IGVError* CGVDriverSQL::piGetLastError() {
  return g_HostEntry(this, nullptr, [&]() -> IGVError* { return pclGetError(); });
}

// ---- Handles ----

CGVConnectionDescription* CGVDriverSQL::_pclGetConnection(int connection) {
  return m_pclDriver->pclGetConnectionByID(connection);
}

CGVConnectionDescription* CGVDriverSQL::_pclGetNewConnection(IGVConnectionDescription* description) {
  CTString identification;
  m_pclDriver->bBuildCnxIdentification(&identification, description);
  // The suffix keeps two opens of one description apart: the first open of the process ends in
  // ";SQLConnecte1", the next in ";SQLConnecte2". The counter is a plain int, so callers must hold
  // the process-wide lock.
  identification.AddPrintf(L";SQLConnecte%d", ++m_gnCnxNameGenerator);
  CGVConnectionDescription* connection = m_pclDriver->_pclAddConnection(identification.pszGet(), description);
  if (connection != nullptr) connection->AddRef();
  return connection;
}

void CGVDriverSQL::_NoStatement(int statement) {
  CGVError* error = pclGetError();
  // _WithStatement and bFreeStmt come here without the process-wide lock, so the error object's
  // own write lock protects the reset and the added error.
  const std::lock_guard<CGVCallLock> written(error->rclGetWriteLock());
  error->Reset();
  // Number 0 only clears the error. bFreeStmt relies on this by passing 0 for any unknown handle,
  // since freeing nothing is no failure.
  if (statement != 0)
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoResult, kDebugClassDriverSQL, kSiteUnknownStatement, nullptr);
}

void CGVDriverSQL::ReleaseStatement(CGVStatementSQL* statement) {
  if (statement == nullptr) return;
  // While someone else holds the statement its connection stays in use, so a plain release is
  // enough; the path below is for the last reference.
  if (statement->nGetRefCount() > 1) {
    statement->nRelease();
    return;
  }
  // The statement's plain release of its connection would skip the
  // automatic close: the driver gives the connection back instead.
  CGVConnectionDescription* connection = statement->pclGetConnection();
  // The extra reference keeps the connection alive while the statement drops its own. If the
  // statement was the last holder, the count goes 1, 2, 1, and the driver's release takes the
  // final step to 0.
  if (connection != nullptr) connection->AddRef();
  statement->nRelease();
  if (connection != nullptr) m_pclDriver->nReleaseConnection(connection);
}

void CStatementRelease::operator()(CGVStatementSQL* statement) const {
  pclDriverSQL->ReleaseStatement(statement);
}

void CGVDriverSQL::_AddUnknownConnection(int site, int connection) {
  CTString name;
  // The message takes text, so the handle goes in as decimal digits: 7 becomes "7".
  name.SetI4(connection);
  pclGetError()->AddError(GV_ERRORTYPE_GENERAL, kDebugClassDriverSQL, site, nullptr,
                          kUserErrorUnknownConnection, name.pszGet());
}

bool CGVDriverSQL::_bGiven(const void* argument, CGVError* error) {
  if (argument != nullptr) return true;
  // Without a named error object the report goes to that of the calling thread.
  CGVError* reported = error != nullptr ? error : pclGetError();
  reported->AddError(GV_ERRORTYPE_GENERAL, kUserErrorInvalidParameter, kDebugClassDriverSQL, kSiteNullArgument,
                     nullptr);
  return false;
}

void CGVDriverSQL::_AddLockOutsideTransaction(CGVError* error, int site, CGVConnectionDescription* connection) {
  error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorLockOutsideTransaction, kDebugClassDriverSQL, site,
                  connection);
}

void CGVDriverSQL::g_SetText(CAny* value, unsigned short type, const wchar_t* text, size_t length) {
  // A value already of the type keeps its text through __SetType: the
  // text is set in every case, an empty one too.
  value->__SetType(type, 0);
  // SetValue wants a size in bytes while `length` counts characters: 5 characters make 10 bytes
  // where wchar_t has two. A length of 0 never touches `text`, which may then be null.
  value->m_clIntern.SetValue(length > 0 ? text : L"", static_cast<intptr_t>(length * sizeof(wchar_t)));
}

template <class R, class Work>
R CGVDriverSQL::_WithConnection(int handle, R failed, Work work) {
  // Declared before the held connection and so destroyed after it: the reference goes back to the
  // driver while the lock is still held.
  CGVHostCall call;
  CGVError* error = pclGetError();
  // The reset comes before the lookup, so the error for an unknown handle is what the host finds
  // afterwards.
  error->Reset();
  const CHeldConnection connection(_pclGetConnection(handle), {m_pclDriver});
  if (!connection) {
    _AddUnknownConnection(kSiteUnknownConnection, handle);
    return failed;
  }
  return work(connection.get(), error);
}

template <class R, class Work>
R CGVDriverSQL::_WithStatement(int number, R failed, Work work, bool shared) {
  // Declared first so that it ends last: the call still counts as running while the handle below
  // is unlocked.
  const CGVHostCall::CRunning running;
  // The call lock, once taken, is also the write lock of the error object
  // the statement reports into.
  CGVStatementHandles::CLocked handle;
  // Number 0 stands for no statement and is not looked up; the handle stays empty and takes the
  // path of an unknown number.
  if (number != 0) m_clStatements.Find(number, &handle);
  CGVStatementSQL* statement = handle.pclStatement();
  if (statement == nullptr) {
    // Never two error locks at once.
    handle.Unlock();
    _NoStatement(number);
    return failed;
  }
  CGVError* own = pclGetError();
  CGVError* reported = statement->pclGetError();
  // The statement reports into this thread's error object, whose write lock came with the handle.
  // Unless the work reaches shared state, nothing else needs locking, and the process-wide lock is
  // left to other threads.
  if (reported == own && !shared) {
    own->Reset();
    // What it throws is reported while the error object's lock is held.
    try {
      return work(statement);
    } catch (...) {
      // Left to g_HostEntry, the exception would first unwind `handle` and be reported after its
      // lock was gone.
      g_ReportHostEntryException(own);
      return failed;
    }
  }
  // Taken after the handle's locks, as the lock order demands; the reverse could deadlock with
  // another call. When thread B uses a statement made by thread A, `own` is B's error object and
  // `reported` is A's, and both are reset under this lock.
  const CGVHostCall locked;
  own->Reset();
  // The calling thread's error, reset above, is usually the statement's own:
  // it is reset once.
  if (reported != own) statement->ResetLastError();
  return work(statement);
}

// ---- Connections ----

int CGVDriverSQL::bOpenConnection(int* handle, IGVConnectionDescription* description) {
  return g_HostEntry(this, 0, [&]() -> int {
    CGVHostCall call;
    CGVError* error = pclGetError();
    error->Reset();
    // Without its out handle the host could never close the connection.
    if (!_bGiven(handle) || !_bGiven(description)) return 0;
    *handle = 0;
    // The connection is registered before it is opened. If the open fails, leaving the scope gives
    // this reference back through the driver.
    const CHeldConnection connection(_pclGetNewConnection(description), {m_pclDriver});
    if (!connection) {
      CGVDriver::g_SetErrorNoMemory(error);
      return 0;
    }
    const int number = connection->nGetConnectionNumber();
    const int opened = m_pclDriver->_bOpenConnection(connection.get());
    // The number is published only after a successful open, so a failed one leaves the 0 written
    // above.
    if (opened) *handle = number;
    return opened;
  });
}

int CGVDriverSQL::bCloseConnection(int connection) {
  return g_HostEntry(this, 0, [&]() -> int {
    CGVHostCall call;
    pclGetError()->Reset();
    // No connection is looked up or held here: the driver gets the bare number and decides the
    // answer.
    return m_pclDriver->_bCloseConnectionById(connection);
  });
}

// ---- Lists ----

int CGVDriverSQL::bGetTableList(CAny* list, int handle, const wchar_t* filter, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [&](CGVConnectionDescription* connection, CGVError*) {
      // The argument is checked after the handle, so an unknown connection is reported as such
      // even when `list` is null too.
      return _bGiven(list) ? bGetTableList(list, connection, filter, flags) : 0;
    });
  });
}

int CGVDriverSQL::bGetColumnList(CAny* list, int handle, const wchar_t* table, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [&](CGVConnectionDescription* connection, CGVError*) {
      return _bGiven(list) && _bGiven(table) ? bGetColumnList(list, connection, table, flags) : 0;
    });
  });
}

// The connection number is ignored: the statement already knows its connection. The final `true`
// asks for the process-wide lock, as the column list reaches state shared beyond the statement.
int CGVDriverSQL::bGetColumnList(CAny* list, int, int handle, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithStatement(
        handle, 0, [&](CGVStatementSQL* statement) { return _bGiven(list) ? statement->bGetColumnList(list, flags) : 0; },
        true);
  });
}

IGVDataSourceDescription* CGVDriverSQL::piGetTableDesc(int handle, const wchar_t* table, unsigned int) {
  return g_HostEntry(this, nullptr, [&]() -> IGVDataSourceDescription* {
    return _WithConnection(handle, static_cast<IGVDataSourceDescription*>(nullptr),
                           [&](CGVConnectionDescription* connection, CGVError*) {
                             return _bGiven(table) ? m_pclDriver->_piGetTableDesc(table, connection) : nullptr;
                           });
  });
}

IGVDataSourceDescription* CGVDriverSQL::piGetTableDesc(int, int handle, unsigned int) {
  return g_HostEntry(this, nullptr, [&]() -> IGVDataSourceDescription* {
    return _WithStatement(handle, static_cast<IGVDataSourceDescription*>(nullptr),
                          [&](CGVStatementSQL* statement) -> IGVDataSourceDescription* {
                            CGVError* error = pclGetError();
                            CGVDataSourceDescription* description =
                                m_pclDriver->pclAllocDataSourceDescription(statement->pclGetConnection(),
                                                                           error);
                            if (description == nullptr) {
                              CGVDriver::g_SetErrorNoMemory(error);
                              return nullptr;
                            }
                            // The host holds descriptions by their external count, so that is the
                            // one taken. `held` gives it back if the filling fails, and Detach
                            // passes it to the host on success.
                            description->ExternalAddRef();
                            CHeldRef<CGVDataSourceDescription, CHostRelease> held(description);
                            if (!description->bInitDataSourceDescriptionFromStatement(statement)) return nullptr;
                            return held.Detach();
                          },
                          true);
  });
}

int CGVDriverSQL::bGetColumnTypeList(CAny* list, int, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    // The connection number is not looked at, so an unknown or closed handle gets the same empty
    // text and 1.
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    pclGetError()->Reset();
    if (!_bGiven(list)) return 0;
    g_SetText(list, KSTYPE_DSTRW, L"", 0);
    return 1;
  });
}

// ---- Statements ----

int CGVDriverSQL::bExecute(CGVError* error, CGVStatementSQL** out, CGVConnectionDescription* connection,
                           const wchar_t* text, CTabValParser* parameters, unsigned int flags) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  *out = nullptr;
  CGVStatementSQL* statement = pclAllocStatementSQL(connection, error);
  if (statement == nullptr) {
    CGVDriver::g_SetErrorNoMemory(error);
    return 0;
  }
  // The new statement comes without a reference. This one is what `held` gives back on any exit,
  // an exception included, unless it is detached.
  statement->AddRef();
  CHeldStatement held(statement, {this});
  const int ran = statement->bExecuteDirect(text, parameters, static_cast<GV_WRITEPARSEFLAGS>(flags));
  int columns = 0;
  // Columns are counted only after a successful run. An UPDATE leaves 0 and its statement is
  // dropped on return with *out null; a SELECT of two columns gives 2 and its statement goes to
  // the caller.
  if (ran) statement->bGetColumnNbr(&columns, 0);
  // Handed out only with result columns to read.
  if (ran && columns != 0) *out = held.Detach();
  return ran;
}

int CGVDriverSQL::bExecute(int* out, int handle, const wchar_t* text, CTabValParser* parameters,
                           unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [&](CGVConnectionDescription* connection, CGVError* error) {
      // Cleared only once the connection is found: an unknown connection leaves the host's
      // variable as it was.
      if (out != nullptr) *out = 0;
      if (!_bGiven(text)) return 0;
      CGVStatementSQL* statement = nullptr;
      const int ran = bExecute(error, &statement, connection, text, parameters, flags);
      // Either the run failed or it gave no columns. A successful INSERT thus answers 1 with the
      // handle 0, and there is nothing to free.
      if (statement == nullptr) return ran;
      CHeldStatement held(statement, {this});
      // Without an out handle nobody could read or free the statement: its
      // result is dropped here rather than kept to the driver's end.
      if (out == nullptr) return ran;
      const int number = statement->nGetStmtNumber();
      // The statement's error write lock is registered with it, which is how a later Find or
      // Remove comes to hold that lock along with the handle. If the table refuses, `held` drops
      // the statement and the answer is 0, although the text has already run on the server.
      if (!m_clStatements.bAdd(number, statement, &statement->pclGetError()->rclGetWriteLock())) {
        CGVDriver::g_SetErrorNoMemory(error);
        return 0;
      }
      // The table keeps the reference of the run.
      held.Detach();
      // The number is written only when the table holds the statement, so the host never receives
      // one that cannot be found.
      if (out != nullptr) *out = number;
      return ran;
    });
  });
}

int CGVDriverSQL::bFreeStmt(int, int number, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    const CGVHostCall::CRunning running;
    // Out of the table first; then a call still running on the statement
    // ends before it goes, and one waiting for it finds no statement. The
    // call lock stays held to the end: the statement's end may still report
    // into its error object.
    CGVStatementHandles::CLocked handle;
    if (number != 0) m_clStatements.Remove(number, &handle);
    // The table's reference moves out of the handle here, and ReleaseStatement below must give it
    // back exactly once.
    CGVStatementSQL* statement = handle.pclTake();
    if (statement == nullptr) {
      // _NoStatement locks the calling thread's error object, so the handle's lock is dropped
      // first, as in _WithStatement.
      handle.Unlock();
      _NoStatement(0);
      return 1;
    }
    // Releasing the statement may also release its connection through the driver, which is shared
    // state and needs the process-wide lock.
    const CGVHostCall locked;
    pclGetError()->Reset();
    ReleaseStatement(statement);
    return 1;
  });
}

int CGVDriverSQL::bGetStmtLastError(IGVError** out, int, int number) {
  return g_HostEntry(this, 0, [&]() -> int {
    const CGVHostCall::CRunning running;
    CGVStatementHandles::CLocked handle;
    if (number != 0) m_clStatements.Find(number, &handle);
    CGVStatementSQL* statement = handle.pclStatement();
    // The calling thread's error is neither reset nor added to: the host is asking about an
    // earlier error, which a reset would erase.
    if (statement == nullptr) return 0;
    CRecursiveLockGuard lock(m_gstDriverCriticalSection);
    if (out != nullptr) statement->bGetStmtLastError(out);
    return 1;
  });
}

int CGVDriverSQL::bGetColumnNbr(int* count, int, int handle, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    // The count stays 0 when there is no statement or the read fails, and the call answers 1 in
    // each of these cases. Handle 0 skips _WithStatement and so leaves the thread's error
    // untouched.
    int columns = 0;
    if (handle != 0)
      _WithStatement(handle, 0,
                     [&](CGVStatementSQL* statement) { return statement->bGetColumnNbr(&columns, flags); });
    if (count != nullptr) *count = columns;
    return 1;
  });
}

int CGVDriverSQL::bGetColumnName(CAny* name, int, int handle, unsigned int column, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    // The host counts columns from 1 and the statement from 0, so column 3 is read at index 2. The
    // check runs before the subtraction, which for column 0 would wrap to the largest unsigned
    // value.
    return _WithStatement(handle, 0, [&](CGVStatementSQL* statement) {
      // A column outside the result first.
      return statement->pclGetNumberedColumn(column) != nullptr && _bGiven(name) &&
                     statement->bGetColumnName(name, column - 1, flags)
                 ? 1
                 : 0;
    });
  });
}

int CGVDriverSQL::bFetch(int, int handle, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithStatement(handle, 0, [&](CGVStatementSQL* statement) {
      // A fetch can succeed and still leave no current row, as past the end of a result; a host
      // loop needs 0 there to stop.
      return statement->bFetch(flags) && !statement->bNoCurrentRow() ? 1 : 0;
    });
  });
}

int CGVDriverSQL::bGetRow(CAny* row, int, int handle, const wchar_t* separator, int columns, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithStatement(handle, 0, [&](CGVStatementSQL* statement) {
      // No separator (null or empty) puts the values side by side.
      return _bGiven(row) ? statement->bGetRow(row, separator, columns, flags) : 0;
    });
  });
}

// The back end reads only columns of the result: a column outside it is
// refused here, with the statement's column error, before the value is
// looked at.
int CGVDriverSQL::bGetValue(CAny* value, int, int handle, unsigned int column, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithStatement(handle, 0, [&](CGVStatementSQL* statement) {
      // The `&&` chain fixes the order: column, then argument, then the read at the index one
      // lower.
      return statement->pclGetNumberedColumn(column) != nullptr && _bGiven(value) &&
                     statement->bGetValue(value, column - 1, flags)
                 ? 1
                 : 0;
    });
  });
}

int CGVDriverSQL::bGetBLOBValue(CAny* value, int, int handle, unsigned int column, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithStatement(handle, 0, [&](CGVStatementSQL* statement) {
      // Same order of checks and same shift of the column number as in bGetValue.
      return statement->pclGetNumberedColumn(column) != nullptr && _bGiven(value) &&
                     statement->bGetBLOBValue(value, column - 1, flags)
                 ? 1
                 : 0;
    });
  });
}

// ---- Transactions and locks ----

// The transaction chain changes together with its statements, under the
// connection's own lock: another thread on the same connection sees it
// before or after, never halfway.

int CGVDriverSQL::bTrsBegin(int*, int handle, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [](CGVConnectionDescription* connection, CGVError* error) {
      // The wait lives inside the lambda, so the connection's own lock is released before
      // _WithConnection gives the reference back.
      CGVConnectionWait wait(connection);
      return static_cast<int>(connection->bTransactionBegin(error, kTransactionName));
    });
  });
}

int CGVDriverSQL::bTrsCommit(int handle, int, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [](CGVConnectionDescription* connection, CGVError* error) {
      CGVConnectionWait wait(connection);
      // Commit and rollback pass the same name as bTrsBegin, so the three calls speak of one
      // transaction.
      return static_cast<int>(connection->bTransactionCommit(error, kTransactionName));
    });
  });
}

int CGVDriverSQL::bTrsRollBack(int handle, int, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [](CGVConnectionDescription* connection, CGVError* error) {
      CGVConnectionWait wait(connection);
      return static_cast<int>(connection->bTransactionRollBack(error, kTransactionName));
    });
  });
}

int CGVDriverSQL::bSQLBloqueTable(int handle, const wchar_t* table, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [&](CGVConnectionDescription* connection, CGVError* error) {
      // The null check of `table` is left to the overload, which makes it after the transaction
      // check and the open.
      return bSQLBloqueTable(error, connection, table, flags);
    });
  });
}

int CGVDriverSQL::bSQLBloqueRequete(int handle, const wchar_t* query, unsigned int flags) {
  return g_HostEntry(this, 0, [&]() -> int {
    return _WithConnection(handle, 0, [&](CGVConnectionDescription* connection, CGVError*) {
      return bSQLBloqueRequete(connection, query, flags);
    });
  });
}

// The flags are not read: the lock is the same whatever the host passes.
int CGVDriverSQL::bSQLBloqueTable(CGVError* error, CGVConnectionDescription* connection, const wchar_t* table,
                                  unsigned int) {
  // The transaction is seen and the lock taken in one go.
  CGVConnectionWait wait(connection);
  // Outside a transaction the server would release the rows with the end
  // of the locking statement itself.
  if (!connection->_bTransactionOpened()) {
    _AddLockOutsideTransaction(error, kSiteLockTable, connection);
    return 0;
  }
  if (!connection->bOpen(error) || !_bGiven(table, error)) return 0;
  return connection->bSQLBloque(error, table);
}

int CGVDriverSQL::bSQLBloqueRequete(CGVConnectionDescription* connection, const wchar_t* query, unsigned int) {
  // This overload has no error parameter and reports into the calling thread's object, the same
  // one that _WithConnection has just reset when the host calls.
  CGVError* error = pclGetError();
  CGVConnectionWait wait(connection);
  if (!connection->_bTransactionOpened()) {
    _AddLockOutsideTransaction(error, kSiteLockQuery, connection);
    return 0;
  }
  if (!connection->bOpen(error) || !_bGiven(query, error)) return 0;
  return connection->bSQLBloqueRequete(error, query);
}

int CGVDriverSQL::bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) {
  // Passed straight to the driver, with no lock taken and no error reset at this level.
  return g_HostEntry(this, 0, [&]() -> int { return m_pclDriver->bSetVMAndRerAdav(libraryShop, vmData); });
}
