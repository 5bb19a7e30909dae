/*
 * Builds SQL fragments from texts and has the server itself compare two texts under a collation. A
 * comparison derives the character set from the collation's name, writes both texts as hexadecimal
 * literals and sends one SELECT whose single character is the result. Callers must look at
 * *answered first, since a false return also stands for no answer.
 */
#include "model/GVCollationTexts.h"

#include <new>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVColumn.h"
#include "runtime/Tstring.h"
#include "runtime/WideUtf8.h"

std::wstring g_strCollationCharset(const std::wstring& collation) {
  if (collation.empty()) return L"";
  // The name goes into the SQL unquoted, so one other character makes the result empty, and
  // ServerCompares then sends nothing.
  for (wchar_t c : collation) {
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
      return L"";
  }
  const size_t end = collation.find(L'_');
  // utf8mb4_general_ci gives utf8mb4; a name without an underscore, such as binary, gives the
  // empty text.
  return end == std::wstring::npos || end == 0 ? L"" : collation.substr(0, end);
}

bool g_bAppendTextLiteral(CGVConnectionDescription* connection, const std::wstring& text, std::wstring* out) {
  if (text.empty()) {
    out->append(L"''");
    return true;
  }
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  value.m_clIntern.SetValue(text.c_str(), static_cast<intptr_t>(text.size() * sizeof(wchar_t)));
  return connection->bAppendTextLiteral(&value, GV_IT_EMPTY, out);
}

std::wstring g_strLikePattern(const std::wstring& text, bool prefix) {
  std::wstring pattern;
  for (wchar_t c : text) {
    // The escape character escapes itself too: 5%! as a prefix becomes 5!%!!%, the last % being
    // the wildcard.
    if (c == L'!' || c == L'%' || c == L'_') pattern.push_back(L'!');
    pattern.push_back(c);
  }
  if (prefix) pattern.push_back(L'%');
  return pattern;
}

namespace {

// `text` as a UTF-8 literal under its introducer, whatever the session's
// character set (a character past U+FFFF included); false for a text that
// holds no Unicode scalar value.
bool AppendUtf8Literal(const std::wstring& text, std::wstring* out) {
  // UTF-8 takes at most four bytes for a character, so the buffer holds the longest result.
  std::string bytes(text.size() * 4, '\0');
  const long length = WideScalarsToUtf8(text.data(), text.size(), bytes.data());
  if (length < 0) return false;
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  // Only hexadecimal digits stand between the quotes, so a quote or backslash in the text cannot
  // end the literal: é becomes X'C3A9'.
  out->append(L"_utf8mb4 X'");
  for (long i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    out->push_back(kHex[byte >> 4]);
    out->push_back(kHex[byte & 0xF]);
  }
  out->push_back(L'\'');
  return true;
}

// The server's 1 or 0 to `query`; false when it gives no answer (*answered
// false).
bool ServerTruth(CGVConnectionDescription* connection, const std::wstring& query, bool* answered) {
  CGVError* error = new (std::nothrow) CGVError();
  if (error == nullptr) return false;
  error->AddRef();
  CTString answer;
  // A failed query, a null answer or one whose size is not 1 leaves *answered false.
  const bool read = connection->bGetRequestedValueString(error, &answer, 0, query.c_str()) &&
                    answer.pszGet() != nullptr && answer.nTaille() == 1;
  // The error is released unread; the caller learns only that no answer came.
  error->nRelease();
  if (!read) return false;
  *answered = true;
  return answer.pszGet()[0] == L'1';
}

}  // namespace

namespace {

// The server's answer to `left` COLLATE collation `op` `right` (`tail`
// after it), both texts converted to the column's character set, as the
// server compares the column with a value in its conditions.
bool ServerCompares(CGVColumn* column, const std::wstring& collation, const std::wstring& left,
                    const wchar_t* op, const std::wstring& right, const wchar_t* tail, bool* answered) {
  *answered = false;
  CGVConnectionDescription* connection = column != nullptr ? column->pclGetCnx() : nullptr;
  const std::wstring charset = g_strCollationCharset(collation);
  if (connection == nullptr || charset.empty()) return false;
  std::wstring one;
  std::wstring other;
  if (!AppendUtf8Literal(left, &one) || !AppendUtf8Literal(right, &other)) return false;
  // Both sides are converted to the collation's character set because COLLATE accepts only a
  // collation of its operand's own set.
  return ServerTruth(connection,
                     L"SELECT CONVERT(" + one + L" USING " + charset + L") COLLATE " + collation + op +
                         L"CONVERT(" + other + L" USING " + charset + L")" + tail,
                     answered);
}

}  // namespace

bool g_bServerTextBegins(CGVColumn* column, const std::wstring& collation, const std::wstring& text,
                         const std::wstring& prefix, bool* answered) {
  // The ESCAPE tail must name the character g_strLikePattern uses. An empty prefix gives the
  // pattern %, which matches every text.
  return ServerCompares(column, collation, text, L" LIKE ", g_strLikePattern(prefix, true), L" ESCAPE '!'",
                        answered);
}

bool g_bServerTextsEqual(CGVColumn* column, const std::wstring& collation, const std::wstring& one,
                         const std::wstring& other, bool* answered) {
  return ServerCompares(column, collation, one, L" = ", other, L"", answered);
}
