// Calls a virtual slot of a host-facing object the way the host does: by
// its position in the object's table, with the object as first argument.
#pragma once

namespace ovhost {

template <typename Result, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Slot = Result (*)(void*, Args...);
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Slot>(table[slot])(object, args...);
}

}  // namespace ovhost
