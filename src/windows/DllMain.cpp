// The DLL's entry, which the C runtime's start-up calls for each
// notification. Besides the host's own calls, the process attach starts the
// module and the detach ends it; both tolerate being the second call.
#include "driver/ClientModule.h"
#include "driver/LibraryEntry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  try {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        return bInitLibrary(module);
      case DLL_PROCESS_DETACH:
        // The process is ending (reserved not null): other threads are gone
        // and the system reclaims everything, so nothing is ended here.
        if (reserved != nullptr) return TRUE;
        // Unloaded by FreeLibrary: the module ends, but the client library
        // is not freed while the loader lock is held.
        ClientModule_KeepLoaded();
        TermLibrary();
        return TRUE;
      default:
        return TRUE;
    }
  } catch (...) {
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
  }
}
