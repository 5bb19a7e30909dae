/*
 * Runs one SQL text through a data source description and data access made just for it, then reads
 * the resulting statement row by row. The static factory builds the object and has _bRun execute
 * the text; an object that fails there is deleted at once, so a caller only receives one whose
 * query ran. Values can be fetched raw, or as text through bFetch and the current record's
 * columns, which bFetchAll repeats over the rows. s_bDoInternalParse wraps the whole sequence for
 * callers that want only the text.
 */
#include "access/GVInternalParse.h"

#include <new>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"

namespace {

// The name under which the driver's own queries run.
constexpr const wchar_t* kInternalName = L"$OVInternal";

}  // namespace

CGVInternalParse::CGVInternalParse(CGVError* error, CGVConnectionDescription* connection)
    : m_pclError(error), m_pclConnection(connection) {}

// Also cleans up after a _bRun that stopped halfway, hence the null tests. The statement goes
// before the data access that produced it.
CGVInternalParse::~CGVInternalParse() {
  if (m_pclStatement != nullptr) m_pclStatement->nRelease();
  m_pclStatement = nullptr;
  if (m_pclDataAccess != nullptr) m_pclDataAccess->nRelease();
  m_pclDataAccess = nullptr;
}

DWORD CGVInternalParse::dwRelease() { return COVUnknown::dwRelease(); }

CGVInternalParse* CGVInternalParse::s_pclGetGVInternalParse(const wchar_t* text, CGVError* error,
                                                            CGVConnectionDescription* connection) {
  // These refusals leave no message; with a null `error` there would be nowhere to put one.
  if (s_pclDriver == nullptr || connection == nullptr || error == nullptr) return nullptr;
  auto* query = new (std::nothrow) CGVInternalParse(error, connection);
  if (query == nullptr) {
    CGVDriver::g_SetErrorNoMemory(error);
    return nullptr;
  }
  if (!query->_bRun(text)) {
    // Nobody has counted the object yet, so it is deleted directly rather than released.
    delete query;
    return nullptr;
  }
  // Handed out with a count of 0: the caller takes its reference.
  return query;
}

BOOL CGVInternalParse::_bRun(const wchar_t* text) {
  CGVDataSourceDescription* description = s_pclDriver->pclAllocDataSourceDescription(m_pclConnection, m_pclError);
  if (description == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  // Holds the description through the naming and the making of the data access; the local
  // reference is given back right after, whether or not that succeeded.
  description->AddRef();
  description->SetLogicalName(kInternalName);
  description->SetDBName(kInternalName);
  m_pclDataAccess = s_pclDriver->pclAllocDataAccess(description, m_pclConnection, m_pclError);
  description->nRelease();
  if (m_pclDataAccess == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  m_pclDataAccess->AddRef();
  // Nothing is undone here on failure: the factory deletes the object, and its destructor releases
  // the data access.
  if (!m_pclDataAccess->bExecuteQueryInternal(&m_pclStatement, kInternalName, text)) return FALSE;
  m_pclStatement->EnableCache(0);
  return TRUE;
}

// Answers 0 without a statement or current record, so a loop over the columns simply does not run.
int CGVInternalParse::nGetColumnNbr() const {
  CGVRecord* record = m_pclStatement != nullptr ? m_pclStatement->pclGetCurrentRecordNoRef() : nullptr;
  return record != nullptr ? record->nGetColumnCount() : 0;
}

CGVColumn* CGVInternalParse::pclGetColumnNoRef(const wchar_t* name) const {
  CGVRecord* record = m_pclStatement != nullptr ? m_pclStatement->pclGetCurrentRecordNoRef() : nullptr;
  return record != nullptr ? record->pclGetColumnNoRef(name) : nullptr;
}

CGVColumn* CGVInternalParse::pclGetColumnNoRef(int i) const {
  // No null tests are needed while the index is in range: a count above 0 already proves that the
  // statement and its record exist.
  return m_pclStatement->pclGetCurrentRecordNoRef()->pclGetColumnNoRef(i);
}

BOOL CGVInternalParse::bFetch(eGV_PARSEDIRECTION direction, int* outOfRange) {
  if (m_pclStatement == nullptr) {
    if (outOfRange != nullptr) *outOfRange = 1;
    return TRUE;
  }
  const BOOL done = m_pclStatement->bFetch(direction, 1, 1);
  // Written only when the fetch succeeded; after a failure the caller's variable keeps its value,
  // which is why callers here start it at 1.
  if (done && outOfRange != nullptr) m_pclStatement->ZEndehors(outOfRange);
  return done;
}

BOOL CGVInternalParse::bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CAny* values, int n) {
  if (m_pclStatement == nullptr) return FALSE;
  return m_pclStatement->bFetchData(direction, outOfRange, values, n);
}

BOOL CGVInternalParse::bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CXYStringConcat<wchar_t>* out,
                                  const wchar_t* columnSeparator, const wchar_t* rowSeparator) {
  // A local flag is used because `outOfRange` may be null while the test below still needs the
  // answer.
  int outside = 1;
  const BOOL done = bFetch(direction, &outside);
  if (outOfRange != nullptr) *outOfRange = outside;
  if (!done || outside) return done;
  // Text already in `out` before the first row also counts, and gets a separator after it.
  if (out->m_nLength != 0 && rowSeparator != nullptr) out->Add(rowSeparator);
  for (int i = 0; i < nGetColumnNbr(); ++i) {
    // The separator goes in before the value is read, so a value that gives no text still keeps
    // its place: 7, no text and 9 with a comma become 7,,9.
    if (i > 0 && columnSeparator != nullptr) out->Add(columnSeparator);
    CAny value;
    if (!pclGetColumnNoRef(i)->bGetCurrentValue(&value, 0)) break;
    const wchar_t* text = nullptr;
    // A result of 100 or more from either cast leaves the value out.
    if (value.__nCastTo(KSTYPE_PSTRW, nullptr, 0) < 100 && value.__nCastToString(&text, nullptr) < 100 &&
        text != nullptr)
      out->Add(text);
  }
  return TRUE;
}

BOOL CGVInternalParse::bFetchAll(CXYStringConcat<wchar_t>* out, const wchar_t* columnSeparator,
                                 const wchar_t* rowSeparator) {
  if (m_pclStatement == nullptr) return FALSE;
  int outside = 1;
  // The fetch in the condition does all the work: for two rows it runs three times, FIRST, NEXT
  // and NEXT, and the last lands outside and appends nothing.
  for (eGV_PARSEDIRECTION direction = GV_PARSE_FIRST;
       bFetchData(direction, &outside, out, columnSeparator, rowSeparator) && !outside; direction = GV_PARSE_NEXT) {
  }
  return TRUE;
}

BOOL CGVInternalParse::bReExecute() {
  // Runs the statement already prepared again, keeping the same data access.
  return m_pclStatement != nullptr && m_pclStatement->bExecutePreparedQuery(0x110000, 1);
}

BOOL CGVInternalParse::s_bDoInternalParse(const wchar_t* text, CGVError* error, CGVConnectionDescription* connection,
                                          CXYStringConcat<wchar_t>* out, const wchar_t* columnSeparator,
                                          const wchar_t* rowSeparator) {
  CGVInternalParse* query = s_pclGetGVInternalParse(text, error, connection);
  if (query == nullptr) return FALSE;
  // Raises the count from 0 to 1, so that the release below destroys the query.
  query->AddRef();
  query->bFetchAll(out, columnSeparator, rowSeparator);
  query->dwRelease();
  return TRUE;
}
