// The complete cache of one data access: every row of one statement's
// result, held in memory so that the data access's other statements browse
// those rows in their own item's order without asking the server again.
//
// The data access sets the statement whose result fills the cache (the
// filling statement); that statement's record cache is switched on and
// fills as it fetches. On first demand (pclGetFullCache) the filling
// statement fetches its remaining rows, the cache keeps its record cache
// (the complete cache) and lets the statement go. A statement that browses
// the cache in another order asks for an index of the complete cache by its
// item's column (pclGetCacheIndex).
//
// Life: created empty by the data access (_AllocTableCache); freed by it on
// the host's request, when the filling statement closes, when a new table
// cache replaces it, or when it no longer fits the browse. Every statement's
// index is dropped before the cache is released; the complete cache itself
// lives as long as a reference to it is held (the table cache, each index,
// each statement browsing it).
//
// References: one internal reference on the error object, on the filling
// statement while it is set and on the complete cache once held; the data
// access is not counted. Counted itself through COVUnknown (atomic): the
// data access holds one reference.
// Concurrency: none of its own; used by its data access and statements
// under the process-wide lock.
#pragma once

#include <cstdint>

#include "runtime/OVUnknown.h"
#include "runtime/WinTypes.h"
#include "sql/GVFilterSave.h"

class CGVColumn;
class CGVDataAccess;
class CGVError;
class CGVFilter;
class CGVRecordCache;
class CGVStatement;
class CGVTableCacheIndex;

class CGVTableCache : public COVUnknown {
 public:
  // Count 0, no filling statement, no complete cache, an empty filter save;
  // takes a reference on the error object.
  CGVTableCache(CGVError* error, CGVDataAccess* dataAccess);
  ~CGVTableCache() override;
  CGVTableCache(const CGVTableCache&) = delete;
  CGVTableCache& operator=(const CGVTableCache&) = delete;

  // Sets the filling statement when none is set (slot 3) and in every case
  // switches the statement's record cache on. Always 1.
  BOOL bSetStatementParse(CGVStatement* statement);
  // The complete cache, obtained on first demand: the filling statement
  // fetches its remaining rows and gives the data access's current record
  // back as it was, so that a browse on another statement stands where it
  // stood. Not counted for the caller. Null when it cannot be had; the
  // filling statement then stays set and the next call tries again.
  CGVRecordCache* pclGetFullCache();
  // The complete cache when already held, without obtaining it.
  CGVRecordCache* pclGetFullCacheNoRef() const { return m_pclFullCache; }
  // A new index of the complete cache by `column` for `statement`, count 0
  // (the caller takes its reference); null when there is no complete cache
  // or the index cannot be built (out of memory reported on the error).
  CGVTableCacheIndex* pclGetCacheIndex(CGVStatement* statement, CGVColumn* column);

  BOOL bIsStatementParse(const CGVStatement* statement) const;
  CGVStatement* pclGetStatementParseNoRef() const { return m_pclStatementParse; }
  // Whether `cache` is the complete cache, or before that the filling
  // statement's record cache.
  BOOL bIsRecordCache(const CGVRecordCache* cache) const;
  // No complete cache, or one without rows.
  BOOL bIsEmpty() const;
  // Neither a filling statement nor a complete cache.
  BOOL bInitDone() const;
  BOOL bFilterEquals(CGVFilter* filter) const;
  // The filling statement's answer while one is set, else 1.
  BOOL bCacheCompleted() const;
  // Row counts of the complete cache (obtained first); 0 when it cannot be
  // had. Active rows leave out the rows marked deleted.
  int64_t llGetRecordNbr();
  int64_t llGetRecordNbrActive();

 protected:
  // Keeps the statement (one reference) and its current filter.
  virtual BOOL _bSetStatementParse(CGVStatement* statement);  // 3

 private:
  CGVError* m_pclError;
  CGVDataAccess* m_pclDataAccess;
  CGVStatement* m_pclStatementParse = nullptr;
  CGVRecordCache* m_pclFullCache = nullptr;
  CGVFilterSave m_clFilterSave;
};
