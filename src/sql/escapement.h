// Small character services of the SQL text layer.
#pragma once

#include "runtime/WinTypes.h"

// 1 for the white space that separates SQL words (tab, line feed, carriage
// return, space), else 0.
BOOL s_bEspaceSQL(wchar_t c);

// Removes the backslash escapes of `text` in place: each backslash is
// dropped and the character after it kept as it stands, a backslash
// included. A backslash that ends the text is dropped. Null does nothing.
void PurgeEscapeBackSlash(wchar_t* text);
