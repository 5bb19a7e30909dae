/*
 * Fills the constant record that ties the library's error definitions, their count and its message
 * getter to module number 76 and a file name chosen by platform.
 */
#include "runtime/ModuleInfo.h"

#include "runtime/ErrorDef76.h"
#include "runtime/ResANSI.h"

namespace {

// The library's own file name on each build.
#if defined(_WIN64)
constexpr const wchar_t* kModuleFileName = L"ov220maria64.dll";
#elif defined(_WIN32)
constexpr const wchar_t* kModuleFileName = L"ov220maria.dll";
#else
constexpr const wchar_t* kModuleFileName = L"ov220maria64.so";
#endif

}  // namespace

const _stMyModuleInfo gstMyModuleInfo76 = {
    gstErrorDef76, ERRORDEF76_COUNT, 76, kModuleFileName, L"22.0.2.0", bGetResAnsi76, {},
};
