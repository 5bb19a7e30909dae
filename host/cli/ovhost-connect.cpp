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

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

namespace {

using ovhost::CallSlot;

enum : int { kOpenConnection = 8, kCloseConnection = 9, kGetLastError = 11, kDiagnose = 24 };
enum : int { kErrorGetError = 5 };

const char kUsage[] =
    "usage: ovhost-connect [--library PATH] (--socket PATH | --host NAME [--port N]) --user NAME\n"
    "                      [--database NAME] [--options 'Key=Value;...']\n"
    "The password is read from OVHOST_PASSWORD, else asked for without echo.\n";

std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const size_t n = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  if (n == static_cast<size_t>(-1)) return std::wstring(text.begin(), text.end());
  wide.resize(n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 4 + 1, '\0');
  const size_t n = std::wcstombs(narrow.data(), text.c_str(), narrow.size());
  if (n == static_cast<size_t>(-1)) return "?";
  narrow.resize(n);
  return narrow;
}

std::string ReadPassword() {
  if (const char* fromEnvironment = std::getenv("OVHOST_PASSWORD")) return fromEnvironment;
  std::cerr << "Password: " << std::flush;
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string password;
  std::getline(std::cin, password);
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::cerr << "\n";
  return password;
}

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
  std::string library = OV_DRIVER_LIBRARY_PATH, socket, host, port, user, database, options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    if (name == "--library") library = value;
    else if (name == "--socket") socket = value;
    else if (name == "--host") host = value;
    else if (name == "--port") port = value;
    else if (name == "--user") user = value;
    else if (name == "--database") database = value;
    else if (name == "--options") options = value;
    else {
      std::cerr << "unknown argument " << name << "\n" << kUsage;
      return 2;
    }
  }
  if (user.empty() || socket.empty() == host.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // These values become entries of the option text or settings that the
  // driver may put into one: a ';' would end the entry and start another.
  const std::pair<const char*, const std::string*> entries[] = {
      {"--socket", &socket}, {"--host", &host}, {"--port", &port}, {"--database", &database}};
  for (const auto& [name, value] : entries) {
    if (value->find(';') != std::string::npos) {
      std::cerr << name << " must not contain ';'\n";
      return 2;
    }
  }

  ovhost::ConnectionDescription description;
  description.connectionName = L"ovhost-connect";
  description.user = Widen(user);
  description.password = Widen(ReadPassword());
  description.dataSource = socket.empty() ? Widen(host) : L"localhost";
  std::wstring optionText = Widen(options);
  if (!optionText.empty() && optionText.back() != L';') optionText += L';';
  if (!socket.empty()) optionText += L"Unix Socket=" + Widen(socket) + L";";
  if (!port.empty()) optionText += L"Server Port=" + Widen(port) + L";";
  description.extendedInfo = optionText;
  if (!database.empty()) description.defaultDatabase = Widen(database);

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
    // connection's details.
    CallSlot<int>(driver, kDiagnose, nullptr, &description, L"ovhost-connect", 0u);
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
