// The MariaDB statement: the data access's cursor with what this server
// needs of its own: the storage engine after CREATE TABLE, the constraint
// of an automatic-identifier column, the identifier of an inserted row read
// back from the client library, and the rows of a query counted by
// streaming them.
//
// Ownership and concurrency: those of CGVStatement.
#pragma once

#include "access/GVStatement.h"

class CMySQLStatement : public CGVStatement {
 public:
  using CGVStatement::CGVStatement;
  ~CMySQLStatement() override = default;

  // " ENGINE=InnoDB" after the base's text (" Type=InnoDB" on a server
  // before version 5).
  BOOL bBuildQueryCREATE(CGVCommand* command) override;                                 // 15
  // The identifier the server gave the inserted row into the record's
  // automatic-identifier column (a 64-bit integer); 0 leaves it untouched.
  BOOL bUpdateRecordAfterInsert(eGVQUERYTYPE kind, int flags) override;                 // 23
  // A corrected query's rows counted by streaming its SELECT; otherwise the
  // base's count.
  BOOL bGetNbEnr(long* count, unsigned int flags, int withFilter) override;             // 27
  // The base's fill by the record's fill plan, the steps of the driver's
  // own columns filled by the SQL statement over the whole row
  // (CMySQLStatementSQL::nFillSteps), each other step as the base fills it.
  BOOL _bUpdateGVRecordFromDB() override;                                               // 51
  // " NOT NULL AUTO_INCREMENT, PRIMARY KEY (name)" for an automatic
  // identifier, ", PRIMARY KEY (name)" for a primary key, else the base's.
  BOOL _vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text) override;    // 42
};
