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
// Which number a host's value names is the server's to say: it compares a
// value with the column's text by the column's collation (`=` and `LIKE`),
// so that 'e' names 'é' under an accent-blind collation, and a SET value
// whose members are listed out of their declared order ('b,x' for 'x,b')
// equals no row's text. CGVMemberNames holds the server's answer for one
// value, asked once (GVMemberNames.h).
//
// The rule follows the declared type, whatever item type the host gives
// the column. An order holds the kind, the members read from the declared
// text and the column's collation; nothing else. A column parses its order
// once and keeps it (Of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGVColumn;

class CGVMemberOrder {
 public:
  enum class eKind : uint8_t { kNone, kEnum, kSet };

  // Reads the members of `declared` (null or any other type: kNone);
  // `collation` the column's (null or empty: not known).
  explicit CGVMemberOrder(const wchar_t* declared, const wchar_t* collation = nullptr);
  // The members of the column's declared type: the one the driver read
  // from the server, else the host's item's. Parsed on the column's first
  // request and kept by it; a null column has no order.
  static const CGVMemberOrder& Of(const CGVColumn* column);
  // The order read from the column's descriptions now (what Of keeps).
  static CGVMemberOrder Read(const CGVColumn* column);

  eKind eGetKind() const { return m_eKind; }
  bool bOrdered() const { return m_eKind != eKind::kNone; }
  size_t nGetCount() const { return m_vMembers.size(); }
  const std::wstring& GetMember(size_t index) const { return m_vMembers[index]; }
  // The column's collation as the server names it; empty when not known.
  const std::wstring& GetCollation() const { return m_strCollation; }

  // The number of a row's `text` as the server gives it back (a member's
  // own text, a SET's joined by commas in declared order); false when the
  // text names no member (or, for a SET, a list with a part that names
  // none). A member is matched as written (trailing spaces aside: the
  // server drops them from the members it is declared with), else
  // regardless of case. A host's value is named by the server's rule
  // instead (CGVMemberNames).
  bool bNumberOf(const wchar_t* text, size_t length, uint64_t* number) const;
  // The text the server gives for `number` (empty past the members).
  std::wstring TextOf(uint64_t number) const;
  // The highest number a row can hold: an ENUM's member count, a SET's
  // every bit.
  uint64_t nGetHighest() const;
  // The number of an ENUM's empty member (''), a member like any other,
  // sorted in its place; 0 without one (the error value's number, which
  // reads as the same text), and for a SET (the empty SET).
  uint64_t nGetEmptyMember() const;
  // Whether a value's `text` begins with `prefix` regardless of case: the
  // rule used where the server's answer is not known.
  static bool bBeginsWith(const wchar_t* text, size_t length, const wchar_t* prefix, size_t prefixLength);

 private:
  bool _bMemberNumber(const wchar_t* text, size_t length, size_t* index) const;

  eKind m_eKind = eKind::kNone;
  std::vector<std::wstring> m_vMembers;  // in declared order
  std::wstring m_strCollation;
};
