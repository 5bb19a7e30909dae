// Composite keys whose rows can hold the same whole key, browsed and
// searched through the host's table slots over more rows than one window
// holds: a key with duplicates, a unique key with a part that can be NULL
// (the server lets such rows be equal), and a key of three nullable parts.
// Groups of equal keys larger than a window cross the window borders. Each
// browse meets every row once, both ways, in the order of the server's
// ORDER BY on the key's parts and the row's identifier (NULL first); each
// search finds the server's matches in that order; a position returned to
// inside such a group goes on from its row.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "hostvalues/AnyTypes.h"

namespace {

namespace ts = ovhost::slots;

// A table of `columns` after `id INT PRIMARY KEY`, its composite key `key`
// declared by `index`, filled by `values` (a SELECT list of `seq`, from 1
// to `rows`); the server's order of the key is `order`, then id.
struct CompositeCase {
  const char* label;
  const wchar_t* columns;
  const wchar_t* index;
  const wchar_t* key;
  const wchar_t* values;
  int rows;
  const wchar_t* order;
};

const CompositeCase kKc{"DuplicatesInGroupsLargerThanAWindow",
                        L"a INT NOT NULL, v VARCHAR(5) NOT NULL",
                        L"KEY kav (a, v)",
                        L"kav",
                        L"seq % 3, 'x'",
                        1000,
                        L"a, v"};

const CompositeCase kCases[] = {
    kKc,
    {"UniqueWithANullablePartHoldingNull", L"a INT NOT NULL, b INT NULL", L"UNIQUE KEY kab (a, b)", L"kab",
     L"IF(seq <= 300, 1, seq % 2), IF(seq <= 300, NULL, seq)", 450, L"a, b"},
    {"ThreeNullableParts", L"a INT NULL, b VARCHAR(3) NULL, c INT NULL", L"KEY k3 (a, b, c)", L"k3",
     L"IF(seq % 7 = 0, NULL, seq % 2), IF(seq % 5 = 0, NULL, ELT(seq % 2 + 1, 'p', 'q')), IF(seq % 11 = 0, NULL, "
     L"seq % 2)",
     1000, L"a, b, c"},
};

class TableCompositeKeyTest : public TableSlotsFixture {
 protected:
  void TearDown() override {
    for (IGVTable* open : opened) EXPECT_EQ(Close(open, &context), 1);
    TableSlotsFixture::TearDown();
  }

  // The size of the key buffer of `table`'s composite item `name`, and
  // the logical size and item type of its component `part` (from 1; 0:
  // none asked). A size of 0 when the item is not found.
  struct KeyShape {
    int size = 0;
    int partSize = 0;
    int partType = 0;
  };
  static KeyShape ShapeOf(IGVTable* table, const wchar_t* name, int part = 0) {
    KeyShape shape;
    IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
    if (description == nullptr) return shape;
    if (IGVItemDescription* key = description->piGVGetItem(name)) {
      shape.size = key->nGetItemSize();
      if (IGVItemDescription* component = part > 0 ? key->piGetItemComponent(part) : nullptr) {
        shape.partSize = component->nGetLogicalSize(0);
        shape.partType = component->eGVGetItemType();
        component->nExternalRelease();
      }
      key->nExternalRelease();
    }
    description->nExternalRelease();
    return shape;
  }

  // Makes the case's table and opens it in place of the table open before
  // (one table open at a time in the test's context).
  IGVTable* Make(const CompositeCase& c) {
    for (IGVTable* open : opened) EXPECT_EQ(Close(open, &context), 1);
    opened.clear();
    const std::wstring table = database + L"." + Name(c);
    if (!Run(L"CREATE TABLE " + table + L" (id INT NOT NULL PRIMARY KEY, " + c.columns + L", " + c.index + L")"))
      return nullptr;
    if (!Run(L"INSERT INTO " + table + L" SELECT seq, " + c.values + L" FROM " + database + L".seq_1_to_" +
             std::to_wstring(c.rows)))
      return nullptr;
    IGVTable* made = Table(Name(c));
    if (made == nullptr) return nullptr;
    EXPECT_EQ(Open(made, &context), 1) << ErrorDump(made, &context);
    opened.push_back(made);
    return made;
  }
  static std::wstring Name(const CompositeCase& c) { return std::wstring(L"t_") + c.key; }

  // The ids of the server's rows of the case's table that `where` selects,
  // in the key's order (descending: the other way).
  std::vector<int> ServerIds(const CompositeCase& c, const std::wstring& where, bool descending) {
    const std::wstring direction = descending ? L" DESC" : L"";
    std::wstring order;
    for (std::wstring rest = std::wstring(c.order) + L", id"; !rest.empty();) {
      const size_t comma = rest.find(L',');
      order += (order.empty() ? L"" : L", ") + rest.substr(0, comma) + direction;
      rest = comma == std::wstring::npos ? L"" : rest.substr(comma + 2);
    }
    return TableSlotsFixture::ServerIds(L"SELECT id FROM " + database + L"." + Name(c) +
                                        (where.empty() ? L"" : L" WHERE ") + where + L" ORDER BY " + order);
  }

  // The ids met moving by `step` from the current row until out of the
  // file, with the found state when `found` is given.
  std::vector<int> Walk(IGVTable* table, const wchar_t* key, eGV_PARSEDIRECTION step,
                        std::vector<bool>* found = nullptr) {
    std::vector<int> ids;
    while (Outside(table, &context, key) == 0 && ids.size() < 100000) {
      if (found != nullptr) {
        int state = -1;
        EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), key, &state,
                            static_cast<int*>(nullptr)),
                  1);
        found->push_back(state != 0);
      }
      ids.push_back(std::stoi(Value(table, &context, L"id")));
      EXPECT_EQ(Read(table, &context, key, step), 1) << ErrorDump(table, &context);
    }
    return ids;
  }
  std::vector<int> Browse(IGVTable* table, const wchar_t* key, bool forward) {
    EXPECT_EQ(Read(table, &context, key, forward ? GV_PARSE_FIRST : GV_PARSE_LAST), 1) << ErrorDump(table, &context);
    return Walk(table, key, forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS);
  }

  ovhost::Context context{37, 1};
  std::vector<IGVTable*> opened;
};

TEST_F(TableCompositeKeyTest, EveryRowIsMetOnceBothWaysInTheServersOrder) {
  for (const CompositeCase& c : kCases) {
    SCOPED_TRACE(c.label);
    IGVTable* table = Make(c);
    ASSERT_NE(table, nullptr);
    const std::vector<int> ascending = ServerIds(c, L"", false);
    ASSERT_EQ(ascending.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(Browse(table, c.key, true), ascending);
    EXPECT_EQ(Browse(table, c.key, false), ServerIds(c, L"", true));
  }
}

// The host's key buffer of (a, v): a's four bytes, then v's UTF-16 units,
// `upto` bytes of it.
CAny KavBuffer(int size, int a, const std::string& v, int upto) {
  std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
  std::memcpy(bytes.data(), &a, 4);
  for (size_t i = 0; i < v.size() && 4 + 2 * i + 1 < bytes.size(); ++i) bytes[4 + 2 * i] = static_cast<unsigned char>(v[i]);
  CAny any;
  any.SetBIN(bytes.data(), upto);
  return any;
}

// A search for the whole key, and for its first part alone, meets the
// server's matches found (over several windows) both ways, and then the
// rows past them, not found.
TEST_F(TableCompositeKeyTest, SearchesFindEveryMatchOnceBothWays) {
  IGVTable* table = Make(kKc);
  ASSERT_NE(table, nullptr);
  const int size = ShapeOf(table, L"kav").size;
  ASSERT_GT(size, 0) << "the index kav is a composite item";
  const struct {
    const char* what;
    CAny value;
    int generic;
  } searches[] = {{"whole key (1, x)", KavBuffer(size, 1, "x", size), 0}, {"a = 1 generic", KavBuffer(size, 1, "", 4), 1}};
  for (const auto& search : searches) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::string(search.what) + (forward ? " forward" : " backward"));
      const std::vector<int> all = ServerIds(kKc, L"", !forward);
      const std::vector<int> matching = ServerIds(kKc, L"a = 1 AND v = 'x'", !forward);
      ASSERT_GT(matching.size(), 300u);
      std::vector<int> expected = matching;
      const auto last = std::find(all.begin(), all.end(), matching.back());
      expected.insert(expected.end(), last + 1, all.end());
      ASSERT_EQ(Search(table, &context, L"kav", search.value, search.generic, forward ? 1 : 0), 1)
          << ErrorDump(table, &context);
      std::vector<bool> found;
      EXPECT_EQ(Walk(table, L"kav", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, &found), expected);
      const auto firstNotFound = std::find(found.begin(), found.end(), false) - found.begin();
      EXPECT_EQ(static_cast<size_t>(firstNotFound), matching.size()) << "the matches are found, the rest not";
      EXPECT_EQ(std::find(found.begin() + firstNotFound, found.end(), true), found.end());
    }
  }
}

// A composite key whose first part is an ENUM, which the host holds as a
// Unicode memo: its share of the key buffer is the size the composite item
// counts for it (its text's UTF-16 units in its eight bytes), the next
// part's bytes after it. Exact and generic searches find the server's
// matches.
TEST_F(TableCompositeKeyTest, AMemoPartTakesTheShareTheKeyCountsForIt) {
  const CompositeCase enumInt{"EnumThenInt", L"e ENUM('z','a','m') NOT NULL, n INT NOT NULL", L"KEY ken (e, n)",
                              L"ken", L"ELT(seq % 3 + 1, 'z', 'a', 'm'), seq % 4", 40, L"e, n"};
  IGVTable* table = Make(enumInt);
  ASSERT_NE(table, nullptr);
  const KeyShape shape = ShapeOf(table, L"ken", 1);
  const int size = shape.size;
  const int memo = shape.partSize;
  EXPECT_EQ(shape.partType, GV_IT_MEMOUNICODE);
  ASSERT_EQ(size, memo + 4) << "the memo's share and the INT's";
  auto buffer = [&](char e, int n, int upto) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    bytes[0] = static_cast<unsigned char>(e);
    std::memcpy(bytes.data() + memo, &n, 4);
    CAny any;
    any.SetBIN(bytes.data(), upto);
    return any;
  };
  const struct {
    const char* what;
    CAny value;
    int generic;
    const wchar_t* where;
  } searches[] = {
      {"(a, 2)", buffer('a', 2, size), 0, L"e = 'a' AND n = 2"},
      {"(m, 3)", buffer('m', 3, size), 0, L"e = 'm' AND n = 3"},
      {"(z, 9), no row", buffer('z', 9, size), 0, L"e = 'z' AND n = 9"},
      {"(a, 1) generic", buffer('a', 1, size), 1, L"e = 'a' AND n = 1"},
  };
  for (const auto& search : searches) {
    SCOPED_TRACE(search.what);
    const std::vector<int> matching = ServerIds(enumInt, search.where, false);
    ASSERT_EQ(Search(table, &context, L"ken", search.value, search.generic, 1), 1) << ErrorDump(table, &context);
    std::vector<bool> found;
    std::vector<int> met = Walk(table, L"ken", GV_PARSE_NEXT, &found);
    met.resize(static_cast<size_t>(std::find(found.begin(), found.end(), false) - found.begin()));
    EXPECT_EQ(met, matching);
  }
}

// A BLOB part (its index holds a prefix), which the host holds as a binary
// memo: its bytes fill its share of the key buffer padded with zero bytes,
// the next part's after them. Searches find the rows holding those bytes
// (before, the padding was sought with them and nothing was found).
TEST_F(TableCompositeKeyTest, ABlobPartIsSoughtWithoutThePaddingOfItsShare) {
  const CompositeCase blobInt{"BlobThenInt",
                              L"b BLOB NOT NULL, n INT NOT NULL",
                              L"KEY kbn (b(2), n)",
                              L"kbn",
                              L"ELT(seq % 3 + 1, X'414243', X'41', X'4142'), seq % 4",
                              40,
                              L"b, n"};
  IGVTable* table = Make(blobInt);
  ASSERT_NE(table, nullptr);
  const KeyShape shape = ShapeOf(table, L"kbn", 1);
  const int size = shape.size;
  const int memo = shape.partSize;
  EXPECT_EQ(shape.partType, GV_IT_MEMOBINAIRE);
  ASSERT_EQ(size, memo + 4) << "the memo's share and the INT's";
  auto buffer = [&](const std::string& b, int n) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    std::memcpy(bytes.data(), b.data(), std::min(b.size(), static_cast<size_t>(memo)));
    std::memcpy(bytes.data() + memo, &n, 4);
    CAny any;
    any.SetBIN(bytes.data(), size);
    return any;
  };
  const struct {
    const char* what;
    CAny value;
    int generic;
    const wchar_t* where;
  } searches[] = {
      {"(ABC, 2)", buffer("ABC", 2), 0, L"b = X'414243' AND n = 2"},
      {"(A, 1)", buffer("A", 1), 0, L"b = X'41' AND n = 1"},
      {"(AB, 3) generic", buffer("AB", 3), 1, L"b = X'4142' AND n = 3"},
  };
  for (const auto& search : searches) {
    SCOPED_TRACE(search.what);
    const std::vector<int> matching = ServerIds(blobInt, search.where, false);
    ASSERT_FALSE(matching.empty());
    ASSERT_EQ(Search(table, &context, L"kbn", search.value, search.generic, 1), 1)
        << ErrorDump(table, &context);
    std::vector<bool> found;
    std::vector<int> met = Walk(table, L"kbn", GV_PARSE_NEXT, &found);
    met.resize(static_cast<size_t>(std::find(found.begin(), found.end(), false) - found.begin()));
    EXPECT_EQ(met, matching);
  }
}

// A generic search along (a DESC, n) for an INET4 first part alone: its
// value, a prefix of the address's text, stands before every value in the
// key's order, whichever way the index sorts it. The browse meets the
// matches, then every other row in the key's order (before, the rows past
// the matches were the NULLs alone: the browse went out of the file); from
// the last match back, nothing before them.
TEST_F(TableCompositeKeyTest, AGenericSearchOnADescendingInet4PartGoesOnPastItsMatches) {
  const CompositeCase inetInt{"Inet4DescThenInt",
                              L"a INET4 NOT NULL, n INT NOT NULL",
                              L"KEY kan4 (a DESC, n)",
                              L"kan4",
                              L"ELT(seq % 3 + 1, '9.0.0.1', '10.0.0.0', '1.2.3.4'), seq % 4",
                              60,
                              L"a, n"};
  IGVTable* table = Make(inetInt);
  ASSERT_NE(table, nullptr);
  const KeyShape shape = ShapeOf(table, L"kan4", 1);
  const int size = shape.size;
  ASSERT_GT(size, 4);
  const bool wide = shape.partType == GV_IT_MEMOUNICODE;
  // The address's text in the part's share, cut after it.
  auto buffer = [&](const std::string& a) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < a.size(); ++i) bytes[wide ? 2 * i : i] = static_cast<unsigned char>(a[i]);
    CAny any;
    any.SetBIN(bytes.data(), static_cast<int>(a.size() * (wide ? 2 : 1)));
    return any;
  };
  for (const char* prefix : {"9.0.0.1", "1"}) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::string(prefix) + (forward ? " from the first" : " from the last"));
      const std::wstring from = L"SELECT id FROM " + database + L"." + Name(inetInt);
      const std::wstring like = L"a LIKE '" + std::wstring(prefix, prefix + std::strlen(prefix)) + L"%'";
      const std::wstring order = forward ? L" ORDER BY a DESC, n, id" : L" ORDER BY a, n DESC, id DESC";
      std::vector<int> expected = TableSlotsFixture::ServerIds(from + L" WHERE " + like + order);
      ASSERT_FALSE(expected.empty());
      const size_t matches = expected.size();
      if (forward) {
        const std::vector<int> rest =
            TableSlotsFixture::ServerIds(from + L" WHERE NOT (" + like + L")" + order);
        expected.insert(expected.end(), rest.begin(), rest.end());
      }
      ASSERT_EQ(Search(table, &context, L"kan4", buffer(prefix), 1, forward ? 1 : 0), 1)
          << ErrorDump(table, &context);
      std::vector<bool> found;
      EXPECT_EQ(Walk(table, L"kan4", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, &found), expected);
      EXPECT_EQ(static_cast<size_t>(std::find(found.begin(), found.end(), false) - found.begin()), matches);
    }
  }
}

// An exact search whose key buffer ends after the first part seeks the
// other parts NULL: no row of (a, d, n) holds n NULL, so the browse starts
// at the rows after the value in the key's order, NULL first: every row of
// the same a (a date d among them) and then the rest, none found; from the
// last, the rows before it.
TEST_F(TableCompositeKeyTest, NullPartsPastTheBufferSortFirst) {
  const CompositeCase dated{"IntDateInt",
                            L"a INT NOT NULL, d DATE NULL, n INT NOT NULL",
                            L"KEY kadn (a, d, n)",
                            L"kadn",
                            L"seq % 3, IF(seq % 3 = 1, '2024-01-01' + INTERVAL seq DAY, IF(seq % 2 = 0, NULL, "
                            L"'2000-01-01')), seq % 5",
                            60,
                            L"a, d, n"};
  IGVTable* table = Make(dated);
  ASSERT_NE(table, nullptr);
  for (const int a : {1, 2}) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE("a = " + std::to_string(a) + (forward ? " from the first" : " from the last"));
      CAny value;
      value.SetBIN(&a, 4);
      const std::wstring where = forward ? L"a >= " + std::to_wstring(a) : L"a < " + std::to_wstring(a);
      const std::vector<int> expected = ServerIds(dated, where, !forward);
      ASSERT_FALSE(expected.empty());
      ASSERT_EQ(Search(table, &context, L"kadn", value, 0, forward ? 1 : 0), 1) << ErrorDump(table, &context);
      std::vector<bool> found;
      EXPECT_EQ(Walk(table, L"kadn", forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, &found), expected);
      EXPECT_EQ(std::find(found.begin(), found.end(), true), found.end()) << "no row holds n NULL";
    }
  }
}

// A generic search along (v, n) whose buffer gives v alone, a text that
// ends with a space, under PAD SPACE collations (one that weighs
// characters apart, whose matches the search reads in runs, and one that
// does not): 'ab' and 'AB' equal 'ab ' without beginning with it. Each
// way the search meets its matches ('ab x'), found, then the rows past the
// value, not found: backward, those equal to it with the rows below it.
// (Backward, the rows equal to the value were lost.)
TEST_F(TableCompositeKeyTest, APrefixPartEndingWithASpaceLeavesTheRowsEqualToItBeforeIt) {
  for (const wchar_t* collation : {L"utf8mb4_unicode_520_ci", L"utf8mb4_general_ci"}) {
    SCOPED_TRACE(AsciiNarrow(collation));
    const std::wstring columns =
        std::wstring(L"v VARCHAR(8) CHARACTER SET utf8mb4 COLLATE ") + collation + L" NOT NULL, n INT NOT NULL";
    const bool weighs = collation[8] == L'u';
    const CompositeCase spaced{"TextInt", columns.c_str(), weighs ? L"KEY kvnu (v, n)" : L"KEY kvng (v, n)",
                               weighs ? L"kvnu" : L"kvng", L"ELT(seq % 5 + 1, 'ab', 'AB', 'ab x', 'aa', 'b'), seq % 3",
                               300, L"v, n"};
    IGVTable* table = Make(spaced);
    ASSERT_NE(table, nullptr);
    const int size = ShapeOf(table, spaced.key).size;
    ASSERT_GT(size, 4) << "the index is a composite item";
    // v's UTF-16 units, three of them.
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    bytes[0] = 'a';
    bytes[2] = 'b';
    bytes[4] = ' ';
    CAny value;
    value.SetBIN(bytes.data(), 6);
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(forward ? "forward" : "backward");
      const std::vector<int> matching = ServerIds(spaced, L"v LIKE 'ab %'", !forward);
      ASSERT_EQ(matching.size(), 60u);
      std::vector<int> expected = matching;
      for (int id : ServerIds(spaced, (forward ? L"v > 'ab '" : L"v <= 'ab '") + std::wstring(L" AND v NOT LIKE 'ab %'"), !forward))
        expected.push_back(id);
      ASSERT_EQ(Search(table, &context, spaced.key, value, 1, forward ? 1 : 0), 1) << ErrorDump(table, &context);
      std::vector<bool> found;
      EXPECT_EQ(Walk(table, spaced.key, forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS, &found), expected);
      EXPECT_EQ(std::vector<bool>(found.begin(), found.begin() + std::min(found.size(), matching.size())),
                std::vector<bool>(std::min(found.size(), matching.size()), true));
      EXPECT_EQ(std::find(found.begin() + std::min(found.size(), matching.size()), found.end(), true), found.end());
    }
  }
}

// A filter along (a, n) whose upper bound's last part is an INT with the
// low byte 255 (255, -1: the bytes FF ..): the bound holds that value, not
// the INT's largest; the rows past it are left out.
TEST_F(TableCompositeKeyTest, AFilterBoundsByALastPartBeginningWithTheByte255) {
  const CompositeCase pairs{"IntInt", L"a INT NOT NULL, n INT NOT NULL", L"KEY kan (a, n)", L"kan",
                            L"seq % 2, (CAST(seq % 7 AS SIGNED) - 3) * 128", 40, L"a, n"};
  IGVTable* table = Make(pairs);
  ASSERT_NE(table, nullptr);
  auto buffer = [](int a, int n) {
    unsigned char bytes[8];
    std::memcpy(bytes, &a, 4);
    std::memcpy(bytes + 4, &n, 4);
    CAny any;
    any.SetBIN(bytes, 8);
    return any;
  };
  for (const int high : {255, -1, 2147483647}) {
    SCOPED_TRACE("upper bound (1, " + std::to_string(high) + ")");
    const CAny low = buffer(0, -2147483647 - 1);
    const CAny up = buffer(1, high);
    ASSERT_EQ(Slot<int>(table, ts::kTableFiltreByItem, static_cast<IGVContext*>(&context), L"kan", &low, 1, &up, 1,
                        static_cast<ISQLParserInformation*>(nullptr)),
              1)
        << ErrorDump(table, &context);
    EXPECT_EQ(Browse(table, L"kan", true), ServerIds(pairs, L"a = 0 OR n <= " + std::to_wstring(high), false));
    ASSERT_EQ(Slot<int>(table, ts::kTableDesactiveFiltre, static_cast<IGVContext*>(&context), L"kan", 0u), 1);
  }
}

// A position saved inside a group of equal keys, in a later window, and
// returned to after a browse along another key: the browse goes on from
// its row and meets every following row once.
TEST_F(TableCompositeKeyTest, APositionReturnedToInsideAGroupGoesOnFromItsRow) {
  IGVTable* table = Make(kKc);
  ASSERT_NE(table, nullptr);
  const std::vector<int> ascending = ServerIds(kKc, L"", false);
  ASSERT_EQ(Read(table, &context, L"kav", GV_PARSE_FIRST), 1) << ErrorDump(table, &context);
  const size_t at = 150;
  for (size_t i = 0; i < at; ++i) ASSERT_EQ(Read(table, &context, L"kav", GV_PARSE_NEXT), 1);
  ASSERT_EQ(Value(table, &context, L"id"), std::to_wstring(ascending[at]));
  int number = -1;
  ASSERT_EQ(Slot<int>(table, ts::kTableSauvePosition, static_cast<IGVContext*>(&context), L"kav", &number, 0u), 1)
      << ErrorDump(table, &context);
  ASSERT_EQ(Read(table, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(table, &context);
  wchar_t item[255] = L"";
  ASSERT_EQ(Slot<int>(table, ts::kTableRetourPosition, static_cast<IGVContext*>(&context), number, item, 0, 0u), 1)
      << ErrorDump(table, &context);
  EXPECT_EQ(Walk(table, L"kav", GV_PARSE_NEXT), std::vector<int>(ascending.begin() + at, ascending.end()));
}

}  // namespace
