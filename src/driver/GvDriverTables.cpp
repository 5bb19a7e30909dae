// The table registry of the driver.
//
// TO BE COMPLETED with the table class: until it exists the table factory
// makes no table, so the registry stays empty and these bodies only answer
// as an empty registry does. What each still lacks is said where it belongs.
#include <cstdlib>

#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"

// No table can exist yet, so nothing can count one; reaching here means a
// table was made without its class's counting.
void CRefTraits<CGVTable>::AddRef(CGVTable*) { std::abort(); }
void CRefTraits<CGVTable>::Release(CGVTable*) { std::abort(); }

CGVTable* CGVDriver::_pclFindTable(const wchar_t* key) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  return m_clTables.pclFindRef(key);
}

// TO BE COMPLETED: the key from the description's database table name and
// the connection's identification (bBuildTableIdentification).
CGVTable* CGVDriver::_pclFindTable(IGVDataSourceDescription*, CGVConnectionDescription*, CTString*) {
  return nullptr;
}

// TO BE COMPLETED: registered under the table's own identification.
void CGVDriver::_AddTable(CGVTable*) {}

CGVTable* CGVDriver::_pclAddTable(const wchar_t* key, IGVDataSourceDescription* description,
                                  CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CGVTable* table = _pclAllocTable(key, description, connection, m_pclError);
  if (table != nullptr) _AddTable(table);
  return table;
}

CGVTable* CGVDriver::_pclGetTable(IGVDataSourceDescription* description, CGVConnectionDescription* connection) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CTString key;
  CGVTable* table = _pclFindTable(description, connection, &key);
  return table != nullptr ? table : _pclAddTable(key.pszGet(), description, connection);
}

// TO BE COMPLETED: a found table is closed first when asked (bZFerme).
CGVTable* CGVDriver::_pclGetQuery(IGVContext* context, const wchar_t* query, CGVConnectionDescription* connection,
                                  int, int create) {
  CRecursiveLockGuard lock(m_gstDriverCriticalSection);
  CTString key;
  bBuildQueryIdentification(&key, query, connection->pszGetIdentification(), context);
  CGVTable* table = _pclFindTable(key.pszGet());
  if (table != nullptr || !create) return table;
  return _pclAllocTable(key.pszGet(), nullptr, connection, m_pclError);
}

int CGVDriver::_bReleaseTable(CGVTable*) { return 0; }
int CGVDriver::_bReleaseTable(IGVContext*, CGVTable*) { return 0; }
int CGVDriver::nReleaseTable(CGVTable*) { return 0; }
void CGVDriver::_SetTransactionTermined(CGVConnectionDescription*) {}
CGVTable* CGVDriver::pclEnumTableByConnection(unsigned int*, CGVConnectionDescription*) { return nullptr; }
void CGVDriver::CancelRecordLock(IGVConnectionDescription*, CGVTransaction*) {}

void CGVDriver::_TermTables() {
  unsigned cursor = 0;
  void* value;
  void* key;
  while (m_clTables.bParseTable(&cursor, 1, &value, &key)) {
    CContainerMemory::Del(key);
    CRefStringHashTable<CGVTable*>::_Release(static_cast<CGVTable*>(value));
  }
  m_clTables.ForgetLastFound();
}
