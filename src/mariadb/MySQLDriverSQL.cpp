/*
 * Answers the host's catalogue requests for column types, columns, tables and databases. Server
 * version decides the route: above major version 4 the generic INFORMATION_SCHEMA queries of the
 * base class serve tables and databases, while older servers get SHOW statements. Names pass
 * through the connection's formatting before they enter a statement, and a name that cannot be
 * formatted ends the call with 0. Lists come back as text with CR LF between lines, which the
 * table list may then rework into detail rows and sort.
 */
#include "mariadb/MySQLDriverSQL.h"

#include <cwchar>
#include <new>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/HostEntryGuard.h"
#include "hostvalues/Any.h"
#include "mariadb/MySQLStatementSQL.h"
#include "runtime/TStringArray.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/XYString.h"

namespace {

// The server's column types with the host's SQL column type codes.
constexpr wchar_t kColumnTypes[] =
    L"bit\t1\r\n"
    L"tinyint\t2\r\n"
    L"tinyint unsigned\t2\r\n"
    L"smallint\t13\r\n"
    L"smallint unsigned\t13\r\n"
    L"mediumint\t12\r\n"
    L"mediumint unsigned\t12\r\n"
    L"integer\t12\r\n"
    L"integer unsigned\t12\r\n"
    L"int\t12\r\n"
    L"int unsigned\t12\r\n"
    L"bigint\t3\r\n"
    L"bigint unsigned\t3\r\n"
    L"numeric\t10\r\n"
    L"decimal\t11\r\n"
    L"real\t15\r\n"
    L"float\t15\r\n"
    L"double\t16\r\n"
    L"char\t9\r\n"
    L"varchar\t20\r\n"
    L"long varchar\t7\r\n"
    L"text\t7\r\n"
    L"mediumtext\t7\r\n"
    L"tinyblob\t4\r\n"
    L"mediumblob\t4\r\n"
    L"blob\t4\r\n"
    L"longblob\t4\r\n"
    L"long varbinary\t4\r\n"
    L"enum\t20\r\n"
    L"set\t20\r\n"
    L"year\t13\r\n"
    L"date\t17\r\n"
    L"time\t18\r\n"
    L"datetime\t19\r\n"
    L"timestamp\t19";

// Servers above version 4 have INFORMATION_SCHEMA.
bool HasInformationSchema(const CGVConnectionDescription* connection) { return connection->nGetServerMajor() > 4; }

}  // namespace

const wchar_t* CMySQLDriverSQL::g_pszColumnTypeList() { return kColumnTypes; }

// The list is a constant, so neither the connection number nor the flags affect it and no server
// is contacted.
int CMySQLDriverSQL::bGetColumnTypeList(CAny* list, int, unsigned int) {
  return g_HostEntry(this, 0, [&]() -> int {
    if (!_bGiven(list)) return 0;
    // The length leaves out the terminating null that std::size counts.
    g_SetText(list, KSTYPE_DSTRW, kColumnTypes, std::size(kColumnTypes) - 1);
    return 1;
  });
}

CGVStatementSQL* CMySQLDriverSQL::pclAllocStatementSQL(CGVConnectionDescription* connection, CGVError* error) {
  return new (std::nothrow) CMySQLStatementSQL(connection, error);
}

int CMySQLDriverSQL::bGetColumnList(CAny* list, CGVConnectionDescription* connection, const wchar_t* table,
                                    unsigned int flags) {
  CTString name;
  if (!connection->bFormatTableName(pclGetError(), table, &name)) return 0;
  const CTString query(L"SHOW COLUMNS FROM ", name.pszGet(), nullptr);
  return _bGetList(list, connection, query.pszGet(), 1, flags);
}

int CMySQLDriverSQL::bGetTableList(CAny* list, CGVConnectionDescription* connection, const wchar_t* filter,
                                   unsigned int flags) {
  // A failed generic list does not end the call: control falls through to SHOW TABLES, so a newer
  // server can reach the code below too.
  if (HasInformationSchema(connection) && CGVDriverSQL::bGetTableList(list, connection, filter, flags)) return 1;
  // The SHOW form lists base tables only, so a request without that flag succeeds with an empty
  // list rather than an error.
  if ((flags & GV_LIST_BASETABLE) == 0) {
    g_SetText(list, KSTYPE_DSTRW, L"", 0);
    return 1;
  }
  // The host's filter is a pattern of table names, sent as a literal.
  std::wstring query = L"SHOW TABLES";
  if (filter != nullptr && filter[0] != 0) {
    CTString literal;
    // Formatting the filter as a literal keeps a quote in it from ending the LIKE pattern early.
    if (!_bFormatLiteral(connection, filter, &literal)) return 0;
    query += L" LIKE ";
    query += literal.pszGet();
  }
  const int listed = _bGetList(list, connection, query.c_str(), 1, flags);
  if (!listed) return listed;
  CXYString<wchar_t> names;
  // A result of 100 or more counts as a failed conversion: the list stays as _bGetList filled it,
  // without details or sorting.
  if (list->__nFillString(&names, nullptr) >= 100) return listed;
  std::wstring text = names.pszGet();
  // Each line becomes table, database, owner and the word TABLE, separated by tabs. With default
  // database "shop", "orders" gives "orders", "shop", an empty owner and "TABLE"; "a.orders" gives
  // owner "a". A null default database is written as empty text.
  if (flags & GV_LIST_DETAILS) {
    const wchar_t* database = connection->pszGetDefaultDataBase();
    std::wstring rows;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
      size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      const std::wstring line = text.substr(start, end - start);
      const size_t dot = line.find(L'.');
      const std::wstring owner = dot == std::wstring::npos ? L"" : line.substr(0, dot);
      const std::wstring table = dot == std::wstring::npos ? line : line.substr(dot + 1);
      if (!rows.empty()) rows += L"\r\n";
      rows += table + L'\t' + (database != nullptr ? database : L"") + L'\t' + owner + L"\tTABLE";
      // The last line has no separator after it; stepping past one would leave the text.
      if (end == text.size()) break;
      start = end + 2;
    }
    text = rows;
  }
  // Sorting comes after the detail rows are built, so whole rows move together. If the sort fails,
  // the unsorted text is still returned.
  if (flags & GV_LIST_SORT) {
    CTString sorted;
    if (CTStringArray::g_bTrieCroissantI(&sorted, text.c_str(), L"\r\n")) text = sorted.pszGet();
  }
  g_SetText(list, KSTYPE_DSTRW, text.c_str(), text.size());
  return listed;
}

int CMySQLDriverSQL::_bGetDatabaseListQuery(CTStringConcatAW* text, CGVConnectionDescription* connection,
                                            unsigned int flags) {
  if (HasInformationSchema(connection)) return CGVDriverSQL::_bGetDatabaseListQuery(text, connection, flags);
  static constexpr wchar_t kQuery[] = L"SHOW DATABASES";
  text->SetStrCte(kQuery, static_cast<long>(std::size(kQuery) - 1));
  return 1;
}

int CMySQLDriverSQL::_bGetDatabaseTableListQuery(CTStringConcatAW* text, const wchar_t* database,
                                                 CGVConnectionDescription* connection, unsigned int flags) {
  if (HasInformationSchema(connection))
    return CGVDriverSQL::_bGetDatabaseTableListQuery(text, database, connection, flags);
  CTString name;
  // The text is left untouched when the database name cannot be formatted.
  if (!connection->bFormatItemName(pclGetError(), database, &name)) return 0;
  const CTString query(L"SHOW TABLES FROM ", name.pszGet(), nullptr);
  text->SetStrCte(query.pszGet(), query.nTaille());
  return 1;
}
