/*
 * Parses the declared text of an ENUM or SET into its member list, then converts between a row's
 * text and the number the column sorts by. The constructor does all the parsing; the other methods
 * only read its result, so an order doesn't change once built. Text to number goes through one
 * member lookup, used once for an ENUM and once per comma-separated part for a SET. Columns reach
 * a shared order through their member cache, with a static empty order standing in when there is
 * none.
 */
#include "model/GVMemberOrder.h"

#include <cwctype>

#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVMemberNames.h"

namespace {

// Whether `declared` starts with the type `name` (lower case) followed by
// its opening parenthesis; `*rest` then points after it.
bool StartsWithType(const wchar_t* declared, const wchar_t* name, const wchar_t** rest) {
  size_t i = 0;
  // A declared text shorter than the name fails at its terminator, so nothing beyond it is read.
  for (; name[i] != 0; ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(declared[i]))) != name[i]) return false;
  while (declared[i] == L' ') ++i;
  if (declared[i] != L'(') return false;
  *rest = declared + i + 1;
  return true;
}

// The member quoted at `*at` (the server doubles a quote and a backslash
// in it), `*at` moved past its closing quote; false when the text is no
// quoted member.
bool ReadMember(const wchar_t** at, std::wstring* member) {
  // Works on a copy of the position, so a failed read leaves the caller's where it was. Example:
  // 'it''s' gives it's, the doubled quote adding one quote and the next single one ending the
  // member.
  const wchar_t* p = *at;
  if (*p != L'\'') return false;
  ++p;
  member->clear();
  for (;;) {
    if (*p == 0) return false;
    if (*p == L'\'') {
      if (p[1] != L'\'') break;
      member->push_back(L'\'');
      p += 2;
      continue;
    }
    // A backslash right before the terminator is no escape: it is kept as a character, and the
    // next turn fails on the missing quote.
    if (*p == L'\\' && p[1] != 0) {
      switch (p[1]) {
        case L'0': member->push_back(L'\0'); break;
        case L'n': member->push_back(L'\n'); break;
        case L'r': member->push_back(L'\r'); break;
        case L't': member->push_back(L'\t'); break;
        case L'Z': member->push_back(L'\x1A'); break;
        default: member->push_back(p[1]); break;
      }
      p += 2;
      continue;
    }
    member->push_back(*p++);
  }
  *at = p + 1;
  return true;
}

bool SameIgnoringCase(const std::wstring& member, const wchar_t* text, size_t length) {
  if (member.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::towlower(static_cast<wint_t>(member[i])) != std::towlower(static_cast<wint_t>(text[i]))) return false;
  }
  return true;
}

}  // namespace

CGVMemberOrder::CGVMemberOrder(const wchar_t* declared, const wchar_t* collation) {
  if (declared == nullptr) return;
  const wchar_t* at = nullptr;
  eKind kind = eKind::kNone;
  if (StartsWithType(declared, L"enum", &at)) {
    kind = eKind::kEnum;
  } else if (StartsWithType(declared, L"set", &at)) {
    kind = eKind::kSet;
  } else {
    return;
  }
  // Members gather in a local list, and the fields are set only after the closing parenthesis is
  // reached. A text that breaks off or is malformed thus leaves kNone with no members, not a
  // partial order.
  std::vector<std::wstring> members;
  std::wstring member;
  for (;;) {
    while (*at == L' ') ++at;
    if (!ReadMember(&at, &member)) return;
    members.push_back(member);
    while (*at == L' ') ++at;
    if (*at == L')') break;
    if (*at != L',') return;
    ++at;
  }
  // The server holds at most 64 members in a SET.
  if (members.empty() || (kind == eKind::kSet && members.size() > 64)) return;
  m_eKind = kind;
  m_vMembers = std::move(members);
  if (collation != nullptr) m_strCollation = collation;
}

const CGVMemberOrder& CGVMemberOrder::Of(const CGVColumn* column) {
  static const CGVMemberOrder none(nullptr);
  CGVMemberCache* cache = column != nullptr ? column->pclGetMemberCache() : nullptr;
  return cache != nullptr ? cache->GetOrder() : none;
}

CGVMemberOrder CGVMemberOrder::Read(const CGVColumn* column) {
  if (column == nullptr) return CGVMemberOrder(nullptr);
  // The table's own column decides how the server orders it; the collation
  // is the database's description's alone.
  CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
  return CGVMemberOrder(column->pszGetDeclaredType(), imported != nullptr ? imported->pszGetCollation() : nullptr);
}

bool CGVMemberOrder::_bMemberNumber(const wchar_t* text, size_t length, size_t* index) const {
  // The server drops a member's trailing spaces when the column is
  // declared: a value read into a fixed-size item may carry some.
  while (length != 0 && text[length - 1] == L' ') --length;
  // The exact pass covers every member before case is ignored: with members 'a','A', the text 'A'
  // gives index 1, where a single caseless pass would stop at 0.
  for (size_t i = 0; i < m_vMembers.size(); ++i) {
    if (m_vMembers[i].size() == length && m_vMembers[i].compare(0, length, text, length) == 0) {
      *index = i;
      return true;
    }
  }
  for (size_t i = 0; i < m_vMembers.size(); ++i) {
    if (SameIgnoringCase(m_vMembers[i], text, length)) {
      *index = i;
      return true;
    }
  }
  return false;
}

bool CGVMemberOrder::bNumberOf(const wchar_t* text, size_t length, uint64_t* number) const {
  if (m_eKind == eKind::kNone || (text == nullptr && length != 0)) return false;
  size_t index = 0;
  while (length != 0 && text[length - 1] == L' ') --length;
  if (m_eKind == eKind::kEnum) {
    // Empty text is looked up too, so a declared empty member gives its own number before the
    // fallback to 0.
    if (_bMemberNumber(text, length, &index)) {
      *number = index + 1;
      return true;
    }
    // The empty value of a text that was no member.
    if (length != 0) return false;
    *number = 0;
    return true;
  }
  uint64_t bits = 0;
  // On set('x','b','m'), 'x,m' sets bits 0 and 2, giving 5. Empty text skips the loop and gives 0.
  // After a trailing comma start equals length, so one more, empty part is looked up.
  for (size_t start = 0; length != 0 && start <= length;) {
    size_t end = start;
    while (end < length && text[end] != L',') ++end;
    if (!_bMemberNumber(text + start, end - start, &index)) return false;
    // The constructor's limit of 64 members keeps this shift below the width of the type.
    bits |= uint64_t{1} << index;
    start = end + 1;
  }
  *number = bits;
  return true;
}

bool CGVMemberOrder::bBeginsWith(const wchar_t* text, size_t length, const wchar_t* prefix, size_t prefixLength) {
  if (prefixLength > length || (prefixLength != 0 && (text == nullptr || prefix == nullptr))) return false;
  for (size_t i = 0; i < prefixLength; ++i) {
    if (std::towlower(static_cast<wint_t>(text[i])) != std::towlower(static_cast<wint_t>(prefix[i]))) return false;
  }
  return true;
}

std::wstring CGVMemberOrder::TextOf(uint64_t number) const {
  std::wstring text;
  if (m_eKind == eKind::kEnum) {
    if (number != 0 && number <= m_vMembers.size()) text = m_vMembers[number - 1];
  } else {
    // The reverse of the bit building: 5 on set('x','b','m') gives 'x,m', in declared order
    // whatever order the bits were set in.
    for (size_t i = 0; i < m_vMembers.size() && i < 64; ++i) {
      if ((number & (uint64_t{1} << i)) != 0) text += (text.empty() ? L"" : L",") + m_vMembers[i];
    }
  }
  return text;
}

uint64_t CGVMemberOrder::nGetHighest() const {
  if (m_eKind == eKind::kEnum) return m_vMembers.size();
  // Three members give 7. Shifting a 64-bit value by 64 is undefined in C++, so a full SET takes
  // the all-ones value directly.
  if (m_eKind == eKind::kSet) return m_vMembers.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << m_vMembers.size()) - 1;
  return 0;
}

uint64_t CGVMemberOrder::nGetEmptyMember() const {
  if (m_eKind != eKind::kEnum) return 0;
  for (size_t i = 0; i < m_vMembers.size(); ++i)
    if (m_vMembers[i].empty()) return i + 1;
  return 0;
}
