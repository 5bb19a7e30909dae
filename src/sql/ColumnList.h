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
  // Adds the formatted name of every column of the statement's current
  // record, in order, that the statement's bind/define flags define
  // (bMustDefine), an automatic identifier only when `withAutoId` is not 0.
  // This is the rule of the columns a result defines; the column list of
  // an INSERT or UPDATE follows another (the columns to write, with their
  // values, CGVStatement::_bBuildColumnList). Defined with the statements
  // (access/ColumnListOfStatement.cpp): this layer does not know them.
  void BuildColumnList(CGVStatement* statement, int withAutoId);

  // The names separated by ","; empty text when there is none.
  const wchar_t* pszGet() const { return m_clText.m_nLength != 0 ? m_clText.m_pszBuffer : L""; }
  long nGetLength() const { return static_cast<long>(m_clText.m_nLength); }
  int nGetCount() const { return m_nCount; }

 private:
  CXYStringConcat<wchar_t> m_clText{1024};
  int m_nCount = 0;
};
