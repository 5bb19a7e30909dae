// A key column of the differential test's tables: its SQL declaration, the
// kind of value it holds, the values its rows draw from (case, accent and
// trailing-space variants, limits, trailing zero bytes) and the values a
// generic search gives, and how one value is written three ways: as an SQL
// literal for the oracle's queries, as the host's search value (CAny), and
// in the host's record (the text HostRecordFixture::SetItem takes).
//
// A value is written as the server prints it in a SELECT, except BIT
// (its number) and binaries ("0x" and hexadecimal, "0x" for the empty
// value). "<NULL>" is NULL.
#pragma once

#include <ov/GVItemType.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostRecordFixture.h"
#include "hostvalues/Any.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"

namespace differential {

// kWideDecimal: a DECIMAL wider than the host's items, which the host
// holds as the nearest real. kInet: a value the server keeps in a type of
// its own (INET4, INET6, UUID) and reads and writes as text: it sorts by
// its bytes and compares a text with it as a value of the type.
enum class Kind {
  kInt,
  kDecimal,
  kReal,
  kDate,
  kDateTime,
  kTime,
  kYear,
  kText,
  kEnum,
  kSet,
  kBit,
  kBinary,
  kWideDecimal,
  kInet
};

struct Column {
  const wchar_t* declaration;       // without NULL / NOT NULL
  Kind kind;
  std::vector<std::string> values;  // what rows hold (and exact searches seek)
  std::vector<std::string> prefixes = {};  // what generic searches seek; none: no generic search
  // The column as the host's own description declares it, when the host
  // lays the table out from another description than the driver's.
  const wchar_t* hostDeclaration = nullptr;
  // What exact searches also seek that no row holds as written: an ENUM's
  // or a SET's members in case, accent and order variants, which the
  // column's collation may or may not make equal to a member.
  std::vector<std::string> variants = {};

  // The value an exact search seeks, of index `index`: a variant when
  // there are some and `pick` is odd, else a value.
  const std::string& Sought(size_t index, size_t pick) const {
    return !variants.empty() && pick % 2 == 1 ? variants[index % variants.size()] : values[index % values.size()];
  }
};

inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

// "0x41" as the SQL literal X'41'.
inline std::string HexLiteral(const std::string& hex) { return "X'" + hex.substr(2) + "'"; }

// The bytes of a BIT(bits) value of `number`, most significant first.
inline std::string BitBytes(uint64_t number, int bits) {
  std::string bytes;
  for (int i = (bits + 7) / 8; i-- > 0;) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

// The value the host can hold of `value`: a date-time to the millisecond
// (the host's item holds no finer part), a wide decimal as the nearest
// real (a whole number: its every digit, the value a write of it stores),
// every other value as it is.
inline std::string HostHeld(Kind kind, const std::string& value) {
  if (kind == Kind::kDateTime && value.size() > 23) return value.substr(0, 23);
  if (kind == Kind::kWideDecimal && value != hostrecord::kNull) {
    char digits[400];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, std::strtod(value.c_str(), nullptr), std::chars_format::fixed, 0);
    return std::string(digits, written.ptr);
  }
  return value;
}

// `value` as an SQL literal of the column's kind.
inline std::string SqlLiteral(Kind kind, const std::string& value) {
  if (value == hostrecord::kNull) return "NULL";
  switch (kind) {
    case Kind::kInt:
    case Kind::kDecimal:
    case Kind::kReal:
    case Kind::kYear:
    case Kind::kBit:
    case Kind::kWideDecimal:
      return value;
    case Kind::kBinary:
      return HexLiteral(value);
    default:
      return Quoted(value);
  }
}

// The host's search value for `value` in a column of `bits` bits (BIT).
inline CAny SearchValue(Kind kind, const std::string& value, int bits) {
  CAny any;
  switch (kind) {
    case Kind::kInt:
      // (An unsigned BIGINT past the signed range as the host's unsigned.)
      if (value[0] != '-' && std::stoull(value) > static_cast<uint64_t>(INT64_MAX))
        any.SetUI8(std::stoull(value));
      else
        any.SetI8(std::stoll(value));
      break;
    case Kind::kDecimal: {
      CMoney amount{};
      pstChaineVersMonetaire(&amount, hostrecord::FromUtf8(value).c_str());
      any.SetCY(amount);
      break;
    }
    case Kind::kReal:
    case Kind::kWideDecimal:
      any.SetR8(std::strtod(value.c_str(), nullptr));
      break;
    case Kind::kDate:
    case Kind::kYear: {
      std::string digits = kind == Kind::kYear ? value + "0101" : value.substr(0, 4) + value.substr(5, 2) + value.substr(8, 2);
      any.SetDATE(hostrecord::FromUtf8(digits).c_str());
      break;
    }
    case Kind::kDateTime: {
      const std::string held = HostHeld(kind, value);
      CDateTime moment{};
      moment.m_wAnnee = static_cast<uint16_t>(std::stoi(held.substr(0, 4)));
      moment.m_byMois = static_cast<uint8_t>(std::stoi(held.substr(5, 2)));
      moment.m_byJour = static_cast<uint8_t>(std::stoi(held.substr(8, 2)));
      const int millis = held.size() > 20 ? std::stoi((held.substr(20) + "000").substr(0, 3)) : 0;
      moment.m_nMilliJour =
          ((std::stoi(held.substr(11, 2)) * 60 + std::stoi(held.substr(14, 2))) * 60 + std::stoi(held.substr(17, 2))) *
              1000 +
          millis;
      any.SetDATETIME(&moment);
      break;
    }
    case Kind::kTime: {
      CDureeBase duration{hostrecord::DurationOf(value)};
      any.SetDUREE(&duration);
      break;
    }
    case Kind::kBit: {
      const std::string bytes = BitBytes(std::stoull(value), bits);
      any.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      break;
    }
    case Kind::kBinary: {
      const std::string bytes = hostrecord::BytesOfHex(value);
      any.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      break;
    }
    default:
      hostrecord::WideValue(any, hostrecord::FromUtf8(value));
  }
  return any;
}

// `value` as the host writes it in its record (SetItem's text for the
// column's item).
inline std::string RecordText(Kind kind, const std::string& value, int bits) {
  if (value == hostrecord::kNull) return value;
  switch (kind) {
    case Kind::kDecimal:
      return hostrecord::AmountText(hostrecord::AmountOf(value), 6);
    case Kind::kYear:
      return value + "-00-00";
    case Kind::kDateTime:
      return HostHeld(kind, value);
    case Kind::kBit: {
      const std::string bytes = BitBytes(std::stoull(value), bits);
      return hostrecord::HexOf(bytes.data(), bytes.size());
    }
    default:
      return value;
  }
}

// The literal the server compares a key with when the host seeks or
// bounds by `value`: the value the host holds (a wide decimal's real as
// its every digit, compared as a decimal, a FLOAT's real as the float the
// server rounds it to, which is what the driver sends), a BINARY(n)'s
// padded with zero bytes to n (the bytes the column holds when it is
// written).
inline std::string ComparedLiteral(const Column& column, const std::string& value) {
  std::string held = HostHeld(column.kind, value);
  const std::wstring declaration = column.declaration;
  if (column.kind == Kind::kReal && declaration.rfind(L"FLOAT", 0) == 0 && held != hostrecord::kNull)
    return "CAST(" + held + " AS FLOAT)";
  if (column.kind == Kind::kBinary && declaration.rfind(L"BINARY(", 0) == 0 && held != hostrecord::kNull) {
    const size_t width = std::stoul(declaration.substr(7)) * 2 + 2;
    while (held.size() < width) held += "00";
  }
  return SqlLiteral(column.kind, held);
}

// Whether the column holds FLOATs, which a host's double (its item's
// value) need not be one of.
inline bool HoldsFloats(const Column& column) { return std::wstring(column.declaration).rfind(L"FLOAT", 0) == 0; }

// The server's condition that `name` holds `value` (=), or begins with
// `prefix` (LIKE on texts, the leading bytes of a binary).
inline std::string EqualCondition(const Column& column, const std::string& name, const std::string& value) {
  return name + " = " + ComparedLiteral(column, value);
}
inline std::string BeginsCondition(Kind kind, const std::string& column, const std::string& prefix) {
  if (kind == Kind::kBinary) {
    const std::string bytes = hostrecord::BytesOfHex(prefix);
    return "LEFT(" + column + ", " + std::to_string(bytes.size()) + ") = " + HexLiteral(prefix);
  }
  std::string pattern;
  for (char c : prefix) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return column + " LIKE " + Quoted(pattern + "%");
}

// The column's term in the ORDER BY of the key's order: ENUM and SET keys
// browse in the order of their members (`byMember`) or of their text.
inline std::string OrderTerm(Kind kind, const std::string& column, bool byMember) {
  return !byMember && (kind == Kind::kEnum || kind == Kind::kSet) ? "CONCAT(" + column + ")" : column;
}

// Whether a value of `kind` is sought generically by its text (LIKE).
inline bool SoughtAsText(Kind kind) {
  return kind == Kind::kText || kind == Kind::kEnum || kind == Kind::kSet || kind == Kind::kInet;
}
// Whether the rows that begin with a text stand in several runs of the
// key's order: the server sorts such a key by member number (ENUM, SET)
// or by the bytes of its own type (INET6 '1::' and '1:2::' around '10::'
// with '2::' between them).
inline bool PrefixMatchesInRuns(Kind kind) {
  return kind == Kind::kEnum || kind == Kind::kSet || kind == Kind::kInet;
}

// Whether the host's value `got` of an item of `type` is the server's
// `expected` (both in ClientForm's form): a date-time item holds the
// millisecond, so the server's value counts to its millisecond, cut (a
// DATETIME(6)'s .123456 is the host's .123, a DATETIME(2)'s .50 its .500);
// a real is exact (a FLOAT's item holds the row's own float, read from its
// f+0e0).
inline bool SameValue(int type, const std::string& expected, const std::string& got) {
  if (expected == got) return true;
  if (type != GV_IT_DATETIME || expected.size() < 19 || got.size() < 19 || expected.compare(0, 19, got, 0, 19) != 0)
    return false;
  auto millis = [](const std::string& text) { return text.size() > 20 ? (text.substr(20) + "000").substr(0, 3) : "000"; };
  return millis(expected) == millis(got);
}

}  // namespace differential
