// The type codes and flags of the host's variant value (CAny), and the
// result codes of its operations.
//
// The type word of a value is 16 bits: the low byte is the type code, the
// high byte holds the flags.
#pragma once

#include <cstdint>

constexpr uint16_t KSTYPE_VIDE = 0;  // no value ("<Empty>")
constexpr uint16_t KSTYPE_BOOL = 1;
constexpr uint16_t KSTYPE_UI1 = 2;
constexpr uint16_t KSTYPE_UI2 = 3;
constexpr uint16_t KSTYPE_UI4 = 4;
constexpr uint16_t KSTYPE_UI8 = 5;
constexpr uint16_t KSTYPE_I1 = 6;
constexpr uint16_t KSTYPE_I2 = 7;
constexpr uint16_t KSTYPE_I4 = 8;
constexpr uint16_t KSTYPE_I8 = 9;
constexpr uint16_t KSTYPE_CY = 10;
constexpr uint16_t KSTYPE_R4 = 11;
constexpr uint16_t KSTYPE_R8 = 12;
constexpr uint16_t KSTYPE_DECIMAL = 13;
constexpr uint16_t KSTYPE_UIX = 14;
constexpr uint16_t KSTYPE_I8_BIS = 15;  // stored as KSTYPE_I8
constexpr uint16_t KSTYPE_DSTRW = 16;
constexpr uint16_t KSTYPE_CARA = 17;
constexpr uint16_t KSTYPE_PSTRA = 18;
constexpr uint16_t KSTYPE_DSTRA = 19;
constexpr uint16_t KSTYPE_DATEW = 24;
constexpr uint16_t KSTYPE_TIMEW = 25;
constexpr uint16_t KSTYPE_DATETIME = 26;
constexpr uint16_t KSTYPE_DUREE = 27;
constexpr uint16_t KSTYPE_BIN = 28;
constexpr uint16_t KSTYPE_BUFFER = 29;
constexpr uint16_t KSTYPE_MEMOIMG = 30;
constexpr uint16_t KSTYPE_CONVOYEUR = 50;
constexpr uint16_t KSTYPE_POLICE = 65;
constexpr uint16_t KSTYPE_CARW = 81;
constexpr uint16_t KSTYPE_TABVALANY = 83;
constexpr uint16_t KSTYPE_OBJET = 108;
constexpr uint16_t KSTYPE_PSTRW = 110;
constexpr uint16_t KSTYPE_DINO = 111;
constexpr uint16_t KSTYPE_DATEA = 128;
constexpr uint16_t KSTYPE_TIMEA = 129;
constexpr uint16_t KSTYPE_OBJET_135 = 135;
constexpr uint16_t KSTYPE_OBJET_136 = 136;
constexpr uint16_t KSTYPE_OBJET_TRAITEMENT = 141;  // an object with a processing accessor
constexpr uint16_t KSTYPE_OBJET_142 = 142;
constexpr uint16_t KSTYPE_OBJET_143 = 143;
constexpr uint16_t KSTYPE_DSTRW_148 = 148;
constexpr uint16_t KSTYPE_DSTRW_149 = 149;
constexpr uint16_t KSTYPE_POINT = 150;
constexpr uint16_t KSTYPE_RECTANGLE = 151;

constexpr uint16_t KSTYPE_MASK_CODE = 0x00FF;
constexpr uint16_t KSTYPE_FLAG_NULL = 0x0100;  // the host's NULL
constexpr uint16_t KSTYPE_FLAG_HOST = 0x0400;  // the host's; carried, never tested here
constexpr uint16_t KSTYPE_FLAGS = KSTYPE_FLAG_NULL | KSTYPE_FLAG_HOST;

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
