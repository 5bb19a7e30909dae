// The stand-in host virtual machine's module: its Execution entry and the
// state behind the control functions of HostVm.h.
#include <ovhost/HostVm.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <mutex>

#include "LocaleInformation.h"
#include "StringAllocator.h"

namespace ovhost {
namespace {

// Has a mutex of its own because the component calls it through a bare pointer, after Execution
// has released the VM's mutex.
class GlobalFactory final : public IGlobalFactory {
 public:
  int nInitialiseType(void* argument) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // The pointer is recorded in call order, duplicates included, and not followed.
    arguments_.push_back(argument);
    return answer_;
  }
  void SetAnswer(int answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = answer;
  }
  std::vector<void*> Arguments() {
    std::lock_guard<std::mutex> guard(mutex_);
    return arguments_;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    arguments_.clear();
    answer_ = 0;
  }

 private:
  std::mutex mutex_;
  int answer_ = 0;
  std::vector<void*> arguments_;
};

// Objects the VM serves but the driver only keeps.
struct OpaqueService {
  int tag;
};

// Lock order is this mutex first, then the factory's, as in ResetVm and SetGlobalFactory. The
// factory's methods do not reach back into this state, so the two cannot deadlock.
struct VmState {
  std::mutex mutex;
  ServiceAnswers answers;
  std::vector<int> servicesAsked;
  std::vector<int> otherCodes;
  int endNotifications = 0;
  bool factoryEnabled = true;
  // Service hands out the address of this flag, not its value, so it has to stay in place while
  // the component holds that pointer.
  int32_t multithread = 1;
  HostStringAllocator allocator;
  HostLocaleInformation locale;
  GlobalFactory factory;
  OpaqueService topologyCollector{10};
  OpaqueService componentInformation{15};
};

// The first call builds the state, once even with several threads. As it is not deleted, the
// pointers that Service hands out stay valid while other modules run their exit code.
VmState& State() {
  static VmState* state = new VmState;  // lives as long as the process
  return *state;
}

// The caller holds vm.mutex. Numbers and pointers travel alike in the returned integer, so the
// receiver has to know from the service number which one it got.
intptr_t Service(VmState& vm, int service) {
  switch (service) {
    case kServiceProductCodeExecution: return vm.answers.productCodeExecution;
    case kServiceInternalLanguage: return vm.answers.internalLanguage;
    case kServiceProductName: return reinterpret_cast<intptr_t>(vm.answers.productName);
    case kServiceOptions: return static_cast<intptr_t>(vm.answers.options);
    case kServiceProductCodeReal: return vm.answers.productCodeReal;
    case kServiceUsesNet: return vm.answers.usesNet;
    case kServiceLibraryShop: return reinterpret_cast<intptr_t>(vm.answers.libraryShop);
    case kServiceActiveVersion: return static_cast<intptr_t>(vm.answers.activeVersion);
    case kServiceGlobalFactory:
      // The cast to the interface comes first so that the integer holds the interface's address,
      // which need not equal the object's. A disabled factory answers 0, just like an unknown
      // service.
      return vm.factoryEnabled ? reinterpret_cast<intptr_t>(static_cast<IGlobalFactory*>(&vm.factory)) : 0;
    case kServiceTopologyCollector: return reinterpret_cast<intptr_t>(&vm.topologyCollector);
    case kServiceSmartphoneMode: return vm.answers.smartphoneMode;
    case kServiceLocaleInformation:
      return reinterpret_cast<intptr_t>(static_cast<IInfoLocale*>(&vm.locale));
    case kServiceStringAllocator:
      return reinterpret_cast<intptr_t>(static_cast<IStrMemAlloc*>(&vm.allocator));
    case kServiceMultithreadFlag: return reinterpret_cast<intptr_t>(&vm.multithread);
    case kServiceComponentInformation: return reinterpret_cast<intptr_t>(&vm.componentInformation);
    default: return 0;
  }
}

}  // namespace

// Puts the answers, the records and the factory back to their starting values. The answers are
// assigned in place, so a reference obtained from Answers() stays valid and then shows the
// defaults.
void ResetVm() {
  VmState& vm = State();
  std::lock_guard<std::mutex> guard(vm.mutex);
  vm.answers = ServiceAnswers{};
  vm.servicesAsked.clear();
  vm.otherCodes.clear();
  vm.endNotifications = 0;
  vm.factoryEnabled = true;
  vm.factory.Clear();
  vm.allocator.FailNext(0);
}

// The reference is used outside the mutex, so change answers while no other thread is inside
// Execution.
ServiceAnswers& Answers() { return State().answers; }

void* VmModuleHandle() {
#ifdef _WIN32
  HMODULE module = nullptr;
  // The address of this very function identifies the module. The reference count is left alone, so
  // the caller has nothing to release.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&VmModuleHandle), &module);
  return module;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&VmModuleHandle), &info) == 0) return nullptr;
  // Already loaded: this only hands out the handle (and adds a reference that
  // the process keeps, as the host keeps its VM loaded).
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
#endif
}

// Returns a copy taken under the lock, in the order asked, with repeated requests kept.
std::vector<int> ServicesAsked() {
  VmState& vm = State();
  std::lock_guard<std::mutex> guard(vm.mutex);
  return vm.servicesAsked;
}

std::vector<int> OtherCodesReceived() {
  VmState& vm = State();
  std::lock_guard<std::mutex> guard(vm.mutex);
  return vm.otherCodes;
}

int EndNotifications() {
  VmState& vm = State();
  std::lock_guard<std::mutex> guard(vm.mutex);
  return vm.endNotifications;
}

// Needs no lock: the member's address is fixed for the life of the process. The caller must not
// delete it.
IStrMemAlloc* StringAllocator() { return &State().allocator; }
long LiveStringBlocks() { return State().allocator.LiveBlocks(); }
void FailNextStringCall(int code) { State().allocator.FailNext(code); }
IInfoLocale* LocaleInformation() { return &State().locale; }

// The answer is stored even when the factory is disabled, and a pointer handed out earlier still
// reaches the factory and returns it.
void SetGlobalFactory(bool enabled, int answer) {
  VmState& vm = State();
  std::lock_guard<std::mutex> guard(vm.mutex);
  vm.factoryEnabled = enabled;
  vm.factory.SetAnswer(answer);
}

// The factory's own mutex covers this, so the VM's is not taken.
std::vector<void*> GlobalFactoryArguments() { return State().factory.Arguments(); }

}  // namespace ovhost

// The VM module's entry, found by name by the component it starts.
extern "C" __attribute__((visibility("default"))) intptr_t Execution(int code, intptr_t argument) {
  ovhost::VmState& vm = ovhost::State();
  // The mutex is not recursive: nothing called below may enter Execution again or use a control
  // function that locks it.
  std::lock_guard<std::mutex> guard(vm.mutex);
  if (code == kHostCodeService) {
    // Recorded before the lookup, so services that answer 0 show up in ServicesAsked too.
    vm.servicesAsked.push_back(static_cast<int>(argument));
    return ovhost::Service(vm, static_cast<int>(argument));
  }
  // The end notification lands in this list as well as in its counter; the argument of these codes
  // is ignored.
  vm.otherCodes.push_back(code);
  if (code == kHostCodeComponentEnds) ++vm.endNotifications;
  return 0;
}
