// Key searches on the real server by raw IGVTable slots, as the host makes
// them: exact and generic, from the first or the last match, on a simple
// and on a composite key; the found state along the matching rows, the
// browse going on past them with found 0, and stopping there with 0x40000;
// cancelling a search.
#include <gtest/gtest.h>
#include <ov/GVWriteParseFlags.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ServerRows.h"
#include "TableSlotsFixture.h"
#include "support/Utf8Hex.h"
#include "runtime/UserErrors.h"

namespace {

namespace ts = ovhost::slots;

class TableSearchTest : public PeopleTableFixture {
 protected:
  int Search(const wchar_t* item, const CAny& value, int generic, int forward, unsigned flags = 0) {
    return PeopleTableFixture::Search(table, &context, item, value, generic, forward, flags);
  }
  int Found(const wchar_t* item) {
    int found = -1;
    EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), item, &found,
                        static_cast<int*>(nullptr)),
              1)
        << ErrorDump(table, &context);
    return found;
  }
  // "id" or "id*" (found) for each record met from the current one on.
  std::vector<std::string> WalkFound(const wchar_t* item, eGV_PARSEDIRECTION direction) {
    std::vector<std::string> met;
    while (Outside(table, &context, item) == 0 && met.size() < 100) {
      const std::wstring id = Value(table, &context, L"id");
      met.push_back(std::string(id.begin(), id.end()) + (Found(item) ? "*" : ""));
      EXPECT_EQ(Read(table, &context, item, direction), 1) << ErrorDump(table, &context);
    }
    return met;
  }

  // The ids in the browse order of `item` (its values, then id), those
  // matching marked found, from the first match on (forward) or from the
  // last match back (backward), the others only when `beyond`.
  template <class Key>
  std::vector<std::string> Expected(Key key, bool (*match)(const Row&, const void*), const void* value, bool forward,
                                    bool beyond) {
    std::vector<Row> ordered = rows;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Row& a, const Row& b) { return std::make_pair(key(a), a.id) < std::make_pair(key(b), b.id); });
    if (!forward) std::reverse(ordered.begin(), ordered.end());
    std::vector<std::string> out;
    bool started = false;
    for (const Row& row : ordered) {
      const bool matches = match(row, value);
      if (!started && !matches) {
        // Rows before the first match in this direction are skipped, except
        // when none matches: the browse then starts past the value.
        continue;
      }
      started = true;
      if (!matches && !beyond) break;
      out.push_back(std::to_string(row.id) + (matches ? "*" : ""));
    }
    return out;
  }

};

std::pair<int, int> GrpKey(const Row& row) { return row.grp ? std::make_pair(1, *row.grp) : std::make_pair(0, 0); }
bool GrpIs(const Row& row, const void* value) { return row.grp && *row.grp == *static_cast<const int*>(value); }
bool NameStarts(const Row& row, const void* value) {
  const std::string& prefix = *static_cast<const std::string*>(value);
  return row.name.compare(0, prefix.size(), prefix) == 0;
}
bool NameIs(const Row& row, const void* value) { return row.name == *static_cast<const std::string*>(value); }

// Exact and generic searches, forward from the first match and backward
// from the last: the matching rows come found, then the browse goes on
// along the item with found 0 (0x40000: out of the file after the
// matches).
TEST_F(TableSearchTest, SearchesVisitTheMatchesThenGoOnUnlessStopped) {
  const int two = 2;
  const std::string ab = "ab";
  const std::string ab12 = "ab12";
  struct Case {
    const char* what;
    const wchar_t* item;
    bool byName;
    int generic;
    int forward;
    unsigned flags;
  } const cases[] = {
      {"grp = 2 forward", L"grp", false, 0, 1, 0},
      {"grp = 2 backward", L"grp", false, 0, 0, 0},
      {"grp = 2 forward, stop after the matches", L"grp", false, 0, 1, GV_WPF_STOP_AFTER_MATCHES},
      {"grp = 2 backward, stop after the matches", L"grp", false, 0, 0, GV_WPF_STOP_AFTER_MATCHES},
      {"name starts with ab forward", L"name", true, 1, 1, 0},
      {"name starts with ab backward", L"name", true, 1, 0, 0},
      {"name = ab12 forward", L"name", true, 0, 1, 0},
      {"name starts with ab, stop after the matches", L"name", true, 1, 1, GV_WPF_STOP_AFTER_MATCHES},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CAny value;
    std::vector<std::string> expected;
    const bool beyond = (k.flags & GV_WPF_STOP_AFTER_MATCHES) == 0;
    if (!k.byName) {
      value.SetI4(two);
      expected = Expected(GrpKey, GrpIs, &two, k.forward != 0, beyond);
    } else {
      const std::string& text = k.generic ? ab : ab12;
      const std::wstring wide(text.begin(), text.end());
      value.__nSetString(wide.c_str(), static_cast<int>(wide.size()), nullptr);
      expected = Expected([](const Row& row) { return row.name; }, k.generic ? NameStarts : NameIs, &text,
                          k.forward != 0, beyond);
    }
    ASSERT_GT(expected.size(), 1u);
    ASSERT_EQ(Search(k.item, value, k.generic, k.forward, k.flags), 1) << ErrorDump(table, &context);
    EXPECT_EQ(WalkFound(k.item, k.forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS), expected);
  }
}

// A value no row has: the search finds nothing (found 0) and the browse
// stands on the first row past the value; with 0x40000 it is out of the
// file.
TEST_F(TableSearchTest, AMissingValueIsNotFound) {
  CAny value;
  value.__nSetString(L"abc0", 4, nullptr);
  ASSERT_EQ(Search(L"name", value, 0, 1), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Outside(table, &context, L"name"), 0);
  EXPECT_EQ(Found(L"name"), 0);
  EXPECT_EQ(Value(table, &context, L"name"), L"abc1") << "the first name after abc0";
  ASSERT_EQ(Search(L"name", value, 0, 1, GV_WPF_STOP_AFTER_MATCHES), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Outside(table, &context, L"name"), 1);
  EXPECT_EQ(Found(L"name"), 0);
}

// A composite key (grp, name) searched with the host's key buffer (grp's
// four bytes, then name's UTF-16 units): the whole key exactly, and its first
// component alone as a generic search.
TEST_F(TableSearchTest, CompositeKeysTakeTheHostsKeyBuffer) {
  IGVDataSourceDescription* description = Slot<IGVDataSourceDescription*>(table, ts::kTableGetDataSourceDescription);
  ASSERT_NE(description, nullptr);
  IGVItemDescription* key = description->piGVGetItem(L"gn");
  ASSERT_NE(key, nullptr) << "the index gn is a composite item";
  const int size = key->nGetItemSize();
  key->nExternalRelease();

  description->nExternalRelease();
  ASSERT_GT(size, 4);
  auto buffer = [size](int grp, const std::string& name, int upto) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    std::memcpy(bytes.data(), &grp, 4);
    // name is a Unicode item: its part of the key is UTF-16.
    for (size_t i = 0; i < name.size() && 4 + 2 * i + 1 < bytes.size(); ++i) bytes[4 + 2 * i] = static_cast<unsigned char>(name[i]);
    CAny any;
    any.SetBIN(bytes.data(), upto);
    return any;
  };
  auto gnKey = [](const Row& row) { return std::make_pair(GrpKey(row), row.name); };
  struct Wanted {
    int grp;
    std::string name;
  };
  auto whole = [](const Row& row, const void* value) {
    const auto* wanted = static_cast<const Wanted*>(value);
    return row.grp && *row.grp == wanted->grp && row.name == wanted->name;
  };
  auto first = [](const Row& row, const void* value) {
    return row.grp && *row.grp == static_cast<const Wanted*>(value)->grp;
  };
  const Wanted abc22{2, "abc22"};
  struct Case {
    const char* what;
    CAny value;
    int generic;
    int forward;
    bool (*match)(const Row&, const void*);
  } const cases[] = {
      {"(2, abc22) forward", buffer(2, "abc22", size), 0, 1, whole},
      {"(2, abc22) backward", buffer(2, "abc22", size), 0, 0, whole},
      {"grp 2 generic forward", buffer(2, "", 4), 1, 1, first},
      {"grp 2 generic backward", buffer(2, "", 4), 1, 0, first},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<std::string> expected = Expected(gnKey, k.match, &abc22, k.forward != 0, true);
    ASSERT_GT(expected.size(), 1u);
    ASSERT_EQ(Search(L"gn", k.value, k.generic, k.forward), 1) << ErrorDump(table, &context);
    EXPECT_EQ(WalkFound(L"gn", k.forward ? GV_PARSE_NEXT : GV_PARSE_PREVIOUS), expected);
  }
}

// A search cancelled, and the found state of an item never browsed.
TEST_F(TableSearchTest, CancelAndFoundStateWithoutBrowse) {
  int found = -1;
  EXPECT_EQ(Slot<int>(table, ts::kTableEvalZTrouve, static_cast<IGVContext*>(&context), L"name", &found,
                      static_cast<int*>(nullptr)),
            0);
  EXPECT_EQ(UserError(table, &context), kUserErrorNoStatement);
  EXPECT_NE(ErrorDump(table, &context).find("name"), std::string::npos);
  EXPECT_EQ(found, -1) << "nothing written";
  CAny value;
  value.SetI4(3);
  ASSERT_EQ(Search(L"grp", value, 0, 1), 1) << ErrorDump(table, &context);
  EXPECT_EQ(Found(L"grp"), 1);
  EXPECT_EQ(Slot<int>(table, ts::kTableAnnuleRecherche, static_cast<IGVContext*>(&context), L"grp"), 1);
  EXPECT_EQ(Slot<int>(table, ts::kTableAnnuleRecherche, static_cast<IGVContext*>(&context), L"never"), 1);
  EXPECT_EQ(Slot<int>(table, ts::kTableAnnuleRecherche, static_cast<IGVContext*>(&context),
                      static_cast<const wchar_t*>(nullptr)),
            1);
  // A read from the first record is a plain browse again.
  ASSERT_EQ(Read(table, &context, L"grp", GV_PARSE_FIRST), 1);
  EXPECT_EQ(Value(table, &context, L"id"), L"8") << "grp NULL first";
}

// Texts whose prefixes hold NULs and the characters LIKE treats apart, in
// a Unicode column (u) and a Latin-1 one (l), each a key.
class GenericSearchValueTest : public OpenTableFixture {
 protected:
  IGVTable* MakeTable() override {
    if (!Run(L"CREATE TABLE " + database +
             L".texts (id INT PRIMARY KEY, u VARCHAR(20) CHARACTER SET utf8mb4 NOT NULL, "
             L"l VARCHAR(20) CHARACTER SET latin1 NOT NULL, KEY (u), KEY (l))"))
      return nullptr;
    std::wstring insert = L"INSERT INTO " + database + L".texts VALUES ";
    for (size_t i = 0; i < std::size(kTexts); ++i) {
      const std::wstring hex = Utf8Hex(kTexts[i]);
      insert += (i == 0 ? L"(" : L",(") + std::to_wstring(i + 1) + L", _utf8mb4 X'" + hex + L"', _utf8mb4 X'" +
                hex + L"')";
    }
    if (!Run(insert)) return nullptr;
    return Table(L"texts");
  }

  // The ids of the rows whose `column` starts with `prefix`, as the server
  // itself compares them, in increasing order.
  std::vector<int> ServerStarting(const wchar_t* column, const std::wstring& prefix) {
    CGVError local;
    local.AddRef();
    CMySQLConnection& connection = Connection(Describe(false));
    std::vector<int> ids;
    if (!connection.bOpen(&local)) {
      ADD_FAILURE() << AsciiLabel(local.StringDump().pszGet());
      return ids;
    }
    const std::string sql = "SELECT id FROM " + AsciiNarrow(database.c_str()) + ".texts WHERE LEFT(" +
                            AsciiNarrow(column) + ", " + std::to_string(prefix.size()) + ") = _utf8mb4 X'" +
                            AsciiNarrow(Utf8Hex(prefix).c_str()) + "' ORDER BY id";
    for (const auto& row : ServerRows(&connection, sql)) ids.push_back(std::stoi(row[0]));
    connection.bClose(nullptr);
    return ids;
  }

  // The ids of the records a generic search for `prefix` finds along
  // `item`, in increasing order.
  std::vector<int> Found(const wchar_t* item, const std::wstring& prefix) {
    CAny value;
    value.__nSetString(prefix.data(), static_cast<int>(prefix.size()), nullptr);
    std::vector<int> ids;
    if (Search(table, &context, item, value, 1, 1, GV_WPF_STOP_AFTER_MATCHES) != 1) {
      ADD_FAILURE() << ErrorDump(table, &context);
      return ids;
    }
    for (const std::wstring& id : Walk(table, &context, item, GV_PARSE_NEXT, L"id")) ids.push_back(std::stoi(id));
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  static inline const std::wstring kTexts[] = {
      std::wstring(L"a", 1),        std::wstring(L"a\0", 2),        std::wstring(L"a\0b", 3),
      std::wstring(L"a\0bc", 4),    std::wstring(L"a\0c", 3),       std::wstring(L"ab", 2),
      std::wstring(L"a%\0b", 4),    std::wstring(L"a%x", 3),        std::wstring(L"ax\0b", 4),
      std::wstring(L"a_\0b", 4),    std::wstring(L"a\\\0b", 4),     std::wstring(L"a\\x\0b", 5),
      std::wstring(L"a'\0b'", 5),   std::wstring(L"\0b", 2),        std::wstring(L"\0", 1),
      std::wstring(L"b\0\0a", 4),   std::wstring(L"b", 1),          std::wstring(L"a\0b%", 4),
  };
};

// A generic search finds the records that begin with its whole value, NULs
// inside it included, and % _ \ ' in it stand for themselves: the records
// the server's own LEFT(column, n) = value finds.
TEST_F(GenericSearchValueTest, APrefixHoldingANulIsSearchedWhole) {
  const std::wstring prefixes[] = {
      std::wstring(L"a\0b", 3), std::wstring(L"a\0", 2) + L"b%", std::wstring(L"a%\0", 3) + L"b",
      std::wstring(L"a_\0b", 4), std::wstring(L"a\\\0b", 4), std::wstring(L"a'\0b", 4),
      std::wstring(L"\0b", 2), std::wstring(L"b\0\0", 3) + L"a", std::wstring(L"a\0c", 3), L"a%",
  };
  for (const wchar_t* item : {L"u", L"l"}) {
    for (const std::wstring& prefix : prefixes) {
      SCOPED_TRACE(AsciiNarrow(item) + " " + AsciiNarrow(Utf8Hex(prefix).c_str()));
      const std::vector<int> expected = ServerStarting(item, prefix);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Found(item, prefix), expected);
    }
  }
}

}  // namespace
