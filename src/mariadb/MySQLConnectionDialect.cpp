// The MariaDB dialect's answers: client field type names, Unicode
// collations, and the literals of texts and binaries.
#include <cstddef>

#include "mariadb/MySQLConnection.h"

namespace {

struct STFieldTypeName {
  int code;
  const wchar_t* name;
};

constexpr STFieldTypeName kFieldTypeNames[] = {
    {0, L"MYSQL_TYPE_DECIMAL"},       {1, L"MYSQL_TYPE_TINY"},        {2, L"MYSQL_TYPE_SHORT"},
    {3, L"MYSQL_TYPE_LONG"},          {4, L"MYSQL_TYPE_FLOAT"},       {5, L"MYSQL_TYPE_DOUBLE"},
    {6, L"MYSQL_TYPE_NULL"},          {7, L"MYSQL_TYPE_TIMESTAMP"},   {8, L"MYSQL_TYPE_LONGLONG"},
    {9, L"MYSQL_TYPE_INT24"},         {10, L"MYSQL_TYPE_DATE"},       {11, L"MYSQL_TYPE_TIME"},
    {12, L"MYSQL_TYPE_DATETIME"},     {13, L"MYSQL_TYPE_YEAR"},       {14, L"MYSQL_TYPE_NEWDATE"},
    {15, L"MYSQL_TYPE_VARCHAR"},      {16, L"MYSQL_TYPE_BIT"},        {246, L"MYSQL_TYPE_NEWDECIMAL"},
    {247, L"MYSQL_TYPE_ENUM"},        {248, L"MYSQL_TYPE_SET"},       {249, L"MYSQL_TYPE_TINY_BLOB"},
    {250, L"MYSQL_TYPE_MEDIUM_BLOB"}, {251, L"MYSQL_TYPE_LONG_BLOB"}, {252, L"MYSQL_TYPE_BLOB"},
    {253, L"MYSQL_TYPE_VAR_STRING"},  {254, L"MYSQL_TYPE_STRING"},
};

// The Unicode collations among the numbers 0 to 98; every number above 98
// is Unicode.
constexpr unsigned kUnicodeCollations[] = {12, 17, 33, 35, 45, 46, 54, 55, 56, 60, 61, 62, 76, 83, 90, 91};

}  // namespace

BOOL CMySQLConnection::bDBTypeToString(CTString* text, int code) const {
  for (const STFieldTypeName& entry : kFieldTypeNames) {
    if (entry.code == code) {
      *text = entry.name;
      return TRUE;
    }
  }
  *text = L"MYSQL_TYPE_NEWDECIMAL";
  return FALSE;
}

BOOL CMySQLConnection::bCharsetUnicode(unsigned id) {
  if (id > 98) return TRUE;
  for (unsigned collation : kUnicodeCollations)
    if (collation == id) return TRUE;
  return FALSE;
}
