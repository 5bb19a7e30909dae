// The MariaDB driver: the driver object that piQueryInterface creates.
//
// The generic driver with the MariaDB classes plugged into its factories,
// a default row limit of 100 for browse queries and the debug message that
// follows an unexpected failure inside the client library.
//
// TO BE COMPLETED with the classes of later parts of the back end: the
// factories of the data access and the statement, the table existence
// test and the SQL locks keep the generic driver's answers until those
// classes exist.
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

  // Ends the back end's part of the module, then the driver core's
  // (CGVDriver::g_GVTermModule); returns the latter's result.
  static int g_GVTermModule();
};
