// How the reference-holding containers (CRefArray, CGVRefArray,
// CRefHashTable and their kin) take and give back a reference on an element.
//
// Each element class says it once, by specialising CRefTraits next to its
// own declaration:
//   template <> struct CRefTraits<CGVTable> {
//     static void AddRef(CGVTable* p) { p->AddRef(); }
//     static void Release(CGVTable* p) { p->nRelease(); }
//   };
// A family of classes may specialise it through the second parameter, as the
// COVUnknown family does below. The containers never pass a null pointer.
#pragma once

#include <type_traits>

#include "runtime/OVUnknown.h"

template <class T, class Enable = void>
struct CRefTraits;

// Foundation objects: an atomic increment, and dwRelease, which deletes at 0.
template <class T>
struct CRefTraits<T, std::enable_if_t<std::is_base_of_v<COVUnknown, T>>> {
  static void AddRef(T* object) { object->AddRef(); }
  static void Release(T* object) { object->dwRelease(); }
};
