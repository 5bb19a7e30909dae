// How the command-line hosts print results: aligned tables, row by row as
// they come, and texts escaped as the MariaDB client's batch mode writes
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ovhost::cli {

using Table = std::vector<std::vector<std::wstring>>;

// The width of a text on the terminal, in columns.
size_t Width(const std::wstring& text);

// Prints rows under their header as they come: the column widths are
// those of the first rows (a later, wider value pushes its line out of
// line), so the memory does not grow with the result. Finish prints the
// row count.
class TablePrinter {
 public:
  explicit TablePrinter(std::vector<std::wstring> header);

  void Add(std::vector<std::wstring> row);
  void Finish();
  // The rows added so far.
  size_t Rows() const { return count_; }

 private:
  void Start();
  void PrintRow(const std::vector<std::wstring>& row) const;

  std::vector<std::wstring> header_;
  Table held_;
  std::vector<size_t> widths_;  // empty until the widths are known
  size_t count_ = 0;
};

void PrintTable(const std::vector<std::wstring>& header, const Table& rows);

// A text as the MariaDB client's batch mode prints it: NUL as \0, line
// feed \n, carriage return \r, tab \t, backslash \\; any other control
// character as \xHH.
std::wstring Escaped(const std::wstring& text);

// The host's compact date (YYYYMMDD) and date-time (YYYYMMDD HH:MM:SS...)
// texts in ISO form; any other text as it is.
std::wstring IsoDate(const std::wstring& text);

// Bytes in hexadecimal, as 0x... .
std::wstring Hexadecimal(const std::string& bytes);

}  // namespace ovhost::cli
