// A host value that the driver fills: the host's variant value as the
// driver's out arguments take it (a CAny* on the driver's side).
//
// The layout is the host's: a zero word, at offset 4 the table of the
// value's operations, at offset 12 the type word (low byte the type code,
// bit 0x100 NULL), at offset 16 the 40-byte value area (packed on Windows:
// type word at 12 and value at 14 on x64, at 8 and 10 on x86). An empty value
// carries the host's own table, whose release does nothing; a value the
// driver set carries the driver's table, so reading its text and releasing
// it go through the operations the driver installed, as they do in the
// host. A value must therefore be released (Clear, or its destructor) while
// the library that set it is still loaded.
#pragma once

#include <cstdint>
#include <string>

namespace ovhost {

class alignas(8) Value {
 public:
  Value();
  ~Value() { Clear(); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  // Releases what the value holds; the value is empty again.
  void Clear();
  // The type code (low byte of the type word); 0 when empty.
  uint8_t TypeCode() const;
  bool IsNull() const;
  // The text of a text value (wide dynamic string 16, wide text 110, ...);
  // empty for NULL and for values that give no wide text. A dynamic string
  // gives its whole length, NULs included.
  std::wstring Text() const;
  // The bytes of a binary value (type 28) or of an ANSI dynamic string
  // (type 19, in the host's code page), NULs included; empty for NULL and
  // for other types.
  std::string Bytes() const;
  // An ANSI dynamic string (type 19): its text is Bytes() in the host's code
  // page, and Text() gives none.
  bool IsAnsiText() const;

 private:
  uint32_t zero_ = 0;
  unsigned char intern_[52];  // table pointer, type word, value area
};
static_assert(sizeof(Value) == 56);

}  // namespace ovhost
