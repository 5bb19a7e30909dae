// Processes, threads and the alarm signal under Windows-style names, for the
// Linux build.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "runtime/WinTypes.h"

#ifndef _WIN32
// Starts `program` (a path, not searched) with the words of `commandLine`
// as its arguments; without a program the first word is the program. Words
// end at blanks; double quotes not preceded by a backslash group blanks into
// a word and are removed. The child runs in the current environment and
// ends with code 255 when it cannot be started.
// The child's pid goes to *pid. Without `wait` the result is 1. With `wait`
// the caller waits up to a second (WaitPid): *running becomes 1 and the
// result 1 when the child still runs; otherwise *exitCode receives its exit
// code and the result is 1 unless that code is 255.
// 0 when the program is not executable, when there is nothing to run or
// when the process cannot be made. Any out-argument may be null.
BOOL CreateProcess(const wchar_t* program, const wchar_t* commandLine, pid_t* pid, BOOL wait, BOOL* running,
                   int* exitCode);
// Waits up to timeoutMs for the child `pid`, looking once a second. Returns
// the pid with *status = its exit code when it has ended, 0 when it still
// runs, -1 with errno when it is not a child of this process.
pid_t WaitPid(pid_t pid, int timeoutMs, int* status);
// Installs the SIGALRM handler (null: one that does nothing) so that the
// signal interrupts system calls rather than restarting them.
void InitAlarmHandler(void (*handler)(int));
// Sends SIGTERM to the process; 1 when sent. Only a single process can be
// named: a pid of 0 or below, which would name a group or every process,
// gives 0. The code is not used.
BOOL TerminateProcess(pid_t pid, UINT code);

using LPTHREAD_START_ROUTINE = void* (*)(void*);
// A joinable thread running start(arg) with the given stack size (0: the
// default; a smaller size than the system's least is raised to it). The
// thread's identifier goes to *id (when given) and is returned; null with
// errno set on failure. The security record and the flags are not used.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* arg, DWORD flags,
                    pthread_t* id);
uintptr_t _beginthreadex(void* security, unsigned stackSize, LPTHREAD_START_ROUTINE start, void* arg,
                         unsigned flags, pthread_t* id);
// A detached thread running start(arg); its identifier, or -1 with errno.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);
// The thread's priority under the default policy; 1, or 0 with errno.
BOOL SetThreadPriority(pthread_t thread, int priority);
#endif
