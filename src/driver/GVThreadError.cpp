#include "driver/GVThreadError.h"

#include <new>

#include "driver/GVError.h"

void CGVThreadError::Start(Factory factory) {
  Stop();
  std::lock_guard<std::mutex> guard(m_clMutex);
  m_fnFactory = std::move(factory);
}

void CGVThreadError::Stop() {
  std::unordered_map<std::thread::id, CGVError*> errors;
  {
    std::lock_guard<std::mutex> guard(m_clMutex);
    m_fnFactory = nullptr;
    errors.swap(m_clErrors);
  }
  for (auto& [thread, error] : errors) error->nRelease();
}

CGVError* CGVThreadError::pclGet() const {
  std::lock_guard<std::mutex> guard(m_clMutex);
  const std::thread::id thread = std::this_thread::get_id();
  auto found = m_clErrors.find(thread);
  if (found != m_clErrors.end()) return found->second;
  if (!m_fnFactory) return nullptr;
  CGVError* error = m_fnFactory();
  if (error == nullptr) return nullptr;
  error->AddRef();
  try {
    m_clErrors.emplace(thread, error);
  } catch (const std::bad_alloc&) {
    error->nRelease();
    return nullptr;
  }
  return error;
}
