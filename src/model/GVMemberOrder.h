// The order of an ENUM or SET column, read from its declared type
// (`enum('z','a','m')`, `set('x','b','m')`, as the table's description
// gives it).
//
// The server sorts such a column by number: an ENUM by its member's number
// (1 for the first member declared; 0 for the empty value a lenient SQL
// mode stores for a text that is no member), a SET by the number its
// members' bits make (the first member declared is bit 0). Its index holds
// those numbers, and the server reads the index as a range for `=` and
// `IN` only. A key of such a column is ordered by the column and bounded by
// member: the rows after a value are those holding one of the numbers
// above it, which the driver lists.
//
// The rule follows the declared type, whatever item type the host gives
// the column. An order holds the kind and the members read from the
// declared text; nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGVColumn;

class CGVMemberOrder {
 public:
  enum class eKind : uint8_t { kNone, kEnum, kSet };

  // Reads the members of `declared` (null or any other type: kNone).
  explicit CGVMemberOrder(const wchar_t* declared);
  // The members of the column's declared type: the one the driver read
  // from the server, else the host's item's.
  static CGVMemberOrder Of(const CGVColumn* column);

  eKind eGetKind() const { return m_eKind; }
  bool bOrdered() const { return m_eKind != eKind::kNone; }
  size_t nGetCount() const { return m_vMembers.size(); }

  // The number the server sorts `text` by (see above); false when the text
  // names no member (or, for a SET, a list with a part that names none). A
  // member is matched as written (trailing spaces aside: the server drops
  // them from the members it is declared with), else regardless of case.
  bool bNumberOf(const wchar_t* text, size_t length, uint64_t* number) const;
  // The highest number a row can hold: an ENUM's member count, a SET's
  // every bit.
  uint64_t nGetHighest() const;
  // Whether a value's `text` begins with `prefix` as the server's LIKE
  // compares a value of members: regardless of case, as members are named.
  static bool bBeginsWith(const wchar_t* text, size_t length, const wchar_t* prefix, size_t prefixLength);
  // The same for the value of `number` (its members' text, a SET's joined
  // by commas).
  bool bTextBegins(uint64_t number, const wchar_t* prefix, size_t prefixLength) const;

 private:
  bool _bMemberNumber(const wchar_t* text, size_t length, size_t* index) const;

  eKind m_eKind = eKind::kNone;
  std::vector<std::wstring> m_vMembers;  // in declared order
};
