// Base of the driver's internal objects: the ones the host never holds
// directly (connections, contexts, data accesses, statements, commands,
// columns, values, ...).
//
// An object carries two plain counts. The internal count is the driver's own
// references: registries and other driver objects take one with AddRef and
// give it back with nRelease. The external count stays 0 for an object that
// is never handed to the host; while it is not 0 the object is never deleted.
// The release that leaves both counts at 0 deletes the object.
//
// Concurrency: the counts are not atomic. Objects shared between host calls
// are reached only under the process-wide lock, which keeps them consistent.
#pragma once

#include "runtime/RefTraits.h"

class CInterf {
 public:
  CInterf() = default;
  CInterf(const CInterf&) = delete;
  CInterf& operator=(const CInterf&) = delete;
  virtual ~CInterf() = default;

  // Reserved slot; answers 0.
  virtual int _NotToBeCalled();

  void AddRef() { m_nRefCount++; }
  // Drops one internal reference and returns the count left. At 0 already,
  // nothing changes and 0 is returned; when the count reaches 0 while the
  // external count is 0 too, the object is deleted.
  int nRelease();

  int nGetRefCount() const { return m_nRefCount; }
  int nGetExternalRefCount() const { return m_nExternalRefCount; }

 protected:
  int m_nRefCount = 0;
  int m_nExternalRefCount = 0;
};

// The reference-holding containers keep internal references.
template <class T>
struct CRefTraits<T, std::enable_if_t<std::is_base_of_v<CInterf, T>>> {
  static void AddRef(T* object) { object->AddRef(); }
  static void Release(T* object) { object->nRelease(); }
};
