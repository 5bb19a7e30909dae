/*
 * Reads the message source line by line into a list, stopping at the first line that breaks the
 * format. Each line goes through one left-to-right scan in which a shared index moves past number,
 * usage and quoted text, so the helpers must run in that order. Once the whole file has parsed, a
 * second pass refuses repeated numbers. The list is complete and free of repeats only after a load
 * that returned 1; a failed one leaves the messages read so far.
 */
#include "messagepacker/MessageSource.h"

#include <fstream>
#include <set>

namespace {

constexpr uint32_t kMarkerNumber = 257;
constexpr uint32_t kMaxNumber = 65535;

// Carriage return counts as blank because the file is opened in binary mode, so lines ending in CR
// LF parse like plain ones.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void SkipBlanks(const std::string& line, size_t* at) {
  while (*at < line.size() && IsBlank(line[*at])) ++*at;
}

// Reads a decimal number of at most 10 digits; false when there is none.
bool ReadNumber(const std::string& line, size_t* at, uint64_t* value) {
  // Ten digits stay far below the 64-bit limit, so the caller's range checks see the true value.
  size_t start = *at;
  *value = 0;
  while (*at < line.size() && line[*at] >= '0' && line[*at] <= '9' && *at - start < 10) {
    *value = *value * 10 + static_cast<uint64_t>(line[*at] - '0');
    ++*at;
  }
  // The number must end at a blank or the line's end: "12x" fails, and so does an eleventh digit.
  return *at > start && (*at >= line.size() || IsBlank(line[*at]));
}

}  // namespace

int CMessageSource::_bParseLine(const std::string& line, int lineNumber, std::string* error) {
  size_t at = 0;
  SkipBlanks(line, &at);
  if (at == line.size() || line[at] == '#') return 1;
  auto fail = [&](const char* why) {
    *error = "line " + std::to_string(lineNumber) + ": " + why;
    return 0;
  };

  uint64_t number = 0;
  uint64_t usage = 0;
  if (!ReadNumber(line, &at, &number)) return fail("expected a message number");
  if (number == 0 || number > kMaxNumber) return fail("message number outside 1 to 65535");
  if (number == kMarkerNumber) return fail("257 is the table's marker number");
  SkipBlanks(line, &at);
  if (!ReadNumber(line, &at, &usage) || usage > 3) return fail("expected a usage value from 0 to 3");
  SkipBlanks(line, &at);
  if (at == line.size() || line[at] != '"') return fail("expected the text in double quotes");
  ++at;

  std::string text;
  bool closed = false;
  while (at < line.size()) {
    char c = line[at++];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash as the last character leaves the text unclosed, which is reported below.
    if (at == line.size()) break;
    switch (line[at++]) {
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      default: return fail("unknown escape");
    }
  }
  if (!closed) return fail("the text has no closing quote");
  SkipBlanks(line, &at);
  if (at != line.size()) return fail("unexpected characters after the text");
  m_aMessages.push_back({static_cast<uint32_t>(number), static_cast<uint32_t>(usage), text, lineNumber});
  return 1;
}

int CMessageSource::bLoad(const std::string& path, std::string* error) {
  m_aMessages.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot open " + path;
    return 0;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(file, line)) {
    if (!_bParseLine(line, ++lineNumber, error)) return 0;
  }
  std::set<uint32_t> numbers;
  for (const STMessage& message : m_aMessages) {
    // The error names the later of the two lines, since messages are visited in file order.
    if (!numbers.insert(message.number).second) {
      *error = "line " + std::to_string(message.line) + ": message " + std::to_string(message.number) +
               " is defined twice";
      return 0;
    }
  }
  return 1;
}
