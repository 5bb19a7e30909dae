// The connection's side of transactions: the chain's owner, the direct
// statements and the report of a transaction the server ended.
#include <new>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GVTransaction.h"
#include "driver/GvDriver.h"
#include "runtime/UserErrors.h"

namespace {

// Commit and roll back without a transaction raise the same user error; the site number is what
// tells them apart.
constexpr int kSiteCommitNone = 1;
constexpr int kSiteRollBackNone = 2;
constexpr int kSiteLostRefused = 20;
constexpr int kSiteLost = 19;

const wchar_t* TextOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

}  // namespace

// The three direct statements only send their text; they neither look at nor change the
// transaction object and the loss flags.
BOOL CGVConnectionDescription::bTransactionBeginDirect(CGVError* error) {
  return bExecuteQueryNoResult(error, L"BEGIN");
}

BOOL CGVConnectionDescription::bTransactionCommitDirect(CGVError* error) {
  return bExecuteQueryNoResult(error, L"COMMIT");
}

BOOL CGVConnectionDescription::bTransactionRollBackDirect(CGVError* error) {
  return bExecuteQueryNoResult(error, L"ROLLBACK");
}

// The new object is returned without a counted reference, or null when memory runs out;
// bTransactionBegin adds the connection's reference.
CGVTransaction* CGVConnectionDescription::pclAllocTransaction() { return new (std::nothrow) CGVTransaction(this); }

// The pointer alone does not answer this: the object stays in place after its transaction has
// ended, to be used by the next begin.
BOOL CGVConnectionDescription::_bTransactionOpened() const {
  return m_pclTransaction != nullptr && m_pclTransaction->bIsOpened();
}

void CGVConnectionDescription::_TransactionsLost() {
  // A commit or roll back of the outermost transaction closes it before its
  // statement goes out: the loss that statement meets is its transaction's.
  if (!_bTransactionOpened() && !m_bEndingTransaction) return;
  // From here bCheckNoLostTransaction refuses until _bReportLostTransaction clears the flag. The
  // name is kept apart for the later messages, and is taken before the chain is closed.
  m_bTransactionLost = TRUE;
  m_bLostToRollBack = FALSE;
  m_clLostTransaction = m_pclTransaction->pszGetName();
  m_pclTransaction->_CloseAll();
}

// Unlike _TransactionsLost, this needs an open transaction: m_bEndingTransaction alone is not
// enough, and nothing is then recorded.
void CGVConnectionDescription::_TransactionsRolledBack() {
  if (!_bTransactionOpened()) return;
  _TransactionsLost();
  // Set after the call, because _TransactionsLost resets this flag to FALSE.
  m_bLostToRollBack = TRUE;
}

// Asking does not clear the loss, so each call is refused again until a commit or roll back has
// reported it. The refusal does not depend on `error`, which may be null.
BOOL CGVConnectionDescription::bCheckNoLostTransaction(CGVError* error) {
  if (!m_bTransactionLost) return TRUE;
  if (error != nullptr && m_bLostToRollBack) {
    error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteLostRefused, this, kUserErrorNoTransaction,
                    m_clLostTransaction.pszGet());
    CTString line(L"The server rolled the transaction \"", m_clLostTransaction.pszGet(),
                  L"\" back (a deadlock or a lock wait time-out): nothing is sent on the connection until that "
                  L"transaction is committed or rolled back.");
    error->AddDebugMessageNoFormat(line.pszGet());
  } else if (error != nullptr) {
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoConnection, kDebugClassConnection, kSiteLostRefused, this);
    CTString line(L"The connection to the server was lost while the transaction \"", m_clLostTransaction.pszGet(),
                  L"\" was open: nothing is sent on it until that transaction is committed or rolled back.");
    error->AddDebugMessageNoFormat(line.pszGet());
  }
  return FALSE;
}

// Returns FALSE in every case, so that a commit or roll back can return it directly as its own
// answer.
BOOL CGVConnectionDescription::_bReportLostTransaction(CGVError* error) {
  if (error != nullptr) {
    error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection, kSiteLost, this, kUserErrorNoTransaction,
                    m_clLostTransaction.pszGet());
    error->AddDebugMessageNoFormat(
        m_bLostToRollBack
            ? L"The server rolled the transaction back after a deadlock or a lock wait time-out: none of its work was "
              L"committed."
            : L"The connection to the server was lost while the transaction was open: none of its work was "
              L"committed (the server rolled it back).");
  }
  // The loss is answered once: after this, a new transaction may begin. The name is emptied only
  // now because the error above quotes it.
  m_bTransactionLost = FALSE;
  m_bLostToRollBack = FALSE;
  m_clLostTransaction.Vide();
  return FALSE;
}

// A first begin creates the object and calls bBegin; a second one, with the first still open, goes
// to bInternalTransactionBegin. Once the outermost has ended, the next begin reuses the same
// object through bBegin. A pending loss is refused before bOpen is tried.
BOOL CGVConnectionDescription::bTransactionBegin(CGVError* error, const wchar_t* name) {
  if (!bCheckNoLostTransaction(error) || !bOpen(error)) return FALSE;
  if (m_pclTransaction == nullptr) {
    CGVTransaction* transaction = pclAllocTransaction();
    if (transaction == nullptr) {
      CGVDriver::g_SetErrorNoMemory(error);
      return FALSE;
    }
    transaction->AddRef();
    // Stored before bBegin runs, so the object stays with the connection even when that begin
    // fails.
    m_pclTransaction = transaction;
  }
  if (!m_pclTransaction->bIsOpened()) return m_pclTransaction->bBegin(error, name, 0);
  return m_pclTransaction->bInternalTransactionBegin(error, name);
}

BOOL CGVConnectionDescription::bTransactionCommit(CGVError* error, const wchar_t* name) {
  return _bEndTransaction(error, name, true);
}

BOOL CGVConnectionDescription::bTransactionRollBack(CGVError* error, const wchar_t* name) {
  return _bEndTransaction(error, name, false);
}

// A loss recorded earlier is answered first: no statement is sent, and even a roll back returns
// FALSE. The loss is then cleared, so the next end without a new begin takes the ordinary path.
BOOL CGVConnectionDescription::_bEndTransaction(CGVError* error, const wchar_t* name, bool commit) {
  if (bTransactionLost()) return _bReportLostTransaction(error);
  if (m_pclTransaction == nullptr) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassConnection,
                      commit ? kSiteCommitNone : kSiteRollBackNone, this, kUserErrorNoTransaction,
                      TextOrEmpty(name));
    return FALSE;
  }
  // Raised around the call so that _TransactionsLost still records a loss when the outermost
  // transaction is already marked closed. It must drop again right after, or a later loss outside
  // any transaction would be recorded too.
  m_bEndingTransaction = TRUE;
  const BOOL ended = commit ? m_pclTransaction->bCommit(error, name) : m_pclTransaction->bRollBack(error, name);
  m_bEndingTransaction = FALSE;
  if (ended) _CancelRecordLock(m_pclTransaction);
  // Its own statement met the loss: this end is the one that answers it,
  // the loss in front and the client library's number after it.
  if (!ended && bTransactionLost()) {
    // The code must be read before Reset empties the error object. With a code of 2013, the report
    // of the loss comes first and the line "The client library reported error 2013." follows; a
    // code of 0 adds no line.
    const DWORD code = error != nullptr ? error->dwGetDataBaseErrorCode() : 0;
    if (error != nullptr) error->Reset();
    _bReportLostTransaction(error);
    if (error != nullptr && code != 0) {
      CTString line;
      line.SetI4(static_cast<int>(code));
      CTString said(L"The client library reported error ", line.pszGet(), L".");
      error->AddDebugMessageNoFormat(said.pszGet());
    }
    return FALSE;
  }
  return ended;
}

// Having no open transaction counts as success here and in bResumeCurrentTransaction, so callers
// need not test for one.
BOOL CGVConnectionDescription::bActiveCurrentTransaction(CGVError* error, int active) {
  return _bTransactionOpened() ? m_pclTransaction->bSetActive(error, active) : TRUE;
}

BOOL CGVConnectionDescription::bResumeCurrentTransaction(CGVError* error) {
  return _bTransactionOpened() ? m_pclTransaction->bResume(error) : TRUE;
}

// Sends no commit or roll back itself; it gives up the connection's reference. The member is
// cleared first, so code reached from the release finds no transaction on the connection.
void CGVConnectionDescription::_CloseTransactions() {
  if (m_pclTransaction == nullptr) return;
  CGVTransaction* transaction = m_pclTransaction;
  m_pclTransaction = nullptr;
  transaction->nRelease();
}
