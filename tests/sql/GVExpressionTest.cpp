// Condition trees written into a command: parentheses by precedence,
// folding of comparisons that hold or fail for every row, NULL forms, LIKE
// prefixes and continuation trees. Each text is checked exactly (parameters
// shown as ?) and prepared on the server with ? placeholders, so that a
// syntax error fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "mariadb/ConditionText.h"
#include "mariadb/MySQLFixture.h"
#include "mariadb/StartedComponent.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "sql/GVCommand.h"
#include "sql/GVExpression.h"
#include "sql/GVParameter.h"
#include "sql/GVRecherche.h"

namespace {

class GVExpressionTest : public MySQLFixture {
 protected:
  void SetUp() override {
    StartComponent();
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_exp_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + database + L".T (a INT, t VARCHAR(20), flag TINYINT, k INT NOT NULL)"));
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();

    description = driver->pclAllocDataSourceDescription(connection, &error);
    ASSERT_NE(description, nullptr);
    description->AddRef();
    ASSERT_TRUE(description->bAddItem(L"a", L"T", L"a", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"t", L"T", L"t", 1, 21, GV_IT_TEXTE, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"flag", L"T", L"flag", 1, 1, GV_IT_BOOLEEN, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"k", L"T", L"k", 1, 4, GV_IT_I4, -1, 0, 0xC000, 0, 0));
    description->pclGetItem(3)->SetNullable(false);
    description->UpdateRecordSize();
    record = new CGVRecord(&error, nullptr);
    record->AddRef();
    ASSERT_TRUE(record->bInitRecord(description, description, connection)) << Dump();
    root = new CGVExpression(&error);
    root->AddRef();
  }
  void TearDown() override {
    for (CGVExpression* node : nodes) node->nRelease();
    if (root != nullptr) root->nRelease();
    for (CGVCommand* command : commands) command->nRelease();
    if (record != nullptr) record->nRelease();
    if (description != nullptr) description->nRelease();
    if (connection != nullptr) connection->bClose(nullptr);
    Run(L"DROP DATABASE IF EXISTS " + database);
    MySQLFixture::TearDown();
    EndComponent();
  }

  // A leaf comparing the column with an integer (or NULL when `null`).
  CGVExpression* Leaf(const wchar_t* column, eGVOperator op, int value, bool null = false,
                      unsigned flags = 0) {
    CAny any;
    any.SetI4(value);
    if (null) any.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    return LeafOf(column, op, any, flags);
  }
  CGVExpression* BoolLeaf(const wchar_t* column, eGVOperator op, bool value) {
    CAny any;
    any.SetBOOL(value ? 1 : 0);
    return LeafOf(column, op, any, 0);
  }
  CGVExpression* TextLeaf(const wchar_t* column, eGVOperator op, const wchar_t* text, unsigned flags = 0) {
    CAny any;
    any.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> value(text);
    any.m_clIntern.SetValue(&value);
    return LeafOf(column, op, any, flags);
  }
  CGVExpression* LeafOf(const wchar_t* name, eGVOperator op, const CAny& any, unsigned flags) {
    CGVColumn* column = record->pclGetColumnNoRef(name);
    EXPECT_NE(column, nullptr);
    CGVConvertVariant* value = driver->pclGetNewVariant_NV_Any(&error, connection, column, &any);
    EXPECT_NE(value, nullptr);
    CGVExpression* node = root->pclAllocExpression(op, column, value, flags);
    return Keep(node);
  }
  CGVExpression* Node(eGVOperator op, CGVExpression* left, CGVExpression* right = nullptr) {
    return Keep(root->pclAllocExpression(op, left, right, 0));
  }
  CGVExpression* Keep(CGVExpression* node) {
    node->AddRef();
    nodes.push_back(node);
    return node;
  }

  struct Written {
    std::wstring text;  // the original text, each parameter shown as ?
    int folded = 0;
    int parameters = 0;
    CGVCommand* command = nullptr;
  };
  Written Write(CGVExpression* tree) {
    CGVCommand* command = driver->pclAllocCommand(&error, connection);
    command->AddRef();
    commands.push_back(command);
    Written out;
    out.command = command;
    EXPECT_TRUE(tree->bGetSQL(command, GV_OP_NONE, nullptr, &out.folded, record)) << Dump();
    out.text = TextWithMarks(command);
    out.parameters = command->nGetParameterNbr();
    return out;
  }
  // The server accepts the condition in a WHERE clause.
  void Prepares(const std::wstring& condition) {
    std::wstring sql = L"SELECT * FROM T WHERE " + condition;
    std::wstring quoted;
    for (wchar_t c : sql) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    CGVError local;
    local.AddRef();
    EXPECT_TRUE(connection->bExecuteQueryNoResult(
        &local, (L"PREPARE ov_s FROM '" + quoted + L"'; DEALLOCATE PREPARE ov_s").c_str()))
        << AsciiLabel(sql.c_str()) << "\n"
        << AsciiLabel(local.StringDump().pszGet());
  }

  std::wstring database;
  CMySQLConnection* connection = nullptr;
  CGVDataSourceDescription* description = nullptr;
  CGVRecord* record = nullptr;
  CGVExpression* root = nullptr;
  std::vector<CGVExpression*> nodes;
  std::vector<CGVCommand*> commands;
};

TEST_F(GVExpressionTest, ParenthesesFollowPrecedence) {
  struct Case {
    CGVExpression* tree;
    const wchar_t* expected;
    int parameters;
  } const cases[] = {
      {Leaf(L"a", GV_OP_EQ, 5), L"`a`=?", 1},
      {Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1), Leaf(L"k", GV_OP_GT, 2)), L"`a`=? AND `k`>?", 2},
      {Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1),
            Node(GV_OP_OR, Leaf(L"a", GV_OP_EQ, 2), Leaf(L"a", GV_OP_EQ, 3))),
       L"`a`=? AND (`a`=? OR `a`=?)", 3},
      {Node(GV_OP_OR, Leaf(L"a", GV_OP_EQ, 1),
            Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 2), Leaf(L"k", GV_OP_EQ, 3))),
       L"`a`=? OR `a`=? AND `k`=?", 3},
      {Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1),
            Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 2), Leaf(L"k", GV_OP_EQ, 3))),
       L"`a`=? AND (`a`=? AND `k`=?)", 3},
      {Node(GV_OP_NOT, Leaf(L"a", GV_OP_EQ, 5)), L" NOT (`a`=?)", 1},
      {Node(GV_OP_NOT, Node(GV_OP_OR, Leaf(L"a", GV_OP_EQ, 1), Leaf(L"k", GV_OP_EQ, 2))),
       L" NOT ((`a`=? OR `k`=?))", 2},
  };
  for (const Case& c : cases) {
    const Written written = Write(c.tree);
    EXPECT_EQ(written.text, c.expected);
    EXPECT_EQ(written.folded, 0);
    EXPECT_EQ(written.parameters, c.parameters);
    Prepares(written.text);
  }
}

TEST_F(GVExpressionTest, ComparisonsThatHoldOrFailForEveryRowFold) {
  struct Case {
    CGVExpression* tree;
    const wchar_t* expected;
    int folded;
    eGVOperator after;
  } const cases[] = {
      // NULLs sort first on MariaDB.
      {Leaf(L"a", GV_OP_GT, 0, true), L"`a` IS NOT NULL", 0, GV_OP_GT},
      {Leaf(L"a", GV_OP_LT, 0, true), L"", 1, GV_OP_FALSE},
      {Leaf(L"a", GV_OP_GE, 0, true), L"1=1", 0, GV_OP_TRUE},
      {Leaf(L"a", GV_OP_EQ, 0, true), L"`a` IS NULL", 0, GV_OP_EQ},
      {Leaf(L"a", GV_OP_ISNOTNULL, 0), L"`a` IS NOT NULL", 0, GV_OP_ISNOTNULL},
      {Node(GV_OP_AND, Leaf(L"k", GV_OP_EQ, 1), Leaf(L"a", GV_OP_LT, 0, true)), L"", 1, GV_OP_FALSE},
      {Node(GV_OP_AND, Leaf(L"a", GV_OP_LT, 0, true), Leaf(L"k", GV_OP_EQ, 1)), L"", 1, GV_OP_FALSE},
      {Node(GV_OP_OR, Leaf(L"a", GV_OP_GE, 0, true), Leaf(L"k", GV_OP_EQ, 1)), L"", 1, GV_OP_TRUE},
      {Node(GV_OP_AND, Leaf(L"a", GV_OP_GE, 0, true), Leaf(L"k", GV_OP_EQ, 1)), L"`k`=?", 0, GV_OP_AND},
      {Node(GV_OP_OR, Leaf(L"k", GV_OP_EQ, 1), Leaf(L"a", GV_OP_LT, 0, true)), L"`k`=?", 0, GV_OP_OR},
      // NOT of a constant is the other constant.
      {Node(GV_OP_AND, Leaf(L"k", GV_OP_EQ, 1), Node(GV_OP_NOT, Leaf(L"a", GV_OP_LT, 0, true))), L"`k`=?", 0,
       GV_OP_AND},
      {Node(GV_OP_AND, Leaf(L"k", GV_OP_EQ, 1), Node(GV_OP_NOT, Leaf(L"a", GV_OP_GE, 0, true))), L"", 1,
       GV_OP_FALSE},
      // Booleans.
      {BoolLeaf(L"flag", GV_OP_LT, true), L"`flag`<>?", 0, GV_OP_NE},
      {BoolLeaf(L"flag", GV_OP_GT, true), L"0=1", 0, GV_OP_FALSE},
      {BoolLeaf(L"flag", GV_OP_GE, false), L"1=1", 0, GV_OP_TRUE},
      // Texts: >= the empty text holds for every row.
      {Node(GV_OP_AND, TextLeaf(L"t", GV_OP_GE, L""), Leaf(L"k", GV_OP_EQ, 1)), L"`k`=?", 0, GV_OP_AND},
  };
  for (const Case& c : cases) {
    const Written written = Write(c.tree);
    EXPECT_EQ(written.text, c.expected);
    EXPECT_EQ(written.folded, c.folded) << AsciiLabel(c.expected);
    EXPECT_EQ(c.tree->eGetOperator(), c.after) << AsciiLabel(c.expected);
    if (c.folded) {
      EXPECT_EQ(written.parameters, 0);
    }
    if (!written.text.empty()) Prepares(written.text);
  }
}

TEST_F(GVExpressionTest, NullRowsAndLikePrefixes) {
  // <= selects the NULL rows too, which sort first; a NOT NULL unique key
  // never has them.
  Written le = Write(Leaf(L"a", GV_OP_LE, 5));
  EXPECT_EQ(le.text, L"(`a`<=? OR `a` IS NULL)");
  Prepares(le.text);
  Written key = Write(Leaf(L"k", GV_OP_LE, 5));
  EXPECT_EQ(key.text, L"`k`<=?");

  Written empty = Write(TextLeaf(L"t", GV_OP_EQ, L"", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(empty.text, L"`t` LIKE '%%'");
  Prepares(empty.text);

  Written prefix = Write(TextLeaf(L"t", GV_OP_EQ, L"a_b%", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(prefix.text, L"`t` LIKE ?");
  ASSERT_EQ(prefix.parameters, 1);
  CGVParameter* parameter = prefix.command->pclGetParameterNoRef(0);
  EXPECT_TRUE(parameter->nGetKind() & CGVParameter::KIND_LIKE);
  CAny value;
  ASSERT_TRUE(parameter->pclGetValueNoRef()->bGetValue(&value));
  const wchar_t* text = nullptr;
  value.__nCastToString(&text, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"a\\_b\\%%");
  Prepares(prefix.text);

  Written unlike = Write(TextLeaf(L"t", GV_OP_NE, L"x", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(unlike.text, L"`t` NOT LIKE ?");

  // With 0x100 an empty value is no prefix.
  Written plain = Write(TextLeaf(L"t", GV_OP_EQ, L"", CGVExpression::FLAG_GENERIC | 0x100));
  EXPECT_EQ(plain.text, L"`t`=''");
  Prepares(plain.text);
}

TEST_F(GVExpressionTest, ContinuationTrees) {
  CGVExpression* tree =
      Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1), TextLeaf(L"t", GV_OP_EQ, L"ab", CGVExpression::FLAG_GENERIC));
  CGVExpression* last = tree->pclTransformEqualTo(record, nullptr, GV_OP_GT);
  EXPECT_EQ(last->eGetOperator(), GV_OP_AND);
  Written after = Write(tree);
  EXPECT_EQ(after.text, L"`a`>? AND ( NOT (`t` LIKE ?) AND `t`>?)");
  Prepares(after.text);

  CGVExpression* before =
      Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1), TextLeaf(L"t", GV_OP_EQ, L"ab", CGVExpression::FLAG_GENERIC));
  before->pclTransformEqualTo(record, nullptr, GV_OP_LT);
  Written written = Write(before);
  EXPECT_EQ(written.text, L"(`a`<? OR `a` IS NULL) AND (`t`<? OR `t` IS NULL)");
  Prepares(written.text);

  CGVExpression* clone = Keep(before->pclClone());
  EXPECT_EQ(Write(clone).text, written.text);
}

TEST_F(GVExpressionTest, NullSelection) {
  CGVColumn* a = record->pclGetColumnNoRef(L"a");
  CGVExpression* isNull = Leaf(L"a", GV_OP_EQ, 0, true);
  Write(isNull);
  EXPECT_TRUE(isNull->bColumnValuesNullSelected(a));
  CGVExpression* equal = Leaf(L"a", GV_OP_EQ, 3);
  Write(equal);
  EXPECT_FALSE(equal->bColumnValuesNullSelected(a));
  CGVExpression* negated = Node(GV_OP_NOT, Leaf(L"a", GV_OP_EQ, 3));
  Write(negated);
  EXPECT_TRUE(negated->bColumnValuesNullSelected(a));
  // Not yet written: from the operator.
  EXPECT_FALSE(Leaf(L"a", GV_OP_NE, 0, true)->bColumnValuesNullSelected(a));
  EXPECT_TRUE(Leaf(L"a", GV_OP_LT, 4)->bColumnValuesNullSelected(a));
}

TEST(GVExpressionOperatorTest, TextsAndConversions) {
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(GV_OP_ISNOTNULL), L"IS NOT NULL");
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(GV_OP_ISNULL), L" IS NULL");
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(99), L"");
  const int map[][2] = {{4, 9}, {5, 13}, {6, 11}, {7, 14}, {8, 12}, {12, 10}, {13, 33}, {14, -1}, {1, -1}};
  for (const auto& m : map) EXPECT_EQ(CGVExpression::Convert_eGVOperator_To_eOPEXPRESSION(m[0]), m[1]);
  EXPECT_EQ(CGVExpression::s_eInvertOperator(GV_OP_GE), GV_OP_LE);
  EXPECT_EQ(CGVExpression::s_eInvertOperator(GV_OP_EQ), GV_OP_EQ);
  CAny no;
  no.SetBOOL(0);
  EXPECT_TRUE(CGVExpression::s_bExpressionTrue(GV_OP_GE, nullptr, &no));
  EXPECT_FALSE(CGVExpression::s_bExpressionTrue(GV_OP_LE, nullptr, &no));
}

TEST_F(GVExpressionTest, KeySearchesWriteTheirMatchAndContinuationTrees) {
  struct Case {
    const wchar_t* column;
    const wchar_t* value;  // null: a NULL value
    int exact;
    const wchar_t* match;
    const wchar_t* after;
    const wchar_t* before;
  } const cases[] = {
      {L"t", L"AB", 1, L"`t`=?", L"`t`>?", L"(`t`<? OR `t` IS NULL)"},
      {L"t", L"AB", 0, L"`t` LIKE ?", L" NOT (`t` LIKE ?) AND `t`>?", L"(`t`<? OR `t` IS NULL)"},
      {L"t", nullptr, 1, L"`t` IS NULL", L"`t` IS NOT NULL", L"0=1"},
  };
  for (const Case& c : cases) {
    CGVColumn* column = record->pclGetColumnNoRef(c.column);
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> text(c.value != nullptr ? c.value : L"");
    value.m_clIntern.SetValue(&text);
    if (c.value == nullptr) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    CGVRecherche* search = new CGVRecherche(&error, connection);
    search->AddRef();
    ASSERT_TRUE(search->bSetRecherche(record, column->piGetItemNoRef(), &value, 0, c.exact, 0));
    ASSERT_EQ(search->eGetState(), CGVRecherche::STATE_ACTIVE);
    const wchar_t* expected[3] = {c.match, c.after, c.before};
    for (int step = 0; step < 3; ++step) {
      if (step == 1) search->bSetContinueParcours(0);
      if (step == 2) {
        search->bSetContinueParcours(1);  // back to the match
        search->bSetContinueParcours(1);  // then before it
      }
      CGVCommand* command = driver->pclAllocCommand(&error, connection);
      command->AddRef();
      commands.push_back(command);
      ASSERT_TRUE(search->bGetSQL(command, nullptr, record)) << Dump();
      const std::wstring shown = TextWithMarks(command);
      EXPECT_EQ(shown, expected[step]) << step;
      EXPECT_EQ(search->nGetNbParameter(), command->nGetParameterNbr());
      Prepares(shown);
    }
    EXPECT_EQ(search->eGetState(), CGVRecherche::STATE_CONTINUING);
    EXPECT_FALSE(search->bPeutContinuerParcours(1));
    EXPECT_TRUE(search->bPeutContinuerParcours(0));
    search->nRelease();
  }
}

}  // namespace
