// The driver's error object as each thread sees it.
//
// The host may call the driver from several threads: one reads the error of
// its last call while another runs an operation that resets the driver's
// error. Each thread therefore has its own error object, made on the
// thread's first use and kept until the driver ends: an operation reports
// into the calling thread's object, and piGetLastError hands out that same
// object, which shows the errors of that thread's last call.
//
// The holder stands where a plain error pointer stood: it converts to the
// calling thread's CGVError* (null only when no object can be made) and
// forwards -> to it.
//
// Ownership: the holder keeps one holder reference (CGVError::AddRef) on
// each object it made and gives them back in Stop.
//
// Concurrency: every operation may run on any thread at the same time.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

class CGVError;

class CGVThreadError {
 public:
  using Factory = std::function<CGVError*()>;

  CGVThreadError() = default;
  CGVThreadError(const CGVThreadError&) = delete;
  CGVThreadError& operator=(const CGVThreadError&) = delete;
  ~CGVThreadError() { Stop(); }

  // Gives back every object, then makes each thread's object with `factory`
  // from now on.
  void Start(Factory factory);
  // Gives back every object; no object is made any more.
  void Stop();

  // The calling thread's object, made at its first use; null when no factory
  // is set or it made none.
  CGVError* pclGet() const;
  operator CGVError*() const { return pclGet(); }
  CGVError* operator->() const { return pclGet(); }

 private:
  mutable std::mutex m_clMutex;
  Factory m_fnFactory;
  mutable std::unordered_map<std::thread::id, CGVError*> m_clErrors;
};
