/*
 * Turns the parser's syntax tree into the parse objects held by m_query. A statement or a
 * condition enters through its own method, which walks the tree; Build makes expression nodes
 * recursively, while Extent finds the tokens a tree node covers and Position turns them into
 * places in the driver's text. FROM entries have to exist before items are resolved against them,
 * and the select list before ORDER BY looks into it. Constants, bind markers and items are
 * collected in the value table on the way, and SealTables has to run last, when those lists no
 * longer grow. The first failure's message is the one kept.
 */
#include "TreeBuilder.h"

#include <pg_query.h>
#include <pg_query/pg_query.pb-c.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"

namespace ovhost::sqlengine {

namespace {

// The scanner reports a single-character token under its character code, so these kinds are plain
// characters.
constexpr int kTokenOpen = '(';
constexpr int kTokenClose = ')';
constexpr int kTokenComma = ',';
constexpr int kTokenDot = '.';
constexpr int kTokenStar = '*';
constexpr int kTokenMinus = '-';
constexpr int kTokenPlus = '+';
constexpr int kTokenSemicolon = ';';

// Kinds of the engine's own operators and functions (the driver names the
// others in eOPEXPRESSION).
enum : int {
  kKindAnd = 2,
  kKindNot = 3,
  kKindOr = 4,
  kKindAdd = 15,
  kKindSubtract = 16,
  kKindMultiply = 17,
  kKindDivide = 18,
  kKindModulo = 19,
  kKindConcatenate = 20,
  kKindNegate = 21,
  kKindBetween = 22,
  kKindIn = 23,
  kKindNotIn = 24,
  kKindNotBetween = 25,
  kKindIsNotNull = 34,
  kKindNotLike = 35,
  kKindFunction = 150,
  kKindOperator = 151,
};

// Gives an empty text instead of null for another kind of node, so callers can build a std::string
// from the result without a test.
const char* StringOf(const PgQuery__Node* node) {
  return node != nullptr && node->node_case == PG_QUERY__NODE__NODE_STRING ? node->string->sval : "";
}

// The last part of a qualified operator or function name.
std::string LastName(size_t count, PgQuery__Node* const* names) {
  // The schema part is dropped: pg_catalog.like_escape gives "like_escape".
  return count == 0 ? std::string() : std::string(StringOf(names[count - 1]));
}

int OperatorKind(const std::string& op, bool unary) {
  static const struct {
    const char* op;
    int kind;
  } kOperators[] = {{"=", OPEXP_EQUAL},   {"<>", OPEXP_DIFFERENT}, {"!=", OPEXP_DIFFERENT},
                    {"<", OPEXP_LESS},    {"<=", OPEXP_LESS_EQUAL}, {">", OPEXP_GREATER},
                    {">=", OPEXP_GREATER_EQUAL}, {"+", kKindAdd},  {"-", kKindSubtract},
                    {"*", kKindMultiply}, {"/", kKindDivide},      {"%", kKindModulo},
                    {"||", kKindConcatenate}};
  // A prefix operator has its own kinds: "-" in front of an operand is a negation, not the
  // subtraction of the table above, and other prefix operators get the general kind.
  if (unary) return op == "-" ? kKindNegate : kKindOperator;
  for (const auto& entry : kOperators) {
    if (op == entry.op) return entry.kind;
  }
  return kKindOperator;
}

// Compares exactly, so the name must come in lower case, as the parser delivers unquoted names. A
// name outside the table gets the general function kind.
int FunctionKind(const std::string& name) {
  static const struct {
    const char* name;
    int kind;
  } kFunctions[] = {{"count", OPEXP_COUNT}, {"sum", OPEXP_SUM},   {"avg", OPEXP_AVG},     {"min", OPEXP_MIN},
                    {"max", OPEXP_MAX},     {"upper", 42},        {"lower", 43},          {"substring", 44},
                    {"trim", 45},           {"concat", 46},       {"left", 50},           {"right", 51},
                    {"replace", 52},        {"length", 53}};
  for (const auto& entry : kFunctions) {
    if (name == entry.name) return entry.kind;
  }
  return kKindFunction;
}

std::wstring Widen(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  // UTF-8 to wide, the parser's strings being UTF-8.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    uint32_t c = *p++;
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3 A9,
    // more is 1, C3 & 1F gives 3, and 3 << 6 | 29 gives E9, the letter é.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more != 0) c &= (0x3Fu >> more);
    // Stops at a byte that is no continuation byte, so a sequence cut short cannot carry the loop
    // past the terminating zero.
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    wide.push_back(static_cast<wchar_t>(c));
  }
  return wide;
}

bool SameName(const std::wstring& a, const std::wstring& b) { return SQLCatalog::Lower(a) == SQLCatalog::Lower(b); }

// A constant's value as the host holds it: integers as 32- or 64-bit
// integers, other numbers as 8-byte reals, texts as wide texts, booleans as
// booleans, NULL as a value of no type.
std::unique_ptr<CAny> ConstantValue(const PgQuery__AConst* constant) {
  auto value = std::make_unique<CAny>();
  if (constant->isnull) return value;
  switch (constant->val_case) {
    case PG_QUERY__A__CONST__VAL_IVAL:
      value->SetI4(constant->ival->ival);
      break;
    case PG_QUERY__A__CONST__VAL_FVAL: {
      const char* text = constant->fval->fval;
      // The parser hands over an integer too large for 32 bits as a float node with its digits as
      // text. Without a point or an exponent it is therefore read as an integer: 3000000000
      // becomes a 64-bit integer, 1.5 and 1e3 become reals.
      if (std::strpbrk(text, ".eE") == nullptr) {
        value->SetI8(std::strtoll(text, nullptr, 10));
      } else {
        value->SetR8(std::strtod(text, nullptr));
      }
      break;
    }
    case PG_QUERY__A__CONST__VAL_BOOLVAL:
      value->SetBOOL(constant->boolval->boolval ? 1 : 0);
      break;
    case PG_QUERY__A__CONST__VAL_SVAL: {
      std::wstring text = Widen(constant->sval->sval);
      value->__SetType(KSTYPE_PSTRW, 0);
      value->m_clIntern.SetValue(text.c_str());
      break;
    }
    default:
      break;
  }
  return value;
}

}  // namespace

// Keeps the first message, so the innermost cause survives when callers up the tree fail in turn.
// The result is false in each case, which lets a caller return it directly.
bool TreeBuilder::Fail(const std::string& message) {
  if (m_message.empty()) m_message = message;
  return false;
}

// ---- Places ----------------------------------------------------------------

int TreeBuilder::TokenOf(int byteLocation) const {
  // The parser marks an unknown location with a negative number. The result is also -1 when the
  // location does not fall on the start of a token.
  if (byteLocation < 0) return -1;
  return m_source.TokenAt(m_source.WideOf(byteLocation));
}

// Returns the last token of a dotted name that begins at the given token: from s in "s.t.c" it
// goes two tokens at a time and ends at c, four tokens further. It takes "t.*" as well, stops
// before a dot that no name follows, and passes a negative token through.
int TreeBuilder::NameRun(int token) const {
  const auto& tokens = m_source.Tokens();
  if (token < 0) return token;
  int last = token;
  while (static_cast<size_t>(last) + 2 < tokens.size() && tokens[static_cast<size_t>(last) + 1].kind == kTokenDot) {
    const Token& next = tokens[static_cast<size_t>(last) + 2];
    if (next.kind != PG_QUERY__TOKEN__IDENT && !next.keyword && next.kind != kTokenStar) break;
    last += 2;
  }
  return last;
}

// The smallest range that covers both. An unknown range is neutral, so a missing operand or
// location does not spoil the result.
TreeBuilder::Range TreeBuilder::Union(Range a, Range b) {
  if (!a.Known()) return b;
  if (!b.Known()) return a;
  return Range{std::min(a.first, b.first), std::max(a.last, b.last)};
}

// Moves the right end on until parentheses opened inside the range are closed. In "a IN (1, 2)"
// the operands reach from a to 2, which leaves one parenthesis open, so the closing one is added.
// Surplus closing parentheses change nothing, and the left end does not move.
TreeBuilder::Range TreeBuilder::Balanced(Range range) const {
  if (!range.Known()) return range;
  const auto& tokens = m_source.Tokens();
  int depth = 0;
  for (int i = range.first; i <= range.last; ++i) {
    if (tokens[static_cast<size_t>(i)].kind == kTokenOpen) ++depth;
    if (tokens[static_cast<size_t>(i)].kind == kTokenClose) --depth;
  }
  while (depth > 0 && static_cast<size_t>(range.last) + 1 < tokens.size()) {
    ++range.last;
    if (tokens[static_cast<size_t>(range.last)].kind == kTokenOpen) ++depth;
    if (tokens[static_cast<size_t>(range.last)].kind == kTokenClose) --depth;
  }
  return range;
}

// Computes the tokens a tree node covers, since the parser gives one location per node and no end.
// It works upward from the operands' ranges. A null node or a kind without a case gives the
// unknown range, which Union ignores and which Build and the clause methods report as a failure.
TreeBuilder::Range TreeBuilder::Extent(const PgQuery__Node* node) const {
  if (node == nullptr) return Range{};
  const auto& tokens = m_source.Tokens();
  switch (node->node_case) {
    case PG_QUERY__NODE__NODE_COLUMN_REF: {
      int first = TokenOf(node->column_ref->location);
      return Range{first, NameRun(first)};
    }
    case PG_QUERY__NODE__NODE_A_CONST: {
      int first = TokenOf(node->a_const->location);
      if (first < 0) return Range{};
      int kind = tokens[static_cast<size_t>(first)].kind;
      // The parser folds a minus sign into a numeric constant and places the constant at the sign,
      // so "-5" is one tree node but two tokens.
      bool signedNumber = (kind == kTokenMinus || kind == kTokenPlus) && static_cast<size_t>(first) + 1 < tokens.size();
      return Range{first, signedNumber ? first + 1 : first};
    }
    case PG_QUERY__NODE__NODE_PARAM_REF: {
      int first = TokenOf(node->param_ref->location);
      if (first < 0) return Range{};
      // A named marker is ':' and its name.
      bool named = tokens[static_cast<size_t>(first)].kind == ':' && static_cast<size_t>(first) + 1 < tokens.size();
      return Range{first, named ? first + 1 : first};
    }
    case PG_QUERY__NODE__NODE_A_EXPR: {
      const PgQuery__AExpr* e = node->a_expr;
      int own = TokenOf(e->location);
      // An infix operator's location is the operator itself, between its operands, so the start
      // comes from the left operand. A prefix operator has no left operand and starts at its own
      // token.
      Range range = Union(Range{own, own}, Extent(e->lexpr));
      return Balanced(Union(range, Extent(e->rexpr)));
    }
    case PG_QUERY__NODE__NODE_BOOL_EXPR: {
      int own = TokenOf(node->bool_expr->location);
      Range range{own, own};
      for (size_t i = 0; i < node->bool_expr->n_args; ++i) range = Union(range, Extent(node->bool_expr->args[i]));
      return Balanced(range);
    }
    case PG_QUERY__NODE__NODE_NULL_TEST: {
      int own = TokenOf(node->null_test->location);
      // The location is the keyword after the argument; the walk from there to NULL takes in a NOT
      // between them, as in "a IS NOT NULL". When no NULL token follows at all, the range falls
      // back to the keyword.
      int last = own;
      while (last >= 0 && static_cast<size_t>(last) < tokens.size() && tokens[static_cast<size_t>(last)].kind != PG_QUERY__TOKEN__NULL_P) ++last;
      if (last < 0 || static_cast<size_t>(last) >= tokens.size()) last = own;
      return Union(Range{own, last}, Extent(node->null_test->arg));
    }
    case PG_QUERY__NODE__NODE_FUNC_CALL: {
      const PgQuery__FuncCall* call = node->func_call;
      int own = TokenOf(call->location);
      Range range{own, NameRun(own)};
      // LIKE ... ESCAPE is a call placed at the LIKE keyword: its arguments only.
      if (range.Known() && static_cast<size_t>(range.last) + 1 < tokens.size() &&
          tokens[static_cast<size_t>(range.last) + 1].kind == kTokenOpen) {
        // Taking in the opening parenthesis makes Balanced run on to the closing one. Without it
        // "count(*)", which has no argument nodes, would end at its name.
        ++range.last;
      }
      for (size_t i = 0; i < call->n_args; ++i) range = Union(range, Extent(call->args[i]));
      return Balanced(range);
    }
    case PG_QUERY__NODE__NODE_LIST: {
      Range range;
      for (size_t i = 0; i < node->list->n_items; ++i) range = Union(range, Extent(node->list->items[i]));
      // The list's own parentheses are not included here; the enclosing expression gets the
      // closing one through Balanced.
      return range;
    }
    case PG_QUERY__NODE__NODE_TYPE_CAST: {
      int own = TokenOf(node->type_cast->location);
      return Balanced(Union(Range{own, NameRun(own + 1)}, Extent(node->type_cast->arg)));
    }
    case PG_QUERY__NODE__NODE_RES_TARGET:
      return Extent(node->res_target->val);
    case PG_QUERY__NODE__NODE_SORT_BY:
      return Extent(node->sort_by->node);
    default:
      return Range{};
  }
}

// Gives places relative to m_offset, with an inclusive end: with an offset of 7, tokens from wide
// character 10 up to but not including 15 give {3, 7}. An unknown range, or one that starts before
// the offset, gives {0, 0}, which looks like a one-character place at the start; callers that must
// tell the two apart test Known() first.
STSQLTextPosition TreeBuilder::Position(Range range) const {
  if (!range.Known()) return STSQLTextPosition{0, 0};
  const auto& tokens = m_source.Tokens();
  size_t start = tokens[static_cast<size_t>(range.first)].start;
  size_t end = tokens[static_cast<size_t>(range.last)].end;
  if (start < m_offset || end == 0) return STSQLTextPosition{0, 0};
  return STSQLTextPosition{start - m_offset, end - 1 - m_offset};
}

// The text as written, with the blanks between its tokens. ORDER BY matching compares such texts,
// so spacing counts there.
std::wstring TreeBuilder::TextOf(Range range) const {
  if (!range.Known()) return std::wstring();
  const auto& tokens = m_source.Tokens();
  size_t start = tokens[static_cast<size_t>(range.first)].start;
  size_t end = tokens[static_cast<size_t>(range.last)].end;
  return m_source.Wide().substr(start, end - start);
}

// Finds the first such keyword outside parentheses; a WHERE in a subquery or an ORDER in a
// window's parentheses is passed over. Returns a token index, or -1.
int TreeBuilder::ClauseKeyword(int kind) const {
  const auto& tokens = m_source.Tokens();
  int depth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == kTokenOpen) ++depth;
    if (tokens[i].kind == kTokenClose) --depth;
    if (depth == 0 && tokens[i].kind == kind) return static_cast<int>(i);
  }
  return -1;
}

// Returns the place of the clause's last character, inclusive and relative to m_offset. For "WHERE
// a = 1 ORDER BY a" with offset 0 the search stops at ORDER and the result is 10, the place of the
// 1. The keyword must be a valid token index, since it is used without a test.
uint64_t TreeBuilder::ClauseEnd(int keyword) const {
  static const int kClauseKeywords[] = {PG_QUERY__TOKEN__WHERE,  PG_QUERY__TOKEN__GROUP_P, PG_QUERY__TOKEN__HAVING,
                                        PG_QUERY__TOKEN__ORDER,  PG_QUERY__TOKEN__LIMIT,   PG_QUERY__TOKEN__OFFSET,
                                        PG_QUERY__TOKEN__FETCH,  PG_QUERY__TOKEN__FOR,     PG_QUERY__TOKEN__WINDOW,
                                        PG_QUERY__TOKEN__RETURNING, kTokenSemicolon};
  const auto& tokens = m_source.Tokens();
  int depth = 0;
  size_t last = static_cast<size_t>(keyword);
  // Starts behind the clause's own keyword, which is itself in the list and would end the search
  // at once.
  for (size_t i = static_cast<size_t>(keyword) + 1; i < tokens.size(); ++i) {
    if (tokens[i].kind == kTokenOpen) ++depth;
    if (tokens[i].kind == kTokenClose) --depth;
    // Keywords inside parentheses belong to a nested query or call and do not end the clause.
    if (depth == 0 && std::find(std::begin(kClauseKeywords), std::end(kClauseKeywords), tokens[i].kind) !=
                          std::end(kClauseKeywords)) {
      break;
    }
    last = i;
  }
  return tokens[last].end - 1 - m_offset;
}

// Finds the alias written behind an expression or table name and returns its token, or -1. Without
// AS a plain identifier is required, because a keyword there may open the next clause, as WHERE
// does in "FROM t WHERE".
int TreeBuilder::AliasAfter(int lastToken) const {
  const auto& tokens = m_source.Tokens();
  size_t next = static_cast<size_t>(lastToken) + 1;
  if (lastToken < 0 || next >= tokens.size()) return -1;
  if (tokens[next].kind == PG_QUERY__TOKEN__AS) ++next;
  if (next >= tokens.size()) return -1;
  const Token& name = tokens[next];
  if (name.kind == PG_QUERY__TOKEN__IDENT) return static_cast<int>(next);
  // An unreserved keyword may serve as a name after AS.
  if (tokens[next - 1].kind == PG_QUERY__TOKEN__AS && name.keyword) return static_cast<int>(next);
  return -1;
}

// ---- Expressions -------------------------------------------------------------

const SQLCatalogItem* TreeBuilder::FindItem(const std::wstring& table, const std::wstring& item,
                                            const FromEntry** owner) const {
  // Looks through the FROM entries that the qualifier names, or through all of them when it is
  // empty, in FROM order; the first catalog item of that name wins. The owner is set together with
  // a hit among these entries and stays null otherwise, even when the fallback below finds the
  // item.
  if (owner != nullptr) *owner = nullptr;
  std::vector<const FromEntry*> entries;
  if (m_query->structure != nullptr) {
    for (const FromEntry* entry : m_query->structure->from.entries) {
      if (table.empty() || SameName(entry->alias, table) || SameName(entry->tableName, table)) entries.push_back(entry);
    }
  }
  for (const FromEntry* entry : entries) {
    // A table the catalog does not know has no item list to search, yet it still counts as a match
    // for the qualifier and so keeps the fallback below from running.
    if (entry->catalogTable == nullptr) continue;
    for (const SQLCatalogItem& candidate : entry->catalogTable->items) {
      if (SameName(candidate.name, item)) {
        if (owner != nullptr) *owner = entry;
        return &candidate;
      }
    }
  }
  // A condition's items belong to its table.
  if (entries.empty()) {
    const SQLCatalogTable* found = m_query->ResolveTable(table);
    if (found != nullptr) {
      for (const SQLCatalogItem& candidate : found->items) {
        if (SameName(candidate.name, item)) return &candidate;
      }
    }
  }
  return nullptr;
}

// An item the catalog does not know gets type 0; that is not a failure.
void TreeBuilder::SetItemType(ExpressionNode* item) const {
  const SQLCatalogItem* found = FindItem(item->hasTable ? item->table : std::wstring(), item->itemName, nullptr);
  item->zbType = found != nullptr ? found->zbType : 0;
}

void TreeBuilder::AddValueEntry(const CAny& value, Range range) {
  STSQLTextPosition position = Position(range);
  // The copy lives on the heap because the entry keeps its address, which must hold while
  // tableValues grows. The length counts both ends: a text at 10 to 14 has length 5.
  m_query->tableValues.push_back(std::make_unique<CAny>(value));
  m_query->valueEntries.push_back(
      STTabValParserValue{m_query->tableValues.back().get(), position.nStart, position.nEnd - position.nStart + 1, 0});
}

void TreeBuilder::AddItemEntry(const std::wstring& item, const std::wstring& table, bool hasTable, Range range) {
  STSQLTextPosition position = Position(range);
  // Two texts go in for each entry, the table's even when it is empty, because SealTables finds
  // the texts of entry i at 2 * i and 2 * i + 1.
  m_query->itemTexts.push_back(item);
  m_query->itemTexts.push_back(table);
  // The texts' addresses are taken once the list stops growing (SealTables).
  m_query->itemEntries.push_back(STTabValParserItem{position.nStart, position.nEnd - position.nStart + 1, nullptr,
                                                    hasTable ? reinterpret_cast<const wchar_t*>(1) : nullptr});
}

// Makes the node for a column reference, resolves its type, and registers it in the value table's
// items. The caller owns the returned reference; null means that a message has been set.
ExpressionNode* TreeBuilder::BuildItem(const PgQuery__Node* node) {
  Range range = Extent(node);
  if (!range.Known()) {
    Fail("an item's place cannot be found");
    return nullptr;
  }
  auto* item = new ExpressionNode(OPEXP_ITEM);
  item->token = item->whole = Position(range);
  // Both ends are counted in the source's wide characters without subtracting m_offset, so they
  // can be compared directly.
  for (size_t end : m_query->outerJoinItemEnds)
    if (end == m_source.Tokens()[static_cast<size_t>(range.last)].end) item->outerJoin = true;
  // Names and dots alternate, so "s.t.c" covers five tokens and gives 4 / 2 + 1 = 3 names. The
  // item is the last one and its table the one before; a schema in front is not kept in the node.
  int names = (range.last - range.first) / 2 + 1;
  item->itemName = m_source.Name(range.last);
  if (names >= 2) {
    item->hasTable = true;
    item->table = m_source.Name(range.last - 2);
  }
  SetItemType(item);
  AddItemEntry(item->itemName, item->table, item->hasTable, range);
  return item;
}

// Builds a node and its operands recursively and returns it with one reference that passes to the
// caller. Null means failure, after which the caller has to release what it has built so far. A
// null tree node also gives null, but without a message, so callers with optional parts test for
// them first.
ExpressionNode* TreeBuilder::Build(const PgQuery__Node* node) {
  if (node == nullptr) return nullptr;
  Range range = Extent(node);
  ExpressionNode* built = nullptr;
  switch (node->node_case) {
    case PG_QUERY__NODE__NODE_COLUMN_REF:
      // Returns directly because BuildItem sets the places itself, including whole.
      return BuildItem(node);
    case PG_QUERY__NODE__NODE_A_CONST: {
      built = new ExpressionNode(OPEXP_CONSTANT);
      built->value = ConstantValue(node->a_const);
      built->token = Position(range);
      AddValueEntry(*built->value, range);
      break;
    }
    case PG_QUERY__NODE__NODE_PARAM_REF: {
      built = new ExpressionNode(OPEXP_PARAMETER);
      auto name = m_bindNames.find(node->param_ref->number);
      // A marker without a registered name is called by its number, such as "$3".
      built->itemName = name != m_bindNames.end() ? name->second : L"$" + std::to_wstring(node->param_ref->number);
      if (m_query->parameters != nullptr) {
        built->parameters = m_query->parameters;
        // The node keeps the pointer to the shared values, so it takes a reference of its own.
        built->parameters->ExternalAddRef();
      }
      built->token = Position(range);
      CAny* current = built->pGetValue();
      // The table gets a copy of the value as it stands at this moment. A marker without a value
      // still gets an entry, with an empty value, so that its place is listed.
      AddValueEntry(current != nullptr ? *current : CAny(), range);
      break;
    }
    case PG_QUERY__NODE__NODE_A_EXPR: {
      const PgQuery__AExpr* e = node->a_expr;
      std::string op = LastName(e->n_name, e->name);
      // Stays the general kind for expression kinds without a case below, such as ILIKE.
      int kind = kKindOperator;
      switch (e->kind) {
        case PG_QUERY__A__EXPR__KIND__AEXPR_OP: kind = OperatorKind(op, e->lexpr == nullptr); break;
        // The parser writes LIKE as the operator "~~" and NOT LIKE as "!~~"; in the next case IN
        // comes as "=" and NOT IN as "<>". The operator's name is what tells the negated form
        // here.
        case PG_QUERY__A__EXPR__KIND__AEXPR_LIKE: kind = op == "~~" ? static_cast<int>(OPEXP_LIKE) : kKindNotLike; break;
        case PG_QUERY__A__EXPR__KIND__AEXPR_IN: kind = op == "=" ? kKindIn : kKindNotIn; break;
        case PG_QUERY__A__EXPR__KIND__AEXPR_BETWEEN: kind = kKindBetween; break;
        case PG_QUERY__A__EXPR__KIND__AEXPR_NOT_BETWEEN: kind = kKindNotBetween; break;
        default: break;
      }
      built = new ExpressionNode(kind);
      int own = TokenOf(e->location);
      // The token place covers the operator alone; the place of the whole expression is set at the
      // end.
      built->token = Position(Range{own, own});
      // Builds one operand and hands its reference to the node. A failed operand is not stored, so
      // the operand list holds no null.
      auto add = [&](const PgQuery__Node* operand) {
        ExpressionNode* child = Build(operand);
        if (child != nullptr) built->operands.push_back(child);
        return child != nullptr;
      };
      bool ok = e->lexpr == nullptr || add(e->lexpr);
      const PgQuery__Node* right = e->rexpr;
      if (ok && right != nullptr && right->node_case == PG_QUERY__NODE__NODE_LIST) {
        // The elements become operands beside the left side instead of a nested list: "a BETWEEN 1
        // AND 5" has the operands a, 1 and 5, and "a IN (1, 2)" has a, 1 and 2.
        for (size_t i = 0; ok && i < right->list->n_items; ++i) ok = add(right->list->items[i]);
      } else if (ok && right != nullptr && right->node_case == PG_QUERY__NODE__NODE_FUNC_CALL &&
                 e->kind == PG_QUERY__A__EXPR__KIND__AEXPR_LIKE && right->func_call->n_args == 2 &&
                 LastName(right->func_call->n_funcname, right->func_call->funcname) == "like_escape") {
        // The parser wraps the pattern and the escape in a call to like_escape. That call gets no
        // node of its own: "a LIKE 'x!%' ESCAPE '!'" has the operands a and 'x!%', and the escape
        // goes into likeEscape.
        ok = add(right->func_call->args[0]);
        const PgQuery__Node* escape = right->func_call->args[1];
        if (ok && escape->node_case == PG_QUERY__NODE__NODE_A_CONST &&
            escape->a_const->val_case == PG_QUERY__A__CONST__VAL_SVAL) {
          std::wstring text = Widen(escape->a_const->sval->sval);
          // An escape that is not exactly one character long is stored as 0, the same value a node
          // without an escape has.
          built->likeEscape = text.size() == 1 ? text[0] : 0;
          // The escape's own constant still counts in the value table.
          Range escapeRange = Extent(escape);
          CAny escapeValue;
          escapeValue.__SetType(KSTYPE_PSTRW, 0);
          escapeValue.m_clIntern.SetValue(text.c_str());
          AddValueEntry(escapeValue, escapeRange);
        } else if (ok) {
          ok = Fail("a LIKE escape must be a text constant");
        }
      } else if (ok && right != nullptr) {
        ok = add(right);
      }
      if (!ok) {
        // Gives back the one reference the new node was made with; the operands already built are
        // in its list and need no separate release here.
        built->nRelease();
        return nullptr;
      }
      break;
    }
    case PG_QUERY__NODE__NODE_BOOL_EXPR: {
      const PgQuery__BoolExpr* e = node->bool_expr;
      int kind = e->boolop == PG_QUERY__BOOL_EXPR_TYPE__AND_EXPR  ? kKindAnd
                 : e->boolop == PG_QUERY__BOOL_EXPR_TYPE__OR_EXPR ? kKindOr
                                                                  : kKindNot;
      // AND and OR take as many operands as the parser lists: "a AND b AND c" is one node with
      // three. NOT has one.
      built = new ExpressionNode(kind);
      int own = TokenOf(e->location);
      built->token = Position(Range{own, own});
      for (size_t i = 0; i < e->n_args; ++i) {
        ExpressionNode* child = Build(e->args[i]);
        if (child == nullptr) {
          built->nRelease();
          return nullptr;
        }
        built->operands.push_back(child);
      }
      break;
    }
    case PG_QUERY__NODE__NODE_NULL_TEST: {
      const PgQuery__NullTest* e = node->null_test;
      built = new ExpressionNode(e->nulltesttype == PG_QUERY__NULL_TEST_TYPE__IS_NULL ? static_cast<int>(OPEXP_IS_NULL)
                                                                                : kKindIsNotNull);
      int own = TokenOf(e->location);
      Range argument = Extent(e->arg);
      // The token place runs from the test's keyword to the end of the range, so for "a IS NOT
      // NULL" it covers "IS NOT NULL".
      built->token = Position(Range{own, range.last});
      (void)argument;
      ExpressionNode* child = Build(e->arg);
      if (child == nullptr) {
        built->nRelease();
        return nullptr;
      }
      built->operands.push_back(child);
      break;
    }
    case PG_QUERY__NODE__NODE_FUNC_CALL: {
      const PgQuery__FuncCall* call = node->func_call;
      std::string name = LastName(call->n_funcname, call->funcname);
      int own = TokenOf(call->location);
      // The catalog is asked first, with the name as written in the query, which may differ from
      // the parser's in case or because the parser renamed the function. A 0 from the catalog
      // leaves the choice to the table of known functions, which is searched with the parser's
      // name.
      std::wstring written = m_source.Name(NameRun(own));
      int kind = m_query->catalog.FunctionKind(written);
      built = new ExpressionNode(kind != 0 ? kind : FunctionKind(name));
      built->token = Position(Range{own, NameRun(own)});
      for (size_t i = 0; i < call->n_args; ++i) {
        ExpressionNode* child = Build(call->args[i]);
        if (child == nullptr) {
          built->nRelease();
          return nullptr;
        }
        built->operands.push_back(child);
      }
      break;
    }
    case PG_QUERY__NODE__NODE_TYPE_CAST: {
      // utf8'text': a text constant with its character-set introducer.
      const PgQuery__TypeCast* cast = node->type_cast;
      const PgQuery__Node* argument = cast->arg;
      if (cast->type_name != nullptr && LastName(cast->type_name->n_names, cast->type_name->names) == "utf8" &&
          argument != nullptr && argument->node_case == PG_QUERY__NODE__NODE_A_CONST &&
          argument->a_const->val_case == PG_QUERY__A__CONST__VAL_SVAL) {
        // The cast itself gets no node; the constant stands for it. Its token place and its
        // value-table entry, both made by this call, cover the quoted text without the introducer.
        built = Build(argument);
        if (built == nullptr) return nullptr;
        // The whole constant runs from the introducer to the text's end.
        Range text = Extent(argument);
        if (text.first > 0 && m_source.Name(text.first - 1) == L"utf8") range = Range{text.first - 1, text.last};
        break;
      }
      Fail("the stand-in SQL engine takes no type cast but utf8'text'");
      return nullptr;
    }
    default:
      Fail("the stand-in SQL engine does not understand this expression (parser node " +
           std::to_string(static_cast<int>(node->node_case)) + ")");
      return nullptr;
  }
  // Position would turn an unknown range into {0, 0}, which cannot be told from a real place, so
  // such a node is refused.
  if (!range.Known()) {
    built->nRelease();
    Fail("an expression's place cannot be found");
    return nullptr;
  }
  built->whole = Position(range);
  return built;
}

// ---- Statements --------------------------------------------------------------

FromEntry* TreeBuilder::AddRelation(const PgQuery__RangeVar* relation) {
  int first = TokenOf(relation->location);
  // A negative token passes through NameRun unchanged, so the test can follow this call.
  int last = NameRun(first);
  if (first < 0) {
    Fail("a table's place cannot be found");
    return nullptr;
  }
  auto* entry = new FromEntry();
  entry->tableName = m_source.Name(last);
  // With no alias written, the table name takes its place, so a qualifier can be compared with the
  // alias in both cases.
  entry->alias = entry->tableName;
  entry->position = Position(Range{first, last});
  if (relation->alias != nullptr) {
    int alias = AliasAfter(last);
    if (alias >= 0) {
      entry->alias = m_source.Name(alias);
      entry->aliasPosition = Position(Range{alias, alias});
    } else {
      // The parser saw an alias that the token search does not accept, such as the keyword in
      // "FROM t data" without AS. The name then comes from the parser, and aliasPosition stays {0,
      // 0}.
      entry->alias = Widen(relation->alias->aliasname);
    }
  }
  // The pointer leads into the query's own catalog copy, which must therefore not change
  // afterwards. It is null for an unknown table, and the entry is still added.
  entry->catalogTable = m_query->catalog.FindTable(entry->tableName);
  // The list takes over the entry; the pointer returned to the caller is borrowed.
  m_query->structure->from.entries.push_back(entry);
  return entry;
}

bool TreeBuilder::AddFrom(const PgQuery__Node* node) {
  switch (node->node_case) {
    case PG_QUERY__NODE__NODE_RANGE_VAR:
      return AddRelation(node->range_var) != nullptr;
    case PG_QUERY__NODE__NODE_JOIN_EXPR: {
      const PgQuery__JoinExpr* join = node->join_expr;
      // The left side goes first, so the entries follow the order of the text, and both sides come
      // before the condition, whose items are looked up among them. "a JOIN b ON x JOIN c ON y"
      // gives the entries a, b, c and the conditions x, y.
      if (!AddFrom(join->larg) || !AddFrom(join->rarg)) return false;
      // A join without a condition, such as CROSS JOIN, adds just its tables. The list is made
      // with the first condition, which keeps it null for queries without one.
      if (join->quals != nullptr) {
        ExpressionNode* condition = Build(join->quals);
        if (condition == nullptr) return false;
        QueryStructure* structure = m_query->structure.get();
        if (structure->joins == nullptr) structure->joins = new JoinList();
        structure->joins->joins.push_back(condition);
      }
      return true;
    }
    default:
      return Fail("the stand-in SQL engine takes only tables and joins in FROM");
  }
}

// Adds one output item per catalog item, table by table in FROM order. An empty qualifier takes
// all tables, "t.*" those whose alias or name is t. A table unknown to the catalog adds nothing.
// The items keep the position {0, 0} and get no entry in the value table.
void TreeBuilder::ExpandStar(const std::wstring& qualifier) {
  for (FromEntry* entry : m_query->structure->from.entries) {
    if (!qualifier.empty() && !SameName(entry->alias, qualifier) && !SameName(entry->tableName, qualifier)) continue;
    if (entry->catalogTable == nullptr) continue;
    // Has to loop by reference: the address of the catalog's own item is stored below and must
    // outlive the loop.
    for (const SQLCatalogItem& catalogItem : entry->catalogTable->items) {
      auto* item = new OutputItem();
      item->tableAlias = entry->alias;
      item->tableName = entry->tableName;
      item->itemName = item->outputName = catalogItem.name;
      item->orderByText = catalogItem.name;
      item->hasTable = true;
      item->zbType = catalogItem.zbType;
      item->size = catalogItem.size;
      item->catalogItem = &catalogItem;
      m_query->structure->items.entries.push_back(item);
    }
  }
}

bool TreeBuilder::AddOutputItem(const PgQuery__ResTarget* target, int index) {
  const PgQuery__Node* value = target->val;
  Range range = Extent(value);
  if (value != nullptr && value->node_case == PG_QUERY__NODE__NODE_COLUMN_REF) {
    const PgQuery__ColumnRef* column = value->column_ref;
    if (column->n_fields > 0 && column->fields[column->n_fields - 1]->node_case == PG_QUERY__NODE__NODE_A_STAR) {
      // In "t.*" the range covers t, the dot and the star, so the qualifier is two tokens before
      // the last.
      ExpandStar(column->n_fields >= 2 ? m_source.Name(range.last - 2) : std::wstring());
      return true;
    }
  }
  if (!range.Known()) return Fail("an output item's place cannot be found");
  auto* item = new OutputItem();
  // Stored before it is filled, so that the structure already holds it when a later step fails.
  m_query->structure->items.entries.push_back(item);
  item->position = Position(range);
  item->orderByText = TextOf(range);
  // The tokens are searched for an alias when the parser reports one; -1 stands for none.
  int alias = target->name != nullptr ? AliasAfter(range.last) : -1;
  if (value->node_case == PG_QUERY__NODE__NODE_COLUMN_REF) {
    int names = (range.last - range.first) / 2 + 1;
    item->itemName = m_source.Name(range.last);
    std::wstring qualifier = names >= 2 ? m_source.Name(range.last - 2) : std::wstring();
    const FromEntry* owner = nullptr;
    const SQLCatalogItem* catalogItem = FindItem(qualifier, item->itemName, &owner);
    if (owner == nullptr && !m_query->structure->from.entries.empty()) {
      // An item the catalog does not know belongs to the table it names, or
      // to the first table.
      for (FromEntry* entry : m_query->structure->from.entries) {
        if (qualifier.empty() || SameName(entry->alias, qualifier) || SameName(entry->tableName, qualifier)) {
          owner = entry;
          break;
        }
      }
    }
    // The qualifier is kept as the query writes it and takes precedence over the owner's alias,
    // while tableName below is the owner's real table name when there is an owner.
    item->tableAlias = !qualifier.empty() ? qualifier : owner != nullptr ? owner->alias : std::wstring();
    item->tableName = owner != nullptr ? owner->tableName : qualifier;
    item->hasTable = owner != nullptr || !qualifier.empty();
    item->catalogItem = catalogItem;
    if (catalogItem != nullptr) {
      // The catalog's spelling replaces the written one. This comes before outputName is set, so
      // an item without an alias is also output under the catalog's spelling.
      item->itemName = catalogItem->name;
      item->zbType = catalogItem->zbType;
      item->size = catalogItem->size;
    }
    item->outputName = alias >= 0 ? m_source.Name(alias) : item->itemName;
    // The item still counts in the value table's items.
    AddItemEntry(m_source.Name(range.last), qualifier, !qualifier.empty(), range);
    return true;
  }
  // Marks an expression; the ORDER BY search by item name skips items with a kind other than 0.
  item->expressionKind = 1;
  item->tree = Build(value);
  if (item->tree == nullptr) return false;
  item->zbType = ZBTYPE_AS_DESCRIBED;
  // An expression without a usable alias is named after its place in the written select list,
  // where an expanded star counts as one entry: the first is "Expr1001", the third "Expr1003".
  item->outputName = alias >= 0 ? m_source.Name(alias) : L"Expr" + std::to_wstring(1000 + index + 1);
  return true;
}

bool TreeBuilder::AddGroupEntry(const PgQuery__Node* node) {
  Range range = Extent(node);
  if (!range.Known()) return Fail("a GROUP BY entry's place cannot be found");
  auto* entry = new GroupEntry();
  m_query->structure->groups.entries.push_back(entry);
  entry->position = Position(range);
  if (node->node_case != PG_QUERY__NODE__NODE_COLUMN_REF) {
    // An expression is described by its written text and place; the name fields stay empty.
    entry->itemAlias = TextOf(range);
    return true;
  }
  int names = (range.last - range.first) / 2 + 1;
  entry->itemAlias = m_source.Name(range.last);
  std::wstring qualifier = names >= 2 ? m_source.Name(range.last - 2) : std::wstring();
  entry->withTable = !qualifier.empty();
  entry->alias = qualifier;
  const FromEntry* owner = nullptr;
  const SQLCatalogItem* catalogItem = FindItem(qualifier, entry->itemAlias, &owner);
  // itemName stays empty when the catalog does not know the item, while itemAlias holds the
  // written name in both cases.
  if (catalogItem != nullptr) entry->itemName = catalogItem->name;
  entry->tableName = owner != nullptr ? owner->tableName : std::wstring();
  // Prefers the qualifier as written, then the alias of the table that owns the item, and is empty
  // when neither exists.
  entry->fileName = !qualifier.empty() ? qualifier : owner != nullptr ? owner->alias : std::wstring();
  return true;
}

bool TreeBuilder::AddOrderByEntry(const PgQuery__Node* node) {
  if (node->node_case != PG_QUERY__NODE__NODE_SORT_BY) return Fail("an ORDER BY entry that is not a sort");
  const PgQuery__SortBy* sort = node->sort_by;
  Range range = Extent(sort->node);
  if (!range.Known()) return Fail("an ORDER BY entry's place cannot be found");
  auto* entry = new OrderByEntry();
  m_query->structure->orderBy.entries.push_back(entry);
  entry->position = Position(range);
  entry->direction = sort->sortby_dir == PG_QUERY__SORT_BY_DIR__SORTBY_DESC ? SENSTRI_DESCENDING : SENSTRI_ASCENDING;
  // The search below needs the complete select list, stars expanded, because outputIndex counts
  // these items.
  const auto& items = m_query->structure->items.entries;
  const PgQuery__Node* sorted = sort->node;
  if (sorted->node_case == PG_QUERY__NODE__NODE_A_CONST &&
      sorted->a_const->val_case == PG_QUERY__A__CONST__VAL_IVAL) {
    // The query counts output items from 1 and outputIndex from 0: ORDER BY 2 gives 1.
    entry->outputIndex = sorted->a_const->ival->ival - 1;
    return true;
  }
  if (sorted->node_case == PG_QUERY__NODE__NODE_COLUMN_REF) {
    int names = (range.last - range.first) / 2 + 1;
    std::wstring name = m_source.Name(range.last);
    std::wstring qualifier = names >= 2 ? m_source.Name(range.last - 2) : std::wstring();
    // An unqualified name is compared with the output names first, so an alias wins over an item
    // name: in "SELECT a AS b, b AS c ... ORDER BY b" the result is 0, not 1. A qualified name
    // skips this pass in effect.
    for (size_t i = 0; i < items.size(); ++i) {
      if (qualifier.empty() && SameName(items[i]->outputName, name)) {
        entry->outputIndex = static_cast<int>(i);
        return true;
      }
    }
    // Then the plain items are searched by item name, and a qualifier must match the item's table
    // alias or table name.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i]->expressionKind == 0 && SameName(items[i]->itemName, name) &&
          (qualifier.empty() || SameName(items[i]->tableAlias, qualifier) || SameName(items[i]->tableName, qualifier))) {
        entry->outputIndex = static_cast<int>(i);
        return true;
      }
    }
    // Sorting by an item that is not selected is allowed; outputIndex keeps its -1.
    return true;
  }
  // An expression is matched by its exact written text: "a+b" does not find a selected "a + b" and
  // leaves -1.
  std::wstring written = TextOf(range);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->orderByText == written) {
      entry->outputIndex = static_cast<int>(i);
      break;
    }
  }
  return true;
}

bool TreeBuilder::BuildWhere(const PgQuery__Node* where) {
  // No WHERE is a success; the places stay 0 and the tree stays null.
  if (where == nullptr) return true;
  int keyword = ClauseKeyword(PG_QUERY__TOKEN__WHERE);
  if (keyword < 0) return Fail("the WHERE keyword cannot be found");
  // whereStart is the keyword's first character, not the condition's, and whereEnd the clause's
  // last character, both relative to m_offset.
  m_query->whereStart = m_source.Tokens()[static_cast<size_t>(keyword)].start - m_offset;
  m_query->whereEnd = ClauseEnd(keyword);
  m_query->whereTree = Build(where);
  return m_query->whereTree != nullptr;
}

bool TreeBuilder::BuildSelect(const PgQuery__SelectStmt* select) {
  if (select->op != PG_QUERY__SET_OPERATION__SETOP_NONE) return Fail("the stand-in SQL engine takes no UNION");
  if (select->n_values_lists != 0) return Fail("the stand-in SQL engine takes no VALUES query");
  m_query->queryKind = SQLQUERY_SELECT;
  // FROM comes first although it is written later: stars are expanded from its entries, and items
  // find their type and owner there.
  for (size_t i = 0; i < select->n_from_clause; ++i) {
    if (!AddFrom(select->from_clause[i])) return false;
  }
  for (size_t i = 0; i < select->n_target_list; ++i) {
    const PgQuery__Node* target = select->target_list[i];
    if (target->node_case != PG_QUERY__NODE__NODE_RES_TARGET) return Fail("a select-list entry that is not an item");
    if (!AddOutputItem(target->res_target, static_cast<int>(i))) return false;
  }
  // Where more select-list entries go: after the last entry, or 1 for "*".
  if (select->n_target_list > 0) {
    const PgQuery__ResTarget* lastTarget = select->target_list[select->n_target_list - 1]->res_target;
    Range last = Extent(lastTarget->val);
    // Just a lone "*" counts as the star case; "t.*" covers three tokens and is handled by its end
    // like other entries.
    bool star = select->n_target_list == 1 && last.Known() && last.first == last.last &&
                m_source.Tokens()[static_cast<size_t>(last.first)].kind == kTokenStar;
    if (star) {
      m_query->selectListEnd = 1;
    } else if (last.Known()) {
      int alias = lastTarget->name != nullptr ? AliasAfter(last.last) : -1;
      if (alias >= 0) last.last = alias;
      // One past the last entry, its alias included: in "SELECT a, b FROM t" the b is at 10, so
      // the value is 11.
      m_query->selectListEnd = Position(last).nEnd + 1;
    }
  }
  if (!BuildWhere(select->where_clause)) return false;
  for (size_t i = 0; i < select->n_group_clause; ++i) {
    if (!AddGroupEntry(select->group_clause[i])) return false;
  }
  if (select->having_clause != nullptr) {
    int keyword = ClauseKeyword(PG_QUERY__TOKEN__HAVING);
    if (keyword < 0) return Fail("the HAVING keyword cannot be found");
    m_query->havingStart = m_source.Tokens()[static_cast<size_t>(keyword)].start - m_offset;
    m_query->havingEnd = ClauseEnd(keyword);
    m_query->havingTree = Build(select->having_clause);
    if (m_query->havingTree == nullptr) return false;
  }
  // Comes after the select list has been built, because the entries are matched with its items.
  if (select->n_sort_clause != 0) {
    int keyword = ClauseKeyword(PG_QUERY__TOKEN__ORDER);
    if (keyword < 0) return Fail("the ORDER keyword cannot be found");
    m_query->orderByStart = m_source.Tokens()[static_cast<size_t>(keyword)].start - m_offset;
    for (size_t i = 0; i < select->n_sort_clause; ++i) {
      if (!AddOrderByEntry(select->sort_clause[i])) return false;
    }
  }
  return true;
}

void TreeBuilder::SealTables() {
  // Text order, values and items each.
  std::vector<size_t> order(m_query->valueEntries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Entries were added in build order, which is not text order: in "SELECT 1 FROM a JOIN b ON a.x
  // = 2" the 2 comes before the 1, FROM being built first. The stable sort keeps build order for
  // equal places.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return m_query->valueEntries[a].nPosition < m_query->valueEntries[b].nPosition;
  });
  std::vector<STTabValParserValue> values;
  for (size_t i : order) values.push_back(m_query->valueEntries[i]);
  m_query->valueEntries = std::move(values);

  // Has to run before the items are sorted, while entry i still belongs to the texts at 2 * i and
  // 2 * i + 1; afterwards the addresses move along with their entries. The text list must not grow
  // again, or the addresses could become invalid.
  for (size_t i = 0; i < m_query->itemEntries.size(); ++i) {
    STTabValParserItem& entry = m_query->itemEntries[i];
    bool hasTable = entry.pszTable != nullptr;
    entry.pszItem = m_query->itemTexts[2 * i].c_str();
    entry.pszTable = hasTable ? m_query->itemTexts[2 * i + 1].c_str() : nullptr;
  }
  std::stable_sort(m_query->itemEntries.begin(), m_query->itemEntries.end(),
                   [](const STTabValParserItem& a, const STTabValParserItem& b) { return a.nPosition < b.nPosition; });
  // Comes last because the table is filled from the lists, which must have their final order and
  // size by then.
  m_query->SealValueTable();
}

bool TreeBuilder::BuildStatement(const PgQuery__Node* statement) {
  // Has to exist before the walk, since the clause methods add to it without a null test.
  m_query->structure = std::make_unique<QueryStructure>();
  bool ok = false;
  switch (statement->node_case) {
    case PG_QUERY__NODE__NODE_SELECT_STMT:
      ok = BuildSelect(statement->select_stmt);
      break;
    case PG_QUERY__NODE__NODE_INSERT_STMT: {
      const PgQuery__InsertStmt* insert = statement->insert_stmt;
      m_query->queryKind = SQLQUERY_INSERT;
      // The target table is registered first, so the columns' types can be found through it.
      FromEntry* table = AddRelation(insert->relation);
      if (table == nullptr) break;
      const PgQuery__SelectStmt* source =
          insert->select_stmt != nullptr && insert->select_stmt->node_case == PG_QUERY__NODE__NODE_SELECT_STMT
              ? insert->select_stmt->select_stmt
              : nullptr;
      if (source == nullptr || source->n_values_lists == 0) {
        Fail("the stand-in SQL engine takes INSERT ... VALUES only");
        break;
      }
      const PgQuery__Node* row = source->values_lists[0];
      size_t values = row->node_case == PG_QUERY__NODE__NODE_LIST ? row->list->n_items : 0;
      // The number of insertions comes from the written column list, else from the catalog's
      // items, else from the number of values. Without a column list, a table of three catalog
      // items and two values gives three insertions, the last with a null value.
      size_t targets = insert->n_cols != 0 ? insert->n_cols
                       : table->catalogTable != nullptr ? table->catalogTable->items.size()
                                                        : values;
      ok = true;
      for (size_t i = 0; ok && i < targets; ++i) {
        auto* entry = new Insertion();
        m_query->structure->insertions.entries.push_back(entry);
        entry->target = new ExpressionNode(OPEXP_ITEM);
        if (insert->n_cols != 0) {
          const PgQuery__ResTarget* column = insert->cols[i]->res_target;
          int token = TokenOf(column->location);
          entry->target->itemName = m_source.Name(token);
          entry->target->token = entry->target->whole = Position(Range{token, token});
          AddItemEntry(entry->target->itemName, std::wstring(), false, Range{token, token});
        } else if (table->catalogTable != nullptr) {
          entry->target->itemName = table->catalogTable->items[i].name;
        }
        // Without a column list and without a catalog table the name is empty, and the type
        // becomes 0.
        SetItemType(entry->target);
        if (i < values) {
          const PgQuery__Node* value = row->list->items[i];
          // DEFAULT leaves the value null, just like a column that has no value in the row.
          if (value->node_case != PG_QUERY__NODE__NODE_SET_TO_DEFAULT) {
            entry->value = Build(value);
            ok = entry->value != nullptr;
          }
        }
      }
      break;
    }
    case PG_QUERY__NODE__NODE_UPDATE_STMT: {
      const PgQuery__UpdateStmt* update = statement->update_stmt;
      m_query->queryKind = SQLQUERY_UPDATE;
      if (AddRelation(update->relation) == nullptr) break;
      ok = true;
      for (size_t i = 0; ok && i < update->n_target_list; ++i) {
        const PgQuery__ResTarget* target = update->target_list[i]->res_target;
        auto* entry = new Assignment();
        // The structure takes the entry before it is filled, so a failure while building the value
        // leaves no loose object.
        m_query->structure->assignments.entries.push_back(entry);
        int token = TokenOf(target->location);
        entry->target = new ExpressionNode(OPEXP_ITEM);
        entry->target->itemName = m_source.Name(token);
        entry->target->token = entry->target->whole = Position(Range{token, token});
        SetItemType(entry->target);
        AddItemEntry(entry->target->itemName, std::wstring(), false, Range{token, token});
        entry->value = Build(target->val);
        ok = entry->value != nullptr;
      }
      // Runs after the target table is registered, so the condition's items can be resolved, and
      // is skipped once an assignment has failed.
      ok = ok && BuildWhere(update->where_clause);
      break;
    }
    case PG_QUERY__NODE__NODE_DELETE_STMT: {
      const PgQuery__DeleteStmt* remove = statement->delete_stmt;
      m_query->queryKind = SQLQUERY_DELETE;
      ok = AddRelation(remove->relation) != nullptr && BuildWhere(remove->where_clause);
      break;
    }
    default:
      Fail("the stand-in SQL engine takes SELECT, INSERT, UPDATE and DELETE only");
      break;
  }
  // Runs after a failure too, so that no item entry keeps the placeholder 1 in place of its
  // table's address.
  SealTables();
  return ok;
}

// Makes no QueryStructure, so structure stays null and FindItem turns to ResolveTable for the
// condition's items. The clause places stay 0, as there is no WHERE keyword to measure from.
bool TreeBuilder::BuildCondition(const PgQuery__Node* where) {
  bool ok = where != nullptr;
  if (ok) {
    m_query->whereTree = Build(where);
    ok = m_query->whereTree != nullptr;
  } else {
    Fail("an empty condition");
  }
  SealTables();
  return ok;
}

}  // namespace ovhost::sqlengine
