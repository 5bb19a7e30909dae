// A conversion variant of host type 13 receiving a decimal number's text
// straight into its host decimal: the digits are read once into the
// decimal's digit form (<ov/DecimalForms.h>) and the decimal object sets
// itself from that form (its 3rd operation). No host text, no cast, and no
// decimal object beyond the value's own (kind 1); a buffer receives the
// number through one decimal of its own, written at its item's precision
// and scale as every decimal host value is.
//
// Exact or refused: a host decimal holds 38 significant digits and 38
// decimals; zeros at the end of the decimals are dropped where that makes
// the number fit (the value is the same), and a number that still does not
// fit is refused with user error 53, never rounded.
#include "hostvalues/Any.h"
#include "hostvalues/AnyObjects.h"
#include "model/GVCnvVariant.h"
#include "model/GVDecimalBytes.h"

namespace {

// Of the conversion variant's class: a number its host type cannot hold.
constexpr int kSiteDecimalRefused = 3;

}  // namespace

int CGVConvertVariant::nSetDecimalText(const char* text, unsigned long n) {
  if (nGetKSType() != KSTYPE_DECIMAL || (!_bHoldsAny() && !_bHoldsBuffer())) return -1;
  SDecimalDigits digits;
  switch (g_eReadDecimalText(text, n, &digits)) {
    case SDecimalDigits::kRead:
      break;
    case SDecimalDigits::kTooManyDigits:
      return _bRefuseText(text, n, kSiteDecimalRefused);
    default:
      return -1;
  }
  if (m_nDBState == 0 && !bInitBufferDB()) return FALSE;
  _MarkRead();
  if (_bHoldsAny()) {
    IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&m_clValue.m_clIntern);
    if (decimal == nullptr) return _bRefuseText(text, n, kSiteDecimalRefused);
    decimal->SetFormeOctets(digits.precision, digits.scale, digits.form);
    _ClearFlags();
    return TRUE;
  }
  CAny number;
  number.__SetType(KSTYPE_DECIMAL, 0);
  IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&number.m_clIntern);
  if (decimal == nullptr) return _bRefuseText(text, n, kSiteDecimalRefused);
  decimal->SetFormeOctets(digits.precision, digits.scale, digits.form);
  return bSetValue(&number);
}
