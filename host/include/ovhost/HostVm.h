// Control side of the stand-in host virtual machine.
//
// The stand-in VM is a shared library that exports Execution the way the
// host's own VM module does, and serves the services the driver asks for at
// start-up. Tests and the loader use the functions below to set what the
// services answer and to read what the driver asked.
#pragma once

#include <ov/HostServices.h>

#include <cstdint>
#include <vector>

#if defined(OVHOST_BUILDING_VM)
#define OVHOST_API __attribute__((visibility("default")))
#else
#define OVHOST_API
#endif

namespace ovhost {

// What the scalar services of code 3053 answer.
struct ServiceAnswers {
  int32_t productCodeExecution = 1;   // service 1
  int32_t internalLanguage = 12;      // service 2
  const wchar_t* productName = L"Stand-in host";  // service 3
  uintptr_t options = 0;              // service 4
  int32_t productCodeReal = 2;        // service 5
  intptr_t usesNet = 0;               // service 6
  IRerAdav* libraryShop = nullptr;    // service 7
  uint32_t activeVersion = 22;        // service 8
  intptr_t smartphoneMode = 0;        // service 11
};

// Back to a fresh VM: default answers, empty logs, no pending failure. Live
// string blocks are kept (they belong to whoever holds them).
OVHOST_API void ResetVm();
OVHOST_API ServiceAnswers& Answers();

// The VM module's own handle, as the host passes it in the start block.
OVHOST_API void* VmModuleHandle();

// Service numbers of code 3053 in the order they were asked.
OVHOST_API std::vector<int> ServicesAsked();
// Every code other than 3053 that reached Execution, in order.
OVHOST_API std::vector<int> OtherCodesReceived();
// How many times the component told the host it ends (code 3052).
OVHOST_API int EndNotifications();

// The dynamic-string allocator (service 13).
OVHOST_API IStrMemAlloc* StringAllocator();
// Buffers handed out and not yet released.
OVHOST_API long LiveStringBlocks();
// The next allocate or resize fails with `code` (non-zero) and changes nothing.
OVHOST_API void FailNextStringCall(int code);

// The locale information (service 12).
OVHOST_API IInfoLocale* LocaleInformation();

// The global factory (service 9): its first operation answers `answer` and
// records the arguments it received. A null factory is served when disabled.
OVHOST_API void SetGlobalFactory(bool enabled, int answer);
OVHOST_API std::vector<void*> GlobalFactoryArguments();

}  // namespace ovhost
