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
// Finding the object: each thread remembers the last object it was given
// with the holder and the holder's generation (a number unique in the
// process, changed by every Start and Stop); a call that finds both still
// current takes it without a lock. Any other call takes the lock and looks
// the thread up in the map.
//
// Ownership: the holder keeps one holder reference (CGVError::AddRef) on
// each object it made. Stop makes no object current any more, but gives the
// objects back only when the holder goes (or at the next Start), so that a
// thread still reading its error while the driver ends never reads a freed
// object.
//
// Concurrency: every operation may run on any thread at the same time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class CGVError;

class CGVThreadError {
 public:
  using Factory = std::function<CGVError*()>;

  CGVThreadError() = default;
  CGVThreadError(const CGVThreadError&) = delete;
  CGVThreadError& operator=(const CGVThreadError&) = delete;
  // Gives back every object.
  ~CGVThreadError();

  // Gives back every object, then makes each thread's object with `factory`
  // from now on.
  void Start(Factory factory);
  // No object is current or made any more; the objects are given back when
  // the holder goes or starts again.
  void Stop();

  // The calling thread's object, made at its first use; null when no factory
  // is set or it made none.
  CGVError* pclGet() const {
    const SLastGiven& last = t_stLastGiven;
    if (last.holder == this && last.generation == m_nGeneration.load(std::memory_order_acquire) &&
        last.error != nullptr)
      return last.error;
    return _pclFind();
  }
  operator CGVError*() const { return pclGet(); }
  CGVError* operator->() const { return pclGet(); }

 private:
  // The last object this thread was given, with its holder and generation.
  struct SLastGiven {
    const CGVThreadError* holder;
    uint64_t generation;
    CGVError* error;
  };
  static constinit inline thread_local SLastGiven t_stLastGiven{nullptr, 0, nullptr};

  // The slow path of pclGet, under the lock.
  CGVError* _pclFind() const;
  // Gives back the objects that Stop set aside; the lock is held.
  void _ReleaseRetired();

  mutable std::mutex m_clMutex;
  Factory m_fnFactory;
  mutable std::unordered_map<std::thread::id, CGVError*> m_clErrors;
  std::vector<CGVError*> m_aRetired;       // stopped, given back later
  std::atomic<uint64_t> m_nGeneration{0};  // 0: never started
};
