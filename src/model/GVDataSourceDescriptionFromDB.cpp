// A data source description read from the database: the back end's schema
// queries (its columns, then its indexes) run through the SQL statement
// layer of the current driver.
#include "access/GVStatementSQL.h"
#include "driver/GVDriverSQL.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/UserErrors.h"

namespace {

constexpr int kSiteNoItemRead = 3;
constexpr int kSiteNoStatementLayer = 4;

}  // namespace

// Both names are set before the import because the error for a table without items quotes the
// logical name. They stay set when the import fails.
bool CGVDataSourceDescription::bInitDataSourceDescriptionFromDB(const wchar_t* name, int flag) {
  m_clName.Set(name);
  m_clDBName.Set(name);
  return _bGetDataSourceInfo(flag);
}

// The items come first, and a failure there stops the indexes from being queried at all.
bool CGVDataSourceDescription::_bGetDataSourceInfo(int flag) { return _bImportItems(flag) && _bImportIndex(); }

// Carries one schema query through three hooks: the text is built, run, then turned into items or
// keys. A false from any of them ends the run with false.
bool CGVDataSourceDescription::_bRunSchemaQuery(bool columns, int flag) {
  CXYStringConcat<wchar_t> sql(1024);
  if (!(columns ? _bGetQueryShowColumns(&sql) : _bGetQueryShowIndex(&sql))) return false;
  CGVStatementSQL* statement = nullptr;
  if (!_bExecuteSchemaQuery(sql.m_pszBuffer != nullptr ? sql.m_pszBuffer : L"", &statement)) return false;
  // A query that ran without yielding result columns is a success with nothing to build: a table
  // may have no index, and for the columns _bImportItems then finds no item and reports it.
  if (statement == nullptr) return true;
  auto release = [this](CGVStatementSQL* held) { _ReleaseSchemaStatement(held); };
  // Gives the statement back on every way out, a throwing build hook included.
  const CHeldRef<CGVStatementSQL, decltype(release)> held(statement, release);
  return columns ? _bInitItemFromQueryShowColumns(statement, flag) : _bInitKeysFromQueryShowIndex(statement);
}

bool CGVDataSourceDescription::_bImportItems(int flag) {
  if (!_bRunSchemaQuery(true, flag)) return false;
  // Success of the query is not enough: one that ran but described no column leaves the array
  // empty, and that is what counts as table not found.
  if (m_tabItems.nGetNbElement() == 0) {
    _AddError(kSiteNoItemRead, kUserErrorTableNotFound, m_clName.pszGet(), nullptr);
    return false;
  }
  return true;
}

bool CGVDataSourceDescription::_bImportIndex() { return _bRunSchemaQuery(false, 0); }

bool CGVDataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>*) { return false; }
bool CGVDataSourceDescription::_bInitItemFromQueryShowColumns(CGVStatementSQL*, int) { return false; }
bool CGVDataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>*) { return false; }
bool CGVDataSourceDescription::_bInitKeysFromQueryShowIndex(CGVStatementSQL*) { return false; }

bool CGVDataSourceDescription::_bExecuteSchemaQuery(const wchar_t* sql, CGVStatementSQL** statement) {
  *statement = nullptr;
  CGVDriverSQL* driverSQL = CGVDriver::s_pclGetDriverSQL();
  if (driverSQL == nullptr) {
    _AddError(kSiteNoStatementLayer, kUserErrorNotAvailable, m_clName.pszGet(), nullptr);
    return false;
  }
  return driverSQL->bExecute(m_pclError, statement, m_pclConnection, sql, nullptr, 0) != 0;
}

void CGVDataSourceDescription::_ReleaseSchemaStatement(CGVStatementSQL* statement) {
  if (statement == nullptr) return;
  // The driver's SQL interface is looked up again here; when there is none, the reference is
  // dropped on the statement itself.
  CGVDriverSQL* driverSQL = CGVDriver::s_pclGetDriverSQL();
  if (driverSQL != nullptr) {
    driverSQL->ReleaseStatement(statement);
  } else {
    statement->nRelease();
  }
}
