// A saved reference to a filter with the active state it had, so that a
// statement or a position can tell whether the filter changed since.
#pragma once

#include "runtime/WinTypes.h"

class CGVFilter;

class CGVFilterSave {
 public:
  // Keeps the filter (internal reference; null gives an empty save) and its
  // active state.
  explicit CGVFilterSave(CGVFilter* filter = nullptr);
  ~CGVFilterSave();
  CGVFilterSave(const CGVFilterSave&) = delete;
  CGVFilterSave& operator=(const CGVFilterSave&) = delete;

  // Nothing for the filter already kept; otherwise the kept one is
  // released and the new one kept with its current active state.
  void SetFilter(CGVFilter* filter);
  // The other's filter, and the state the other saved.
  void Copy(const CGVFilterSave& other);
  // Whether `filter` is still what was saved: the same activity (a null
  // filter is inactive) and, when active, an equal filter.
  BOOL bFilterEquals(CGVFilter* filter) const;
  CGVFilter* pclGetFilterNoRef() const { return m_pclFilter; }
  BOOL bGetActive() const { return m_bActive; }

 private:
  CGVFilter* m_pclFilter = nullptr;
  BOOL m_bActive = FALSE;
};
