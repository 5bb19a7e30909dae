// Processes and threads through harmless calls: shells that only exit, a
// sleeping child of the test ended by the test, threads that set a value.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "runtime/WinApiProcess.h"

namespace {

// Runs shells through both ways of naming the program: as the first argument, where the command
// line holds just the arguments, or as the first word of the command line when the program is
// null. In the first row the shell takes the word zero as $0, so "one two" and three are counted
// and the exit code is 2.
TEST(CreateProcessTest, WaitsForTheExitCode) {
  struct SCase {
    const wchar_t* program;
    const wchar_t* commandLine;
    BOOL result;
    int exitCode;
  };
  // Exit code 255 gives result 0, the same as a child that cannot start its program, so those two
  // rows look alike to the caller. In both a child existed, which is why pid must be positive in
  // every row.
  const SCase cases[] = {
      // The script counts its arguments: quotes group blanks and vanish.
      {L"/bin/sh", L"  -c \"exit $#\" zero \"one two\"   three  ", 1, 2},
      {nullptr, L"/bin/sh -c \"exit 3\"", 1, 3},
      {nullptr, L"/bin/sh -c \"exit 255\"", 0, 255},
      {nullptr, L"/nonexistent/program", 0, 255},  // the child cannot start
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.commandLine);
    pid_t pid = 0;
    // Starts at neither 0 nor 1, so the else branch is reached only when the call itself has
    // stored 0.
    BOOL running = 7;
    int exitCode = -1;
    EXPECT_EQ(CreateProcess(test.program, test.commandLine, &pid, 1, &running, &exitCode), test.result);
    EXPECT_GT(pid, 0);
    if (running) {
      EXPECT_EQ(WaitPid(pid, 10000, &exitCode), pid);
    } else {
      EXPECT_EQ(running, 0);
    }
    EXPECT_EQ(exitCode, test.exitCode);
  }
}

// Here the missing program is the program argument and is refused before pid is stored; as the
// first word of a command line, in the table above, the same path still yields a child. A blank or
// null command line without a program is refused too.
TEST(CreateProcessTest, RefusesWhatCannotRun) {
  pid_t pid = 0;
  EXPECT_FALSE(CreateProcess(L"/nonexistent/program", L"x", &pid, 0, nullptr, nullptr));
  EXPECT_FALSE(CreateProcess(nullptr, L"   ", &pid, 0, nullptr, nullptr));
  EXPECT_FALSE(CreateProcess(nullptr, nullptr, &pid, 0, nullptr, nullptr));
  EXPECT_EQ(pid, 0);
}

TEST(CreateProcessTest, TerminatesItsOwnChild) {
  pid_t pid = 0;
  ASSERT_TRUE(CreateProcess(L"/bin/sleep", L"60", &pid, 0, nullptr, nullptr));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(TerminateProcess(pid, 0));
  int status = -1;
  // This wait must come first: it reaps the child, which is why the next one finds nothing to wait
  // for.
  EXPECT_EQ(WaitPid(pid, 10000, &status), pid);
  EXPECT_EQ(WaitPid(pid, 0, &status), -1);  // reaped: no longer a child
  EXPECT_EQ(errno, ECHILD);
  // To kill(), process id 0 means the caller's whole process group, so 0 has to be refused.
  EXPECT_FALSE(TerminateProcess(0, 0));
}

// Atomic because a signal handler changes it while the test body reads it.
std::atomic<int> gnAlarms{0};
void CountAlarm(int) { ++gnAlarms; }

TEST(AlarmHandlerTest, InstallsTheHandler) {
  // Signal handlers belong to the whole process, so the old one is kept here and put back at the
  // end for the tests that follow.
  struct sigaction saved;
  ASSERT_EQ(sigaction(SIGALRM, nullptr, &saved), 0);
  InitAlarmHandler(CountAlarm);
  struct sigaction installed;
  sigaction(SIGALRM, nullptr, &installed);
  // Without SA_RESTART a blocking system call returns with EINTR when the alarm arrives, instead
  // of resuming.
  EXPECT_EQ(installed.sa_flags & SA_RESTART, 0);
  raise(SIGALRM);
  EXPECT_EQ(gnAlarms.load(), 1);
  // A null handler must not end up as the default action, which for SIGALRM ends the process.
  InitAlarmHandler(nullptr);
  raise(SIGALRM);  // the empty handler: the process lives on
  EXPECT_EQ(gnAlarms.load(), 1);
  sigaction(SIGALRM, &saved, nullptr);
}

void* StoreSeven(void* target) {
  *static_cast<int*>(target) = 7;
  return target;
}

TEST(ThreadTest, JoinableThreads) {
  int value = 0;
  pthread_t id{};
  HANDLE thread = CreateThread(nullptr, 0, StoreSeven, &value, 0, &id);
  ASSERT_NE(thread, nullptr);
  // The handle is the pthread_t itself in another type, so either can name the thread.
  EXPECT_EQ(reinterpret_cast<pthread_t>(thread), id);
  void* result = nullptr;
  // The join also orders the thread's write before the read of value, so no lock is needed.
  ASSERT_EQ(pthread_join(id, &result), 0);
  EXPECT_EQ(result, &value);
  EXPECT_EQ(value, 7);

  value = 0;
  const uintptr_t other = _beginthreadex(nullptr, 1, StoreSeven, &value, 0, &id);  // raised to the least stack
  ASSERT_NE(other, 0u);
  ASSERT_EQ(pthread_join(id, nullptr), 0);
  EXPECT_EQ(value, 7);
}

struct SSignal {
  std::mutex mutex;
  std::condition_variable done;
  bool set = false;
};

// Notifies while still holding the lock: the waiter has the SSignal on its stack and cannot wake,
// return and destroy it before notify_one has finished.
void Signal(void* data) {
  auto* signal = static_cast<SSignal*>(data);
  std::lock_guard<std::mutex> lock(signal->mutex);
  signal->set = true;
  signal->done.notify_one();
}

TEST(ThreadTest, DetachedThread) {
  SSignal signal;
  // Failure is -1 here, while _beginthreadex above reports it as 0.
  ASSERT_NE(_beginthread(Signal, 0, &signal), static_cast<uintptr_t>(-1));
  std::unique_lock<std::mutex> lock(signal.mutex);
  // The condition covers a thread that finished before the wait began, as well as a wakeup without
  // a notification.
  signal.done.wait(lock, [&] { return signal.set; });
  EXPECT_TRUE(signal.set);
}

TEST(ThreadTest, PriorityUnderTheDefaultPolicy) {
  EXPECT_TRUE(SetThreadPriority(pthread_self(), 0));
  errno = 0;
  EXPECT_FALSE(SetThreadPriority(pthread_self(), 50));  // the default policy has one priority
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
