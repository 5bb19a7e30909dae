// The slots of IGVDriver, counted from 0 the way the host counts them (the
// five version slots first), for tests that call the driver by slot.
#pragma once

namespace ovtest::driverslot {

enum : int {
  kExternalAddRef = 5,
  kExternalRelease = 6,
  kGetInterface = 7,
  kOpenConnection = 8,
  kCloseConnection = 9,
  kCopyContext = 10,
  kGetLastError = 11,
  kZMode = 12,
  kGetTable = 13,
  kGetTableList = 14,
  kGetTableDesc = 15,
  kExecuteQuery = 16,
  kCloseContext = 17,
  kTransactionBegin = 18,
  kTransactionCommit = 19,
  kTransactionRollBack = 20,
  kLockTable = 21,
  kLockQuery = 22,
  kFormatColumn = 23,
  kDiagnose = 24,
  kGetProviderList = 25,
  kTableExists = 26,
  kGetLinkList = 27,
  kGetSourceList = 28,
  kSetQueryParameters = 29,
  kSetVMAndRerAdav = 30,
  kFilterAuto = 31,
  kSetNextLogicalName = 32,
  kExecuteQueryEx = 33,
  kFreeDataSource = 34,
  kValidConnection = 35,
  kSetZB = 36,
  kDropTable = 37,
  kGetDatabaseList = 38,
};

}  // namespace ovtest::driverslot
