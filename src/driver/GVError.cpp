/*
 * Collects the failures of a call into one CXError record plus an error type, and reads them back
 * for the host. A report first asks _bReported, which looks at m_eType alone: with no type yet it
 * fills the embedded record and stores the type, otherwise it builds a separate record on the
 * stack and appends that as a sub-error. Later additions such as messages and codes go to the last
 * sub-error through _pclGetLastXError. Changes reach the record through _pclRecord, which clears
 * m_bCleared so that the next Reset does its work.
 */
#include "driver/GVError.h"

#include "driver/GVConnectionDescription.h"
#include "runtime/ModuleInfo.h"

namespace {

bool bHasText(const wchar_t* text) { return text != nullptr && text[0] != L'\0'; }

const wchar_t* pszGetTextInfo(const CXError& error, eERRORINFOTYPE type) {
  const void* value = nullptr;
  return error.bGetInfo(type, &value) ? static_cast<const wchar_t*>(value) : nullptr;
}

// The number travels in the pointer value itself, so it is cast back and not dereferenced. An
// absent item gives 0, the same as a stored 0.
DWORD dwGetIntegerInfo(const CXError& error, eERRORINFOTYPE type) {
  const void* value = nullptr;
  return error.bGetInfo(type, &value) ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(value)) : 0;
}

}  // namespace

CGVError::CGVError() = default;

CGVError::~CGVError() = default;

// The count starts at 0, so an object that was never given a holder is not deleted here. With two
// holders the first call returns 1 and the second deletes the object and returns 0; the count is
// kept in a local because the member is gone after the delete.
int CGVError::nRelease() {
  if (m_nRefCount == 0) return 0;
  int left = --m_nRefCount;
  if (left == 0) delete this;
  return left;
}

const wchar_t* CGVError::pszGetError() {
  // Even without an error the dump fills m_csDump, so the object has to be marked for Reset to
  // free that text.
  _MayHold();
  m_csDump.Vide();
  m_clError.StringDump(m_csDump, static_cast<eXERROR_INFO>(DUMP_FLAGS));
  return m_csDump.pszGet();
}

uint32_t CGVError::dwGetErrorId() {
  return m_clError.eGetErrorLevel() == XEL_NOERROR ? 0 : m_clError.nGetUserErrorCode();
}

const wchar_t* CGVError::pszGetLogicalTableName() { return pszGetTextInfo(m_clError, EIT_LOGICALTABLENAME); }

const wchar_t* CGVError::pszGetItemName() { return pszGetTextInfo(m_clError, EIT_ITEMNAME); }

eGVERRORLEVEL CGVError::eGetErrorLevel() { return static_cast<eGVERRORLEVEL>(m_clError.eGetErrorLevel()); }

// Setting the type to none is what lets the next report become the main error again. The holders
// count and m_bNoDetails survive a reset.
void CGVError::_ResetRecord() {
  m_clError.RAZ();
  m_eType = GV_ERRORTYPE_NONE;
  m_csDump.Vide();
  m_bCleared.store(true, std::memory_order_relaxed);
}

// The connection's details are added after the copy, to this object's own record, so the caller's
// error stays unchanged. When something is already reported, neither `type` nor `connection` is
// used.
void CGVError::AddError(eGV_ERRORTYPE type, const CXError* error, CGVConnectionDescription* connection) {
  CXError* record = _pclRecord();
  if (!_bReported()) {
    m_eType = type;
    record->Copy(error);
    if (!m_bNoDetails) g_AddInfoNative(record, connection);
  } else {
    // A deep copy: the source is only read.
    record->AddSubError(const_cast<CXError*>(error));
  }
}

void CGVError::AddError(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                        unsigned userError, ...) {
  va_list args;
  va_start(args, userError);
  _AddUserError(type, classNumber, siteNumber, connection, userError, args);
  va_end(args);
}

void CGVError::AddError(eGV_ERRORTYPE type, unsigned userError, int classNumber, int siteNumber,
                        CGVConnectionDescription* connection) {
  // The connection in fourth place selects the variadic overload, with an empty argument list; the
  // message of `userError` must therefore need no arguments.
  AddError(type, classNumber, siteNumber, connection, userError);
}

// The report is complete before AddError deep-copies it, so the stack record may die on return.
// The names are stored even when m_bNoDetails is set. The caller started `args` and remains the
// one to end it.
void CGVError::AddNamedErrorList(eGV_ERRORTYPE type, int classNumber, int siteNumber,
                                 CGVConnectionDescription* connection, const wchar_t* table, const wchar_t* item,
                                 unsigned userError, va_list args) {
  _CXErrorModule76 report;
  _g_SetUserErrorList(&report, userError, args);
  g_SetInfoNames(&report, table, item);
  if (!m_bNoDetails) g_AddDebugInfo(&report, classNumber, siteNumber);
  AddError(type, &report, connection);
}

void CGVError::AddErrorFirst(eGV_ERRORTYPE type, int classNumber, int siteNumber,
                             CGVConnectionDescription* connection, unsigned userError, ...) {
  va_list args;
  va_start(args, userError);
  if (!_bReported()) {
    _SetError(type, classNumber, siteNumber, connection, userError, args);
  } else {
    CXError* record = _pclRecord();
    m_eType = type;
    // The old main error must be copied out before RAZ empties the record. The copy then returns
    // beneath the new error, so reporting A and then B this way leaves B as the main error with A
    // as its sub-error.
    _CXErrorModule76 earlier;
    earlier.Copy(record);
    record->RAZ();
    _FillUserError(record, classNumber, siteNumber, userError, args);
    record->AddSubError(&earlier);
  }
  va_end(args);
}

void CGVError::SetAnyError(int kind, int a, int b, int classNumber, int siteNumber,
                           CGVConnectionDescription* connection, const wchar_t* table, const wchar_t* item) {
  CXError* record = _pclRecord();
  if (!_bReported()) {
    m_eType = GV_ERRORTYPE_GENERAL;
    record->SetAnyError(&gstMyModuleInfo76, kind, a, b);
    if (!m_bNoDetails) {
      g_SetInfoNames(record, table, item);
      g_AddDebugInfo(record, classNumber, siteNumber);
      g_AddInfoNative(record, connection);
    }
    return;
  }
  // A later failure is built apart and appended; it gets no native details from the connection and
  // leaves m_eType as the first report set it.
  _CXErrorModule76 later;
  later.SetAnyError(&gstMyModuleInfo76, kind, a, b);
  if (!m_bNoDetails) {
    g_SetInfoNames(&later, table, item);
    g_AddDebugInfo(&later, classNumber, siteNumber);
  }
  record->AddSubError(&later);
}

void CGVError::_SetDataBaseError(eGV_ERRORTYPE type, CGVConnectionDescription* connection, unsigned userError,
                                  unsigned serverCode, const wchar_t* serverMessage, const wchar_t* table,
                                  const wchar_t* item) {
  // The data source is asked for before the branch because first and later reports both format it
  // into their message. No debug line is added here, as the caller passes no raising site.
  const wchar_t* dataSource = connection != nullptr ? connection->pszGetDataBaseForErrors() : nullptr;
  CXError* record = _pclRecord();
  if (!_bReported()) {
    _SetDataBaseErrorXError(record, dataSource, userError, serverCode, serverMessage, table, item);
    m_eType = type;
    if (!m_bNoDetails) g_AddInfoNative(record, connection);
    return;
  }
  _CXErrorModule76 later;
  _SetDataBaseErrorXError(&later, dataSource, userError, serverCode, serverMessage, table, item);
  record->AddSubError(&later);
}

void CGVError::_SetDataBaseErrorXError(CXError* error, const wchar_t* dataSource, unsigned userError,
                                       unsigned serverCode, const wchar_t* serverMessage, const wchar_t* table,
                                       const wchar_t* item) {
  // The message of the user error takes what it needs of the three; a null
  // table name is passed as an empty text so that no template reads null.
  error->SetUserError(&gstMyModuleInfo76, userError, dataSource != nullptr ? dataSource : L"", serverCode,
                      table != nullptr ? table : L"");
  // The native code item holds this module's user error code, while the server's own code goes
  // into the base code item below.
  error->AddInfo(EIT_NATIVECODE, &userError);
  if (bHasText(serverMessage)) {
    error->AddUserMessageNoFormat(serverMessage);
    error->SetSystemErrorMessage(0u, serverMessage);
  }
  // A server code of 0 is not stored; dwGetDataBaseErrorCode still answers 0 for it, since that is
  // its result for an absent item.
  if (serverCode != 0) error->AddInfo(EIT_BASECODE, &serverCode);
  g_SetInfoNames(error, table, item);
}

// Replaces what this object held instead of appending to it, type included. The holders count and
// m_bNoDetails are not taken over.
void CGVError::Copy(IGVError* other) {
  if (other == nullptr || other == this) return;
  CXError* record = _pclRecord();
  m_eType = other->eGetErrorType();
  record->Copy(other->pclGetXError());
}

// The level is changed without touching m_eType. After GV_ERRORLEVEL_NONE, dwGetErrorId answers 0,
// yet _bReported stays true and a following report is still appended as a sub-error.
void CGVError::SetErrorLevel(eGVERRORLEVEL level) {
  switch (level) {
    case GV_ERRORLEVEL_NONE:
    case GV_ERRORLEVEL_WARNING:
    case GV_ERRORLEVEL_ERROR:
      _pclRecord()->SetErrorLevel(static_cast<eERRORLEVEL>(level));
      break;
  }
}

void CGVError::g_SetInfoNames(CXError* error, const wchar_t* table, const wchar_t* item) {
  if (!bHasText(table)) return;
  error->AddInfo(EIT_LOGICALTABLENAME, table);
  if (bHasText(item)) error->AddInfo(EIT_ITEMNAME, item);
}

void CGVError::g_AddInfoNative(CXError* error, CGVConnectionDescription* connection) {
  // Every error record of this class is one of this module's.
  if (connection != nullptr) connection->AddInfoNativeXError(static_cast<_CXErrorModule76*>(error));
}

void CGVError::g_AddDebugInfo(CXError* error, int classNumber, int siteNumber) {
  _CXErrorModule76::g_AddDebugInfo(error, classNumber, siteNumber);
}

// Being static, it cannot consult m_bNoDetails, so the debug line is added whatever an error
// object is set to.
void CGVError::g_SetUserError(CXError* error, int classNumber, int siteNumber, unsigned userError, ...) {
  va_list args;
  va_start(args, userError);
  _g_SetUserErrorList(error, userError, args);
  va_end(args);
  g_AddDebugInfo(error, classNumber, siteNumber);
}

void CGVError::SetDataBaseErrorCode(unsigned code) { _pclGetLastXError()->AddInfo(EIT_BASECODE, &code); }

void CGVError::SetDataBaseErrorMessage(const wchar_t* message) {
  _pclGetLastXError()->AddInfo(EIT_BASEMESSAGE, message);
}

DWORD CGVError::dwGetDataBaseErrorCode() const {
  // Reads through the const accessor, which leaves m_bCleared alone; a mere query does not cost
  // the next Reset a full pass.
  return dwGetIntegerInfo(*_pclReadLastXError(), EIT_BASECODE);
}

DWORD CGVError::dwGetADOErrorCode() const { return dwGetIntegerInfo(*_pclReadLastXError(), EIT_ADOCODE); }

void CGVError::SetSystemErrorCode(unsigned code) { _pclGetLastXError()->SetSystemErrorParam(code); }

void CGVError::AddDebugMessage(unsigned id, ...) {
  // This id means there is no message, so it returns before the record is fetched and an untouched
  // object stays marked as cleared.
  if (id == 0xFFFFFFFFu) return;
  va_list args;
  va_start(args, id);
  _pclGetLastXError()->AddDebugMessageList(&gstMyModuleInfo76, id, args);
  va_end(args);
}

void CGVError::AddUserMessage(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  _pclGetLastXError()->AddUserMessageList(&gstMyModuleInfo76, id, args);
  va_end(args);
}

void CGVError::AddUserMessageFirst(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  _pclGetLastXError()->AddUserMessageListFirst(&gstMyModuleInfo76, id, args);
  va_end(args);
}

// The type is left as it is, so on an object without a report this does not count as the first
// one. The const_cast only fits the parameter type: the source is deep-copied.
void CGVError::AddSubError(const CXError* error) {
  if (error->eGetErrorLevel() == XEL_NOERROR) return;
  _pclRecord()->AddSubError(const_cast<CXError*>(error));
}

// Returns its own string and leaves m_csDump alone, so a pointer obtained from pszGetError stays
// valid.
CTString CGVError::StringDump() const { return m_clError.StringDump(static_cast<eXERROR_INFO>(DUMP_FLAGS)); }

// With three sub-errors this is index 2; with none it is the main error. Only the direct
// sub-errors are looked at, not those nested inside them.
CXError* CGVError::_pclGetLastXError() {
  CXError* record = _pclRecord();
  int count = record->nGetNbSubError();
  return count > 0 ? record->pclGetSubError(count - 1) : record;
}

const CXError* CGVError::_pclReadLastXError() const {
  int count = m_clError.nGetNbSubError();
  return count > 0 ? m_clError.pclGetSubError(count - 1) : &m_clError;
}

// Works on whichever record it is given, the embedded one or one on the stack. `args` is consumed
// by the formatting, so a caller must not pass the same list on a second time.
void CGVError::_FillUserError(CXError* error, int classNumber, int siteNumber, unsigned userError,
                              va_list args) const {
  _g_SetUserErrorList(error, userError, args);
  if (!m_bNoDetails) g_AddDebugInfo(error, classNumber, siteNumber);
}

// The record is made into the user error first and the code item added to it afterwards;
// g_SetUserError and _FillUserError both rely on this for their reports.
void CGVError::_g_SetUserErrorList(CXError* error, unsigned userError, va_list args) {
  error->SetUserErrorList(&gstMyModuleInfo76, userError, args);
  error->AddInfo(EIT_NATIVECODE, &userError);
}

// Callers check _bReported beforehand, because this overwrites the type and the main error without
// looking.
void CGVError::_SetError(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                         unsigned userError, va_list args) {
  CXError* record = _pclRecord();
  m_eType = type;
  _FillUserError(record, classNumber, siteNumber, userError, args);
  if (!m_bNoDetails) g_AddInfoNative(record, connection);
}

void CGVError::_AddUserError(eGV_ERRORTYPE type, int classNumber, int siteNumber,
                             CGVConnectionDescription* connection, unsigned userError, va_list args) {
  if (!_bReported()) {
    _SetError(type, classNumber, siteNumber, connection, userError, args);
    return;
  }
  _CXErrorModule76 later;
  _FillUserError(&later, classNumber, siteNumber, userError, args);
  // Something is already reported at this point, so AddError takes its appending branch and
  // ignores the type and connection passed along.
  AddError(type, &later, connection);
}
