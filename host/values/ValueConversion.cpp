// The stand-in host's conversion between value types and its clean-up.
#include <ov/HostValues.h>
#include <ovhost/HostValues.h>

#include <atomic>

#include "HostScalar.h"

namespace ovhost {
namespace {

std::atomic<long> gFinConversionCalls{0};

}  // namespace

long FinConversionCalls() { return gFinConversionCalls.load(); }

}  // namespace ovhost

// Converts the value at `source` into the raw representation of
// `targetType` at `target`; what that points to belongs to the caller until
// it hands it back through FinConversion. The option word is not used.
extern "C" __attribute__((visibility("default"))) int nConversionDepassementExt(const void* source,
                                                                                uint16_t sourceType, void* target,
                                                                                uint16_t targetType, unsigned,
                                                                                const STOCAW* codePage) {
  const int page = ovhost::CodePageOf(codePage);
  if (ovhost::WriteWidenedAnsiText(source, sourceType, page, targetType, target)) return 0;
  ovhost::HostScalar value;
  const int status = ovhost::ReadScalar(source, sourceType, page, &value);
  return status != 0 ? status : ovhost::WriteScalar(value, targetType, page, target);
}

extern "C" __attribute__((visibility("default"))) void FinConversion(void* target, uint16_t targetType) {
  ++ovhost::gFinConversionCalls;
  ovhost::FreeScalar(target, targetType);
}
