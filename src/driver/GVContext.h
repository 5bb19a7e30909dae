// The driver's side of one host data context.
//
// The driver keeps one per host context number in its context registry. A
// context holds the data accesses that the host's tables have opened in it,
// keyed by the host's data number, so that one table object serves several
// host contexts with separate current records, positions, filters and
// searches. It also holds the error object that all those data accesses
// report into, the default locking mode and the logical name that the next
// object opened in the context takes as its alias.
//
// Ownership: counted by CInterf. The registry of the driver holds one
// internal reference; the context holds one internal reference on its error
// object and one on each of its data accesses. Objects handed out carry one
// new internal reference for the caller.
//
// Concurrency: every operation on the data accesses holds the process-wide
// lock for its whole run.
#pragma once

#include <ov/IGVDriver.h>

#include <cstdint>

#include "driver/Interf.h"
#include "runtime/HashTableBounce.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVConnectionDescription;
class CGVDataAccess;
class CGVError;
class IGVContext;
class IGVDataSourceDescription;

// Data accesses are counted through their internal count; the two
// operations live with the context's data-access operations
// (GVContextDataAccess.cpp).
template <>
struct CRefTraits<CGVDataAccess> {
  static void AddRef(CGVDataAccess* dataAccess);
  static void Release(CGVDataAccess* dataAccess);
};

class CGVContext : public CInterf {
 public:
  // Takes a new error object from the current driver (none when there is no
  // current driver); context number -1, default mode 1, no next logical name.
  CGVContext();
  // Releases the error object and every data access still held.
  ~CGVContext() override;

  virtual int nGetVersion() { return 2; }
  virtual int nGetCompatSince() { return 2; }
  // A new data access from the current driver's factory, or null.
  virtual CGVDataAccess* _pclAllocDataAccess(IGVDataSourceDescription* description,
                                             CGVConnectionDescription* connection, CGVError* error);

  // ---- Data accesses, under the lock ----
  // The one registered under the host context's data number, or null.
  CGVDataAccess* pclFindDataAccess(IGVContext* context);
  // Found, else made with the context's error object and registered
  // (*created 1). Null, with the out-of-memory error on the context's error
  // object, when none can be made.
  CGVDataAccess* pclGetDataAccess(IGVContext* context, CGVConnectionDescription* connection,
                                  IGVDataSourceDescription* description, int* created);
  void _AddDataAccess(IGVContext* context, CGVDataAccess* dataAccess);
  // Registers with one reference and tells the data access its context.
  void __AddDataAccess(uint64_t dataNumber, CGVDataAccess* dataAccess);
  // Removes the entry of the host context's data number; the second
  // argument is not used.
  void RemoveDataAccess(IGVContext* context, CGVDataAccess* dataAccess);
  // Removes the entry that holds `dataAccess`, whatever its data number.
  void RemoveDataAccess(CGVDataAccess* dataAccess);
  // Closes each open data access, then removes it, from its table too.
  void CloseAllDataAccess();
  // Every data access whose logical name matches (ignoring case and
  // accents) takes the mode; the AND of their answers, 1 when none matches.
  // The mode becomes the default mode in every case.
  BOOL bZMode(const wchar_t* logicalName, _eGV_ZMODE mode);
  // The data access on the connection whose database table name (or alias
  // name) equals `name` (ignoring case and accents), borrowed; null when
  // none.
  CGVDataAccess* pclFindDataAccessByDBTableName(CGVConnectionDescription* connection, const wchar_t* name);
  CGVDataAccess* pclFindDataAccessByAliasName(CGVConnectionDescription* connection, const wchar_t* name);
  DWORD dwGetNumDataAccess() const { return m_clDataAccesses.dwGetNumElement(); }

  // ---- Settings ----
  void _SetDefaultMode(_eGV_ZMODE mode) { m_eDefaultMode = mode; }
  _eGV_ZMODE eGetDefaultMode() const { return m_eDefaultMode; }
  uint64_t dwGetContextID() const { return m_dwContextID; }
  void SetContextID(uint64_t number) { m_dwContextID = number; }
  const wchar_t* pszGetNextLogicalName() const { return m_csNextLogicalName.pszGet(); }
  void SetNextLogicalName(const wchar_t* name) { m_csNextLogicalName.Set(name); }
  // Borrowed; the context keeps its reference.
  CGVError* pclGetError() const { return m_pclError; }

 private:
  CGVError* m_pclError = nullptr;
  uint64_t m_dwContextID = UINT64_MAX;
  _eGV_ZMODE m_eDefaultMode = static_cast<_eGV_ZMODE>(1);
  CTString m_csNextLogicalName;
  CGVRefHashTable<uint64_t, CGVDataAccess*> m_clDataAccesses;
};
