#include "runtime/accesdllres.h"

namespace {
// Follows the module's common start and end; nothing reads it.
bool gbInitialise = false;
}  // namespace

int DLLRES_bInit(HINSTANCE, int) {
  gbInitialise = true;
  return 1;
}

void DLLRES_Term() { gbInitialise = false; }

int DLLRES_nLoadString(const _stMyModuleInfo*, unsigned, wchar_t*, int) { return 0; }
