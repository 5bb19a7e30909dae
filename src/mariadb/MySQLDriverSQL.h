// The MariaDB form of the SQL-function interface.
//
// It gives the generic interface the MariaDB SQL statement, the fixed list
// of the server's column types, the column list of SHOW COLUMNS and, for
// servers older than version 5 (no INFORMATION_SCHEMA), the SHOW forms of
// the table and database lists. The MariaDB driver makes it on first use.
//
// Ownership and concurrency: those of CGVDriverSQL.
#pragma once

#include "driver/GVDriverSQL.h"

class CMySQLDriverSQL : public CGVDriverSQL {
 public:
  CMySQLDriverSQL(CGVDriver* driver, CGVError* error) : CGVDriverSQL(driver, error) {}

  using CGVDriverSQL::bGetColumnList;
  using CGVDriverSQL::bGetTableList;

  // The 35 column types, "name TAB code" per line, CR LF between lines.
  // Takes neither the lock nor resets the error. Always 1.
  int bGetColumnTypeList(CAny* list, int connection, unsigned int flags) override;
  // The generic list on a server above version 4; on an older server, or
  // when the generic list fails, "SHOW TABLES" with the filter as a LIKE
  // pattern, base tables only.
  int bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                    unsigned int flags) override;
  // The first column of "SHOW COLUMNS FROM" the table, one name per line.
  int bGetColumnList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                     unsigned int flags) override;
  // A new CMySQLStatementSQL, no reference taken; null without memory.
  CGVStatementSQL* pclAllocStatementSQL(CGVConnectionDescription* connection, CGVError* error) override;
  int _bGetDatabaseListQuery(CTStringConcatAW* text, CGVConnectionDescription* connection,
                             unsigned int flags) override;
  int _bGetDatabaseTableListQuery(CTStringConcatAW* text, const wchar_t* database,
                                  CGVConnectionDescription* connection, unsigned int flags) override;

  // The type list's text.
  static const wchar_t* g_pszColumnTypeList();
};
