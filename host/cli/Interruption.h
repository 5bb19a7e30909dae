// Ctrl-C in the command-line host: the statement the program waits on is
// stopped on the server, as the MariaDB client stops it (KILL QUERY sent
// from a connection of its own), before the program ends. Ending the
// program alone leaves the statement running: a write waiting for a lock
// would land once the lock is released, after the program is gone.
//
// SIGINT is blocked in every thread of the program (BlockInterrupts runs
// before the driver starts any thread) and taken by one watcher thread with
// sigwait, so no signal handler runs. While an action runs, the watcher
// knows the server connections its statements run on; a Ctrl-C sends KILL
// QUERY for each, again every 200 ms until the action returns: a KILL that
// reaches a session between two of the action's statements stops nothing.
// A second Ctrl-C ends the program at once, saying that the server may
// still run the statement. A Ctrl-C while no action runs (the driver
// loading, the connection opening, between two actions) ends the program
// at once with status 130, as it ended before.
//
// On Windows Ctrl-C keeps its default: the program ends.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovhost::cli {

class Interruption {
 public:
  // Sends KILL QUERY for the server connection `id`: empty when the server
  // took it, else why not. Called on the watcher thread only.
  using Cancel = std::function<std::string(unsigned long id)>;
  // Called when the cancels of a Ctrl-C are over, on the watcher thread
  // (the connection they used may be closed there).
  using Done = std::function<void()>;

  // Blocks SIGINT in the calling thread and in the threads it starts
  // afterwards. Call it first, before any other thread starts.
  static void BlockInterrupts();

  Interruption();
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // How the actions' statements are stopped from now on; none (empty
  // functions) before the connection they need goes.
  void SetCancel(Cancel cancel, Done done);
  // An action whose statements run on the server connections `ids` (0s
  // left out) starts; false, and nothing starts, once Ctrl-C has come.
  bool Begin(std::vector<unsigned long> ids);
  // The action returned: waits until the watcher's cancels are over.
  void End();
  bool Interrupted();
  // What a Ctrl-C did: the KILL QUERY it sent (*sent), or why it could
  // send none; empty when no action was running.
  std::string Report(bool* sent);

 private:
  void Watch();

  Cancel cancel_;
  Done done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<unsigned long> running_;  // the connections of the action running
  bool acting_ = false;                 // an action runs (between Begin and End)
  bool interrupted_ = false;
  bool cancelling_ = false;  // the watcher is sending KILL QUERY
  bool closing_ = false;
  std::string report_;
  bool sent_ = false;
  std::thread watcher_;
};

}  // namespace ovhost::cli
