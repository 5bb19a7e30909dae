// The data access's table creation and drop: CREATE TABLE from the host's
// description (corrected when a text type is too long for the server),
// the indexes of its keys made after it, creation only when the table is
// missing, and DROP TABLE.
#include <ov/IGVItemDescription.h>

#include <atomic>
#include <ctime>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "runtime/TStringConcat.h"
#include "runtime/XYString.h"
#include "sql/ColumnList.h"

namespace {

// The server's answer to a DROP of a table that is not there.
constexpr unsigned kServerUnknownTable = 1051;

// The index-name counter is process-wide; each name takes the next value.
std::atomic<unsigned> g_nIndexNameCounter{0};

}  // namespace

// ---- Create and drop ----

BOOL CGVDataAccess::_bZCreation(int drop, int create) {
  // The two flags are independent: 1 and 0 only drops, 0 and 1 only creates, 1 and 1 replaces the
  // table. The access is closed first, then the connection must open and the current record must
  // initialise before any statement is sent, so a failure up to this point leaves the server's
  // table untouched.
  _Close();
  if (!m_pclConnection->bOpen(m_pclError)) return FALSE;
  if (!_bInitCurrentRecord()) return FALSE;
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  BOOL result = TRUE;
  if (drop && !_bOperation(statement.get(), GV_QUERYTYPE_DROPTABLE, 0, nullptr)) {
    // A table that is not there is as good as dropped; any other refusal
    // (a lock wait, a privilege, a lost connection) is the answer.
    if (m_pclError->dwGetDataBaseErrorCode() == kServerUnknownTable) {
      // The tolerated error is cleared so that it does not linger in the shared error object once
      // the drop counts as done.
      m_pclError->Reset();
    } else {
      result = FALSE;
    }
  }
  // A refused drop skips the creation, so CREATE never runs against a table that was meant to be
  // gone.
  if (result && create) {
    result = _bOperation(statement.get(), GV_QUERYTYPE_CREATE, 0, nullptr);
    if (result) {
      m_pclError->Reset();
      // An index that cannot be made fails the creation (the table stays).
      result = _bCreateIndex(statement.get(), static_cast<unsigned>(m_nIndexOptions)) &&
               bCheckCompatibilityWithDatabase();
    }
  }
  // Reached on success and on failure alike, because this is the access's default statement and
  // not one made for this call.
  statement->ResetStatement();
  return result;
}

BOOL CGVDataAccess::bZCreation(const wchar_t* /*password*/, int drop) {
  _SetAliasNameFromContext();
  // The record is initialised again after the creation, and the access is marked open only if that
  // succeeds too. FALSE can therefore be returned with the new table already on the server.
  if (_bZCreation(drop, 1) && _bInitCurrentRecord()) {
    m_bOpened = TRUE;
    return TRUE;
  }
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

BOOL CGVDataAccess::bZCreationSiInexistant(eGV_ACCESS access, const wchar_t* password) {
  _SetAliasNameFromContext();
  int exists = 0;
  int compatible = 0;
  const BOOL found = bFichierExiste(&exists, &compatible);
  // Compatibility is recorded but does not decide the path: an existing table goes to bZOuvre even
  // when this is FALSE.
  m_bCompatible = found && exists && compatible ? TRUE : FALSE;
  if (found && exists) {
    if (bZOuvre(access, password)) return TRUE;
  } else {
    // A failed existence check also lands here. Its error is discarded and creation is tried with
    // drop at 0, so a table that does exist is not dropped.
    m_pclError->Reset();
    if (bZCreation(password, 0)) return TRUE;
  }
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

BOOL CGVDataAccess::bSupprimeFichier() {
  _SetAliasNameFromContext();
  // Dropping a missing table succeeds, since _bZCreation accepts that server answer.
  if (_bZCreation(1, 0)) {
    m_bOpened = FALSE;
    return TRUE;
  }
  m_pclError->SetErrorLevel(GV_ERRORLEVEL_WARNING);
  return FALSE;
}

// ---- The CREATE corrected ----

BOOL CGVDataAccess::_bCorrectCreate(CGVCommand* command, CGVStatement* statement) {
  CGVConnectionDescription* connection = m_pclConnection;
  const int varcharMax = connection->nGetVarCharMaxLen();
  const int nvarcharMax = connection->nGetNVarCharMaxLen();
  // A maximum of zero or less switches off the correction for that type; with both off there is
  // nothing to retry.
  if (varcharMax <= 0 && nvarcharMax <= 0) return FALSE;
  const wchar_t* text = command->pszGetFormatedSQL(GV_PARAMCONV_ALL);
  if (text == nullptr) return FALSE;
  // Two buffers are needed because the second pass may read the first one's text while writing its
  // own. Both must live until the corrected command has taken its text, as current may point into
  // either.
  CXYStringConcat<wchar_t> first(1024);
  CXYStringConcat<wchar_t> second(1024);
  BOOL replaced = FALSE;
  const wchar_t* current = text;
  if (varcharMax > 0 &&
      CGVStatement::bQueryCREATE_AutoCorrectVarcharMax(&first, current, connection->pszGetVarCharType(), varcharMax,
                                                       connection->pszGetCLOBType())) {
    replaced = TRUE;
    current = first.m_pszBuffer;
  }
  // This pass starts from the output of the first, so a CREATE with both an oversized varchar and
  // an oversized nvarchar gets both corrections in one text.
  if (nvarcharMax > 0 &&
      CGVStatement::bQueryCREATE_AutoCorrectVarcharMax(&second, current, connection->pszGetNVarCharType(),
                                                       nvarcharMax, connection->pszGetNCLOBType())) {
    replaced = TRUE;
    current = second.m_pszBuffer;
  }
  // Unchanged text would only repeat the same attempt, so the earlier error is left in place.
  if (!replaced) return FALSE;
  CHeldRef<CGVCommand> corrected(pclAllocCommand(m_pclError));
  if (!corrected) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  corrected->AddRef();
  if (!corrected->bComplete(current)) return FALSE;
  corrected->SetQueryTypeDirect(GV_QUERYTYPE_CREATE);
  // The first attempt's error stays when the corrected text fails too.
  if (!statement->bExecuteDirectNewCommand(corrected.get(), 0, GV_ST_PREPARE_DIRECT)) return FALSE;
  m_pclError->Reset();
  return TRUE;
}

// ---- Indexes after CREATE TABLE ----

BOOL CGVDataAccess::_bCreateIndex(CGVStatement* statement, unsigned int options) {
  if (m_pclRecord == nullptr) return FALSE;
  CHeldRef<CGVCommand> command(pclAllocCommand(m_pclError));
  if (!command) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  command->AddRef();
  // Bit 1 of options admits unique single-column keys; bit 2 admits keys with duplicates and
  // composed keys. With options at 1, a primary column gets its index and a composed key is
  // skipped; with 3, both are made.
  for (int i = 0; i < m_pclRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
    IGVItemDescription* item = column->piGetItemNoRef();
    const bool unique = item->bPrimary() || column->bIsUnique();
    CColumnList list;
    if (column->bIsComposedKey()) {
      CGVRefArray<CGVColumn>* components = column->pclGetTabComponent();
      if ((options & 2) == 0 || components == nullptr) continue;
      for (int c = 0; c < components->nGetNbElement(); ++c) list.AddColumn(components->tGetAt(c)->pszGetFormatedName());
    } else {
      const bool duplicates = item->bDuplicates() != 0 && (options & 2) != 0;
      if (!duplicates && !(unique && (options & 1) != 0)) continue;
      list.AddColumn(column->pszGetFormatedName());
    }
    CTString name;
    // The first failure ends the loop, and indexes already created for earlier columns are not
    // undone here.
    if (!_bGetUniqueIndexName(column, &name)) return FALSE;
    // One command object serves every index, so its previous text must be cleared before the next
    // is appended piece by piece.
    command->ResetCommand(0);
    command->bComplete(L"CREATE ");
    if (unique) command->bComplete(L"UNIQUE");
    command->bComplete(L" INDEX ");
    command->bComplete(name.pszGet());
    command->bComplete(L" ON ");
    command->bComplete(pszGetFormattedTableName());
    command->bComplete(L" ( ");
    command->bComplete(list.pszGet());
    command->bComplete(L" ) ");
    command->SetQueryTypeDirect(GV_QUERYTYPE_CREATE);
    if (!statement->bExecuteDirectNewCommand(command.get(), 0, GV_ST_PREPARE_NONE)) return FALSE;
  }
  return TRUE;
}

BOOL CGVDataAccess::_bGetUniqueIndexName(CGVColumn* column, CTString* name) {
  // Single-column keys get a generated name; only composed keys are named after the column.
  if (!column->bIsComposedKey()) return _bGetGeneratedIndexName(column, name);
  if (!m_pclConnection->bIndexNamesCommonOnDatabase()) {
    name->Set(column->pszGetFormatedName());
    return TRUE;
  }
  CXYString<wchar_t> plain;
  // Where index names are shared across the database, the table name keeps equal key names apart:
  // key K of tables T1 and T2 gives T1_K and T2_K. The joined name is then formatted as a whole.
  plain.nAffecteMultiple(3, pszGetDBTableName(), L"_", column->pszGetName());
  CTString formatted;
  if (!m_pclConnection->bFormatItemName(m_pclError, plain.pszGet(), &formatted)) return FALSE;
  name->Set(formatted.pszGet());
  return TRUE;
}

BOOL CGVDataAccess::_bGetGeneratedIndexName(CGVColumn* /*column*/, CTString* name) {
  wchar_t text[64];
  // The name joins the time in seconds and the counter: at time 1700000000 with the counter at 4,
  // it is OVIDX17000000004. The atomic increment gives concurrent callers different counter values
  // within the same second.
  swprintf(text, sizeof text / sizeof text[0], L"OVIDX%u%d", static_cast<unsigned>(time(nullptr)),
           static_cast<int>(g_nIndexNameCounter++));
  name->Set(text);
  return TRUE;
}
