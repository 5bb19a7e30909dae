// The host's decimal numbers as the library holds them. A decimal object
// (IVMDecimal, whose operations the library calls by their position and
// whose byte forms are fixed in <ov/DecimalForms.h>) is made and given back
// only through the host's value factory (gpiVMFactory, VMBindings.h).
#pragma once

#include <ov/DecimalForms.h>
#include <ov/HostValues.h>

class CDecimal {
 public:
  // A new decimal object (value 0) from the factory; null when no factory
  // is bound. The factory's exceptions pass.
  static IVMDecimal* s_piCree();
  // Gives an object back to the factory; null, or no factory, does nothing.
  static void s_Libere(IVMDecimal* decimal);

  // Owns one new object, given back when the holder goes.
  CDecimal() : m_piDecimal(s_piCree()) {}
  ~CDecimal() { s_Libere(m_piDecimal); }
  CDecimal(const CDecimal&) = delete;
  CDecimal& operator=(const CDecimal&) = delete;

  // Null when the factory made none.
  IVMDecimal* piGet() const { return m_piDecimal; }

 private:
  IVMDecimal* m_piDecimal;
};
