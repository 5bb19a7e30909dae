/*
 * Gives both kinds of index their common means of reading: cached rows are loaded into one
 * reusable record value, and the column's value is taken from it as an item or as a memo. It also
 * supplies the column's original value, the statement's search, and the byte order of memos. The
 * work value is made on first use and shared by all row reads, so each read replaces the row read
 * before.
 */
#include "access/IndexItem.h"

#include <cstring>
#include <new>

#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"

CIndexItem::CIndexItem(CGVError* error, CGVRecordCache* cache, CGVColumn* column, CGVStatement* statement)
    : m_pclError(error), m_pclCache(cache), m_pclColumn(column), m_pclStatement(statement) {}

CIndexItem::~CIndexItem() {
  if (m_pclValue != nullptr) m_pclValue->nRelease();
}

// The index takes its own reference once, on creation, and the destructor releases it; callers
// borrow the pointer and must not release it. When memory runs out, the error is set and null
// returned, and the next call tries again.
CGVRecordValue* CIndexItem::_pclGetWorkValue() {
  if (m_pclValue == nullptr) {
    m_pclValue = new (std::nothrow) CGVRecordValue(m_pclError);
    if (m_pclValue == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return nullptr;
    }
    m_pclValue->AddRef();
  }
  return m_pclValue;
}

// Null and 0 are set first, so a NULL, untyped or empty value succeeds with them, and the address
// is asked for only when there are bytes.
BOOL CIndexItem::_bGetDataAdr(const unsigned char** data, size_t* length, const CAny* value) {
  *data = nullptr;
  *length = 0;
  if (value == nullptr || value->bIsNull() || value->nGetTypeCode() == 0) return TRUE;
  const CAny_Intern* intern = &value->m_clIntern;
  size_t size = 0;
  const void* address = nullptr;
  if (intern->nGetDataSize(&size) != ANY_OK) return FALSE;
  if (size == 0) return TRUE;
  if (intern->nGetDataAdr(&address) != ANY_OK) return FALSE;
  *data = static_cast<const unsigned char*>(address);
  *length = size;
  return TRUE;
}

CGVRecordValue* CIndexItem::_pclReadRow(int row) {
  CGVRecordValue* work = _pclGetWorkValue();
  // A negative row is refused before the cast, which would turn -1 into 4294967295.
  if (work == nullptr || row < 0 || !m_pclCache->bGetAt(work, static_cast<unsigned int>(row))) return nullptr;
  return work;
}

BOOL CIndexItem::_bGetRecordValue(CAny* value, int row) {
  CGVRecordValue* read = _pclReadRow(row);
  return read != nullptr && read->bGetMemoValue(value, m_pclColumn->nGetMemoIndice());
}

BOOL CIndexItem::_bGetItemValue(CAny* value, int row) {
  CGVRecordValue* read = _pclReadRow(row);
  return read != nullptr && read->bGetItemValue(value, m_pclColumn->piGetItemNoRef());
}

// An ordinary column holds its original value itself, while a memo's must come from the record's
// original record value; without a record or that value the call returns 0.
BOOL CIndexItem::_bGetOriginalValue(CAny* value) {
  if (!m_pclColumn->bIsMemo()) return m_pclColumn->bGetOriginalValue(value, 0);
  CGVRecord* record = m_pclColumn->pclGetRecordNoRef();
  CGVRecordValue* original = record != nullptr ? record->pclGetOriginalRecordValue() : nullptr;
  return original != nullptr && original->bGetMemoValue(value, m_pclColumn->nGetMemoIndice());
}

int CIndexItem::g_nCompareMemo(const unsigned char* a, size_t lengthA, const unsigned char* b,
                               size_t lengthB) {
  // Empty values are settled before memcmp, because their data pointer may be null. Two empty
  // values are equal.
  if (lengthA == 0 || lengthB == 0) return lengthA == lengthB ? 0 : (lengthA == 0 ? -1 : 1);
  // Only the shared length is compared, and the lengths decide a tie: "ab" comes before "abc", yet
  // "b" comes after "abc".
  const int order = std::memcmp(a, b, lengthA < lengthB ? lengthA : lengthB);
  if (order != 0) return order < 0 ? -1 : 1;
  if (lengthA == lengthB) return 0;
  return lengthA < lengthB ? -1 : 1;
}

BOOL CIndexItem::_bCompareValues(int* result, int row, const unsigned char* bytes, size_t length) {
  CAny value;
  const unsigned char* data;
  size_t size;
  // On failure *result is left unset, so callers must test the return value before using it.
  if (!_bGetRecordValue(&value, row) || !_bGetDataAdr(&data, &size, &value)) return FALSE;
  *result = g_nCompareMemo(data, size, bytes, length);
  return TRUE;
}

unsigned short CIndexItem::_eGetTypeKS() const { return m_pclColumn->eGetKSType(); }

// The statement's user search (its last search of the browse item) when it
// holds one; first and last moves start from its value.
const CGVUserSearch* CIndexItem::_pclGetUserSearch() const {
  if (m_pclStatement == nullptr) return nullptr;
  const CGVUserSearch& search = m_pclStatement->GetUserSearch();
  // A search without an item counts as none, and first and last moves then start from the ends of
  // the index.
  return search.piGetItemNoRef() != nullptr ? &search : nullptr;
}
