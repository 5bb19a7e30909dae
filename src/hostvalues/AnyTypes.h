// The type codes and flags of the host's variant value (CAny), and the
// result codes of its operations.
//
// The type word of a value is 16 bits: the low byte is the type code, the
// high byte holds the flags.
#pragma once

#include <cstdint>

enum : uint16_t {
  KSTYPE_VIDE = 0,  // no value ("<Empty>")
  KSTYPE_BOOL = 1,
  KSTYPE_UI1 = 2,
  KSTYPE_UI2 = 3,
  KSTYPE_UI4 = 4,
  KSTYPE_UI8 = 5,
  KSTYPE_I1 = 6,
  KSTYPE_I2 = 7,
  KSTYPE_I4 = 8,
  KSTYPE_I8 = 9,
  KSTYPE_CY = 10,
  KSTYPE_R4 = 11,
  KSTYPE_R8 = 12,
  KSTYPE_DECIMAL = 13,
  KSTYPE_UIX = 14,
  KSTYPE_I8_BIS = 15,  // stored as KSTYPE_I8
  KSTYPE_DSTRW = 16,
  KSTYPE_CARA = 17,
  KSTYPE_PSTRA = 18,
  KSTYPE_DSTRA = 19,
  KSTYPE_DATEW = 24,
  KSTYPE_TIMEW = 25,
  KSTYPE_DATETIME = 26,
  KSTYPE_DUREE = 27,
  KSTYPE_BIN = 28,
  KSTYPE_BUFFER = 29,
  KSTYPE_MEMOIMG = 30,
  KSTYPE_CONVOYEUR = 50,
  KSTYPE_POLICE = 65,
  KSTYPE_CARW = 81,
  KSTYPE_TABVALANY = 83,
  KSTYPE_OBJET = 108,
  KSTYPE_PSTRW = 110,
  KSTYPE_DINO = 111,
  KSTYPE_DATEA = 128,
  KSTYPE_TIMEA = 129,
  KSTYPE_OBJET_135 = 135,
  KSTYPE_OBJET_136 = 136,
  KSTYPE_OBJET_TRAITEMENT = 141,  // an object with a processing accessor
  KSTYPE_OBJET_142 = 142,
  KSTYPE_OBJET_143 = 143,
  KSTYPE_DSTRW_148 = 148,
  KSTYPE_DSTRW_149 = 149,
  KSTYPE_POINT = 150,
  KSTYPE_RECTANGLE = 151,
};

enum : uint16_t {
  KSTYPE_MASK_CODE = 0x00FF,
  KSTYPE_FLAG_NULL = 0x0100,  // the host's NULL
  KSTYPE_FLAG_HOST = 0x0400,  // the host's; carried, never tested here
  KSTYPE_FLAGS = KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST,
};

// Results of the value operations. Below 100 is success (1 to 99 carry a
// remark of the host); any other value of 100 or more is the host's own.
enum : int {
  ANY_OK = 0,
  ANY_ERR_NO_REPRESENTATION = 102,  // the type has no size or address
  ANY_ERR_NULL = 103,               // an operand is NULL
  ANY_ERR_WRONG_SOURCE = 104,       // not the type the operation converts from
  ANY_ERR_NOT_AVAILABLE = 105,      // the type does not offer what was asked
  ANY_ERR_TOO_LONG = 108,           // beyond the dynamic-string limit
};

// The value area: the largest representation of this platform.
constexpr int ANY_VALUE_SIZE = 40;
