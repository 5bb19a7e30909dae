/*
 * Turns what the guard caught into user errors: each function fills a local report through
 * g_SetUserError and hands it to AddError with the connection. An unexpected failure is also
 * flagged globally and passed on to the driver.
 */
#include "mariadb/MySQLClientGuard.h"

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "runtime/UserErrors.h"
#include "runtime/XErrorModule76.h"

void MySQLGuard_ReportMissing(CGVError* error, CGVConnectionDescription* connection, int classNumber, int site,
                              const CTString& text) {
  if (error == nullptr) return;
  _CXErrorModule76 report;
  CGVError::g_SetUserError(&report, classNumber, site, kUserErrorMissingFunction, text.pszGet());
  error->AddError(GV_ERRORTYPE_GENERAL, &report, connection);
}

void MySQLGuard_ReportFailure(CGVError* error, CGVConnectionDescription* connection, int classNumber, int site) {
  if (error == nullptr && s_pclDriver != nullptr) error = s_pclDriver->pclGetError();
  if (error != nullptr) {
    _CXErrorModule76 report;
    CGVError::g_SetUserError(&report, classNumber, site, kUserErrorUnexpectedFailure, L"MariaDB");
    error->AddError(GV_ERRORTYPE_GENERAL, &report, connection);
  }
  // Raised even when no error object was found, so the failure still leaves a mark.
  s_bGPFCatched = 1;
  if (s_pclDriver != nullptr && error != nullptr) s_pclDriver->OnFatalErrorAddDebugMessage(error, connection);
}
