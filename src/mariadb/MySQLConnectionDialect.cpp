// The MariaDB dialect's answers: client field type names, Unicode
// collations, and the literals of texts and binaries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <ov/IGVItemDescription.h>

#include "hostvalues/AnyTypes.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLLiteral.h"
#include "mariadb/MySQLText.h"
#include "model/GVItemType.h"
#include "model/GVMapConvertType.h"
#include "runtime/DynStrConversion.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/XYString.h"

namespace {

struct STFieldTypeName {
  int code;
  const wchar_t* name;
};

constexpr STFieldTypeName kFieldTypeNames[] = {
    {0, L"MYSQL_TYPE_DECIMAL"},       {1, L"MYSQL_TYPE_TINY"},        {2, L"MYSQL_TYPE_SHORT"},
    {3, L"MYSQL_TYPE_LONG"},          {4, L"MYSQL_TYPE_FLOAT"},       {5, L"MYSQL_TYPE_DOUBLE"},
    {6, L"MYSQL_TYPE_NULL"},          {7, L"MYSQL_TYPE_TIMESTAMP"},   {8, L"MYSQL_TYPE_LONGLONG"},
    {9, L"MYSQL_TYPE_INT24"},         {10, L"MYSQL_TYPE_DATE"},       {11, L"MYSQL_TYPE_TIME"},
    {12, L"MYSQL_TYPE_DATETIME"},     {13, L"MYSQL_TYPE_YEAR"},       {14, L"MYSQL_TYPE_NEWDATE"},
    {15, L"MYSQL_TYPE_VARCHAR"},      {16, L"MYSQL_TYPE_BIT"},        {246, L"MYSQL_TYPE_NEWDECIMAL"},
    {247, L"MYSQL_TYPE_ENUM"},        {248, L"MYSQL_TYPE_SET"},       {249, L"MYSQL_TYPE_TINY_BLOB"},
    {250, L"MYSQL_TYPE_MEDIUM_BLOB"}, {251, L"MYSQL_TYPE_LONG_BLOB"}, {252, L"MYSQL_TYPE_BLOB"},
    {253, L"MYSQL_TYPE_VAR_STRING"},  {254, L"MYSQL_TYPE_STRING"},
};

// The Unicode collations among the numbers 0 to 98; every number above 98
// is Unicode.
constexpr unsigned kUnicodeCollations[] = {12, 17, 33, 35, 45, 46, 54, 55, 56, 60, 61, 62, 76, 83, 90, 91};

}  // namespace

BOOL CMySQLConnection::bDBTypeToString(CTString* text, int code) const {
  for (const STFieldTypeName& entry : kFieldTypeNames) {
    if (entry.code == code) {
      *text = entry.name;
      return TRUE;
    }
  }
  *text = L"MYSQL_TYPE_NEWDECIMAL";
  return FALSE;
}

BOOL CMySQLConnection::bCharsetUnicode(unsigned id) {
  if (id > 98) return TRUE;
  for (unsigned collation : kUnicodeCollations)
    if (collation == id) return TRUE;
  return FALSE;
}

// ---- Literals ----

const char* CMySQLConnection::pszGetLiteralCharset() const {
  // The character set the session reads the text in: the one the open set
  // with SET NAMES, or Latin-1 (the server's 1252) without Unicode.
  if (m_nConnectionCodePage != 65001) return "_latin1";
  return bServerVersionGreaterThan5_5_3() ? "_utf8mb4" : "_utf8";
}

namespace {

// The bytes of `n` wide characters (NULs included) in `codePage`; false when
// one of them has no byte there.
bool SessionBytes(const wchar_t* wide, size_t n, unsigned codePage, std::string* out) {
  out->clear();
  if (n == 0) return true;
  const int size = WideCharToMultiByte(codePage, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  out->resize(static_cast<size_t>(size));
  BOOL lost = FALSE;
  WideCharToMultiByte(codePage, 0, wide, static_cast<int>(n), out->data(), size, nullptr, &lost);
  return !lost;
}

// Printable ASCII but the quote and the backslash: the usual character,
// quoted as it stands in every session.
bool PlainInLiteral(uint32_t c) { return c - 0x20u < 0x5Fu && c != L'\'' && c != L'\\'; }

// The end of the run of plain characters (PlainInLiteral) that starts at
// `from`: `n`, or the first other character.
size_t PlainRunEnd(const wchar_t* text, size_t from, size_t n) {
  size_t i = from;
#if defined(__SSE2__)
  if constexpr (sizeof(wchar_t) == 4) {
    // Four characters a step: c - 0x20 below 0x5F (unsigned, compared
    // signed after a shift by 2^31), and neither the quote nor the
    // backslash.
    const __m128i shift = _mm_set1_epi32(0x7FFFFFE0);
    const __m128i limit = _mm_set1_epi32(static_cast<int>(0x8000005Fu));
    const __m128i quote = _mm_set1_epi32(L'\'');
    const __m128i backslash = _mm_set1_epi32(L'\\');
    // The first other character of the four from `at`.
    const auto step = [&](size_t at) -> size_t {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i printable = _mm_cmplt_epi32(_mm_add_epi32(c, shift), limit);
      const __m128i special = _mm_or_si128(_mm_cmpeq_epi32(c, quote), _mm_cmpeq_epi32(c, backslash));
      const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable)));
      return plain == 0xFFFFu ? n : at + static_cast<size_t>(__builtin_ctz(~plain)) / 4;
    };
    if (n - from >= 4) {
      for (; i + 4 <= n; i += 4) {
        const size_t end = step(i);
        if (end != n) return end;
      }
      // The last characters with the ones before them, already found plain.
      return i == n ? n : step(n - 4);
    }
  }
#endif
  while (i < n && PlainInLiteral(static_cast<uint32_t>(text[i]))) ++i;
  return i;
}

// A wide text the session carries character for character and that holds
// neither a backslash nor a NUL: its literal is the text between single
// quotes with every quote doubled, the form MySQLAppendTextLiteral gives
// its bytes. UTF-8 carries every character of the basic plane but the
// surrogates; the 1252 session is taken here for ASCII only. False (and
// nothing written) for any other text. `add(characters, count)` appends to
// the literal.
template <class Add>
bool AppendQuotedWide(const Add& add, const wchar_t* text, size_t n, unsigned codePage) {
  const uint32_t highest = codePage == 65001 ? 0xFFFFu : 0x7Fu;
  const auto carried = [highest](uint32_t c) {
    return c != 0 && c != L'\\' && c <= highest && (c < 0xD800 || c > 0xDFFF);
  };
  // Every character is checked first, runs of plain ones at once; the
  // quotes are counted.
  size_t quotes = 0;
  for (size_t i = PlainRunEnd(text, 0, n); i < n; i = PlainRunEnd(text, i + 1, n)) {
    const auto c = static_cast<uint32_t>(text[i]);
    if (!carried(c)) return false;
    quotes += c == L'\'' ? 1 : 0;
  }
  // A short literal is put together on the stack and added at once.
  constexpr size_t kShort = 240;
  if (n + quotes <= kShort) {
    wchar_t literal[kShort + 2];
    wchar_t* at = literal;
    *at++ = L'\'';
    if (quotes == 0) {
      if (n != 0) std::memcpy(at, text, n * sizeof(wchar_t));
      at += n;
    } else {
      for (size_t i = 0; i < n; ++i) {
        *at++ = text[i];
        if (text[i] == L'\'') *at++ = L'\'';
      }
    }
    *at++ = L'\'';
    add(literal, static_cast<size_t>(at - literal));
    return true;
  }
  add(L"'", 1);
  size_t from = 0;
  for (size_t i = 0; quotes != 0 && i < n; ++i) {
    if (text[i] != L'\'') continue;
    add(text + from, i + 1 - from);
    add(L"'", 1);
    from = i + 1;
    --quotes;
  }
  add(text + from, n - from);
  add(L"'", 1);
  return true;
}

}  // namespace

BOOL CMySQLConnection::_bEscapeString(CGVError*, CTStringConcatAW* out, unsigned short hostType,
                                      const unsigned char* data, unsigned long size) {
  if ((hostType == KSTYPE_DSTRW || hostType == KSTYPE_PSTRW) && size != 0 && data != nullptr) {
    out->SetStrCte(L"", 0);
    const auto add = [out](const wchar_t* characters, size_t count) {
      out->Add(characters, static_cast<long>(count));
    };
    if (AppendQuotedWide(add, reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t),
                         m_nConnectionCodePage == 65001 ? 65001u : 1252u))
      return TRUE;
  }
  return bEscapeStringFromBytes(out, hostType, data, size);
}

bool CMySQLConnection::_bAppendWideTextLiteral(const wchar_t* text, size_t n, std::wstring* out) {
  const auto add = [out](const wchar_t* characters, size_t count) { out->append(characters, count); };
  return AppendQuotedWide(add, text, n, m_nConnectionCodePage == 65001 ? 65001u : 1252u);
}

BOOL CMySQLConnection::bEscapeStringFromBytes(CTStringConcatAW* out, unsigned short hostType,
                                              const unsigned char* data, unsigned long size) {
  out->SetStrCte(L"", 0);
  const unsigned codePage = m_nConnectionCodePage == 65001 ? 65001u : 1252u;
  std::string literal;
  if (size == 0 || data == nullptr) {
    literal = "''";
  } else if (hostType == KSTYPE_DSTRW || hostType == KSTYPE_PSTRW || hostType == KSTYPE_PSTRA ||
             hostType == KSTYPE_DSTRA) {
    // The whole text, NULs included: a text the session's character set
    // cannot carry goes in UTF-8 under its own introducer, so that the
    // server reads every character as given.
    CXYString<wchar_t> widened;
    const wchar_t* wide;
    size_t n;
    if (hostType == KSTYPE_DSTRW || hostType == KSTYPE_PSTRW) {
      wide = reinterpret_cast<const wchar_t*>(data);
      n = size / sizeof(wchar_t);
    } else {
      widened = PCASTR_To_CWString(reinterpret_cast<const char*>(data), static_cast<int>(size), m_nHostCodePage);
      wide = widened.pszGet();
      n = static_cast<size_t>(widened.nGetLongueur());
    }
    std::string bytes;
    if (SessionBytes(wide, n, codePage, &bytes)) {
      MySQLAppendTextLiteral(&literal, bytes.data(), bytes.size(), pszGetLiteralCharset());
    } else {
      SessionBytes(wide, n, 65001, &bytes);
      MySQLAppendTextLiteral(&literal, bytes.data(), bytes.size(),
                             bServerVersionGreaterThan5_5_3() ? "_utf8mb4" : "_utf8", true);
    }
  } else {
    MySQLAppendBinaryLiteral(&literal, data, size);
  }
  out->Add(literal.data(), static_cast<long>(literal.size()), codePage);
  return TRUE;
}

// ---- Types ----

void CMySQLConnection::_InitZB2NativeType() {
  const bool atLeast41 = bServerVersionGreaterThan4_1();
  const bool modern = m_nServerMajor > 3;
  // Unicode items are made in utf8mb4 where the server has it: ucs2 cannot
  // hold the characters above U+FFFF.
  const bool utf8mb4 = bServerVersionGreaterThan5_5_3();
  const wchar_t* unicodeText = utf8mb4 ? L"VARCHAR(%d) CHARACTER SET utf8mb4"
                               : atLeast41 ? L"VARCHAR(%d) CHARACTER SET ucs2"
                                           : L"VARCHAR(%d)";
  const wchar_t* unicodeMemo = !modern    ? L"LONGBLOB"
                               : utf8mb4  ? L"LONGTEXT CHARACTER SET utf8mb4"
                               : atLeast41 ? L"LONGTEXT CHARACTER SET ucs2"
                                           : L"LONGTEXT";
  struct Entry {
    eGV_ITEMTYPE type;
    const wchar_t* text;
    int format;
  };
  const Entry entries[] = {
      {GV_IT_IDAUTO, L"BIGINT", 0},
      {GV_IT_I1, L"TINYINT", 0},
      {GV_IT_I8, L"BIGINT", 0},
      {GV_IT_UI1, L"TINYINT UNSIGNED", 0},
      {GV_IT_UI2, L"SMALLINT UNSIGNED", 0},
      {GV_IT_UI4, L"INTEGER UNSIGNED", 0},
      {GV_IT_UI8, L"BIGINT UNSIGNED", 0},
      {GV_IT_BOOLEEN, L"TINYINT", 0},
      {GV_IT_R4, L"FLOAT", 0},
      {GV_IT_R8, L"DOUBLE", 0},
      {GV_IT_REELTURBO, L"DOUBLE", 0},
      {GV_IT_UNICODE, unicodeText, 1},
      {GV_IT_MEMOTEXTE, modern ? L"LONGTEXT" : L"LONGBLOB", 0},
      {GV_IT_MEMOUNICODE, unicodeMemo, 0},
      {GV_IT_MEMOBINAIRE, L"LONGBLOB", 0},
      {GV_IT_MEMOBINAIRE4, L"LONGBLOB", 0},
      {GV_IT_BINAIRE, bServerVersionGreaterThan4_1_2() ? L"VARBINARY(%d)" : L"VARCHAR(%d) BINARY", 1},
      {GV_IT_DATETIME,
       bServerMySQLVersionGreaterThan5_6_4OrMariaDBVersionGreaterThan5_3() ? L"DATETIME(3)" : L"DATETIME", 0},
      {GV_IT_TIMELENGHT, L"BIGINT", 0},
  };
  for (const Entry& entry : entries) m_pclMapConvertType->Add(entry.type, entry.text, entry.format);
}

BOOL CMySQLConnection::vbNotNullSupported(IGVItemDescription* item) {
  if (!m_bServerMariaDB || item == nullptr) return TRUE;
  return item->vbIsComputedColumnAll() ? FALSE : TRUE;
}

void CMySQLConnection::ConvertItemType(eGV_ITEMTYPE* type, unsigned* size, int fieldType, int length,
                                       int precision, int decimals, unsigned collation, bool isUnsigned) const {
  auto set = [&](eGV_ITEMTYPE t, unsigned s) {
    *type = t;
    *size = s;
  };
  switch (fieldType) {
    case 0:
    case 246: {
      int digitsSize = 0;
      g_GetTypeFromFormat(precision, decimals, type, &digitsSize);
      *size = static_cast<unsigned>(digitsSize);
      return;
    }
    case 1: return isUnsigned ? set(GV_IT_UI1, 1) : set(GV_IT_I1, 1);
    case 2: return isUnsigned ? set(GV_IT_UI2, 2) : set(GV_IT_I2, 2);
    case 3:
    case 9: return isUnsigned ? set(GV_IT_UI4, 4) : set(GV_IT_I4, 4);
    case 247:
    case 248: return set(GV_IT_I4, 4);
    case 4: return set(GV_IT_R4, 4);
    case 5: return set(GV_IT_R8, 8);
    case 6: return set(GV_IT_EMPTY, 0);
    case 11: return set(GV_IT_TIMELENGHT, 8);
    case 7:
    case 12:
    case 13:
    case 14: return set(GV_IT_DATETIME, 8);
    case 8: return isUnsigned ? set(GV_IT_UI8, 8) : set(GV_IT_I8, 8);
    case 10: return set(GV_IT_DATE8, 9);
    case 16: return set(GV_IT_BINAIRE, length <= 0 ? 3u : static_cast<unsigned>(length) + 2);
    case 249:
    case 250:
    case 251:
    case 252:
      if (collation == 63) return set(GV_IT_MEMOBINAIRE, 8);
      return set(collation != 0 && bCharsetUnicode(collation) ? GV_IT_MEMOUNICODE : GV_IT_MEMOTEXTE, 8);
    default: break;
  }
  const bool unicode = bCharsetUnicode(collation);
  if (length <= 0 || length > 65534) return set(unicode ? GV_IT_MEMOUNICODE : GV_IT_MEMOTEXTE, 8);
  const unsigned l = static_cast<unsigned>(length);
  if (l <= 32766) return set(unicode ? GV_IT_UNICODE : GV_IT_TEXTE, unicode ? 2 * l + 2 : l + 1);
  return unicode ? set(GV_IT_MEMOUNICODE, 8) : set(GV_IT_TEXTE, l + 1);
}
