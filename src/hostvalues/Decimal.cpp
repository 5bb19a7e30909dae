/*
 * Routes decimal creation and release through gpiVMFactory, which must still be bound when
 * decimals are released.
 */
#include "hostvalues/Decimal.h"

#include "hostvalues/VMBindings.h"

IVMDecimal* CDecimal::s_piCree() { return gpiVMFactory != nullptr ? gpiVMFactory->piCreeDecimal(0) : nullptr; }

void CDecimal::s_Libere(IVMDecimal* decimal) {
  if (decimal != nullptr && gpiVMFactory != nullptr) gpiVMFactory->LibereDecimal(decimal);
}
