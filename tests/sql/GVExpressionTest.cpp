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

// Builds condition trees by hand, has them written into commands, and checks the exact text, then
// lets a MariaDB server prepare that text. SetUp creates a database with one table, describes the
// same columns to the driver and opens a record over them. Leaves take their columns from this
// record and their values from the driver, and nodes join leaves under an operator. Write() turns
// a tree into text and may change the tree's operators on the way, so tests that ask about a
// tree's state depend on whether it was written before. The fixture holds a reference to the nodes
// and commands made by its helpers until TearDown.
class GVExpressionTest : public MySQLFixture {
 protected:
  void SetUp() override {
    // The component is started before the base fixture and ended after it, so it is there for the
    // whole time the driver is in use.
    StartComponent();
    MySQLFixture::SetUp();
    database = UniqueName(L"ov_exp_");
    ASSERT_TRUE(Run(L"CREATE DATABASE " + database));
    // The table name is qualified here because Run() does not go through the connection opened
    // below. That connection has the new database as its default, which lets Prepares() name the
    // table T alone.
    ASSERT_TRUE(
        Run(L"CREATE TABLE " + database + L".T (a INT, t VARCHAR(20), flag TINYINT, k INT NOT NULL)"));
    ovhost::ConnectionDescription& host = Describe(false);
    host.defaultDatabase = database;
    connection = &Connection(host);
    ASSERT_TRUE(connection->bOpen(&error)) << Dump();

    description = driver->pclAllocDataSourceDescription(connection, &error);
    ASSERT_NE(description, nullptr);
    description->AddRef();
    // The items must agree with the columns of the table created above, in name and in type,
    // because the texts made from them are prepared against that table.
    ASSERT_TRUE(description->bAddItem(L"a", L"T", L"a", 1, 4, GV_IT_I4, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"t", L"T", L"t", 1, 21, GV_IT_TEXTE, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"flag", L"T", L"flag", 1, 1, GV_IT_BOOLEEN, -1, -1, 0, 0, 0));
    ASSERT_TRUE(description->bAddItem(L"k", L"T", L"k", 1, 4, GV_IT_I4, -1, 0, 0xC000, 0, 0));
    // Item 3 is k, counting from zero. As the one column that is not nullable, it shows where the
    // writer leaves out the NULL branch that column a gets.
    description->pclGetItem(3)->SetNullable(false);
    // Comes after the last item and before the record is set up from the description.
    description->UpdateRecordSize();
    record = new CGVRecord(&error, nullptr);
    record->AddRef();
    ASSERT_TRUE(record->bInitRecord(description, description, connection)) << Dump();
    // Serves as the factory for leaves and nodes and is not part of the trees that are written.
    root = new CGVExpression(&error);
    root->AddRef();
  }
  // A failed ASSERT in SetUp() skips the test body but not TearDown(), so the pointers may still
  // be null here. References go back in the reverse direction of use: nodes first, then commands,
  // the record and the description. The connection is closed before its database is dropped.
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
    // The flag is added to the integer type instead of replacing it, so the NULL still carries a
    // type.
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
    // The string type is set before the value, so that the value is stored as a wide string.
    any.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> value(text);
    any.m_clIntern.SetValue(&value);
    return LeafOf(column, op, any, flags);
  }
  // The driver makes the value holder for this column, so the column as well as the value decides
  // what the holder contains. The flags reach the expression unchanged.
  CGVExpression* LeafOf(const wchar_t* name, eGVOperator op, const CAny& any, unsigned flags) {
    CGVColumn* column = record->pclGetColumnNoRef(name);
    EXPECT_NE(column, nullptr);
    CGVConvertVariant* value = driver->pclGetNewVariant_NV_Any(&error, connection, column, &any);
    EXPECT_NE(value, nullptr);
    CGVExpression* node = root->pclAllocExpression(op, column, value, flags);
    return Keep(node);
  }
  // A null right operand makes a node with one operand, as NOT needs.
  CGVExpression* Node(eGVOperator op, CGVExpression* left, CGVExpression* right = nullptr) {
    return Keep(root->pclAllocExpression(op, left, right, 0));
  }
  // Takes a reference that TearDown() gives back, so a test may use a node after passing it to a
  // parent.
  CGVExpression* Keep(CGVExpression* node) {
    node->AddRef();
    nodes.push_back(node);
    return node;
  }

  // The command pointer carries no reference of its own; it stays valid because Write() also puts
  // the command in the fixture's list.
  struct Written {
    std::wstring text;  // the original text, each parameter shown as ?
    int folded = 0;
    int parameters = 0;
    CGVCommand* command = nullptr;
  };
  // GV_OP_NONE tells the tree that no operator surrounds it, so the outermost condition gets no
  // parentheses for precedence. Each call writes into a new command, which makes the parameter
  // count that of this tree alone.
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
    // An empty condition would leave WHERE without an operand and be refused, so callers must pass
    // some text.
    std::wstring sql = L"SELECT * FROM T WHERE " + condition;
    std::wstring quoted;
    // The statement is itself placed in a quoted literal, so its quotes are doubled: `t`='' is
    // sent as `t`=''''.
    for (wchar_t c : sql) quoted += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    // A collector of its own keeps the message of this statement apart from errors gathered by the
    // fixture. The extra reference keeps the count of this stack object above zero while it is in
    // scope.
    CGVError local;
    local.AddRef();
    // The statement is prepared but not executed, so its placeholders need no values. Freeing it
    // in the same call leaves the name ready for the next condition.
    EXPECT_TRUE(connection->bExecuteQueryNoResult(
        &local, (L"PREPARE ov_s FROM '" + quoted + L"'; DEALLOCATE PREPARE ov_s").c_str()))
        << AsciiLabel(sql.c_str()) << "\n"
        << AsciiLabel(local.StringDump().pszGet());
  }

  std::wstring database;
  // Belongs to the base fixture, which is why TearDown() closes it without releasing it.
  CMySQLConnection* connection = nullptr;
  CGVDataSourceDescription* description = nullptr;
  CGVRecord* record = nullptr;
  CGVExpression* root = nullptr;
  std::vector<CGVExpression*> nodes;
  std::vector<CGVCommand*> commands;
};

TEST_F(GVExpressionTest, ParenthesesFollowPrecedence) {
  // OR under AND needs parentheses because AND binds tighter, while AND under OR goes without. A
  // right operand with the same operator as its parent keeps them. NOT puts its own pair around
  // the operand, so an OR below it ends up with two.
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
    // None of these trees may fold, since their values are not NULL and the columns compared are
    // integers.
    EXPECT_EQ(written.folded, 0);
    EXPECT_EQ(written.parameters, c.parameters);
    Prepares(written.text);
  }
}

TEST_F(GVExpressionTest, ComparisonsThatHoldOrFailForEveryRowFold) {
  // A folded value of 1 goes with an empty text: the whole condition became a constant and the
  // caller learns which one from the operator. Some single leaves write the constant as 1=1 or 0=1
  // instead and report 0. Within AND a true operand disappears and a false one decides the result;
  // OR works the other way round. The field "after" is the operator of the top node once written;
  // for example, flag < true becomes <> because false is the one value below true.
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
    // In k = 1 AND a < NULL the left side, with its parameter, comes before the part that fails.
    // Folding must take that parameter out again, or the command would carry a value without a
    // placeholder.
    if (c.folded) {
      EXPECT_EQ(written.parameters, 0);
    }
    // A fully folded tree has no text that could stand behind WHERE.
    if (!written.text.empty()) Prepares(written.text);
  }
}

TEST_F(GVExpressionTest, NullRowsAndLikePrefixes) {
  // <= selects the NULL rows too, which sort first; a NOT NULL unique key
  // never has them.
  Written le = Write(Leaf(L"a", GV_OP_LE, 5));
  EXPECT_EQ(le.text, L"(`a`<=? OR `a` IS NULL)");
  Prepares(le.text);
  // Compares the same operator and value on a column that cannot be NULL, so the second branch
  // must be missing.
  Written key = Write(Leaf(L"k", GV_OP_LE, 5));
  EXPECT_EQ(key.text, L"`k`<=?");

  // The rows before a zero or an empty text hold the NULLs (a search for
  // it matches none); a bound that takes NULLs (0x40) takes them with a
  // value that can stand for one.
  const struct {
    CGVExpression* leaf;
    const wchar_t* expected;
  } values[] = {
      {Leaf(L"a", GV_OP_LT, 0), L"(`a`<? OR `a` IS NULL)"},
      {TextLeaf(L"t", GV_OP_LT, L""), L"(`t`<'' OR `t` IS NULL)"},
      {Leaf(L"a", GV_OP_GE, 0, false, CGVExpression::FLAG_NULL_WITH_EMPTY), L"(`a`>=? OR `a` IS NULL)"},
      {Leaf(L"a", GV_OP_GE, 3, false, CGVExpression::FLAG_NULL_WITH_EMPTY), L"`a`>=?"},
  };
  // The text shows parameters as ?, so the quoted '' in the second case proves that an empty text
  // is written into the SQL directly and not bound.
  for (const auto& v : values) {
    const Written written = Write(v.leaf);
    EXPECT_EQ(written.text, v.expected);
    Prepares(written.text);
  }

  // A prefix search for the empty text writes its pattern directly, without a parameter.
  Written empty = Write(TextLeaf(L"t", GV_OP_EQ, L"", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(empty.text, L"`t` LIKE '%%'");
  Prepares(empty.text);

  // The value contains both LIKE wildcards, which must match as plain characters.
  Written prefix = Write(TextLeaf(L"t", GV_OP_EQ, L"a_b%", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(prefix.text, L"`t` LIKE ?");
  ASSERT_EQ(prefix.parameters, 1);
  CGVParameter* parameter = prefix.command->pclGetParameterNoRef(0);
  // The kind is a set of bits, so the LIKE bit is tested without regard to others.
  EXPECT_TRUE(parameter->nGetKind() & CGVParameter::KIND_LIKE);
  CAny value;
  ASSERT_TRUE(parameter->pclGetValueNoRef()->bGetValue(&value));
  const wchar_t* text = nullptr;
  value.__nCastToString(&text, nullptr);
  ASSERT_NE(text, nullptr);
  // In the bound text a_b% becomes a\_b\% and one unescaped % is added behind it for the prefix,
  // giving a\_b\%%. Without the backslashes the value would also match texts such as "axb".
  EXPECT_STREQ(text, L"a\\_b\\%%");
  Prepares(prefix.text);

  // Inequality with a prefix becomes NOT LIKE, with the pattern still bound as a parameter.
  Written unlike = Write(TextLeaf(L"t", GV_OP_NE, L"x", CGVExpression::FLAG_GENERIC));
  EXPECT_EQ(unlike.text, L"`t` NOT LIKE ?");

  // With 0x100 an empty value is no prefix.
  Written plain = Write(TextLeaf(L"t", GV_OP_EQ, L"", CGVExpression::FLAG_GENERIC | 0x100));
  EXPECT_EQ(plain.text, L"`t`=''");
  Prepares(plain.text);
}

TEST_F(GVExpressionTest, ContinuationTrees) {
  // The tree stands for the rows matched by a = 1 and a text beginning with "ab". Transforming it
  // yields the condition for rows beyond them in the given direction.
  CGVExpression* tree =
      Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1), TextLeaf(L"t", GV_OP_EQ, L"ab", CGVExpression::FLAG_GENERIC));
  CGVExpression* last = tree->pclTransformEqualTo(record, nullptr, GV_OP_GT);
  EXPECT_EQ(last->eGetOperator(), GV_OP_AND);
  // The original pointer is written, not the returned one, because the transformation changes the
  // tree in place.
  Written after = Write(tree);
  // The text "abc" sorts after "ab" but still matches the prefix, so t > 'ab' alone would return
  // matching rows again. The NOT LIKE part keeps them out.
  EXPECT_EQ(after.text, L"`a`>? AND ( NOT (`t` LIKE ?) AND `t`>?)");
  Prepares(after.text);

  CGVExpression* before =
      Node(GV_OP_AND, Leaf(L"a", GV_OP_EQ, 1), TextLeaf(L"t", GV_OP_EQ, L"ab", CGVExpression::FLAG_GENERIC));
  before->pclTransformEqualTo(record, nullptr, GV_OP_LT);
  Written written = Write(before);
  // Texts below "ab" cannot begin with it, so no NOT LIKE is needed in this direction. Both
  // columns are nullable and NULLs sort first, so both comparisons take the NULL rows as well.
  EXPECT_EQ(written.text, L"(`a`<? OR `a` IS NULL) AND (`t`<? OR `t` IS NULL)");
  Prepares(written.text);

  // The copy is taken after the transformation and after a first writing, so it must carry the
  // changed operators and write the same text again.
  CGVExpression* clone = Keep(before->pclClone());
  EXPECT_EQ(Write(clone).text, written.text);
}

TEST_F(GVExpressionTest, NullSelection) {
  CGVColumn* a = record->pclGetColumnNoRef(L"a");
  CGVExpression* isNull = Leaf(L"a", GV_OP_EQ, 0, true);
  // Written for its effect on the tree: the question below is then answered from the written
  // state. The text itself is not needed.
  Write(isNull);
  EXPECT_TRUE(isNull->bColumnValuesNullSelected(a));
  CGVExpression* equal = Leaf(L"a", GV_OP_EQ, 3);
  Write(equal);
  EXPECT_FALSE(equal->bColumnValuesNullSelected(a));
  // NOT reverses the answer of its operand: a = 3 does not select the NULLs, so its negation
  // reports that it does.
  CGVExpression* negated = Node(GV_OP_NOT, Leaf(L"a", GV_OP_EQ, 3));
  Write(negated);
  EXPECT_TRUE(negated->bColumnValuesNullSelected(a));
  // Not yet written: from the operator.
  EXPECT_FALSE(Leaf(L"a", GV_OP_NE, 0, true)->bColumnValuesNullSelected(a));
  // NULLs sort before 4, so "less than" selects them even before the tree is written.
  EXPECT_TRUE(Leaf(L"a", GV_OP_LT, 4)->bColumnValuesNullSelected(a));
}

TEST(GVExpressionOperatorTest, TextsAndConversions) {
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(GV_OP_ISNOTNULL), L"IS NOT NULL");
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(GV_OP_ISNULL), L" IS NULL");
  // An operator outside the known range gives an empty text, not a null pointer.
  EXPECT_STREQ(CGVExpression::s_pszDumpOp(99), L"");
  // Each pair is an operator and the number expected for it. Operators without a counterpart, here
  // 14 and 1, give -1.
  const int map[][2] = {{4, 9}, {5, 13}, {6, 11}, {7, 14}, {8, 12}, {12, 10}, {13, 33}, {14, -1}, {1, -1}};
  for (const auto& m : map) EXPECT_EQ(CGVExpression::Convert_eGVOperator_To_eOPEXPRESSION(m[0]), m[1]);
  // Inverting mirrors the comparison, as when its two sides change places. It does not negate it:
  // >= becomes <= and equality stays as it is.
  EXPECT_EQ(CGVExpression::s_eInvertOperator(GV_OP_GE), GV_OP_LE);
  EXPECT_EQ(CGVExpression::s_eInvertOperator(GV_OP_EQ), GV_OP_EQ);
  CAny no;
  no.SetBOOL(0);
  // No boolean lies below false, so >= false holds for every value. With <= the value true fails,
  // so the comparison is not constant.
  EXPECT_TRUE(CGVExpression::s_bExpressionTrue(GV_OP_GE, nullptr, &no));
  EXPECT_FALSE(CGVExpression::s_bExpressionTrue(GV_OP_LE, nullptr, &no));
}

TEST_F(GVExpressionTest, KeySearchesWriteTheirMatchAndContinuationTrees) {
  // Each case names one search and the three conditions it passes through: the match, the rows
  // after it and the rows before it. With exact set to 0 the text is searched as a prefix. For a
  // NULL value nothing can sort before the match, so the last condition is 0=1.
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
    // Marked as NULL after the empty text is stored, so the search gets a NULL that still has the
    // string type.
    if (c.value == nullptr) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
    CGVRecherche* search = new CGVRecherche(&error, connection);
    search->AddRef();
    ASSERT_TRUE(search->bSetRecherche(record, column->piGetItemNoRef(), &value, 0, c.exact, 0));
    ASSERT_EQ(search->eGetState(), CGVRecherche::STATE_ACTIVE);
    const wchar_t* expected[3] = {c.match, c.after, c.before};
    // One search object goes through all three steps, so each step starts from the state the one
    // before it left behind.
    for (int step = 0; step < 3; ++step) {
      if (step == 1) search->bSetContinueParcours(0);
      if (step == 2) {
        // Going back from the rows after the match takes two calls, because the match itself lies
        // between them.
        search->bSetContinueParcours(1);  // back to the match
        search->bSetContinueParcours(1);  // then before it
      }
      // Each step needs an empty command, or its text would follow that of the step before.
      CGVCommand* command = driver->pclAllocCommand(&error, connection);
      command->AddRef();
      commands.push_back(command);
      ASSERT_TRUE(search->bGetSQL(command, nullptr, record)) << Dump();
      const std::wstring shown = TextWithMarks(command);
      EXPECT_EQ(shown, expected[step]) << step;
      // The search keeps its own count of parameters, which must agree with what the command
      // received in this step.
      EXPECT_EQ(search->nGetNbParameter(), command->nGetParameterNbr());
      Prepares(shown);
    }
    EXPECT_EQ(search->eGetState(), CGVRecherche::STATE_CONTINUING);
    // The search now stands before the match, so it cannot go further back but can still turn
    // forward.
    EXPECT_FALSE(search->bPeutContinuerParcours(1));
    EXPECT_TRUE(search->bPeutContinuerParcours(0));
    search->nRelease();
  }
}

// A value holder made again for another value (the key search asked again
// keeps its leaf's and its parameter's holders) holds what a holder made
// new for that value holds, or fails where making it new fails; a holder
// the driver did not make that way for the same error collector and
// connection is left as it is.
TEST_F(GVExpressionTest, AHolderMadeAgainForAValueIsAHolderMadeNewForIt) {
  // Starts from 64 bits and casts down, so that 4000000000 arrives intact in an unsigned 32-bit
  // type. A cast result of 100 or more counts as a failure.
  auto integer = [](int64_t n, unsigned short type) {
    CAny value;
    value.SetI8(n);
    EXPECT_LT(value.__nCastTo(type, nullptr, 1), 100);
    return value;
  };
  // The local string is gone when the lambda returns, so the returned value has to keep the
  // characters itself.
  auto text = [](const wchar_t* characters) {
    CAny value;
    value.__SetType(KSTYPE_DSTRW, 0);
    CXYString<wchar_t> held(characters);
    value.m_clIntern.SetValue(&held);
    return value;
  };
  // A NULL with an integer type and a leftover 6 behind it, which must not show up as a value.
  CAny null = integer(6, KSTYPE_I4);
  null.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  CAny yes;
  yes.SetBOOL(1);
  struct Case {
    const char* label;
    const wchar_t* column;
    CAny first;
    CAny then;
    const wchar_t* madeFor = nullptr;  // the column the holder was made for, when another
  };
  // The pairs change one thing at a time: sign and limits, the integer type, NULL in both
  // directions, length of text, and the kind of value. For instance, 1 << 40 is 1099511627776,
  // well above the INT maximum of 2147483647. The last two hand over a holder made for one column
  // to another of a different type.
  const Case cases[] = {
      {"INT 5 then INT_MIN", L"k", integer(5, KSTYPE_I4), integer(INT32_MIN, KSTYPE_I4)},
      {"INT_MIN then INT_MAX", L"k", integer(INT32_MIN, KSTYPE_I4), integer(INT32_MAX, KSTYPE_I4)},
      {"0 then -1", L"a", integer(0, KSTYPE_I4), integer(-1, KSTYPE_I4)},
      {"I4 then I8 in range", L"a", integer(7, KSTYPE_I4), integer(123456, KSTYPE_I8)},
      {"I4 then I8 out of range", L"a", integer(7, KSTYPE_I4), integer(int64_t{1} << 40, KSTYPE_I8)},
      {"I2 then UI1 255", L"k", integer(-7, KSTYPE_I2), integer(255, KSTYPE_UI1)},
      {"UI4 then UI4 above INT_MAX", L"k", integer(9, KSTYPE_UI4), integer(4000000000LL, KSTYPE_UI4)},
      {"integer then NULL", L"a", integer(3, KSTYPE_I4), null},
      {"NULL then integer", L"a", null, integer(3, KSTYPE_I4)},
      {"integer then the text 12", L"a", integer(3, KSTYPE_I4), text(L"12")},
      {"integer then a text that is no number", L"a", integer(3, KSTYPE_I4), text(L"abc")},
      {"text then a longer text", L"t", text(L"ab"), text(L"\u00e9t\u00e9 \U0001F600 and more")},
      {"text then the empty text", L"t", text(L"long enough text"), text(L"")},
      {"text then a number", L"t", text(L"x"), integer(42, KSTYPE_I4)},
      {"boolean then another", L"flag", yes, integer(0, KSTYPE_I4)},
      {"made for the text column, then an integer", L"a", text(L"x"), integer(12, KSTYPE_I4), L"t"},
      {"made for an INT column, then a text", L"t", integer(5, KSTYPE_I4), text(L"five"), L"a"},
  };
  // Compares type, NULL state, size and value, and by pointer also the items, the connection and
  // the error collector, so that the refilled holder is tied to the same objects as the new one.
  auto expectSame = [](CGVConvertVariant* made, CGVConvertVariant* fresh) {
    EXPECT_EQ(made->eGetVarType(), fresh->eGetVarType());
    EXPECT_EQ(made->nGetKSType(), fresh->nGetKSType());
    EXPECT_EQ(made->bIsNull(), fresh->bIsNull());
    EXPECT_EQ(made->piGetItemDescAnalyse(), fresh->piGetItemDescAnalyse());
    EXPECT_EQ(made->piGetItemDescDatabase(), fresh->piGetItemDescDatabase());
    EXPECT_EQ(made->pclGetCnx(), fresh->pclGetCnx());
    EXPECT_EQ(made->pclGetError(), fresh->pclGetError());
    EXPECT_EQ(made->eGVGetItemTypeValue(), fresh->eGVGetItemTypeValue());
    EXPECT_EQ(made->nGetUtilDataSize(), fresh->nGetUtilDataSize());
    CAny mine, theirs;
    ASSERT_TRUE(made->bGetValue(&mine));
    ASSERT_TRUE(fresh->bGetValue(&theirs));
    EXPECT_EQ(mine.nGetTypeCode(), theirs.nGetTypeCode());
    // For a NULL the state compared above is enough, so values are compared just when there is
    // one.
    if (!fresh->bIsNull()) {
      EXPECT_TRUE(made->bEqualsGVVariant(fresh));
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CGVColumn* column = record->pclGetColumnNoRef(c.column);
    ASSERT_NE(column, nullptr);
    CGVColumn* madeFor = c.madeFor != nullptr ? record->pclGetColumnNoRef(c.madeFor) : column;
    CGVConvertVariant* held = driver->pclGetNewVariant_NV_Any(&error, connection, madeFor, &c.first);
    ASSERT_NE(held, nullptr);
    held->AddRef();
    CGVConvertVariant* fresh = driver->pclGetNewVariant_NV_Any(&error, connection, column, &c.then);
    // The new holder, made from the same value, sets the expectation: null there must mean FALSE
    // here. The test therefore does not state which conversions fail.
    const BOOL refilled = CGVExpression::g_bRefillColumnValue(held, column, &error, c.then);
    EXPECT_EQ(refilled != FALSE, fresh != nullptr) << "fails where a new holder fails";
    if (fresh != nullptr) {
      fresh->AddRef();
      expectSame(held, fresh);
      // Made again once more, from the value it holds now.
      CAny now;
      ASSERT_TRUE(held->bGetValue(&now));
      // Refilling from the holder's present value must change nothing.
      ASSERT_TRUE(CGVExpression::g_bRefillColumnValue(held, column, &error, now));
      expectSame(held, fresh);
      // A leaf's parameter holder the same way.
      if (c.madeFor == nullptr) {
        // Left out when the holder was made for another column, since a leaf makes its parameter
        // values for its own column.
        CGVExpression* leaf = LeafOf(c.column, GV_OP_EQ, c.first, 0);
        CGVConvertVariant* parameter = leaf->pclNewParameterValue(c.first);
        ASSERT_NE(parameter, nullptr);
        parameter->AddRef();
        ASSERT_TRUE(leaf->bRefillParameterValue(parameter, c.then));
        expectSame(parameter, fresh);
        parameter->nRelease();
      }
      fresh->nRelease();
    }
    held->nRelease();
  }

  // Holders made otherwise are left alone: another error collector, another
  // connection, another kind.
  CGVColumn* column = record->pclGetColumnNoRef(L"k");
  CAny five = integer(5, KSTYPE_I4);
  CAny nine = integer(9, KSTYPE_I4);
  CGVError other;
  // Gives the stack object a reference of its own, so the holders tied to it cannot bring its
  // count down to zero while it is in scope.
  other.AddRef();
  CGVConvertVariant* otherError = driver->pclGetNewVariant_NV_Any(&other, connection, column, &five);
  CGVConvertVariant* noConnection = driver->pclGetNewVariant_NV_Any(&error, nullptr, column, &five);
  CGVConvertVariant* buffer = driver->pclAllocVariant(&error, connection);
  // This holder gets its type and its 4 bytes directly instead of from the driver's call for a
  // column value, so it has the right value but the wrong origin.
  ASSERT_TRUE(buffer->bInitTypeVariantBuffer(KSTYPE_I4, 4));
  ASSERT_TRUE(buffer->bSetValue(&five));
  for (CGVConvertVariant* holder : {otherError, noConnection, buffer}) {
    holder->AddRef();
    EXPECT_FALSE(CGVExpression::g_bRefillColumnValue(holder, column, &error, nine));
    // Refusing is not enough: the old 5 must still be there and not a half-written 9. The
    // qualified name picks the comparison of the base class, which is given a plain value here.
    EXPECT_TRUE(holder->CGVVariant::bEqualsGVVariant(&five)) << "left as it was";
    holder->nRelease();
  }
  CGVConvertVariant* fine = driver->pclGetNewVariant_NV_Any(&error, connection, column, &five);
  fine->AddRef();
  // The holder is a proper one this time, so each refusal is due to the one null argument: the
  // error collector, the column or the holder.
  EXPECT_FALSE(CGVExpression::g_bRefillColumnValue(fine, column, nullptr, nine));
  EXPECT_FALSE(CGVExpression::g_bRefillColumnValue(fine, nullptr, &error, nine));
  EXPECT_FALSE(CGVExpression::g_bRefillColumnValue(nullptr, column, &error, nine));
  EXPECT_TRUE(fine->CGVVariant::bEqualsGVVariant(&five));
  fine->nRelease();
}

}  // namespace
