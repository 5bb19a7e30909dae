// The connection's own queries through the SQL-function interface: a
// statement without result and the single-value query.
#include "access/GVStatementSQL.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVDriverSQL.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

constexpr int kSiteNoDriverSQL = 45;

// A new SQL statement on the connection from the current driver's
// SQL-function interface, with one reference; null when none can be made
// (user error 8 without a driver, else the out-of-memory error, on
// `error`).
CGVStatementSQL* NewStatement(CGVConnectionDescription* connection, CGVError* error, CGVDriverSQL** driverSQL) {
  *driverSQL = s_pclDriver != nullptr ? s_pclDriver->pclGetDriverSQL() : nullptr;
  if (*driverSQL == nullptr) {
    if (error != nullptr)
      error->AddError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kDebugClassConnection,
                      kSiteNoDriverSQL, connection);
    return nullptr;
  }
  CGVStatementSQL* statement = (*driverSQL)->pclAllocStatementSQL(connection, error);
  if (statement == nullptr) {
    CGVDriver::g_SetErrorNoMemory(error);
    return nullptr;
  }
  statement->AddRef();
  return statement;
}

}  // namespace

// FALSE covers both failures: no statement could be made, or bExecuteDirect refused the text. Only
// the first puts an error on `error` here; the statement got the same error object when it was
// allocated.
BOOL CGVConnectionDescription::bExecuteQueryNoResult(CGVError* error, const wchar_t* text) {
  CGVDriverSQL* driverSQL = nullptr;
  CGVStatementSQL* made = NewStatement(this, error, &driverSQL);
  // The holder is built before the null test, so it also receives a null `made`; the test on the
  // next line must come before any use of the statement.
  const CHeldStatement statement(made, {driverSQL});
  if (!statement) return FALSE;
  return statement->bExecuteDirect(text, nullptr, static_cast<GV_WRITEPARSEFLAGS>(0)) ? TRUE : FALSE;
}

BOOL CGVConnectionDescription::bGetRequestedValue(CGVError* error, CAny* value, int column, const wchar_t* text) {
  CGVDriverSQL* driverSQL = nullptr;
  CGVStatementSQL* made = NewStatement(this, error, &driverSQL);
  const CHeldStatement statement(made, {driverSQL});
  if (!statement) return FALSE;
  return statement->bGetRequestedValue(value, column, text) ? TRUE : FALSE;
}

// The return value is the outcome of the query alone. An answer that is empty, null or not
// convertible to text leaves `value` as the caller passed it and still gives TRUE, so a caller
// that must tell these cases apart sets `value` beforehand.
BOOL CGVConnectionDescription::bGetRequestedValueString(CGVError* error, CTString* value, int column,
                                                        const wchar_t* text) {
  CAny answer;
  const BOOL read = bGetRequestedValue(error, &answer, column, text);
  // The tests run in this order so that only an answer with a type and a value is cast. The cast
  // works on `answer` itself, and a code below 100 lets the text be taken: 99 passes, 100 does
  // not.
  if (read && answer.wGetType() != 0 && !answer.bIsNull() && answer.__nCastTo(KSTYPE_PSTRW, nullptr, 0) < 100) {
    CXYString<wchar_t> wide;
    if (answer.__nFillString(&wide, nullptr) < 100) value->Set(wide.pszGet());
  }
  return read;
}

// Every path returns TRUE. `text` stays untouched when the value is absent or null, when the cast
// gives 100 or more, or when the cast leaves a null.
BOOL CGVConnectionDescription::bCopyString(CGVError*, CXYString<wchar_t>* text, const CAny* value) {
  if (value == nullptr || value->bIsNull()) return TRUE;
  // The cast changes the object it is called on, so it runs on a copy and the caller's const value
  // keeps its type.
  CAny copy(*value);
  if (copy.__nCastTo(KSTYPE_DSTRW, nullptr, 0) >= 100 || copy.bIsNull()) return TRUE;
  copy.__nFillString(text, nullptr);
  return TRUE;
}
