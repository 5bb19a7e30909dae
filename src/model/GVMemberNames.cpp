#include "model/GVMemberNames.h"

#include <cwctype>
#include <new>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCollationTexts.h"
#include "model/GVColumn.h"
#include "runtime/Tstring.h"


CGVMemberNames::CGVMemberNames(CGVColumn* column, const CGVMemberOrder& order, const std::wstring& text)
    : m_pclOrder(&order), m_strText(text) {
  if (!order.bOrdered()) return;
  // A SET's value is a list of members; an ENUM member may hold a comma.
  if (order.eGetKind() == CGVMemberOrder::eKind::kSet) {
    for (size_t start = 0;;) {
      const size_t end = text.find(L',', start);
      m_vParts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  } else {
    m_vParts.push_back(text);
  }
  // The empty value: an ENUM's empty member where it declares one, else
  // its error value (the '' a lenient SQL mode stores for a text that is
  // no member); the empty SET. Every text begins with it.
  size_t length = text.size();
  while (length != 0 && text[length - 1] == L' ') --length;
  if (length == 0) {
    m_bNamed = true;
    m_nNumber = order.nGetEmptyMember();
    return;
  }
  if (!_bAskServer(column)) {
    _NameByText();
    m_bUnanswered = column != nullptr && !g_strCollationCharset(order.GetCollation()).empty();
  }
}

void CGVMemberNames::_NameByText() {
  m_bAnswered = false;
  m_bNamed = m_pclOrder->bNumberOf(m_strText.c_str(), m_strText.size(), &m_nNumber);
}

bool CGVMemberNames::_bAskServer(CGVColumn* column) {
  CGVConnectionDescription* connection = column != nullptr ? column->pclGetCnx() : nullptr;
  const std::wstring charset = g_strCollationCharset(m_pclOrder->GetCollation());
  const size_t members = m_pclOrder->nGetCount();
  // More parts than a SET has members name nothing, and begin nothing.
  if (connection == nullptr || charset.empty() || m_vParts.size() > members) return false;
  // Each member as the column compares it: by its collation, the value
  // given as a text the server converts to the column's character set, as
  // it does in the search's own conditions.
  std::vector<std::wstring> memberTexts(members);
  for (size_t j = 0; j < members; ++j) {
    std::wstring literal;
    if (!g_bAppendTextLiteral(connection, m_pclOrder->GetMember(j), &literal)) return false;
    memberTexts[j] = L"CONVERT(" + literal + L" USING " + charset + L") COLLATE " + m_pclOrder->GetCollation();
  }
  // By part, by member: `=`, then LIKE (the last part's as a prefix).
  std::wstring query = L"SELECT CONCAT(";
  for (size_t i = 0; i < m_vParts.size(); ++i) {
    std::wstring part;
    std::wstring pattern;
    if (!g_bAppendTextLiteral(connection, m_vParts[i], &part) ||
        !g_bAppendTextLiteral(connection, g_strLikePattern(m_vParts[i], i + 1 == m_vParts.size()), &pattern))
      return false;
    for (size_t j = 0; j < members; ++j) {
      query += (i == 0 && j == 0 ? L"(" : L",(") + memberTexts[j] + L" = " + part + L"),(" + memberTexts[j] +
               L" LIKE " + pattern + L" ESCAPE '!')";
    }
  }
  query += L")";
  CGVError* error = new (std::nothrow) CGVError();
  if (error == nullptr) return false;
  error->AddRef();
  CTString answer;
  const bool read = connection->bGetRequestedValueString(error, &answer, 0, query.c_str()) &&
                    answer.pszGet() != nullptr &&
                    static_cast<size_t>(answer.nTaille()) == 2 * members * m_vParts.size();
  if (!read) {
    error->nRelease();
    return false;
  }
  const wchar_t* bits = answer.pszGet();
  std::vector<std::vector<bool>> equal(m_vParts.size(), std::vector<bool>(members));
  m_vLike.assign(m_vParts.size(), std::vector<bool>(members));
  for (size_t i = 0; i < m_vParts.size(); ++i) {
    for (size_t j = 0; j < members; ++j) {
      equal[i][j] = bits[2 * (i * members + j)] == L'1';
      m_vLike[i][j] = bits[2 * (i * members + j) + 1] == L'1';
    }
  }
  m_bAnswered = true;
  // The number named: each part's first member equal to it (the one the
  // server stores for it), a SET's in declared order.
  m_bNamed = true;
  m_nNumber = 0;
  size_t previous = 0;
  for (size_t i = 0; i < m_vParts.size() && m_bNamed; ++i) {
    size_t j = 0;
    while (j < members && !equal[i][j]) ++j;
    if (j == members || (i != 0 && j < previous)) {
      m_bNamed = false;
    } else if (m_pclOrder->eGetKind() == CGVMemberOrder::eKind::kEnum) {
      m_nNumber = j + 1;
    } else {
      m_nNumber |= uint64_t{1} << j;
      previous = j + 1;
    }
  }
  // A SET's text as a whole: its parts equal one by one may still differ
  // from the row's text (a space before a comma).
  if (m_bNamed && m_pclOrder->eGetKind() == CGVMemberOrder::eKind::kSet && m_vParts.size() > 1) {
    std::wstring whole;
    std::wstring value;
    if (!g_bAppendTextLiteral(connection, m_pclOrder->TextOf(m_nNumber), &whole) ||
        !g_bAppendTextLiteral(connection, m_strText, &value)) {
      error->nRelease();
      return false;
    }
    CTString same;
    if (!connection->bGetRequestedValueString(
            error, &same,
            0, (L"SELECT CONVERT(" + whole + L" USING " + charset + L") COLLATE " + m_pclOrder->GetCollation() + L" = " + value)
                   .c_str()) ||
        same.pszGet() == nullptr) {
      error->nRelease();
      return false;
    }
    m_bNamed = same.pszGet()[0] == L'1';
  }
  error->nRelease();
  return true;
}

bool CGVMemberNames::bTextBegins(uint64_t number) const {
  if (m_vParts.empty()) return false;
  if (m_strText.empty()) return true;
  if (!m_bAnswered) {
    const std::wstring text = m_pclOrder->TextOf(number);
    return CGVMemberOrder::bBeginsWith(text.c_str(), text.size(), m_strText.c_str(), m_strText.size());
  }
  const size_t members = m_pclOrder->nGetCount();
  if (m_pclOrder->eGetKind() == CGVMemberOrder::eKind::kEnum)
    return number != 0 && number <= members && m_vLike[0][number - 1];
  // A SET's text begins with the value when its first members are the
  // value's parts, the last of them begun by the last part.
  size_t part = 0;
  for (size_t j = 0; j < members && j < 64 && part < m_vParts.size(); ++j) {
    if ((number & (uint64_t{1} << j)) == 0) continue;
    if (!m_vLike[part][j]) return false;
    ++part;
  }
  return part == m_vParts.size();
}

const CGVMemberNames& CGVMemberNames::Of(CGVColumn* column, const wchar_t* text, size_t length) {
  static const CGVMemberOrder none(nullptr);
  static const CGVMemberNames nothing(nullptr, none, std::wstring());
  CGVMemberCache* cache = column != nullptr ? column->pclGetMemberCache() : nullptr;
  if (cache == nullptr || !cache->GetOrder().bOrdered() || (text == nullptr && length != 0)) return nothing;
  return cache->Names(column, std::wstring(length != 0 ? text : L"", length));
}

const CGVMemberNames& CGVMemberCache::Names(CGVColumn* column, const std::wstring& text) {
  for (auto kept = m_dNames.begin(); kept != m_dNames.end(); ++kept) {
    if (kept->GetText() != text) continue;
    if (!kept->bUnanswered()) return *kept;
    m_dNames.erase(kept);
    break;
  }
  if (m_dNames.size() >= kKept) m_dNames.pop_back();
  m_dNames.emplace_front(column, m_clOrder, text);
  return m_dNames.front();
}
