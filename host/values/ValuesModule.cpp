// The value library as a module: the driver code it is built with uses the
// VM's string allocator and locale information, like the driver itself
// once the component has started.
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "hostvalues/DLLExecution.h"

namespace ovhost {
namespace {

// The library's own copies of the driver's service pointers (hidden, and
// bound inside this library) are set when it is loaded.
[[maybe_unused]] const bool kServicesSet = [] {
  CInformationModule::ms_piStrMemAlloc = StringAllocator();
  CInformationDLL::ms_piInfoLocale = LocaleInformation();
  return true;
}();

}  // namespace

void* ValuesModuleHandle() {
#ifdef _WIN32
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ValuesModuleHandle), &module);
  return module;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ValuesModuleHandle), &info) == 0) return nullptr;
  // Already loaded: this only hands out the handle (and adds a reference that
  // the process keeps, as the host keeps its VM loaded).
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
#endif
}

const char* PartialValuesLibraryPath() { return OVHOST_PARTIAL_VALUES_PATH; }

}  // namespace ovhost
