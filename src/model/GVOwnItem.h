#pragma once

#include <cstring>

#include "model/GVItemDescription.h"

// Tells an item of exactly the driver's own item class from any other: the
// host's own items and classes derived from the driver's (which may answer
// their slots otherwise). The first word of an object is the address of its
// class's slot table: comparing it with that of an item made once tells the
// classes apart without asking the object anything (no type information is
// read from a host's object).
inline const void* g_pvSlotTableOf(const IGVItemDescription* item) {
  const void* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(item), sizeof table);
  return table;
}

// The item as the driver's own class, or null for any other class.
inline CGVItemDescription* g_pclOwnItem(IGVItemDescription* item) {
  static const void* const ownTable = [] {
    CGVItemDescription probe;
    return g_pvSlotTableOf(&probe);
  }();
  return item != nullptr && g_pvSlotTableOf(item) == ownTable ? static_cast<CGVItemDescription*>(item) : nullptr;
}
