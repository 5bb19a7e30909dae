/*
 * Spares a table the parse; a query gets the base class's answer.
 */
#include "mariadb/MySQLDataAccess.h"

BOOL CMySQLDataAccess::bNbEnrNeedParse(int* needed, const wchar_t* item) {
  if (bSourceIsQuery()) return CGVDataAccess::bNbEnrNeedParse(needed, item);
  // A null `needed` still succeeds.
  if (needed != nullptr) *needed = 0;
  return TRUE;
}
