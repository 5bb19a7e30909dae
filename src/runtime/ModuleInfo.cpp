#include "runtime/ModuleInfo.h"

#include "runtime/ErrorDef76.h"
#include "runtime/ResANSI.h"

const _stMyModuleInfo gstMyModuleInfo76 = {
    gstErrorDef76, ERRORDEF76_COUNT, 76, L"ov220maria64.so", L"22.0.2.0", bGetResAnsi76, {},
};
