#include "mariadb/MySQLStatement.h"

// TO BE COMPLETED: the MariaDB forms below answer the base's until the
// base's building and counting exist.
BOOL CMySQLStatement::bBuildQueryCREATE(CGVCommand* command) { return CGVStatement::bBuildQueryCREATE(command); }

BOOL CMySQLStatement::bUpdateRecordAfterInsert(eGVQUERYTYPE kind, int flags) {
  return CGVStatement::bUpdateRecordAfterInsert(kind, flags);
}

BOOL CMySQLStatement::bGetNbEnr(long* count, unsigned int flags, int withFilter) {
  return CGVStatement::bGetNbEnr(count, flags, withFilter);
}

BOOL CMySQLStatement::_vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text) {
  return CGVStatement::_vbGetNativeConstraint(column, text);
}
