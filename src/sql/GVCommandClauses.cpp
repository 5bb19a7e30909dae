// The command builder's rewriting of a query the host's SQL engine parsed:
// the host's text is copied and only what the server needs changed is
// rewritten (item references, table names, constants, empty dates, computed
// columns, the filter merged into WHERE, ORDER BY directions).
//
// A position in the host's text (the next character not handled yet) goes
// from step to step; each step first copies the host's text up to what it
// rewrites.
#include <ov/SQLParserInformation.h>
#include <ov/TabValParser.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/XTime.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"
#include "runtime/STR.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVCommandFormatting.h"
#include "sql/GVSqlElt.h"
#include "sql/SQLParserInfo.h"
#include "sql/SQLTextScanner.h"
#include "sql/escapement.h"

using namespace gvcommand;

namespace {

// Stands for "no position": _bFormatAlias compares a name's start with it, and _bGetClausePos uses
// it as the length of a null text.
constexpr unsigned long kNone = static_cast<unsigned long>(-1);

// Whether `word` (any case) stands at `at` as a whole word.
bool WordAt(const wchar_t* text, unsigned long length, unsigned long at, const wchar_t* word) {
  // Only the right-hand edge is checked, so the caller must pass a position where a word can
  // start. In L"x AS b", AS matches at 2 because a space follows, while in L"x ASC" it does not
  // because C is a word character.
  const size_t n = wcslen(word);
  // Must come before the loop, which reads n characters from `at` without another bounds check.
  if (at + n > length) return false;
  for (size_t i = 0; i < n; ++i)
    if (SQLAsciiUpper(text[at + i]) != SQLAsciiUpper(word[i])) return false;
  return at + n == length || !SQLIsWordChar(text[at + n]);
}

// The sort direction written after an ORDER BY entry that ends before `at`:
// the first token from `at` on (white space and comments skipped) when it is
// the word ASC or DESC. *next is where that token starts (the text's length
// when none follows); *after is the end of the direction word.
enum class Direction { kNone, kAscending, kDescending };
// For L"a DESC, b" with `at` 1, *next is 2, *after is 6 and the result is kDescending. For L"a, b"
// the token found is the comma, so both positions are 1 and the result is kNone.
Direction DirectionFrom(const wchar_t* text, unsigned long length, const std::vector<STSQLToken>& tokens,
                        unsigned long at, unsigned long* next, unsigned long* after) {
  // An index equal to tokens.size() means nothing but white space and comments follows, and it
  // must be tested before tokens[index] is read.
  const size_t index = SQLFirstTokenFrom(tokens, at);
  *next = index < tokens.size() ? static_cast<unsigned long>(tokens[index].nStart) : length;
  *after = *next;
  // On this path *after equals *next, the start of a token that is not a direction. Callers
  // therefore use *after only when the result is not kNone.
  if (index == tokens.size() || tokens[index].eKind != SQLTOKEN_WORD) return Direction::kNone;
  const Direction direction = SQLTokensMatch(text, tokens, index, L"ASC", nullptr)    ? Direction::kAscending
                              : SQLTokensMatch(text, tokens, index, L"DESC", nullptr) ? Direction::kDescending
                                                                                       : Direction::kNone;
  // *after is one past the word's last character, which is the form _CopyText expects as its
  // limit.
  if (direction != Direction::kNone) *after = *next + static_cast<unsigned long>(tokens[index].nLength);
  return direction;
}

}  // namespace

// ---- Text ----

void CGVCommand::_CopyText(const wchar_t* text, unsigned long* position, unsigned long upTo) {
  // `upTo` is exclusive, whereas the nEnd of a host position is the last character itself, hence
  // the many "nEnd + 1" in the callers. The position never goes back: a limit at or before it
  // writes nothing and leaves it alone, so text already handled is not written twice.
  if (text == nullptr) return;
  const unsigned long length = static_cast<unsigned long>(wcslen(text));
  // Clamping lets callers pass a limit beyond the text, such as nEnd + 1 of an item that ends it.
  if (upTo > length) upTo = length;
  if (upTo > *position) bComplete(text + *position, upTo - *position);
  if (upTo > *position) *position = upTo;
}

// The name is chosen by falling back step by step: a matching alias, the alias of the matching
// table, the physical name known to the parser information, the table name of the data source
// description, and at last the name as given. A null or empty name gives an empty qualifier.
CTString CGVCommand::_GetQualifier(CSQLParserInfo* info, const wchar_t* name) {
  CTString result;
  if (Empty(name)) return result;
  // An alias of the FROM clause stays; a table named under a real alias is
  // written with that alias, whose table the server only knows by it.
  for (IInfoFrom* from = info->piEnumFichierFrom(1); from != nullptr; from = info->piEnumFichierFrom(0)) {
    try {
      const wchar_t* table = from->pszGetTableName();
      const wchar_t* alias = from->pszGetAlias();
      // An alias equal to its table's own name does not count as one, so such a table still goes
      // through the physical name lookup below.
      const bool aliased = !Empty(alias) && !SameName(alias, table);
      if (aliased && SameName(alias, name)) {
        result.Set(alias);
        return result;
      }
      // The loop goes on after a table match because a later entry may bear `name` as its alias,
      // and that match takes precedence. For FROM A B, C A, the name A first yields B, then the
      // second entry returns A.
      if (aliased && SameName(table, name)) result.Set(alias);
    } catch (...) {
      // The entry counts as not handled.
    }
  }
  if (!Empty(result.pszGet())) return result;
  result = info->pszGetPhysicalName(name);
  if (!Empty(result.pszGet())) return result;
  // This description must be released here, on the one path that obtains it, once its table name
  // has been used.
  IGVDataSourceDescription* source = info->piGetGVDataSourceDescription(name);
  if (source != nullptr) {
    const wchar_t* dbName = source->pszGetDBTableName();
    if (!Empty(dbName)) result.Set(dbName);
    source->nExternalRelease();
  }
  if (Empty(result.pszGet())) result.Set(name);
  return result;
}

// ---- The whole query ----

BOOL CGVCommand::bFormatCondition(CSQLParserInfo* info, CGVCommand* filter, int bOrderBy, int mode) {
  // In this mode the block below adds no elements for the select list, FROM, joins, WHERE, GROUP
  // BY or HAVING, so their text reaches the output by plain copying. Only ORDER BY and the host's
  // clause table are still treated.
  m_bUncorrected = (mode == 1 || (mode & 0x4) != 0) ? 1 : 0;
  m_nBindDefineFlags = 3;
  _SetSQLParserInfo(info);
  if (info == nullptr) return FALSE;
  const wchar_t* query = info->pszGetRequete();
  const std::wstring text = query != nullptr ? query : L"";
  const wchar_t* T = text.c_str();
  const unsigned long L = static_cast<unsigned long>(text.size());
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  IInfoQuery* structure = host->piGetQuery();
  const bool mergeFilter = filter != nullptr && !filter->bIsEmpty();

  // Each element marks where a clause or entry to rewrite lies in the text. They are gathered in
  // whatever order the host gives them and sorted afterwards, because the position P can only move
  // forward.
  std::vector<CGVSqlElt> elements;
  auto add = [&](CGVSqlElt::eSQLELT kind, uint64_t start, uint64_t end) {
    CGVSqlElt element;
    element.eKind = kind;
    element.nStart = start;
    element.nEnd = end;
    elements.push_back(element);
  };
  if (!m_bUncorrected) {
    const int kind = host->eGetQueryKind();
    if (kind == SQLQUERY_INSERT) {
      // One element from the first entry is enough: _bFormatINSERTUPDATEList goes through all the
      // insertions itself. The same holds for UPDATE and for the select list below.
      IInfoInsertion* first = info->piEnumRubriqueInsert(1);
      if (first != nullptr) {
        IExpOpExpression* target = first->piGetTarget();
        IExpOpExpression* value = first->piGetValue();
        STSQLTextPosition targetAt{0, 0};
        if (target != nullptr) {
          targetAt = target->stGetTokenPosition();
          add(CGVSqlElt::SQLELT_SELECT, targetAt.nStart, targetAt.nEnd);
          target->nRelease();
        }
        if (value != nullptr) {
          const STSQLTextPosition at = PositionOf(value);
          add(CGVSqlElt::SQLELT_INSERTUPDATE, at.nStart, at.nEnd);
          value->nRelease();
        } else {
          // Without a value there is no text position for the value step, so it is given a start
          // one past the target's, which keeps it distinct from the SELECT element made from the
          // same target.
          add(CGVSqlElt::SQLELT_INSERTUPDATE, targetAt.nStart + 1, targetAt.nEnd);
        }
      }
    } else if (kind == SQLQUERY_UPDATE) {
      IInfoAffectation* first = info->piEnumRubriqueUpdate(1);
      IExpOpExpression* target = first != nullptr ? first->piGetTarget() : nullptr;
      if (target != nullptr) {
        const STSQLTextPosition at = target->stGetTokenPosition();
        add(CGVSqlElt::SQLELT_INSERTUPDATE, at.nStart, at.nEnd);
        target->nRelease();
      }
    } else if (info->nGetRubriqueOUTNbr() > 0) {
      const STSQLTextPosition at = info->piGetRubriqueOUT(0)->stGetPosition();
      add(CGVSqlElt::SQLELT_SELECT, at.nStart, at.nEnd);
    }
    // FROM entries and joins get one element each, since other clauses' text may lie between them.
    // The handler finds its entry again by comparing nStart, so the start stored here must be the
    // host's unchanged value.
    for (IInfoFrom* from = info->piEnumFichierFrom(1); from != nullptr; from = info->piEnumFichierFrom(0)) {
      const STSQLTextPosition at = from->stGetPosition();
      add(CGVSqlElt::SQLELT_FROM, at.nStart, at.nEnd);
    }
    IInfoJoinList* joins = structure != nullptr ? structure->piGetJoinList() : nullptr;
    if (joins != nullptr) {
      for (int i = 0; i < joins->nGetCount(); ++i) {
        IExpOpExpression* join = joins->piGetJoin(i);
        if (join == nullptr) continue;
        const STSQLTextPosition at = join->stGetPosition();
        add(CGVSqlElt::SQLELT_JOIN, at.nStart, at.nEnd);
        join->nRelease();
      }
      joins->nRelease();
    }
    if (host->nGetWhereStart() != 0) {
      // The whole clause is one element, whether or not a filter is merged; bAddTreeExpression
      // decides that from the same two conditions.
      add(CGVSqlElt::SQLELT_WHERE, host->nGetWhereStart(), host->nGetWhereEnd());
    } else if (mergeFilter) {
      // The query has no WHERE, so an empty range is placed where one would go: just before the
      // next clause present, or at the end of the text.
      const unsigned long at = _nGetClauseStart(info, CGVSqlElt::SQLELT_WHERE);
      add(CGVSqlElt::SQLELT_WHERE, at, at);
    }
    IInfoGroupe* group = info->piEnumRubriqueClauseGroupe(1);
    // A start of 0 is treated as no GROUP BY at all, since an entry cannot stand at the very start
    // of a query.
    if (group != nullptr && group->stGetPosition().nStart > 0) {
      // Both ends start from the first entry, so a single entry gives its own range; otherwise
      // `last` ends as the final entry enumerated.
      STSQLTextPosition first = group->stGetPosition(), last = first;
      for (IInfoGroupe* next = info->piEnumRubriqueClauseGroupe(0); next != nullptr;
           next = info->piEnumRubriqueClauseGroupe(0))
        last = next->stGetPosition();
      add(CGVSqlElt::SQLELT_GROUPBY, first.nStart, last.nEnd);
    }
    if (host->nGetHavingStart() > 0)
      add(CGVSqlElt::SQLELT_HAVING, host->nGetHavingStart(), host->nGetHavingEnd());
  }
  // This stands outside the block above because ORDER BY must be kept or dropped in either mode.
  // Testing L keeps L - 1 from wrapping round on an empty text.
  if (host->nGetOrderByStart() > 0 && L > 0) add(CGVSqlElt::SQLELT_ORDERBY, host->nGetOrderByStart(), L - 1);
  // The first value is enough to place the element, because _bAddClause goes through the entire
  // table in a single call.
  const CTabValParser* clauses = host->pclGetTabValParserClause();
  if (clauses != nullptr && clauses->nValues > 0)
    add(CGVSqlElt::SQLELT_CLAUSE, clauses->pValues[0].nPosition,
        clauses->pValues[0].nPosition + clauses->pValues[0].nLength);

  // The sort is stable, so elements that compare equal keep the order in which they were added
  // above.
  std::stable_sort(elements.begin(), elements.end(),
                   [](const CGVSqlElt& a, const CGVSqlElt& b) { return CGVSqlElt::pfnCmpELT(a, b) < 0; });
  unsigned long P = 0;
  // P is shared by all the steps: each one copies from P to what it rewrites and leaves P after
  // it. A failure ends the formatting at once, with the text written so far still in the command.
  for (const CGVSqlElt& element : elements) {
    if (!_bFormatElement(info, T, &P, element, filter, bOrderBy)) return FALSE;
  }
  // Whatever follows the last element, or the whole text when there are no elements, is still
  // uncopied here.
  if (P < L) {
    unsigned long end = L;
    // When the host gives an ORDER BY start, _bFormatORDERBY has already dropped the clause by
    // moving P to the end. This search covers a text for which no start is given, cutting it just
    // before the words.
    if (!bOrderBy && m_bUncorrected) {
      const wchar_t* found = wcsstr(T + P, L"ORDER BY");
      if (found == nullptr) found = wcsstr(T + P, L"order by");
      if (found != nullptr) end = static_cast<unsigned long>(found - T);
    }
    _CopyText(T, &P, end);
  }
  return TRUE;
}

// `T` and `P` are handed on so that every handler continues from where the previous one stopped.
// Only FROM and JOIN need the element's start, to find which entry is meant; the others work on a
// whole clause.
BOOL CGVCommand::_bFormatElement(CSQLParserInfo* info, const wchar_t* T, unsigned long* P,
                                 const CGVSqlElt& element, CGVCommand* filter, int bOrderBy) {
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  switch (element.eKind) {
    case CGVSqlElt::SQLELT_SELECT:
      return _bFormatSELECTList(info, T, P);
    case CGVSqlElt::SQLELT_FROM:
      return _bAddFromClause(info, T, P, static_cast<unsigned long>(element.nStart));
    case CGVSqlElt::SQLELT_WHERE:
      // The tree can be absent when the element was added only for the filter, in which case
      // bAddTreeExpression writes the WHERE keyword itself.
      return bAddTreeExpression(info, nullptr, T, nullptr, info->piGetWhereTreeNoRef(),
                                CGVSqlElt::SQLELT_WHERE, P, filter);
    case CGVSqlElt::SQLELT_GROUPBY:
      return _bFormatGROUPBY(info, T, P);
    case CGVSqlElt::SQLELT_HAVING:
      return bAddTreeExpression(info, nullptr, T, nullptr, info->piGetHavingTreeNoRef(),
                                CGVSqlElt::SQLELT_HAVING, P, nullptr);
    case CGVSqlElt::SQLELT_ORDERBY: {
      int unique = 0;
      // The directions are kept and no entry is left out for uniqueness, so the `unique` result
      // has no use here. With bOrderBy 0 the clause and everything after it are skipped.
      return _bFormatORDERBY(info, T, P, bOrderBy, 1, 0, 0, &unique);
    }
    case CGVSqlElt::SQLELT_CLAUSE: {
      // _bAddClause runs with a position of its own through to the end of T, so *P is moved to the
      // end afterwards and the closing copy in bFormatCondition adds nothing.
      const BOOL result = _bAddClause(host->pclGetTabValParserClause(), T, host, FALSE);
      *P = static_cast<unsigned long>(wcslen(T));
      return result;
    }
    case CGVSqlElt::SQLELT_JOIN:
      return _bAddJoinClause(info, T, P, static_cast<unsigned long>(element.nStart));
    case CGVSqlElt::SQLELT_INSERTUPDATE:
      return _bFormatINSERTUPDATEList(info, T, P);
    default:
      return TRUE;
  }
}

// ---- Clause positions ----

void CGVCommand::_bGetClausePos(unsigned long* start, unsigned long* stop, CSQLParserInfo* info, int kind) {
  *start = 0;
  *stop = 0;
  // The result is either the range of the clause asked for or, when the query lacks it, an empty
  // range where it could be inserted. All the clauses are located first, then the first one
  // present at or after `kind` decides.
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  const wchar_t* T = info->pszGetRequete();
  // With no text there is no length, so kNone serves as the end of the query.
  const unsigned long L = T != nullptr ? static_cast<unsigned long>(wcslen(T)) : kNone;
  unsigned long F = 0, lastFrom = 0;
  STSQLTextPosition firstFrom{0, 0};
  bool anyFrom = false;
  for (IInfoFrom* from = info->piEnumFichierFrom(1); from != nullptr; from = info->piEnumFichierFrom(0)) {
    const STSQLTextPosition at = from->stGetPosition();
    if (!anyFrom) firstFrom = at;
    anyFrom = true;
    lastFrom = static_cast<unsigned long>(at.nEnd);
  }
  if (lastFrom > 0) {
    // The host gives positions for the FROM entries but not for the keyword, so the keyword is
    // searched for from just before the first entry. If it is not found, the first entry's start
    // stands in for it.
    const long found = s_nGetClauseStart(m_pclCnx, T, L"FROM", static_cast<long>(firstFrom.nStart) - 1);
    F = found > 0 ? static_cast<unsigned long>(found) : static_cast<unsigned long>(firstFrom.nStart);
  } else {
    // Without entries this is 0, which marks FROM as absent in the table below.
    F = static_cast<unsigned long>(firstFrom.nStart);
  }
  unsigned long G = 0, G2 = 0;
  IInfoGroupe* group = info->piEnumRubriqueClauseGroupe(1);
  if (group != nullptr && group->stGetPosition().nStart != 0) {
    const long found =
        s_nGetClauseStart(m_pclCnx, T, L"GROUP", static_cast<long>(group->stGetPosition().nStart) - 1);
    // A GROUP keyword that is not found leaves G at 0, so the clause then counts as absent even
    // though it has entries.
    G = found > 0 ? static_cast<unsigned long>(found) : 0;
    G2 = static_cast<unsigned long>(group->stGetPosition().nEnd);
    for (IInfoGroupe* next = info->piEnumRubriqueClauseGroupe(0); next != nullptr;
         next = info->piEnumRubriqueClauseGroupe(0))
      G2 = static_cast<unsigned long>(next->stGetPosition().nEnd);
  }
  // The rows must stay in the order clauses have in a query, since the loop below takes the first
  // that fits. The numbers are compared with `kind`, which callers pass as CGVSqlElt values, so
  // they must agree with that enumeration.
  struct Clause {
    int number;
    unsigned long from, to;
    bool present;
  } const clauses[] = {
      {2, F, lastFrom, F > 0},
      {3, static_cast<unsigned long>(host->nGetWhereStart()),
       static_cast<unsigned long>(host->nGetWhereEnd()), host->nGetWhereStart() != 0},
      {4, G, G2, G != 0},
      {5, static_cast<unsigned long>(host->nGetHavingStart()),
       static_cast<unsigned long>(host->nGetHavingEnd()), host->nGetHavingStart() != 0},
      {6, static_cast<unsigned long>(host->nGetOrderByStart()), L, host->nGetOrderByStart() != 0},
  };
  for (const Clause& clause : clauses) {
    // Clauses before the one asked for are passed over. If none is left, both positions become the
    // end of the text.
    if (!clause.present || clause.number < kind) continue;
    // A later clause was reached, so the one wanted is absent and the place is the character
    // before that later clause. In L"SELECT a FROM t ORDER BY a", ORDER starts at 16, so WHERE is
    // placed at 15, the space after t. `from` is above 0 for a clause that is present, so the
    // subtraction cannot wrap.
    if (clause.number > kind) {
      *start = *stop = clause.from - 1;
    } else {
      *start = clause.from;
      *stop = clause.to;
    }
    return;
  }
  *start = *stop = L;
}

// For an absent clause the start and stop are the same insertion point, so callers that need to
// know whether it exists must ask the host.
unsigned long CGVCommand::_nGetClauseStart(CSQLParserInfo* info, int kind) {
  unsigned long start, stop;
  _bGetClausePos(&start, &stop, info, kind);
  return start;
}

unsigned long CGVCommand::_nGetClauseStop(CSQLParserInfo* info, int kind) {
  unsigned long start, stop;
  _bGetClausePos(&start, &stop, info, kind);
  return stop;
}

// ---- WHERE, HAVING, JOIN and the filter merge ----

BOOL CGVCommand::bAddTreeExpression(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                    IExpOpExpression* parent, IExpOpExpression* tree, int kind,
                                    unsigned long* P, CGVCommand* filter) {
  // L"WHERE a=1" merged with the filter b=2 becomes L"WHERE (a=1) AND (b=2)". Without a WHERE, the
  // keyword and the filter alone are inserted. For other kinds, or with no filter, only the tree
  // is converted.
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  const bool merge = kind == CGVSqlElt::SQLELT_WHERE && filter != nullptr && !filter->bIsEmpty();
  const bool hadWhere = merge && host->nGetWhereStart() != 0;
  if (merge) {
    if (hadWhere) {
      // Five is the length of WHERE, so the copy stops right after the keyword. The parenthesis
      // must be written before the condition is converted; without it, an OR in the host's
      // condition would bind more loosely than the AND added below.
      _CopyText(T, P, static_cast<unsigned long>(host->nGetWhereStart()) + 5);
      bComplete(L" (");
      // The condition follows the parenthesis directly.
      while (T[*P] != 0 && s_bEspaceSQL(T[*P])) ++*P;
    } else {
      // The text up to the insertion point is copied first, so that the new clause falls before
      // any GROUP BY, HAVING or ORDER BY.
      _CopyText(T, P, _nGetClauseStart(info, CGVSqlElt::SQLELT_WHERE));
      bComplete(L" WHERE ");
    }
  }
  // _bExpressionToSQL may fill this in. It is not needed after the call, but has to be released
  // whether or not the conversion succeeded.
  IGVItemDescription* description = nullptr;
  BOOL result = _bExpressionToSQL(info, info2, T, parent, tree, kind, P, &description, 0, 0);
  ReleaseDescription(&description);
  if (merge && result) {
    if (hadWhere) {
      // The conversion can stop before the end of the condition, so the rest, such as a closing
      // parenthesis, is copied before this one is closed. The stop is the clause's last character,
      // hence the + 1.
      _CopyText(T, P, _nGetClauseStop(info, CGVSqlElt::SQLELT_WHERE) + 1);
      bComplete(L") AND (");
      result = bAdd(filter, GV_ADDMODE_COPY);
      bComplete(L")");
    } else {
      result = bAdd(filter, GV_ADDMODE_COPY);
    }
    // The filter is joined by AND: its NULL selection too.
    if (!bCombineColumnValuesNullSelected(CColumnNullValueExcluded::kOperatorAnd, filter->m_pclNullSelection))
      result = FALSE;
  }
  return result;
}

BOOL CGVCommand::bFormatSubExpression(CSQLParserInfo* info, const wchar_t* T, IExpOpExpression* parent,
                                      IExpOpExpression* tree, int kind) {
  // A missing tree counts as success and writes nothing.
  if (tree == nullptr) return TRUE;
  const STSQLTextPosition at = PositionOf(tree);
  // P starts at the tree's own first character, so nothing before it in T is written, and the
  // final copy stops at its last one. Only this part of the text reaches the output.
  unsigned long P = static_cast<unsigned long>(at.nStart);
  if (!bAddTreeExpression(info, nullptr, T, parent, tree, kind, &P, nullptr)) return FALSE;
  _CopyText(T, &P, static_cast<unsigned long>(at.nEnd) + 1);
  return TRUE;
}

BOOL CGVCommand::bAddFilterExpression(CSQLParserInfo* info) {
  if (info == nullptr) return FALSE;
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  if (host == nullptr) return FALSE;
  // The tree's positions refer to the filter's own text, not to a query's, so this text must be
  // the one passed on with them.
  const wchar_t* filterText = host->pszGetFilterText();
  const std::wstring text = filterText != nullptr ? filterText : L"";
  CSQLParserInfo* main = info;
  CSQLParserInfo* second = nullptr;
  CSQLParserInfo* query = info->pclGetQueryParserInfoNoRef();
  // When the filter belongs to a query, names are resolved through the query's information first,
  // and the filter's own goes along as the second.
  if (query != nullptr) {
    main = query;
    second = info;
  }
  unsigned long P = 0;
  if (!bAddTreeExpression(main, second, text.c_str(), nullptr, info->piGetWhereTreeNoRef(),
                          CGVSqlElt::SQLELT_WHERE, &P, nullptr))
    return FALSE;
  // The conversion stops after the last thing it rewrote, so what remains of the filter is copied
  // here.
  _CopyText(text.c_str(), &P, static_cast<unsigned long>(text.size()));
  return TRUE;
}

BOOL CGVCommand::_bAddJoinClause(CSQLParserInfo* info, const wchar_t* T, unsigned long* P,
                                 unsigned long start) {
  IInfoQuery* structure = info->piGetParserInformationNoRef()->piGetQuery();
  IInfoJoinList* joins = structure != nullptr ? structure->piGetJoinList() : nullptr;
  if (joins == nullptr) return TRUE;
  BOOL result = TRUE;
  // The join is recognised by the start position stored in its element. If none matches, nothing
  // is written and the result is TRUE; the text is then copied by a later step.
  for (int i = 0; i < joins->nGetCount(); ++i) {
    IExpOpExpression* join = joins->piGetJoin(i);
    if (join == nullptr) continue;
    const bool found = join->stGetPosition().nStart == start;
    if (found)
      result = bAddTreeExpression(info, nullptr, T, nullptr, join, CGVSqlElt::SQLELT_JOIN, P, nullptr);
    // Each join obtained from the list is released, whether it matched or not, and this has to
    // happen before the break.
    join->nRelease();
    if (found) break;
  }
  joins->nRelease();
  return result;
}

// ---- Select list ----

void CGVCommand::_bFormatAlias(unsigned long* P, const wchar_t* T) {
  // Called with *P just after a column. If white space and AS follow, the alias is rewritten in
  // the form the connection wants; otherwise *P does not move and the text is left for the next
  // copy. For L"a AS [my b]" with *P at 1, the bracket is at 5, the name is the 4 characters from
  // 6, and *P ends at 11.
  const unsigned long length = static_cast<unsigned long>(wcslen(T));
  unsigned long i = *P;
  if (i >= length || !s_bEspaceSQL(T[i])) return;
  while (i < length && s_bEspaceSQL(T[i])) ++i;
  if (!WordAt(T, length, i, L"AS")) return;
  CTString name;
  unsigned long start, end;
  // i + 2 steps over AS. `start` and `end` are both positions of characters in the name, `end`
  // being its last one.
  if (!s_bGetItemNameAndPos(&name, &start, &end, T, i + 2) || start == kNone) {
    // The name may end the text.
    unsigned long j = i + 2;
    while (j < length && s_bEspaceSQL(T[j])) ++j;
    unsigned long k = j;
    while (k < length && SQLIsWordChar(T[k])) ++k;
    // No word follows AS, so nothing is changed.
    if (k == j) return;
    name.Set(T + j, k - j);
    start = j;
    end = k - 1;
  }
  // The name found may stop at a space inside the quotes, so a quoted alias is read again up to
  // its closing quote. The quotes themselves are left out of `name`, since bFormatItemName puts
  // the name into its final form.
  if (T[start] == L'`' || T[start] == L'"' || T[start] == L'[') {
    // A quoted alias: its closing quote ends it.
    const wchar_t close = T[start] == L'[' ? L']' : T[start];
    unsigned long k = start + 1;
    while (k < length && T[k] != close) ++k;
    // Without a closing quote the end of the alias is unknown, and the text stays as the host
    // wrote it.
    if (k >= length) return;
    name.Set(T + start + 1, k - start - 1);
    end = k;
  }
  // This writes the white space and AS unchanged. The old name is then passed over by moving *P
  // beyond it.
  _CopyText(T, P, start);
  CTString formatted;
  m_pclCnx->bFormatItemName(m_pclError, name.pszGet(), &formatted);
  bComplete(formatted.pszGet());
  *P = end + 1;
}

BOOL CGVCommand::_bFormatSELECTList(CSQLParserInfo* info, const wchar_t* T, unsigned long* P) {
  // For an INSERT this method receives the target columns, so the flag tells _FormatRubriqueAlias
  // whether it is writing a SELECT.
  const bool select = m_eQueryType == GV_QUERYTYPE_SELECT;
  for (int i = 0; i < info->nGetRubriqueOUTNbr(); ++i) {
    IInfoRubrique* item = info->piGetRubriqueOUT(i);
    const STSQLTextPosition at = item->stGetPosition();
    if (item->nGetExpressionKind() != 0) {
      // At this point *P still stands after the previous column, so this handles that column's
      // alias, not the current one's. The last column's alias is handled after the loop.
      _bFormatAlias(P, T);
      IExpOpExpression* tree = item->piGetTree();
      // A computed column without a tree cannot be converted, so its text is left for the next
      // copy.
      if (tree == nullptr) continue;
      IGVItemDescription* description = nullptr;
      _CopyText(T, P, static_cast<unsigned long>(PositionOf(tree).nStart));
      // The column being converted is kept in a member for the duration of the conversion, and the
      // earlier value is put back afterwards, so that a conversion nested in another finds its own
      // column again.
      IInfoRubrique* previous = m_piComputedColumn;
      m_piComputedColumn = item;
      BOOL result =
          _bExpressionToSQL(info, nullptr, T, nullptr, tree, CGVSqlElt::SQLELT_SELECT, P, &description, 0, 0);
      m_piComputedColumn = previous;
      // Characters of the expression after the last rewritten part are copied, so that *P ends
      // right after it, where _bFormatAlias expects to find an AS.
      if (result) _CopyText(T, P, static_cast<unsigned long>(PositionOf(tree).nEnd) + 1);
      ReleaseDescription(&description);
      tree->nRelease();
      if (!result) return FALSE;
      continue;
    }
    // A column with both positions 0 has no text of its own in the query, as with those a star
    // stands for.
    if (at.nStart == 0 && at.nEnd == 0) continue;
    _bFormatAlias(P, T);
    _CopyText(T, P, static_cast<unsigned long>(at.nStart));
    CTString name;
    _FormatRubriqueAlias(info, item, &name, select, CGVSqlElt::SQLELT_SELECT);
    bComplete(name.pszGet());
    *P = static_cast<unsigned long>(at.nEnd) + 1;
  }
  _bFormatAlias(P, T);
  bool replaced = false;
  // *P is still 0 only if no column was rewritten and nothing was copied before. The star is
  // replaced only when it directly follows SELECT; L"SELECT DISTINCT *" stays as it is.
  if (bNeedToReplaceStar() && *P == 0) {
    std::vector<STSQLToken> tokens;
    SQLScanTokens(T, wcslen(T), &tokens);
    if (tokens.size() >= 2 && SQLTokensMatch(T, tokens, 0, L"SELECT", nullptr) &&
        tokens[1].eKind == SQLTOKEN_SYMBOL && T[tokens[1].nStart] == L'*') {
      _CopyText(T, P, static_cast<unsigned long>(tokens[1].nStart));
      *P = static_cast<unsigned long>(tokens[1].nStart) + 1;
      for (int i = 0; i < info->nGetRubriqueOUTNbr(); ++i) {
        CTString name;
        _FormatRubriqueAlias(info, info->piGetRubriqueOUT(i), &name, select, CGVSqlElt::SQLELT_SELECT);
        if (i > 0) bComplete(L",");
        bComplete(name.pszGet());
      }
      replaced = true;
    }
  }
  if (m_clAdditionalSelect.nGetLength() != 0) {
    // After a replaced star, *P already stands where the list ends, so there is nothing to copy
    // first.
    if (!replaced) {
      unsigned long end =
          static_cast<unsigned long>(info->piGetParserInformationNoRef()->nGetSelectListEnd());
      // An end of 1 would fall inside the SELECT keyword, so the place just after the first star
      // is used instead: for L"SELECT * FROM t" the star is at 7 and the end becomes 8.
      if (end == 1) {
        const wchar_t* star = wcschr(T, L'*');
        if (star != nullptr) end = static_cast<unsigned long>(star - T) + 1;
      }
      _CopyText(T, P, end);
    }
    bComplete(L",");
    bComplete(m_clAdditionalSelect.pszGetW());
  }
  return TRUE;
}

// ---- FROM ----

BOOL CGVCommand::_bAddFromClause(CSQLParserInfo* info, const wchar_t* T, unsigned long* P,
                                 unsigned long start) {
  if (T == nullptr || T[0] == 0) return TRUE;
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  BOOL result = TRUE;
  for (IInfoFrom* from = info->piEnumFichierFrom(1); from != nullptr; from = info->piEnumFichierFrom(0)) {
    // Each FROM entry has its own element, so only the entry that starts at the element's position
    // is handled.
    if (from->stGetPosition().nStart != start) continue;
    try {
      IGVDataSourceDescription* description = host->piGetFromDescription(from);
      // Without a description the table is not known here, and its name is left as the host wrote
      // it.
      if (description != nullptr) {
        const STSQLTextPosition at = from->stGetPosition();
        _CopyText(T, P, static_cast<unsigned long>(at.nStart));
        CTString name;
        _FormatTableClauseFROM(&name, info, from, description);
        bComplete(name.pszGet());
        *P = static_cast<unsigned long>(at.nEnd) + 1;
        const STSQLTextPosition aliasAt = from->stGetAliasPosition();
        // A start of 0 means the entry has no alias in the text. An alias that formats to nothing
        // is not replaced either; the host's own characters are copied later.
        if (aliasAt.nStart != 0) {
          CTString alias;
          _FormatTableAliasClauseFROM(&alias, from);
          if (!Empty(alias.pszGet())) {
            _CopyText(T, P, static_cast<unsigned long>(aliasAt.nStart));
            bComplete(alias.pszGet());
            *P = static_cast<unsigned long>(aliasAt.nEnd) + 1;
          }
        }
        description->nExternalRelease();
        // The lock is asked for only when reading with a SELECT, and its outcome becomes the
        // result of the clause.
        if (host->eGetQueryKind() == SQLQUERY_SELECT) result = bAddRecordLock();
      }
    } catch (...) {
      // The entry counts as not handled.
    }
    break;
  }
  return result;
}

// ---- GROUP BY ----

BOOL CGVCommand::_bFormatGROUPBY(CSQLParserInfo* info, const wchar_t* T, unsigned long* P) {
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  // The enumeration restarts with 1 and continues with 0, so another walk over the same entries
  // would disturb it. Collecting the entries first leaves the methods called in the second loop
  // free to enumerate.
  std::vector<IInfoGroupe*> entries;
  for (IInfoGroupe* entry = info->piEnumRubriqueClauseGroupe(1); entry != nullptr;
       entry = info->piEnumRubriqueClauseGroupe(0))
    entries.push_back(entry);
  for (IInfoGroupe* entry : entries) {
    const STSQLTextPosition at = entry->stGetPosition();
    _CopyText(T, P, static_cast<unsigned long>(at.nStart));
    const wchar_t* file = entry->pszGetNomFichier();
    const wchar_t* name = entry->pszGetNomRubrique();
    if (Empty(name)) name = entry->pszGetNomRubriqueAlias();
    IInfoRubrique* output = nullptr;
    try {
      // The name may be an alias from the select list. A failed lookup is treated like a name that
      // is not an output column.
      output = CSQLParserInfo::g_piGetInfoRubriqueFromAlias(host, file != nullptr ? file : L"", name);
    } catch (...) {
      output = nullptr;
    }
    CTString text;
    // The alias of a computed column is replaced by its expression, in parentheses, so that the
    // clause does not depend on the server accepting an alias in GROUP BY.
    if (output != nullptr && output->nGetExpressionKind() == 1) {
      CTString expression;
      if (bFormatExpressionColonneCalculee(info, output, nullptr, CGVSqlElt::SQLELT_GROUPBY, &expression,
                                           nGetOriginalLength() + 1))
        text.Set(L"(", expression.pszGet(), L")", nullptr);
    } else if (output != nullptr) {
      _FormatRubriqueAlias(info, output, &text, TRUE, CGVSqlElt::SQLELT_GROUPBY);
    } else {
      // A column that is not in the select list gets its table's qualifier, so that it matches the
      // name or alias the FROM clause uses.
      CTString qualifier = _GetQualifier(info, file);
      FormatExpressionItemName(&text, CGVSqlElt::SQLELT_GROUPBY, -1, nullptr, nullptr, qualifier.pszGet(),
                               name);
    }
    bComplete(text.pszGet());
    *P = static_cast<unsigned long>(at.nEnd) + 1;
  }
  return TRUE;
}

// ---- ORDER BY ----

BOOL CGVCommand::_bAddItemInORDERBY(CSQLParserInfo* info, int index, int bOwnText, int* bUnique) {
  *bUnique = 0;
  // *bUnique tells the caller that this column alone decides the order of the rows. It stays 0 for
  // computed columns, for which nothing is known about duplicates.
  IInfoRubrique* output = info->piGetRubriqueOUT(index);
  if (output == nullptr) return TRUE;
  const int kind = output->nGetExpressionKind();
  // These columns are named by their place in the select list, which SQL counts from 1: index 0 is
  // written as 1.
  if (kind == 1 || kind == 2) {
    bCompleteWithNumber(index + 1);
    return TRUE;
  }
  if (kind != 0) return TRUE;
  if (bOwnText) {
    bComplete(output->pszGetOrderByText());
  } else {
    CTString name;
    _FormatRubriqueAlias(info, output, &name, TRUE, CGVSqlElt::SQLELT_ORDERBY);
    bComplete(name.pszGet());
  }
  // A unique column that can be NULL may hold several NULL rows, so it counts only if the
  // command's conditions rule NULL out for it.
  if (info->bRubriqueUniqueNotNull(output)) {
    *bUnique = 1;
  } else if (info->bRubriqueUnique(output) && m_pclNullSelection != nullptr &&
             !m_pclNullSelection->bColumnValuesNullSelected(output->pszGetItemName())) {
    *bUnique = 1;
  }
  return TRUE;
}

BOOL CGVCommand::_bFormatORDERBY(CSQLParserInfo* info, const wchar_t* T, unsigned long* P, int bWriteClause,
                                 int bKeep, int bOwnText, int bStopAtUnique, int* bUniqueFound) {
  *bUniqueFound = 0;
  const unsigned long length = static_cast<unsigned long>(wcslen(T));
  // Without parser information the entries are unknown, so the rest of the text goes out
  // unchanged.
  if (info == nullptr) {
    _CopyText(T, P, length);
    return TRUE;
  }
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  // The text before the clause is kept, while the clause and all that follows are skipped by
  // moving *P to the end. bFormatEndOfQuery can write what followed it later.
  if (!bWriteClause) {
    _CopyText(T, P, static_cast<unsigned long>(host->nGetOrderByStart()));
    *P = length;
    return TRUE;
  }
  // The connection may limit how many sort expressions are written; without one, the largest int
  // means no limit.
  const int maximum = m_pclCnx != nullptr ? m_pclCnx->nGetOrderByMaxExpressionNbr() : 2147483647;
  std::vector<STSQLToken> tokens;
  SQLScanTokens(T, length, &tokens);
  std::vector<IInfoOrderBy*> entries;
  for (IInfoOrderBy* entry = info->piEnumRubriqueClauseOrder(1); entry != nullptr;
       entry = info->piEnumRubriqueClauseOrder(0))
    entries.push_back(entry);
  for (size_t n = 0; n < entries.size() && static_cast<int>(n) < maximum; ++n) {
    IInfoOrderBy* entry = entries[n];
    const STSQLTextPosition at = entry->stGetPosition();
    _CopyText(T, P, static_cast<unsigned long>(at.nStart));
    const int index = entry->nGetOutputIndex();
    int unique = 0;
    // An entry that is not an output column has an index below 0, and its own text is copied
    // instead.
    if (index >= 0 && info->piGetRubriqueOUT(index) != nullptr) {
      _bAddItemInORDERBY(info, index, bOwnText, &unique);
      *P = static_cast<unsigned long>(at.nEnd) + 1;
    } else {
      _CopyText(T, P, static_cast<unsigned long>(at.nEnd) + 1);
    }
    // The direction: kept, or reversed for a backward browse (no word is
    // ascending).
    unsigned long j = 0, after = 0;
    // Searched from just after the entry, so `j` is the next token's start and `after` the end of
    // the direction word. Tokens are used so that comments in between are skipped.
    const Direction direction = DirectionFrom(T, length, tokens, *P, &j, &after);
    const bool ascending = direction == Direction::kAscending;
    if (direction != Direction::kNone) {
      if (bKeep) {
        _CopyText(T, P, after);
      } else {
        // The new direction takes the place of the old one, white space included: L"a DESC, b ASC"
        // becomes L"a ASC, b DESC".
        bComplete(ascending ? L" DESC" : L" ASC");
        *P = after;
      }
    } else if (j >= length || T[j] == L',' || n + 1 == entries.size()) {
      if (bKeep) {
        _CopyText(T, P, j);
      } else {
        bComplete(L" DESC");
      }
    }
    // Once a column that is unique and not NULL has been written, no two rows can tie on the
    // entries so far, so later entries could not change the order.
    if (unique && bStopAtUnique) {
      *bUniqueFound = 1;
      break;
    }
  }
  return TRUE;
}

BOOL CGVCommand::bFormatORDERBY(int bOwnText, int bKeep) {
  if (m_pclParserInfo == nullptr) return TRUE;
  ISQLParserInformation* host = m_pclParserInfo->piGetParserInformationNoRef();
  const wchar_t* query = m_pclParserInfo->pszGetRequete();
  if (host == nullptr || query == nullptr || host->nGetOrderByStart() == 0) return TRUE;
  const std::wstring text = query;
  // Starting at the clause's own position writes the ORDER BY words but nothing of the query
  // before them. What follows the last entry is not written either; bFormatEndOfQuery adds that.
  unsigned long P = static_cast<unsigned long>(host->nGetOrderByStart());
  int unique = 0;
  // Here the entries stop at the first unique column. bKeep 0 reverses every direction written,
  // for browsing backward.
  return _bFormatORDERBY(m_pclParserInfo, text.c_str(), &P, 1, bKeep, bOwnText, 1, &unique);
}

// ---- INSERT and UPDATE ----

BOOL CGVCommand::_bFormatINSERTUPDATEList(CSQLParserInfo* info, const wchar_t* T, unsigned long* P) {
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  BOOL result = TRUE;
  if (host->eGetQueryKind() == SQLQUERY_INSERT) {
    std::vector<IInfoInsertion*> entries;
    for (IInfoInsertion* entry = info->piEnumRubriqueInsert(1); entry != nullptr;
         entry = info->piEnumRubriqueInsert(0))
      entries.push_back(entry);
    for (IInfoInsertion* entry : entries) {
      IExpOpExpression* value = entry->piGetValue();
      // An insertion without a value has nothing to convert. The check comes before the target is
      // fetched, so there is nothing to release.
      if (value == nullptr) continue;
      IExpOpExpression* target = entry->piGetTarget();
      IGVItemDescription* description = nullptr;
      if (target != nullptr) {
        // The target is formatted only to obtain its description, which tells the conversion what
        // column the value goes into. The name produced is discarded.
        CTString ignored;
        _bFormatExpressionItemName(info, nullptr, nullptr, target, CGVSqlElt::SQLELT_INSERTUPDATE, &ignored,
                                   &description, nGetOriginalLength());
        target->nRelease();
      }
      _CopyText(T, P, static_cast<unsigned long>(PositionOf(value).nStart));
      result = _bExpressionToSQL(info, nullptr, T, nullptr, value, CGVSqlElt::SQLELT_INSERTUPDATE, P,
                                 &description, 0, 0);
      if (result) _CopyText(T, P, static_cast<unsigned long>(PositionOf(value).nEnd) + 1);
      ReleaseDescription(&description);
      value->nRelease();
      // Stops after the releases above, so that a failed conversion keeps no reference to the
      // value or the description.
      if (!result) break;
    }
    return result;
  }
  std::vector<IInfoAffectation*> entries;
  for (IInfoAffectation* entry = info->piEnumRubriqueUpdate(1); entry != nullptr;
       entry = info->piEnumRubriqueUpdate(0))
    entries.push_back(entry);
  for (IInfoAffectation* entry : entries) {
    IExpOpExpression* target = entry->piGetTarget();
    IExpOpExpression* value = entry->piGetValue();
    IGVItemDescription* description = nullptr;
    if (target != nullptr) {
      // Unlike in an INSERT, the target is rewritten in place, since it stands in the text right
      // before its value. The description it yields is then used to convert that value.
      result = _bDoExpressionColonne(info, nullptr, T, nullptr, target, CGVSqlElt::SQLELT_INSERTUPDATE, P,
                                     &description);
      target->nRelease();
    }
    // After a failed target the value is not converted, but it is still released below before the
    // loop ends.
    if (result && value != nullptr) {
      _CopyText(T, P, static_cast<unsigned long>(PositionOf(value).nStart));
      result = _bExpressionToSQL(info, nullptr, T, nullptr, value, CGVSqlElt::SQLELT_INSERTUPDATE, P,
                                 &description, 0, 0);
      if (result) _CopyText(T, P, static_cast<unsigned long>(PositionOf(value).nEnd) + 1);
    }
    ReleaseDescription(&description);
    if (value != nullptr) value->nRelease();
    if (!result) break;
  }
  return result;
}

// ---- The host's clause table ----

BOOL CGVCommand::_bAddClause(const CTabValParser* table, const wchar_t* T, ISQLParserInformation* host,
                             BOOL bWhere) {
  if (T == nullptr || T[0] == 0) return TRUE;
  const unsigned long length = static_cast<unsigned long>(wcslen(T));
  // A position local to this call: the table's positions count from the start of T, and the whole
  // of T is written.
  unsigned long P = 0;
  BOOL result = TRUE;
  uint32_t value = 0, item = 0;
  const uint32_t values = table != nullptr ? table->nValues : 0;
  const uint32_t items = table != nullptr ? table->nItems : 0;
  // The values and the items are two lists, each taken to be in order of position. They are merged
  // as in a merge sort, so that replacements are made from left to right; at equal positions the
  // value goes first.
  while (result && (value < values || item < items)) {
    const bool takeValue =
        value < values && (item >= items || table->pValues[value].nPosition <= table->pItems[item].nPosition);
    if (takeValue) {
      const STTabValParserValue& entry = table->pValues[value++];
      // An entry that starts before P lies in text already replaced by an earlier one, so it is
      // passed over.
      if (entry.nPosition < P) continue;
      _CopyText(T, &P, static_cast<unsigned long>(entry.nPosition));
      result =
          bAddParameter(entry.pValue, static_cast<eOPEXPRESSION>(-1), 0, nullptr, 0, CGVParameter::PARAM_IN);
      if (!result) break;
      // bAddParameter has just appended this parameter, so it is the last in the table. That is
      // why the result is tested first.
      CGVParameter* parameter = m_tabParameters.tGetAt(m_tabParameters.nGetNbElement() - 1);
      parameter->SetHostFileOptions(entry.nOptions);
      parameter->SetPosition(nGetOriginalLength());
      // Here an entry has a length, so position plus length is already one past its end and needs
      // no + 1.
      P = static_cast<unsigned long>(entry.nPosition + entry.nLength);
      continue;
    }
    const STTabValParserItem& entry = table->pItems[item++];
    if (entry.nPosition < P) continue;
    _CopyText(T, &P, static_cast<unsigned long>(entry.nPosition));
    CTString name;
    // In a condition the name may be an alias of an output column, so it is traced back to the
    // real item before it is formatted. Otherwise the table and item names are used as the entry
    // gives them.
    if (bWhere) {
      const wchar_t* tableName = entry.pszTable;
      const wchar_t* itemName = entry.pszItem;
      IInfoRubrique* output = nullptr;
      try {
        output = CSQLParserInfo::g_piGetInfoRubriqueFromAlias(host, tableName != nullptr ? tableName : L"",
                                                              itemName);
      } catch (...) {
        output = nullptr;
      }
      // Only a plain column has a table and an item to put in place of the alias; a computed one
      // keeps the names of the entry.
      if (output != nullptr && output->nGetExpressionKind() == 0) {
        tableName = output->pszGetTableName();
        itemName = output->pszGetItemName();
      }
      IGVItemDescription* description = nullptr;
      try {
        description = host->piGetTableItemDescription(tableName != nullptr ? tableName : L"", itemName);
      } catch (...) {
        description = nullptr;
      }
      if (description != nullptr) {
        // The table of an unqualified item is the one the host resolves
        // it to.
        CTString dbTable;
        IGVDataSourceDescription* source = nullptr;
        try {
          source = host->piGetTableDescription(tableName != nullptr ? tableName : L"");
        } catch (...) {
          source = nullptr;
        }
        if (source != nullptr) {
          dbTable.Set(source->pszGetDBTableName());
          source->nExternalRelease();
        }
        // If the description gives no database name, the name the host uses for the table is the
        // fallback; with neither, the qualifier stays empty.
        if (Empty(dbTable.pszGet()) && !Empty(tableName)) dbTable.Set(tableName);
        _FormatItemNameInWHEREClause(&name, description, dbTable.pszGet(), description->pszGetName(), -1);
        description->nExternalRelease();
      } else {
        // An item the host cannot describe is written exactly as it stands in the text.
        name.Set(T + entry.nPosition, static_cast<unsigned long>(entry.nLength));
      }
    } else {
      FormatExpressionItemName(&name, 0, -1, nullptr, nullptr, entry.pszTable, entry.pszItem);
    }
    bComplete(name.pszGet());
    P = static_cast<unsigned long>(entry.nPosition + entry.nLength);
  }
  // The rest of the text is written even after a failed parameter; the caller learns of the
  // failure from the result alone.
  _CopyText(T, &P, length);
  return result;
}

BOOL CGVCommand::bComplete(ISQLParserInformation* info) {
  if (info == nullptr) return FALSE;
  const wchar_t* text = info->pszGetQueryText();
  // A query's text takes precedence over a filter's. With neither, the text is empty, and
  // _bAddClause succeeds without writing anything.
  if (text == nullptr) text = info->pszGetFilterText();
  const std::wstring copy = text != nullptr ? text : L"";
  return _bAddClause(info->pclGetTabValParser(), copy.c_str(), info, TRUE);
}

BOOL CGVCommand::bFormatEndOfQuery() {
  // What follows the query's last clause (its ORDER BY, dropped by
  // bFormatCondition and written again by the statement): a LIMIT, a
  // FOR UPDATE.
  if (m_pclParserInfo == nullptr || m_bUncorrected) return TRUE;
  ISQLParserInformation* host = m_pclParserInfo->piGetParserInformationNoRef();
  const wchar_t* query = m_pclParserInfo->pszGetRequete();
  if (host == nullptr || query == nullptr || host->nGetOrderByStart() == 0) return TRUE;
  const std::wstring text = query;
  const unsigned long length = static_cast<unsigned long>(text.size());
  unsigned long end = 0;
  for (IInfoOrderBy* entry = m_pclParserInfo->piEnumRubriqueClauseOrder(1); entry != nullptr;
       entry = m_pclParserInfo->piEnumRubriqueClauseOrder(0))
    end = std::max(end, static_cast<unsigned long>(entry->stGetPosition().nEnd) + 1);
  if (end == 0) return TRUE;
  std::vector<STSQLToken> tokens;
  SQLScanTokens(text.c_str(), length, &tokens);
  unsigned long next = 0, after = 0;
  // The direction word belongs to the clause that was dropped, so it is passed over too. For
  // L"ORDER BY a DESC LIMIT 5", `end` goes from 10 to 15 and L" LIMIT 5" is written, with its
  // leading space.
  if (DirectionFrom(text.c_str(), length, tokens, end, &next, &after) != Direction::kNone) end = after;
  if (end < length) bComplete(text.c_str() + end, length - end);
  return TRUE;
}
