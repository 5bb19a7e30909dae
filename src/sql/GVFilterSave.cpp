/*
 * Keeps a counted reference to a filter together with the active state read when it was set, and
 * later compares both with a filter in use.
 */
#include "sql/GVFilterSave.h"

#include "sql/GVFilter.h"

CGVFilterSave::CGVFilterSave(CGVFilter* filter) { SetFilter(filter); }

CGVFilterSave::~CGVFilterSave() {
  if (m_pclFilter != nullptr) m_pclFilter->nRelease();
}

void CGVFilterSave::SetFilter(CGVFilter* filter) {
  // For the filter already held, m_bActive keeps its saved value even if the filter was switched
  // since.
  if (filter == m_pclFilter && filter != nullptr) return;
  if (m_pclFilter != nullptr) m_pclFilter->nRelease();
  m_pclFilter = filter;
  m_bActive = FALSE;
  if (m_pclFilter != nullptr) {
    m_pclFilter->AddRef();
    m_bActive = m_pclFilter->bIsFilterActive();
  }
}

void CGVFilterSave::Copy(const CGVFilterSave& other) {
  SetFilter(other.m_pclFilter);
  // Replaces the live state that SetFilter may just have read.
  m_bActive = other.m_bActive;
}

BOOL CGVFilterSave::bFilterEquals(CGVFilter* filter) const {
  const BOOL active = filter != nullptr && filter->bIsFilterActive();
  if ((m_bActive != FALSE) != (active != FALSE)) return FALSE;
  if (!active) return TRUE;
  return CGVFilter::g_bEqualsFilter(m_pclFilter, filter);
}
