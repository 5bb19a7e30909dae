// One data context of the host, as the driver reads it.
//
// The host passes its context object as the first argument of nearly every
// table call. The driver asks it for two numbers only: the context number,
// which tells one host context from another, and the data number, which tells
// one table opened in that context from another. Both are compared only for
// equality. Slot positions are the contract: never reorder a slot, never add
// a virtual destructor. The slots that the driver never calls keep their
// place under reserved names.
#pragma once

#include <cstdint>

class IGVContext {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  virtual void vReserved5() {}
  virtual void vReserved6() {}
  // 7: the data number of the table the call is about.
  virtual uint64_t dwGetDataID() = 0;
  // 8: the context number.
  virtual uint64_t dwGetCtxID() = 0;

 protected:
  ~IGVContext() = default;
};
