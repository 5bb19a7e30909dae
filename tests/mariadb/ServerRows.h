// The rows of an SQL text run on a test connection through the client
// library itself, each column as its bytes or "<NULL>"; a refused text
// fails the calling test with the server's message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ClientLibraryEntries.h"
#include "mariadb/MySQLConnection.h"

inline std::vector<std::vector<std::string>> ServerRows(CMySQLConnection* connection, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  MYSQL* handle = connection->pGetHandle();
  if (g_pfn_mysql_real_query(handle, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << "the server refused: " << sql << "\n" << g_pfn_mysql_error(handle);
    return rows;
  }
  MYSQL_RES* result = g_pfn_mysql_store_result(handle);
  if (result == nullptr) return rows;
  while (MYSQL_ROW values = g_pfn_mysql_fetch_row(result)) {
    unsigned long* lengths = g_pfn_mysql_fetch_lengths(result);
    std::vector<std::string> row;
    for (unsigned i = 0; i < g_pfn_mysql_num_fields(result); ++i)
      row.push_back(values[i] != nullptr ? std::string(values[i], lengths[i]) : std::string("<NULL>"));
    rows.push_back(row);
  }
  g_pfn_mysql_free_result(result);
  return rows;
}
