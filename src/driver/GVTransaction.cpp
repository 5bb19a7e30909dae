/*
 * Runs one link of a chain of nested transactions and turns its steps into server calls. A begin
 * on the chain walks to the innermost open link and opens the one below it; a commit or roll back
 * first resolves a name to an open link, then acts on that link. The open flag of each link steers
 * these walks, which stop at the first closed link. The inner flag, set at begin, decides between
 * the connection's direct calls and savepoint statements.
 */
#include "driver/GVTransaction.h"

#include <new>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "runtime/UserErrors.h"

namespace {

// Both unknown-name refusals carry the same user error, so the site number is what tells a commit
// from a roll back in the report.
constexpr int kSiteCommitNested = 1;
constexpr int kSiteRollBackUnknown = 2;
constexpr int kSiteCommitUnknown = 3;

bool IsEmpty(const wchar_t* name) { return name == nullptr || name[0] == 0; }

}  // namespace

CGVTransaction::CGVTransaction(CGVConnectionDescription* connection, int depth)
    : m_pclConnection(connection), m_nDepth(depth) {}

CGVTransaction::~CGVTransaction() {
  if (m_pclInner != nullptr) m_pclInner->nRelease();
}

// ---- Server statements ----

BOOL CGVTransaction::_bSavepointStatement(CGVError* error, const wchar_t* verb) {
  CTString name;
  // The name comes from the depth, not from the host's text: the link at depth 2 uses
  // ov_savepoint_2. The chain has one link per depth, so two open links never share a savepoint.
  m_pclConnection->bFormatItemName(error, (L"ov_savepoint_" + std::to_wstring(m_nDepth)).c_str(), &name);
  CTString statement(verb, name.pszGet(), nullptr);
  return m_pclConnection->bExecuteQueryNoResult(error, statement.pszGet());
}

BOOL CGVTransaction::_bGVBegin(CGVError* error) {
  if (!m_bInternal) return m_pclConnection->bTransactionBeginDirect(error);
  return _bSavepointStatement(error, L"SAVEPOINT ");
}

BOOL CGVTransaction::_bGVCommit(CGVError* error) {
  if (!m_bInternal) return m_pclConnection->bTransactionCommitDirect(error);
  return _bSavepointStatement(error, L"RELEASE SAVEPOINT ");
}

BOOL CGVTransaction::_bGVRollBack(CGVError* error) {
  if (!m_bInternal) return m_pclConnection->bTransactionRollBackDirect(error);
  // Back to the savepoint, which stays; then it goes too.
  const BOOL back = _bSavepointStatement(error, L"ROLLBACK TO SAVEPOINT ");
  // The release is sent only when going back succeeded; either failure makes the result 0.
  return back && _bSavepointStatement(error, L"RELEASE SAVEPOINT ");
}

// ---- Steps ----

BOOL CGVTransaction::bBegin(CGVError* error, const wchar_t* name, int internal) {
  m_clName = name != nullptr ? name : L"";
  m_bInternal = internal != 0;
  return _bBegin(error);
}

BOOL CGVTransaction::_bBegin(CGVError* error) {
  // A link whose begin failed stays in the chain but closed, so lookups pass it by and a later
  // begin can reuse it.
  m_bOpened = _bGVBegin(error);
  return m_bOpened;
}

BOOL CGVTransaction::_bCommit(CGVError* error) {
  // The flag is cleared before the server answers, so after a failed commit the link counts as
  // closed and _bRollBack on it returns TRUE without sending anything.
  m_bOpened = FALSE;
  return _bGVCommit(error);
}

BOOL CGVTransaction::_bRollBack(CGVError* error) {
  if (!m_bOpened) return TRUE;
  m_bOpened = FALSE;
  return _bGVRollBack(error);
}

void CGVTransaction::_CloseAll() {
  for (CGVTransaction* link = this; link != nullptr; link = link->m_pclInner) link->m_bOpened = FALSE;
}

BOOL CGVTransaction::bRollBackAll(CGVError* error) {
  // Going back to this transaction's start undoes the inner ones as well:
  // they only need to be marked closed.
  if (m_pclInner != nullptr) m_pclInner->_CloseAll();
  return _bRollBack(error);
}

BOOL CGVTransaction::bInternalTransactionBegin(CGVError* error, const wchar_t* name) {
  CGVTransaction* innermost = _pclInnermostOpen();
  if (innermost == nullptr) innermost = this;
  if (innermost->m_pclInner == nullptr) {
    auto* inner = new (std::nothrow) CGVTransaction(m_pclConnection, innermost->m_nDepth + 1);
    if (inner == nullptr) {
      CGVDriver::g_SetErrorNoMemory(error);
      return FALSE;
    }
    inner->AddRef();
    innermost->m_pclInner = inner;
  }
  // A reused link takes the new name here; the 1 makes it a savepoint.
  return innermost->m_pclInner->bBegin(error, name, 1);
}

// ---- By name ----

CGVTransaction* CGVTransaction::_pclInnermostOpen() {
  if (!m_bOpened) return nullptr;
  CGVTransaction* link = this;
  while (link->m_pclInner != nullptr && link->m_pclInner->m_bOpened) link = link->m_pclInner;
  return link;
}

CGVTransaction* CGVTransaction::_pclFindOpen(const wchar_t* name) {
  // Levels may share a name (the SQL-function interface gives every level
  // the same one): the innermost of them is the one meant.
  CGVTransaction* found = nullptr;
  // Stopping at the first closed link keeps the old name of a kept link from matching. With open
  // links A, B, B, the name B gives the third.
  for (CGVTransaction* link = this; link != nullptr && link->m_bOpened; link = link->m_pclInner)
    if (link->m_clName.bEstEgalI(name)) found = link;
  return found;
}

void CGVTransaction::_AddError(CGVError* error, int site, unsigned userError, const wchar_t* name,
                               const wchar_t* inner) {
  if (error == nullptr) return;
  const wchar_t* first = name != nullptr ? name : L"";
  if (inner != nullptr) {
    error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassTransaction, site, m_pclConnection, userError, first,
                    inner);
  } else {
    error->AddError(GV_ERRORTYPE_GENERAL, kDebugClassTransaction, site, m_pclConnection, userError, first);
  }
}

BOOL CGVTransaction::bCommit(CGVError* error, const wchar_t* name) {
  CGVTransaction* target = IsEmpty(name) ? _pclInnermostOpen() : _pclFindOpen(name);
  if (target == nullptr) {
    _AddError(error, kSiteCommitUnknown, kUserErrorNoTransaction, name, nullptr);
    return FALSE;
  }
  // Checking the next link is enough, since a begin opens the link directly below the innermost
  // open one.
  if (target->_bInternalTransactionOpened()) {
    _AddError(error, kSiteCommitNested, kUserErrorInnerOpen, target->pszGetName(), target->m_pclInner->pszGetName());
    return FALSE;
  }
  return target->_bCommit(error);
}

BOOL CGVTransaction::bRollBack(CGVError* error, const wchar_t* name) {
  CGVTransaction* target = IsEmpty(name) ? _pclInnermostOpen() : _pclFindOpen(name);
  if (target == nullptr) {
    _AddError(error, kSiteRollBackUnknown, kUserErrorNoTransaction, name, nullptr);
    return FALSE;
  }
  // Unlike a commit, open inner links are no obstacle: with depths 1 to 3 open, rolling back depth
  // 2 marks 3 closed, goes back to ov_savepoint_2 and leaves 1 open.
  return target->bRollBackAll(error);
}
