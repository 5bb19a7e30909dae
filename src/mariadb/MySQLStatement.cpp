/*
 * Gives the generic statement what a MySQL or MariaDB server needs: the table's engine, the
 * identifier generated by an insert, a count made by reading the rows, the filling of a record in
 * runs of steps, and the primary key's SQL. Apart from the reading of the identifier, the
 * overrides build on CGVStatement or hand it the cases they do not treat. Rows come through
 * m_pclStatementSQL, which the casts here take to be a CMySQLStatementSQL.
 */
#include "mariadb/MySQLStatement.h"

#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

#include <cstdint>

#include "access/GVDataAccess.h"
#include "access/GVServerTexts.h"
#include "access/GVStatementSQL.h"
#include "driver/ClientLibraryEntries.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "mariadb/MySQLClientGuard.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLStatementSQL.h"
#include "model/GVColumn.h"
#include "model/GVFillStep.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"

namespace {

// The debug class and site of the identifier read after an insert.
constexpr int kClassStatement = 105;
constexpr int kSiteInsertId = 1;

}  // namespace

BOOL CMySQLStatement::bBuildQueryCREATE(CGVCommand* command) {
  if (!CGVStatement::bBuildQueryCREATE(command)) return FALSE;
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  // Without a connection the newer word ENGINE is written; a server of major version 4 or below
  // gets Type.
  const bool engine = connection == nullptr || connection->nGetServerMajor() > 4;
  return command->bComplete(engine ? L" ENGINE=InnoDB" : L" Type=InnoDB");
}

BOOL CMySQLStatement::bUpdateRecordAfterInsert(eGVQUERYTYPE, int) {
  CGVColumn* id = m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
  if (id == nullptr) return TRUE;
  auto* connection = static_cast<CMySQLConnection*>(pclGetConnectionNoRef());
  MYSQL* handle = connection != nullptr ? connection->pGetHandle() : nullptr;
  if (handle == nullptr) return TRUE;
  unsigned long long value = 0;
  // The value is set inside the guarded call and used only when that call succeeds; a failure adds
  // the statement's logical name and the column's name to the error.
  if (!g_bMySQLGuardedCall(m_pclError, connection, kClassStatement, kSiteInsertId,
                           [&] { value = g_pfn_mysql_insert_id(handle); })) {
    if (m_pclError != nullptr) m_pclError->SetInfoNames(_pszGetLogicalName(), id->pszGetName());
    return FALSE;
  }
  // The client library gives 0 when the statement generated no identifier; the column's value is
  // then left as it is.
  if (value == 0) return TRUE;
  // An identifier above the signed range goes unsigned, never wrapped.
  id->bSetIntegerValue(value);
  return TRUE;
}

BOOL CMySQLStatement::bGetNbEnr(long* count, unsigned int flags, int withFilter) {
  if (m_pclDataAccess == nullptr || !m_pclDataAccess->bIsQuery() || m_pclDataAccess->bRequeteSansCorrection())
    return CGVStatement::bGetNbEnr(count, flags, withFilter);
  if (count == nullptr) return FALSE;
  ResetQuery();
  EnableCache(0);
  CGVCommand* command = m_pclDataAccess->pclAllocCommand(m_pclError);
  if (command == nullptr) return FALSE;
  // Held until nRelease at the end, whichever step fails between.
  command->AddRef();
  BOOL done = m_pclDataAccess->bBuildSelect(command, this, nullptr, 1, 0, nullptr);
  command->SetRowLimit(-1);
  if (done) done = _bAllocStatementSQL();
  auto* sql = static_cast<CMySQLStatementSQL*>(m_pclStatementSQL);
  // The pointer is taken before the result is looked at, and used only behind this test.
  if (done) {
    // The rows are streamed and counted, never stored.
    sql->SetStoreMode(0);
    done = bExecuteDirectNewCommand(command, 0, GV_ST_PREPARE_DIRECT);
    if (done) {
      // Each row read from the server waits under the connection's lock.
      long rows = 0;
      while ((done = sql->bFetch(0)) && !sql->bNoCurrentRow()) ++rows;
      // The loop ends with done false on a failed read and true after the last row, so a partial
      // count is not handed out.
      if (done) *count = rows;
    }
    // Streaming is meant for this count alone, so the mode is put back even when the execution
    // failed.
    sql->SetStoreMode(1);
  }
  command->nRelease();
  return done;
}

BOOL CMySQLStatement::_bUpdateGVRecordFromDB() {
  if (m_pclCurrentRecord == nullptr) return FALSE;
  int steps = 0;
  const SGVFillStep* plan = m_pclCurrentRecord->pGetFillPlan(&steps);
  if (plan == nullptr) return CGVStatement::_bUpdateGVRecordFromDB();
  auto* sql = static_cast<CMySQLStatementSQL*>(m_pclStatementSQL);
  for (int i = 0; i < steps; ++i) {
    if (sql != nullptr) {
      bool failed = false;
      // nFillSteps starts at step i and returns the first step it left undone. If it returns 4 of
      // 10, step 4 goes through _bFillStep and the next turn asks again from 5; a return of 10
      // ends the loop.
      i = sql->nFillSteps(plan, m_pclCurrentRecord->nGetFillPlanStamp(), i, steps, &failed);
      if (failed) {
        _CopySQLError();
        return FALSE;
      }
      if (i == steps) break;
    }
    if (!_bFillStep(plan[i])) return FALSE;
  }
  return g_bKeepServerTexts(m_pclCurrentRecord, m_pclStatementSQL, m_pclCurrentRecord->pclGetCurrentRecordValue());
}

BOOL CMySQLStatement::_vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text) {
  text->Set(L"");
  const int type = column->eGVGetItemType();
  if (type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4) {
    // The 3 is the number of texts that follow. The comma closes the column's definition and
    // begins the table constraint.
    text->nAffecteMultiple(3, L" NOT NULL AUTO_INCREMENT, PRIMARY KEY (", column->pszGetFormatedName(), L")");
    return TRUE;
  }
  if (column->piGetItemNoRef()->bPrimary()) {
    // A table constraint after the column, as for the identifier: "PRIMARY
    // KEY (name)" written inside the column's definition is no SQL.
    text->nAffecteMultiple(3, L", PRIMARY KEY (", column->pszGetFormatedName(), L")");
    return TRUE;
  }
  return CGVStatement::_vbGetNativeConstraint(column, text);
}
