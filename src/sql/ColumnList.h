// A comma-separated list of column names kept as one text (the column lists
// of INSERT and RETURNING clauses and of CREATE INDEX), with the number of
// names added.
#pragma once

#include "runtime/TStringConcat.h"

class CGVStatement;

class CColumnList {
 public:
  CColumnList() = default;

  // Length and count back to 0; the buffer is kept.
  void Empty();
  // "," before every name but the first call's, then the name (nothing for a
  // null or empty name); every call counts.
  void AddColumn(const wchar_t* name);

  // The names separated by ","; empty text when there is none.
  const wchar_t* pszGet() const { return m_clText.m_nLength != 0 ? m_clText.m_pszBuffer : L""; }
  long nGetLength() const { return static_cast<long>(m_clText.m_nLength); }
  int nGetCount() const { return m_nCount; }

 private:
  CXYStringConcat<wchar_t> m_clText{1024};
  int m_nCount = 0;
};
