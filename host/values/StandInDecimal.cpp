/*
 * Makes and releases the decimal objects through one process-wide factory, whose atomic count of
 * live objects rises in Make and falls in LibereDecimal; pQueryProxy gives that factory out as an
 * IVMFactory pointer.
 */
#include "StandInDecimal.h"

#include <ov/HostOperators.h>
#include <ovhost/HostValues.h>

namespace ovhost {

IVMDecimal* StandInValueFactory::piCreeDecimal(int) { return Make(DecimalNumber()); }

void StandInValueFactory::LibereDecimal(IVMDecimal* decimal) {
  if (decimal == nullptr) return;
  // The downcast relies on the object having come from Make, which builds a StandInDecimal.
  delete static_cast<StandInDecimal*>(decimal);
  --live_;
}

StandInDecimal* StandInValueFactory::Make(const DecimalNumber& number) {
  auto* decimal = new StandInDecimal;
  decimal->value = number;
  ++live_;
  return decimal;
}

StandInValueFactory& ValueFactory() {
  // Nothing to tear down: the library may be unloaded and loaded again.
  static StandInValueFactory factory;
  return factory;
}

long LiveDecimals() { return ValueFactory().Live(); }

}  // namespace ovhost

extern "C" __attribute__((visibility("default"))) void* pQueryProxy(int service) {
  return service == kQueryProxyValueFactory ? static_cast<IVMFactory*>(&ovhost::ValueFactory()) : nullptr;
}
