#pragma once

#include <atomic>
#include <cstring>

#include "model/GVItemDescription.h"

// Tells an item of exactly the driver's own item class from any other: the
// host's own items and classes derived from the driver's (which may answer
// their slots otherwise). The first word of an object is the address of its
// class's slot table: comparing it with the one the driver's own items
// record tells the classes apart without asking the object anything (no
// type information is read from a host's object), and without a guard to
// pass on every read.
inline const void* g_pvSlotTableOf(const IGVItemDescription* item) {
  const void* table = nullptr;
  std::memcpy(&table, static_cast<const void*>(item), sizeof table);
  return table;
}

// The slot table of the driver's own item class. Every item of that class
// (or of one derived from it) stores it while its own part is made, when
// its slot table is that class's, so it is stored before any such item can
// reach a caller; always the same address, hence relaxed. Null while no
// such item was ever made: then no item is of that class.
extern std::atomic<const void*> g_pvOwnItemSlotTable;

// The item as the driver's own class, or null for any other class.
inline CGVItemDescription* g_pclOwnItem(IGVItemDescription* item) {
  return item != nullptr && g_pvSlotTableOf(item) == g_pvOwnItemSlotTable.load(std::memory_order_relaxed)
             ? static_cast<CGVItemDescription*>(item)
             : nullptr;
}
