// The debug sites of the MariaDB connection (class MYSQL_CLASS_CONNECTION):
// each raising site of MySQLConnection*.cpp has its own number, which goes
// into the error's debug information.
#pragma once

enum : int {
  kSiteNoSSL = 1,
  kSiteNoOptions = 2,
  kSiteCharsetOption = 4,
  kSiteConnect = 5,
  kSiteInit = 6,
  kSiteClientInfo = 7,
  kSiteClose = 8,
  kSiteQuery = 10,
  kSiteErrorText = 12,
  kSiteErrorNumber = 13,
  kSiteServerInfo = 15,
  kSiteConnectError = 16,
  kSiteQueryError = 17,
  kSiteSSLSet = 18,
  kSiteSSLError = 19,
  kSiteCharsetRefused = 20,
  kSiteInitFailed = 21,
  kSiteSSLRefused = 22,
  kSiteConnectFailed = 23,
  kSiteConnectNoDatabase = 27,
  kSiteOption = 40,
  kSiteOptionRefused = 41,
  kSiteCipher = 42,
  kSiteNotEncrypted = 43,
  kSiteTLSMode = 44,
  kSiteOpenStatement = 45,
  kSiteNoAnswer = 46,
  kSiteInvalidOption = 47,
  kSiteMethods = 48,
  kSiteRecordLockHint = 49,
  kSiteTransactionState = 50,
  kSiteThreadId = 51,
};
