#include "mariadb/MySQLStatement.h"

#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

#include "driver/GVConnectionDescription.h"
#include "model/GVColumn.h"
#include "runtime/XYString.h"

BOOL CMySQLStatement::bBuildQueryCREATE(CGVCommand* command) {
  if (!CGVStatement::bBuildQueryCREATE(command)) return FALSE;
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  const bool engine = connection == nullptr || connection->nGetServerMajor() > 4;
  return command->bComplete(engine ? L" ENGINE=InnoDB" : L" Type=InnoDB");
}

// TO BE COMPLETED: the identifier read back from the client library.
BOOL CMySQLStatement::bUpdateRecordAfterInsert(eGVQUERYTYPE kind, int flags) {
  return CGVStatement::bUpdateRecordAfterInsert(kind, flags);
}

// TO BE COMPLETED: a corrected query's rows counted by streaming.
BOOL CMySQLStatement::bGetNbEnr(long* count, unsigned int flags, int withFilter) {
  return CGVStatement::bGetNbEnr(count, flags, withFilter);
}

BOOL CMySQLStatement::_vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text) {
  text->Set(L"");
  const int type = column->eGVGetItemType();
  if (type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4) {
    text->nAffecteMultiple(3, L" NOT NULL AUTO_INCREMENT, PRIMARY KEY (", column->pszGetFormatedName(), L")");
    return TRUE;
  }
  if (column->piGetItemNoRef()->bPrimary()) {
    text->nAffecteMultiple(3, L"PRIMARY KEY (", column->pszGetFormatedName(), L")");
    return TRUE;
  }
  return CGVStatement::_vbGetNativeConstraint(column, text);
}
