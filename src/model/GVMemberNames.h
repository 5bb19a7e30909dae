// Which members of an ENUM or SET column a host's value names, by the
// server's own comparison of the value with the column's text under the
// column's collation:
//   - exactly (the server's `=`): the number whose text equals the value;
//     an ENUM's first member equal to it ('e' names 'é' under an
//     accent-blind collation), a SET's members named part by part in
//     declared order and the joined text equal to the value as a whole
//     ('b,x' names nothing on SET('x','b','m'): no row's text equals it);
//   - as a prefix (the server's `LIKE 'v%'`): which numbers' texts begin
//     with the value.
//
// The answer is asked of the server once for a value (one query that
// compares the value with every member, a second that confirms a SET's
// joined text) and kept by the column with the answers for the last few
// values (Of): a search's windows, bounds and found states ask again for
// nothing. Without a known collation, or when the server does not answer,
// the members are named by their text as written, else regardless of case.
//
// REQUIRES: the column's connection is not reading a result of its own
// when a value is asked for the first time (the driver asks while it
// writes a statement's conditions, before the statement runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/GVMemberOrder.h"

class CGVColumn;

class CGVMemberNames {
 public:
  // The names of `text` (`length` characters) on the column's members; a
  // null column, or one that is no ENUM or SET, names nothing.
  static const CGVMemberNames& Of(CGVColumn* column, const wchar_t* text, size_t length);

  // The number the value names exactly; false when it names none. The
  // empty value names an ENUM's empty member where it declares one, else
  // 0 (the ENUM's error value, the empty SET).
  bool bNumber(uint64_t* number) const {
    if (m_bNamed) *number = m_nNumber;
    return m_bNamed;
  }
  // Whether the text of `number` begins with the value.
  bool bTextBegins(uint64_t number) const;

  // The answer for `text`, asked of the server where `order`'s collation
  // is known (a member's text otherwise), made apart from any column
  // (`column`: its connection and error).
  CGVMemberNames(CGVColumn* column, const CGVMemberOrder& order, const std::wstring& text);
  const std::wstring& GetText() const { return m_strText; }
  // The server was to be asked and gave no answer (the text's rule stands
  // in): the column asks again next time.
  bool bUnanswered() const { return m_bUnanswered; }

 private:
  bool _bAskServer(CGVColumn* column);
  void _NameByText();

  const CGVMemberOrder* m_pclOrder;  // the column's, kept with these names
  std::wstring m_strText;
  bool m_bNamed = false;
  uint64_t m_nNumber = 0;
  // The value split at its commas (a SET's parts; an ENUM's value whole).
  std::vector<std::wstring> m_vParts;
  // By part, by member: whether the member's text is the part (LIKE with
  // no wildcard), and, for the last part, begins with it. For an ENUM one
  // part, whose row tells which members begin with the value.
  std::vector<std::vector<bool>> m_vLike;
  bool m_bAnswered = false;  // m_vLike holds the server's answer
  bool m_bUnanswered = false;
};

// What a column keeps of its members (CGVColumn::pclGetMemberCache): its
// order, parsed once from its descriptions, and the names of the last
// values asked, newest first. The names refer to the order they were made
// on: both go with the cache.
class CGVMemberCache {
 public:
  explicit CGVMemberCache(CGVMemberOrder order) : m_clOrder(std::move(order)) {}
  CGVMemberCache(const CGVMemberCache&) = delete;
  CGVMemberCache& operator=(const CGVMemberCache&) = delete;

  const CGVMemberOrder& GetOrder() const { return m_clOrder; }
  // The names of `text`: kept ones, else asked and kept (the oldest of
  // more than kKept dropped).
  const CGVMemberNames& Names(CGVColumn* column, const std::wstring& text);

 private:
  // Enough for a filter's two bounds and a search's value at once.
  static constexpr size_t kKept = 4;
  const CGVMemberOrder m_clOrder;
  std::deque<CGVMemberNames> m_dNames;
};
