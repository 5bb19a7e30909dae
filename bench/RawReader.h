// What the server benchmarks' raw side shares: the 200,000-row benchmark
// table (browse_200k: an integer key, an integer with 1,000 rows a value, a
// VARCHAR, a DECIMAL, a DATETIME and a nullable TEXT), a row of its columns
// as the raw client library converts it (into the same kinds of values the
// host reads: integers, wide texts, a decimal as a real, a date and time),
// and the sizes of the windows the driver reads a browse in.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "driver/ClientLibraryEntries.h"
#include "driver/GVConnectionDescription.h"
#include "hostvalues/datetime.h"
#include "mariadb/MySQLFieldLayout.h"
#include "runtime/GestionMultilangue.h"

namespace ovbench {

constexpr int kTable200kRows = 200000;
constexpr int kTable200kItems = 6;
constexpr const wchar_t* kTable200kItemNames[kTable200kItems] = {L"id",     L"grp",     L"name",
                                                                 L"amount", L"created", L"note"};

// The table's CREATE and its filling INSERT (both idempotent).
constexpr const wchar_t* kTable200kCreate =
    L"CREATE TABLE IF NOT EXISTS browse_200k (id INT PRIMARY KEY, grp INT NOT NULL, name "
    L"VARCHAR(60), amount DECIMAL(12,2), created DATETIME, note TEXT NULL, KEY (grp)) ENGINE=InnoDB";
constexpr const wchar_t* kTable200kFill =
    L"INSERT IGNORE INTO browse_200k SELECT seq, seq % 1000, CONCAT('name \u00e9t\u00e9 ', seq), "
    L"seq * 1.25, '2020-01-01 00:00:00' + INTERVAL seq SECOND, IF(seq % 3 = 0, NULL, "
    L"CONCAT('a note of some length for row ', seq)) FROM seq_1_to_200000";

// One row as the raw reader converts it.
struct SRawRow {
  long id = 0;
  long group = 0;
  std::wstring name;
  double amount = 0;
  CDateTimeBase created{};
  std::wstring note;
  bool noteNull = false;
};

inline int TwoDigits(const char* text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

inline void WidenUTF8(const char* text, unsigned long n, std::wstring* out) {
  out->resize(n);
  const int written =
      MultiByteToWideChar(65001, 0, text, static_cast<int>(n), out->data(), static_cast<int>(n));
  out->resize(written > 0 ? static_cast<size_t>(written) : 0);
}

// A DATETIME text ("YYYY-MM-DD hh:mm:ss") as a date and time.
inline void ConvertDateTime(const char* t, CDateTimeBase* out) {
  out->m_wAnnee = static_cast<uint16_t>(TwoDigits(t) * 100 + TwoDigits(t + 2));
  out->m_byMois = static_cast<uint8_t>(TwoDigits(t + 5));
  out->m_byJour = static_cast<uint8_t>(TwoDigits(t + 8));
  out->m_nMilliJour = ((TwoDigits(t + 11) * 60 + TwoDigits(t + 14)) * 60 + TwoDigits(t + 17)) * 1000;
}

// The row's six fields, in the table's column order.
inline void ConvertRow(MYSQL_ROW fields, const unsigned long* lengths, SRawRow* row) {
  std::from_chars(fields[0], fields[0] + lengths[0], row->id);
  std::from_chars(fields[1], fields[1] + lengths[1], row->group);
  WidenUTF8(fields[2], lengths[2], &row->name);
  std::from_chars(fields[3], fields[3] + lengths[3], row->amount);
  ConvertDateTime(fields[4], &row->created);
  row->noteNull = fields[5] == nullptr;
  if (!row->noteNull) WidenUTF8(fields[5], lengths[5], &row->note);
}

// The longest values of a stored result, all columns together: what the
// driver sizes its following windows by (1 MiB over the longest seen so
// far, at least 20 rows; 100 rows for the first window).
inline uint64_t LongestValues(MYSQL_RES* result) {
  const SMySQLFieldLayout& layout = g_GetMySQLFieldLayout(CGVConnectionDescription::m_nClientVersionMajor,
                                                          CGVConnectionDescription::m_nClientVersionMinor);
  MYSQL_FIELD* fields = g_pfn_mysql_fetch_fields(result);
  uint64_t longest = 0;
  for (unsigned i = 0; i < g_pfn_mysql_num_fields(result); ++i) longest += layout.Read(fields, i).nMaxLength;
  return longest;
}
inline long WindowRows(uint64_t longest) {
  if (longest == 0) return 100;
  const long limit = static_cast<long>(0x100000u / longest);
  return limit < 20 ? 20 : limit;
}

// Runs one window's SELECT, stores its result and converts every row into
// *row (the window's last row stays there); *longest, when given, grows to
// the result's longest values. The rows read, or -1 when the query failed.
inline long ReadWindow(MYSQL* handle, const std::string& sql, SRawRow* row, uint64_t* longest) {
  if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) return -1;
  MYSQL_RES* result = g_pfn_mysql_store_result(handle);
  long rows = 0;
  while (MYSQL_ROW fields = g_pfn_mysql_fetch_row(result)) {
    ConvertRow(fields, g_pfn_mysql_fetch_lengths(result), row);
    benchmark::DoNotOptimize(*row);
    ++rows;
  }
  if (longest != nullptr) *longest = std::max(*longest, LongestValues(result));
  g_pfn_mysql_free_result(result);
  return rows;
}

// A text in UTF-8, as the session's character set takes it.
inline std::string UTF8(const std::wstring& text) {
  std::string out(text.size() * 4 + 1, '\0');
  const int n = WideCharToMultiByte(65001, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A text as an SQL literal: quoted, escaped by the client library.
inline void AppendLiteral(std::string* sql, const std::wstring& text) {
  const std::string bytes = UTF8(text);
  const size_t at = sql->size();
  sql->resize(at + bytes.size() * 2 + 3);
  (*sql)[at] = '\'';
  const unsigned long n = g_pfn_mysql_escape_string(sql->data() + at + 1, bytes.data(), bytes.size());
  (*sql)[at + 1 + n] = '\'';
  sql->resize(at + n + 2);
}

// A number as the shortest text that reads back as it.
template <class T>
inline void AppendNumber(std::string* sql, T value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  sql->append(buffer, end);
}

}  // namespace ovbench
