// The few POSIX runtime calls that the shared sources make and that the
// Windows C runtime offers under other names: reentrant broken-down times,
// the UTC inverse of mktime, case-blind wide compares (ASCII letters, as the
// callers need), and the reentrant wide tokenizer. On Linux the system's own.
#pragma once

#include <ctime>
#include <cwchar>

#ifdef _WIN32
inline struct tm* gmtime_r(const time_t* t, struct tm* out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm* localtime_r(const time_t* t, struct tm* out) {
  return localtime_s(out, t) == 0 ? out : nullptr;
}
inline time_t timegm(struct tm* fields) { return _mkgmtime(fields); }
inline int wcscasecmp(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
inline int wcsncasecmp(const wchar_t* a, const wchar_t* b, size_t n) { return _wcsnicmp(a, b, n); }
#endif

// The reentrant wide tokenizer of the C standard (wcstok_s on Windows, whose
// wcstok has no state argument).
inline wchar_t* CrtWcsTok(wchar_t* text, const wchar_t* separators, wchar_t** state) {
#ifdef _WIN32
  return wcstok_s(text, separators, state);
#else
  return std::wcstok(text, separators, state);
#endif
}
