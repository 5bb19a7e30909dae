// A link line made of its parts: the layout of the link list, with and
// without schemas, with and without the rule codes.
#include <gtest/gtest.h>

#include <string>

#include "driver/GVDriverSQL.h"
#include "runtime/TStringConcat.h"

namespace {

std::wstring Text(const CXYStringConcat<wchar_t>& out) {
  return out.m_nLength > 0 ? std::wstring(out.m_pszBuffer, out.m_nLength) : std::wstring();
}

TEST(GVDriverSQLLinksTest, ALinkLineFromItsParts) {
  struct {
    unsigned flags;
    const wchar_t* schema1;
    const wchar_t* schema2;
    eSQLForeignKeysRules rule1, rule2;
    const wchar_t* line;
  } const cases[] = {
      {0, L"", L"", GV_FK_CASCADE, GV_FK_RESTRICT, L"orders_customer\torders\tcustomer_id\t0,N\tcustomer\tid\t0,1"},
      {0, nullptr, nullptr, GV_FK_CASCADE, GV_FK_RESTRICT,
       L"orders_customer\torders\tcustomer_id\t0,N\tcustomer\tid\t0,1"},
      {0, L"shop", L"crm", GV_FK_CASCADE, GV_FK_RESTRICT,
       L"shop.orders_crm.customer\tshop.orders\tcustomer_id\t0,N\tcrm.customer\tid\t0,1"},
      {0, L"", L"crm", GV_FK_CASCADE, GV_FK_RESTRICT,
       L"orders_crm.customer\torders\tcustomer_id\t0,N\tcrm.customer\tid\t0,1"},
      {GV_LIST_DETAILS, L"", L"", GV_FK_CASCADE, GV_FK_RESTRICT,
       L"orders_customer\torders\tcustomer_id\t0,N\tcustomer\tid\t0,1\t2022\t2021"},
      {GV_LIST_DETAILS, L"shop", L"", GV_FK_SET_NULL, GV_FK_NO_ACTION,
       L"shop.orders_customer\tshop.orders\tcustomer_id\t0,N\tcustomer\tid\t0,1\t2023\t2020"},
      {GV_LIST_DETAILS | GV_LIST_SORT, L"", L"", GV_FK_SET_DEFAULT, GV_FK_OTHER,
       L"orders_customer\torders\tcustomer_id\t0,N\tcustomer\tid\t0,1\t2023\t"},
  };
  for (const auto& c : cases) {
    CXYStringConcat<wchar_t> out(64);
    EXPECT_EQ(CGVDriverSQL::s_bConcatConstraint(&out, c.flags, c.schema1, L"orders", L"customer_id", c.schema2,
                                                L"customer", L"id", c.rule1, c.rule2),
              1);
    EXPECT_EQ(Text(out), c.line);
  }
}

TEST(GVDriverSQLLinksTest, LinesAreSeparatedByCRLF) {
  CXYStringConcat<wchar_t> out(64);
  CGVDriverSQL::s_bConcatConstraint(&out, 0, L"", L"a", L"x", L"", L"b", L"y", GV_FK_OTHER, GV_FK_OTHER);
  CGVDriverSQL::s_bConcatConstraint(&out, 0, L"", L"c", L"u,v", L"", L"d", L"key", GV_FK_OTHER, GV_FK_OTHER);
  EXPECT_EQ(Text(out), L"a_b\ta\tx\t0,N\tb\ty\t0,1\r\nc_d\tc\tu,v\t0,N\td\tkey\t0,1");
}

}  // namespace
