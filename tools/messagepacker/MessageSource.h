// The readable source of the module's messages (Messages.txt): one message a
// line, `<number> <usage> "<text>"`; blank lines and lines starting with '#'
// are skipped. The text is UTF-8 between double quotes, with the escapes \\,
// \", \n, \r and \t.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMessageSource {
 public:
  struct STMessage {
    uint32_t number;    // 1 to 65535, not the table's marker number 257
    uint32_t usage;     // 0 to 3
    std::string text;   // UTF-8, escapes resolved
    int line;           // line of the source, for diagnostics
  };

  // Reads the file; on 0, *error says where and why. Numbers are unique.
  int bLoad(const std::string& path, std::string* error);

  // The messages in the file's order.
  const std::vector<STMessage>& aGetMessages() const { return m_aMessages; }

 private:
  int _bParseLine(const std::string& line, int lineNumber, std::string* error);

  std::vector<STMessage> m_aMessages;
};
