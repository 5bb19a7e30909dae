// The MariaDB data access: the generic one, except that a table's records
// are counted by one COUNT query, without a browse.
#pragma once

#include "access/GVDataAccess.h"

class CMySQLDataAccess : public CGVDataAccess {
 public:
  CMySQLDataAccess(IGVDataSourceDescription* description, CGVConnectionDescription* connection, CGVError* error)
      : CGVDataAccess(description, connection, error) {}
  ~CMySQLDataAccess() override = default;

  // A table: 0 (one COUNT query counts it); a query: as the generic data
  // access (1). Always 1.
  BOOL bNbEnrNeedParse(int* needed, const wchar_t* item) override;
};
