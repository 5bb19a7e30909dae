// How the MariaDB connection writes a text or binary value as an SQL
// literal, so that no value can ever end its literal early or change the
// text around it, whatever the session's SQL mode (NO_BACKSLASH_ESCAPES or
// not) and character set:
//   - binary data is written in hexadecimal, X'...' (the empty value '');
//   - a text without a backslash is written between single quotes with
//     every single quote doubled: the only form that reads the same in
//     every SQL mode;
//   - a text with a backslash (which one mode reads as an escape and the
//     other as itself) or a NUL, or a text in another character set than
//     the session's, is written in hexadecimal with its character set
//     named: _utf8mb4 X'...' (or the connection's own character set).
// The texts are in the character set they name already (1252 or UTF-8:
// neither has a multi-byte character that contains a quote or backslash
// byte). The value read back by the server is the value given, byte for
// byte, NULs included.
#pragma once

#include <cstddef>
#include <string>

// Appends the literal of `size` bytes of binary data to `out`.
void MySQLAppendBinaryLiteral(std::string* out, const unsigned char* data, size_t size);
// Appends the literal of `size` bytes of text in the character set that
// `introducer` names ("_utf8mb4", "_utf8" or "_latin1"). `hexadecimal`: in
// the hexadecimal form whatever the text holds (for a text in a character
// set other than the session's, which a quoted literal would not name).
void MySQLAppendTextLiteral(std::string* out, const char* text, size_t size, const char* introducer,
                            bool hexadecimal = false);
