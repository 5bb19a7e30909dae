#include "driver/Interf.h"

int CInterf::_NotToBeCalled() { return 0; }

int CInterf::nRelease() {
  if (m_nRefCount == 0) return 0;
  int left = --m_nRefCount;
  if (left == 0 && m_nExternalRefCount == 0) delete this;
  return left;
}
