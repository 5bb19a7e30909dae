// Literals of host values in the connection's dialect.
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"

namespace {
constexpr int kClassConnection = 1;
constexpr int kSiteLiteral = 30;
constexpr unsigned kUserErrorNotAvailable = 8;

BOOL NotYet(CGVError* error, CGVConnectionDescription* connection) {
  if (error != nullptr)
    error->AddError(GV_ERRORTYPE_NOTSUPPORTED, kClassConnection, kSiteLiteral, connection, kUserErrorNotAvailable);
  return FALSE;
}
}  // namespace

// TO BE COMPLETED with the SQL text builder: the literal forms.
BOOL CGVConnectionDescription::bConvertValueToString(CGVError* error, CTStringConcatAW*, const CAny*, eGV_ITEMTYPE,
                                                     eGV_ITEMTYPE, int, int) {
  return NotYet(error, this);
}
BOOL CGVConnectionDescription::bCastCAnyIntoDBType(CGVError* error, CAny*, eGV_ITEMTYPE, eGV_ITEMTYPE, int) {
  return NotYet(error, this);
}
BOOL CGVConnectionDescription::bGetRequestedValue(CGVError* error, CAny*, int, const wchar_t*) {
  return NotYet(error, this);
}
BOOL CGVConnectionDescription::_bEscapeString(CGVError* error, CTStringConcatAW*, unsigned short,
                                              const unsigned char*, unsigned long) {
  return NotYet(error, this);
}
BOOL CGVConnectionDescription::_bBoolToString(CGVError* error, CTStringConcatAW*, int) { return NotYet(error, this); }
BOOL CGVConnectionDescription::_bDateToString(CGVError* error, CTStringConcatAW*, const CAny*, eGV_ITEMTYPE, int) {
  return NotYet(error, this);
}
