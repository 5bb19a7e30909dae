#include "TablePrinter.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iostream>
#include <utility>

#include "HostCommandLine.h"

namespace ovhost::cli {

namespace {

// How many rows decide the column widths.
constexpr size_t kWidthRows = 100;

// Two columns for the East Asian wide characters and the emoji, one for any
// other character (a surrogate pair is one character), as a UTF-8 terminal
// shows them: where the C runtime has no wcswidth (Windows), or the locale
// does not know the characters (LC_ALL=C).
size_t TableWidth(const std::wstring& text) {
  static constexpr std::pair<uint32_t, uint32_t> kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The character whole: a 32-bit wchar_t holds it as it is (cut to 16
    // bits, U+1F600 would read as U+F600, one column), a 16-bit one as a
    // surrogate pair.
    uint32_t ch = static_cast<uint32_t>(text[i]);
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(text[i + 1]) < 0xE000)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    bool wide = false;
    for (const auto& [first, last] : kWide) wide = wide || (ch >= first && ch <= last);
    width += wide ? 2 : 1;
  }
  return width;
}

}  // namespace

#ifdef _WIN32
size_t Width(const std::wstring& text) { return TableWidth(text); }
#else
size_t Width(const std::wstring& text) {
  const int width = wcswidth(text.c_str(), text.size());
  return width < 0 ? TableWidth(text) : static_cast<size_t>(width);
}
#endif

// The first kWidthRows rows are held to size the columns, every later one
// is printed at once.
TablePrinter::TablePrinter(std::vector<std::wstring> header) : header_(std::move(header)) {}

void TablePrinter::Add(std::vector<std::wstring> row) {
  ++count_;
  if (widths_.empty()) {
    held_.push_back(std::move(row));
    if (held_.size() >= kWidthRows) Start();
    return;
  }
  PrintRow(row);
}

void TablePrinter::Finish() {
  if (widths_.empty()) Start();
  std::cout << "(" << count_ << (count_ == 1 ? " row)\n" : " rows)\n");
}

void TablePrinter::Start() {
  widths_.assign(header_.size(), 0);
  for (size_t c = 0; c < header_.size(); ++c) widths_[c] = Width(header_[c]);
  for (const auto& row : held_)
    for (size_t c = 0; c < row.size() && c < widths_.size(); ++c) widths_[c] = std::max(widths_[c], Width(row[c]));
  PrintRow(header_);
  std::string rule;
  for (size_t c = 0; c < widths_.size(); ++c) rule += (c == 0 ? "" : "-+-") + std::string(widths_[c], '-');
  std::cout << rule << "\n";
  for (const auto& row : held_) PrintRow(row);
  held_.clear();
  held_.shrink_to_fit();
}

void TablePrinter::PrintRow(const std::vector<std::wstring>& row) const {
  std::string line;
  for (size_t c = 0; c < widths_.size(); ++c) {
    const std::wstring value = c < row.size() ? row[c] : L"";
    line += (c == 0 ? "" : " | ") + Narrow(value);
    const size_t width = Width(value);
    if (c + 1 < widths_.size() && width < widths_[c]) line += std::string(widths_[c] - width, ' ');
  }
  std::cout << line << "\n";
}

void PrintTable(const std::vector<std::wstring>& header, const Table& rows) {
  TablePrinter printer(header);
  for (const auto& row : rows) printer.Add(row);
  printer.Finish();
}

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t ch : text) {
    switch (ch) {
      case L'\0': out += L"\\0"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      case L'\\': out += L"\\\\"; break;
      default:
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
          wchar_t code[8];
          std::swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(ch));
          out += code;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::wstring IsoDate(const std::wstring& text) {
  if (text.size() < 8 || (text.size() > 8 && text[8] != L' ')) return text;
  for (size_t i = 0; i < 8; ++i)
    if (text[i] < L'0' || text[i] > L'9') return text;
  return text.substr(0, 4) + L"-" + text.substr(4, 2) + L"-" + text.substr(6);
}

std::wstring Hexadecimal(const std::string& bytes) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring out = L"0x";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace ovhost::cli
