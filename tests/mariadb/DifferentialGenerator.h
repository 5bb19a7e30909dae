// Tables nobody wrote by hand: from a seed, a shape of the differential
// test drawn from the server's types (integers signed and unsigned at their
// limits, DECIMAL, FLOAT, DOUBLE, DATE, DATETIME(n), TIMESTAMP(n), TIME,
// texts under several collations, BINARY, VARBINARY, BIT, ENUM with an
// empty member and case or accent variants, SET, TEXT and BLOB by a prefix,
// INET4, INET6, UUID), each key part nullable or not, descending or a
// prefix; a key of one to three parts, unique or not; the row's identity
// in id alone (AUTO_INCREMENT or not), in a primary key led by the key's
// parts, in the key itself (UNIQUE, NOT NULL, no primary key), or in no key
// at all; memo, generated and invisible columns beside the key; NULL groups
// and duplicates larger than a window.
//
// A draw that meets a fault the driver still has needs its Waits flag:
// where `fixed` lacks it the generator takes a plain stand-in (an INT part,
// no such column), and the rest of the table is drawn as it would be, so
// that a seed makes the same table under every mask but for what waits.
// The table owns the texts its shape points into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DifferentialShape.h"

namespace differential {

struct GeneratedTable {
  std::string label;
  std::deque<std::wstring> texts;  // declarations the columns point into
  Shape shape;

  const wchar_t* Keep(const std::wstring& text) {
    texts.push_back(text);
    return texts.back().c_str();
  }
};

// The collations a generated text column draws from, by their full names.
inline const std::vector<std::string>& GeneratedCollations() {
  static const std::vector<std::string> collations = {
      "utf8mb4_general_ci", "utf8mb4_bin",         "latin1_swedish_ci",     "utf8mb4_unicode_ci",
      "utf8mb4_uca1400_ai_ci", "utf8mb4_uca1400_as_cs", "utf8mb4_danish_ci", "utf8mb4_spanish2_ci",
      "utf8mb4_czech_ci",   "utf8mb3_general_ci",  "latin1_bin",            "utf8mb4_unicode_520_ci"};
  return collations;
}

// Whether the collation weighs a character as two or two as one, which a
// generic search must follow (the server's LIKE).
inline bool Contracts(const std::string& collation) {
  for (const char* language : {"danish", "spanish2", "czech", "slovak", "german2", "hungarian", "croatian"})
    if (collation.find(language) != std::string::npos) return true;
  return false;
}

namespace generated {

struct Draw {
  std::mt19937_64 random;
  size_t Below(size_t n) { return static_cast<size_t>(random() % n); }
  bool OneIn(size_t n) { return Below(n) == 0; }
};

// A fraction of `digits` digits of a DATETIME(n) value given to six.
inline std::string CutFraction(const std::string& value, int digits) {
  const size_t dot = value.find('.');
  const std::string whole = dot == std::string::npos ? value : value.substr(0, dot);
  if (digits == 0) return whole;
  std::string fraction = dot == std::string::npos ? "" : value.substr(dot + 1);
  fraction.resize(static_cast<size_t>(digits), '0');
  return whole + "." + fraction;
}

// The column of kind `pick` (of kColumnKinds), its declaration kept in
// `table`; `needs` takes the flags the column waits for, `prefix` the
// prefix a key must index it by ("" when it indexes the whole value).
// `fixed` chooses stand-ins for what waits; the draws are the same.
constexpr size_t kColumnKinds = 18;
inline Column DrawColumn(GeneratedTable& table, Draw& draw, size_t pick, uint64_t fixed, uint64_t* needs,
                         const char** prefix) {
  *prefix = "";
  // Every draw of the column made first, so that a stand-in leaves the
  // rest of the table as drawn.
  const size_t variant = draw.Below(4);
  const std::string collation = GeneratedCollations()[draw.Below(GeneratedCollations().size())];
  const int digits = static_cast<int>(draw.Below(7));
  auto wide = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
  switch (pick) {
    case 0: {  // signed integers at their limits
      static const char* const types[] = {"TINYINT", "SMALLINT", "INT", "BIGINT"};
      static const std::vector<std::string> limits[] = {
          {"-128", "0", "1", "127", "-1"},
          {"-32768", "0", "7", "32767"},
          {"-2147483648", "0", "1", "2147483647", "42"},
          {"-9223372036854775808", "0", "1", "9223372036854775807", "-1"}};
      return {table.Keep(wide(types[variant])), Kind::kInt, limits[variant]};
    }
    case 1: {  // unsigned integers at their limits
      static const char* const types[] = {"TINYINT UNSIGNED", "SMALLINT UNSIGNED", "INT UNSIGNED",
                                          "BIGINT UNSIGNED"};
      static const std::vector<std::string> limits[] = {{"0", "1", "255", "128"},
                                                        {"0", "65535", "2", "32768"},
                                                        {"0", "4294967295", "1", "2147483648"},
                                                        {"0", "18446744073709551615", "1", "9223372036854775808"}};
      return {table.Keep(wide(types[variant])), Kind::kInt, limits[variant]};
    }
    case 2:
      if (variant % 2 == 0) return {L"DECIMAL(5,2)", Kind::kDecimal, {"-999.99", "0.00", "0.01", "999.99", "-0.01"}};
      return {L"DECIMAL(12,3)", Kind::kDecimal, {"-1.500", "0.000", "0.001", "1.500", "999999999.999"}};
    case 3: {
      // FLOATs whose six-digit text is another float: the item must hold
      // the column's value.
      if ((fixed & kNeedsFloatItemValue) == 0) return {L"FLOAT", Kind::kReal, {"-1.25", "0", "0.5", "3", "1024"}};
      *needs |= kNeedsFloatItemValue;
      return {L"FLOAT",
              Kind::kReal,
              {"1.2345678", "16777217", "16777200", "3.40282e38", "-3.40282e38", "1.17549e-38", "0", "-0.409180"}};
    }
    case 4:
      return {L"DOUBLE",
              Kind::kReal,
              {"0.1", "0.30000000000000004", "1.7976931348623157e308", "-1.7976931348623157e308", "5e-324", "0",
               "2.5"}};
    case 5:
      return {L"DATE", Kind::kDate, {"1000-01-01", "9999-12-31", "2024-02-29", "1970-01-01", "2024-03-01"}};
    case 6: {
      std::vector<std::string> values;
      for (const char* value : {"1000-01-01 00:00:00.000000", "9999-12-31 23:59:59.999999", "2024-05-01 10:00:00.123456",
                                "2024-05-01 10:00:00.123000", "2024-05-01 10:00:00.000000"})
        values.push_back(CutFraction(value, digits));
      return {table.Keep(L"DATETIME(" + std::to_wstring(digits) + L")"), Kind::kDateTime, values};
    }
    case 7: {
      std::vector<std::string> values;
      for (const char* value : {"1970-01-02 12:00:00.000000", "2037-12-31 12:00:00.500000", "2024-05-01 10:00:00.123456",
                                "2024-05-01 10:00:00.123999", "2001-01-15 12:30:45.999999"})
        values.push_back(CutFraction(value, digits));
      return {table.Keep(L"TIMESTAMP(" + std::to_wstring(digits) + L") DEFAULT '2000-01-01 00:00:00'"),
              Kind::kDateTime, values};
    }
    case 8:
      return {L"TIME", Kind::kTime, {"-838:59:59", "-00:00:01", "00:00:00", "24:00:00", "838:59:59"}};
    case 9: {  // a text under a collation, CHAR or VARCHAR
      const std::string charset = collation.substr(0, collation.find('_'));
      if (collation.find("uca1400") != std::string::npos) *needs |= kNeedsSortLengthByFullName;
      if (Contracts(collation)) *needs |= kNeedsContractionsInPrefixSearches;
      std::wstring declaration;
      const bool waits = (fixed & *needs) != *needs;
      if (waits) *needs = 0;
      Column column = waits ? CollationTextColumn("utf8mb4", "utf8mb4_general_ci", false, &declaration)
                            : CollationTextColumn(charset, collation, Contracts(collation), &declaration);
      if (variant == 0) {
        // A CHAR gives its value back without the trailing spaces.
        declaration.replace(0, 7, L"CHAR");
        std::erase_if(column.values, [](const std::string& value) { return !value.empty() && value.back() == ' '; });
      }
      column.declaration = table.Keep(declaration);
      return column;
    }
    case 10:
      return variant % 2 == 0 ? Column{L"BINARY(4)", Kind::kBinary,
                                       {"0x41", "0x4100", "0x41000001", "0x00", "0xFFFFFFFF", "0x"}, {"0x41", "0x00"}}
                              : Column{L"VARBINARY(6)", Kind::kBinary,
                                       {"0x41", "0x4100", "0x", "0x00", "0xFFFFFFFFFFFF", "0x7F01"}, {"0x41", "0x7F"}};
    case 11:
      if (variant == 1) return {L"BIT(64)", Kind::kBit, {"0", "1", "18446744073709551615", "9223372036854775808"}};
      return {L"BIT(10)", Kind::kBit, {"0", "1", "2", "513", "1023"}};
    case 12: {
      // An ENUM with an empty member, and members apart only by case or
      // accent under a binary collation.
      if ((fixed & kNeedsEnumEmptyMember) == 0)
        return {L"ENUM('z','a','m')", Kind::kEnum, {"z", "a", "m"}, {"a", "z", "A", "q"}};
      *needs |= kNeedsEnumEmptyMember;
      if (variant % 2 == 0)
        return {L"ENUM('a','','A','\u00e1','b') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
                Kind::kEnum,
                {"a", "", "A", "\xC3\xA1", "b"},
                {"a", "A", "\xC3\xA1"},
                nullptr,
                {"\xC3\x81", "B", "a "}};
      return {L"ENUM('','z','\u00e9','a') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
              Kind::kEnum,
              {"", "z", "\xC3\xA9", "a"},
              {"a", "e", "Z"},
              nullptr,
              {"E", "\xC3\x89", "A", "q"}};
    }
    case 13:
      return variant % 2 == 0
                 ? SetColumn()
                 : SetAccentColumn(
                       L"SET('x','\u00e9','m','\u00c4') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    case 14:  // TEXT, a key indexes its leading characters
      *prefix = "(3)";
      return {L"TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
              Kind::kText,
              {"abc", "ABC", "abd", "ab", "", "\xC3\xA0" "bc", "zz"},
              {"a", "ab", "Z"}};
    case 15:
      *prefix = "(2)";
      *needs |= kNeedsBinaryMemoKeyParts;
      return {L"BLOB", Kind::kBinary, {"0x4142", "0x414243", "0x41", "0x", "0x00", "0xFF00"}, {"0x41", "0x00"}};
    case 16:
      return variant % 2 == 0 ? Inet6Column() : Inet4Column();
    default:
      return UuidColumn();
  }
}

// A column beside the key: a memo of each kind, with duplicates.
inline Column DrawExtraColumn(size_t pick) {
  switch (pick % 6) {
    case 0:
      return {L"TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci", Kind::kText, {"x", "y", "", "X", "x "}};
    case 1:
      return {L"BLOB", Kind::kBinary, {"0x00", "0x", "0x41", "0x4100"}};
    case 2:
      return {L"ENUM('p','q','r')", Kind::kEnum, {"p", "q", "r"}};
    case 3:
      return {L"SET('s','t')", Kind::kSet, {"s", "t", "s,t"}};
    case 4:
      return {L"INET6", Kind::kInet, {"::1", "1::", "::"}};
    default:
      return {L"UUID", Kind::kInet, {"00000000-0000-0000-0000-000000000001", "10000000-0000-1000-8000-000000000001"}};
  }
}

}  // namespace generated

// Whether the host holds the column's value as a memo (a text or bytes of
// any length, a member list, a value of the server's own type).
inline bool HeldAsMemo(const Column& column) {
  const std::wstring declaration = column.declaration;
  return column.kind == Kind::kEnum || column.kind == Kind::kSet || column.kind == Kind::kInet ||
         declaration.rfind(L"TEXT", 0) == 0 || declaration.rfind(L"BLOB", 0) == 0;
}

// The table of seed `seed`, what waits in `fixed` left out.
inline std::unique_ptr<GeneratedTable> GenerateTable(uint64_t seed, uint64_t fixed) {
  using namespace generated;
  auto table = std::make_unique<GeneratedTable>();
  Draw draw{std::mt19937_64(seed * 104729 + 11)};
  Shape& shape = table->shape;
  uint64_t needs = 0;
  static const char* const names[] = {"a", "b", "c"};
  const size_t parts = 1 + draw.Below(3);
  for (size_t p = 0; p < parts; ++p) {
    const size_t pick = draw.Below(kColumnKinds);
    const bool nullable = draw.OneIn(2);
    const size_t direction = draw.Below(4);
    const char* prefix = "";
    uint64_t columnNeeds = 0;
    Column column = DrawColumn(*table, draw, pick, fixed, &columnNeeds, &prefix);
    // (A BLOB waits only as a part before others.)
    if (p + 1 == parts) columnNeeds &= ~uint64_t{kNeedsBinaryMemoKeyParts};
    if ((fixed & columnNeeds) != columnNeeds) {
      // A stand-in for what waits.
      column = IntColumn();
      prefix = "";
    } else {
      needs |= columnNeeds;
    }
    // A text may be keyed by its leading characters, any other part
    // descending.
    const char* keyPart = prefix;
    if (*prefix == 0 && direction == 0 && column.kind == Kind::kText) keyPart = "(2)";
    if (*prefix == 0 && direction == 1) keyPart = " DESC";
    shape.parts.push_back({names[p], column, nullable, keyPart});
  }
  shape.unique = draw.OneIn(2);
  const size_t identity = draw.Below(5);
  shape.nullOneIn = 2 + static_cast<int>(draw.Below(7));
  shape.rows = 60 + 10 * static_cast<int>(draw.Below(4));
  const size_t extras = draw.Below(4);
  std::vector<size_t> extraPicks;
  for (size_t e = 0; e < extras; ++e) extraPicks.push_back(draw.Below(9));
  const bool nullableExtras = draw.OneIn(2);
  // The row's identity.
  switch (identity) {
    case 0:
      shape.identity = Identity::kId;
      break;
    case 1:
      shape.identity = Identity::kIdAutoIncrement;
      break;
    case 2:
      // The key's first parts lead the primary key: NOT NULL, whole.
      shape.identity = Identity::kPrimaryOnParts;
      shape.identityParts = std::min<size_t>(parts, 1 + draw.Below(2));
      break;
    case 3:
      // The key itself, UNIQUE and NOT NULL, no primary key.
      shape.identity = Identity::kUniqueKey;
      shape.unique = true;
      shape.identityParts = parts;
      break;
    default:
      shape.keyless = true;
      shape.unique = false;
      break;
  }
  // Peers along the key's first part go on by the identity's other parts.
  if (shape.identityParts > 1 || shape.identity == Identity::kPrimaryOnParts) {
    if ((fixed & kNeedsTieBreakByIdentity) == 0) {
      shape.identity = Identity::kId;
      shape.identityParts = 0;
    } else {
      needs |= kNeedsTieBreakByIdentity;
    }
  }
  // A write that changes a memo part of the row's identity finds the row
  // by the values it was read with.
  bool memoIdentity = false;
  for (size_t p = 0; p < shape.identityParts; ++p) memoIdentity = memoIdentity || HeldAsMemo(shape.parts[p].column);
  if (memoIdentity && (fixed & kNeedsMemoKeyPartWrites) == 0) {
    shape.identity = Identity::kId;
    shape.identityParts = 0;
  } else if (memoIdentity) {
    needs |= kNeedsMemoKeyPartWrites;
  }
  for (size_t p = 0; p < shape.identityParts; ++p) {
    Part& part = shape.parts[p];
    part.nullable = false;
    if (std::string(part.keyPart).find('(') != std::string::npos && part.column.kind != Kind::kText &&
        part.column.kind != Kind::kBinary)
      part.keyPart = "";
  }
  // A UNIQUE key with a nullable part never ends a group of its NULLs.
  bool nullableUnique = false;
  for (const Part& part : shape.parts) nullableUnique = nullableUnique || (shape.unique && part.nullable);
  if (nullableUnique) needs |= kNeedsNullableUniqueGroups;
  if (nullableUnique && (fixed & kNeedsNullableUniqueGroups) == 0) {
    for (Part& part : shape.parts) part.nullable = false;
  }
  // Columns beside the key: memos, generated, invisible.
  static const char* const extraNames[] = {"e1", "e2", "e3"};
  for (size_t e = 0; e < extraPicks.size(); ++e) {
    const size_t pick = extraPicks[e];
    if (pick < 6) {
      const uint64_t flag = shape.keyless ? uint64_t{kNeedsKeylessMemoWrites} : 0;
      if ((fixed & flag) != flag) continue;
      needs |= flag;
      shape.extras.push_back({extraNames[e], DrawExtraColumn(pick), nullableExtras});
    } else if (pick == 6) {
      Extra extra{extraNames[e], {L"INT", Kind::kInt, {"1", "2", "-3"}}, true, " INVISIBLE"};
      extra.invisible = true;
      shape.extras.push_back(extra);
    } else {
      // Generated from the pad's text (stored or computed when read).
      Extra extra{extraNames[e], {L"VARCHAR(12)", Kind::kText, {"g1", "g2"}}, true,
                  pick == 7 ? " AS (CONCAT('g', pad)) VIRTUAL" : " AS (CONCAT('g', pad)) PERSISTENT"};
      extra.generated = true;
      shape.extras.push_back(extra);
    }
  }
  shape.waits = needs;
  // The label: the seed and the table's declaration in short.
  table->label = "Generated" + std::to_string(seed);
  shape.label = table->label.c_str();
  return table;
}

// The table's declaration as a reader follows it.
inline std::string DescribeTable(const Shape& shape) {
  auto narrow = [](const wchar_t* text) {
    std::string out;
    for (const wchar_t* c = text; *c != 0; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
    return out;
  };
  std::string text;
  for (const Part& part : shape.parts)
    text += std::string(part.name) + " " + narrow(part.column.declaration) + (part.nullable ? " NULL" : " NOT NULL") +
            " [" + part.keyPart + "], ";
  for (const Extra& extra : shape.extras)
    text += std::string(extra.name) + " " + narrow(extra.column.declaration) + extra.suffix + ", ";
  static const char* const identities[] = {"PRIMARY KEY (id)", "PRIMARY KEY (id AUTO_INCREMENT)",
                                           "PRIMARY KEY (parts, id)", "identity UNIQUE key"};
  text += shape.keyless ? "no unique key" : identities[static_cast<int>(shape.identity)];
  text += std::string(shape.unique ? ", UNIQUE" : ", not unique") + ", NULL 1 in " + std::to_string(shape.nullOneIn) +
          ", " + std::to_string(shape.rows) + " rows";
  return text;
}

}  // namespace differential
