// What a text or binary column of the database can hold, and whether a
// value fits in it as the server will store it.
//
// A server under a lenient SQL mode cuts a value longer than its column and
// reports success; the driver refuses such a value before anything is sent.
// The schema reader gives each item of a table read from the database its
// column's capacity (none for the other columns); the statement that writes
// a row measures each value against it.
//
// Character columns (CHAR, VARCHAR) count characters; the others (the TEXT
// family in their character set's bytes, BINARY, VARBINARY and the BLOB
// family) count bytes. Pure functions, no state.
#pragma once

#include <cstdint>

class CAny;

struct STColumnCapacity {
  enum class eUnit : uint8_t {
    kNone,        // no limit the driver knows
    kCharacters,  // characters (code points)
    kBytes,       // bytes in the column's encoding
  };
  // How many bytes each character takes in the column's character set.
  enum class eEncoding : uint8_t {
    kBinary,   // no character set: a text value counts its UTF-8 bytes
    kOneByte,  // one byte a character (latin1, ascii, cp1250, ...)
    kUtf8,     // one to four bytes (utf8mb3, utf8mb4)
    kUcs2,     // two bytes
    kUtf16,    // two bytes, four above U+FFFF
    kUtf32,    // four bytes
    kOther,    // a character set not named above: at least one byte a
               // character (a value is never refused that the column holds)
  };
  eUnit m_eUnit = eUnit::kNone;
  eEncoding m_eEncoding = eEncoding::kBinary;
  uint64_t m_nLimit = 0;

  bool bLimited() const { return m_eUnit != eUnit::kNone; }
  // Whether a value `length` long (in the unit) fits.
  bool bHolds(uint64_t length) const { return m_eUnit == eUnit::kNone || length <= m_nLimit; }
};

// Whether `value` fits in a column of `capacity`. A NULL, and any value for
// a column without a limit, fits. A value whose stored size alone shows that
// it fits is not measured; otherwise *length receives its length in the
// capacity's unit: its characters, or the bytes its text takes in the
// column's encoding, or for a binary value its bytes.
bool g_bValueFitsColumn(const CAny& value, const STColumnCapacity& capacity, uint64_t* length);

// The bytes of one character (code point) in `encoding`.
unsigned g_nEncodedCharacterSize(STColumnCapacity::eEncoding encoding, uint32_t character);
