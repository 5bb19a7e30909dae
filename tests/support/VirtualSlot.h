// The slot of a virtual member function in its class's table, for tests
// that check the slot order a host relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ovtest {

// In the Itanium ABI a pointer to a virtual member function holds 1 + the
// byte offset of its slot in the table.
template <class F>
size_t Slot(F function) {
  uintptr_t words[2];
  static_assert(sizeof(function) == sizeof(words));
  std::memcpy(words, &function, sizeof words);
  return (words[0] - 1) / sizeof(void*);
}

}  // namespace ovtest
