// A command run through the shell to its end: its exit status and all it
// wrote (the command redirects its standard error where it wants it).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace ovtest {

struct ProgramRun {
  int status = -1;     // the exit status; -1 when the command did not exit
  std::string output;  // what the command wrote to its standard output
};

inline ProgramRun RunProgram(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace ovtest
