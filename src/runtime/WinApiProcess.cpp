/*
 * Runs child processes, threads and the alarm signal on POSIX calls. CreateProcess turns its wide
 * texts into UTF-8 words, forks, and may wait through WaitPid, which reaps the child and extracts
 * its exit code. CreateThread and _beginthread share StartThread; the second hands its start
 * routine over in a heap record that RunThread unpacks, since pthread_create wants a routine
 * returning a pointer. Error numbers returned by the pthread calls are copied into errno by the
 * functions that callers see.
 */
#include "runtime/WinApiProcess.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "runtime/UTF8Text.h"
#include "runtime/xmalloc.h"

extern char** environ;

namespace {

bool bBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

// The words of a command line in UTF-8, quotes removed.
void SplitWords(const wchar_t* line, std::vector<std::string>* words) {
  if (line == nullptr) return;
  size_t i = 0;
  while (line[i] != 0) {
    while (bBlank(line[i])) ++i;
    std::wstring word;
    bool quoted = false;
    // Quotes toggle grouping anywhere in a word: the line a "b c"d gives the words a and b cd. A
    // quote after a backslash is ordinary text, and the backslash stays in the word as well.
    for (; line[i] != 0; ++i) {
      if (line[i] == L'"' && (i == 0 || line[i - 1] != L'\\')) {
        quoted = !quoted;
        continue;
      }
      if (!quoted && bBlank(line[i])) break;
      word += line[i];
    }
    while (!word.empty() && bBlank(word.back())) word.pop_back();
    if (!word.empty()) words->push_back(Utf8Of(word.c_str()));
  }
}

// SIG_IGN would not do in place of this handler: an ignored signal does not interrupt a system
// call, a handled one does.
void IgnoreSignal(int) {}

}  // namespace

BOOL CreateProcess(const wchar_t* program, const wchar_t* commandLine, pid_t* pid, BOOL wait, BOOL* running,
                   int* exitCode) {
  if (running != nullptr) *running = 0;
  // Everything the child needs is made before the fork: a child of a
  // threaded process may only call what is safe after fork.
  std::vector<std::string> words;
  std::vector<char*> argv;
  try {
    if (program != nullptr && *program != 0) words.push_back(Utf8Of(program));
    SplitWords(commandLine, &words);
    if (words.empty()) return 0;
    if (program != nullptr && *program != 0 && access(words[0].c_str(), X_OK) != 0) return 0;
    // argv points into the strings of words, so words must not grow or change from here until the
    // child has called execve.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    // execve returns only on failure. _exit then ends the child without running the parent's exit
    // handlers or flushing its copied stdio buffers a second time; the status -1 reaches the
    // parent as 255.
    execve(argv[0], argv.data(), environ);
    _exit(-1);
  }
  if (pid != nullptr) *pid = child;
  if (!wait) return 1;
  int code = 0;
  // The child is looked at twice, one second apart, so one still running at the first look costs
  // the caller the whole sleep.
  const pid_t ended = WaitPid(child, 1000, &code);
  if (ended == 0) {
    if (running != nullptr) *running = 1;
    return 1;
  }
  // When WaitPid fails, code is still 0 and the result below is 0, because ended is then not the
  // child.
  if (exitCode != nullptr) *exitCode = code;
  return ended == child && code != 255;
}

pid_t WaitPid(pid_t pid, int timeoutMs, int* status) {
  for (;;) {
    int raw = 0;
    const pid_t result = waitpid(pid, &raw, WNOHANG);
    if (result < 0 && errno == EINTR) continue;
    if (result != 0) {
      // The exit code sits in bits 8 to 15 of the raw status: exit(3) gives 0x300, hence 3.
      if (result > 0 && status != nullptr) *status = (raw >> 8) & 0xFF;
      return result;
    }
    // The time is tested after the look, so a timeout of 0 still polls once. With 1000 the steps
    // are look, sleep, look, return 0.
    if (timeoutMs <= 0) return 0;
    // A plain sleep: an alarm would take the caller's alarm and, without a
    // handler, end the process.
    const struct timespec second = {1, 0};
    nanosleep(&second, nullptr);
    timeoutMs -= 1000;
  }
}

void InitAlarmHandler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler != nullptr ? handler : IgnoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the alarm interrupts system calls
  sigaction(SIGALRM, &action, nullptr);
}

BOOL TerminateProcess(pid_t pid, UINT) {
  if (pid <= 0) return 0;
  return kill(pid, SIGTERM) == 0;
}

namespace {

// A thread with the attributes of the Windows calls; 0 or the error number.
int StartThread(size_t stackSize, bool detached, void* (*start)(void*), void* arg, pthread_t* thread) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error != 0) return error;
  if (stackSize != 0) {
    const size_t least = static_cast<size_t>(PTHREAD_STACK_MIN);
    error = pthread_attr_setstacksize(&attributes, stackSize < least ? least : stackSize);
  }
  if (error == 0 && detached) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (error == 0) error = pthread_create(thread, &attributes, start, arg);
  // The attributes are needed just for the creation; destroying them does not touch the running
  // thread.
  pthread_attr_destroy(&attributes);
  return error;
}

// The start and argument of a _beginthread call, which returns nothing.
struct SThreadStart {
  void (*start)(void*);
  void* arg;
};

void* RunThread(void* data) {
  const SThreadStart call = *static_cast<SThreadStart*>(data);
  // The record is copied and freed before the call, so it does not leak when start leaves through
  // pthread_exit instead of returning.
  XMALLOC_Del_(data);
  call.start(call.arg);
  return nullptr;
}

}  // namespace

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE start, void* arg, DWORD, pthread_t* id) {
  pthread_t thread;
  const int error = StartThread(stackSize, false, start, arg, &thread);
  if (error != 0) {
    errno = error;
    return nullptr;
  }
  if (id != nullptr) *id = thread;
  return reinterpret_cast<HANDLE>(thread);
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, LPTHREAD_START_ROUTINE start, void* arg,
                         unsigned flags, pthread_t* id) {
  return reinterpret_cast<uintptr_t>(CreateThread(security, stackSize, start, arg, flags, id));
}

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg) {
  auto* call = static_cast<SThreadStart*>(XMALLOC_pNew_(sizeof(SThreadStart)));
  if (call == nullptr) {
    errno = ENOMEM;
    return static_cast<uintptr_t>(-1);
  }
  *call = {start, arg};
  pthread_t thread;
  const int error = StartThread(stackSize, true, RunThread, call, &thread);
  if (error != 0) {
    // A started thread owns the record and frees it in RunThread; here no thread started, so it is
    // still ours.
    XMALLOC_Del_(call);
    errno = error;
    return static_cast<uintptr_t>(-1);
  }
  return static_cast<uintptr_t>(thread);
}

BOOL SetThreadPriority(pthread_t thread, int priority) {
  struct sched_param parameters = {};
  parameters.sched_priority = priority;
  const int error = pthread_setschedparam(thread, SCHED_OTHER, &parameters);
  if (error != 0) {
    errno = error;
    return 0;
  }
  return 1;
}
