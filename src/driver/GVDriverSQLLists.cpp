// The lists of the SQL-function interface: tables, columns and databases.
//
// Each list runs an information-schema query through bExecute and joins
// what it reads into one text: TAB between fields, CR LF between lines
// (TAB between the names of the plain database list).
#include <cwchar>
#include <iterator>
#include <string>

#include "access/GVStatementSQL.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "model/GVDataSourceDescription.h"
#include "runtime/STR.h"
#include "runtime/TStringArray.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/XYString.h"

namespace {

// The break that joins the lines of a table list is also the one handed to SortedLines to cut them
// apart again, so joining and sorting must keep the same separator. The plain database list does
// the same with a TAB.
constexpr const wchar_t* kLineBreak = L"\r\n";

// The text of a column of the current row; a NULL value reads as empty.
// False when the column cannot be read.
bool ReadText(CGVStatementSQL* statement, unsigned column, std::wstring* text) {
  // A fill code of 100 or more counts as a failure. After a false return the text may hold its old
  // content or be empty, so callers must not use it.
  CAny value;
  if (!statement->bGetValue(&value, column, 0)) return false;
  text->clear();
  if (value.bIsNull()) return true;
  CXYString<wchar_t> wide;
  if (value.__nFillString(&wide, nullptr) >= 100) return false;
  // The length is passed so that assign does not stop at a zero character inside the value.
  text->assign(wide.pszGet(), static_cast<size_t>(wide.nGetLongueur()));
  return true;
}

// Whether a TABLE_TYPE is one that the lists call a table.
bool IsTableKind(const wchar_t* type) {
  for (const wchar_t* kind : {L"BASE TABLE", L"SYSTEM VERSIONED", L"SEQUENCE"})
    if (STR_nCompareW(type, kind, 3) == 0) return true;
  return false;
}

// Sorts the lines of `text`, ignoring case.
std::wstring SortedLines(const std::wstring& text, const wchar_t* separator) {
  CTString sorted;
  // When the sort reports failure the lines come back in their original order, so a list is never
  // lost for want of sorting.
  if (!CTStringArray::g_bTrieCroissantI(&sorted, text.c_str(), separator)) return text;
  return sorted.pszGet();
}

}  // namespace

// ---- Tables ----

void CGVDriverSQL::_GetTableList_GetFilter(CXYStringConcat<wchar_t>* filter, const wchar_t* extra,
                                           unsigned int flags) {
  // The kinds go between parentheses so that a condition after them
  // applies to all of them. MariaDB calls its system tables 'SYSTEM VIEW';
  // a table with history ('SYSTEM VERSIONED') and a sequence ('SEQUENCE',
  // a table of one row) are tables like the others.
  filter->m_nLength = 0;
  // With the base table and view flags this gives (TABLE_TYPE IN (...) OR TABLE_TYPE='VIEW'). AND
  // binds tighter than OR in SQL, so without the parentheses a following schema condition would
  // restrict the views only.
  std::wstring kinds;
  auto addKind = [&kinds](const wchar_t* term) {
    if (!kinds.empty()) kinds += L" OR ";
    kinds += term;
  };
  if (flags & GV_LIST_BASETABLE) addKind(L"TABLE_TYPE IN ('BASE TABLE','SYSTEM VERSIONED','SEQUENCE')");
  if (flags & GV_LIST_SYSTEMTABLE) addKind(L"TABLE_TYPE='SYSTEM TABLE' OR TABLE_TYPE='SYSTEM VIEW'");
  if (flags & GV_LIST_VIEW) addKind(L"TABLE_TYPE='VIEW'");
  if (!kinds.empty()) {
    filter->Add(L"(");
    filter->Add(kinds.c_str());
    filter->Add(L")");
  }
  // Only a space is put before the extra condition, so it must bring its own AND, as the one from
  // bGetTableList does.
  if (extra != nullptr && extra[0] != 0) {
    if (filter->m_nLength > 0) filter->Add(L" ");
    filter->Add(extra);
  }
}

int CGVDriverSQL::bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                                unsigned int flags) {
  // With no kind asked for, the condition would be empty or start with AND, and the WHERE clause
  // that _bGetTableList builds would not be valid SQL. The host gets an empty list and success,
  // and no query is run.
  if ((flags & GV_LIST_KINDS) == 0) {
    g_SetText(list, KSTYPE_DSTRW, L"", 0);
    return 1;
  }
  // The host's filter is a pattern of table names: it goes in as a LIKE
  // literal, never as SQL text.
  CTString extra;
  if (filter != nullptr && filter[0] != 0) {
    CTString literal;
    if (!_bFormatLiteral(connection, filter, &literal)) return 0;
    extra.Set(L"AND TABLE_NAME LIKE ", literal.pszGet(), nullptr, nullptr);
  }
  CXYStringConcat<wchar_t> condition(256);
  _GetTableList_GetFilter(&condition, extra.pszGet(), flags);
  const int listed = _bGetTableList(list, connection, condition.m_nLength > 0 ? condition.m_pszBuffer : L"", flags);
  // Each line starts with the table name, so sorting whole lines orders them by name, with or
  // without details. If the text cannot be read back, the list stays in the server's order and the
  // call still succeeds.
  if (listed && (flags & GV_LIST_SORT)) {
    CXYString<wchar_t> text;
    if (list->__nFillString(&text, nullptr) < 100) {
      const std::wstring sorted = SortedLines(text.pszGet(), kLineBreak);
      g_SetText(list, KSTYPE_DSTRW, sorted.c_str(), sorted.size());
    }
  }
  return listed;
}

int CGVDriverSQL::_bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                                 unsigned int flags) {
  // The filter must hold a condition, since AND follows it directly. SCHEMA() is the connection's
  // current database; when none is selected it is NULL, the comparison is never true and the list
  // is empty.
  std::wstring query = L"SELECT TABLE_NAME, TABLE_SCHEMA, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES WHERE ";
  query += filter;
  query += L" AND TABLE_SCHEMA = SCHEMA() ORDER BY TABLE_SCHEMA, TABLE_NAME";
  CGVStatementSQL* statement = nullptr;
  if (!bExecute(pclGetError(), &statement, connection, query.c_str(), nullptr, 0)) return 0;
  CHeldStatement held(statement, {this});
  std::wstring text;
  int result = 1;
  while (statement != nullptr) {
    result = statement->bFetch(flags & ~(GV_LIST_KINDS | GV_LIST_SORT | GV_LIST_DETAILS));
    // Both ends of the loop meet here: a failed fetch leaves the result at zero, while running out
    // of rows leaves it nonzero, which is success.
    if (!result || statement->bNoCurrentRow()) break;
    std::wstring name, schema, type;
    if (!ReadText(statement, 0, &name)) {
      result = 0;
      break;
    }
    if (!text.empty()) text += kLineBreak;
    text += name;
    if (flags & GV_LIST_DETAILS) {
      if (!ReadText(statement, 1, &schema) || !ReadText(statement, 2, &type)) {
        result = 0;
        break;
      }
      // A detailed line has four fields, the third one empty: a base table orders in shop gives
      // orders, shop, nothing, TABLE. Other types, such as VIEW, keep the server's word.
      if (IsTableKind(type.c_str())) type = L"TABLE";
      text += L"\t" + schema + L"\t\t" + type;
    }
  }
  held.Reset();
  // The list is set even after a failed read, with the lines gathered so far; only the returned
  // result tells the two cases apart.
  g_SetText(list, KSTYPE_DSTRW, text.c_str(), text.size());
  return result;
}

// ---- Columns ----

int CGVDriverSQL::bGetColumnList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                                 unsigned int) {
  // The columns come from the driver's description of the table, not from a query made here. The
  // description is held until the nRelease below.
  CGVDataSourceDescription* description = m_pclDriver->_pclGetTableDesc(table, connection);
  if (description == nullptr) {
    // An unavailable description gives a null value, which the host can tell from the empty text
    // of a table without listed columns.
    list->m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return 0;
  }
  std::wstring text;
  const int count = description->nGetNumItems();
  for (int i = 0; i < count; ++i) {
    IGVItemDescription* item = description->piGVGetItem(i);
    if (item == nullptr) continue;
    // The kind is noted before the item is released, because it is still needed afterwards to
    // decide whether to stop.
    const bool composite = item->bIsComposedKey();
    if (!composite) {
      if (!text.empty()) text += kLineBreak;
      text += item->pszGetName();
    }
    item->nExternalRelease();
    // The first composite key ends the list, so a plain column placed after one would not be
    // listed.
    if (composite) break;
  }
  description->nRelease();
  g_SetText(list, KSTYPE_DSTRW, text.c_str(), text.size());
  return 1;
}

// ---- Databases ----

int CGVDriverSQL::_bGetDatabaseListQuery(CTStringConcatAW* text, CGVConnectionDescription*, unsigned int) {
  static constexpr wchar_t kQuery[] = L"SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA ORDER BY SCHEMA_NAME";
  // The size of the array counts the closing zero, hence the minus one.
  text->SetStrCte(kQuery, static_cast<long>(std::size(kQuery) - 1));
  return 1;
}

// Turns a string into an SQL literal through the connection's own value conversion, so that
// callers can append it to a query. It serves both the LIKE pattern and the database name; a null
// pattern is converted as an empty string.
int CGVDriverSQL::_bFormatLiteral(CGVConnectionDescription* connection, const wchar_t* pattern, CTString* literal) {
  CTStringConcatAW text(-2, connection->nGetConnectionCodePage());
  CAny value;
  g_SetText(&value, KSTYPE_DSTRW, pattern != nullptr ? pattern : L"", pattern != nullptr ? wcslen(pattern) : 0);
  if (!connection->bConvertValueToString(pclGetError(), &text, &value, GV_IT_EMPTY, GV_IT_EMPTY, 0, 0)) return 0;
  literal->Set(text.pszGetW());
  return 1;
}

// Unlike _bGetTableList, this names the database explicitly and accepts flags without any kind:
// the AND is added only when there is a condition before it, leaving just the TABLE_SCHEMA test
// otherwise.
int CGVDriverSQL::_bGetDatabaseTableListQuery(CTStringConcatAW* text, const wchar_t* database,
                                              CGVConnectionDescription* connection, unsigned int flags) {
  CTString literal;
  if (!_bFormatLiteral(connection, database, &literal)) return 0;
  CXYStringConcat<wchar_t> filter(256);
  _GetTableList_GetFilter(&filter, nullptr, flags);
  std::wstring query = L"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE ";
  if (filter.m_nLength > 0) {
    query += filter.m_pszBuffer;
    query += L" AND ";
  }
  query += L"TABLE_SCHEMA = ";
  query += literal.pszGet();
  query += L" ORDER BY TABLE_NAME";
  text->SetStrCte(query.c_str(), static_cast<long>(query.size()));
  return 1;
}

// Appends to the list without clearing it, so a caller that wants only these rows must pass an
// empty one.
int CGVDriverSQL::_bGetList(CXYStringConcat<wchar_t>* list, CGVConnectionDescription* connection,
                            const wchar_t* text, unsigned int columns, unsigned int flags,
                            const wchar_t* separator) {
  CGVStatementSQL* statement = nullptr;
  if (!bExecute(pclGetError(), &statement, connection, text, nullptr, 0)) return 0;
  const CHeldStatement held(statement, {this});
  int result = 1;
  // A flag is used rather than the list's length because the first row may be empty: rows "" and
  // "b" must give a separator and then b, not b alone.
  bool first = true;
  CXYStringConcat<wchar_t> row(1024);
  while (statement != nullptr) {
    result = statement->bFetch(flags & ~(GV_LIST_KINDS | GV_LIST_SORT | GV_LIST_DETAILS));
    if (!result || statement->bNoCurrentRow()) break;
    result = statement->bGetRow(&row, L"\t", static_cast<int>(columns), 0);
    if (!result) break;
    if (!first) list->Add(separator);
    first = false;
    list->Add(row.m_nLength > 0 ? row.m_pszBuffer : L"", static_cast<long>(row.m_nLength));
  }
  return result;
}

int CGVDriverSQL::_bGetList(CAny* list, CGVConnectionDescription* connection, const wchar_t* text,
                            unsigned int columns, unsigned int flags) {
  CXYStringConcat<wchar_t> joined(1024);
  const int listed = _bGetList(&joined, connection, text, columns, flags, kLineBreak);
  // On failure the host's list is left untouched, and the rows already joined are dropped.
  if (listed)
    g_SetText(list, KSTYPE_DSTRW, joined.m_nLength > 0 ? joined.m_pszBuffer : L"", joined.m_nLength);
  return listed;
}

int CGVDriverSQL::_bGetDatabaseList(CXYStringConcat<wchar_t>* list, CGVConnectionDescription* connection,
                                    unsigned int flags) {
  CTStringConcatAW query(-2, connection->nGetConnectionCodePage());
  if (!_bGetDatabaseListQuery(&query, connection, flags)) return 0;
  list->m_nLength = 0;
  if (!_bGetList(list, connection, query.pszGetW(), 1, flags, L"\t")) return 0;
  // The names are copied out because the same list is emptied below and refilled with the result.
  const std::wstring names(list->m_nLength > 0 ? list->m_pszBuffer : L"", list->m_nLength);
  // The plain list is sorted too when the host asks for it.
  const std::wstring ordered = (flags & GV_LIST_SORT) && !names.empty() ? SortedLines(names, L"\t") : names;
  list->m_nLength = 0;
  if ((flags & GV_LIST_KINDS) == 0 || ordered.empty()) {
    list->Add(ordered.c_str(), static_cast<long>(ordered.size()));
    return 1;
  }
  size_t start = 0;
  bool first = true;
  // Runs one table query per database. For "a", TAB, "b" the first cut ends at 1 and the next
  // starts at 2; the second finds no TAB, ends at the size 3, and the test at the bottom stops the
  // loop.
  while (start <= ordered.size()) {
    size_t end = ordered.find(L'\t', start);
    if (end == std::wstring::npos) end = ordered.size();
    const std::wstring database = ordered.substr(start, end - start);
    start = end + 1;
    CTStringConcatAW tableQuery(-2, connection->nGetConnectionCodePage());
    if (!_bGetDatabaseTableListQuery(&tableQuery, database.c_str(), connection, flags)) return 0;
    CXYStringConcat<wchar_t> tables(1024);
    // The sort flag reorders only the database names; the tables of each keep the order of the
    // query. A failure here leaves the lines of the earlier databases in the list.
    if (!_bGetList(&tables, connection, tableQuery.pszGetW(), 1, flags, L"\t")) return 0;
    if (!first) list->Add(kLineBreak);
    first = false;
    list->Add(database.c_str(), static_cast<long>(database.size()));
    // The TAB is written even when no table matches, so such a database gives its name followed by
    // a TAB.
    list->Add(L"\t");
    list->Add(tables.m_nLength > 0 ? tables.m_pszBuffer : L"", static_cast<long>(tables.m_nLength));
    if (end == ordered.size()) break;
  }
  return 1;
}

int CGVDriverSQL::bGetDatabaseList(CXYString<wchar_t>* list, CGVConnectionDescription* connection,
                                   unsigned int flags) {
  CXYStringConcat<wchar_t> text(1024);
  const int listed = _bGetDatabaseList(&text, connection, flags);
  *list = CXYString<wchar_t>(text.m_nLength > 0 ? text.m_pszBuffer : L"");
  // The text was handed over whatever the outcome, so on a zero result the list may be empty or
  // partial.
  return listed;
}
