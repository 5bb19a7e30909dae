// The statement's life, its constant answers and the operations still to be
// built.
#include "access/GVStatement.h"

#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>

#include <new>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatementSQL.h"
#include "access/GVTableCacheIndex.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordValue.h"
#include "runtime/UserErrors.h"
#include "sql/GVFilter.h"
#include "sql/GVPosition.h"
#include "sql/GVRecherche.h"

namespace {
// Empties the slot before it drops the reference, so code that runs during the release finds null
// there and not an object on its way out. An empty slot is left alone, which lets the destructor
// pass members that were never set.
template <class T>
void ReleaseRef(T** slot) {
  if (*slot != nullptr) {
    T* object = *slot;
    *slot = nullptr;
    CRefTraits<T>::Release(object);
  }
}
}  // namespace

// The data access is stored without a reference, since it owns the statement. Without one, only
// the error object is kept; without an error object, the description and record are set but no SQL
// statement is made yet.
CGVStatement::CGVStatement(CGVDataAccess* dataAccess, CGVError* error)
    : m_pclError(error), m_pclDataAccess(dataAccess) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclDataAccess == nullptr) return;
  SetDataSource(m_pclDataAccess->piGetDataSourceDescriptionNoRef());
  SetCurrentRecord(m_pclDataAccess->pclGetCurrentRecordNoRef());
  if (m_pclError != nullptr) _bAllocStatementSQL();
}

CGVStatement::~CGVStatement() {
  // The record's original outlives the statement and its result. (No
  // virtual call is left in the making.)
  _MakeOriginals();
  delete[] m_pnRecordSaveTab;
  m_pnRecordSaveTab = nullptr;
  _FreeBuildShapes();
  ReleaseRef(&m_pclTableCacheIndex);
  ReleaseRef(&m_pclRecordCache);
  ReleaseRef(&m_pclFilter);
  ReleaseRef(&m_pclSearch);
  ReleaseRef(&m_pclStatementSQL);
  ReleaseRef(&m_pclCommand);
  ReleaseRef(&m_pclStmtOriginalRecord);
  ReleaseRef(&m_pclSpareOriginalRecord);
  ReleaseRef(&m_pclCurrentRecord);
  ReleaseRef(&m_pclBestColumn);
  // The description is counted through its external interface, so it cannot go through ReleaseRef
  // like the members above.
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = nullptr;
  // Released last: making the originals at the top of the destructor can still put an error on
  // this object.
  if (m_pclError != nullptr) m_pclError->nRelease();
  m_pclError = nullptr;
}

// User error 8 (not available), error type 7, at the statement's debug
// class and the given site.
void CGVStatement::_ReportNotAvailable(int site) {
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kDebugClassCursor, site, nullptr);
}

// The data access writes itself through the build and execute operations.
BOOL CGVStatement::bZAjoute(unsigned int, eGV_LOCKTYPE) { return FALSE; }
BOOL CGVStatement::bZModifie(long, unsigned int, eGV_LOCKTYPE) { return FALSE; }
BOOL CGVStatement::bZSupprime(long, eGV_LOCKTYPE) { return FALSE; }
BOOL CGVStatement::bSetLockType(eGV_LOCKTYPE lock) {
  m_nLockType = static_cast<int>(lock);
  return TRUE;
}
BOOL CGVStatement::bCanFetchBackward() { return TRUE; }
void CGVStatement::DesactivateRecherche() {
  if (m_pclSearch != nullptr) m_pclSearch->Desactivate();
}
// Adds no reference of its own: pclGetRecherche takes the one for the member. Null means out of
// memory, already recorded on the error.
CGVRecherche* CGVStatement::pclAllocRecherche(CGVError* error) {
  CGVRecherche* search = new (std::nothrow) CGVRecherche(error, pclGetConnectionNoRef());
  if (search == nullptr) CGVDriver::g_SetErrorNoMemory(error);
  return search;
}
CGVFilter* CGVStatement::pclAllocFilter(CGVError* error) {
  CGVFilter* filter = new (std::nothrow) CGVFilter(error, pclGetConnectionNoRef());
  if (filter == nullptr) CGVDriver::g_SetErrorNoMemory(error);
  return filter;
}
BOOL CGVStatement::bDefaultParseNeedRecordCache() { return FALSE; }
// A nonzero skip answers success without touching the description, so a caller that passes it
// cannot count on the description being filled or even non-null.
BOOL CGVStatement::_bGetQueryStructure(CGVDataSourceDescription* description, int skip) {
  if (skip) return TRUE;
  return description != nullptr && m_pclStatementSQL != nullptr &&
         description->bInitDataSourceDescriptionFromStatement(m_pclStatementSQL);
}
BOOL CGVStatement::_bSetPositionParametersEx(CGVPosition*) { return TRUE; }
void CGVStatement::_SetBestCacheMethod() {}

BOOL CGVStatement::bGetQueryStructure(CGVDataSourceDescription* description) {
  if (!_bGetQueryStructure(description, 0)) return FALSE;
  // A command of no kind yet takes the kind its result shows.
  if (m_pclCommand != nullptr && m_pclCommand->eGetQueryType() == GV_QUERYTYPE_NONE)
    m_pclCommand->SetQueryTypeDirect(description->nGetNumItems() > 0 ? GV_QUERYTYPE_SELECT : GV_QUERYTYPE_UNKNOWN);
  return TRUE;
}

void CGVStatement::_DumpQuery(CGVCommand* command) {
  if (command == nullptr || m_pclError == nullptr) return;
  m_pclError->AddDebugMessageNoFormatFirst(command->pszGetCommandDump());
}
// The deleted mark belongs to the row being left, so it is cleared with each new row number.
void CGVStatement::_SetCurrentRecord(long row) {
  m_llCurrentRow = row;
  m_bCurrentRowDeleted = 0;
}
// Either pointer may be null. A new statement answers 0 and 0: nothing found, and out of range
// until a move says otherwise.
void CGVStatement::EvalZTrouve(int* found, int* inRange) const {
  if (found != nullptr) *found = m_bFound;
  if (inRange != nullptr) *inRange = m_bOutOfRange ? 0 : 1;
}
uint64_t CGVStatement::nGetRowMaxLen() const {
  return m_pclStatementSQL != nullptr ? m_pclStatementSQL->llGetLongestValuesTotal() : 0;
}

void CGVStatement::SetCurrentRecord(CGVRecord* record) {
  // Originals still waiting are read with the help of the old record, so they are made before it
  // is replaced.
  if (record != m_pclCurrentRecord) _MakeOriginals();
  // Referenced before the old one is released, so setting the same record again cannot drop its
  // count to zero.
  if (record != nullptr) record->AddRef();
  ReleaseRef(&m_pclCurrentRecord);
  m_pclCurrentRecord = record;
}
CGVColumn* CGVStatement::_pclUnsafeGetBestColumn() {
  if (m_pclBestColumn == nullptr && m_piDescription != nullptr && m_pclCurrentRecord != nullptr) {
    // This call hands over a reference, given back once the column has been looked up.
    IGVItemDescription* best = m_piDescription->piGetBestParseItemDesc();
    if (best == nullptr) return nullptr;
    m_pclBestColumn = m_pclCurrentRecord->pclGetColumnNoRef(best);
    best->nExternalRelease();
    // The member holds its own reference, which the destructor releases; the caller gets the
    // pointer without one.
    if (m_pclBestColumn != nullptr) m_pclBestColumn->AddRef();
  }
  return m_pclBestColumn;
}

CGVRecherche* CGVStatement::pclGetRecherche() {
  if (m_pclSearch == nullptr) {
    m_pclSearch = pclAllocRecherche(m_pclError);
    if (m_pclSearch == nullptr) return nullptr;
    m_pclSearch->AddRef();
  }
  // This second reference is the caller's to release. The first call adds two, one for the member
  // and one for the caller; later calls add one.
  m_pclSearch->AddRef();
  return m_pclSearch;
}
// A search object that exists but is inactive counts as none.
BOOL CGVStatement::bExistRechercheObject() const {
  return m_pclSearch != nullptr && m_pclSearch->eGetState() != CGVRecherche::STATE_INACTIVE;
}
BOOL CGVStatement::bExistFilter() const { return m_pclFilter != nullptr && m_pclFilter->bIsFilterActive(); }


