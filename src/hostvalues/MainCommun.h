// The once-only start and end of the module's common state, called by the
// module's own start and end.
#pragma once

#include "runtime/WinTypes.h"

class CMainCommun76 {
 public:
  // The first call stores the module handle and starts the message layer;
  // later calls do nothing. Returns 1.
  static int bInitLibraryCommon(HINSTANCE module);
  // After a start: frees the dump captions, ends the component object (the
  // host hears 3052 when it is still alive) and ends the message layer.
  // Returns 1.
  static int bTermLibraryCommon();

  static bool gbInitLibraryDone;
  static HINSTANCE ghModule;
};
