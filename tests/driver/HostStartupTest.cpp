// Start-up and end in the host's order, through a fresh copy of the built
// library, with the driver and its error object called by raw vtable slot the
// way the host calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ovhost/DriverLoader.h>
#include <ovhost/HostVm.h>

#include <cstdint>
#include <memory>

#include "support/FreshDriverLibraryTest.h"

namespace {

// Calls virtual slot `slot` of a host-facing object as the host does.
template <typename Result, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Slot = Result (*)(void*, Args...);
  // On this platform's C++ ABI the first word of a polymorphic object points to its table of
  // virtual functions, so the object's address is enough to reach a slot.
  void** table = *static_cast<void***>(object);
  // The object goes in as the first ordinary argument, where a member function expects this.
  // Nothing checks the cast, so Result and Args must match the real signature of the slot.
  return reinterpret_cast<Slot>(table[slot])(object, args...);
}

// The slots every host-facing interface opens with.
enum : int { kGetVersion = 0, kGetCompatSince, kGetGVVersion, kGetGVCompatSince, kEmptySlot3 };
// Slots of IGVDriver and IGVError that the host uses here.
enum : int { kDriverExternalRelease = 6, kDriverGetInterface = 7, kDriverGetLastError = 11 };
// The values count on from 5: the error level is slot 11, and the empty slots run from 12 to 16.
// Inserting or moving a name shifts all that follow and makes the tests call the wrong functions.
enum : int {
  kErrorGetError = 5,
  kErrorGetErrorId,
  kErrorGetErrorType,
  kErrorGetLogicalTableName,
  kErrorGetItemName,
  kErrorGetXError,
  kErrorGetErrorLevel,
  kErrorFirstEmptySlot,
  kErrorLastEmptySlot = kErrorFirstEmptySlot + 4,
};

class HostStartupTest : public ovtest::FreshDriverLibraryTest {};

// The calls go through slot numbers instead of the interface's methods, so a virtual function
// added or moved in the class would show up here.
TEST_F(HostStartupTest, DriverAnswersItsVersionSlots) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(CallSlot<int>(driver, kGetVersion), 18);
  EXPECT_EQ(CallSlot<int>(driver, kGetCompatSince), 17);
  EXPECT_EQ(CallSlot<int>(driver, kGetGVVersion), -1);
  EXPECT_EQ(CallSlot<int>(driver, kGetGVCompatSince), -1);
  CallSlot<void>(driver, kEmptySlot3);
  EXPECT_EQ(CallSlot<int>(driver, kGetVersion), 18) << "the reserved slot changed nothing";
  EXPECT_EQ(loader_->EndDriver(driver), 1);
}

// A driver that has done nothing yet must already offer a complete error object: number 0, type
// -1, level 1, no table or item name, but a dump text that is not null.
TEST_F(HostStartupTest, FreshErrorObjectThroughItsSlots) {
  IGVDriver* driver = loader_->StartDriver();
  ASSERT_NE(driver, nullptr);
  void* error = CallSlot<void*>(driver, kDriverGetLastError);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(CallSlot<void*>(driver, kDriverGetLastError), error) << "the same object, borrowed";
  EXPECT_EQ(CallSlot<int>(error, kGetVersion), 1);
  EXPECT_EQ(CallSlot<int>(error, kGetCompatSince), 1);
  // The same slot is read as a signed int on the driver, where it gives -1; read as unsigned, that
  // bit pattern is 0xFFFFFFFF.
  EXPECT_EQ(CallSlot<uint32_t>(error, kGetGVVersion), 0xFFFFFFFFu);
  EXPECT_EQ(CallSlot<uint32_t>(error, kGetGVCompatSince), 0xFFFFFFFFu);
  CallSlot<void>(error, kEmptySlot3);
  EXPECT_EQ(CallSlot<uint32_t>(error, kErrorGetErrorId), 0u);
  EXPECT_EQ(CallSlot<int>(error, kErrorGetErrorType), -1);
  EXPECT_EQ(CallSlot<const wchar_t*>(error, kErrorGetLogicalTableName), nullptr);
  EXPECT_EQ(CallSlot<const wchar_t*>(error, kErrorGetItemName), nullptr);
  EXPECT_NE(CallSlot<void*>(error, kErrorGetXError), nullptr);
  EXPECT_EQ(CallSlot<int>(error, kErrorGetErrorLevel), 1);
  const wchar_t* dump = CallSlot<const wchar_t*>(error, kErrorGetError);
  ASSERT_NE(dump, nullptr);
  for (int slot = kErrorFirstEmptySlot; slot <= kErrorLastEmptySlot; ++slot) CallSlot<void>(error, slot);
  EXPECT_EQ(CallSlot<uint32_t>(error, kErrorGetErrorId), 0u) << "the reserved slots changed nothing";
  EXPECT_EQ(CallSlot<int>(driver, kDriverExternalRelease), 0) << "the host held the only reference";
  // The driver was already released through its slot, so EndDriver gets null; passing the pointer
  // would release it a second time.
  EXPECT_EQ(loader_->EndDriver(nullptr), 1);
}

// The steps run one by one, so the answer of each can be checked, together with the moment at
// which the host is notified.
TEST_F(HostStartupTest, SteppedStartInTheHostsOrder) {
  ASSERT_EQ(loader_->Start(), 1);
  EXPECT_EQ(loader_->InitLibrary(), 1);
  int level = 0;
  EXPECT_EQ(loader_->DLLCompatible(7, 40, &level), 1);
  EXPECT_EQ(level, 34);
  // Reset to 0 so that the next check proves the refusal writes the level too: 33 is below 34, and
  // the caller still learns which level is needed.
  level = 0;
  EXPECT_EQ(loader_->DLLCompatible(28, 33, &level), 0) << "an SQL engine of level 33 is refused";
  EXPECT_EQ(level, 34);
  IGVDriver* driver = loader_->QueryInterface();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(CallSlot<void*>(driver, kDriverGetInterface, 0), nullptr);
  // The host has heard nothing so far, and releasing the driver does not notify it either. The
  // first TermLibrary raises the count to 1, and the second leaves it there.
  EXPECT_EQ(ovhost::EndNotifications(), 0);
  EXPECT_EQ(CallSlot<int>(driver, kDriverExternalRelease), 0);
  EXPECT_EQ(loader_->TermLibrary(), 1);
  EXPECT_EQ(ovhost::EndNotifications(), 1) << "ending the module ends the component and tells the host";
  EXPECT_EQ(loader_->TermLibrary(), 1) << "a second end finds nothing left";
  EXPECT_EQ(ovhost::EndNotifications(), 1);
  EXPECT_EQ(loader_->End(), 1);
}

}  // namespace

