#include "model/GVDecimalBytes.h"

#include <ov/DecimalForms.h>

#include <cstring>

bool g_bWriteDecimal(IVMDecimal* decimal, int precision, int scale, unsigned char* area, size_t size) {
  if (decimal == nullptr || area == nullptr) return false;
  decimal->PrepareFormeOctets(precision, scale);
  const uint8_t* form = decimal->pbyGetFormeOctets();
  const int formSize = decimal->nGetTailleFormeOctets();
  if (form == nullptr || formSize <= 0) return false;
  const size_t kept = static_cast<size_t>(formSize) < size ? static_cast<size_t>(formSize) : size;
  // The bytes left out must be the sign's extension, else the value does
  // not fit.
  const uint8_t fill = kept > 0 && (form[kept - 1] & 0x80) != 0 ? 0xFF : 0x00;
  for (size_t i = kept; i < static_cast<size_t>(formSize); ++i) {
    if (form[i] != fill) return false;
  }
  std::memcpy(area, form, kept);
  std::memset(area + kept, fill, size - kept);
  return true;
}

void g_ReadDecimal(IVMDecimal* decimal, int precision, int scale, const unsigned char* area, size_t size) {
  if (decimal == nullptr) return;
  uint8_t form[kDecimalDigitFormSize] = {};
  const size_t kept = size < sizeof form ? size : sizeof form;
  if (area != nullptr && kept > 0) {
    std::memcpy(form, area, kept);
    if ((form[kept - 1] & 0x80) != 0) std::memset(form + kept, 0xFF, sizeof form - kept);
  }
  decimal->SetFormeOctets(precision, scale, form);
}
