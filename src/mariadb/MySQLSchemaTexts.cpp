/*
 * Turns the texts a server gives for a table's columns into the driver's own terms: the form of
 * the column rows, the default, the generated kind, the type and what the column can hold. The
 * form chosen from the version decides how a default is read, since one form quotes its literals
 * and the others do not. The type tests rest on one case-blind prefix test, the tests on a
 * collation's name on that name in capitals, split at its underscores. A text that is not
 * recognised gets a fallback answer, not an error.
 */
#include "mariadb/MySQLSchemaTexts.h"

#include <cwchar>
#include <cwctype>

#include "sql/escapement.h"

namespace {

// The first part that differs decides: 10.3.0 passes for 10.2.7 on its minor number although its
// revision is lower, and 5.7.5 fails for 5.7.6 on the revision.
bool AtLeast(int major, int minor, int revision, int wantedMajor, int wantedMinor, int wantedRevision) {
  if (major != wantedMajor) return major > wantedMajor;
  if (minor != wantedMinor) return minor > wantedMinor;
  return revision >= wantedRevision;
}

// A null text gives an empty string, so that a search in the result finds nothing and the caller
// needs no null test of its own.
std::wstring Upper(const wchar_t* text) {
  std::wstring upper;
  if (text != nullptr)
    for (; *text != 0; ++text) upper += static_cast<wchar_t>(std::towupper(*text));
  return upper;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// A decimal number as the server writes a numeric default: a sign, digits
// with an optional fraction, an optional exponent; nothing else.
bool IsNumberLiteral(const wchar_t* text) {
  const wchar_t* c = text;
  if (*c == L'-' || *c == L'+') ++c;
  bool digits = false;
  for (; IsDigit(*c); ++c) digits = true;
  if (*c == L'.')
    for (++c; IsDigit(*c); ++c) digits = true;
  // One digit on either side of the point is enough: "5." and ".5" pass, "-" and "." do not.
  if (!digits) return false;
  if (*c == L'e' || *c == L'E') {
    ++c;
    if (*c == L'-' || *c == L'+') ++c;
    if (!IsDigit(*c)) return false;
    while (IsDigit(*c)) ++c;
  }
  return *c == 0;
}

}  // namespace

eMySQLColumnRows MySQLColumnRowsOfServer(bool mariaDB, int major, int minor, int revision) {
  // The newest forms are tested first, each for its own kind of server. MariaDB 10.2.6 and MySQL
  // 5.7.5 both miss their test and fall to SHOW FULL COLUMNS; version 0.0.0 misses them all.
  if (mariaDB && AtLeast(major, minor, revision, 10, 2, 7)) return eMySQLColumnRows::kInformationSchemaQuoted;
  if (!mariaDB && AtLeast(major, minor, revision, 5, 7, 6)) return eMySQLColumnRows::kInformationSchema;
  if (AtLeast(major, minor, 0, 4, 1, 0)) return eMySQLColumnRows::kShowFullColumns;
  return eMySQLColumnRows::kShowColumns;
}

bool MySQLColumnRowsHaveCollation(eMySQLColumnRows form) { return form != eMySQLColumnRows::kShowColumns; }

bool MySQLColumnRowsHaveGeneration(eMySQLColumnRows form) {
  return form == eMySQLColumnRows::kInformationSchema || form == eMySQLColumnRows::kInformationSchemaQuoted;
}

bool MySQLCollationsHaveFullNames(bool mariaDB, int major, int minor, int revision) {
  return mariaDB && AtLeast(major, minor, revision, 10, 10, 1);
}

bool MySQLReadBitLiteral(const wchar_t* text, uint64_t* value) {
  *value = 0;
  // The tests run from left to right, so the second character is read only once the first is known
  // not to be the end.
  if (text == nullptr || (text[0] != L'b' && text[0] != L'B') || text[1] != L'\'') return false;
  int digits = 0;
  const wchar_t* c = text + 2;
  for (; *c == L'0' || *c == L'1'; ++c) {
    // Leading zeros do not count against the 64 bits a BIT column holds.
    if (*value == 0 && *c == L'0') continue;
    // The count starts at the first 1, so 64 counted digits fill the value exactly; a 65th would
    // shift the top bit out and refuses the text.
    if (++digits > 64) return false;
    *value = (*value << 1) | (*c == L'1' ? 1u : 0u);
  }
  // b'' passes with the value 0. After a refusal *value may hold the bits read so far, so it means
  // something only when the result is true.
  return c[0] == L'\'' && c[1] == 0;
}

STMySQLDefault MySQLReadColumnDefault(eMySQLColumnRows form, const wchar_t* text, const wchar_t* extra,
                                      bool bitColumn, bool temporal) {
  STMySQLDefault result;
  if (text == nullptr) return result;  // no default: NULL
  const bool quotedForm = form == eMySQLColumnRows::kInformationSchemaQuoted;
  // Tried before the form is looked at; a BIT default written in another way goes on to the form's
  // own rules.
  if (bitColumn && MySQLReadBitLiteral(text, &result.m_nBits)) {
    result.m_eKind = eMySQLDefaultKind::kBits;
    result.m_sText = text;
    return result;
  }
  if (quotedForm) {
    // A text default that spells NULL comes between quotes in this form, so the bare word stands
    // for the NULL default.
    if (Upper(text) == L"NULL") return result;
    if (text[0] == L'\'' && bUnquoteSQLLiteral(text, &result.m_sText)) {
      result.m_eKind = eMySQLDefaultKind::kValue;
      return result;
    }
    result.m_sText = text;
    // 0 or -1.5 is a value; current_timestamp() is no number and stays an expression, as does a
    // quoted text that could not be unquoted.
    result.m_eKind = IsNumberLiteral(text) ? eMySQLDefaultKind::kValue : eMySQLDefaultKind::kExpression;
    return result;
  }
  result.m_sText = text;
  // MySQL 8 marks an expression default; older servers know only
  // CURRENT_TIMESTAMP, on date-time and timestamp columns, unmarked.
  const bool expression = Upper(extra).find(L"DEFAULT_GENERATED") != std::wstring::npos ||
                          (temporal && MySQLStartsWithNoCase(text, L"CURRENT_TIMESTAMP"));
  // The word alone is not enough: unmarked on a text column, CURRENT_TIMESTAMP is a plain value.
  result.m_eKind = expression ? eMySQLDefaultKind::kExpression : eMySQLDefaultKind::kValue;
  return result;
}

// Collects the digits without the point, then drops the zeros that carry nothing at both ends.
// 0.00120 gives 000120 with one integer digit; the end moves back to 5, the start up to 3, and two
// significant digits remain.
bool MySQLDecimalFitsDouble(const wchar_t* text) {
  if (text == nullptr) return false;
  const wchar_t* c = text;
  if (*c == L'-' || *c == L'+') ++c;
  std::wstring digits;
  bool point = false;
  size_t integerDigits = 0;
  for (; *c != 0; ++c) {
    if (IsDigit(*c)) {
      digits += *c;
      if (!point) ++integerDigits;
    } else if (*c == L'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  // Zeros after the point's last other digit and before the first other
  // digit are no significant digits.
  size_t end = digits.size();
  while (end > integerDigits && digits[end - 1] == L'0') --end;
  size_t start = 0;
  while (start < end && digits[start] == L'0') ++start;
  // Trailing zeros before the point do count: 1 followed by fifteen zeros has 16 digits and fails.
  // Zero itself leaves none and fits.
  return end - start <= 15;
}

eMySQLGenerated MySQLGeneratedKind(const wchar_t* extra) {
  const std::wstring upper = Upper(extra);
  if (upper.find(L"PERSISTENT") != std::wstring::npos || upper.find(L"STORED GENERATED") != std::wstring::npos)
    return eMySQLGenerated::kStored;
  if (upper.find(L"VIRTUAL") != std::wstring::npos) return eMySQLGenerated::kVirtual;
  return eMySQLGenerated::kNone;
}

bool MySQLStartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
  if (text == nullptr) return false;
  // The end of the text is a mismatch, so the loop does not run past it. After a true result the
  // character at the prefix's length can be read, which the type tests below rely on.
  for (; *prefix != 0; ++text, ++prefix)
    if (*text == 0 || std::towupper(static_cast<wint_t>(*text)) != std::towupper(static_cast<wint_t>(*prefix)))
      return false;
  return true;
}

bool MySQLTypeIsDecimal(const wchar_t* declaration) {
  return MySQLStartsWithNoCase(declaration, L"DECIMAL") || MySQLStartsWithNoCase(declaration, L"NUMERIC");
}

bool MySQLTypeIsBit(const wchar_t* declaration) {
  if (declaration == nullptr || !MySQLStartsWithNoCase(declaration, L"BIT")) return false;
  // The character after the three letters must end the name, so that a longer type name beginning
  // with BIT is refused.
  const wchar_t next = declaration[3];
  return next == 0 || next == L'(' || next == L' ';
}

bool MySQLTypeIsTemporal(const wchar_t* declaration) { return MySQLTemporalFieldType(declaration) != 0; }

unsigned MySQLTemporalFieldType(const wchar_t* declaration) {
  if (declaration == nullptr) return 0;
  // The longer names first: DATETIME before DATE, TIMESTAMP before TIME.
  const struct {
    const wchar_t* name;
    unsigned type;
  } types[] = {{L"DATETIME", 12}, {L"DATE", 10}, {L"TIMESTAMP", 7}, {L"TIME", 11}, {L"YEAR", 13}};
  for (const auto& entry : types) {
    if (!MySQLStartsWithNoCase(declaration, entry.name)) continue;
    const wchar_t next = declaration[std::wcslen(entry.name)];
    // The first name that matches settles it. datetime(6) matches DATETIME and gives 12; with DATE
    // tried first, the T after it would give 0.
    return next == 0 || next == L'(' || next == L' ' ? entry.type : 0;
  }
  return 0;
}

STColumnCapacity::eEncoding MySQLCharsetEncoding(const wchar_t* collation) {
  using eEncoding = STColumnCapacity::eEncoding;
  if (collation == nullptr || collation[0] == 0) return eEncoding::kBinary;
  // The character set is the collation's name up to its first '_'
  // ("binary" has none).
  std::wstring charset = Upper(collation);
  // Without an underscore find gives npos, and substr then keeps the whole name.
  charset = charset.substr(0, charset.find(L'_'));
  if (charset == L"BINARY") return eEncoding::kBinary;
  if (charset == L"UTF8" || charset == L"UTF8MB3" || charset == L"UTF8MB4") return eEncoding::kUtf8;
  if (charset == L"UCS2") return eEncoding::kUcs2;
  if (charset == L"UTF16" || charset == L"UTF16LE") return eEncoding::kUtf16;
  if (charset == L"UTF32") return eEncoding::kUtf32;
  static const wchar_t* const kOneByte[] = {
      L"LATIN1",  L"LATIN2",  L"LATIN5", L"LATIN7", L"ASCII",  L"CP1250",   L"CP1251",  L"CP1256",
      L"CP1257",  L"CP850",   L"CP852",  L"CP866",  L"DEC8",   L"GREEK",    L"HEBREW",  L"HP8",
      L"KEYBCS2", L"KOI8R",   L"KOI8U",  L"MACCE",  L"MACROMAN", L"SWE7",   L"TIS620",  L"ARMSCII8",
      L"GEOSTD8",
  };
  for (const wchar_t* name : kOneByte)
    if (charset == name) return eEncoding::kOneByte;
  // A character set in none of the lists, such as gbk, is reported as unknown and not taken for
  // one of a known width.
  return eEncoding::kOther;
}

eGVPrefixPastBmp MySQLCollationPrefixPastBmp(const wchar_t* collation) {
  if (collation == nullptr) return eGVPrefixPastBmp::kInRange;
  const std::wstring name = Upper(collation);
  const size_t underscore = name.find(L'_');
  const std::wstring charset = name.substr(0, underscore);
  // The sets without characters past U+FFFF leave here, as does "binary", which has no underscore.
  if (underscore == std::wstring::npos ||
      (charset != L"UTF8MB4" && charset != L"UTF16" && charset != L"UTF16LE" && charset != L"UTF32"))
    return eGVPrefixPastBmp::kInRange;
  const std::wstring rest = name.substr(underscore + 1);
  if (rest == L"BIN" || rest == L"NOPAD_BIN") return eGVPrefixPastBmp::kByCodePoint;
  // The collations whose range for a prefix holds every value that begins
  // with it; every other one, known or not, gets the wider range.
  static const wchar_t* const kInRange[] = {
      L"GENERAL_CI", L"GENERAL_NOPAD_CI", L"GENERAL_MYSQL500_CI", L"UNICODE_520_CI", L"UNICODE_520_NOPAD_CI",
  };
  for (const wchar_t* known : kInRange)
    if (rest == known) return eGVPrefixPastBmp::kInRange;
  // utf8mb4_unicode_ci, for one, is not in the list and ends here.
  return eGVPrefixPastBmp::kWeighedAbove;
}

bool MySQLCollationContracts(const wchar_t* collation) {
  if (collation == nullptr) return false;
  // The language stands between underscores after the character set (and
  // after `uca1400`): `utf8mb4_danish_ci`, `utf8mb4_uca1400_danish_ai_ci`.
  // The Czech collations of the one-byte sets weigh 'ch' as one letter
  // too; their other tailorings (latin1_danish_ci) weigh one character at
  // a time.
  const std::wstring name = L"_" + Upper(collation) + L"_";
  if (name.find(L"_CZECH_") != std::wstring::npos) return true;
  // The set runs from position 1, after the added underscore, to the next one: in
  // _UTF8MB4_DANISH_CI_ that stands at 8, so 7 characters are taken. The underscore added at the
  // end makes sure one is found.
  const std::wstring charset = name.substr(1, name.find(L'_', 1) - 1);
  if (charset != L"UTF8" && charset != L"UTF8MB3" && charset != L"UTF8MB4" && charset != L"UCS2" &&
      charset != L"UTF16" && charset != L"UTF16LE" && charset != L"UTF32")
    return false;
  static const wchar_t* const kContracting[] = {
      L"_DANISH_",     L"_HUNGARIAN_", L"_CROATIAN_", L"_SLOVAK_", L"_SPANISH2_",
      L"_VIETNAMESE_", L"_SINHALA_",   L"_MYANMAR_",  L"_THAI_",
  };
  for (const wchar_t* language : kContracting)
    if (name.find(language) != std::wstring::npos) return true;
  return false;
}

unsigned MySQLCollationSortLength(const wchar_t* sortLength) {
  if (sortLength == nullptr || sortLength[0] == 0) return 0;
  unsigned length = 0;
  for (const wchar_t* c = sortLength; *c != 0; ++c) {
    // The bound is tested before the multiplication, so the length stays at 10009 or below and
    // cannot wrap; a larger number counts as not given.
    if (*c < L'0' || *c > L'9' || length > 1000) return 0;
    length = length * 10 + static_cast<unsigned>(*c - L'0');
  }
  return length;
}

STColumnCapacity MySQLColumnCapacity(const wchar_t* declaration, const wchar_t* collation) {
  using eUnit = STColumnCapacity::eUnit;
  STColumnCapacity capacity;
  if (declaration == nullptr) return capacity;
  const STColumnCapacity::eEncoding encoding = MySQLCharsetEncoding(collation);
  // The server writes the declared type in its own form: the family's name,
  // the length in parentheses where it has one.
  const struct {
    const wchar_t* name;
    eUnit unit;
    bool binary;
    uint64_t limit;  // 0: the length declared
  } families[] = {
      {L"VARCHAR", eUnit::kCharacters, false, 0}, {L"CHAR", eUnit::kCharacters, false, 0},
      {L"VARBINARY", eUnit::kBytes, true, 0},     {L"BINARY", eUnit::kBytes, true, 0},
      {L"TINYTEXT", eUnit::kBytes, false, 255},   {L"TEXT", eUnit::kBytes, false, 65535},
      {L"MEDIUMTEXT", eUnit::kBytes, false, 16777215}, {L"LONGTEXT", eUnit::kBytes, false, 4294967295u},
      {L"TINYBLOB", eUnit::kBytes, true, 255},    {L"BLOB", eUnit::kBytes, true, 65535},
      {L"MEDIUMBLOB", eUnit::kBytes, true, 16777215}, {L"LONGBLOB", eUnit::kBytes, true, 4294967295u},
  };
  // No name in the table begins another, so at most one family matches, and each path after the
  // match returns.
  for (const auto& family : families) {
    if (!MySQLStartsWithNoCase(declaration, family.name)) continue;
    const wchar_t* after = declaration + std::wcslen(family.name);
    uint64_t limit = family.limit;
    if (limit == 0) {
      // CHAR(n), VARCHAR(n), BINARY(n), VARBINARY(n); CHAR and BINARY
      // alone hold one.
      if (*after == L'(') {
        ++after;
        if (!IsDigit(*after)) return capacity;
        // The loop stops once the limit passes 0xFFFFFFFF, well before 64 bits could overflow. A
        // digit left over then fails the test for the closing parenthesis, and the column gets no
        // limit.
        for (; IsDigit(*after) && limit <= 0xFFFFFFFFu; ++after) limit = 10 * limit + static_cast<uint64_t>(*after - L'0');
        if (*after++ != L')') return capacity;
      } else {
        limit = 1;
      }
    } else if (*after == L'(') {
      // These families have fixed limits; one written with a length is not recognised and gets the
      // untouched capacity.
      return capacity;
    }
    // char(10) leaves the pointer at the end of the text; a longer name such as CHARACTER stops at
    // its second A and is refused.
    if (*after != 0 && *after != L' ') return capacity;
    capacity.m_eUnit = family.unit;
    // The binary families ignore the collation passed in.
    capacity.m_eEncoding = family.binary ? STColumnCapacity::eEncoding::kBinary : encoding;
    capacity.m_nLimit = limit;
    return capacity;
  }
  return capacity;
}
