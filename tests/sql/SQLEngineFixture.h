// What the tests of parse information share: the stand-in host's SQL
// engine with a small catalog, places of words in a query text, and calls
// of the parse objects by slot, the way the driver makes them.
#pragma once

#include <gtest/gtest.h>
#include <ov/SQLParserInformation.h>
#include <ov/TabValParser.h>
#include <ovhost/CallSlot.h>
#include <ovhost/SQLEngine.h>

#include <string>

#include "runtime/DynStrFixture.h"
#include "support/AsciiText.h"

class SQLEngineTest : public DynStrTest {
 protected:
  void SetUp() override {
    DynStrTest::SetUp();
    liveAtStart_ = ovhost::LiveSQLEngineObjects();
    ovhost::SQLCatalogTable client{L"Client", L"crm_client", nullptr, {}};
    client.items = {{L"Id", 24, 8, nullptr}, {L"Name", 2, 51, nullptr}, {L"City", 2, 31, nullptr},
                    {L"Notes", 15, 8, nullptr}};
    catalog_.AddTable(client);
    ovhost::SQLCatalogTable orders{L"Orders", L"", nullptr, {}};
    orders.items = {{L"OrderId", 24, 8, nullptr}, {L"ClientId", 19, 8, nullptr}, {L"Amount", 13, 8, nullptr},
                    {L"Day", 14, 9, nullptr}};
    catalog_.AddTable(orders);
  }
  void TearDown() override {
    EXPECT_EQ(ovhost::LiveSQLEngineObjects(), liveAtStart_) << "a parse object was not given back";
    DynStrTest::TearDown();
  }

  // Parses a query the test expects to be understood.
  ISQLParserInformation* Parse(const std::wstring& text, ovhost::QueryParameters* values = nullptr) {
    ovhost::SQLParseError error;
    ISQLParserInformation* info = ovhost::ParseQuery(text, catalog_, values, &error);
    EXPECT_NE(info, nullptr) << AsciiNarrow(error.message);
    return info;
  }

  // The place of the n-th (from 0) occurrence of `word` in `text`.
  static STSQLTextPosition At(const std::wstring& text, const std::wstring& word, int n = 0) {
    size_t found = text.find(word);
    while (found != std::wstring::npos && n-- > 0) found = text.find(word, found + 1);
    EXPECT_NE(found, std::wstring::npos) << AsciiNarrow(word);
    return STSQLTextPosition{found, found + word.size() - 1};
  }
  // The text a place covers.
  static std::wstring Cut(const std::wstring& text, STSQLTextPosition position) {
    return text.substr(position.nStart, position.nEnd - position.nStart + 1);
  }

  // ---- Slots, as the driver calls them ----
  static IInfoQuery* Structure(ISQLParserInformation* info) { return ovhost::CallSlot<IInfoQuery*>(info, 12); }
  static const wchar_t* QueryText(ISQLParserInformation* info) { return ovhost::CallSlot<const wchar_t*>(info, 7); }
  static void Release(ISQLParserInformation* info) { ovhost::CallSlot<int>(info, 2); }
  static void Release(IExpOpExpression* e) { ovhost::CallSlot<int>(e, 1); }
  static int Kind(IExpOpExpression* e) { return ovhost::CallSlot<int>(e, 2); }
  static STSQLTextPosition Token(IExpOpExpression* e) { return ovhost::CallSlot<STSQLTextPosition>(e, 24); }
  static STSQLTextPosition Whole(IExpOpExpression* e) { return ovhost::CallSlot<STSQLTextPosition>(e, 27); }
  static IInfoRubrique* Item(IInfoQuery* query, int restart) {
    return ovhost::CallSlot<IInfoRubrique*>(query, 0, restart);
  }
  static IInfoFrom* From(IInfoQuery* query, int restart) { return ovhost::CallSlot<IInfoFrom*>(query, 6, restart); }

  ovhost::SQLCatalog catalog_;

 private:
  long liveAtStart_ = 0;
};
