// One named transaction of a connection, and the chain of transactions
// nested inside it.
//
// The connection keeps the outermost transaction; each begin made while a
// transaction is open goes to the innermost open one and opens the next
// link of the chain. The outermost transaction is a server transaction
// ("BEGIN", "COMMIT", "ROLLBACK"); every inner one is a savepoint of it, so
// that ending an inner transaction never ends or loses the work of the ones
// around it:
//   - begin: a savepoint named after the inner transaction's depth;
//   - commit: the savepoint is released, its work stays part of the outer
//     transaction;
//   - roll back: the work since the savepoint is undone, the savepoint
//     released.
// Rolling back a transaction by name undoes all of its work, everything
// nested inside it included, and closes it and its inner transactions.
// A commit or roll back that names no open transaction is an error.
//
// Links are created on demand and kept (each holds its inner one with one
// internal reference) until the outermost is destroyed; a link is reused by
// later begins at its depth.
//
// Ownership: the connection is not counted; it outlives its chain.
// Concurrency: none of its own; callers hold the process-wide lock.
#pragma once

#include "driver/Interf.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVConnectionDescription;
class CGVError;

class CGVTransaction : public CInterf {
 public:
  // A closed transaction of `connection`, counts 0.
  explicit CGVTransaction(CGVConnectionDescription* connection, int depth = 1);
  // Releases the inner transaction; sends nothing to the server.
  ~CGVTransaction() override;

  // Reserved operations of a transaction: 1, nothing done.
  virtual BOOL bDetach(CGVError*) { return TRUE; }
  virtual BOOL bSetActive(CGVError*, int) { return TRUE; }
  virtual BOOL bResume(CGVError*) { return TRUE; }
  // What the server is sent: the connection's direct forms for the
  // outermost transaction, the savepoint statements for an inner one.
  virtual BOOL _bGVBegin(CGVError* error);
  virtual BOOL _bGVCommit(CGVError* error);
  virtual BOOL _bGVRollBack(CGVError* error);

  // Stores the name and the inner flag, then begins.
  BOOL bBegin(CGVError* error, const wchar_t* name, int internal);
  // opened := the result of _bGVBegin.
  BOOL _bBegin(CGVError* error);
  // opened := 0, then _bGVCommit.
  BOOL _bCommit(CGVError* error);
  // 1 when not open; else opened := 0, then _bGVRollBack.
  BOOL _bRollBack(CGVError* error);
  // Closes every open inner transaction without sending anything (their
  // work is undone with this one's), then _bRollBack of this one.
  BOOL bRollBackAll(CGVError* error);
  // Begins a transaction inside the innermost open one, creating its link
  // when needed; 0 with the out-of-memory error when it cannot be made.
  BOOL bInternalTransactionBegin(CGVError* error, const wchar_t* name);
  BOOL _bInternalTransactionOpened() const { return m_pclInner != nullptr && m_pclInner->m_bOpened; }

  // By name (ignoring case and accents; of open levels sharing the name,
  // the innermost) or, without one, the innermost open transaction of the
  // chain that starts here. Commit: user error 10
  // when the named one still holds an open inner transaction (nothing is
  // sent). Both: user error 9 when no open transaction has the name.
  BOOL bCommit(CGVError* error, const wchar_t* name);
  BOOL bRollBack(CGVError* error, const wchar_t* name);

  // Marks this transaction and every inner one closed without sending
  // anything: the server ended them (its session is gone).
  void _CloseAll();

  BOOL bIsOpened() const { return m_bOpened; }
  const wchar_t* pszGetName() const { return m_clName.pszGet(); }
  CGVTransaction* pclGetInner() const { return m_pclInner; }
  // 1 for the outermost transaction, 2 for the first inner one, ...
  int nGetDepth() const { return m_nDepth; }

 private:
  // The innermost open transaction of the chain, from here inwards, whose
  // name is `name`; null when none.
  CGVTransaction* _pclFindOpen(const wchar_t* name);
  // The innermost open transaction of the chain from here; null when this
  // one is closed.
  CGVTransaction* _pclInnermostOpen();
  // Runs "<verb> `ov_savepoint_<depth>`".
  BOOL _bSavepointStatement(CGVError* error, const wchar_t* verb);
  // User error `userError` (9 or 10) with one or two names, class 2.
  void _AddError(CGVError* error, int site, unsigned userError, const wchar_t* name, const wchar_t* inner);

  CGVConnectionDescription* m_pclConnection;
  CTString m_clName;
  CGVTransaction* m_pclInner = nullptr;  // one internal reference
  BOOL m_bOpened = FALSE;
  BOOL m_bInternal = FALSE;
  int m_nDepth;
};
