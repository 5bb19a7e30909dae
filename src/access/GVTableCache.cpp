/*
 * Gives a data access the complete row set of one statement, read as late as possible. It first
 * holds only the statement and a saved filter; the first call that needs all rows makes the
 * statement read the rest, then swaps the statement for the finished record cache. Counts and
 * indexes go through that step, while the state queries answer from whatever is held at the
 * moment.
 */
#include "access/GVTableCache.h"

#include <new>

#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "sql/GVFilter.h"

CGVTableCache::CGVTableCache(CGVError* error, CGVDataAccess* dataAccess)
    : m_pclError(error), m_pclDataAccess(dataAccess) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVTableCache::~CGVTableCache() {
  if (m_pclFullCache != nullptr) m_pclFullCache->nRelease();
  if (m_pclStatementParse != nullptr) m_pclStatementParse->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

BOOL CGVTableCache::bSetStatementParse(CGVStatement* statement) {
  if (statement == nullptr) return FALSE;
  // A statement already held is not replaced; the later one only gets its caching enabled.
  if (m_pclStatementParse == nullptr) _bSetStatementParse(statement);
  statement->EnableCache(1);
  return TRUE;
}

BOOL CGVTableCache::_bSetStatementParse(CGVStatement* statement) {
  // Referenced before the old one is released, so passing the statement already held cannot
  // destroy it.
  statement->AddRef();
  if (m_pclStatementParse != nullptr) m_pclStatementParse->nRelease();
  m_pclStatementParse = statement;
  CGVFilter* filter = statement->pclGetFilter();
  m_clFilterSave.SetFilter(filter);
  if (filter != nullptr) filter->nRelease();
  return TRUE;
}

CGVRecordCache* CGVTableCache::pclGetFullCache() {
  if (m_pclFullCache != nullptr) return m_pclFullCache;
  if (m_pclStatementParse == nullptr) return nullptr;
  // The reads below may free this table cache in the data access.
  AddRef();
  CGVStatement* filling = m_pclStatementParse;
  // This second reference keeps the statement alive once the member's own is dropped after a
  // successful fill. On failure the member stays set, so a later call tries again.
  filling->AddRef();
  // The statement reads its remaining rows and gives back the data
  // access's current record and its own place as they were, so that a
  // browse on another statement stands where it stood.
  CGVRecordCache* cache = filling->pclGetFullRecordCache();
  if (cache != nullptr) {
    cache->AddRef();
    m_pclFullCache = cache;
    m_pclStatementParse = nullptr;
    filling->nRelease();
  }
  filling->nRelease();
  // This may be the last reference, so only the local pointer is used afterwards.
  dwRelease();
  return cache;
}

CGVTableCacheIndex* CGVTableCache::pclGetCacheIndex(CGVStatement* statement, CGVColumn* column) {
  CGVRecordCache* cache = pclGetFullCache();
  if (cache == nullptr || column == nullptr) return nullptr;
  // The index is not stored here: each call builds a new one and hands it to the caller.
  CGVTableCacheIndex* index = new (std::nothrow) CGVTableCacheIndex(m_pclError, statement, cache, column);
  if (index == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  if (!index->bInit()) {
    delete index;
    return nullptr;
  }
  return index;
}

BOOL CGVTableCache::bIsStatementParse(const CGVStatement* statement) const {
  return statement != nullptr && statement == m_pclStatementParse;
}

BOOL CGVTableCache::bIsRecordCache(const CGVRecordCache* cache) const {
  if (cache == nullptr) return FALSE;
  if (m_pclFullCache != nullptr) return cache == m_pclFullCache;
  return m_pclStatementParse != nullptr && cache == m_pclStatementParse->pclGetRecordCacheNoRef();
}

// Starts no read, so it also answers TRUE while only a statement is held.
BOOL CGVTableCache::bIsEmpty() const { return m_pclFullCache == nullptr || m_pclFullCache->nGetRecordNbr() == 0; }

BOOL CGVTableCache::bInitDone() const { return m_pclStatementParse == nullptr && m_pclFullCache == nullptr; }

BOOL CGVTableCache::bFilterEquals(CGVFilter* filter) const { return m_clFilterSave.bFilterEquals(filter); }

BOOL CGVTableCache::bCacheCompleted() const {
  return m_pclStatementParse != nullptr ? m_pclStatementParse->bCacheCompleted() : TRUE;
}

int64_t CGVTableCache::llGetRecordNbr() {
  const CGVRecordCache* cache = pclGetFullCache();
  return cache != nullptr ? cache->nGetRecordNbr() : 0;
}

int64_t CGVTableCache::llGetRecordNbrActive() {
  const CGVRecordCache* cache = pclGetFullCache();
  // With 10 records of which 3 are deleted, this gives 7 where llGetRecordNbr gives 10.
  return cache != nullptr ? cache->nGetRecordNbr() - cache->nGetDeletedNbr() : 0;
}
