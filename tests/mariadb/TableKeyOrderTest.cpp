// Keys whose values the server orders one way and compares another, browsed
// and searched through the host's table slots over more rows than one
// window holds: ENUM and SET keys (sorted by the server by member number,
// compared with a text as their text: they browse by member), texts in case- and accent-insensitive
// collations searched exactly and generically (the server's = and LIKE
// match rows whose value differs from the one sought in case, accents or
// trailing spaces), and TIME keys below zero and past 24 hours. Each browse
// meets every row once, both ways, in the order of the server's own
// ORDER BY on the key's rule; each search finds every row that the server's
// condition matches, both ways, marked found, and then goes on with the
// rows past them, not found.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "support/Utf8Hex.h"
#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "sql/GVCommand.h"

namespace {

namespace ts = ovhost::slots;

// A row met by a browse: its id, and whether the search found it.
struct Met {
  int id;
  bool found;
  bool operator==(const Met& other) const { return id == other.id && found == other.found; }
};

std::ostream& operator<<(std::ostream& out, const Met& met) { return out << met.id << (met.found ? "*" : ""); }

class TableKeyOrderTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    for (IGVTable* open : opened) EXPECT_EQ(Close(open, &context), 1);
    TableSlotsFixture::TearDown();
  }

  // Makes `name` by `definition` (its first column `id INT PRIMARY KEY`,
  // then the key `k`, indexed as `part` says), fills it with the rows
  // `values` gives (SQL expressions of `seq`, 1 to `count`) and opens it in
  // place of the table open before.
  IGVTable* Make(const std::wstring& name, const std::wstring& keyDefinition, const std::wstring& values,
                 int count, const std::wstring& part = L"k") {
    // One table open at a time in the test's context.
    for (IGVTable* open : opened) EXPECT_EQ(Close(open, &context), 1);
    opened.clear();
    const std::wstring table = database + L"." + name;
    if (!Run(L"CREATE TABLE " + table + L" (id INT NOT NULL PRIMARY KEY, k " + keyDefinition + L", KEY (" +
             part + L"))"))
      return nullptr;
    if (!Run(L"INSERT INTO " + table + L" SELECT seq, " + values + L" FROM " + database + L".seq_1_to_" + std::to_wstring(count)))
      return nullptr;
    IGVTable* made = Table(name);
    if (made == nullptr) return nullptr;
    EXPECT_EQ(Open(made, &context), 1) << ErrorDump(made, &context);
    opened.push_back(made);
    return made;
  }

  // The ids met browsing the key from first to last (forward) or from
  // last to first.
  std::vector<int> Browse(IGVTable* table, bool forward) {
    EXPECT_EQ(Read(table, &context, L"k", forward ? GV_PARSE_FIRST : GV_PARSE_LAST), 1)
        << ErrorDump(table, &context);
    std::vector<int> ids;
    for (const std::wstring& id :
         Walk(table, &context, L"k", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, L"id", 100000))
      ids.push_back(std::stoi(id));
    return ids;
  }

  // The rows a search for `value` on the key meets, from its first match
  // on (forward) or from its last back, with their found state, until out
  // of the file; `flags` as the host gives them (0x40000: stop after the
  // matches).
  std::vector<Met> Search(IGVTable* table, const CAny& value, int generic, bool forward, unsigned flags) {
    EXPECT_EQ(TableSlotsFixture::Search(table, &context, L"k", value, generic, forward ? 1 : 0, flags), 1)
        << ErrorDump(table, &context);
    return WalkFound(table, forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS);
  }

  // The rows met moving by `step` from the current one until out of the
  // file, with their found state.
  std::vector<Met> WalkFound(IGVTable* table, eGV_PARSEDIRECTION step) {
    std::vector<Met> met;
    while (Outside(table, &context, L"k") == 0 && met.size() < 100000) {
      int found = -1;
      EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"k", &found,
                          static_cast<int*>(nullptr)),
                1);
      met.push_back({std::stoi(Value(table, &context, L"id")), found != 0});
      EXPECT_EQ(Read(table, &context, L"k", step), 1) << ErrorDump(table, &context);
    }
    return met;
  }

  // What a search must meet: the server's rows in the key's `order`
  // (ascending, or descending for a backward search), from the first one
  // that `match` (an SQL condition) selects: the matches found, then
  // (unless `stop`) the rows past them not found.
  // With `past` (an SQL condition), the rows past the matches are those it
  // selects that the search does not match: the rows beyond the value
  // sought when its matches are not consecutive in the key's order (a
  // generic search on a SET key, ordered by member).
  std::vector<Met> Expected(const std::wstring& name, const std::wstring& order, const std::wstring& match,
                            bool forward, bool stop, const std::wstring& past = L"") {
    const std::wstring direction = forward ? L"" : L" DESC";
    const std::wstring table = L"SELECT id FROM " + database + L"." + name;
    // (A key its index sorts descending, `k DESC`, is read back ascending.)
    const bool descending = order.size() > 5 && order.compare(order.size() - 5, 5, L" DESC") == 0;
    const std::wstring key = descending ? order.substr(0, order.size() - 5) : order;
    const std::wstring orderBy =
        L" ORDER BY " + key + (descending == forward ? L" DESC" : L"") + L", id" + direction;
    const std::vector<int> all = ServerIds(table + orderBy);
    const std::vector<int> matching = ServerIds(table + L" WHERE " + match + orderBy);
    std::vector<Met> expected;
    for (int id : matching) expected.push_back({id, true});
    if (stop || matching.empty()) return expected;
    if (!past.empty()) {
      for (int id : ServerIds(table + L" WHERE (" + past + L") AND NOT (" + match + L")" + orderBy))
        expected.push_back({id, false});
      return expected;
    }
    // The matches are consecutive in the key's order: the rows past the
    // last of them follow.
    const auto last = std::find(all.begin(), all.end(), matching.back());
    for (auto it = last + 1; it != all.end(); ++it) expected.push_back({*it, false});
    return expected;
  }

  static CAny Text(const wchar_t* text) {
    CAny value;
    value.__SetType(KSTYPE_PSTRW, 0);
    value.m_clIntern.SetValue(text);
    return value;
  }
  // `text` as a UTF-8 literal, whatever the client's character set.
  static std::wstring Utf8Literal(const std::wstring& text) { return L"_utf8mb4 X'" + Utf8Hex(text) + L"'"; }
  static CAny Int(int number) {
    CAny value;
    value.SetI4(number);
    return value;
  }
  static CAny Duration(long long milliseconds) {
    CDureeBase duration{milliseconds};
    CAny value;
    value.SetDUREE(&duration);
    return value;
  }

  // Every browse both ways against the server's `order` (of the key, then
  // `id`), and a count.
  void ExpectBrowses(IGVTable* table, const std::wstring& name, const std::wstring& order, int count) {
    const std::vector<int> ascending =
        ServerIds(L"SELECT id FROM " + database + L"." + name + L" ORDER BY " + order + L", id");
    ASSERT_EQ(ascending.size(), static_cast<size_t>(count));
    EXPECT_EQ(Browse(table, true), ascending);
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(Browse(table, false), descending);
  }

  // A search both ways, stopped after the matches and going on past them.
  void ExpectSearches(IGVTable* table, const std::wstring& name, const std::wstring& order, const CAny& value,
                      int generic, const std::wstring& match, const std::wstring& pastForward = L"",
                      const std::wstring& pastBackward = L"", size_t fewest = 101) {
    for (const bool forward : {true, false}) {
      for (const bool stop : {true, false}) {
        SCOPED_TRACE(std::string(forward ? "forward" : "backward") + (stop ? ", stopped after the matches" : ""));
        const std::vector<Met> expected =
            Expected(name, order, match, forward, stop, forward ? pastForward : pastBackward);
        ASSERT_GE(expected.size(), fewest) << "more matches than one window holds";
        // Opened anew, the table's first SELECT reads a first window of 100
        // rows: the search goes on in further windows.
        ASSERT_EQ(Close(table, &context), 1);
        ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
        const std::vector<Met> met = Search(table, value, generic, forward, stop ? GV_WPF_STOP_AFTER_MATCHES : 0u);
        EXPECT_EQ(met.size(), expected.size());
        const auto differ = std::mismatch(met.begin(), met.end(), expected.begin(), expected.end());
        EXPECT_TRUE(differ.first == met.end() && differ.second == expected.end())
            << "row " << (differ.first - met.begin()) << " met "
            << (differ.first != met.end() ? ::testing::PrintToString(*differ.first) : "nothing") << ", expected "
            << (differ.second != expected.end() ? ::testing::PrintToString(*differ.second) : "nothing");
      }
    }
  }

  ovhost::Context context{31, 1};
  std::vector<IGVTable*> opened;
};

// An ENUM key whose members are not in text order, and a SET key: the
// browse meets every row once both ways in the order of the server's
// ORDER BY on the column (by member number, for a SET by its bits), and a
// search for a member (or a generic one, by text) finds all of the rows
// the server's comparison with a text matches.
TEST_F(TableKeyOrderTest, EnumAndSetKeysBrowseByMemberAndSearchByTheirText) {
  IGVTable* enums = Make(L"e", L"ENUM('z','a','m') NOT NULL", L"ELT(seq % 3 + 1, 'z', 'a', 'm')", 600);
  ASSERT_NE(enums, nullptr);
  ExpectBrowses(enums, L"e", L"k", 600);
  for (const wchar_t* member : {L"z", L"a", L"m"}) {
    SCOPED_TRACE(AsciiNarrow(member));
    ExpectSearches(enums, L"e", L"k", Text(member), 0, L"k = '" + std::wstring(member) + L"'");
  }
  IGVTable* sets = Make(L"s", L"SET('x','b','m')",
                        L"ELT(seq % 8 + 1, '', 'x', 'b', 'x,b', 'm', 'x,m', 'b,m', 'x,b,m')", 1000);
  ASSERT_NE(sets, nullptr);
  ExpectBrowses(sets, L"s", L"k", 1000);
  ExpectSearches(sets, L"s", L"k", Text(L"x,b"), 0, L"k = 'x,b'");
  // 'x' is member 1: the rows beyond it hold a higher number (a lower one
  // backward).
  ExpectSearches(sets, L"s", L"k", Text(L"x"), 1, L"k LIKE 'x%'", L"k + 0 > 1", L"k + 0 < 1");
  // 'ab' sorts before 'a' and begins with it: a backward search for 'a'
  // meets the 'ab' rows once, among its matches, not again before them.
  IGVTable* prefixed = Make(L"ep", L"ENUM('ab','a','c') NOT NULL", L"ELT(seq % 3 + 1, 'ab', 'a', 'c')", 600);
  ASSERT_NE(prefixed, nullptr);
  ExpectSearches(prefixed, L"ep", L"k", Text(L"a"), 1, L"k LIKE 'a%'");
}

// An ENUM key that the host's description gives a fixed-size text item
// (carrying the column's declared type): the browse meets every row once
// both ways in the server's order of the column, and a search for a member
// finds its rows.
TEST_F(TableKeyOrderTest, AnEnumKeyGivenAFixedTextItemBrowsesByMember) {
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".e (id INT NOT NULL PRIMARY KEY, k ENUM('z','a','m') NOT NULL, KEY (k))"));
  ASSERT_TRUE(Run(L"INSERT INTO " + database + L".e SELECT seq, ELT(seq % 3 + 1, 'z', 'a', 'm') FROM " + database +
                  L".seq_1_to_600"));
  // The host's description: a table whose k is a short text, named e.
  ASSERT_TRUE(Run(L"CREATE TABLE " + database + L".e_host (id INT NOT NULL PRIMARY KEY, k VARCHAR(1) NOT NULL, KEY (k))"));
  auto* description = ovhost::CallSlot<IGVDataSourceDescription*>(
      static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTableDesc, L"e_host", &Host());
  ASSERT_NE(description, nullptr) << AsciiLabel(driver->pclGetError()->StringDump().pszGet());
  auto* own = static_cast<CGVDataSourceDescription*>(description);
  own->SetLogicalName(L"e");
  own->SetDBName(L"e");
  CGVItemDescription* k = own->pclGetItem(1);
  ASSERT_NE(k, nullptr);
  EXPECT_FALSE(k->bMemo()) << "a fixed-size text item";
  k->SetDBType(L"enum('z','a','m')");
  own->UpdateRecordSize();
  auto* table = ovhost::CallSlot<IGVTable*>(static_cast<IGVDriver*>(driver), ovtest::driverslot::kGetTable, &Host(),
                                            description);
  description->nExternalRelease();
  ASSERT_NE(table, nullptr);
  tables.push_back(table);
  ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
  opened.push_back(table);
  ExpectBrowses(table, L"e", L"k", 600);
  ExpectSearches(table, L"e", L"k", Text(L"a"), 0, L"k = 'a'");
}

// Texts in case- and accent-insensitive collations: an exact search finds
// every row the server's = matches ('abc', 'ABC', 'àbc', 'abc '), a generic
// one every row its LIKE matches, over several windows, both ways.
TEST_F(TableKeyOrderTest, InsensitiveTextKeysFindWhatTheServerMatches) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
  } keys[] = {
      {L"u", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
       L"ELT(seq % 6 + 1, 'abc', 'ABC', _utf8mb4 X'C3A06263', 'abc ', 'abd', 'Ab')"},
      {L"l", L"VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_swedish_ci",
       L"ELT(seq % 5 + 1, 'abc', 'ABC', _latin1 X'C16263', 'abc ', 'abd')"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    IGVTable* table = Make(key.name, key.definition, key.values, 900);
    ASSERT_NE(table, nullptr);
    ExpectBrowses(table, key.name, L"k", 900);
    ExpectSearches(table, key.name, L"k", Text(L"abc"), 0, L"k = 'abc'");
    ExpectSearches(table, key.name, L"k", Text(L"ab"), 1, L"k LIKE 'ab%'");
  }
}

// Texts in collations that weigh characters apart, as the server lists them
// (a sort length above 1): one character as two (the sharp s equals 'ss'
// and does not begin with it), two as one (Danish 'aa' after 'z', which
// begins with 'a'), accents on a second level (`_w2`: '\u00e0' between 'A'
// and 'ab', which it does not begin with). The rows a generic search's LIKE
// matches stand in several runs of the key's order: the search meets them,
// found, then the rows after the value it does not match (or, backward,
// those before it), each once, over several windows.
TEST_F(TableKeyOrderTest, GenericSearchesOnCollationsWeighingApartMeetTheServersLike) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
    const wchar_t* sought;
    const wchar_t* literal;  // the value sought, in the key's character set
  } keys[] = {
      {L"wu", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci",
       L"ELT(seq % 6 + 1, 'ss', _utf8mb4 X'C39F', 'ssa', 'SS', _utf8mb4 X'C39F62', 'st')", L"ss", L"'ss'"},
      {L"wd", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_danish_ci",
       L"ELT(seq % 6 + 1, 'a', 'aa', 'b', 'z', 'Ab', _utf8mb4 X'C3A5')", L"a", L"'a'"},
      {L"wg", L"VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_german2_ci",
       L"ELT(seq % 6 + 1, 'ss', _latin1 X'DF', 'ssa', 'SS', _latin1 X'DF62', 'st')", L"ss", L"'ss'"},
      {L"ww", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_thai_520_w2",
       L"ELT(seq % 6 + 1, 'a', 'A', _utf8mb4 X'C3A0', 'ab', _utf8mb4 X'C380', 'b')", L"A", L"'A'"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    IGVTable* table = Make(key.name, key.definition, key.values, 900);
    ASSERT_NE(table, nullptr);
    ExpectBrowses(table, key.name, L"k", 900);
    const std::wstring literal = key.literal;
    ExpectSearches(table, key.name, L"k", Text(key.sought), 1, L"k LIKE " + literal.substr(0, literal.size() - 1) + L"%'",
                   L"k > " + literal, L"NOT (k > " + literal + L")");
  }
}

// A prefix whose LIKE matches stand beyond the server's index range for it:
// the LIKE compares one character with one, so the accented 'a' begins
// Danish 'aa' (weighed as one letter after 'z'), the cedilla c begins
// Spanish, Czech and Slovak 'ch', the accented l Spanish 'll'; and a UCA
// 14.0 collation, listed by a short name, weighs '\u00e6' as 'ae'. Every
// row the server's LIKE matches without the index is met, found, in the
// key's order, then the rows past the value it does not match (before it,
// backward), each once, over several windows.
TEST_F(TableKeyOrderTest, GenericSearchesMeetTheLikeMatchesBeyondTheIndexRange) {
  const struct {
    const wchar_t* name;
    const wchar_t* collation;
    const wchar_t* values;  // six of them, by seq
    const wchar_t* sought;
    bool beyondRange = true;  // matches the server's index range leaves out
  } keys[] = {
      {L"cd", L"utf8mb4_danish_ci", L"'a', 'aa', 'b', 'z', 'AA', 'ab'", L"\u00e0"},
      {L"cdu", L"utf8mb4_uca1400_danish_ai_ci", L"'a', 'aa', 'b', 'z', 'Aab', 'ab'", L"\u00e0"},
      {L"cs", L"utf8mb4_spanish2_ci", L"'c', 'ch', 'd', 'cz', 'CHa', 'Cb'", L"\u00e7"},
      {L"cl", L"utf8mb4_spanish2_ci", L"'l', 'll', 'm', 'lz', 'LLa', 'Lb'", L"\u013a"},
      {L"cc", L"utf8mb4_czech_ci", L"'c', 'ch', 'h', 'cz', 'CHa', 'i'", L"\u00e7"},
      {L"ck", L"utf8mb4_slovak_ci", L"'c', 'ch', 'h', 'cz', 'Cha', 'i'", L"\u00e7"},
      {L"cu", L"utf8mb4_uca1400_ai_ci", L"'ae', _utf8mb4 X'C3A6', 'af', 'ad', _utf8mb4 X'C3A662', 'aeb'",
       L"ae", false},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    const std::wstring definition = L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE " + std::wstring(key.collation);
    IGVTable* table = Make(key.name, definition, L"ELT(seq % 6 + 1, " + std::wstring(key.values) + L")", 900);
    ASSERT_NE(table, nullptr);
    const std::wstring literal = Utf8Literal(key.sought);
    // The server's own answers, read without the key's index.
    const std::wstring unindexed = std::wstring(key.name) + L" IGNORE INDEX (k)";
    const std::wstring from = L"SELECT id FROM " + database + L".";
    const std::wstring like = L" WHERE k LIKE CONCAT(" + literal + L", '%')";
    if (key.beyondRange) {
      ASSERT_GT(ServerIds(from + unindexed + like).size(), ServerIds(from + key.name + like).size())
          << "the server's index range leaves matches out";
    }
    ExpectSearches(table, unindexed, L"k", Text(key.sought), 1, L"k LIKE CONCAT(" + literal + L", '%')",
                   L"k > " + literal, L"NOT (k > " + literal + L")");
  }
}

// A key of a prefix of a column in a collation that weighs characters
// apart: the server's lookup and range on such an index compare the cut
// value, where the sharp s cut to one character no longer equals 'ss', and
// lose rows. Every browse, exact and generic search meets the rows the
// server's own statement finds without that index.
TEST_F(TableKeyOrderTest, APrefixKeyInACollationWeighingApartMeetsEveryRow) {
  const struct {
    const wchar_t* name;
    const wchar_t* collation;
    const wchar_t* sought;
    const wchar_t* values;
  } keys[] = {
      {L"pg", L"utf8mb4_german2_ci", L"ss",
       L"IF(seq <= 300, IF(seq % 2, 'ss', _utf8mb4 X'C39F'), CONCAT(CHAR(97 + seq % 26), seq))"},
      {L"pd", L"utf8mb4_danish_ci", L"aa",
       L"IF(seq <= 300, IF(seq % 2, 'aa', _utf8mb4 X'C3A5'), CONCAT(CHAR(98 + seq % 25), seq))"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    const std::wstring definition = L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE " + std::wstring(key.collation);
    IGVTable* table = Make(key.name, definition, key.values, 3000, L"k(1)");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(Run(L"ANALYZE TABLE " + database + L"." + key.name));
    const std::wstring literal = Utf8Literal(key.sought);
    const std::wstring unindexed = std::wstring(key.name) + L" IGNORE INDEX (k)";
    const std::wstring from = L"SELECT id FROM " + database + L".";
    ASSERT_GT(ServerIds(from + unindexed + L" WHERE k = " + literal).size(),
              ServerIds(from + key.name + L" WHERE k = " + literal).size())
        << "the server's lookup on the prefix leaves rows out";
    ExpectBrowses(table, unindexed, L"k", 3000);
    ExpectSearches(table, unindexed, L"k", Text(key.sought), 0, L"k = " + literal);
    ExpectSearches(table, unindexed, L"k", Text(key.sought), 1, L"k LIKE CONCAT(" + literal + L", '%')",
                   L"k > " + literal, L"NOT (k > " + literal + L")");
  }
}

// A search that turns back inside its matches: read forward into a later
// window of matches, then backward, the browse meets the same matches again,
// found, back to the first, and then the rows before them, not found.
TEST_F(TableKeyOrderTest, ASearchTurningBackAmongItsMatchesMeetsThemAgain) {
  IGVTable* table = Make(L"u", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
                         L"ELT(seq % 6 + 1, 'abc', 'ABC', _utf8mb4 X'C3A06263', 'abc ', 'abd', 'Ab')", 900);
  ASSERT_NE(table, nullptr);
  const std::wstring from = L"SELECT id FROM " + database + L".u";
  const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
  const std::vector<int> matching = ServerIds(from + L" WHERE k = 'abc' ORDER BY k, id");
  ASSERT_GT(matching.size(), 250u);
  const size_t first = static_cast<size_t>(std::find(all.begin(), all.end(), matching.front()) - all.begin());
  ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text(L"abc"), 0, 1, 0u), 1) << ErrorDump(table, &context);
  // Forward through two windows and a half.
  const size_t ahead = 250;
  for (size_t i = 1; i < ahead; ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(matching[ahead - 1]));
  std::vector<Met> expected;
  for (size_t i = ahead; i-- > 0;) expected.push_back({matching[i], true});
  for (size_t i = first; i-- > 0;) expected.push_back({all[i], false});
  const std::vector<Met> met = WalkFound(table, GV_PARSE_PREVIOUS);
  EXPECT_EQ(met, expected);
}

// A search whose browse is placed again on a record (the key changed away
// and back, a position returned to, the record read again or written, a
// filter switched on and off, a first read along another key and the key
// changed back): the search stays in force, so that reading on from the
// record meets the rows the key's order puts after (or before) it once,
// each found exactly when the server's condition matches it.
class SearchPlacedAgainTest : public TableKeyOrderTest {
 protected:
  static CAny Number(int number) {
    CAny value;
    value.SetI4(number);
    return value;
  }

  // The rows of `all` (the key's order) from the one after (forward) or
  // before `id` on, found when `matching` holds them.
  static std::vector<Met> ReadOn(const std::vector<int>& all, const std::vector<int>& matching, int id,
                                 bool forward) {
    std::vector<Met> expected;
    const auto at = std::find(all.begin(), all.end(), id);
    if (at == all.end()) return expected;
    auto found = [&](int row) { return std::find(matching.begin(), matching.end(), row) != matching.end(); };
    if (forward) {
      for (auto it = at + 1; it != all.end(); ++it) expected.push_back({*it, found(*it)});
    } else {
      for (auto it = at; it != all.begin();) {
        --it;
        expected.push_back({*it, found(*it)});
      }
    }
    return expected;
  }

  int ChangeKey(IGVTable* table, const wchar_t* item) {
    return Slot<int>(table, ts::kTableChangeCle, static_cast<IGVContext*>(&context), item, 0u);
  }
};

TEST_F(SearchPlacedAgainTest, ReadingOnFromTheRecordMeetsEachRowOnceFoundAsTheServerMatchesIt) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
    CAny sought;
    const wchar_t* match;
    CAny low, high;  // a filter that every row passes
  } keys[] = {
      {L"i", L"INT NOT NULL", L"seq % 3", Number(1), L"k = 1", Number(-10), Number(10)},
      {L"u", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
       L"ELT(seq % 6 + 1, 'abc', 'ABC', _utf8mb4 X'C3A06263', 'abc ', 'abd', 'Ab')", Text(L"abc"), L"k = 'abc'",
       Text(L""), Text(L"zzz")},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    IGVTable* table = Make(key.name, key.definition, key.values, 900);
    ASSERT_NE(table, nullptr);
    const std::wstring from = L"SELECT id FROM " + database + L"." + key.name;
    const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
    const std::vector<int> matching = ServerIds(from + L" WHERE " + key.match + L" ORDER BY k, id");
    ASSERT_GT(matching.size(), 260u);
    // What places the browse on its record again; the id the record has
    // afterwards (0: the record it stood on).
    const struct {
      const char* what;
      std::function<void()> move;
      int id;
    } moves[] = {
        {"key changed away and back",
         [&] {
           ASSERT_EQ(ChangeKey(table, L"id"), 1) << ErrorDump(table, &context);
           ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
         },
         0},
        {"position returned to",
         [&] {
           int saved = -1;
           ASSERT_EQ(Slot<int>(table, ts::kTableSauvePosition, static_cast<IGVContext*>(&context), L"k", &saved, 0u),
                     1);
           ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1);
           wchar_t item[255] = L"";
           ASSERT_EQ(Slot<int>(table, ts::kTableRetourPosition, static_cast<IGVContext*>(&context), saved, item, 0, 0u),
                     1)
               << ErrorDump(table, &context);
         },
         0},
        {"record read again",
         [&] {
           eGV_LOCKTYPE granted{};
           ASSERT_EQ(Slot<int>(table, ts::kTableLit, static_cast<IGVContext*>(&context), 0L,
                               static_cast<eGV_LOCKTYPE>(0), &granted),
                     1)
               << ErrorDump(table, &context);
         },
         0},
        {"record written",
         [&] {
           ASSERT_EQ(Slot<int>(table, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                               static_cast<eGV_LOCKTYPE>(0)),
                     1)
               << ErrorDump(table, &context);
         },
         0},
        {"filter switched on and off",
         [&] {
           ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"k", &key.low, 1,
                               &key.high, 1, static_cast<ISQLParserInformation*>(nullptr)),
                     1)
               << ErrorDump(table, &context);
           ASSERT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"k", 0u), 1);
         },
         0},
        {"first along id, key changed back",
         [&] {
           ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1);
           ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
         },
         1},
        {"last along id, key changed back",
         [&] {
           ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1);
           ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
         },
         900},
    };
    for (const auto& move : moves) {
      for (const bool forward : {true, false}) {
        SCOPED_TRACE(std::string(move.what) + (forward ? ", read on forward" : ", read on backward"));
        ASSERT_EQ(Close(table, &context), 1);
        ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
        ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", key.sought, 0, 1, 0u), 1)
            << ErrorDump(table, &context);
        // Into the third window of the matches.
        for (int i = 0; i < 259; ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
        ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(matching[259]));
        move.move();
        if (::testing::Test::HasFatalFailure()) return;
        const int id = move.id != 0 ? move.id : matching[259];
        ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(id));
        ASSERT_EQ(Read(table, &context, L"k", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS), 1)
            << ErrorDump(table, &context);
        const std::vector<Met> expected = ReadOn(all, matching, id, forward);
        const std::vector<Met> met = WalkFound(table, forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS);
        EXPECT_EQ(met.size(), expected.size());
        const auto differ = std::mismatch(met.begin(), met.end(), expected.begin(), expected.end());
        EXPECT_TRUE(differ.first == met.end() && differ.second == expected.end())
            << "row " << (differ.first - met.begin()) << " met "
            << (differ.first != met.end() ? ::testing::PrintToString(*differ.first) : "nothing") << ", expected "
            << (differ.second != expected.end() ? ::testing::PrintToString(*differ.second) : "nothing");
      }
    }
  }
}

// A search that ended (stopped after its matches, none of them) leaves
// nothing of itself to a browse that returns to its key later: from the
// record a first read along another key gave, previous and next meet the
// rows the key's order puts on each side of it.
TEST_F(SearchPlacedAgainTest, AnEndedSearchLeavesNothingToTheKeyChangedBack) {
  IGVTable* table = Make(L"v", L"VARCHAR(20) NOT NULL", L"CONCAT('v', seq * 7 % 500)", 500);
  ASSERT_NE(table, nullptr);
  const std::vector<int> all = ServerIds(L"SELECT id FROM " + database + L".v ORDER BY k, id");
  const auto first = std::find(all.begin(), all.end(), 1);
  ASSERT_TRUE(first != all.begin() && first + 1 != all.end());
  for (const wchar_t* sought : {L"v0a", L"a", L"z"}) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(AsciiNarrow(sought) + (forward ? " from the first" : " from the last"));
      ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text(sought), 0, forward ? 1 : 0,
                                          GV_WPF_STOP_AFTER_MATCHES),
                1)
          << ErrorDump(table, &context);
      ASSERT_EQ(Outside(table, &context, L"k"), 1);
      ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1);
      ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Outside(table, &context, L"k"), 0);
      EXPECT_EQ(Value(table, &context, L"id"), std::to_wstring(*(first - 1)));
      ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Outside(table, &context, L"k"), 0);
      EXPECT_EQ(Value(table, &context, L"id"), L"1");
      ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1) << ErrorDump(table, &context);
      ASSERT_EQ(Outside(table, &context, L"k"), 0);
      EXPECT_EQ(Value(table, &context, L"id"), std::to_wstring(*(first + 1)));
    }
  }
}

// A search that stops after its matches and is left out of the file by a
// move of several rows ends as one left by a single move: from the record
// a first read along another key gave, just past its one match, two moves
// back meet the match and the row before it, both found.
TEST_F(SearchPlacedAgainTest, ASkipOutOfTheFileEndsTheSearch) {
  IGVTable* table = Make(L"s", L"VARCHAR(20) NOT NULL", L"CONCAT('v', seq * 7 % 500)", 500);
  ASSERT_NE(table, nullptr);
  const std::vector<int> all = ServerIds(L"SELECT id FROM " + database + L".s ORDER BY k, id");
  const auto first = std::find(all.begin(), all.end(), 1);
  ASSERT_TRUE(first - all.begin() >= 2);
  const int match = *(first - 1);
  ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text((L"v" + std::to_wstring(match * 7 % 500)).c_str()), 0, 1,
                                      GV_WPF_STOP_AFTER_MATCHES),
            1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(match));
  eGV_LOCKTYPE granted{};
  ASSERT_EQ(Slot<int>(table, ts::kTableSkipRecord, static_cast<IGVContext*>(&context), L"k", GV_PARSE_NEXT, 5L, 1,
                      static_cast<eGV_LOCKTYPE>(0), &granted, 0u),
            1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Outside(table, &context, L"k"), 1);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1);
  ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
  for (const int id : {match, *(first - 2)}) {
    ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Outside(table, &context, L"k"), 0);
    EXPECT_EQ(Value(table, &context, L"id"), std::to_wstring(id));
    int found = 0;
    ASSERT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"k", &found,
                        static_cast<int*>(nullptr)),
              1);
    EXPECT_EQ(found, 1);
  }
}

// A move of several rows from a record placed again while a search is in
// force goes its whole count across the search's regions: from a record
// before the matches, into them and past them; from one after them, back
// into them and before them. Each lands on the row the key's order puts
// that many rows away, found when it matches.
TEST_F(SearchPlacedAgainTest, AMoveOfSeveralRowsCrossesTheRegionsByItsCount) {
  IGVTable* table = Make(L"r", L"INT NOT NULL", L"seq % 10", 900);
  ASSERT_NE(table, nullptr);
  const std::wstring from = L"SELECT id FROM " + database + L".r";
  const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
  const std::vector<int> matching = ServerIds(from + L" WHERE k = 5 ORDER BY k, id");
  const struct {
    int record;  // placed again on it (k = record % 10)
    eGV_PARSEDIRECTION direction;
    long count;
  } moves[] = {{1, GV_PARSE_NEXT, 400}, {1, GV_PARSE_NEXT, 500}, {8, GV_PARSE_PREVIOUS, 300},
               {8, GV_PARSE_PREVIOUS, 400}};
  for (const auto& move : moves) {
    SCOPED_TRACE("from id " + std::to_string(move.record) + ", " + std::to_string(move.count) + " rows " +
                 (move.direction == GV_PARSE_NEXT ? "on" : "back"));
    ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Number(5), 0, 1, 0u), 1) << ErrorDump(table, &context);
    ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_FIRST), 1);
    for (int i = 1; i < move.record; ++i) ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_NEXT), 1);
    ASSERT_EQ(ChangeKey(table, L"k"), 1) << ErrorDump(table, &context);
    eGV_LOCKTYPE granted{};
    ASSERT_EQ(Slot<int>(table, ts::kTableSkipRecord, static_cast<IGVContext*>(&context), L"k", move.direction,
                        move.count, 1, static_cast<eGV_LOCKTYPE>(0), &granted, 0u),
              1)
        << ErrorDump(table, &context);
    const long at = std::find(all.begin(), all.end(), move.record) - all.begin() +
                    (move.direction == GV_PARSE_NEXT ? move.count : -move.count);
    ASSERT_TRUE(at >= 0 && at < static_cast<long>(all.size()));
    ASSERT_EQ(Outside(table, &context, L"k"), 0);
    const int id = all[static_cast<size_t>(at)];
    EXPECT_EQ(Value(table, &context, L"id"), std::to_wstring(id));
    int found = -1;
    ASSERT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"k", &found,
                        static_cast<int*>(nullptr)),
              1);
    EXPECT_EQ(found != 0, std::find(matching.begin(), matching.end(), id) != matching.end());
  }
}

// Past the last match and back: a search on a case-insensitive key, read
// three rows past its last match and then backward, meets every match
// again, found, then the rows before them, not found.
TEST_F(SearchPlacedAgainTest, SteppingBackPastTheLastMatchFindsEveryMatch) {
  IGVTable* table = Make(L"c", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
                         L"ELT(seq % 6 + 1, 'abc', 'ABC', 'Abc', 'aBc', 'abd', 'ab')", 900);
  ASSERT_NE(table, nullptr);
  const std::wstring from = L"SELECT id FROM " + database + L".c";
  const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
  const std::vector<int> matching = ServerIds(from + L" WHERE k = 'abc' ORDER BY k, id");
  ASSERT_EQ(matching.size(), 600u);
  const auto last = std::find(all.begin(), all.end(), matching.back());
  ASSERT_TRUE(all.end() - last > 3);
  ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text(L"abc"), 0, 1, 0u), 1) << ErrorDump(table, &context);
  for (size_t i = 1; i < matching.size() + 3; ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(*(last + 3)));
  const std::vector<Met> expected = ReadOn(all, matching, *(last + 3), false);
  ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_PREVIOUS), 1) << ErrorDump(table, &context);
  const std::vector<Met> met = WalkFound(table, GV_PARSE_PREVIOUS);
  EXPECT_EQ(met, expected);
}

// A later window of a search's many matches is a range of the key's index
// from its bound: the server reads about the rows the window returns, not
// the matches before it again (the handler counters of its session), and
// EXPLAIN shows a range on the key. Exact and generic searches.
TEST_F(SearchPlacedAgainTest, ALaterWindowOfTheMatchesReadsItsOwnRowsOnly) {
  IGVTable* table = Make(L"m", L"VARCHAR(20) NOT NULL",
                         L"IF(seq % 10 = 0, CONCAT('w', seq), CONCAT('v', IF(seq % 10 < 5, '', seq % 3)))", 3000);
  ASSERT_NE(table, nullptr);
  const struct {
    const wchar_t* sought;
    int generic;
  } searches[] = {{L"v", 0}, {L"v", 1}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.generic ? "generic" : "exact");
    ASSERT_EQ(Close(table, &context), 1);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
    ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text(search.sought), search.generic, 1, 0u), 1)
        << ErrorDump(table, &context);
    // Past the first window of the matches.
    for (int i = 0; i < 1150; ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
    int found = 0;
    ASSERT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"k", &found,
                        static_cast<int*>(nullptr)),
              1);
    ASSERT_EQ(found, 1);
    // The SELECT of the window being read, run again on a session of the
    // test's own.
    CGVDataAccess* access = static_cast<CGVTable*>(table)->pclFindDataAccessByContext(context.contextNumber);
    ASSERT_NE(access, nullptr);
    const CGVStatement* statement = access->pclGetCurrentStatementNoRef();
    ASSERT_TRUE(statement != nullptr && statement->pclGetCommandNoRef() != nullptr);
    std::string sql = AsciiNarrow(statement->pclGetCommandNoRef()->pszGetFormatedSQL(GV_PARAMCONV_ALL));
    access->nRelease();
    // A window of 100 rows from the same bound.
    sql = sql.substr(0, sql.find(" LIMIT ")) + " LIMIT 100";
    SCOPED_TRACE(sql);
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Host());
    ASSERT_TRUE(connection.bOpen(&local)) << AsciiLabel(local.StringDump().pszGet());
    const auto reads = [&] {
      long long total = 0;
      for (const auto& row : ServerRows(&connection, "SHOW SESSION STATUS LIKE 'Handler_read%'"))
        total += std::stoll(row[1]);
      return total;
    };
    // What reading the counters itself adds to them.
    const long long first = reads();
    const long long before = reads();
    const long long own = before - first;
    const size_t rows = ServerRows(&connection, sql).size();
    const long long read = reads() - before - own;
    EXPECT_EQ(rows, 100u);
    EXPECT_LE(read, static_cast<long long>(rows) + 10) << "index entries read for " << rows << " rows";
    // An exact search's matches share the key's value: the window's bound
    // is on the columns after it (a bound on the key itself is what lets a
    // server read the matches from their first on a large table).
    if (!search.generic) {
      EXPECT_EQ(sql.find("`k`>"), std::string::npos);
      EXPECT_EQ(sql.find("`k`<"), std::string::npos);
    }
    const auto plan = ServerRows(&connection, "EXPLAIN " + sql);
    ASSERT_EQ(plan.size(), 1u);
    ASSERT_GE(plan[0].size(), 10u);
    EXPECT_EQ(plan[0][3], "range");  // type
    EXPECT_EQ(plan[0][5], "k");      // key
    EXPECT_EQ(plan[0][9].find("filesort"), std::string::npos) << plan[0][9];
    connection.bClose(nullptr);
  }
}

// The rows past a search's matches: the move past the last match reads
// them in a window of the driver's first size, whatever the windows of the
// matches had grown to, and the browse goes on through them in key order.
TEST_F(SearchPlacedAgainTest, TheRowsPastTheMatchesComeInAFirstWindow) {
  IGVTable* table = Make(L"m", L"VARCHAR(20) NOT NULL",
                         L"IF(seq % 10 = 0, CONCAT('w', seq), CONCAT('v', IF(seq % 10 < 5, '', seq % 3)))", 3000);
  ASSERT_NE(table, nullptr);
  const std::wstring from = L"SELECT id FROM " + database + L".m";
  const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
  const struct {
    const wchar_t* sought;
    int generic;
    const wchar_t* matching;
  } searches[] = {{L"v", 0, L" WHERE k = 'v'"}, {L"v", 1, L" WHERE k LIKE 'v%'"}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.generic ? "generic" : "exact");
    const std::vector<int> matching = ServerIds(from + search.matching + L" ORDER BY k, id");
    ASSERT_GT(matching.size(), 1000u);
    ASSERT_EQ(Close(table, &context), 1);
    ASSERT_EQ(Open(table, &context), 1) << ErrorDump(table, &context);
    ASSERT_EQ(TableSlotsFixture::Search(table, &context, L"k", Text(search.sought), search.generic, 1, 0u), 1)
        << ErrorDump(table, &context);
    for (size_t i = 1; i < matching.size(); ++i) ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
    ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(matching.back()));
    ASSERT_EQ(Read(table, &context, L"k", GV_PARSE_NEXT), 1);
    int found = 1;
    ASSERT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"k", &found,
                        static_cast<int*>(nullptr)),
              1);
    EXPECT_EQ(found, 0);
    CGVDataAccess* access = static_cast<CGVTable*>(table)->pclFindDataAccessByContext(context.contextNumber);
    ASSERT_NE(access, nullptr);
    const CGVStatement* statement = access->pclGetCurrentStatementNoRef();
    ASSERT_TRUE(statement != nullptr && statement->pclGetCommandNoRef() != nullptr);
    const std::string sql = AsciiNarrow(statement->pclGetCommandNoRef()->pszGetFormatedSQL(GV_PARAMCONV_ALL));
    access->nRelease();
    EXPECT_NE(sql.find(" LIMIT 100"), std::string::npos) << sql;
    // On through the rest, in key order.
    const auto next = std::find(all.begin(), all.end(), matching.back()) + 1;
    std::vector<int> met{std::stoi(Value(table, &context, L"id"))};
    while (Read(table, &context, L"k", GV_PARSE_NEXT) == 1 && Outside(table, &context, L"k") == 0)
      met.push_back(std::stoi(Value(table, &context, L"id")));
    EXPECT_EQ(met, std::vector<int>(next, all.end()));
  }
}

// A filter between two values of such a key: the browse meets, both ways,
// every row that the server's ORDER BY on the key puts from the first row
// equal to the lower bound to the last row equal to the upper one (the
// server's = naming the bounds), once, in the key's order: an ENUM or a
// SET by member number, whatever their texts' order, the bounds named by
// the column's collation.
TEST_F(TableKeyOrderTest, FiltersOnSuchKeysHoldTheRowsBetweenTheBoundsInTheKeysOrder) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
    const wchar_t* low;
    const wchar_t* high;
  } keys[] = {
      {L"e", L"ENUM('z','a','m') NOT NULL", L"ELT(seq % 3 + 1, 'z', 'a', 'm')", L"a", L"m"},
      // First to second in member order, second to first in text order.
      {L"sz", L"ENUM('small','medium','large') NOT NULL", L"ELT(seq % 3 + 1, 'small', 'medium', 'large')", L"small",
       L"medium"},
      // Named by an accent-blind collation: 'e' is the member 'é'.
      {L"ea", L"ENUM('a','\u00e9','z') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL",
       L"ELT(seq % 3 + 1, 'a', _utf8mb4 X'C3A9', 'z')", L"e", L"Z"},
      {L"s", L"SET('x','b','m')", L"ELT(seq % 8 + 1, '', 'x', 'b', 'x,b', 'm', 'x,m', 'b,m', 'x,b,m')", L"B",
       L"x,m"},
      {L"u", L"VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci",
       L"ELT(seq % 6 + 1, 'abc', 'ABC', _utf8mb4 X'C3A06263', 'abc ', 'abd', 'Ab')", L"ABC", L"abc"},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(AsciiNarrow(key.name));
    IGVTable* table = Make(key.name, key.definition, key.values, 900);
    ASSERT_NE(table, nullptr);
    const CAny low = Text(key.low), high = Text(key.high);
    ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"k", &low, 1, &high, 1,
                        static_cast<ISQLParserInformation*>(nullptr)),
              1)
        << ErrorDump(table, &context);
    const std::wstring from = L"SELECT id FROM " + database + L"." + key.name;
    const std::vector<int> all = ServerIds(from + L" ORDER BY k, id");
    const std::vector<int> lows = ServerIds(from + L" WHERE k = " + Utf8Literal(key.low) + L" ORDER BY k, id");
    const std::vector<int> highs = ServerIds(from + L" WHERE k = " + Utf8Literal(key.high) + L" ORDER BY k, id");
    ASSERT_FALSE(lows.empty());
    ASSERT_FALSE(highs.empty());
    const auto first = std::find(all.begin(), all.end(), lows.front());
    const auto last = std::find(all.begin(), all.end(), highs.back());
    ASSERT_TRUE(first <= last);
    const std::vector<int> ascending(first, last + 1);
    ASSERT_GT(ascending.size(), 100u);
    EXPECT_EQ(Browse(table, true), ascending);
    EXPECT_EQ(Browse(table, false), std::vector<int>(ascending.rbegin(), ascending.rend()));
  }
}

// The member a value names is the server's to say, by the column's
// collation: 'e' is 'é' under an accent-blind one, 'A' is no member of a
// binary or case-sensitive ENUM('a',...), and 'b,x' names no SET value
// (the server's = matches no row: its members are out of their declared
// order). A search for such a value meets every row once, both ways: its
// matches, then the rows past its value (forward) or before it
// (backward); a value that names nothing stands before every member.
TEST_F(TableKeyOrderTest, ValuesNameMembersByTheColumnsCollation) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
    const wchar_t* sought;
    int generic;
    const wchar_t* number;  // the number the value names (the server's)
  } cases[] = {
      {L"ea", L"ENUM('a','\u00e9','z') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL",
       L"ELT(seq % 3 + 1, 'a', _utf8mb4 X'C3A9', 'z')", L"e", 0, L"2"},
      {L"eu", L"ENUM('a','\u00e9','z') CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci NOT NULL",
       L"ELT(seq % 3 + 1, 'a', _utf8mb4 X'C3A9', 'z')", L"\u00c9", 0, L"2"},
      {L"eg", L"ENUM('a','\u00e9','z') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL",
       L"ELT(seq % 3 + 1, 'a', _utf8mb4 X'C3A9', 'z')", L"E", 1, L"2"},
      {L"eb", L"ENUM('b','a','c') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL",
       L"ELT(seq % 3 + 1, 'b', 'a', 'c')", L"A", 0, L"-1"},
      {L"ec", L"ENUM('b','a','c') CHARACTER SET latin1 COLLATE latin1_general_cs NOT NULL",
       L"ELT(seq % 3 + 1, 'b', 'a', 'c')", L"A", 0, L"-1"},
      {L"so", L"SET('x','b','m') NOT NULL", L"ELT(seq % 8 + 1, '', 'x', 'b', 'x,b', 'm', 'x,m', 'b,m', 'x,b,m')",
       L"b,x", 0, L"-1"},
      {L"sa", L"SET('x','\u00e9','m') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL",
       L"ELT(seq % 4 + 1, 'x', _utf8mb4 X'782CC3A9', 'm', _utf8mb4 X'C3A92C6D')", L"X,E", 0, L"3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiNarrow(c.name));
    IGVTable* table = Make(c.name, c.definition, c.values, 600);
    ASSERT_NE(table, nullptr);
    const std::wstring condition =
        std::wstring(L"k ") + (c.generic ? L"LIKE " : L"= ") + Utf8Literal(std::wstring(c.sought) + (c.generic ? L"%" : L""));
    const std::wstring number = c.number;
    if (number == L"-1") {
      // No match: forward, every row in the key's order, none found;
      // backward, nothing before the value.
      ASSERT_TRUE(ServerIds(L"SELECT id FROM " + database + L"." + c.name + L" WHERE " + condition).empty());
      const std::vector<int> all = ServerIds(L"SELECT id FROM " + database + L"." + c.name + L" ORDER BY k, id");
      std::vector<Met> expected;
      for (int id : all) expected.push_back({id, false});
      EXPECT_EQ(Search(table, Text(c.sought), c.generic, true, 0), expected);
      EXPECT_EQ(Search(table, Text(c.sought), c.generic, false, 0), std::vector<Met>{});
      continue;
    }
    ExpectSearches(table, c.name, L"k", Text(c.sought), c.generic, condition,
                   c.generic ? L"k + 0 > " + number : L"", c.generic ? L"k + 0 < " + number : L"");
  }
}

// Keys the server keeps in a type of its own and sorts by its bytes, not
// by its text ('::1' before '1::' as INET6, after it as text; a time-based
// UUID by its fields swapped): the browse meets every row once both ways in
// the server's order of the column, an exact search finds the rows the
// server's = matches, and a generic one the rows its LIKE matches (in
// several runs of the key's order), its value, no value of the type,
// standing before every row; along an index that sorts the key
// descending too (before, the rows past a generic search's matches there
// were the NULLs alone, and those before them every row).
TEST_F(TableKeyOrderTest, Inet6UuidAndInet4KeysBrowseInTheirTypesOrder) {
  const struct {
    const wchar_t* name;
    const wchar_t* type;
    // The first value sorts after the second as text, before it as the
    // type; the prefix begins the values of more than one window's rows,
    // not every row's.
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* third;
    const wchar_t* prefix;
  } keys[] = {
      {L"i6", L"INET6", L"::1", L"1::", L"1:2::", L"1"},
      {L"u6", L"UUID", L"20000000-0000-1000-8000-000000000000", L"10000000-0000-1000-8000-000000000001",
       L"00000000-0000-0000-0000-000000000001", L"2"},
      {L"i4", L"INET4", L"9.0.0.1", L"10.0.0.0", L"1.2.3.4", L"1"},
  };
  for (const bool descending : {false, true}) {
    for (const auto& key : keys) {
      SCOPED_TRACE(AsciiNarrow(key.name) + (descending ? " descending" : ""));
      const std::wstring first = key.first, second = key.second;
      const std::wstring name = key.name + std::wstring(descending ? L"d" : L"");
      const std::wstring order = descending ? L"k DESC" : L"k";
      IGVTable* table = Make(name, std::wstring(key.type) + L" NOT NULL",
                             L"IF(seq <= 150, '" + first + L"', '" + second + L"')", 300, order);
      ASSERT_NE(table, nullptr);
      ExpectBrowses(table, name, order, 300);
      ASSERT_TRUE(Run(L"INSERT INTO " + database + L"." + name + L" SELECT 300 + seq, '" + key.third +
                      L"' FROM " + database + L".seq_1_to_150"));
      ExpectSearches(table, name, order, Text(key.second), 0, L"k = '" + second + L"'");
      ExpectSearches(table, name, order, Text(key.prefix), 1, L"k LIKE '" + std::wstring(key.prefix) + L"%'",
                     L"TRUE", L"FALSE");
    }
  }
}

// A key part its index sorts descending: the browse meets every row once
// both ways in the index's order (the key descending, the identifier that
// completes it ascending), and a filter holds the rows between its bounds
// in that order.
TEST_F(TableKeyOrderTest, ADescendingKeyBrowsesInItsIndexsOrder) {
  IGVTable* table = Make(L"d", L"INT NOT NULL", L"seq % 7", 700, L"k DESC");
  ASSERT_NE(table, nullptr);
  ExpectBrowses(table, L"d", L"k DESC", 700);
  // From 5 down to 2, first to last in the key's order.
  const CAny from = Int(5), to = Int(2);
  ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"k", &from, 1, &to,
                      1, static_cast<ISQLParserInformation*>(nullptr)),
            1)
      << ErrorDump(table, &context);
  const std::vector<int> ascending =
      ServerIds(L"SELECT id FROM " + database + L".d WHERE k BETWEEN 2 AND 5 ORDER BY k DESC, id");
  ASSERT_EQ(ascending.size(), 400u);
  EXPECT_EQ(Browse(table, true), ascending);
  EXPECT_EQ(Browse(table, false), std::vector<int>(ascending.rbegin(), ascending.rend()));
}

// Keys sorted descending, NULLs among their rows, and a value that has no
// place among the column's values: a text that names no member of an
// ENUM, a prefix of an INET6's text (no address). It stands before every
// value in the key's order there too. A search for it meets its matches
// (a generic one's: 'z' begins 'zz', '1' begins '1::'), then every other
// row in the key's order, the NULLs last, not found; backward, its
// matches alone. (The value was put below every value, as along an
// ascending key's values: forward it met the NULLs alone, or nothing.)
TEST_F(TableKeyOrderTest, AValueWithoutAPlaceStandsBeforeEveryValueOfADescendingKey) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;
    const wchar_t* sought;
    int generic;
    const wchar_t* match;
  } cases[] = {
      {L"ed1", L"ENUM('zz','a','m') NULL", L"ELT(seq % 4 + 1, 'zz', 'a', 'm', NULL)", L"q", 1, L"k LIKE 'q%'"},
      {L"ed2", L"ENUM('zz','a','m') NULL", L"ELT(seq % 4 + 1, 'zz', 'a', 'm', NULL)", L"z", 1, L"k LIKE 'z%'"},
      {L"ed3", L"ENUM('zz','a','m') NULL", L"ELT(seq % 4 + 1, 'zz', 'a', 'm', NULL)", L"q", 0, L"k = 'q'"},
      {L"i6d", L"INET6 NULL", L"ELT(seq % 4 + 1, '1::', '::1', '2::', NULL)", L"1", 1, L"k LIKE '1%'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AsciiNarrow(c.match) + " on " + AsciiNarrow(c.definition));
    IGVTable* table = Make(c.name, c.definition, c.values, 600, L"k DESC");
    ASSERT_NE(table, nullptr);
    const std::wstring rows = L"SELECT id FROM " + database + L"." + c.name;
    const std::vector<int> all = ServerIds(rows + L" ORDER BY k DESC, id");
    ASSERT_EQ(all.size(), 600u);
    const std::vector<int> matching = ServerIds(rows + L" WHERE " + c.match + L" ORDER BY k DESC, id");
    std::vector<Met> forward, backward;
    for (int id : matching) forward.push_back({id, true});
    for (auto it = matching.rbegin(); it != matching.rend(); ++it) backward.push_back({*it, true});
    for (int id : all)
      if (std::find(matching.begin(), matching.end(), id) == matching.end()) forward.push_back({id, false});
    EXPECT_EQ(Search(table, Text(c.sought), c.generic, true, 0), forward);
    EXPECT_EQ(Search(table, Text(c.sought), c.generic, false, 0), backward);
  }
}

// A generic search for a text that ends with a space, under PAD SPACE
// collations: 'ab' and 'AB' equal 'ab ' there and do not begin with it,
// and they sort before its matches ('ab x'). Backward, the search meets
// its matches, then those rows and the rows below the value, none found;
// forward, its matches and the rows after them. (Backward, the rows equal
// to the value were lost: the rows before it were those below it.)
TEST_F(TableKeyOrderTest, TheRowsBeforeAPrefixEndingWithASpaceHoldThoseEqualToIt) {
  for (const wchar_t* collation : {L"utf8mb4_general_ci", L"utf8mb4_unicode_520_ci"}) {
    SCOPED_TRACE(AsciiNarrow(collation));
    const std::wstring name = std::wstring(L"ps") + (collation[8] == L'g' ? L"g" : L"u");
    IGVTable* table = Make(name, std::wstring(L"VARCHAR(8) CHARACTER SET utf8mb4 COLLATE ") + collation + L" NOT NULL",
                           L"ELT(seq % 5 + 1, 'ab', 'AB', 'ab x', 'aa', 'b')", 600);
    ASSERT_NE(table, nullptr);
    ExpectSearches(table, name, L"k", Text(L"ab "), 1, L"k LIKE 'ab %'", L"k > 'ab '", L"k <= 'ab '", 120);
  }
}

// A SET of 14 members whose last one, 'ab', begins member 'abc' (bit 1):
// a generic search for 'ab' (number 8,192) has matches below its value,
// and the rows before it are too many numbers to list. Those rows leave
// the matches out (before, `k < 8192` took the 'abc' rows in again).
TEST_F(TableKeyOrderTest, TheRowsBeforeAGenericValuePastTheListedNumbersLeaveItsMatchesOut) {
  IGVTable* table = Make(L"sw",
                         L"SET('z0','abc','c2','d3','e4','f5','g6','h7','i8','j9','k10','l11','m12','ab') NOT NULL",
                         L"ELT(seq % 4 + 1, 'abc', 'ab', 'z0', 'abc,ab')", 600);
  ASSERT_NE(table, nullptr);
  ExpectSearches(table, L"sw", L"k", Text(L"ab"), 1, L"k LIKE 'ab%'", L"k + 0 > 8192", L"k + 0 < 8192");
}

// An ENUM with an empty member (''): the member is a member, in its place
// among the others, and the server's error value (0, the '' a lenient SQL
// mode stores for a text that is no member, sorted before every member)
// stands apart from it. Windows smaller and larger than the groups of one
// value: the browse meets every row once both ways in the server's order,
// NULLs and error values among them; a filter between two values holds the
// rows from the first member named by the lower bound to the last named by
// the upper one ('' names the member); where no error value is held, a
// search for '' finds the rows the server's = matches, and a generic one
// the rows its LIKE does.
TEST_F(TableKeyOrderTest, AnEmptyMemberIsAMemberAndTheErrorValueStandsApart) {
  const struct {
    const wchar_t* name;
    const wchar_t* definition;
    const wchar_t* values;  // of seq
    const wchar_t* errors;  // which rows a lenient mode gives the error value; null: none
    int count;
    const wchar_t* low;
    const wchar_t* high;
    const wchar_t* between;  // the rows the filter holds, by member number
  } keys[] = {
      {L"ee", L"ENUM('a','') NOT NULL", L"ELT(seq % 2 + 1, 'a', '')", nullptr, 150, L"", L"", L"k + 0 = 2"},
      {L"ef", L"ENUM('','b','c') NULL", L"IF(seq % 5 = 0, NULL, ELT(seq % 3 + 1, '', 'b', 'c'))", nullptr,
       900, L"", L"b", L"k + 0 BETWEEN 1 AND 2"},
      {L"ez", L"ENUM('x','','y') NULL", L"IF(seq % 6 = 0, NULL, ELT(seq % 3 + 1, 'x', '', 'y'))",
       L"id % 7 = 0", 900, L"", L"y", L"k + 0 BETWEEN 2 AND 3"},
      {L"en", L"ENUM('x','','y') NOT NULL", L"ELT(seq % 3 + 1, 'x', '', 'y')", L"id % 4 = 0", 150, L"x", L"",
       L"k + 0 BETWEEN 1 AND 2"},
  };
  for (const wchar_t* window : {L"OV Cache Size=7;", L"OV Cache Size=500;"}) {
    for (const auto& key : keys) {
      SCOPED_TRACE(AsciiNarrow(std::wstring(key.name) + L", " + window));
      for (IGVTable* open : opened) EXPECT_EQ(Close(open, &context), 1);
      opened.clear();
      const std::wstring name = std::wstring(key.name) + (window[14] == L'7' ? L"7" : L"500");
      const std::wstring table = database + L"." + name;
      ASSERT_TRUE(Run(L"CREATE TABLE " + table + L" (id INT NOT NULL PRIMARY KEY, k " + key.definition +
                      L", KEY (k))"));
      ASSERT_TRUE(Run(L"INSERT INTO " + table + L" SELECT seq, " + key.values + L" FROM " + database +
                      L".seq_1_to_" + std::to_wstring(key.count)));
      if (key.errors != nullptr) {
        ASSERT_TRUE(Run(L"SET STATEMENT sql_mode = '' FOR UPDATE " + table + L" SET k = 'no member' WHERE " +
                        key.errors));
        ASSERT_FALSE(ServerIds(L"SELECT id FROM " + table + L" WHERE k + 0 = 0").empty());
      }
      // The window's option for this table alone.
      const auto options = Host().extendedInfo;
      IGVTable* opening = Table(name, window);
      Host().extendedInfo = options;
      ASSERT_NE(opening, nullptr);
      ASSERT_EQ(Open(opening, &context), 1) << ErrorDump(opening, &context);
      opened.push_back(opening);
      ExpectBrowses(opening, name, L"k", key.count);
      if (key.errors == nullptr) {
        // More matches than the small window holds.
        ExpectSearches(opening, name, L"k", Text(L""), 0, L"k = ''", L"", L"", 8);
        ExpectSearches(opening, name, L"k", Text(L""), 1, L"k LIKE '%'", L"", L"", 8);
      }
      const CAny low = Text(key.low), high = Text(key.high);
      ASSERT_EQ(Slot<int>(opening, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"k", &low, 1,
                          &high, 1, static_cast<ISQLParserInformation*>(nullptr)),
                1)
          << ErrorDump(opening, &context);
      const std::vector<int> ascending =
          ServerIds(L"SELECT id FROM " + table + L" WHERE " + key.between + L" ORDER BY k, id");
      EXPECT_EQ(Browse(opening, true), ascending);
      EXPECT_EQ(Browse(opening, false), std::vector<int>(ascending.rbegin(), ascending.rend()));
    }
  }
}

// A TIME key from -838:59:59 to 838:59:59: the browse meets every row once
// both ways in the server's order, and a search for a value below zero or
// past 24 hours finds its rows.
TEST_F(TableKeyOrderTest, TimeKeysBelowZeroAndPastADayKeepTheirOrder) {
  IGVTable* table = Make(L"t", L"TIME",
                         L"CASE seq WHEN 1 THEN '-838:59:59' WHEN 2 THEN '838:59:59' "
                         L"ELSE SEC_TO_TIME((CAST(seq * 7919 % 6041 AS SIGNED) - 3020) * 1000) END",
                         1000);
  ASSERT_NE(table, nullptr);
  ExpectBrowses(table, L"t", L"k", 1000);
  const long long hour = 3600 * 1000LL;
  const struct {
    long long milliseconds;
    const wchar_t* text;
  } sought[] = {{-838 * hour - 59 * 60000 - 59000, L"-838:59:59"}, {-25 * hour, L"-25:00:00"},
                {30 * hour, L"30:00:00"}, {838 * hour + 59 * 60000 + 59000, L"838:59:59"}};
  int more = 10000;
  for (const auto& time : sought) {
    SCOPED_TRACE(AsciiNarrow(time.text));
    // More rows of the value than one window holds.
    ASSERT_TRUE(Run(L"INSERT INTO " + database + L".t SELECT " + std::to_wstring(more) + L" + seq, '" + time.text +
                    L"' FROM " + database + L".seq_1_to_150"));
    more += 1000;
    ExpectSearches(table, L"t", L"k", Duration(time.milliseconds), 0, L"k = '" + std::wstring(time.text) + L"'");
  }
}

}  // namespace
