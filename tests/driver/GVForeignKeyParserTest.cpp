// The foreign keys read out of a table's CREATE TABLE text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/GVForeignKeyParser.h"

namespace {

using Columns = std::vector<std::wstring>;

TEST(GVForeignKeyParserTest, ReadsEveryRuleWithoutEatingItsFirstCharacter) {
  struct Case {
    const wchar_t* clause;
    eSQLForeignKeysRules rule;
  };
  // Lower case, several spaces and a tab between the words must all give the same rule. The parser
  // has to deal with the spacing itself, since g_eTextToForeignKeyRule accepts a single space
  // only.
  const Case cases[] = {
      {L"CASCADE", GV_FK_CASCADE},         {L"RESTRICT", GV_FK_RESTRICT},   {L"SET NULL", GV_FK_SET_NULL},
      {L"SET DEFAULT", GV_FK_SET_DEFAULT}, {L"NO ACTION", GV_FK_NO_ACTION}, {L"set   null", GV_FK_SET_NULL},
      {L"no\taction", GV_FK_NO_ACTION},    {L"cascade", GV_FK_CASCADE},
  };
  for (const Case& c : cases) {
    for (bool onDelete : {true, false}) {
      // Only one of the two ON clauses is written, so each text also checks the default of the
      // other. The line break right after the rule must end it without becoming part of it.
      std::wstring text = L"CREATE TABLE `c` (\n  `p` int,\n  CONSTRAINT `fk` FOREIGN KEY (`p`) REFERENCES `p` (`id`) ON ";
      text += onDelete ? L"DELETE " : L"UPDATE ";
      text += c.clause;
      text += L"\n) ENGINE=InnoDB";
      const auto keys = g_ParseForeignKeys(text.c_str());
      ASSERT_EQ(keys.size(), 1u) << c.clause;
      EXPECT_EQ(onDelete ? keys[0].m_eOnDelete : keys[0].m_eOnUpdate, c.rule) << c.clause;
      EXPECT_EQ(onDelete ? keys[0].m_eOnUpdate : keys[0].m_eOnDelete, GV_FK_RESTRICT) << "no clause: RESTRICT";
    }
  }
}

TEST(GVForeignKeyParserTest, ReadsNamesColumnsAndQualifiedTables) {
  const wchar_t* text =
      L"CREATE TABLE `order line` (\n"
      L"  `a` int, `b` int,\n"
      L"  PRIMARY KEY (`a`),\n"
      L"  KEY `k` (`a`,`b`),\n"
      L"  CONSTRAINT `chk` CHECK (`a` > 0),\n"
      L"  CONSTRAINT `we``ird` FOREIGN KEY (`a`, `b`) REFERENCES `other db`.`or``der` (`x`,`y`) ON DELETE SET NULL ON "
      L"UPDATE CASCADE,\n"
      L"  CONSTRAINT `plain` FOREIGN KEY (`b`) REFERENCES `t` (`id`)\n"
      L") ENGINE=InnoDB";
  const auto keys = g_ParseForeignKeys(text);
  // PRIMARY KEY and KEY give no entry either: of the five key and constraint clauses only the two
  // with FOREIGN KEY count.
  ASSERT_EQ(keys.size(), 2u) << "the CHECK constraint is skipped";
  // A doubled backtick inside a quoted name stands for one, so we``ird is read as we`ird.
  EXPECT_EQ(keys[0].m_clName, L"we`ird");
  EXPECT_EQ(keys[0].m_clColumns, (Columns{L"a", L"b"}));
  // The joined form has the quotes removed and a dot between the parts. As a quoted name may
  // itself contain a dot, it cannot be split again reliably; the separate database and name fields
  // below are the ones to use for that.
  EXPECT_EQ(keys[0].m_clReferencedTable, L"other db.or`der");
  EXPECT_EQ(keys[0].m_clReferencedDatabase, L"other db");
  EXPECT_EQ(keys[0].m_clReferencedName, L"or`der");
  // Without a qualifier the database is empty, and nothing carries over from the key before it.
  EXPECT_EQ(keys[1].m_clReferencedDatabase, L"");
  EXPECT_EQ(keys[1].m_clReferencedName, L"t");
  EXPECT_EQ(keys[0].m_clReferencedColumns, (Columns{L"x", L"y"}));
  EXPECT_EQ(keys[0].m_eOnDelete, GV_FK_SET_NULL);
  EXPECT_EQ(keys[0].m_eOnUpdate, GV_FK_CASCADE);
  EXPECT_EQ(keys[1].m_clName, L"plain");
  EXPECT_EQ(keys[1].m_eOnDelete, GV_FK_RESTRICT);
  EXPECT_EQ(keys[1].m_eOnUpdate, GV_FK_RESTRICT);
}

TEST(GVForeignKeyParserTest, AMalformedClauseOrAStrayWordStopsNothingAfterIt) {
  // A quoted column name that starts with the keyword, a column list that is never closed, and a
  // name without its closing backtick. In the last, the name runs on to the backtick before f and
  // swallows the second CONSTRAINT, so the search has to resume from before that point.
  const wchar_t* texts[] = {
      L"CREATE TABLE `t` (`CONSTRAINTS` int, CONSTRAINT `f` FOREIGN KEY (`a`) REFERENCES `p` (`id`))",
      L"CREATE TABLE `t` (CONSTRAINT `bad` FOREIGN KEY (`a` REFERENCES `p` (`id`), CONSTRAINT `f` FOREIGN KEY (`a`) "
      L"REFERENCES `p` (`id`))",
      L"CREATE TABLE `t` (CONSTRAINT `open FOREIGN KEY, CONSTRAINT `f` FOREIGN KEY (`a`) REFERENCES `p` (`id`))",
  };
  for (const wchar_t* text : texts) {
    const auto keys = g_ParseForeignKeys(text);
    ASSERT_FALSE(keys.empty()) << "text: " << testing::PrintToString(std::wstring(text));
    // Only the last key is checked: how many keys a malformed text yields is left open, but the
    // good clause at its end must be found.
    EXPECT_EQ(keys.back().m_clReferencedTable, L"p");
  }
  // Null, a text that ends after REFERENCES and a name that never closes all give an empty list.
  EXPECT_TRUE(g_ParseForeignKeys(nullptr).empty());
  EXPECT_TRUE(g_ParseForeignKeys(L"CREATE TABLE `t` (CONSTRAINT `x` FOREIGN KEY (`a`) REFERENCES").empty());
  EXPECT_TRUE(g_ParseForeignKeys(L"CONSTRAINT `unterminated").empty());
}

TEST(GVForeignKeyParserTest, RuleWordsAndTheirCodes) {
  EXPECT_EQ(g_eTextToForeignKeyRule(L"no action"), GV_FK_NO_ACTION);
  EXPECT_EQ(g_eTextToForeignKeyRule(L"Restrict"), GV_FK_RESTRICT);
  EXPECT_EQ(g_eTextToForeignKeyRule(L"SET NULL"), GV_FK_SET_NULL);
  EXPECT_EQ(g_eTextToForeignKeyRule(L"set default"), GV_FK_SET_DEFAULT);
  EXPECT_EQ(g_eTextToForeignKeyRule(L"CASCADE"), GV_FK_CASCADE);
  // Case is ignored but spacing is not: two spaces make the rule unknown.
  EXPECT_EQ(g_eTextToForeignKeyRule(L"SET  NULL"), GV_FK_OTHER);
  EXPECT_EQ(g_eTextToForeignKeyRule(nullptr), GV_FK_OTHER);
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_CASCADE), L"2022");
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_RESTRICT), L"2021");
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_SET_NULL), L"2023");
  // Shares its code with SET NULL, so a rule cannot be recovered from the code alone.
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_SET_DEFAULT), L"2023");
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_NO_ACTION), L"2020");
  // An unknown rule gives an empty string, not null.
  EXPECT_STREQ(g_pszForeignKeyRuleCode(GV_FK_OTHER), L"");
}

}  // namespace
