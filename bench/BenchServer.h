// What the benchmarks against a private server share: the component
// started the way the host starts it, the server's address from the
// environment (OVTEST_MARIADB_SOCKET, or _HOST and _PORT, with _USER and
// _PASSWORD, as scripts/mariadb-start.sh writes them into server.env), the
// process's resident-set figures, and the counters each benchmark reports.
#pragma once

#include <benchmark/benchmark.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/HostValues.h>
#include <ovhost/HostVm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

#include "driver/GVError.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/DLLExecution.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLDriver.h"

namespace ovbench {

inline std::wstring Widen(const char* text) {
  std::string narrow = text != nullptr ? text : "";
  return std::wstring(narrow.begin(), narrow.end());
}

// Resident set figures of the process in kB: "VmRSS" or "VmHWM".
inline long StatusKB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0 && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  }
  return 0;
}

// Resets the peak resident set to the current one, after handing the heap's
// free pages back, so that a run after another that left them resident still
// shows what it needs.
inline void ResetPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The component started as the host starts it (the execution block, then
// the library's own start, which makes the process-wide lock every host
// call takes); false when it did not.
inline bool bStartComponent() {
  ovhost::ResetVm();
  STStartBlock block{};
  block.formWord = 16;
  block.vmModule = ovhost::VmModuleHandle();
  return Execution(EXECUTION_START, &block) == 1 && bInitLibrary(nullptr) == TRUE &&
         bInitKSCalcFromVM(ovhost::ValuesModuleHandle(), 2, 2) && bInitKSConvFromVM(ovhost::ValuesModuleHandle(), 2, 2);
}

// The private server's address and login from the environment; false
// (with the reason) when none is set.
inline bool bServerHost(ovhost::ConnectionDescription* host, const char* script, std::string* problem) {
  const char* socket = std::getenv("OVTEST_MARIADB_SOCKET");
  const char* address = std::getenv("OVTEST_MARIADB_HOST");
  if (socket == nullptr && address == nullptr) {
    *problem = std::string("no server: set OVTEST_MARIADB_SOCKET or OVTEST_MARIADB_HOST (see ") + script + ")";
    return false;
  }
  host->connectionName = L"Bench";
  host->user = Widen(std::getenv("OVTEST_MARIADB_USER"));
  host->password = Widen(std::getenv("OVTEST_MARIADB_PASSWORD"));
  if (socket != nullptr) {
    host->dataSource = L"localhost";
    host->extendedInfo = L"Unix Socket=" + Widen(socket) + L";";
  } else {
    host->dataSource = Widen(address);
    host->extendedInfo = L"Server Port=" + Widen(std::getenv("OVTEST_MARIADB_PORT")) + L";";
  }
  return true;
}

// Rows per CPU second and the peak memory one run added.
inline void Report(benchmark::State& state, long rows, long peakKB) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["peak_kB"] = static_cast<double>(peakKB);
}

// The CPU seconds each benchmark runs at least: 3, or OV_BENCH_MIN_TIME (a
// profile under callgrind takes one short run).
inline double MinTime() {
  const char* text = std::getenv("OV_BENCH_MIN_TIME");
  return text != nullptr ? std::strtod(text, nullptr) : 3.0;
}

// The driver started the way the host starts it and one open connection to
// the private server, made once per benchmark program, which fills its own
// tables through bRun and then sets m_bReady.
class CBenchDriver {
 public:
  bool bReady() const { return m_bReady; }
  const std::string& Problem() const { return m_sProblem; }
  CMySQLConnection* pclConnection() { return m_pclConnection; }
  CGVError* pclError() { return &m_clError; }
  CMySQLDriver* pclDriver() { return m_pclDriver; }
  ovhost::ConnectionDescription* pclHost() { return &m_clHost; }

 protected:
  // `script` names the program's run script in a missing-server message;
  // a `database` is made first and the connection opens on it.
  CBenchDriver(const char* script, const wchar_t* database) {
    if (!bStartComponent()) {
      m_sProblem = "the component did not start";
      return;
    }
    m_pclDriver = new CMySQLDriver();
    m_pclDriver->ExternalAddRef();
    m_pclDriver->bInitDriver();
    s_pclDriver = m_pclDriver;
    m_clError.AddRef();
    if (!bServerHost(&m_clHost, script, &m_sProblem)) return;
    if (database != nullptr) {
      CMySQLConnection* maker = new CMySQLConnection(L"bench", &m_clHost);
      maker->AddRef();
      const bool made = maker->bOpen(&m_clError) &&
                        maker->bExecuteQueryNoResult(
                            &m_clError, (std::wstring(L"CREATE DATABASE IF NOT EXISTS ") + database).c_str());
      maker->nRelease();
      if (!made) {
        m_sProblem = "the database could not be made";
        return;
      }
      m_clHost.defaultDatabase = database;
    }
    m_pclConnection = new CMySQLConnection(L"bench", &m_clHost);
    m_pclConnection->AddRef();
    if (!m_pclConnection->bOpen(&m_clError)) {
      m_sProblem = "the connection did not open";
      return;
    }
    m_bOpened = true;
  }

  bool bOpened() const { return m_bOpened; }

  bool bRun(const std::wstring& sql) {
    if (m_pclConnection->bExecuteQueryNoResult(&m_clError, sql.c_str())) return true;
    m_sProblem = "a set-up statement failed";
    return false;
  }

  bool m_bReady = false;

 private:
  bool m_bOpened = false;
  std::string m_sProblem;
  CMySQLDriver* m_pclDriver = nullptr;
  CGVError m_clError;
  ovhost::ConnectionDescription m_clHost;
  CMySQLConnection* m_pclConnection = nullptr;
};

}  // namespace ovbench
