/*
 * Adds one three-line debug text to an error, so that a report shows where it was raised: class 3,
 * site 7 gives "IERIREZEZ=3.7". A null error is ignored.
 */
#include "runtime/XErrorModule76.h"

namespace {

// The library's short name in the support lines.
constexpr wchar_t kModuleShortName[] = L"RIREZEZ";

}  // namespace

void _CXErrorModule76::g_AddDebugInfo(CXError* error, int classNumber, int siteNumber) {
  if (error == nullptr) return;
  error->AddDebugMessagePrintf(L"IE%s=%u.%u\r\nModule=<%s>\r\nVersion=<%s>", kModuleShortName,
                               static_cast<unsigned>(classNumber), static_cast<unsigned>(siteNumber),
                               kModuleShortName, gstMyModuleInfo76.moduleVersion);
}
