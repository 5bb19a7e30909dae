// Whether the test server accepts an SQL text as one statement: the text is
// handed to PREPARE through a user variable set from its bytes in
// hexadecimal, so no quoting of the test's own can change it. A refusal
// fails the calling test with the text and the server's message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"

inline bool ServerPrepares(CGVConnectionDescription* connection, const std::wstring& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::wstring hex;
  std::string narrow;
  for (wchar_t c : text) {
    // The test texts are ASCII.
    hex += digits[(c >> 4) & 0xF];
    hex += digits[c & 0xF];
    narrow += static_cast<char>(c);
  }
  CGVError local;
  local.AddRef();
  const std::wstring sql = L"SET @ov_q = X'" + hex + L"'; PREPARE ov_s FROM @ov_q; DEALLOCATE PREPARE ov_s";
  const bool ran = connection->bExecuteQueryNoResult(&local, sql.c_str());
  std::string dump;
  const auto report = local.StringDump();
  for (const wchar_t* p = report.pszGet(); p != nullptr && *p != 0; ++p) dump += static_cast<char>(*p);
  EXPECT_TRUE(ran) << narrow << "\n" << dump;
  return ran;
}
