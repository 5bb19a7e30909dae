/*
 * Reads the text of a column's declared type without a full parser: a name test, a length and a
 * scale, each found by scanning for parentheses and commas. The item-based questions first fetch
 * the text through g_pszDeclaredType, which turns an empty text into null, and g_bDeclaredAs
 * answers false for null, so a missing type needs no check of its own.
 */
#include "driver/GVDeclaredType.h"

#include <cwchar>
#include <cwctype>

#include <ov/IGVItemDescription.h>

const wchar_t* g_pszDeclaredType(IGVItemDescription* item) {
  const wchar_t* declared = item != nullptr ? item->pszGetDBType() : nullptr;
  return declared != nullptr && declared[0] != 0 ? declared : nullptr;
}

bool g_bDeclaredAs(const wchar_t* declared, const wchar_t* name) {
  if (declared == nullptr) return false;
  size_t i = 0;
  // Only `declared` is lowered, so `name` must be lower case already. A shorter `declared` fails
  // at its own terminator, before anything past it is read.
  for (; name[i] != 0; ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(declared[i]))) != name[i]) return false;
  return declared[i] == 0 || declared[i] == L'(' || declared[i] == L' ';
}

unsigned g_nDeclaredLength(const wchar_t* declared) {
  if (declared == nullptr) return 0;
  const wchar_t* open = std::wcschr(declared, L'(');
  if (open == nullptr) return 0;
  unsigned length = 0;
  const wchar_t* at = open + 1;
  // The bound stops the loop at nine significant digits, so the sum cannot overflow; a tenth digit
  // is then not a closing mark and gives 0.
  for (; *at >= L'0' && *at <= L'9' && length < 100000000u; ++at) length = length * 10 + static_cast<unsigned>(*at - L'0');
  return *at == L')' || *at == L',' ? length : 0;
}

int g_nDecimalScale(IGVItemDescription* item) {
  const wchar_t* declared = g_pszDeclaredType(item);
  if (!g_bDeclaredAs(declared, L"decimal") && !g_bDeclaredAs(declared, L"numeric") &&
      !g_bDeclaredAs(declared, L"dec") && !g_bDeclaredAs(declared, L"fixed"))
    return -1;
  const wchar_t* comma = std::wcschr(declared, L',');
  const wchar_t* close = std::wcschr(declared, L')');
  if (comma == nullptr || close == nullptr || close < comma) return 0;
  int scale = 0;
  const wchar_t* at = comma + 1;
  while (*at == L' ') ++at;
  const wchar_t* first = at;
  for (; *at >= L'0' && *at <= L'9' && scale < 1000; ++at) scale = scale * 10 + (*at - L'0');
  while (*at == L' ') ++at;
  // "decimal(10,)" has no digit and gives -1, while "decimal(10, 2)" skips the space and gives 2.
  return at != first && at == close ? scale : -1;
}

bool g_bDeclaredAsOwnBytes(const wchar_t* declared) {
  return g_bDeclaredAs(declared, L"inet6") || g_bDeclaredAs(declared, L"inet4") ||
         g_bDeclaredAs(declared, L"uuid");
}

bool g_bIsBitColumn(IGVItemDescription* item) { return g_bDeclaredAs(g_pszDeclaredType(item), L"bit"); }

unsigned g_nFixedBinaryWidth(IGVItemDescription* item) {
  const wchar_t* declared = g_pszDeclaredType(item);
  return g_bDeclaredAs(declared, L"binary") ? g_nDeclaredLength(declared) : 0;
}
