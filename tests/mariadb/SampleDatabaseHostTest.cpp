// A host written from the record model alone, on a sample database of three
// related tables that the test makes (integers, texts with characters
// beyond ASCII, dates, date-times, currency amounts, a memo, NULLs): it
// names each table with its database ("sample.book"), lays the record out
// by hand (the record's fields at the host's offsets, each item's NULL bit
// by its physical index, its value at the offset its description gives),
// and browses (first to last, last to first), searches (exact and generic)
// and writes (add, modify, delete) through raw IGVTable slots. Every value
// it reads or writes is checked against what the client library itself
// reads from the server.
#include <gtest/gtest.h>
#include <ov/GVItemType.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostRecordFixture.h"

namespace {

namespace ts = ovhost::slots;
using hostrecord::WideValue;

class SampleDatabaseHostTest : public HostRecordFixture {
 protected:
  void SetUp() override {
    HostRecordFixture::SetUp();
    sample = database + L"_sample";
  }
  void TearDown() override {
    Run(L"DROP DATABASE IF EXISTS " + sample);
    HostRecordFixture::TearDown();
  }

  // The sample database: authors, their books (the memo `summary`) and the
  // books' sales, with NULLs in every nullable column somewhere.
  void MakeSample() {
    ASSERT_TRUE(Run(L"DROP DATABASE IF EXISTS " + sample));
    ASSERT_TRUE(Run(L"CREATE DATABASE " + sample + L" CHARACTER SET utf8mb4"));
    ASSERT_TRUE(Run(L"CREATE TABLE " + sample +
                    L".author (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, born DATE NULL, KEY (name))"));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + sample +
            L".book (id INT PRIMARY KEY, author_id INT NOT NULL, title VARCHAR(60) NULL, price DECIMAL(8,2) "
            L"NULL, pages SMALLINT NULL, published DATETIME NULL, summary TEXT NULL, KEY (author_id), "
            L"KEY (title))"));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + sample +
            L".sale (id BIGINT PRIMARY KEY, book_id INT NOT NULL, sold DATE NOT NULL, quantity TINYINT NULL, "
            L"amount DECIMAL(10,2) NULL, KEY (book_id))"));
    ASSERT_TRUE(
        Run(L"INSERT INTO " + sample +
            L".author VALUES (1, 'Émile Zola', '1840-04-02'), (2, 'Фёдор Достоевский', '1821-11-11'), "
            L"(3, '紫式部', NULL), (4, 'Zoë O''Brien 🙂', '1975-12-31')"));
    ASSERT_TRUE(
        Run(L"INSERT INTO " + sample +
            L".book VALUES (1, 1, 'Germinal', 12.50, 592, '1885-03-01 10:00:00', 'La mine à Montsou'), "
            L"(2, 1, 'L''Assommoir', 9.99, NULL, '1877-01-24 00:00:00', NULL), "
            L"(3, 2, 'Преступление и наказание', 15.00, 671, NULL, 'Раскольников…'), "
            L"(4, 2, 'Идиот', NULL, 656, '1869-01-01 12:30:45', ''), "
            L"(5, 3, '源氏物語', 30.25, 1216, '1008-11-01 00:00:00', '光源氏 𠀋'), "
            L"(6, 4, NULL, -0.50, 0, NULL, NULL), "
            L"(7, 1, 'Nana', 0.00, 400, '1880-01-01 00:00:00', 'Courtisane'), "
            L"(8, 4, 'Émaux et camées', 123456.78, 12, '2024-02-29 23:59:59', 'Zoë ✓')"));
    ASSERT_TRUE(Run(L"INSERT INTO " + sample +
                    L".sale VALUES (1, 1, '2024-01-02', 3, 37.50), (2, 1, '2024-01-03', NULL, NULL), "
                    L"(3, 3, '2023-12-31', 1, 15.00), (4, 5, '2024-02-29', 2, 60.50), "
                    L"(5, 8, '1999-12-31', -1, -123456.78), (6, 6, '2000-01-01', 127, 0.01)"));
  }

  std::wstring sample;
};

// The whole run twice: with the tables named in the connection's database,
// and named with their database from a connection to another one.
TEST_F(SampleDatabaseHostTest, BrowsesSearchesAndWritesEveryValueAsTheClientReadsIt) {
  const struct {
    const char* label;
    bool qualified;
  } namings[] = {{"tables of the connection's database", false}, {"tables named with their database", true}};
  for (const auto& naming : namings) {
    SCOPED_TRACE(naming.label);
    ASSERT_NO_FATAL_FAILURE(MakeSample());
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = naming.qualified ? database : sample;
    const auto name = [&](const wchar_t* table) {
      return naming.qualified ? sample + L"." + table : std::wstring(table);
    };
    const auto from = [&](const wchar_t* table) { return sample + L"." + table; };

    // Browsing: every table both ways along its primary key, and along
    // keys with duplicates, NULLs and texts beyond ASCII.
    const struct {
      const wchar_t* table;
      const wchar_t* item;
      const wchar_t* order;
    } browses[] = {{L"author", L"id", L"id"},
                   {L"book", L"id", L"id"},
                   {L"sale", L"id", L"id"},
                   {L"author", L"name", L"name, id"},
                   {L"book", L"author_id", L"author_id, id"},
                   {L"book", L"title", L"title, id"},
                   {L"sale", L"book_id", L"book_id, id"}};
    for (const auto& browse : browses) {
      SCOPED_TRACE(AsciiLabel(browse.table) + " along " + AsciiLabel(browse.item));
      IGVTable* table = OpenTable(name(browse.table), host);
      ASSERT_NE(table, nullptr);
      const std::wstring select = L"SELECT " + Columns() + L" FROM " + from(browse.table) + L" ORDER BY ";
      const RowList forward = Client(select + browse.order);
      ASSERT_FALSE(forward.empty());
      EXPECT_EQ(Browse(table, browse.item, false), forward);
      RowList backward = Client(select + browse.order);
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(Browse(table, browse.item, true), backward);
      EXPECT_EQ(Close(table, &context), 1);
    }

    // Searching: exact on a key with duplicates and on the primary key,
    // generic on texts beyond ASCII.
    IGVTable* book = OpenTable(name(L"book"), host);
    ASSERT_NE(book, nullptr);
    const std::wstring books = L"SELECT " + Columns() + L" FROM " + from(L"book") + L" WHERE ";
    const struct {
      const wchar_t* item;
      bool generic;
      bool number;
      const wchar_t* value;
      std::wstring where;
    } searches[] = {
        {L"author_id", false, true, L"1", L"author_id = 1"},
        {L"author_id", false, true, L"4", L"author_id = 4"},
        {L"author_id", false, true, L"9", L"author_id = 9"},
        {L"id", false, true, L"5", L"id = 5"},
        {L"title", false, false, L"Идиот", L"title = 'Идиот'"},
        {L"title", true, false, L"Пре", L"LEFT(title, 3) = 'Пре'"},
        {L"title", true, false, L"Éma", L"LEFT(title, 3) = 'Éma'"},
        {L"title", true, false, L"源氏", L"LEFT(title, 2) = '源氏'"},
    };
    for (const auto& search : searches) {
      SCOPED_TRACE(AsciiLabel(search.item) + (search.generic ? " starting with " : " = ") +
                   Utf8Of(search.value));
      CAny value;
      if (search.number) {
        value.SetI4(std::stoi(search.value));
      } else {
        WideValue(value, search.value);
      }
      EXPECT_EQ(Sorted(Find(book, search.item, value, search.generic)), Sorted(Client(books + search.where)));
    }

    // Writing: an add, a modification and a delete, each by the host's
    // bytes; the table as the client reads it afterwards.
    const std::vector<std::string> added = {"9",
                                            "3",
                                            Utf8Of(L"Ça déjà vu 🙂"),
                                            "19.990000",
                                            "123",
                                            "2023-07-14 08:30:00",
                                            Utf8Of(L"Résumé ✓")};
    const std::vector<std::string> modified = {
        "4", "2", Utf8Of(L"Идиот (переиздание)"), "-7.050000", kNull, "1999-12-31 23:59:58", kNull};
    ASSERT_EQ(items.size(), added.size()) << "id, author_id, title, price, pages, published, summary";
    ASSERT_EQ(Read(book, &context, L"id", GV_PARSE_LAST), 1) << ErrorDump(book, &context);
    SetRow(book, added);
    EXPECT_EQ(Slot<int>(book, ts::kTableAjoute, static_cast<IGVContext*>(&context), 0u,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_EQ(Client(books + L"id = 9"), RowList{added});

    CAny four;
    four.SetI4(4);
    ASSERT_EQ(Find(book, L"id", four, false).size(), 1u);
    ASSERT_EQ(Search(book, &context, L"id", four, 0, 1), 1) << ErrorDump(book, &context);
    SetRow(book, modified);
    EXPECT_EQ(Slot<int>(book, ts::kTableModifie, static_cast<IGVContext*>(&context), 0L, 0u,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_EQ(Client(books + L"id = 4"), RowList{modified});

    CAny two;
    two.SetI4(2);
    ASSERT_EQ(Search(book, &context, L"id", two, 0, 1), 1) << ErrorDump(book, &context);
    EXPECT_EQ(Slot<int>(book, ts::kTableSupprime, static_cast<IGVContext*>(&context), 0L,
                        static_cast<eGV_LOCKTYPE>(0)),
              1)
        << ErrorDump(book, &context);
    EXPECT_TRUE(Client(books + L"id = 2").empty());

    // The whole table, both ways, after the writes.
    const RowList after = Client(L"SELECT " + Columns() + L" FROM " + from(L"book") + L" ORDER BY id");
    EXPECT_EQ(after.size(), 8u);
    EXPECT_EQ(Browse(book, L"id", false), after);
    EXPECT_EQ(Close(book, &context), 1);
  }
}

}  // namespace
