// The engine's entry points: scan, name the bind markers, parse, build.
#include <ovhost/SQLEngine.h>

#include <pg_query.h>
#include <pg_query/pg_query.pb-c.h>

#include <map>

#include "ParseObjects.h"
#include "SourceText.h"
#include "TreeBuilder.h"

namespace ovhost {

namespace {

using sqlengine::ParsedQuery;
using sqlengine::SourceText;
using sqlengine::Token;
using sqlengine::TreeBuilder;

// The text that turns a condition into a statement the parser takes.
constexpr wchar_t kConditionPrefix[] = L"SELECT 1 WHERE ";

// Bytes are widened one for one, with no UTF-8 decoding. Going through unsigned char keeps a byte
// above 0x7F from being sign-extended.
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

// Returns null so that a caller can report and leave in one statement. A position of -1 means none
// is known.
ISQLParserInformation* Refuse(SQLParseError* error, const std::string& message, long position) {
  if (error != nullptr) {
    error->message = Widen(message);
    error->position = position;
  }
  return nullptr;
}

// Named bind markers (":name", a colon right before a name) become numbered
// ones ("$n", padded with blanks) in the parser's copy, keeping every
// offset; the same name keeps its number. False when a marker is too short
// for its number.
bool NumberBindMarkers(SourceText* source, std::map<int, std::wstring>* names, std::string* message) {
  std::map<std::wstring, int> numbers;
  const std::vector<Token>& tokens = source->Tokens();
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const Token& colon = tokens[i];
    const Token& name = tokens[i + 1];
    if (colon.kind != ':' || name.start != colon.end) continue;
    // A bind name may be a word the scanner takes for a keyword, as in ":user".
    if (name.kind != PG_QUERY__TOKEN__IDENT && !name.keyword) continue;
    std::wstring text = source->Name(static_cast<int>(i + 1));
    auto found = numbers.find(text);
    // Numbers follow first appearance: in "a = :x AND b = :y AND c = :x" the markers get 1, 2 and
    // 1.
    int number = found != numbers.end() ? found->second : static_cast<int>(numbers.size()) + 1;
    numbers.emplace(text, number);
    (*names)[number] = text;
    std::string marker = "$";
    marker += std::to_string(number);
    // Starts at 1 for the colon; the loop adds the UTF-8 length of each character of the name.
    // ":id" has 3 bytes and becomes "$1" and a blank; ":a" has 2, enough for "$9" but not for
    // "$10", which is refused.
    size_t bytes = 1;
    for (size_t c = name.start; c < name.end; ++c) {
      wchar_t w = source->Wide()[c];
      bytes += w < 0x80 ? 1 : w < 0x800 ? 2 : w < 0x10000 ? 3 : 4;
    }
    if (marker.size() > bytes) {
      *message = "the bind variable name is too short to be renumbered";
      return false;
    }
    marker.append(bytes - marker.size(), ' ');
    source->OverwriteUtf8(colon.start, marker);
  }
  return true;
}

// The outer-join mark "(+)" right after an item's name: blanked in the
// parser's copy (which has no such mark), the item's end kept.
void BlankOuterJoinMarks(SourceText* source, std::vector<size_t>* itemEnds) {
  const std::vector<Token>& tokens = source->Tokens();
  // Starts at 1 because the token before the parenthesis is read. Tokens are compared, not
  // characters, so blanks inside the mark do not matter.
  for (size_t i = 1; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind != '(' || tokens[i + 1].kind != '+' || tokens[i + 2].kind != ')') continue;
    const Token& name = tokens[i - 1];
    if (name.kind != PG_QUERY__TOKEN__IDENT && !name.keyword) continue;
    for (size_t k = i; k <= i + 2; ++k) source->OverwriteUtf8(tokens[k].start, " ");
    itemEnds->push_back(name.end);
  }
}

ISQLParserInformation* Parse(const std::wstring& text, bool condition, const SQLCatalog& catalog,
                             const std::wstring& table, QueryParameters* values, SQLParseError* error) {
  std::wstring full = condition ? kConditionPrefix + text : text;
  // std::size counts the closing null too, hence the 1 taken off: the prefix is 15 characters
  // long, and positions in "full" are that far ahead of those in "text".
  size_t offset = condition ? std::size(kConditionPrefix) - 1 : 0;
  SourceText source;
  std::string message;
  if (!source.Load(full, &message)) return Refuse(error, message, -1);
  std::map<int, std::wstring> bindNames;
  if (!NumberBindMarkers(&source, &bindNames, &message)) return Refuse(error, message, -1);
  std::vector<size_t> outerJoinEnds;
  BlankOuterJoinMarks(&source, &outerJoinEnds);

  PgQueryProtobufParseResult parsed = pg_query_parse_protobuf(source.Utf8().c_str());
  if (parsed.error != nullptr) {
    // cursorpos counts from 1, with 0 for no position.
    long position = parsed.error->cursorpos > 0 ? static_cast<long>(source.WideOf(parsed.error->cursorpos - 1)) : -1;
    // Positions are reported in the caller's text: 19 in a condition becomes 4, and one inside the
    // prefix becomes 0.
    if (position >= 0) position = position >= static_cast<long>(offset) ? position - static_cast<long>(offset) : 0;
    // Refuse copies the message, so the result can be freed next.
    ISQLParserInformation* refused = Refuse(error, parsed.error->message, position);
    pg_query_free_protobuf_parse_result(parsed);
    return refused;
  }
  PgQuery__ParseResult* tree = pg_query__parse_result__unpack(
      nullptr, parsed.parse_tree.len, reinterpret_cast<const uint8_t*>(parsed.parse_tree.data));
  // The unpacked tree has its own memory, so the packed result can go at once.
  pg_query_free_protobuf_parse_result(parsed);
  if (tree == nullptr) return Refuse(error, "the parser's tree cannot be read", -1);
  // An empty text gives no statement and "SELECT 1; SELECT 2" gives two.
  if (tree->n_stmts != 1 || tree->stmts[0]->stmt == nullptr) {
    pg_query__parse_result__free_unpacked(tree, nullptr);
    return Refuse(error, "the stand-in SQL engine takes exactly one statement", -1);
  }

  auto* query = new ParsedQuery();
  query->catalog = catalog;
  query->isCondition = condition;
  if (condition) {
    query->filterText = text;
  } else {
    query->text = text;
  }
  query->conditionTable = table;
  query->outerJoinItemEnds = outerJoinEnds;  // in the parser's text, as the tokens
  if (values != nullptr) {
    query->parameters = values;
    // Balanced by the release in the query's destructor.
    values->ExternalAddRef();
  }
  TreeBuilder builder(source, query, offset, bindNames);
  const PgQuery__Node* statement = tree->stmts[0]->stmt;
  bool ok;
  if (condition) {
    // The kind is tested first, since select_stmt is a union member that holds only for a SELECT.
    ok = statement->node_case == PG_QUERY__NODE__NODE_SELECT_STMT &&
         builder.BuildCondition(statement->select_stmt->where_clause);
  } else {
    ok = builder.BuildStatement(statement);
  }
  // Freed on success and failure alike, so the finished query must hold no pointer into the tree.
  pg_query__parse_result__free_unpacked(tree, nullptr);
  if (!ok) {
    query->nRelease();
    return Refuse(error, builder.Message(), -1);
  }
  return query;
}

}  // namespace

void UseValueTableForClauses(ISQLParserInformation* info) {
  // Null or an object of another class is left alone.
  auto* query = dynamic_cast<ParsedQuery*>(info);
  if (query != nullptr) query->clauseTable = query->valueTable;
}

ISQLParserInformation* ParseQuery(const std::wstring& text, const SQLCatalog& catalog, QueryParameters* values,
                                  SQLParseError* error) {
  return Parse(text, false, catalog, std::wstring(), values, error);
}

// "table" is kept as the one ResolveTable falls back to for an empty name, as a condition's text
// has no FROM list to name one.
ISQLParserInformation* ParseCondition(const std::wstring& text, const SQLCatalog& catalog, const std::wstring& table,
                                      QueryParameters* values, SQLParseError* error) {
  return Parse(text, true, catalog, table, values, error);
}

}  // namespace ovhost
