// The data access's writing side: add, modify, delete and delete all
// through the default statement, the common operation that builds and runs
// each write and tells the record saves, the table cache and the
// statements, the error type of a failed write (the item of a duplicate or
// of a missing value named), memos and BLOBs, the automatic identifier of
// an insert, and the operations it refuses.
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include "access/GVDataAccess.h"
#include "access/GVIDAuto.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVStatementSQL.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVColumnMemoRead.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"

namespace {

constexpr int kSiteNoRecord = 1;
constexpr int kSiteUncorrectedWrite = 16;
constexpr int kSiteUnknownMemo = 30;
constexpr int kSiteDeleteNoRow = 32;

// The filter option that compares an item with the record's own value.
constexpr unsigned kFilterCurrentValues = 8;

// Marks the data access's record checked for the time of one write
// (CGVDataAccess::pclCheckedRecordNoRef), and no longer afterwards.
class CCheckedRecord {
 public:
  CCheckedRecord(const CGVRecord** mark, const CGVRecord* record) : m_ppMark(mark), m_pKept(*mark) {
    *mark = record;
  }
  ~CCheckedRecord() { *m_ppMark = m_pKept; }
  CCheckedRecord(const CCheckedRecord&) = delete;
  CCheckedRecord& operator=(const CCheckedRecord&) = delete;

 private:
  const CGVRecord** m_ppMark;
  const CGVRecord* m_pKept;
};

}  // namespace

// ---- Add ----

BOOL CGVDataAccess::_bCheckAndCorrectZBRecordValues() {
  if (m_pclRecord == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoRecord, kUserErrorNoCurrentRecord, nullptr, pszGetLogicalName());
    return FALSE;
  }
  // A composite key's column has nothing of its own to check: it answers 1.
  for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i)
    if (!m_pclRecord->pclGetColumnNoRef(i)->bCheckAndCorrectZBRecordValues()) return FALSE;
  return TRUE;
}

BOOL CGVDataAccess::bZAjoute(GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType) {
  if (!_bCheckAndCorrectZBRecordValues()) return FALSE;
  {
    const CCheckedRecord checked(&m_pclCheckedRecord, m_pclRecord);
    if (!_bZAjoute(flags, lockType)) return FALSE;
  }
  if (bRequeteSansCorrection()) return TRUE;
  if ((flags & GV_WPF_NO_RECORD_SAVE) != 0) {
    if (!bSetCurrentRecordRead(0)) return FALSE;
    _ReadWarnedRowAgain();
    return TRUE;
  }
  if (!m_pclRecord->bRecordRead() && !bSetCurrentRecordRead(0)) return FALSE;
  _ReadWarnedRowAgain();
  const int save = nKeepCurrentRecordSave();
  // Without a save (memory ran out) the record is marked read instead: its
  // original values must be the row just added, or the next modification
  // or delete would reach the row read before.
  if (save == -1) return bSetCurrentRecordRead(0);
  _ReleaseAddedRecordSave();
  m_nAddedRecordSave = save;
  AddRefRecordSave(save);
  return TRUE;
}

BOOL CGVDataAccess::_bZAjoute(GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType) {
  if (m_pclRecord == nullptr) return FALSE;
  // A memo still on the server is read before the row goes: a memo that
  // cannot be read fails the add (it never goes as NULL in its place).
  CGVRefArray<CGVColumn>* memos = m_pclRecord->pclGetTabColumnMemo();
  for (int i = 0; i < memos->nGetNbElement(); ++i) {
    CGVColumn* column = memos->tGetAt(i);
    if (!column->bValueIsUnreadYet()) continue;
    CAny value;
    const BOOL read = m_pclCurrentStatement != nullptr
                          ? m_pclCurrentStatement->bGetBLOB(column->piGetItemNoRef(), &value)
                          : column->bGetCurrentValue(&value, 0);
    if (!read) return FALSE;
  }
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  statement->bSetLockType(lockType);
  BOOL result = _bOperation(statement.get(), GV_QUERYTYPE_INSERT, flags, nullptr);
  if (result) result = bLockRecord(statement.get(), lockType, 0, nullptr);
  if (statement->nGetLockType() == 1) statement->ResetStatement();
  return result;
}

// ---- Modify ----

BOOL CGVDataAccess::bZEcrit(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType) {
  return bZModifie(record, flags, lockType);
}

BOOL CGVDataAccess::bZModifie(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType) {
  if (!_bIsValidRecordNumber(record)) return FALSE;
  if (!_bCheckAndCorrectZBRecordValues()) return FALSE;
  const CCheckedRecord checked(&m_pclCheckedRecord, m_pclRecord);
  // Restoring the original values leaves the current ones as checked.
  if (record == 0 && m_nAddedRecordSave != -1 && !bRestoreOriginalRecordSave(m_nAddedRecordSave)) return FALSE;
  // The row the write starts from is the record's original value itself:
  // nothing the write runs before the record is marked read changes it
  // (the UPDATE's condition borrows the current bytes, not the original's;
  // the caches, the record saves and the statements only read it), so no
  // copy of it is made.
  BOOL result = _bZModifie(record, flags, lockType, m_pclRecord->pclGetOriginalRecordValue());
  if (result && (flags & GV_WPF_NO_RECORD_SAVE) != 0 && !bRequeteSansCorrection() && !m_pclRecord->bRecordRead())
    result = bSetCurrentRecordRead(0);
  if (result && m_pclRecord->bRecordRead()) _ReadWarnedRowAgain();
  return result;
}

BOOL CGVDataAccess::_bZModifie(long record, GV_WRITEPARSEFLAGS flags, eGV_LOCKTYPE lockType,
                               CGVRecordValue* original) {
  const eGV_LOCKTYPE lockWith = static_cast<int>(lockType) > 1 ? lockType : static_cast<eGV_LOCKTYPE>(2);
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  bLockRecord(statement.get(), lockWith, record, nullptr);
  BOOL result = _bOperation(statement.get(), GV_QUERYTYPE_UPDATE, flags, original);
  const bool deleted = (m_pclRecord->pclGetCurrentRecordValue()->eGetState() & GV_RECORDSTATE_DELETED) != 0;
  // A deleted record written again unchanged sends no UPDATE: it has no
  // row either.
  const bool nothingSent =
      result && statement->pclGetCommandNoRef() != nullptr && statement->pclGetCommandNoRef()->bIsEmpty();
  if (result && !(deleted && nothingSent)) {
    result = bSetCurrentRecordRead(0);
  } else if (deleted && (nothingSent || m_pclError->eGetErrorType() == GV_ERRORTYPE_NOROWCHANGED)) {
    // A record deleted (here or by another session) is inserted again, but
    // only when the UPDATE found no row: a lock conflict, a duplicate, a
    // missing value or a lost connection stays the answer.
    m_pclError->Reset();
    result = _bOperation(statement.get(), GV_QUERYTYPE_INSERT, flags | GV_WPF_RECREATE, original);
    if (result) result = bSetCurrentRecordRead(0);
  }
  result = bUnlockRecord(statement.get(), lockType, 0, nullptr) && result;
  if (statement->nGetLockType() == 1) statement->ResetStatement();
  return result;
}

// ---- The row a warned write stored ----

void CGVDataAccess::_ReadWarnedRowAgain() {
  if (!m_bWriteWarned || m_pclRecord == nullptr || bRequeteSansCorrection()) return;
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return;
  // The write's answer is its warning: what the read meets is not told.
  CGVError answer;
  answer.AddRef();
  answer.Copy(m_pclError);
  int outside = 1;
  if (statement->bMove(0, 1)) statement->ZEndehors(&outside);
  // Not found (or not read): the record keeps the values written.
  if (outside != 0) m_pclRecord->bCopyOriginalRecordToCurrentRecord();
  statement->ResetStatement();
  m_pclError->Copy(&answer);
}

void CGVDataAccess::_ReadComputedColumns(CGVStatement* statement) {
  if (m_pclRecord == nullptr || bRequeteSansCorrection()) return;
  // The row is written whatever the read meets: it answers nothing, and a
  // row it cannot read leaves the record as written.
  CGVError answer;
  answer.AddRef();
  answer.Copy(m_pclError);
  statement->bReadComputedColumns();
  m_pclError->Copy(&answer);
}

// ---- Delete ----

BOOL CGVDataAccess::bZSupprime(long record, eGV_LOCKTYPE lockType) {
  if (!_bIsValidRecordNumber(record)) return FALSE;
  if (m_pclRecord == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNoRecord, kUserErrorNoCurrentRecord, nullptr, pszGetLogicalName());
    return FALSE;
  }
  if (record == 0 && m_nAddedRecordSave != -1 && !bRestoreOriginalRecordSave(m_nAddedRecordSave)) return FALSE;
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  const eGV_LOCKTYPE lockWith = static_cast<int>(lockType) > 1 ? lockType : static_cast<eGV_LOCKTYPE>(2);
  bLockRecord(statement.get(), lockWith, record, nullptr);
  const BOOL deleted = _bOperation(statement.get(), GV_QUERYTYPE_DELETE, 0, nullptr);
  bUnlockRecord(statement.get(), static_cast<eGV_LOCKTYPE>(1), 0, nullptr);
  statement->ResetStatement();
  if (!deleted) return FALSE;
  m_pclRecord->SetDeleted();
  return TRUE;
}

// ---- Delete all ----

BOOL CGVDataAccess::bSupprimeTout() {
  _SetAliasNameFromContext();
  if (_bSupprimeTout()) {
    m_bOpened = FALSE;
    return TRUE;
  }
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

BOOL CGVDataAccess::_bSupprimeTout() {
  _Close();
  if (!m_pclConnection->bOpen(m_pclError)) return FALSE;
  if (m_bQuery) return _bSupprimeTout_ZSupprime();
  if (!_bInitCurrentRecord()) return FALSE;
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  const BOOL result = _bOperation(statement.get(), GV_QUERYTYPE_DELETEALL, 0, nullptr);
  statement->ResetStatement();
  return result;
}

BOOL CGVDataAccess::_bSupprimeTout_ZSupprime() {
  CTString item(pszGetBestParseItemName());
  eGV_LOCKTYPE granted;
  if (!bZLitxxx(item.pszGet(), GV_PARSE_FIRST, 1, static_cast<eGV_LOCKTYPE>(1), &granted, 0)) return FALSE;
  for (;;) {
    int outside = 1;
    if (!bZEndehors(item.pszGet(), &outside)) return FALSE;
    if (outside) return TRUE;
    if (!bZSupprime(0, static_cast<eGV_LOCKTYPE>(1))) return FALSE;
    if (!bZLitxxx(item.pszGet(), GV_PARSE_NEXT, 1, static_cast<eGV_LOCKTYPE>(1), &granted, 0)) return FALSE;
  }
}

// ---- The common operation ----

BOOL CGVDataAccess::_bOperation(CGVStatement* statement, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags,
                                CGVRecordValue* original) {
  if (bRequeteSansCorrection() &&
      (kind == GV_QUERYTYPE_UPDATE || kind == GV_QUERYTYPE_INSERT || kind == GV_QUERYTYPE_DELETE)) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUncorrectedWrite, kUserErrorWriteOnQueryAsWritten, nullptr);
    return FALSE;
  }
  if (!_bBuildAndExecuteQuery(statement, kind, flags)) return FALSE;
  if (kind != GV_QUERYTYPE_SELECT) _NotifyOperation(kind, statement, flags, original);
  return TRUE;
}

BOOL CGVDataAccess::_bBuildAndExecuteQuery(CGVStatement* statement, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags) {
  // Building the query closes the statement first; without a command it
  // is closed here.
  const bool write =
      kind == GV_QUERYTYPE_INSERT || kind == GV_QUERYTYPE_UPDATE || kind == GV_QUERYTYPE_DELETE;
  CHeldRef<CGVCommand> command(write ? _pclWriteCommand(statement) : pclAllocCommand(m_pclError));
  if (!command) {
    statement->ResetQuery();
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  command->AddRef();
  if (!statement->bBuildQuery(kind, command.get(), flags)) return FALSE;
  if (!statement->bExecute(flags, GV_ST_PREPARE_DIRECT))
    return _bProcessError(command.get(), statement, kind, flags);
  if (kind == GV_QUERYTYPE_UPDATE) {
    // The columns written hold the host's values on the server now.
    if (m_pclRecord != nullptr) m_pclRecord->ForgetServerTextsWrittenOver();
    if (!statement->bUpdateRecordAfterUpdate(kind, static_cast<int>(flags))) return FALSE;
    // An UPDATE with nothing to send ran nothing: the row is as read.
    if (!command->bIsEmpty()) _ReadComputedColumns(statement);
    return TRUE;
  }
  if (kind == GV_QUERYTYPE_DELETE) {
    // A delete that the server applied to no row (the row gone, or not
    // found by the values read) fails as a modification does.
    unsigned long affected = 0;
    CGVStatementSQL* sql = statement->pclGetStatementSQLNoRef();
    if (sql != nullptr && sql->bGetAffected_rows(&affected) && affected == 0) {
      _ReportUserError(GV_ERRORTYPE_NOROWCHANGED, kSiteDeleteNoRow, kUserErrorRecordNotFound, nullptr);
      return FALSE;
    }
  }
  if (kind == GV_QUERYTYPE_INSERT) {
    // The row added holds the host's values: no value another row was read
    // with stands for one of them.
    if (m_pclRecord != nullptr) m_pclRecord->ForgetServerTexts();
    if (!statement->bUpdateRecordAfterInsert(kind, static_cast<int>(flags))) return FALSE;
    _ReadComputedColumns(statement);
    return TRUE;
  }
  return TRUE;
}

CGVCommand* CGVDataAccess::_pclWriteCommand(CGVStatement* statement) {
  CGVCommand* spare = m_pclWriteCommand;
  if (spare != nullptr) {
    const int held = spare->nGetRefCount() - (statement->pclGetCommandNoRef() == spare ? 1 : 0);
    if (held == 1 && spare->nGetExternalRefCount() == 0 && spare->pclGetErrorNoRef() == m_pclError &&
        spare->pclGetCnxNoRef() == m_pclConnection) {
      spare->ResetAsNew();
      return spare;
    }
    m_pclWriteCommand = nullptr;
    spare->nRelease();
  }
  CGVCommand* fresh = pclAllocCommand(m_pclError);
  if (fresh != nullptr) {
    fresh->AddRef();
    m_pclWriteCommand = fresh;
  }
  return fresh;
}

// ---- Notifications ----

void CGVDataAccess::NotifyOperation(eGVQUERYTYPE kind, CGVStatement* statement, GV_WRITEPARSEFLAGS flags) {
  _NotifyOperation(kind, statement, flags, nullptr);
}

int CGVDataAccess::nSetRecordDeletedInCache(CGVRecordCache* cache, CGVRecordValue* original) {
  if (cache == nullptr || original == nullptr) return -1;
  return cache->nSetRecordState(original->pclGetRecordId(), GV_RECORDSTATE_DELETED);
}

int CGVDataAccess::nUpdateRecordInCache(GV_WRITEPARSEFLAGS flags, CGVRecordCache* cache,
                                        CGVRecordValue* original) {
  if (cache == nullptr || original == nullptr || m_pclRecord == nullptr) return -1;
  return cache->nOnNotifyOperation(GV_QUERYTYPE_UPDATE, m_pclRecord->pclGetCurrentRecordValue(), original, flags, 0);
}

void CGVDataAccess::_NotifyOperation(eGVQUERYTYPE kind, CGVStatement* statement, GV_WRITEPARSEFLAGS flags,
                                     CGVRecordValue* original) {
  // Without a copy of the row as it was, the record's original value is
  // the row the write started from.
  if (original == nullptr && m_pclRecord != nullptr) original = m_pclRecord->pclGetOriginalRecordValue();
  if (kind == GV_QUERYTYPE_DELETE) {
    if (nSetRecordDeletedInCache(m_pclRecordSaves, original) < 0) {
      const int save = _nRecordSaveHeldAlike(original);
      if (save >= 0) m_pclRecordSaves->SetRecordState(save, GV_RECORDSTATE_DELETED);
    }
  } else if (kind == GV_QUERYTYPE_UPDATE) {
    if (nUpdateRecordInCache(flags, m_pclRecordSaves, original) < 0 && m_pclRecord != nullptr) {
      const int save = _nRecordSaveHeldAlike(original);
      if (save >= 0)
        m_pclRecordSaves->Update(static_cast<unsigned>(save), m_pclRecord->pclGetCurrentRecordValue());
    }
    _vUpdateRecordInCacheLock(flags);
  }
  const int row = _nNotifyTableCache(kind, flags, original);
  unsigned cursor = 0;
  void* value;
  while (m_clStatements.bParseTable(&cursor, 0, &value, nullptr))
    static_cast<CGVStatement*>(value)->OnNotifyOperation(kind, row, statement, flags, original);
}

void CGVDataAccess::_vUpdateRecordInCacheLock(GV_WRITEPARSEFLAGS /*flags*/) {}

int CGVDataAccess::_nRecordSaveHeldAlike(CGVRecordValue* original) {
  if (m_pclRecordSaves == nullptr || m_pclRecord == nullptr || original == nullptr ||
      m_pclRecordSaves->nGetRecordIdType() != GV_RECORDID_RECORDVALUES)
    return -1;
  CGVRecordValue* clone = original->pclGetClone(CGVRecordValue::COPY_ALL);
  if (clone == nullptr) return -1;
  clone->AddRef();
  const CHeldRef<CGVRecordValue> scratch(clone);
  return m_pclRecordSaves->nFindRecordSave(
      scratch.get(), [&](CGVRecordValue* save) { return m_pclRecord->bSameServerRow(original, save); });
}

// ---- Errors of a failed write ----

eGV_ERRORTYPE CGVDataAccess::eGetGVErrorType() {
  const eGV_ERRORTYPE type = m_pclError->eGetErrorType();
  if (type != GV_ERRORTYPE_GENERAL && type != GV_ERRORTYPE_NONE) return type;
  return m_pclConnection->eGetGVErrorType(m_pclError->dwGetDataBaseErrorCode());
}

BOOL CGVDataAccess::_bProcessError(CGVCommand* command, CGVStatement* statement, eGVQUERYTYPE kind,
                                   GV_WRITEPARSEFLAGS flags) {
  const eGV_ERRORTYPE type = eGetGVErrorType();
  switch (static_cast<int>(type)) {
    case GV_ERRORTYPE_GENERAL:
      if (kind == GV_QUERYTYPE_CREATE) return _bCorrectCreate(command, statement);
      return FALSE;
    case 1:
    case GV_ERRORTYPE_LOCK:
    case 4:
    case GV_ERRORTYPE_NOTSUPPORTED:
      m_pclError->SetErrorType(type);
      return FALSE;
    case GV_ERRORTYPE_DUPLICATE:
      _bInitErrorDuplicateItemName(kind, flags);
      return FALSE;
    case GV_ERRORTYPE_VALUEREQUIRED:
      _bInitErrorNeedItemValueItemName(kind);
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL CGVDataAccess::_bInitErrorDuplicateItemName(eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags) {
  // The search for the item runs statements of its own: the write's error
  // is kept aside meanwhile, so that their own errors cannot replace it.
  CHeldRef<CGVError> kept(s_pclDriver != nullptr ? s_pclDriver->pclAllocError() : nullptr);
  if (kept) {
    kept->AddRef();
    kept->Copy(m_pclError);
  }
  IGVItemDescription* item = piGetDuplicateItem(kind == GV_QUERYTYPE_INSERT ? 1 : 0, flags);
  if (kept) m_pclError->Copy(kept.get());
  m_pclError->SetErrorType(GV_ERRORTYPE_DUPLICATE);
  if (item == nullptr) return FALSE;
  m_pclError->SetInfoNames(pszGetLogicalName(), item->pszGetName());
  item->nExternalRelease();
  return TRUE;
}

IGVItemDescription* CGVDataAccess::piGetDuplicateItem(int all, GV_WRITEPARSEFLAGS flags) {
  if (m_pclRecord == nullptr) return nullptr;
  // An INSERT leaves the identifier the server numbers out: it cannot be
  // the duplicate (its value in the record is an older row's).
  const bool serverNumbers = (flags & (GV_WPF_RECREATE | GV_WPF_NEW_AUTO_ID | GV_WPF_KEEP_AUTO_ID)) == 0;
  CHeldRef<CGVStatement> statement(_pclAllocStatement(this, m_pclError));
  if (!statement) return nullptr;
  statement->AddRef();
  for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey() || !column->bIsUnique()) continue;
    if (!all && !column->bValueModified()) continue;
    if (all && serverNumbers && column->bIsIdAuto() && column->bIsAutoIncrementOnDataBase()) continue;
    IGVItemDescription* item = column->piGetItemNoRef();
    if (__bDuplicateItem(item, statement.get())) {
      item->ExternalAddRef();
      return item;
    }
  }
  return nullptr;
}

BOOL CGVDataAccess::bIsDuplicateItem(int all, CGVColumn* column) {
  if (column == nullptr || column->bIsComposedKey() || !column->bIsUnique()) return FALSE;
  if (!all && !column->bValueModified()) return FALSE;
  CHeldRef<CGVStatement> statement(_pclAllocStatement(this, m_pclError));
  if (!statement) return FALSE;
  statement->AddRef();
  return __bDuplicateItem(column->piGetItemNoRef(), statement.get());
}

BOOL CGVDataAccess::__bDuplicateItem(IGVItemDescription* item, CGVStatement* statement) {
  CGVColumn* column = m_pclRecord->pclGetColumnNoRef(item);
  // NULLs never collide in a unique index: a NULL value is no duplicate
  // (counting the rows that hold NULL would name the wrong item).
  CAny value;
  if (column == nullptr || !column->bGetCurrentValue(&value, 0) || value.bIsNull()) return FALSE;
  CHeldRef<CGVFilter> filter(statement->pclAllocFilter(m_pclError));
  if (!filter) return FALSE;
  filter->AddRef();
  if (!filter->bSetFilter(m_pclRecord, item, nullptr, 1, nullptr, 1, nullptr, kFilterCurrentValues)) return FALSE;
  filter->ActivateFilter(1);
  statement->_SetFilter(filter.get());
  long count = 0;
  const BOOL counted = statement->bGetNbEnr(&count, 0, 0);
  statement->_SetFilter(static_cast<CGVFilter*>(nullptr));
  return counted && count > 0;
}

BOOL CGVDataAccess::_bInitErrorNeedItemValueItemName(eGVQUERYTYPE kind) {
  m_pclError->SetErrorType(GV_ERRORTYPE_VALUEREQUIRED);
  IGVItemDescription* item = piGetNullItemDesc(kind == GV_QUERYTYPE_INSERT ? 1 : 0);
  if (item == nullptr) return FALSE;
  m_pclError->SetInfoNames(pszGetLogicalName(), item->pszGetName());
  return TRUE;
}

IGVItemDescription* CGVDataAccess::piGetNullItemDesc(int insert) {
  if (m_pclRecord == nullptr) return nullptr;
  for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    // An INSERT leaves the identifier the server numbers without a value:
    // the server gives it one, it cannot be the item that needs one.
    if (insert && column->bIsIdAuto() && column->bIsAutoIncrementOnDataBase()) continue;
    if (!column->bIsNullableOnDataBase() && !column->bValueDefined()) return column->piGetItemNoRef();
  }
  return nullptr;
}

// ---- Memos ----

IGVItemDescription* CGVDataAccess::_piGetMemoItem(unsigned int memo) {
  IGVItemDescription* item = nullptr;
  if (m_piDescription != nullptr && memo < static_cast<unsigned>(m_piDescription->nGetNumMemos()))
    item = m_piDescription->piGVGetMemo(static_cast<int>(memo));
  if (item == nullptr) _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
  return item;
}

BOOL CGVDataAccess::bExtraitMemo(unsigned int memo, const wchar_t* file) {
  // Before any read there is no memo to write.
  if (m_pclCurrentStatement == nullptr) return TRUE;
  IGVItemDescription* item = _piGetMemoItem(memo);
  if (item == nullptr) return FALSE;
  const BOOL result = _bGiven(file) && m_pclCurrentStatement->bExtraitMemo(item, file);
  item->nExternalRelease();
  return result;
}

// Inline: the memo read of every row of a browse comes here. The driver's
// statements read their memos with CGVStatement::bGetBLOB's own work, done
// here without the slot call.
[[gnu::always_inline]] inline BOOL CGVDataAccess::_bGetMemoValue(IGVItemDescription* item, CAny* value) {
  if (m_pclCurrentStatement != nullptr)
    return g_bReadRecordMemo(m_pclCurrentStatement->pclGetCurrentRecordNoRef(), item, value);
  CGVColumn* column = m_pclRecord->pclGetColumnNoRef(item);
  if (column == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
    return FALSE;
  }
  return column->bGetCurrentValue(value, 0);
}

BOOL CGVDataAccess::bGetBLOB(unsigned int memo, CAny* value) {
  if (m_pclCurrentStatement == nullptr && m_pclRecord == nullptr) {
    value->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return TRUE;
  }
  // The driver's own description is read in place, without a reference:
  // it keeps its memos while the data access holds it, and the read lets
  // nothing go. Any other is asked through its slots.
  if (CGVDataSourceDescription* own = CGVDataSourceDescription::g_pclOwn(m_piDescription); own != nullptr) {
    const unsigned memos = static_cast<unsigned>(own->CGVDataSourceDescription::nGetNumMemos());
    IGVItemDescription* item = memo < memos ? own->pclGetMemo(static_cast<int>(memo)) : nullptr;
    if (item == nullptr) {
      _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
      return FALSE;
    }
    return _bGetMemoValue(item, value);
  }
  const CHeldRef<IGVItemDescription, CHostRelease> item(_piGetMemoItem(memo));
  if (!item) return FALSE;
  return _bGetMemoValue(item.get(), value);
}

BOOL CGVDataAccess::bSetBLOB(unsigned int memo, const CAny* value) {
  const CHeldRef<IGVItemDescription, CHostRelease> item(_piGetMemoItem(memo));
  if (!item) return FALSE;
  return _bSetBLOB(item.get(), value);
}

BOOL CGVDataAccess::bZAttacheMemo(unsigned int memo, const wchar_t* file) {
  const CHeldRef<IGVItemDescription, CHostRelease> item(_piGetMemoItem(memo));
  if (!item) return FALSE;
  return _bZAttacheMemo(item.get(), file);
}

BOOL CGVDataAccess::_bSetBLOB(IGVItemDescription* item, const CAny* value) {
  CGVColumn* column = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(item) : nullptr;
  if (column == nullptr || value == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
    return FALSE;
  }
  return column->bSetValueToDB(value, 0);
}

BOOL CGVDataAccess::_bZAttacheMemo(IGVItemDescription* item, const wchar_t* file) {
  CGVColumn* column = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnNoRef(item) : nullptr;
  if (column == nullptr) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteUnknownMemo, kUserErrorInvalidParameter, nullptr);
    return FALSE;
  }
  return column->bZAttacheMemo(file);
}

// ---- Automatic identifiers ----

CGVIDAuto* CGVDataAccess::pclGetIDAuto() {
  if (m_pclIDAuto == nullptr) {
    m_pclIDAuto = _pclAllocIDAuto();
    if (m_pclIDAuto == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return nullptr;
    }
    m_pclIDAuto->AddRef();
  }
  return m_pclIDAuto;
}

IGVItemDescription* CGVDataAccess::pclGetIdAutoItem() {
  if (m_piDescription == nullptr) return nullptr;
  const int count = m_piDescription->nGetNumItems();
  for (int i = 0; i < count; ++i) {
    IGVItemDescription* item = m_piDescription->piGVGetItem(i);
    if (item == nullptr) continue;
    const eGV_ITEMTYPE type = item->eGVGetItemType();
    if (type == GV_IT_IDAUTO4 || type == GV_IT_IDAUTO) return item;
    item->nExternalRelease();
  }
  return nullptr;
}

BOOL CGVDataAccess::bSetNewAutoId() {
  CGVColumn* column = m_pclRecord != nullptr ? m_pclRecord->pclGetColumnIDAutoNoRef() : nullptr;
  if (column == nullptr) return TRUE;
  CGVIDAuto* identifiers = pclGetIDAuto();
  if (identifiers == nullptr) return FALSE;
  CAny value;
  if (!identifiers->bGetNextValue(this, column, m_pclError, &value)) return FALSE;
  return column->bSetValue(&value, 0);
}

long long CGVDataAccess::_nGetSequenceCurrentVal(CGVColumn* /*column*/) { return -1; }
BOOL CGVDataAccess::_bUpdateIdAutoAfterInsertFailure(CGVColumn* /*column*/) { return FALSE; }

// ---- Refused, or without effect ----

BOOL CGVDataAccess::bZRaye(long /*record*/, eGV_LOCKTYPE /*lockType*/) { return _bNotSupported(10); }
BOOL CGVDataAccess::bZLibere() { return _bNotSupported(11); }
BOOL CGVDataAccess::bZBloqueFichier(eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bNotSupported(5); }
BOOL CGVDataAccess::bZDebloqueFichier() { return TRUE; }
BOOL CGVDataAccess::bZBloqueNumEnr(long /*record*/, eGV_LOCKTYPE /*lockType*/, eGV_LOCKTYPE* /*lockTypeOut*/) { return _bNotSupported(7); }
BOOL CGVDataAccess::bZDebloqueNumEnr(long /*record*/) { return TRUE; }
BOOL CGVDataAccess::bZConstruitValCle(CAny* /*key*/, const wchar_t* /*item*/, unsigned int /*flags*/, CAny** /*components*/) { return _bNotSupported(13); }
BOOL CGVDataAccess::bZReindexe(unsigned int /*flags*/, IGaugeControl* /*gauge*/) { return TRUE; }
