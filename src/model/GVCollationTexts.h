// Texts compared by the server under a column's collation: what a statement
// writes to ask it (a collation's character set, a literal, a LIKE
// pattern), and the questions the driver asks of two texts: whether one
// begins with the other as the server's LIKE says (a found state), and
// whether they are one value by its `=` (a key's value written over).
//
// REQUIRES: the connection is not reading a streamed result of its own
// when a question is asked (a table's windows are stored before the found
// states of their rows are read); where the server gives no answer, the
// caller keeps its own rule.
#pragma once

#include <string>

class CGVConnectionDescription;
class CGVColumn;

// The character set a collation name belongs to (`utf8mb4` of
// `utf8mb4_general_ci`); empty for a name the driver does not write into
// a statement (anything but letters, digits and underscores).
std::wstring g_strCollationCharset(const std::wstring& collation);

// `text` as a string literal of the connection, appended to *out.
bool g_bAppendTextLiteral(CGVConnectionDescription* connection, const std::wstring& text, std::wstring* out);

// A LIKE pattern of `text` escaped by '!' (whatever the SQL mode makes of
// a backslash), with a % after it for a prefix.
std::wstring g_strLikePattern(const std::wstring& text, bool prefix);

// Whether `text` begins with `prefix` by the server's LIKE under
// `collation` (the column's connection asked); false when the server
// gives no answer (*answered false).
bool g_bServerTextBegins(CGVColumn* column, const std::wstring& collation, const std::wstring& text,
                         const std::wstring& prefix, bool* answered);

// Whether `one` and `other` are one value by the server's `=` under
// `collation` (another case or accent, trailing spaces under PAD SPACE),
// the column's connection asked; false when the server gives no answer
// (*answered false).
bool g_bServerTextsEqual(CGVColumn* column, const std::wstring& collation, const std::wstring& one,
                         const std::wstring& other, bool* answered);
