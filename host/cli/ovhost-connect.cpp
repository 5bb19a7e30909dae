// ovhost-connect: opens one connection through the driver library the way
// the host does and prints what the driver learned of it.
//
// The library is started through the stand-in host's loader; the connection
// is described from the command line and opened with the driver's
// bOpenConnection slot; the driver's diagnosis of the registered connection
// brings back its details (server and client versions, code page, Unicode,
// TLS cipher) in the error record it reports.
//
// The password comes from OVHOST_PASSWORD or from a prompt that does not
// echo; never from the command line, so that it shows in no process list.
#include <ovhost/CallSlot.h>
#include <ovhost/ConnectionDescription.h>
#include <ovhost/DriverLoader.h>
#include <ovhost/Value.h>

#include <clocale>
#include <cstdint>
#include <iostream>
#include <string>

#include "HostCommandLine.h"

namespace {

using ovhost::CallSlot;
using ovhost::cli::Narrow;

enum : int { kOpenConnection = 8, kCloseConnection = 9, kGetLastError = 11, kDiagnose = 24 };
enum : int { kErrorGetError = 5 };

// The rest of the dump line that starts with `label`, or an empty text.
std::wstring Detail(const std::wstring& dump, const std::wstring& label) {
  const size_t at = dump.find(label);
  if (at == std::wstring::npos) return L"";
  size_t start = at + label.size();
  while (start < dump.size() && dump[start] == L' ') ++start;
  std::wstring value = dump.substr(start, dump.find_first_of(L"\r\n", start) - start);
  if (value.size() >= 2 && value.front() == L'<' && value.back() == L'>') value = value.substr(1, value.size() - 2);
  return value;
}

void Print(const char* what, const std::wstring& value) {
  std::cout << what << (value.empty() ? "(not reported by the driver)" : Narrow(value)) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ovhost::cli::ConnectionArguments arguments;
  arguments.library = OV_DRIVER_LIBRARY_PATH;
  const int parsed = ovhost::cli::ParseArguments(argc, argv, &arguments, {}, nullptr);
  if (parsed != 0) {
    (parsed < 0 ? std::cout : std::cerr) << "usage: ovhost-connect\n" << ovhost::cli::kConnectionUsage;
    return parsed < 0 ? 0 : 2;
  }
  ovhost::ConnectionDescription description;
  ovhost::cli::Describe(arguments, L"ovhost-connect", &description);
  const std::string& library = arguments.library;

  ovhost::DriverLoader loader(library);
  if (!loader.IsLoaded()) {
    std::cerr << "cannot load " << library << ": " << loader.LoadError() << "\n";
    return 1;
  }
  IGVDriver* driver = loader.StartDriver();
  if (driver == nullptr) {
    std::cerr << "the library did not start\n";
    return 1;
  }
  int status = 0;
  if (CallSlot<int>(driver, kOpenConnection, &description) != 1) {
    void* error = CallSlot<void*>(driver, kGetLastError);
    std::cerr << "the connection failed:\n" << Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) << "\n";
    status = 1;
  } else {
    // The diagnosis is not available on this driver; its report carries the
    // connection's details. The value is the host's, as the host passes one.
    ovhost::Value diagnosis;
    CallSlot<int>(driver, kDiagnose, &diagnosis, &description, L"ovhost-connect", 0u);
    const std::wstring dump = CallSlot<const wchar_t*>(CallSlot<void*>(driver, kGetLastError), kErrorGetError);
    const std::wstring server = Detail(dump, L"EIT_INFOSERVEUR : ");
    std::cout << "connected\n";
    Print("server version:        ", server);
    Print("server kind:           ", server.empty() ? L""
                                     : server.find(L"MariaDB") != std::wstring::npos ? L"MariaDB" : L"MySQL");
    Print("client library:        ", Detail(dump, L"EIT_INFOCLIENT : "));
    Print("connection code page:  ", Detail(dump, L"Connexion Page Code: "));
    Print("Unicode support:       ", Detail(dump, L"Unicode actived : "));
    const std::wstring cipher = Detail(dump, L"TLS cipher : ");
    std::cout << "TLS cipher:            " << (cipher.empty() ? "none (not encrypted)" : Narrow(cipher)) << "\n";
    CallSlot<int>(driver, kCloseConnection, &description);
  }
  loader.EndDriver(driver);
  return status;
}
