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
#include "runtime/TStringConcat.h"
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

namespace {

// The pattern of `text` (`length` characters, NULs inside it kept: they are
// no LIKE character) appended to `pattern`: each run between NULs has its
// quotes purged and is escaped (`escapeRun` writes the run's escaped form
// into a buffer of twice its length and one). False when memory runs out.
template <typename T, typename EscapeRun>
bool AppendPreparedPattern(CXYStringConcat<T>* pattern, const T* text, size_t length, EscapeRun escapeRun) {
  const auto append = [pattern](const T* units, size_t n) {
    const size_t before = pattern->m_nLength;
    pattern->Add(units, static_cast<long>(n));
    return pattern->m_nLength == before + n;
  };
  return g_bForEachRunBetweenNuls(
      text, length,
      [&](const T* run) {
        size_t n = 0;
        while (run[n] != 0) ++n;
        if (n == 0) return true;
        T* work = static_cast<T*>(XMALLOC_pNew_((3 * n + 3) * sizeof(T)));
        if (work == nullptr) return false;
        // The run, then room for its escaped form after it.
        std::memcpy(work, run, (n + 1) * sizeof(T));
        PurgeQuote(work, TRUE);
        T* escaped = work + n + 1;
        escapeRun(work, escaped);
        size_t written = 0;
        while (escaped[written] != 0) ++written;
        const bool added = append(escaped, written);
        XMALLOC_Del_(work);
        return added;
      },
      [&]() {
        const T nul = 0;
        return append(&nul, 1);
      });
}

}  // namespace

int bPrepareLikeValue(CAny* value, wchar_t escape, UINT codePage, CGVError* error, BOOL* wide) {
  if (!bLikeEscapeAllowed(escape, codePage)) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  if (escape == 0) escape = kDefaultLikeEscape;
  uint8_t type = value->nGetTypeCode();
  // The whole text, NULs inside it included: a pattern is never cut at one.
  if (IsWideText(type)) {
    *wide = TRUE;
    CXYString<wchar_t> text;
    if (value->__nFillString(&text, nullptr) >= 100) {
      ReportLikeEscapeRefused(error);
      return 0;
    }
    const size_t length = text.pszGet() != nullptr ? static_cast<size_t>(text.nGetLongueur()) : 0;
    if (length == 0) return 1;
    CXYStringConcat<wchar_t> pattern(2 * length + 2);
    if (!AppendPreparedPattern(&pattern, text.pszGet(), length, [escape](const wchar_t* run, wchar_t* out) {
          Escape(run, out, kLikeValueFlags, L'\'', escape);
        })) {
      ReportNoMemory(error);
      return 0;
    }
    value->__SetType(KSTYPE_DSTRW, 0);
    value->m_clIntern.SetValue(pattern.m_pszBuffer, static_cast<intptr_t>(pattern.m_nLength * sizeof(wchar_t)));
    return 1;
  }
  *wide = FALSE;
  char narrowEscape = 0;
  NarrowEscape(escape, codePage, &narrowEscape);
  if (!IsAnsiText(type) && value->__nCastTo(KSTYPE_DSTRA, nullptr, 0) >= 100) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  CXYString<char> text;
  if (value->__nFillString(&text, nullptr) >= 100) {
    ReportLikeEscapeRefused(error);
    return 0;
  }
  const size_t length = text.pszGet() != nullptr ? static_cast<size_t>(text.nGetLongueur()) : 0;
  if (length == 0) return 1;
  CXYStringConcat<char> pattern(2 * length + 2);
  if (!AppendPreparedPattern(&pattern, text.pszGet(), length, [narrowEscape](const char* run, char* out) {
        Escape(run, out, kLikeValueFlags, '\'', narrowEscape);
      })) {
    ReportNoMemory(error);
    return 0;
  }
  // A counted text only where a NUL needs it: the plain text form
  // otherwise.
  const bool holdsNul = std::memchr(pattern.m_pszBuffer, 0, pattern.m_nLength) != nullptr;
  value->__SetType(holdsNul ? KSTYPE_DSTRA : KSTYPE_PSTRA, 0);
  if (holdsNul) {
    value->m_clIntern.SetValue(pattern.m_pszBuffer, static_cast<intptr_t>(pattern.m_nLength));
  } else {
    value->m_clIntern.SetValue(pattern.m_pszBuffer);
  }
  return 1;
}

void GetLikeEscapeClause(CTString* clause, std::wstring_view pattern, wchar_t escape,
                         const wchar_t* textAfterParameter) {
  clause->Vide();
  if (escape == 0) escape = kDefaultLikeEscape;
  if (pattern.find(escape) == std::wstring_view::npos) return;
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

void GetLikeEscapeClause(CTString* clause, const wchar_t* pattern, wchar_t escape,
                         const wchar_t* textAfterParameter) {
  GetLikeEscapeClause(clause, pattern != nullptr ? std::wstring_view(pattern) : std::wstring_view(), escape,
                      textAfterParameter);
}
