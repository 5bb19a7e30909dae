/*
 * Takes SIGINT on a watcher thread and turns it into cancels of the statements that run between
 * Begin and End. The flags are guarded by mutex_: Begin raises acting_, the watcher raises
 * cancelling_ and repeats its cancels until End lowers acting_, and End then waits on changed_
 * until the watcher has stored its report. BlockInterrupts has to run before the object is built,
 * since sigwait needs the signal blocked. In the Windows branch nothing is watched and Begin lets
 * every action start.
 */
#include "Interruption.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace ovhost::cli {

#ifdef _WIN32

void Interruption::BlockInterrupts() {}
Interruption::Interruption() = default;
Interruption::~Interruption() = default;
void Interruption::SetCancel(Cancel cancel, Done done) {
  cancel_ = std::move(cancel);
  done_ = std::move(done);
}
bool Interruption::Begin(std::vector<unsigned long>) { return true; }
void Interruption::End() {}
bool Interruption::Interrupted() { return false; }
std::string Interruption::Report(bool* sent) {
  *sent = false;
  return std::string();
}
void Interruption::Watch() {}

#else

namespace {

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void Interruption::BlockInterrupts() {
  const sigset_t set = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// watcher_ is declared last in the class, so the mutex and flags that Watch uses exist before the
// thread starts.
Interruption::Interruption() : watcher_([this] { Watch(); }) {}

Interruption::~Interruption() {
  {
    // Set before the signal is sent, so that the woken watcher returns instead of taking it for a
    // Ctrl-C.
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  // The watcher waits for SIGINT alone: this one, sent to it, ends it.
  pthread_kill(watcher_.native_handle(), SIGINT);
  watcher_.join();
}

void Interruption::SetCancel(Cancel cancel, Done done) {
  const std::lock_guard<std::mutex> lock(mutex_);
  cancel_ = std::move(cancel);
  done_ = std::move(done);
}

bool Interruption::Begin(std::vector<unsigned long> ids) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (interrupted_) return false;
  // If all ids are 0 the list ends up empty, and a Ctrl-C then ends the program as if no action
  // ran.
  ids.erase(std::remove(ids.begin(), ids.end(), 0UL), ids.end());
  running_ = std::move(ids);
  acting_ = true;
  return true;
}

void Interruption::End() {
  std::unique_lock<std::mutex> lock(mutex_);
  acting_ = false;
  running_.clear();
  changed_.wait(lock, [this] { return !cancelling_; });
}

bool Interruption::Interrupted() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return interrupted_;
}

std::string Interruption::Report(bool* sent) {
  const std::lock_guard<std::mutex> lock(mutex_);
  *sent = sent_;
  return report_;
}

void Interruption::Watch() {
  const sigset_t set = InterruptSet();
  for (;;) {
    int received = 0;
    if (sigwait(&set, &received) != 0) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    if (closing_) return;
    if (interrupted_) continue;
    interrupted_ = true;
    if (!acting_ || running_.empty() || !cancel_) {
      // Nothing runs on the server that the program knows of.
      static const char kText[] = "cancelled: no statement was running\n";
      const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
      static_cast<void>(written);
      // 130 is 128 plus SIGINT's number, 2. _Exit runs no destructors or exit handlers while other
      // threads are still going.
      std::_Exit(130);
    }
    cancelling_ = true;
    const Cancel cancel = cancel_;
    const Done done = done_;
    std::vector<unsigned long> stopped;
    std::string failure;
    while (acting_ && !closing_) {
      // Copied under the lock, as End may clear running_ while the cancels run without it.
      const std::vector<unsigned long> ids = running_;
      lock.unlock();
      for (const unsigned long id : ids) {
        const std::string why = cancel(id);
        if (!why.empty()) failure = why;
        else if (std::find(stopped.begin(), stopped.end(), id) == stopped.end()) stopped.push_back(id);
      }
      // The action's next statement may have started meanwhile: KILL QUERY
      // goes again until the action returns. A Ctrl-C meanwhile ends the
      // program without waiting.
      const timespec pause{0, 200'000'000};
      // Pauses and listens at once; the destructor's own SIGINT can arrive here too, hence the
      // test of closing_.
      const int again = sigtimedwait(&set, nullptr, &pause);
      lock.lock();
      if (again == SIGINT && !closing_) {
        static const char kText[] =
            "interrupted again: the program ends without waiting for the server, which may still run the "
            "statement\n";
        const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
        static_cast<void>(written);
        std::_Exit(130);
      }
    }
    lock.unlock();
    if (done) done();
    lock.lock();
    sent_ = !stopped.empty();
    if (sent_) {
      report_ = "KILL QUERY";
      for (size_t i = 0; i < stopped.size(); ++i) report_ += (i == 0 ? " " : ", ") + std::to_string(stopped[i]);
    } else {
      report_ = "KILL QUERY could not be sent: " + failure;
    }
    // Lowered only after done and the report, so once End returns the report is complete and no
    // cancel is still going.
    cancelling_ = false;
    changed_.notify_all();
    // The destructor's signal may have been used up by sigtimedwait, and another sigwait could
    // then wait forever.
    if (closing_) return;
  }
}

#endif

}  // namespace ovhost::cli
