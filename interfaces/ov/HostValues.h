// The host virtual machine's value services as the library sees them: the
// conversion function and its clean-up, the value factory with its decimal
// objects, and the host objects that a variant value may hold.
//
// The library and the stand-in host both include this header, so the slot
// orders below are the contract between the two: never reorder a slot, never
// add a virtual destructor. Slots the library never calls are kept as
// reserved entries so that the ones it calls stay in their place.
#pragma once

#include <cstdint>

// The host's code-page record of a conversion. Only the first field is read
// here; the host may pass a longer record.
struct STOCAW {
  uint32_t m_nCodePage;
};

// "nConversionDepassementExt": converts the value at `source` (raw
// representation of `sourceType`, low byte of the type word) into the raw
// representation of `targetType` at `target`. Below 100: converted (1 to 99
// carry a remark of the host); 100 or more: the host's error, target unset.
using PFNConversionDepassementExt = int (*)(const void* source, uint16_t sourceType, void* target,
                                            uint16_t targetType, unsigned option,
                                            const STOCAW* codePage);
// "FinConversion": frees what the conversion left in `target` for the host.
using PFNFinConversion = void (*)(void* target, uint16_t targetType);

// A decimal number of the host. Created and released by the value factory.
class IVMDecimal {
 public:
  // Slots 1 and 2: the byte form that slot 25 prepared.
  virtual const uint8_t* pbyGetFormeOctets() = 0;
  virtual int nGetTailleFormeOctets() = 0;
  // Slot 3: the value from a byte form of (total digits, decimals).
  virtual void SetFormeOctets(int digits, int decimals, const uint8_t* bytes) = 0;
  virtual void vReserved4() {}
  virtual void vReserved5() {}
  // Slot 6: writes the 18-byte packed form.
  virtual void GetFormePackee(uint8_t* out) = 0;
  // Slot 7: the value from `size` bytes of a packed form.
  virtual void SetOctets(const uint8_t* bytes, int size) = 0;
  // Slot 8: writes the 32-byte sortable key.
  virtual void GetCleTriable(uint8_t* out) = 0;
  virtual void vReserved9() {}
  // Slot 10: this = other.
  virtual void Affecte(const IVMDecimal* other) = 0;
  virtual void vReserved11() {}
  virtual void vReserved12() {}
  virtual void vReserved13() {}
  virtual void vReserved14() {}
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  virtual void vReserved17() {}
  virtual void vReserved18() {}
  virtual void vReserved19() {}
  virtual void vReserved20() {}
  virtual void vReserved21() {}
  // Slots 22 and 23: the number's precision (its digits in all, at least
  // its scale and at least 1) and its scale (its digits after the point).
  virtual int nGetPrecision() { return 0; }
  virtual int nGetScale() { return 0; }
  // Slot 24: the sign test; 0 means positive (zero included).
  virtual int nTestSigne() = 0;
  // Slot 25: prepares the byte form of (total digits, decimals).
  virtual void PrepareFormeOctets(int digits, int decimals) = 0;

 protected:
  ~IVMDecimal() = default;
};

// The host's value factory ("pQueryProxy" with 102).
class IVMFactory {
 public:
  // Argument 0: a new decimal object with the value 0.
  virtual IVMDecimal* piCreeDecimal(int kind) = 0;
  virtual void LibereDecimal(IVMDecimal* decimal) = 0;

 protected:
  ~IVMFactory() = default;
};

// A host object held by a value of type 108, 111 or 135, 136, 141, 142, 143.
class IKSObjet {
 public:
  virtual void AddRef() = 0;   // slot 1
  virtual void Release() = 0;  // slot 2
  virtual void vReserved3() {}
  virtual void vReserved4() {}
  virtual void vReserved5() {}
  virtual void vReserved6() {}
  virtual void vReserved7() {}
  virtual void vReserved8() {}
  virtual void vReserved9() {}
  virtual void vReserved10() {}
  virtual void vReserved11() {}
  virtual void vReserved12() {}
  virtual void vReserved13() {}
  virtual void vReserved14() {}
  virtual void vReserved15() {}
  virtual void vReserved16() {}
  virtual void vReserved17() {}
  virtual void vReserved18() {}
  virtual void vReserved19() {}
  virtual void vReserved20() {}
  virtual void vReserved21() {}
  virtual void vReserved22() {}
  virtual void vReserved23() {}
  virtual void vReserved24() {}
  virtual void vReserved25() {}
  virtual void vReserved26() {}
  virtual void vReserved27() {}
  virtual void vReserved28() {}
  virtual void vReserved29() {}
  virtual void vReserved30() {}
  virtual void vReserved31() {}
  virtual void vReserved32() {}
  virtual void vReserved33() {}
  virtual void vReserved34() {}
  virtual void vReserved35() {}
  virtual void vReserved36() {}
  virtual void vReserved37() {}
  virtual void vReserved38() {}
  virtual void vReserved39() {}
  virtual void vReserved40() {}
  virtual void vReserved41() {}
  virtual void vReserved42() {}
  virtual void vReserved43() {}
  virtual void vReserved44() {}
  virtual void vReserved45() {}
  virtual void vReserved46() {}
  virtual void vReserved47() {}
  virtual void vReserved48() {}
  virtual void vReserved49() {}
  // Slot 50: the object's processing accessor (type 141).
  virtual void* piGetTraitement() = 0;

 protected:
  ~IKSObjet() = default;
};

// The host's array of values held by a value of type 83.
class IKSTabValAny {
 public:
  virtual void vReserved1() {}
  virtual void AddRef() = 0;   // slot 2
  virtual void Release() = 0;  // slot 3

 protected:
  ~IKSTabValAny() = default;
};
