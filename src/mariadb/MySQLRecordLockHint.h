// Which record-lock hints ("OV RECORD LOCK") a MariaDB connection writes.
//
// The hint is written after a table name in FROM, so it must be a form the
// server takes there: one or more index hints separated by commas,
//   {USE | IGNORE | FORCE} {INDEX | KEY} [FOR {JOIN | ORDER BY | GROUP BY}] (names)
// where the names are plain identifiers or backquoted ones (a doubled
// backquote stands for one), separated by commas (USE may have none). Any
// other text, whatever it would do to the statement, is refused when the
// connection opens.
#pragma once

#include "runtime/WinTypes.h"

// True for an empty hint and for the forms above (words in any case).
BOOL bMySQLRecordLockHintAllowed(const wchar_t* hint);
