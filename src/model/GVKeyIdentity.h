// Whether a key tells every row of its table apart. The server keeps a
// UNIQUE key unique only among the rows where none of its parts is NULL:
// any number of rows may hold NULL in a part that can be NULL. A row's
// identity is therefore its primary key, else a unique key whose parts can
// never be NULL, else every column; a unique key with a part that can be
// NULL orders and bounds its rows, but never alone.
#pragma once

class IGVItemDescription;

// Whether a row's value of `key` (a column, or a composite key's parts)
// can be NULL. A composite key's own item carries no NULL rule: its parts
// decide. From interface version 9 an item's own constraint, before it no
// NULL for a primary key or an automatic identifier.
bool g_bKeyMayHoldNull(IGVItemDescription* key);

// Whether `key` is unique and no part of it can be NULL: the rows equal on
// it are one row.
bool g_bKeyIdentifiesRows(IGVItemDescription* key);
