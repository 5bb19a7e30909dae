// The scope of one wait on the server: the calling thread works on one
// connection alone, without the process-wide lock.
//
// The process-wide lock guards what the threads share (registries, counts,
// statement tables, host objects); a round trip on a connection reaches none
// of it. So every operation that waits on the server (connect, statements
// and their results, the rows of a streamed result, commit, roll back and
// savepoints, locks, lists, close) runs its wait in such a scope:
// - it gives up every level of the process-wide lock that the thread holds,
//   when the host call above allows it (CRecursiveLockReleaseAllowed, set by
//   CGVHostCall), counted as a running host call meanwhile
//   (CGVHostCall::CUnlocked), so that the driver's and the module's ends wait
//   until it took the lock back;
// - then it takes the connection's own lock, which keeps the other threads
//   that use the same connection waiting, so that two threads sharing one
//   connection still run one at a time on it;
// - at its end it lets the connection's lock go first and only then takes
//   the process-wide lock back. A thread that holds a connection's lock
//   therefore never waits for the process-wide lock (no inversion), and a
//   thread that holds the process-wide lock waits for a connection's lock
//   only where no host call allowed it to give the lock up.
//
// REQUIRES: inside the scope, nothing that needs the process-wide lock: the
// connection, its handle and results, the caller's own objects (its error
// object, its statement) and thread-safe services only. What the caller
// reads from the process-wide state it reads before the scope.
//
// Scopes nest: an inner one gives up nothing more and takes the recursive
// connection lock once more.
#pragma once

#include <mutex>

#include "driver/GVConnectionDescription.h"
#include "driver/GVHostCall.h"
#include "driver/LibraryEntry.h"
#include "driver/RecursiveLock.h"

class CGVConnectionWait {
 public:
  explicit CGVConnectionWait(CGVConnectionDescription* connection)
      : m_clConnection(connection->rclGetConnectionMutex()) {}
  CGVConnectionWait(const CGVConnectionWait&) = delete;
  CGVConnectionWait& operator=(const CGVConnectionWait&) = delete;

 private:
  // Declared in this order: the process-wide lock is given up before the
  // connection's is taken, and taken back after the connection's is gone.
  CGVHostCall::CUnlocked m_clUnlocked;
  std::lock_guard<std::recursive_mutex> m_clConnection;
};
