// The MariaDB driver: the driver object that piQueryInterface creates.
//
// The generic driver with the MariaDB classes plugged into its factories,
// a default row limit of 100 for browse queries, the table existence test
// and the SQL locks of the host through the SQL-function interface, and the
// debug message that follows an unexpected failure inside the client
// library.
//
#pragma once

#include "driver/GvDriver.h"

class CMySQLDriver : public CGVDriver {
 public:
  // Row limit 100.
  CMySQLDriver();

  void OnFatalErrorAddDebugMessage(CGVError* error, CGVConnectionDescription* connection) override;
  // A new CMySQLConnection.
  CGVConnectionDescription* _pclAllocConnectionDescription(const wchar_t* identification,
                                                           IGVConnectionDescription* connection) override;
  // A new CMySQLDriverSQL on this driver and error.
  CGVDriverSQL* _pclAllocDriverSQL(CGVError* error) override;
  // A new CMySQLDataSourceDescription, which reads tables from the server.
  CGVDataSourceDescription* pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                          CGVError* error) const override;
  // A new CMySQLDataAccess.
  CGVDataAccess* pclAllocDataAccess(IGVDataSourceDescription* description, CGVConnectionDescription* connection,
                                    CGVError* error) const override;
  // A new CMySQLStatement on the data access and error (null without
  // memory).
  CGVStatement* pclAllocStatement(CGVDataAccess* dataAccess, CGVConnectionDescription* connection,
                                  CGVError* error) const override;

  // The table, or the rows of the parsed query, locked by the SQL-function
  // interface in the transaction open on the registered connection: user
  // error 14 at 103.1 (table) or 103.2 (query) when the connection is not
  // registered, 29 outside a transaction, 44 for a query without text. The
  // error object is not reset first.
  int bSQLBloqueTable(IGVConnectionDescription* connection, const wchar_t* table) override;
  int bSQLBloqueRequete(IGVConnectionDescription* connection, ISQLParserInformation* parser) override;
  // "SHOW COLUMNS FROM" the quoted table name: 1 with *exists 1 when it
  // runs; when it fails, *exists 0 and 1 only for the server's "no such
  // table" (1146), whose error stays on the error object.
  int _bTableExists(int* exists, const wchar_t* table, CGVConnectionDescription* connection) override;

  // Ends the back end's part of the module, then the driver core's
  // (CGVDriver::g_GVTermModule); returns the latter's result.
  static int g_GVTermModule();
};
