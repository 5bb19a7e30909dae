// The MariaDB driver: the driver object that piQueryInterface creates.
//
// TO BE COMPLETED: for now it only adds the module end of the MariaDB back
// end; its factories, its SQL locks and its row limit are still to be
// written.
#pragma once

#include "driver/GvDriver.h"

class CMySQLDriver : public CGVDriver {
 public:
  CMySQLDriver() = default;

  // Ends the back end's part of the module, then the driver core's
  // (CGVDriver::g_GVTermModule); returns the latter's result.
  static int g_GVTermModule();
};
