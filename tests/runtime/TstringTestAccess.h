// What the owned-string tests read of a CTString besides its text.
#pragma once

#include <string>

#include "runtime/Tstring.h"

// A string without buffer answers the one static empty text.
inline bool HasBuffer(const CTString& s) { return s.pszGet() != CTString().pszGet(); }

inline std::wstring Text(const CTString& s) { return std::wstring(s.pszGet()); }
