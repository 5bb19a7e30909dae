// The host's enumeration and combination objects: the descriptors that an
// item of type GV_IT_ENUMERATION or GV_IT_COMBINAISON carries, which turn the
// item's record bytes into a host value and back.
//
// The item description holds one reference on each object it keeps (slot 0
// adds, slot 1 gives back). The slot order is the contract between the
// library and the host; slots the library never calls stay reserved so that
// the ones it calls keep their place.
#pragma once

#include <cstdint>

class CAny;
class CXError;

class IEnumerationVM {
 public:
  virtual void AddRef() = 0;   // slot 0
  virtual void Release() = 0;  // slot 1
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  // Slot 4: the value of the 32-bit number at `bytes`. 0, with `error`
  // filled, when the number is not one of the enumeration's.
  virtual int bRecordToValue(const void* bytes, CAny* value, CXError* error) = 0;
  // Slot 5: the 32-bit number of `value`. 0, with `error` filled, when the
  // value is not one of the enumeration's.
  virtual int bValueToRecord(const CAny* value, uint32_t* number, CXError* error) = 0;

 protected:
  ~IEnumerationVM() = default;
};

class ICombinaisonVM {
 public:
  virtual void AddRef() = 0;   // slot 0
  virtual void Release() = 0;  // slot 1
  virtual void vReserved2() {}
  virtual void vReserved3() {}
  // Slot 4: the value of the `size` bytes at `bytes`. 0, with `error`
  // filled, when the bytes are not a combination of its options.
  virtual int bRecordToValue(const void* bytes, int size, CAny* value, CXError* error) = 0;
  // Slot 5: writes `value` into the `size` bytes at `buffer`. 0, with
  // `error` filled, when the value is not one of its combinations or does
  // not fit.
  virtual int bValueToRecord(const CAny* value, void* buffer, int size, CXError* error) = 0;

 protected:
  ~ICombinaisonVM() = default;
};
