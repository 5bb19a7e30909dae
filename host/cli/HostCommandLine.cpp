/*
 * Turns command-line arguments into the description that a connection is opened from.
 * ParseArguments sorts the UTF-8 strings into connection fields and actions and checks them;
 * Describe then widens the fields, obtains the password and packs socket and port into the option
 * text. Describe checks nothing itself, so it relies on ParseArguments having returned 0. Widen
 * and Narrow convert between the two text forms, with one implementation for Windows and another
 * for other platforms.
 */
#include "HostCommandLine.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace ovhost::cli {

const char kConnectionUsage[] =
    "  [--library PATH] (--socket PATH | --host NAME [--port N]) --user NAME\n"
    "  [--database NAME] [--options 'Key=Value;...']\n"
    "The password is read from OVHOST_PASSWORD, else asked for without echo.\n";

namespace {

// A variable that is set but empty counts as the password, so no prompt appears. The prompt goes
// to stderr, which keeps it out of redirected standard output.
std::string ReadPassword() {
  if (const char* fromEnvironment = std::getenv("OVHOST_PASSWORD")) return fromEnvironment;
  std::cerr << "Password: " << std::flush;
#ifdef _WIN32
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  // Fails when standard input is a file or a pipe: there is no echo to turn off then, and the line
  // is read as it comes.
  const bool terminal = GetConsoleMode(input, &saved) != 0;
  if (terminal) SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::string password;
  std::getline(std::cin, password);
  if (terminal) SetConsoleMode(input, saved);
#else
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
#endif
  // With echo off the user's Enter moved no line on the screen, so the line break is written here.
  std::cerr << "\n";
  return password;
}

}  // namespace

bool Utf8ToWide(const std::string& text, std::wstring* wide) {
  wide->clear();
  bool whole = true;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The first byte gives the length; 0 marks a byte that can start nothing. 0xC0 and 0xC1 are
    // left out because they could only begin a two-byte form of an ASCII character, so the check
    // below needs no case for length 2.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                        : 0;
    // The lead byte's payload bits, to which each following byte adds six: E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC.
    uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool read = length > 0 && i + length <= text.size();
    for (size_t k = 1; read && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      read = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    // No longer form than the shortest, no surrogate, nothing past U+10FFFF.
    read = read && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
           !(code >= 0xD800 && code < 0xE000);
    if (!read) {
      whole = false;
      code = 0xFFFD;
    }
    // A 16-bit wchar_t needs a surrogate pair here: U+1F600 becomes D83D DE00.
    if (sizeof(wchar_t) == 2 && code >= 0x10000) {
      *wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      *wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      *wide += static_cast<wchar_t>(code);
    }
    // After a failure only one byte is passed over, so a good character behind it is kept: E2 41
    // gives U+FFFD and then A.
    i += read ? length : 1;
  }
  return whole;
}

#ifdef _WIN32
// On Windows the program's narrow texts are UTF-8 whatever the code page:
// its arguments (read as UTF-16 from the system) and what it prints.
std::wstring Widen(const std::string& text) {
  // No UTF-8 text has more UTF-16 units than bytes, so this size suffices; the call returns the
  // count it wrote and the resize cuts the rest.
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                      wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                        narrow.data(), static_cast<int>(narrow.size()), nullptr,
                                                        nullptr)));
  return narrow;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  // The output is bytes: no line feed becomes CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return arguments;
}
#else
// On Linux too the program's narrow texts are UTF-8 whatever the locale: a
// locale of another character set (LC_ALL=C) would read an argument's
// characters beyond ASCII as something else, and print none of them.
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  Utf8ToWide(text, &wide);
  return wide;
}

// Each wchar_t is taken as a whole code point, so a surrogate is never half of a pair and becomes
// U+FFFD, as does a value past U+10FFFF. U+20AC, for example, takes the three-byte branch: E2 82
// AC.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t ch : text) {
    auto code = static_cast<uint32_t>(ch);
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
    if (code < 0x80) {
      narrow += static_cast<char>(code);
    } else if (code < 0x800) {
      narrow += static_cast<char>(0xC0 | code >> 6);
      narrow += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      narrow += static_cast<char>(0xE0 | code >> 12);
      narrow += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      narrow += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      narrow += static_cast<char>(0xF0 | code >> 18);
      narrow += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      narrow += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      narrow += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return narrow;
}

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }
#endif

// Fields and actions are written as they are read, so after a return other than 0 they may be
// filled in part. A connection argument given twice keeps its last value, while each action given
// is appended.
int ParseArguments(int argc, char** argv, ConnectionArguments* arguments, const std::vector<std::string>& actionNames,
                   std::vector<std::pair<std::string, std::string>>* actions) {
  const std::pair<const char*, std::string*> connection[] = {
      {"--library", &arguments->library}, {"--socket", &arguments->socket}, {"--host", &arguments->host},
      {"--port", &arguments->port},       {"--user", &arguments->user},     {"--database", &arguments->database},
      {"--options", &arguments->options}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help") return -1;
    // The name is known before its value is looked for: an unknown name
    // given last is unknown, not one without its value.
    std::string* field = nullptr;
    for (const auto& [known, value] : connection)
      if (name == known) field = value;
    const bool action = std::find(actionNames.begin(), actionNames.end(), name) != actionNames.end();
    if (field == nullptr && !action) {
      std::cerr << "unknown argument " << name << "\n";
      return 2;
    }
    if (i + 1 >= argc) {
      std::cerr << name << " needs a value\n";
      return 2;
    }
    // The next argument is the value whatever it looks like: --user --help sets the user to
    // --help.
    const std::string value = argv[++i];
    if (field != nullptr) *field = value;
    else actions->emplace_back(name, value);
  }
  // The two empty() results are equal when both or neither are given, so exactly one of --socket
  // and --host passes.
  if (arguments->user.empty() || arguments->socket.empty() == arguments->host.empty()) {
    std::cerr << "--user and one of --socket and --host are needed\n";
    return 2;
  }
  // --options is not in the list, as it may hold several entries parted by ';'; --user and
  // --library never enter the option text.
  const std::pair<const char*, const std::string*> entries[] = {{"--socket", &arguments->socket},
                                                                {"--host", &arguments->host},
                                                                {"--port", &arguments->port},
                                                                {"--database", &arguments->database}};
  for (const auto& [name, value] : entries) {
    if (value->find(';') != std::string::npos) {
      std::cerr << name << " must not contain ';'\n";
      return 2;
    }
  }
  return 0;
}

void Describe(const ConnectionArguments& arguments, const wchar_t* connectionName,
              ConnectionDescription* description) {
  description->connectionName = connectionName;
  description->user = Widen(arguments.user);
  description->password = Widen(ReadPassword());
  description->dataSource = arguments.socket.empty() ? Widen(arguments.host) : L"localhost";
  std::wstring optionText = Widen(arguments.options);
  // Closes the caller's last entry so that the next does not run into it: A=1 with the socket /s
  // becomes A=1;Unix Socket=/s; here.
  if (!optionText.empty() && optionText.back() != L';') optionText += L';';
  if (!arguments.socket.empty()) optionText += L"Unix Socket=" + Widen(arguments.socket) + L";";
  if (!arguments.port.empty()) optionText += L"Server Port=" + Widen(arguments.port) + L";";
  description->extendedInfo = optionText;
  if (!arguments.database.empty()) description->defaultDatabase = Widen(arguments.database);
}

}  // namespace ovhost::cli
