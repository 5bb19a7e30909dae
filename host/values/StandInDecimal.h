// The stand-in host's decimal objects and the value factory that makes
// them ("pQueryProxy" with 102). The driver calls the objects' operations by
// their position in the table of IVMDecimal (<ov/HostValues.h>).
#pragma once

#include <ov/DecimalForms.h>
#include <ov/HostValues.h>

#include <atomic>

#include "DecimalNumber.h"

namespace ovhost {

class StandInDecimal final : public IVMDecimal {
 public:
  // The number itself, for the value library's own operations.
  DecimalNumber value;

  const uint8_t* pbyGetFormeOctets() override { return digitForm_; }
  int nGetTailleFormeOctets() override { return kDecimalDigitFormSize; }
  void SetFormeOctets(int digits, int decimals, const uint8_t* bytes) override {
    value.ReadDigitForm(digits, decimals, bytes);
  }
  void GetFormePackee(uint8_t* out) override { value.WritePacked(out); }
  void SetOctets(const uint8_t* bytes, int size) override { value.ReadPacked(bytes, size); }
  void GetCleTriable(uint8_t* out) override { value.WriteSortKey(out); }
  // Every decimal object the driver holds comes from this factory.
  void Affecte(const IVMDecimal* other) override { value = static_cast<const StandInDecimal*>(other)->value; }
  int nGetPrecision() override { return value.Precision(); }
  int nGetScale() override { return value.DecimalScale(); }
  int nTestSigne() override { return value.Sign() < 0 ? 1 : 0; }
  void PrepareFormeOctets(int digits, int decimals) override { value.WriteDigitForm(digits, decimals, digitForm_); }

 private:
  uint8_t digitForm_[kDecimalDigitFormSize] = {};
};

class StandInValueFactory final : public IVMFactory {
 public:
  IVMDecimal* piCreeDecimal(int kind) override;
  void LibereDecimal(IVMDecimal* decimal) override;

  // A new object holding `number`, for results the value library makes.
  StandInDecimal* Make(const DecimalNumber& number);
  long Live() const { return live_.load(); }

 private:
  std::atomic<long> live_{0};
};

// The process's one factory.
StandInValueFactory& ValueFactory();

}  // namespace ovhost
