#include "driver/HostEntryGuard.h"

#include <new>

#include "driver/GVError.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "runtime/XError.h"

namespace {

// The debug site of an exception stopped at a host entry.
constexpr int kSiteHostEntry = 90;

void ReportCaught(CGVError* error) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassDriver, kSiteHostEntry, nullptr);
  } catch (const CXError& thrown) {
    error->AddError(GV_ERRORTYPE_GENERAL, &thrown, nullptr);
  } catch (const CTString& text) {
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorOperationFailed, kDebugClassDriver, kSiteHostEntry,
                    nullptr);
    error->AddDebugMessageNoFormat(text.pszGet() != nullptr ? text.pszGet() : L"");
  } catch (...) {
    error->AddError(GV_ERRORTYPE_GENERAL, kUserErrorOperationFailed, kDebugClassDriver, kSiteHostEntry,
                    nullptr);
    error->AddDebugMessageNoFormat(L"An unexpected exception stopped the operation.");
    error->SetNoDetails(TRUE);
  }
}

}  // namespace

void g_ReportHostEntryException(CGVError* error) noexcept {
  if (error == nullptr) return;
  try {
    ReportCaught(error);
  } catch (...) {
    // Out of memory while recording: the error object keeps what it had.
  }
}
