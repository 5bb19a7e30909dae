#include "sql/LikeFormatting.h"

#include <ov/Windows1252.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "runtime/CrtCompat.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "runtime/xmalloc.h"
#include "sql/escapement.h"

namespace {

// The command's debug sites of this file.
constexpr int kSiteNoMemory = 6;
constexpr int kSiteEscapeRefused = 20;

// Only the escape rule of the LIKE parameter form (flag 3).
constexpr STEscapeFlags kLikeValueFlags{FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE};

bool IsWideText(uint8_t type) {
  return type == KSTYPE_DSTRW || type == 20 || type == KSTYPE_CARW || type == KSTYPE_PSTRW;
}

bool IsAnsiText(uint8_t type) {
  return type == KSTYPE_CARA || type == KSTYPE_PSTRA || type == KSTYPE_DSTRA || type == 21 || type == 22 ||
         type == 23 || type == 134;
}

// The escape character as one byte of the code page; false when it has none.
bool NarrowEscape(wchar_t escape, UINT codePage, char* narrow) {
  if (static_cast<uint32_t>(escape) < 0x80) {
    *narrow = static_cast<char>(escape);
    return true;
  }
  if (codePage == 1252) {
    uint8_t byte = 0;
    if (!ov::UnicodeToWindows1252(static_cast<uint32_t>(escape), byte)) return false;
    *narrow = static_cast<char>(byte);
    return true;
  }
  return false;
}

void ReportNoMemory(CGVError* error) {
  if (error != nullptr)
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassCommand, kSiteNoMemory, nullptr);
}

}  // namespace

BOOL bLikeEscapeAllowed(wchar_t escape, UINT codePage) {
  if (escape == 0) return TRUE;
  uint32_t c = static_cast<uint32_t>(escape);
  if (escape == L'\'' || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return FALSE;
  if (codePage != 65001 && codePage != static_cast<UINT>(-2)) {
    char narrow = 0;
    if (!NarrowEscape(escape, codePage, &narrow)) return FALSE;
  }
  return TRUE;
}

void ReportLikeEscapeRefused(CGVError* error) {
  if (error != nullptr) {
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorInvalidParameter, kDebugClassCommand, kSiteEscapeRefused,
                    nullptr);
  }
}

int bPrepareLikeValue(CAny* value, wchar_t escape, UINT codePage, CGVError* error, BOOL* wide) {
  if (!bLikeEscapeAllowed(escape, codePage)) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  if (escape == 0) escape = kDefaultLikeEscape;
  uint8_t type = value->nGetTypeCode();
  if (IsWideText(type)) {
    *wide = TRUE;
    const wchar_t* text = nullptr;
    if (value->__nCastToString(&text, nullptr) >= 100 || text == nullptr) {
      ReportLikeEscapeRefused(error);
      return 0;
    }
    if (*text == 0) return 1;
    CXYString<wchar_t> copy(text);
    if (copy.pszGetBuffer() == nullptr) {
      ReportNoMemory(error);
      return 0;
    }
    PurgeQuote(copy.pszGetBuffer(), TRUE);
    // Escaped straight into the value's text (at most twice as long).
    // (Quotes purged in pairs leave one of the two: never an empty text.)
    const size_t length = std::wcslen(copy.pszGet());
    CXYString<wchar_t> result;
    if (length == 0 || 2 * length + 2 > static_cast<size_t>(INT32_MAX) ||
        result.nSetLength(static_cast<int>(2 * length + 2)) != 0 || result.pszGetBuffer() == nullptr) {
      ReportNoMemory(error);
      return 0;
    }
    Escape(copy.pszGet(), result.pszGetBuffer(), kLikeValueFlags, L'\'', escape);
    result.SetUtilLength(static_cast<int>(std::wcslen(result.pszGetBuffer())));
    value->__SetType(KSTYPE_DSTRW, 0);
    value->m_clIntern.SetValue(&result);
    return 1;
  }
  *wide = FALSE;
  char narrowEscape = 0;
  NarrowEscape(escape, codePage, &narrowEscape);
  if (!IsAnsiText(type) && value->__nCastTo(KSTYPE_DSTRA, nullptr, 0) >= 100) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  const char* text = nullptr;
  if (value->__nCastToString(&text, nullptr) >= 100 || text == nullptr) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  if (*text == 0) return 1;
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(XMALLOC_pNew_(length + 1));
  if (copy == nullptr) {
    ReportNoMemory(error);
    return 0;
  }
  std::memcpy(copy, text, length + 1);
  PurgeQuote(copy, TRUE);
  char* escaped = pszEscape(copy, kLikeValueFlags, '\'', narrowEscape);
  XMALLOC_Del_(copy);
  if (escaped == nullptr) {
    ReportNoMemory(error);
    return 0;
  }
  value->__SetType(KSTYPE_PSTRA, 0);
  value->m_clIntern.SetValue(escaped);
  XMALLOC_Del_(escaped);
  return 1;
}

void GetLikeEscapeClause(CTString* clause, const wchar_t* pattern, wchar_t escape,
                         const wchar_t* textAfterParameter) {
  clause->Vide();
  if (escape == 0) escape = kDefaultLikeEscape;
  if (pattern == nullptr || std::wcschr(pattern, escape) == nullptr) return;
  if (textAfterParameter != nullptr) {
    const wchar_t* p = textAfterParameter;
    while (s_bEspaceSQL(*p)) ++p;
    if (::wcsncasecmp(p, L"ESCAPE", 6) == 0) return;
  }
  // The backslash is named in hexadecimal: between quotes one SQL mode reads
  // it as an escape of the closing quote, and the server's own default
  // escape is gone under NO_BACKSLASH_ESCAPES on single-byte character sets.
  if (escape == kDefaultLikeEscape) {
    clause->Set(L" ESCAPE X'5C'");
    return;
  }
  const wchar_t text[] = {L' ', L'E', L'S', L'C', L'A', L'P', L'E', L' ', L'\'', escape, L'\'', 0};
  clause->Set(text);
}
