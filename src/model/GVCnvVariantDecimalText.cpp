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
//
// A currency value (host type 10, a count of millionths) takes the text the
// same way: the digits are counted straight into the amount when the number
// has at most six decimals and twelve integer digits (every DECIMAL the
// currency item stands for); any other text goes through the host's cast,
// which decides it.
#include <cstdint>
#include <cstring>

#include "hostvalues/Any.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/monetaire.h"
#include "model/GVCnvVariant.h"
#include "model/GVDecimalBytes.h"

namespace {

// Of the conversion variant's class: a number its host type cannot hold.
constexpr int kSiteDecimalRefused = 3;

// The integer digits an amount read here may have: 10^12 units are 10^18
// millionths, within a signed 64-bit count.
constexpr unsigned long kMoneyIntegerDigits = 12;
constexpr unsigned long kMoneyDecimals = 6;

// [-]digits[.digits] (a digit at least on each side of the point) with at
// most twelve integer digits after the leading zeros and six decimals, into
// a count of millionths; false for any other text.
bool ReadMillionths(const char* text, unsigned long n, int64_t* out) {
  unsigned long i = 0;
  const bool negative = n > 0 && text[0] == '-';
  if (negative) ++i;
  const unsigned long integerFrom = i;
  while (i < n && text[i] == '0') ++i;
  const unsigned long significantFrom = i;
  int64_t count = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (i - significantFrom == kMoneyIntegerDigits) return false;
    count = count * 10 + (text[i] - '0');
  }
  if (i == integerFrom) return false;
  unsigned long decimals = 0;
  if (i < n && text[i] == '.') {
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (++decimals > kMoneyDecimals) return false;
      count = count * 10 + (text[i] - '0');
    }
    if (decimals == 0) return false;
  }
  if (i != n) return false;
  for (; decimals < kMoneyDecimals; ++decimals) count *= 10;
  *out = negative ? -count : count;
  return true;
}

// The 80-bit two's complement of a 64-bit count, least significant word
// first.
CMoney MoneyOf(int64_t millionths) {
  CMoney amount;
  const uint64_t bits = static_cast<uint64_t>(millionths);
  for (int w = 0; w < 4; ++w) amount.m_awWords[w] = static_cast<WORD>(bits >> (16 * w));
  amount.m_awWords[4] = millionths < 0 ? 0xFFFF : 0;
  return amount;
}

}  // namespace

int CGVConvertVariant::_nSetDecimalNumberText(const char* text, unsigned long n) {
  if (nGetKSType() != KSTYPE_DECIMAL) return -1;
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

int CGVConvertVariant::_nSetMoneyText(const char* text, unsigned long n) {
  int64_t millionths = 0;
  if (text == nullptr || !ReadMillionths(text, n, &millionths)) return -1;
  if (!_bHoldsAny() && (m_pbyBuffer == nullptr || m_nBufferSize < sizeof(CMoney))) return -1;
  const CMoney amount = MoneyOf(millionths);
  if (bPutExactBytes<sizeof amount>(&amount)) return TRUE;
  if (m_nDBState == 0 && !bInitBufferDB()) return FALSE;
  _MarkRead();
  if (_bHoldsAny())
    m_clValue.SetCY(amount);
  else
    _PutBytes(&amount, sizeof amount, 0);
  _ClearFlags();
  return TRUE;
}
