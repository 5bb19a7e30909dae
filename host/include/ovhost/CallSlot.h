// Calls a virtual slot of a host-facing object the way the host does: by
// its position in the object's table, with the object as first argument
// (in ECX, the thiscall convention of member functions, on 32-bit Windows).
#pragma once

namespace ovhost {

template <typename Result, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
#if defined(_WIN32) && defined(__i386__)
  using Slot = Result(__attribute__((thiscall)) *)(void*, Args...);
#else
  using Slot = Result (*)(void*, Args...);
#endif
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Slot>(table[slot])(object, args...);
}

}  // namespace ovhost
