// What the command-line hosts share: the connection arguments, the
// password prompt, the host description they make, and text conversions
// for the terminal.
//
// The password comes from OVHOST_PASSWORD or from a prompt that does not
// echo; never from the command line, so that it shows in no process list.
#pragma once

#include <ovhost/ConnectionDescription.h>

#include <string>
#include <utility>
#include <vector>

namespace ovhost::cli {

struct ConnectionArguments {
  std::string library;
  std::string socket, host, port, user, database, options;
};

// The usage lines of the connection arguments.
extern const char kConnectionUsage[];

// Reads the connection arguments; any other "--name value" pair whose name
// `actionNames` lists goes to *actions, in the order given (a program
// without actions passes none, and nullptr). Returns 0 when the arguments
// are complete, 2 after writing what is wrong to stderr (a name neither
// knows, a name without its value), and -1 for --help. A --socket, --host,
// --port or --database value may not hold a ';': it would end its entry of
// the option text and start another.
int ParseArguments(int argc, char** argv, ConnectionArguments* arguments, const std::vector<std::string>& actionNames,
                   std::vector<std::pair<std::string, std::string>>* actions);

// The host description of the arguments, the password read as above.
void Describe(const ConnectionArguments& arguments, const wchar_t* connectionName,
              ConnectionDescription* description);

// Texts between the terminal and the driver: UTF-8, whatever the locale or
// the code page. Widen reads a byte that is no part of UTF-8 as U+FFFD.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// The UTF-8 text as wide text; false when a byte of it is no part of UTF-8
// (each such byte then reads as U+FFFD).
bool Utf8ToWide(const std::string& text, std::wstring* wide);

// The program's arguments in the narrow form of Widen (on Windows read from
// the system as UTF-16, and the standard output set to write bytes as they
// are).
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace ovhost::cli
