// TO BE COMPLETED: see GvDriver.h.
#include "driver/GvDriver.h"

#include "driver/GVError.h"
#include "driver/LibraryEntry.h"

CGVDriver::~CGVDriver() {
  if (m_pclError != nullptr) m_pclError->nRelease();
  if (s_pclDriver == this) s_pclDriver = nullptr;
}

int CGVDriver::nExternalRelease() {
  int left = --m_nExternalRefCount;
  if (left == 0) delete this;
  return left;
}

IGVError* CGVDriver::piGetLastError() { return m_pclError; }

int CGVDriver::bInitDriver() {
  CGVError* error = pclAllocError();
  error->AddRef();
  if (m_pclError != nullptr) m_pclError->nRelease();
  m_pclError = error;
  return 1;
}

CGVError* CGVDriver::pclAllocError() { return new CGVError(); }
