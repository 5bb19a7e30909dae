/*
 * Gives each thread its own error object, made by the factory at the first request and kept in a
 * map under the mutex. Start, Stop and the destructor take fresh generation numbers, which
 * _pclFind stores beside the object in t_stLastGiven, so an outdated one can be recognised. Stop
 * only retires the objects; their references are released by the next Start or the destructor.
 */
#include "driver/GVThreadError.h"

#include <new>

#include "driver/GVError.h"

namespace {

// Generations of every holder of the process, so that no two holders (one
// made where another was) ever share one.
std::atomic<uint64_t> g_nGenerations{0};

}  // namespace

CGVThreadError::~CGVThreadError() {
  std::lock_guard<std::mutex> guard(m_clMutex);
  m_nGeneration.store(g_nGenerations.fetch_add(1) + 1, std::memory_order_release);
  for (auto& [thread, error] : m_clErrors) m_aRetired.push_back(error);
  m_clErrors.clear();
  _ReleaseRetired();
}

void CGVThreadError::Start(Factory factory) {
  // Comes before the guard, as Stop locks the same non-recursive mutex.
  Stop();
  std::lock_guard<std::mutex> guard(m_clMutex);
  _ReleaseRetired();
  m_fnFactory = std::move(factory);
  m_nGeneration.store(g_nGenerations.fetch_add(1) + 1, std::memory_order_release);
}

void CGVThreadError::Stop() {
  std::lock_guard<std::mutex> guard(m_clMutex);
  // Every thread's remembered object stops being current first.
  m_nGeneration.store(g_nGenerations.fetch_add(1) + 1, std::memory_order_release);
  m_fnFactory = nullptr;
  for (auto& [thread, error] : m_clErrors) m_aRetired.push_back(error);
  m_clErrors.clear();
}

void CGVThreadError::_ReleaseRetired() {
  for (CGVError* error : m_aRetired) error->nRelease();
  m_aRetired.clear();
}

CGVError* CGVThreadError::_pclFind() const {
  std::lock_guard<std::mutex> guard(m_clMutex);
  const std::thread::id thread = std::this_thread::get_id();
  CGVError* error = nullptr;
  auto found = m_clErrors.find(thread);
  if (found != m_clErrors.end()) {
    error = found->second;
  } else {
    if (!m_fnFactory) return nullptr;
    // Runs under the mutex, so the factory must not call Start, Stop or this method on the same
    // holder.
    error = m_fnFactory();
    if (error == nullptr) return nullptr;
    // The map's reference, given back when the insertion runs out of memory.
    error->AddRef();
    try {
      m_clErrors.emplace(thread, error);
    } catch (const std::bad_alloc&) {
      error->nRelease();
      return nullptr;
    }
  }
  t_stLastGiven = SLastGiven{this, m_nGeneration.load(std::memory_order_relaxed), error};
  return error;
}
