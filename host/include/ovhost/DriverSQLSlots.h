// The slots the host calls on the driver's SQL-function interface, on the
// driver for it and for its tables, and on the error object it hands out,
// counted from 0 the way the host counts them (the five version slots
// first).
#pragma once

namespace ovhost::slots {

// IGVDriver.
enum : int {
  kDriverGetInterface = 7,
  kDriverGetLastError = 11,
  kDriverGetTable = 13,
  kDriverGetTableDesc = 15,
  kDriverDiagnose = 24,
};

// IGVDriverSQL.
enum : int {
  kSqlExternalRelease = 6,
  kSqlGetLastError = 7,
  kSqlGetInterface = 8,
  kSqlOpenConnection = 16,
  kSqlCloseConnection = 17,
  kSqlGetTableList = 19,
  kSqlGetColumnListOfTable = 20,
  kSqlGetColumnListOfStatement = 21,
  kSqlGetTableDescOfTable = 22,
  kSqlGetTableDescOfStatement = 23,
  kSqlGetColumnTypeList = 24,
  kSqlExecute = 25,
  kSqlFreeStmt = 26,
  kSqlGetStmtLastError = 27,
  kSqlGetColumnNbr = 28,
  kSqlGetColumnName = 29,
  kSqlFetch = 30,
  kSqlGetRow = 31,
  kSqlGetValue = 32,
  kSqlGetBLOBValue = 33,
  kSqlTrsBegin = 34,
  kSqlTrsCommit = 35,
  kSqlTrsRollBack = 36,
  kSqlLockTable = 37,
  kSqlLockQuery = 38,
};

// IGVError.
enum : int { kErrorGetError = 5, kErrorGetErrorId = 6 };

// IGVDataSourceDescription and IGVItemDescription, as far as a result's
// columns need them.
enum : int { kDescriptionExternalRelease = 6, kDescriptionGetItemByNumber = 17 };
enum : int { kItemExternalRelease = 6, kItemGetType = 12, kItemGetDBType = 37 };

}  // namespace ovhost::slots
