// The key shapes of the differential test: one key column or a composite
// of two or three, unique or not, nullable or not, over columns of every
// kind the driver keys, and values finer than the host's items (TIMESTAMP(6),
// DECIMAL(65,0)). A table of a shape is
//   t (id INT PRIMARY KEY, a, [b, [c,]] pad VARCHAR(8) NULL,
//      KEY ka (a) | UNIQUE KEY ka (a)                    one column
//      KEY ka (a), [UNIQUE] KEY kx (a, b[, c])           composite)
// so that its browse items are id, a and, for a composite, kx. A keyless
// shape's id is keyed but not unique (KEY kid (id)): its writes find their
// row by every item as read.
//
// A shape that meets a fault the driver still has is marked with what it
// waits for (Waits): the fixed-seed run leaves it out until the flag is
// switched on (kFixed), the long run takes every shape.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "DifferentialColumn.h"

namespace differential {

// What a shape or an operation waits for before the fixed-seed run takes it.
enum Waits : uint64_t {
  kNeedsNothing = 0,
  // A composite key with duplicates completes its windows' order and
  // bounds with the tie-break.
  kNeedsCompositeTieBreak = 1u << 0,
  // BIT values go to the server as the numbers they hold.
  kNeedsBitLiterals = 1u << 1,
  // A search re-positioned (key change, restored position, re-read) leaves
  // a state the next move reads correctly.
  kNeedsSearchStateAcrossMoves = 1u << 2,
  // Binary keys: exact is the same bytes, generic the leading bytes.
  kNeedsBinaryKeys = 1u << 4,
  // ENUM and SET keys order by member, known from the column's declared
  // type (also when the host describes the column as a fixed text item);
  // before, they browse in the order of their text.
  kNeedsOrderFromDeclaredType = 1u << 5,
  // Values finer than their item (DATETIME(6)) read at the item's
  // precision, with bounds and write conditions on the server's value.
  kNeedsFinerValuesRead = 1u << 6,
  // A search's browse going back past its first match meets the rows
  // before the value, the NULLs among them (for a zero or an empty value
  // its continuation read `key < value`, which leaves the NULLs out).
  kNeedsNullsBeforeASearch = 1u << 7,
  // A generic search on a utf8mb4_bin key finds the values whose next
  // character is past U+FFFF (the server's index range for the prefix
  // leaves them out).
  kNeedsPrefixPastTheBmp = 1u << 8,
  // A filter on a DATETIME key holds no row past its bounds (each was
  // taken for its type's extreme, and left open).
  kNeedsDateTimeFilterBounds = 1u << 9,
  // A filter or search bound of zero or of the empty value bounds the
  // browse (on a DECIMAL key it was taken for no bound: the rows below
  // zero came in). A filter's lower bound that can stand for a NULL (a
  // zero, an empty text) takes the NULL rows too, by the driver's design.
  kNeedsZeroBounds = 1u << 10,
  // An empty SET value written through the record: the model stored it
  // empty where the driver's memo rule keeps the NULL the record's row held
  // (an empty memo of a nullable column is no value).
  kNeedsEmptySetWritten = 1u << 11,
  // A search turned back (a move against its direction) finds by the
  // server's rule.
  kNeedsFoundTurningBack = 1u << 3,
  // Searches at the edges of a key's values: a BINARY(n) key sought by a
  // shorter value (the value padded to n), an ENUM key the host describes
  // as a fixed text item (ordered and bounded by member, from the table's
  // declared type), a DATETIME(6) key sought by the value of the row at
  // hand (the host's value, to the millisecond, not the row's finer one).
  kNeedsSearchEdges = 1u << 12,
  // A generic search on a SET key, whose matches stand in several runs of
  // the key's order ('x', then 'x,b' after 'b'), meets its matches, then
  // the rows past its value that it does not match, each once and found
  // by the server's rule (a NULL, a case variant and a value that names
  // no member took the wrong found state or bounded the rows as a text).
  kNeedsSetPrefixRuns = 1u << 13,
  // A filter bound of the empty SET: a bound that can stand for the host's
  // NULL takes the NULL rows in with = and >=, as the model says.
  kNeedsEmptySetBound = 1u << 14,
  // A search on a composite key is read by regions, as a one-column key's
  // is: its matches are found by the server's rule (the driver's
  // comparison of the key's bytes takes apart what the server's collation
  // makes equal, case, accents, trailing spaces, and a generic search's
  // longer text values, and takes a NULL part for a zero or an empty
  // one), and a search that stops after its matches ends the browse past
  // them (before, the browse went on past them, forward or turned back).
  kNeedsCompositeSearchRegions = 1u << 15,
  // A real sought in, bounding or written to a DECIMAL key wider than a
  // real goes to the server as its exact expansion, every digit: sought or
  // bounding, the host's text of the real was sent, which can be a real
  // literal (-9.876543210987655e+28) that the server compared as a decimal
  // through the key's index and as a real without it (the matches and the
  // rows past them hung on the server's plan); written, the value stored
  // was the real's exact expansion or the server's shortest digits of it,
  // as the host's text fell.
  kNeedsWideDecimalValues = 1u << 16,
  // A composite key sought with its last parts NULL (a key buffer that
  // ends before them) places the rows after and before the value in the
  // key's order, NULL first: a NULL date part's comparison was IS NULL
  // whatever its operator (the rows with the first parts equal and a date
  // part set were left out of the rows after).
  kNeedsNullPartsOrdered = 1u << 17,
  // A generic search on a key of a Unicode collation that weighs the
  // characters past U+FFFF above the server's index range for a prefix
  // (utf8mb4_unicode_ci and its languages' tailorings) finds the values
  // whose next character is one of them.
  kNeedsWeighedPrefixPastTheBmp = 1u << 26,
  // An ENUM or SET filter, one column or a composite's part, holds the rows
  // whose key lies between its bounds in the key's order (by member), not
  // by their text ('small' to 'medium' of ENUM('small','medium','large')
  // held no row).
  kNeedsMemberOrderFilters = 1u << 22,
  // The member a host's value names follows the column's collation, as
  // the server's = and LIKE do: an accent or case variant ('e' for 'é'
  // under an accent-blind collation, 'A' under a binary one), a SET value
  // whose members are out of their declared order ('b,x' equals no row).
  kNeedsMembersByCollation = 1u << 23,
  // An INET4, INET6 or UUID key browses in the server's order of its type
  // and bounds by it (it was sorted by its text and bounded as the type:
  // rows were lost and met twice), and a generic search on it meets its
  // matches, which stand in several runs of that order, as the server's
  // LIKE finds them.
  kNeedsOwnTypeOrder = 1u << 18,
  // A key part the index sorts descending is browsed in the index's order
  // (it was read ascending) and bounded by it.
  kNeedsDescendingParts = 1u << 19,
  // Keys of collations whose expansions and contractions make one
  // character weigh as two ('\xC3\x9F' as 'ss', '\xC3\xA6' as 'ae', German
  // '\xC3\xA4' as 'ae') or two
  // as one (Danish 'aa' as '\xC3\xA5', after 'z'; Lithuanian, Czech and
  // Spanish 'ch', 'll'): a generic search for 'ss' leaves out the
  // '\xC3\x9F' rows that the server's LIKE gives, a search for 'ch' on a
  // Lithuanian key and moves over '\xC3\xA6' and 'ch' (German, Myanmar,
  // the 520 collations) or 'aa' (Danish) meet other rows than the server's
  // order (the collation walk's long form, 150 steps, seeds 1 to 3). Also the keys of the
  // `thai_520_w2` collations, which compare accents but not case: a move
  // back from a generic search's last match for 'A' (utf8mb3, seed 1,
  // step 2) skips the rows before the matches.
  kNeedsExpansionsAndContractions = 1u << 27,
  // A FLOAT or DOUBLE part of a composite key, first or later, bounds the
  // next window, continues a search and finds the row written by the
  // row's own value on the server: a FLOAT's six-digit text (0.000976562
  // for 2^-10, 0.3 for the next float too) bounded the window by another
  // value, which met rows again or, past a window of such rows, the same
  // window for ever.
  kNeedsRealPartsBoundByTheirValue = 1u << 20,
  // In a table without a unique key, a key change (or a search) along a
  // composite key with real parts places the next move among the rows
  // equal on the key: the long run meets the row after the next one
  // (FloatDoubleAlikeKeyless, seeds 212019 and 74801, 3,000 steps). Its
  // writes, found by every item as read, hold (a FLOAT 0.1 is not the
  // double 0.1: TableServerValueTest).
  kNeedsKeylessPlacement = 1u << 21,
  // In a table without a unique key, a search's browse placed again on its
  // record (by a key change, a write or a position returned to) goes on
  // from the row the server's order puts next (TableKeylessPlacementTest):
  // a record a write leaves where it was along the item (a key change then
  // a modification, a composite key, a real held alike, a NULL over a NULL)
  // is met again; a region of a search opened from the last row read does
  // not count that row as its own duplicate (a search, moves past its
  // match, an add, moves back out of the file); a position returned to on
  // a row of the result at hand after a return whose record was not found
  // again yet (FloatDoubleAlikeKeyless 212019, 7-row window, step 1626:
  // the browse took the region of the search's continuation for the
  // result's, and 12 rows on at once went out of the rows). At 3,000 steps:
  // - 42, 33 and 31415: a window of the search's regions read from the
  //   last row reached a row that the move's end then took for its own
  //   duplicate, and a key change from it went out of the rows (42: a
  //   generic search along kx for a = 0.3 from the last, an add, moves
  //   across the regions, a key change to a, previous).
  // - 38: a position saved of a FLOAT as written (0.30000004), the record
  //   read back as the server holds it (0.3) and modified, the return: the
  //   write reached no save, the record as written and as read differing
  //   by their bytes.
  kNeedsKeylessSearchesPlacedAgain = uint64_t{1} << 32,
  // A generic search along a composite key whose last part given is an
  // INET6 or UUID (its matches in runs of the type's order) meets other
  // rows than the server's (Inet6Int seed 1, IntUuidText seeds 1 and 2:
  // the rows past its matches were bounded by the text as a value of the
  // type): such a search is not made until then.
  kNeedsSearchesPlacedAgainInRuns = 1u << 30,
  // A generic search for NULL on a one-column key whose generic searches
  // read in runs (ENUM, SET, INET4, INET6, UUID) reads its NULL rows, which
  // stand together before every value, as one run (Set seed 986281: the
  // NULL rows read not found after turning back, the server matches them).
  kNeedsNullSoughtInRuns = 1u << 29,
  // A generic search along a composite key whose last part given is a
  // binary, by its leading bytes (IntBinaryUnique seed 986281, 800 steps:
  // a = -7, b begins X'41' from the last, next: a match read again where
  // the server's order has the rows past the matches).
  kNeedsBinaryLastPartSearches = uint64_t{1} << 33,
  // A move of several rows at once while a search is in force along the
  // key reaches the row the same moves one by one reach (seed 3 of
  // IntTextUnique: a composite exact search from the last, previous 1, next
  // 11 at once stopped past that row; seed 381647 of TextBinPastTheBmp: an
  // exact search for 'ab', previous 1, next 13 at once; seed 821275 of Set:
  // a generic search from the last, previous 18 at once).
  kNeedsSkipInSearch = 1u << 25,
  // A modification that changes a key value of the record at hand (or
  // writes a key part the server holds equal while its bytes differ, a
  // padded BINARY or a trailing space; or a part of a composite key, or a
  // SET) leaves the browse to go on from the record's old place, while
  // what stands for the record (a position saved before or after it, a key
  // change) gives the values written: it gave the values the record was
  // read with (the key browsed modified, then a key change, read the key
  // as it was; seed 571676 of Binary and IntTextUnique, 840744 of Set).
  kNeedsMovedRecordSaves = 1u << 24,
  // A key change while a filter is on along another key goes on along the
  // new key from the record at hand (seed 821275 of IntTextUnique: a
  // filter on id from 49 to 84, a key change to a, next: not the row after
  // the record).
  kNeedsKeyChangeUnderFilter = 1u << 31,
  // A filter along a key with a FLOAT part: the model ranks the host's
  // bound, a double (0.000976562, between the floats 0.00097656197... and
  // 2^-10), as given, by the server's comparison of the column's values
  // with it; it ranked it as the float the column would hold of it, where
  // the driver sends the host's value and the server compares the column
  // with it (FloatAlikeInt seed 1, IntFloatAlikeUnique seed 2, FloatAlike
  // seed 2: the rows of the bound's float are all below such a bound). A
  // model fault: until then such filters were left out.
  kNeedsRealBoundsRankedAsGiven = 1u << 28,
  // A browse back among the NULLs of a nullable ENUM or SET key reads its
  // index range (SentWindowIndexTest): `k IS NULL AND id < n` alone makes
  // the server take the key for a constant and sort the window, and the
  // comparison that keeps the other keys' windows in the index's order
  // (`k<NULL OR ...`) gives no range on such a key, whose < the server
  // compares as text: the whole index is read.
  kNeedsMemberKeyNullWindows = uint64_t{1} << 34,
  // In a table without a unique key, a modification that leaves the
  // browsed key's values as the server holds them (its items written with
  // the values they hold: a NULL over a NULL, a FLOAT's shorter digits; any
  // write along a composite key, or after a key change or a re-read, the
  // identifier's browse included) keeps the browse on the record: the
  // driver finds the record's old place again by every column as read, its
  // other columns written since among them, so that the next move meets
  // the record again (or passes the row before it) (FloatDoubleAlikeKeyless
  // seeds 7777 and 55555 at 800 steps, 101, 2718281, 31415 at 1,500 and
  // 424243 at 700: last a, modify a = 0.30000004 over the FLOAT it holds,
  // next; first id, modify, re-read, modify, next: the browse kept the
  // record as written before the re-read, and the record as read again
  // did not match it).
  kNeedsKeylessRecordKeptInPlace = uint64_t{1} << 35,
  // Faults the generated tables meet (DifferentialGenerator.h):
  // In a table without a unique key, a write finds its row by every column
  // as read, its memo columns (TEXT, BLOB, ENUM, SET, INET6, UUID) too: the
  // rows apart only in a memo are taken for one another.
  kNeedsKeylessMemoWrites = uint64_t{1} << 36,
  // A UNIQUE key with a nullable part never ends a group of its NULLs: a
  // browse, a search and a filter read such a group whole.
  kNeedsNullableUniqueGroups = uint64_t{1} << 37,
  // A FLOAT item holds the column's value, not the real of its six-digit
  // text (1.2345678, 16777217, the largest FLOAT).
  kNeedsFloatItemValue = uint64_t{1} << 38,
  // An ENUM with an empty member ('') browses every row once: the empty
  // member is a member, apart from the server's error value; an add of ''
  // to a nullable one stores '' (it stored NULL). Waits: with it the
  // generated tables meet searches and first reads along keys of such
  // ENUMs that stand on another row (Generated355547 step 219, 846612
  // step 72, 923256 step 1131, 967183 step 35).
  kNeedsEnumEmptyMember = uint64_t{1} << 39,
  // A value given to a generated column on an add or a modification is
  // refused with the column named, and nothing is stored.
  kNeedsGeneratedColumnWrites = uint64_t{1} << 40,
  // A generic search on a key whose collation contracts two characters to
  // one or expands one to two (Danish 'aa', Spanish 'ch' and 'll', Czech)
  // meets what the server's LIKE matches.
  kNeedsContractionsInPrefixSearches = uint64_t{1} << 41,
  // Keys of the collations the server lists by a short name (the UCA 14.0
  // ones) take their sort length from the full name.
  kNeedsSortLengthByFullName = uint64_t{1} << 42,
  // A modification that changes a memo part of the row's identity (a
  // UUID, an ENUM, a TEXT or BLOB keyed by a prefix) finds the row by the
  // values it was read with: the new value went into the write's condition
  // (user error 13, or another row written).
  kNeedsMemoKeyPartWrites = uint64_t{1} << 44,
  // A BLOB part (keyed by a prefix) before other parts of a composite key:
  // an exact search on the host's key buffer stood on a row whose later
  // parts are others than those sought (the parts' shares of the buffer
  // after the BLOB's read otherwise than the host lays them out).
  kNeedsBinaryMemoKeyParts = uint64_t{1} << 45,
  // A browse along a key whose table's identity is a primary key led by
  // the key's parts (id last) or a composite UNIQUE NOT NULL key breaks
  // its ties by the index it reads, then by the identity's parts it lacks:
  // the driver went on by other columns (a TEXT, an INET6) between peers.
  kNeedsTieBreakByIdentity = uint64_t{1} << 43,
  // A row the driver modified (or added), read again from its window, holds
  // the values the server computed for its generated columns: it held
  // those the record had before the write (Generated583841: first id, a
  // modification of the pad, next, previous: the generated column read
  // 'gp1' where the server holds 'gw901').
  kNeedsGeneratedValuesReadAgain = uint64_t{1} << 47,
  // A proportional position taken while the browse along its key stands
  // outside the rows (past an end, or after an add from there) moves from
  // the first row as from anywhere else: it stayed outside, or stood on
  // another row (Generated192953: last a, next x2, a position at 952 per
  // mille; Generated611939: first id, previous x3, 798 per mille).
  kNeedsProportionFromOutside = uint64_t{1} << 48,
};

// What the fixed-seed run takes: the faults fixed so far.
constexpr uint64_t kFixed =
    kNeedsCompositeTieBreak | kNeedsBitLiterals | kNeedsBinaryKeys | kNeedsOrderFromDeclaredType |
    kNeedsFinerValuesRead | kNeedsSearchEdges | kNeedsPrefixPastTheBmp | kNeedsZeroBounds |
    kNeedsNullsBeforeASearch | kNeedsDateTimeFilterBounds | kNeedsEmptySetWritten | kNeedsEmptySetBound |
    kNeedsSearchStateAcrossMoves | kNeedsFoundTurningBack | kNeedsSetPrefixRuns | kNeedsNullPartsOrdered |
    kNeedsWideDecimalValues | kNeedsCompositeSearchRegions | kNeedsOwnTypeOrder | kNeedsDescendingParts |
    kNeedsWeighedPrefixPastTheBmp | kNeedsMemberOrderFilters | kNeedsMembersByCollation |
    kNeedsRealPartsBoundByTheirValue | kNeedsSkipInSearch | kNeedsKeyChangeUnderFilter | kNeedsKeylessPlacement |
    kNeedsMovedRecordSaves | kNeedsExpansionsAndContractions | kNeedsRealBoundsRankedAsGiven | kNeedsNullSoughtInRuns |
    kNeedsBinaryLastPartSearches | kNeedsMemberKeyNullWindows | kNeedsSearchesPlacedAgainInRuns |
    kNeedsKeylessRecordKeptInPlace | kNeedsKeylessSearchesPlacedAgain | kNeedsKeylessMemoWrites |
    kNeedsMemoKeyPartWrites |
    kNeedsContractionsInPrefixSearches | kNeedsSortLengthByFullName |
    kNeedsNullableUniqueGroups | kNeedsFloatItemValue | kNeedsGeneratedValuesReadAgain |
    kNeedsGeneratedColumnWrites;

struct Part {
  const char* name;  // a, b or c
  Column column;
  bool nullable;
  // The part as the keys declare it after the column's name: "" (the
  // whole value, ascending), " DESC", or a prefix length "(2)".
  const char* keyPart = "";

  bool Descending() const { return std::string(keyPart).find("DESC") != std::string::npos; }
};

// A column beside the key's: a memo (TEXT, BLOB, ENUM, SET, INET6, UUID),
// a generated column (its value the server's, `generated`) or one hidden
// from SELECT * (`invisible`). `suffix` follows the declaration (the
// generation clause, INVISIBLE).
struct Extra {
  const char* name;
  Column column;
  bool nullable;
  const char* suffix = "";
  bool generated = false;
  bool invisible = false;
};

// What identifies a row of the table: id alone (its primary key, with
// AUTO_INCREMENT or not), the key's first parts and id as the primary key
// (`identityParts` of them), or the key itself, UNIQUE and NOT NULL, with
// no primary key. A keyless shape has none of these.
enum class Identity { kId, kIdAutoIncrement, kPrimaryOnParts, kUniqueKey };

struct Shape {
  const char* label;
  std::vector<Part> parts;  // the key's columns, in key order
  bool unique;
  uint64_t waits;
  int rows;  // rows generated (fewer for a unique key: duplicates dropped)
  // A table without a unique key (id keyed, not unique): a write finds its
  // row by every item as read.
  bool keyless = false;
  Identity identity = Identity::kId;
  // The key's parts that lead the row's identity (kPrimaryOnParts: the
  // primary key's before id; kUniqueKey: every part): a browse along the
  // first part alone orders its peers by the others, then by id.
  size_t identityParts = 0;
  std::vector<Extra> extras = {};
  int nullOneIn = 8;  // a nullable value is NULL once in this many rows

  bool Composite() const { return parts.size() > 1; }
  friend void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.label; }
  // The key's browse item.
  std::wstring KeyItem() const { return Composite() ? L"kx" : L"a"; }
};

// ---- Columns ----

inline Column IntColumn() {
  return {L"INT", Kind::kInt, {"-7", "0", "1", "2", "3", "42", "2147483647", "-2147483648"}};
}
inline Column BigIntColumn() {
  return {L"BIGINT", Kind::kInt, {"-9223372036854775808", "0", "1", "5", "9223372036854775807"}};
}
inline Column DecimalColumn() {
  return {L"DECIMAL(12,3)", Kind::kDecimal, {"-1.500", "0.000", "0.001", "1.500", "1.501", "999999999.999"}};
}
inline Column FloatColumn() { return {L"FLOAT", Kind::kReal, {"-1.25", "0", "0.5", "3", "1024"}}; }
inline Column DoubleColumn() {
  return {L"DOUBLE", Kind::kReal, {"0.1", "-0.1", "1e300", "3.141592653589793", "0", "2.5"}};
}
inline Column DateColumn() {
  return {L"DATE", Kind::kDate, {"2024-02-29", "1000-01-01", "9999-12-31", "1970-01-01", "2024-03-01"}};
}
inline Column DateTime6Column() {
  return {L"DATETIME(6)",
          Kind::kDateTime,
          {"2024-05-01 10:00:00.123456", "2024-05-01 10:00:00.123000", "2024-05-01 10:00:00.000000",
           "2024-05-01 10:00:00.123999", "1999-12-31 23:59:59.999999"}};
}
// TIMESTAMP(6) values that stand in every time zone (no change of the
// clocks near them), some sharing their millisecond; a default, so that
// the column takes no automatic value.
inline Column Timestamp6Column() {
  return {L"TIMESTAMP(6) DEFAULT '2000-01-01 00:00:00'",
          Kind::kDateTime,
          {"2024-05-01 10:00:00.123456", "2024-05-01 10:00:00.123000", "2024-05-01 10:00:00.123999",
           "2024-05-01 10:00:00.000001", "2001-01-15 12:30:45.999999", "2037-12-31 12:00:00.500000",
           "1970-01-02 12:00:00.000000"}};
}
// DECIMAL(65,0) values past a real's precision: some equal as reals (2^53
// and 2^53 + 1, two of 20 digits), negative ones, and 65 digits, whose real
// (1e65) the column cannot hold.
inline Column Decimal65Column() {
  return {L"DECIMAL(65,0)",
          Kind::kWideDecimal,
          {"0", "1", "-1", "9007199254740992", "9007199254740993", "12345678901234567890", "12345678901234567891",
           "-98765432109876543210987654321", "99999999999999999999999999999999999999999999999999999999999999999",
           "-12345678901234567890123456789012345678901234567890"}};
}
inline Column DateTime0Column() {
  return {L"DATETIME", Kind::kDateTime, {"2024-05-01 10:00:00", "2024-05-01 10:00:01", "1999-12-31 23:59:59"}};
}
inline Column TimeColumn() {
  return {L"TIME",
          Kind::kTime,
          {"-838:59:59", "-25:00:00", "-00:00:01", "00:00:00", "24:00:00", "25:30:00", "838:59:59"}};
}
inline Column YearColumn() { return {L"YEAR", Kind::kYear, {"1901", "2000", "2006", "2155"}}; }
inline Column CiTextColumn() {
  return {L"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
          Kind::kText,
          {"abc", "ABC", "\xC3\xA0" "bc", "abc ", "abd", "Ab", "ab", "b", ""},
          {"a", "ab", "AB", "\xC3\xA0", "b"}};
}
inline Column BinTextColumn() {
  return {L"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
          Kind::kText,
          {"abc", "ABC", "ab", "ab\xC3\xA9", "abc ", "b", "\xF0\x9F\x98\x80"},
          {"a", "ab", "A", "\xF0\x9F\x98\x80"}};
}
// Values whose character after a prefix sought is past U+FFFF.
inline Column BinAstralTextColumn() {
  Column column = BinTextColumn();
  column.values.push_back("ab\xF0\x9F\x98\x80");
  column.values.push_back("ab\xF0\x9D\x84\x9E" "c");
  column.prefixes.push_back("ab\xF0\x9F\x98\x80");
  return column;
}
// The same values under utf8mb4_unicode_ci, which weighs every character
// past U+FFFF alike and above U+FFFF.
inline Column UnicodeCiAstralTextColumn() {
  Column column = BinAstralTextColumn();
  column.declaration = L"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci";
  column.values.push_back("A\xF0\x9F\x98\x81");
  column.values.push_back("\xC3\xA0\xF0\x9F\x98\x80");
  return column;
}
// A text column of the collation `collation` of the character set
// `charset` (utf8mb4, utf8mb3 or latin1): values in case, accent and
// order variants that the character set holds (a language's tailoring
// orders some apart: 'ch', 'll', 'aa', 'ß', 'ø', the dotless i), and past
// U+FFFF in utf8mb4; the values that a tailoring expands or contracts
// ('\xC3\x9F', '\xC3\xA6', '\xC3\xA4', '\xC3\xB6', '\xC3\xBC', 'aa', '\xC3\xA5', 'ch', 'll') with
// `expansions`. `declaration` keeps the declaration's text.
inline Column CollationTextColumn(const std::string& charset, const std::string& collation, bool expansions,
                                  std::wstring* declaration) {
  *declaration = L"VARCHAR(10) CHARACTER SET " + std::wstring(charset.begin(), charset.end()) + L" COLLATE " +
                 std::wstring(collation.begin(), collation.end());
  Column column{declaration->c_str(),
                Kind::kText,
                {"a", "A", "\xC3\xA0", "\xC3\x80", "ab", "aB", "Ab", "ae", "b", "c", "cz", "d", "e", "\xC3\xA9",
                 "\xC3\x89", "ss", "o", "\xC3\xB8", "l", "lz", "n", "\xC3\xB1", "y", "z", "ab ", ""},
                {"a", "A", "ab", "\xC3\xA0", "ae", "c", "l", "ss"}};
  if (expansions) {
    for (const char* value : {"aa", "\xC3\xA5", "\xC3\x9F", "\xC3\xA6", "\xC3\xA4" "b", "\xC3\xB6", "\xC3\xBC", "ch", "ll"})
      column.values.push_back(value);
    for (const char* prefix : {"aa", "\xC3\x9F", "ch", "\xC3\xB6"}) column.prefixes.push_back(prefix);
  }
  if (charset != "latin1") {
    // The dotted capital I and the dotless small i.
    for (const char* value : {"i", "I", "\xC4\xB0", "\xC4\xB1"}) column.values.push_back(value);
    column.prefixes.push_back("\xC4\xB1");
  }
  if (charset == "utf8mb4") {
    for (const char* value : {"a\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x81x", "ab\xF0\x9D\x84\x9E", "\xF0\x9F\x98\x80",
                              "\xC3\xA0\xF0\x90\x80\x80"})
      column.values.push_back(value);
    column.prefixes.push_back("a\xF0\x9F\x98\x80");
  }
  return column;
}
inline Column Latin1TextColumn() {
  return {L"VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_swedish_ci",
          Kind::kText,
          {"e", "E", "\xC3\xA9", "f", "abc", "ABC", "\xC3\x85" "b", "abc "},
          {"e", "E", "ab", "\xC3\xA5"}};
}
inline Column EnumColumn() { return {L"ENUM('z','a','m')", Kind::kEnum, {"z", "a", "m"}, {"a", "z", "A", "q"}}; }
inline Column EnumAsTextColumn() {
  Column column = EnumColumn();
  column.hostDeclaration = L"CHAR(1)";
  return column;
}
inline Column SetColumn() {
  return {L"SET('x','b','m')", Kind::kSet, {"", "x", "b", "x,b", "m", "x,m", "b,m"}, {"x", "b", "X", "x,b", "b,"}};
}
constexpr const wchar_t* kEnumAccentGeneralCi =
    L"ENUM('a','\u00e9','z','\u00dc','B') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci";
// ENUM and SET columns of non-ASCII members under a collation: rows hold
// the members as declared; exact searches also seek them in case, accent
// and order variants, generic ones by such prefixes.
inline Column EnumAccentColumn(const wchar_t* declaration) {
  return {declaration,
          Kind::kEnum,
          {"a", "\xC3\xA9", "z", "\xC3\x9C", "B"},
          {"e", "E", "\xC3\x89", "u", "b", "q"},
          nullptr,
          {"e", "\xC3\x89", "E", "A", "\xC3\xBC", "b", "u"}};
}
inline Column EnumCaseColumn(const wchar_t* declaration) {
  return {declaration, Kind::kEnum, {"b", "a", "B", "c"}, {"A", "b", "B", "c"}, nullptr, {"A", "C", "b "}};
}
inline Column SetAccentColumn(const wchar_t* declaration) {
  return {declaration,
          Kind::kSet,
          {"", "x", "\xC3\xA9", "x,\xC3\xA9", "m", "\xC3\xA9,m", "\xC3\x84", "x,m,\xC3\x84"},
          {"x,", "X,E", "e", "\xC3\xA9,m", "a", "x,m,"},
          nullptr,
          {"\xC3\xA9,x", "X,E", "x, \xC3\xA9", "E", "M,X", "m,x", "\xC3\xA4", "x,\xC3\xA9 "}};
}
inline Column BitColumn() { return {L"BIT(10)", Kind::kBit, {"0", "1", "2", "513", "1023"}}; }
inline Column BinaryColumn() {
  return {L"BINARY(4)", Kind::kBinary, {"0x41", "0x4100", "0x41000001", "0x00", "0x7F01", "0x7F", "0x"}, {"0x41", "0x7F", "0x00"}};
}
// Values whose text order is not the type's: '1:2::' sorts after '1::'
// and '10::' after '2::' as INET6, before them as text.
inline Column Inet6Column() {
  return {L"INET6",
          Kind::kInet,
          {"::1", "1::", "1:2::", "::", "10::", "2::", "ffff::1", "FFFF::2", "::ffff:1.2.3.4", "2001:db8::1"},
          {"1", "::", "F", "1:", "2001:db8::1"}};
}
inline Column Inet4Column() {
  return {L"INET4",
          Kind::kInet,
          {"9.0.0.1", "10.0.0.0", "1.2.3.4", "0.0.0.0", "255.255.255.255", "100.0.0.1", "2.0.0.0"},
          {"1", "10.", "9", "255.255.255.255"}};
}
// Time-based UUIDs (version 1) sort by their time-high, time-mid and
// time-low fields swapped, the others by their bytes.
inline Column UuidColumn() {
  return {L"UUID",
          Kind::kInet,
          {"00000000-0000-0000-0000-000000000001", "10000000-0000-0000-0000-000000000000",
           "10000000-0000-1000-8000-000000000001", "20000000-0000-1000-8000-000000000001",
           "01234567-89ab-1def-8123-456789abcdef", "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF",
           "00000000-0000-0000-0000-000000000000"},
          {"1", "0", "f", "10000000-0000-1000-8000-000000000001"}};
}
inline Column VarBinaryColumn() {
  return {L"VARBINARY(6)",
          Kind::kBinary,
          {"0x41", "0x4100", "0x410000", "0x", "0x00", "0x7F", "0x7F01", "0xFF"},
          {"0x41", "0x7F", "0x00"}};
}

// FLOAT values that the server prints alike, to six digits: 2^-10 and the
// float nearest 0.000976562 (both 0.000976562), 0.3 and the float after it
// (both 0.3); a FLOAT holds none of them as the double of its text.
inline Column FloatAlikeColumn() {
  return {L"FLOAT", Kind::kReal, {"0.0009765625", "0.000976562", "0.3", "0.30000004", "-1.25", "0"}};
}
// DOUBLE values that print alike to fifteen digits (0.3 and 0.1 + 0.2), and
// the smallest double.
inline Column DoubleAlikeColumn() {
  return {L"DOUBLE", Kind::kReal, {"0.3", "0.30000000000000004", "0.1", "0.3333333333333333", "5e-324", "0"}};
}

// A DOUBLE's extremes, which are the host's largest and smallest reals, as
// values and bounds, with a zero, which can stand for a NULL.
inline Column DoubleExtremesColumn() {
  return {L"DOUBLE", Kind::kReal, {"0", "1.7976931348623157e308", "-1.7976931348623157e308", "2.5", "-0.5"}};
}

// ---- Shapes ----

inline const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"Int", {{"a", IntColumn(), false}}, false, kNeedsNothing, 90},
      {"IntNullable", {{"a", IntColumn(), true}}, false, kNeedsNothing, 90},
      {"IntUniqueNullable", {{"a", IntColumn(), true}}, true, kNeedsNothing, 60},
      {"BigInt", {{"a", BigIntColumn(), false}}, false, kNeedsNothing, 60},
      {"Decimal", {{"a", DecimalColumn(), true}}, false, kNeedsNothing, 60},
      {"Float", {{"a", FloatColumn(), false}}, false, kNeedsNothing, 60},
      {"Double", {{"a", DoubleColumn(), true}}, false, kNeedsNothing, 60},
      {"DoubleExtremes", {{"a", DoubleExtremesColumn(), true}}, false, kNeedsNothing, 60},
      {"Date", {{"a", DateColumn(), true}}, false, kNeedsNothing, 60},
      {"DateTime", {{"a", DateTime0Column(), false}}, false, kNeedsNothing, 60},
      {"DateTime6", {{"a", DateTime6Column(), false}}, false, kNeedsFinerValuesRead, 60},
      {"Timestamp6", {{"a", Timestamp6Column(), false}}, false, kNeedsFinerValuesRead, 60},
      {"Decimal65", {{"a", Decimal65Column(), true}}, false, kNeedsFinerValuesRead, 60},
      {"Time", {{"a", TimeColumn(), true}}, false, kNeedsNothing, 60},
      {"Year", {{"a", YearColumn(), false}}, false, kNeedsNothing, 60},
      {"TextCi", {{"a", CiTextColumn(), true}}, false, kNeedsNothing, 90},
      {"TextBin", {{"a", BinTextColumn(), false}}, false, kNeedsNothing, 90},
      {"TextBinPastTheBmp", {{"a", BinAstralTextColumn(), false}}, false, kNeedsPrefixPastTheBmp, 90},
      {"TextLatin1", {{"a", Latin1TextColumn(), false}}, false, kNeedsNothing, 90},
      {"TextCiUnique", {{"a", CiTextColumn(), false}}, true, kNeedsNothing, 30},
      {"Enum", {{"a", EnumColumn(), false}}, false, kNeedsNothing, 60},
      {"Set", {{"a", SetColumn(), true}}, false, kNeedsSearchEdges, 60},
      {"EnumDescribedAsText",
       {{"a", EnumAsTextColumn(), false}},
       false,
       kNeedsOrderFromDeclaredType | kNeedsSearchEdges,
       60},
      {"Bit", {{"a", BitColumn(), false}}, false, kNeedsBitLiterals, 60},
      {"Binary", {{"a", BinaryColumn(), false}}, false, kNeedsBinaryKeys | kNeedsSearchEdges, 60},
      {"VarBinary", {{"a", VarBinaryColumn(), true}}, false, kNeedsBinaryKeys, 60},
      {"IntText",
       {{"a", IntColumn(), false}, {"b", CiTextColumn(), false}},
       false,
       kNeedsCompositeTieBreak,
       90},
      {"IntDateInt",
       {{"a", IntColumn(), false}, {"b", DateColumn(), true}, {"c", IntColumn(), false}},
       false,
       kNeedsCompositeTieBreak,
       90},
      {"IntIntUniqueNullable",
       {{"a", IntColumn(), false}, {"b", IntColumn(), true}},
       true,
       kNeedsCompositeTieBreak,
       90},
      {"IntTextUnique", {{"a", IntColumn(), false}, {"b", CiTextColumn(), false}}, true, kNeedsNothing, 60},
      {"EnumTimeText",
       {{"a", EnumColumn(), false}, {"b", TimeColumn(), false}, {"c", Latin1TextColumn(), true}},
       false,
       kNeedsCompositeTieBreak,
       90},
      {"TextUnicodeCiPastTheBmp", {{"a", UnicodeCiAstralTextColumn(), true}}, false, kNeedsWeighedPrefixPastTheBmp,
       90},
      {"EnumAccentGeneralCi", {{"a", EnumAccentColumn(kEnumAccentGeneralCi), false}}, false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"EnumAccentUnicodeCi", {{"a", EnumAccentColumn(L"ENUM('a','\u00e9','z','\u00dc','B') CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"), true}}, false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"EnumBin", {{"a", EnumCaseColumn(L"ENUM('b','a','B','c') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"), false}},
       false, kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"EnumCs", {{"a", EnumCaseColumn(L"ENUM('b','a','B','c') CHARACTER SET latin1 COLLATE latin1_general_cs"), true}},
       false, kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"SetAccentGeneralCi", {{"a", SetAccentColumn(L"SET('x','\u00e9','m','\u00c4') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"), true}}, false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"SetAccentBin", {{"a", SetAccentColumn(L"SET('x','\u00e9','m','\u00c4') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"), false}}, false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters, 60},
      {"EnumAccentInt",
       {{"a", EnumAccentColumn(kEnumAccentGeneralCi), false}, {"b", IntColumn(), false}},
       false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters,
       90},
      // A SET part is a memo of the host's: its share of the composite key's
      // buffer holds four UTF-16 units, and the values longer than that
      // ('x,m,\xC3\x84') are not sought or bounded through it here.
      {"IntSetAccent",
       {{"a", IntColumn(), false},
        {"b", SetAccentColumn(L"SET('x','\u00e9','m','\u00c4') CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"), true}},
       false,
       kNeedsMembersByCollation | kNeedsMemberOrderFilters,
       90},
      // Keys the server orders by a type of its own, parts sorted
      // descending, parts that index a prefix of their column, and
      // composites of these.
      {"Inet6", {{"a", Inet6Column(), false}}, false, kNeedsOwnTypeOrder, 90},
      {"Inet4", {{"a", Inet4Column(), true}}, false, kNeedsOwnTypeOrder, 60},
      {"Uuid", {{"a", UuidColumn(), false}}, false, kNeedsOwnTypeOrder, 60},
      {"IntDesc", {{"a", IntColumn(), false, " DESC"}}, false, kNeedsDescendingParts, 90},
      {"TextCiDesc", {{"a", CiTextColumn(), false, " DESC"}}, false, kNeedsDescendingParts, 60},
      {"TextCiPrefix", {{"a", CiTextColumn(), true, "(2)"}}, false, kNeedsNothing, 90},
      {"IntDescText",
       {{"a", IntColumn(), false, " DESC"}, {"b", CiTextColumn(), false}},
       false,
       kNeedsDescendingParts,
       90},
      {"TextPrefixIntDesc",
       {{"a", CiTextColumn(), false, "(2)"}, {"b", IntColumn(), false, " DESC"}},
       false,
       kNeedsDescendingParts,
       90},
      {"FloatAlikeInt",
       {{"a", FloatAlikeColumn(), false}, {"b", IntColumn(), false}},
       false,
       kNeedsRealPartsBoundByTheirValue,
       90},
      {"IntFloatAlikeUnique",
       {{"a", IntColumn(), false}, {"b", FloatAlikeColumn(), true}},
       true,
       kNeedsRealPartsBoundByTheirValue,
       60},
      {"DoubleAlikeDateTime6",
       {{"a", DoubleAlikeColumn(), true}, {"b", DateTime6Column(), false}},
       false,
       kNeedsRealPartsBoundByTheirValue | kNeedsFinerValuesRead,
       90},
      {"DecimalDateTime6",
       {{"a", DecimalColumn(), true}, {"b", DateTime6Column(), false}},
       false,
       kNeedsFinerValuesRead,
       90},
      {"DateTime6Decimal65",
       {{"a", DateTime6Column(), false}, {"b", Decimal65Column(), true}},
       false,
       kNeedsFinerValuesRead | kNeedsWideDecimalValues,
       90},
      {"FloatAlike", {{"a", FloatAlikeColumn(), false}}, false, kNeedsRealPartsBoundByTheirValue, 60},
      // Composites of BIT, BINARY and the server's own types: the host's
      // key buffer gives a binary part its count and bytes, and an INET6 or
      // UUID part room for its text.
      {"BitInt",
       {{"a", BitColumn(), false}, {"b", IntColumn(), false}},
       false,
       kNeedsBitLiterals | kNeedsCompositeTieBreak,
       60},
      {"IntBinaryUnique",
       {{"a", IntColumn(), false}, {"b", BinaryColumn(), true}},
       true,
       kNeedsBinaryKeys | kNeedsSearchEdges,
       60},
      {"Inet6Int", {{"a", Inet6Column(), false}, {"b", IntColumn(), false}}, false, kNeedsOwnTypeOrder, 60},
      {"IntUuidText",
       {{"a", IntColumn(), false}, {"b", UuidColumn(), true}, {"c", CiTextColumn(), false}},
       false,
       kNeedsOwnTypeOrder,
       60},
      // A nullable INET4 as the last part of a unique key: a generic
      // search's prefix that is a whole value of it ('255.255.255.255').
      {"IntInet4Unique",
       {{"a", IntColumn(), false}, {"b", Inet4Column(), true}},
       true,
       kNeedsOwnTypeOrder | kNeedsNullPartsOrdered,
       60},
      {"FloatDoubleAlikeKeyless",
       {{"a", FloatAlikeColumn(), true}, {"b", DoubleAlikeColumn(), true}},
       false,
       kNeedsRealPartsBoundByTheirValue | kNeedsKeylessPlacement,
       60,
       true},
  };
  return shapes;
}

}  // namespace differential
