// Element classes for the reference-holding containers: one from the
// COVUnknown family, one that keeps its own plain counts the way the
// driver's internal objects do and says so through CRefTraits.
#pragma once

#include <vector>

#include "runtime/OVUnknown.h"
#include "runtime/RefTraits.h"

namespace reftest {

// Objects alive, and the ids of the objects in the order they died.
inline int gLive = 0;
inline std::vector<int> gDeaths;

class Shared : public COVUnknown {
 public:
  explicit Shared(int id = 0) : m_id(id) { ++gLive; }
  ~Shared() override {
    --gLive;
    gDeaths.push_back(m_id);
  }
  int m_id;
};

// Internal count dropped only while positive; deleted when both counts are 0.
class Internal {
 public:
  explicit Internal(int id = 0) : m_id(id) { ++gLive; }
  virtual ~Internal() {
    --gLive;
    gDeaths.push_back(m_id);
  }
  int m_id;
  int m_nInternal = 0;
  int m_nExternal = 0;
};

inline void Reset() {
  gLive = 0;
  gDeaths.clear();
}

}  // namespace reftest

template <>
struct CRefTraits<reftest::Internal> {
  static void AddRef(reftest::Internal* object) { ++object->m_nInternal; }
  static void Release(reftest::Internal* object) {
    if (object->m_nInternal == 0) return;
    if (--object->m_nInternal == 0 && object->m_nExternal == 0) delete object;
  }
};
