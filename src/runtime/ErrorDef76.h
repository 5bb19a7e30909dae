// This library's error-definition table: each user error id of the module
// with the number of its message, its detail id and its level (3, or 2 for
// the two milder errors). Searched from the first row; not sorted.
#pragma once

#include <cstddef>

#include "runtime/ModuleInfo.h"

inline constexpr size_t ERRORDEF76_COUNT = 91;

extern const STErrorDefinition gstErrorDef76[ERRORDEF76_COUNT];
