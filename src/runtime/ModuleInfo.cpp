#include "runtime/ModuleInfo.h"

const _stMyModuleInfo gstMyModuleInfo76 = {
    nullptr, 0, 76, L"ov220maria64.so", L"22.0.2.0", nullptr, {},
};
