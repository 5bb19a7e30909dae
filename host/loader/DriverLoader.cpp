/*
 * Loads a driver library at run time and calls its exports by name; only loading, unloading and
 * lookup differ by platform. Bringing a driver up follows a fixed order: start the library, bind
 * the host's values, initialise, test compatibility, then ask for the driver interface. A missing
 * export, or a library that did not load, gives 0 or null instead of a call through a null
 * pointer, so callers test for 1.
 */
#include <ovhost/DriverLoader.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

namespace ovhost {
namespace {

using LibraryExecutionFn = int (*)(int command, void* argument);
using LibraryBindingFn = int (*)(void* library, int version, int compatibility);
using InitLibraryFn = int (*)(void* module);
using DLLCompatibleFn = int (*)(int kind, unsigned int identifier, int* level);
using QueryInterfaceFn = IGVDriver* (*)(int argument);
using TermLibraryFn = int (*)();

constexpr int kKindEngine = 7;
constexpr int kKindSqlEngine = 28;

}  // namespace

#ifdef _WIN32
// The path is UTF-8.
DriverLoader::DriverLoader(const std::string& path) {
  // UTF-16 never needs more units than the UTF-8 text has bytes, and one is added so that an empty
  // path still has a buffer. The resize cuts to the units written: 6 bytes with one two-byte
  // letter end up as 5.
  std::wstring wide(path.size() + 1, L'\0');
  wide.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), static_cast<int>(wide.size()))));
  handle_ = LoadLibraryW(wide.c_str());
  if (handle_ == nullptr) loadError_ = "LoadLibraryW failed with system error " + std::to_string(GetLastError());
}

// The driver's code lives in the library, so no interface got from it may be used once this has
// run.
DriverLoader::~DriverLoader() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DriverLoader::Symbol(const char* name) const {
  return handle_ != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}
#else
DriverLoader::DriverLoader(const std::string& path) {
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* error = dlerror();
    loadError_ = error != nullptr ? error : "dlopen failed";
  }
}

DriverLoader::~DriverLoader() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DriverLoader::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}
#endif

int DriverLoader::Execution(int command, void* argument) const {
  auto entry = reinterpret_cast<LibraryExecutionFn>(Symbol("Execution"));
  return entry != nullptr ? entry(command, argument) : 0;
}

int DriverLoader::Start(uint64_t formWord, uint32_t usageFirst, uint32_t usageSecond, IRerAdav* libraryShop,
                        void* vmModule) const {
  STStartBlock block{};
  block.formWord = formWord;
  block.vmModule = vmModule != nullptr ? vmModule : VmModuleHandle();
  block.usageFirst = usageFirst;
  block.usageSecond = usageSecond;
  block.libraryShop = libraryShop;
  const int started = Execution(3985, &block);
  // Values are bound only once the library has started; the outcome of binding does not change
  // what Start returns.
  if (started == 1) BindValues();
  return started;
}

int DriverLoader::BindValues(void* valuesModule, int version, int compatibility) const {
  if (valuesModule == nullptr) valuesModule = ValuesModuleHandle();
  // Both exports are called even if the first fails; 1 means both answered 1.
  int bound = 1;
  for (const char* name : {"bInitKSCalcFromVM", "bInitKSConvFromVM"}) {
    auto entry = reinterpret_cast<LibraryBindingFn>(Symbol(name));
    if (entry == nullptr || entry(valuesModule, version, compatibility) != 1) bound = 0;
  }
  return bound;
}

int DriverLoader::End() const { return Execution(4875, nullptr); }

int DriverLoader::InitLibrary() const {
  auto entry = reinterpret_cast<InitLibraryFn>(Symbol("bInitLibrary"));
  return entry != nullptr ? entry(handle_) : 0;
}

int DriverLoader::DLLCompatible(int kind, unsigned int identifier, int* level) const {
  auto entry = reinterpret_cast<DLLCompatibleFn>(Symbol("bDLLCompatible"));
  return entry != nullptr ? entry(kind, identifier, level) : 0;
}

IGVDriver* DriverLoader::QueryInterface(int argument) const {
  auto entry = reinterpret_cast<QueryInterfaceFn>(Symbol("piQueryInterface"));
  return entry != nullptr ? entry(argument) : nullptr;
}

int DriverLoader::TermLibrary() const {
  auto entry = reinterpret_cast<TermLibraryFn>(Symbol("TermLibrary"));
  return entry != nullptr ? entry() : 0;
}

IGVDriver* DriverLoader::StartDriver(unsigned int hostModuleId) const {
  int level = 0;
  // The chain keeps the order and stops at the first step that does not answer 1.
  if (Start() != 1 || InitLibrary() != 1 || DLLCompatible(kKindEngine, hostModuleId, &level) != 1 ||
      DLLCompatible(kKindSqlEngine, hostModuleId, &level) != 1) {
    return nullptr;
  }
  return QueryInterface();
}

int DriverLoader::EndDriver(IGVDriver* driver) const {
  // The driver is released while its library is still up. Both results are stored before they are
  // tested, so End runs even when TermLibrary fails.
  if (driver != nullptr) driver->nExternalRelease();
  int terminated = TermLibrary();
  int ended = End();
  return terminated == 1 && ended == 1 ? 1 : 0;
}

}  // namespace ovhost
