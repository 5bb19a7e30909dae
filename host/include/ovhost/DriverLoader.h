// Starts and ends the driver library the way the host framework does: loads
// the built library by path, finds its exported entries by name and drives
// the component protocol with a start block that names the stand-in VM.
//
// The host's order: Execution 3985, bInitLibrary with the library's own
// handle, bDLLCompatible for its engine layer (kind 7) and its SQL engine
// (kind 28), piQueryInterface; then, at the end, nExternalRelease on every
// interface it obtained, TermLibrary and Execution 4875. StartDriver and
// EndDriver run those sequences; the single steps are there for tests that
// need to stop between them.
#pragma once

#include <ov/HostServices.h>
#include <ov/IGVDriver.h>

#include <cstdint>
#include <string>

namespace ovhost {

class DriverLoader {
 public:
  // Loads the library at `path` with its own symbols kept local, as the host
  // does; IsLoaded() tells whether it worked, LoadError() why not.
  explicit DriverLoader(const std::string& path);
  // Unloads the library.
  ~DriverLoader();
  DriverLoader(const DriverLoader&) = delete;
  DriverLoader& operator=(const DriverLoader&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  const std::string& LoadError() const { return loadError_; }
  void* Handle() const { return handle_; }

  // An exported entry of the library by its plain name; null when absent.
  void* Symbol(const char* name) const;

  // The library's Execution entry, called as the host calls it.
  int Execution(int command, void* argument) const;

  // Execution 3985 with a start block naming `vmModule` (the stand-in VM by
  // default); a form word above 15 carries `libraryShop`. When it answers 1
  // the value functions are bound at once (BindValues), as the host does.
  int Start(uint64_t formWord = 16, uint32_t usageFirst = 0, uint32_t usageSecond = 0,
            IRerAdav* libraryShop = nullptr, void* vmModule = nullptr) const;
  // Hands the VM's value library (`valuesModule`, the stand-in's by default)
  // to the library's bInitKSCalcFromVM, then bInitKSConvFromVM, with the
  // host's versions; 1 when both answered 1.
  int BindValues(void* valuesModule = nullptr, int version = kValuesVersion,
                 int compatibility = kValuesCompatibilityVersion) const;

  // The versions of the value functions that the host hands over.
  static constexpr int kValuesVersion = 2;
  static constexpr int kValuesCompatibilityVersion = 2;
  // Execution 4875.
  int End() const;

  // The module entries, each called once as the host calls it; 0 (or null)
  // when the library lacks the entry.
  int InitLibrary() const;  // bInitLibrary with Handle()
  int DLLCompatible(int kind, unsigned int identifier, int* level) const;
  IGVDriver* QueryInterface(int argument = 0) const;
  int TermLibrary() const;

  // The identifier the stand-in host gives its engine layer and SQL engine.
  static constexpr unsigned int kHostModuleId = 34;

  // Execution 3985, bInitLibrary, bDLLCompatible for kinds 7 and 28 with
  // `hostModuleId`, piQueryInterface. Returns the driver with the host's
  // reference, or null at the first step that fails (the steps before it
  // stay done).
  IGVDriver* StartDriver(unsigned int hostModuleId = kHostModuleId) const;
  // nExternalRelease on `driver` (when given), TermLibrary, Execution 4875.
  // Returns 1 when both ends answered 1.
  int EndDriver(IGVDriver* driver) const;

 private:
  void* handle_ = nullptr;
  std::string loadError_;
};

}  // namespace ovhost
