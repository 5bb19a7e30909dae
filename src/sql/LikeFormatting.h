// How a LIKE pattern value is made ready for its literal, and the ESCAPE
// clause that follows it: the steps of the command builder's LIKE
// formatting that do not depend on the command itself.
//
// A pattern keeps its own wildcards and escapes (%, _, E%, E_, EE); any
// other escape character is doubled so that it stands for itself, and
// quotes that were doubled or backslash-escaped in the value are reduced to
// one quote, which the connection's literal then writes safely.
#pragma once

#include <string_view>

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVError;

// The escape character of a LIKE pattern when the host names none.
constexpr wchar_t kDefaultLikeEscape = L'\\';

// Whether the host's LIKE escape character may be used: 0 (none: the
// default) or one character that is not a quote, a NUL, a surrogate half or,
// on an 8-bit code page, a character the code page cannot hold in one byte.
BOOL bLikeEscapeAllowed(wchar_t escape, UINT codePage);

// Reports a refused escape character: user error 44 at 10.20, type 0.
void ReportLikeEscapeRefused(CGVError* error);

// Makes a LIKE pattern value ready for its literal, in place: a wide text
// (host types 16, 20, 81, 110) is escaped as wide text and becomes host
// type 16; any other value is read as 8-bit text (cast to host type 19 when
// it is not one) and becomes host type 18 (19 when it holds a NUL). The
// whole text is read: NULs inside it stay (they are no LIKE character).
// An empty text is left as it is.
// `escape` 0 stands for the default. *wide tells which of the two forms the
// value took. 0 on failure: a refused escape character or a value that
// cannot be read as text (user error on `error`), or no memory.
int bPrepareLikeValue(CAny* value, wchar_t escape, UINT codePage, CGVError* error, BOOL* wide);

// The ESCAPE clause that follows a LIKE literal, into `clause` (emptied
// first): nothing when the escape character does not occur in the pattern
// (the value prepared above, whole, not its SQL literal, which may be
// written in hexadecimal) or when the text after the parameter already starts with
// ESCAPE (any case); " ESCAPE X'5C'" for the backslash, which then escapes
// in every SQL mode and character set (the server's default escape does
// not: NO_BACKSLASH_ESCAPES drops it on single-byte character sets); else
// " ESCAPE '" E "'". REQUIRES: bLikeEscapeAllowed.
void GetLikeEscapeClause(CTString* clause, std::wstring_view pattern, wchar_t escape,
                         const wchar_t* textAfterParameter);
// The same for a terminated pattern (null: none).
void GetLikeEscapeClause(CTString* clause, const wchar_t* pattern, wchar_t escape,
                         const wchar_t* textAfterParameter);
