// The stand-in host's data context.
//
// Tests set the two numbers the driver reads and hand the object to the
// driver as its IGVContext; the object counts how often each was asked.
#pragma once

#include <ov/IGVContext.h>

#include <cstdint>

namespace ovhost {

class Context final : public IGVContext {
 public:
  Context(uint64_t contextNumber, uint64_t dataNumber) : contextNumber(contextNumber), dataNumber(dataNumber) {}

  uint64_t contextNumber;
  uint64_t dataNumber;

  int ContextNumberCalls() const { return m_contextCalls; }
  int DataNumberCalls() const { return m_dataCalls; }

  uint64_t dwGetDataID() override;
  uint64_t dwGetCtxID() override;

 private:
  int m_contextCalls = 0;
  int m_dataCalls = 0;
};

}  // namespace ovhost
