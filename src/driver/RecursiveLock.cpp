#include "driver/RecursiveLock.h"

CRecursiveLock::~CRecursiveLock() { Destroy(); }

bool CRecursiveLock::bCreate() {
  if (m_bExists) return true;
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  bool created = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                 pthread_mutex_init(&m_stMutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  m_bExists = created;
  return created;
}

void CRecursiveLock::Destroy() {
  if (!m_bExists) return;
  m_bExists = false;
  pthread_mutex_destroy(&m_stMutex);
}

bool CRecursiveLock::Lock() {
  if (!m_bExists) return false;
  pthread_mutex_lock(&m_stMutex);
  return true;
}

bool CRecursiveLock::Unlock() {
  if (!m_bExists) return false;
  pthread_mutex_unlock(&m_stMutex);
  return true;
}
