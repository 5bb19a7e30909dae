// Loads the driver DLL the way the host does and checks its life cycle
// under the DLL entry's own calls: the eight exports are found; the host's
// bInitLibrary and TermLibrary followed by the detach end nothing twice;
// a detach alone ends the module; 100 load and unload cycles leave nothing
// behind that stops the next load. Prints one line per failure and exits
// with 1 when any check failed.
//
// usage: DllLifeCycleCheck DLL
#include <windows.h>

#include <cstdio>

namespace {

using InitLibrary = BOOL (*)(void*);
using TermLibrary = BOOL (*)();

constexpr const char* kExports[] = {"CommandeComposante", "Execution",      "bInitKSCalcFromVM",
                                    "bInitKSConvFromVM",  "bDLLCompatible", "bInitLibrary",
                                    "piQueryInterface",   "TermLibrary"};

int g_nFailures = 0;

void Check(bool condition, const char* what, int round = -1) {
  if (condition) return;
  ++g_nFailures;
  if (round >= 0)
    std::printf("FAILED: %s (round %d, last error %lu)\n", what, round, GetLastError());
  else
    std::printf("FAILED: %s (last error %lu)\n", what, GetLastError());
}

template <typename Function>
Function Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: DllLifeCycleCheck DLL\n");
    return 2;
  }
  const char* path = argv[1];

  // The host's order: its own start and end, then the detach.
  HMODULE module = LoadLibraryA(path);
  Check(module != nullptr, "the DLL loads");
  if (module == nullptr) return 1;
  for (const char* name : kExports) Check(GetProcAddress(module, name) != nullptr, name);
  auto init = Entry<InitLibrary>(module, "bInitLibrary");
  auto term = Entry<TermLibrary>(module, "TermLibrary");
  if (init != nullptr && term != nullptr) {
    Check(init(module) == TRUE, "bInitLibrary after the attach answers 1");
    Check(term() == TRUE, "TermLibrary answers 1");
    Check(term() == TRUE, "a second TermLibrary answers 1");
  }
  Check(FreeLibrary(module) != FALSE, "the detach after TermLibrary");

  // The detach alone ends the module.
  module = LoadLibraryA(path);
  Check(module != nullptr, "the DLL loads again");
  if (module != nullptr) Check(FreeLibrary(module) != FALSE, "the detach alone");

  for (int round = 0; round < 100; ++round) {
    module = LoadLibraryA(path);
    Check(module != nullptr, "a load of the cycles", round);
    if (module == nullptr) break;
    Check(FreeLibrary(module) != FALSE, "an unload of the cycles", round);
  }
  if (g_nFailures == 0) std::printf("DLL life cycle: every check passed\n");
  return g_nFailures == 0 ? 0 : 1;
}
