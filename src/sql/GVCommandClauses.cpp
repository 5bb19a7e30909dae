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
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVSqlElt.h"
#include "sql/SQLParserInfo.h"
#include "sql/SQLTextScanner.h"
#include "sql/escapement.h"

namespace {

constexpr int kCommandClass = 10;
constexpr int kSiteSelfReference = 1;
constexpr int kSiteUnsupported = 7;
constexpr int kSiteOuterJoin = 8;
constexpr unsigned kUserErrorSelfReference = 32;
constexpr unsigned kUserErrorUnsupported = 48;
constexpr unsigned long kNone = static_cast<unsigned long>(-1);

// Same name for the host: case and accents ignored.
bool SameName(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  return STR_nCompareW(a, b, 3) == 0;
}

bool Empty(const wchar_t* text) { return text == nullptr || text[0] == 0; }

bool IsDateItem(int type) { return type == 10 || type == 14 || type == 24; }
bool IsTextItem(int type) { return type == 2 || type == 15 || type == 29 || type == 30; }
bool IsTextOrDateValue(unsigned type) {
  return (type >= 16 && type <= 25) || type == 81 || type == 110 || type == 128 || type == 129 || type == 134;
}
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Releases an item description the host handed out.
void ReleaseDescription(IGVItemDescription** description) {
  if (*description != nullptr) (*description)->nExternalRelease();
  *description = nullptr;
}

// An expression's place: the whole expression, else its own token.
STSQLTextPosition PositionOf(IExpOpExpression* e) {
  const int kind = e->eGetKind();
  if (kind != 1 && kind != 3) {
    const STSQLTextPosition whole = e->stGetPosition();
    if (whole.nStart != 0 || whole.nEnd != 0) return whole;
  }
  return e->stGetTokenPosition();
}

bool IsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'_' || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c > 127;
}

// Whether `word` (any case) stands at `at` as a whole word.
bool WordAt(const wchar_t* text, unsigned long length, unsigned long at, const wchar_t* word) {
  const size_t n = wcslen(word);
  if (at + n > length) return false;
  for (size_t i = 0; i < n; ++i)
    if (SQLAsciiUpper(text[at + i]) != SQLAsciiUpper(word[i])) return false;
  return at + n == length || !IsWordChar(text[at + n]);
}

}  // namespace

// ---- Text ----

void CGVCommand::_CopyText(const wchar_t* text, unsigned long* position, unsigned long upTo) {
  if (text == nullptr) return;
  const unsigned long length = static_cast<unsigned long>(wcslen(text));
  if (upTo > length) upTo = length;
  if (upTo > *position) bComplete(text + *position, upTo - *position);
  if (upTo > *position) *position = upTo;
}

CTString CGVCommand::_GetQualifier(CSQLParserInfo* info, const wchar_t* name) {
  CTString result;
  if (Empty(name)) return result;
  // An alias of the FROM clause stays; a table named under a real alias is
  // written with that alias, whose table the server only knows by it.
  for (IInfoFrom* from = info->piEnumFichierFrom(1); from != nullptr; from = info->piEnumFichierFrom(0)) {
    try {
      const wchar_t* table = from->pszGetTableName();
      const wchar_t* alias = from->pszGetAlias();
      const bool aliased = !Empty(alias) && !SameName(alias, table);
      if (aliased && SameName(alias, name)) {
        result.Set(alias);
        return result;
      }
      if (aliased && SameName(table, name)) result.Set(alias);
    } catch (...) {
      // The entry counts as not handled.
    }
  }
  if (!Empty(result.pszGet())) return result;
  result = info->pszGetPhysicalName(name);
  if (!Empty(result.pszGet())) return result;
  IGVDataSourceDescription* source = info->piGetGVDataSourceDescription(name);
  if (source != nullptr) {
    const wchar_t* dbName = source->pszGetDBTableName();
    if (!Empty(dbName)) result.Set(dbName);
    source->nExternalRelease();
  }
  if (Empty(result.pszGet())) result.Set(name);
  return result;
}

// ---- Hooks ----

BOOL CGVCommand::_bFormatAndConvertItemInClause(CTString* out, const wchar_t* table, const wchar_t* item,
                                                IGVItemDescription* description) {
  CTString name, formatted;
  if (!Empty(table)) {
    m_pclCnx->bFormatTableName(m_pclError, table, &formatted);
    name.Set(formatted.pszGet(), L".", nullptr, nullptr);
  }
  m_pclCnx->bFormatItemName(m_pclError, item, &formatted);
  name.Set(name.pszGet() != nullptr ? name.pszGet() : L"", formatted.pszGet(), nullptr, nullptr);
  CTStringConcatAW converted(CTStringConcatAW::kWideMode, -1, 256);
  m_pclCnx->bConvertExpressionToString(m_pclError, &converted, name.pszGet(), description, nullptr);
  out->Set(converted.pszGetW());
  return TRUE;
}

int CGVCommand::eGetFormatExpressionColonne(int kind, int itemType, int op, IExpOpExpression*) {
  if (op == OPEXP_IS_NULL || (itemType != 11 && itemType != 14 && itemType != 24)) return 0;
  const bool noTime = m_pclCnx == nullptr || !m_pclCnx->bSupportItemTime();
  if (itemType == 11 && noTime && kind >= 3 && kind <= 6) return 2;
  if (InRange(op, 15, 21) || op == OPEXP_LIKE || InRange(op, 42, 46) || InRange(op, 50, 57)) return 2;
  if (itemType == 11 && noTime && (InRange(op, 9, 14) || op == 22 || op == 23)) return 2;
  return 0;
}

void CGVCommand::FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                          IGVItemDescription* description, const wchar_t* table,
                                          const wchar_t* item) {
  if (description != nullptr &&
      eGetFormatExpressionColonne(kind, description->eGVGetItemType(), op, expression) == 2) {
    _bFormatAndConvertItemInClause(out, table, item, description);
    return;
  }
  CTString formattedTable, formattedItem;
  m_pclCnx->bFormatItemName(m_pclError, item, &formattedItem);
  if (Empty(table)) {
    out->Set(formattedItem.pszGet());
    return;
  }
  m_pclCnx->bFormatTableName(m_pclError, table, &formattedTable);
  out->Set(formattedTable.pszGet(), L".", formattedItem.pszGet(), nullptr);
}

void CGVCommand::_FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                           IGVItemDescription* description, const wchar_t* table,
                                           const wchar_t* item) {
  FormatExpressionItemName(out, kind, op, expression, description, table, item);
}

void CGVCommand::_FormatItemNameInWHEREClause(CTString* out, IGVItemDescription* description,
                                              const wchar_t* table, const wchar_t* item, int op) {
  FormatExpressionItemName(out, 3, op, nullptr, description, table, item);
}

void CGVCommand::_FormatRubriqueAlias(CSQLParserInfo* info, IInfoRubrique* item, CTString* out,
                                      BOOL withTable, int) {
  const bool computed = item->nGetExpressionKind() != 0;
  CTString formatted;
  if (withTable && !computed) {
    CTString table = _GetQualifier(info, item->pszGetTableAlias());
    const wchar_t* name = item->pszGetItemName();
    IGVItemDescription* description = info->piGetItemDescription(item);
    if (description != nullptr && !Empty(description->pszGetName())) name = description->pszGetName();
    FormatExpressionItemName(out, 1, -1, nullptr, nullptr, table.pszGet(), name);
    if (description != nullptr) description->nExternalRelease();
    return;
  }
  m_pclCnx->bFormatItemName(m_pclError, computed ? item->pszGetOutputName() : item->pszGetItemName(),
                            &formatted);
  out->Set(formatted.pszGet());
}

void CGVCommand::_FormatTableClauseFROM(CTString* out, CSQLParserInfo* info, IInfoFrom* from,
                                        IGVDataSourceDescription* description) {
  CTString name = info->pszGetPhysicalName(from->pszGetTableName());
  if (Empty(name.pszGet()) && description != nullptr) name.Set(description->pszGetDBTableName());
  if (Empty(name.pszGet())) name.Set(from->pszGetTableName());
  m_pclCnx->bFormatTableName(m_pclError, name.pszGet(), out);
}

void CGVCommand::_FormatTableAliasClauseFROM(CTString* out, IInfoFrom* from) {
  m_pclCnx->bFormatTableName(m_pclError, from->pszGetAlias(), out);
}

BOOL CGVCommand::_bShouldAddParameter(int kind) {
  if (!m_bAddParameters) return FALSE;
  return !(kind == CGVSqlElt::SQLELT_SELECT && (m_nFormatOptions & 2) && m_eQueryType == GV_QUERYTYPE_SELECT);
}

BOOL CGVCommand::_FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent,
                                          IGVItemDescription* description, int itemType,
                                          CGVConvertVariant* value) {
  return FormatExpressionLiteral(kind, op, parent, description, itemType, value);
}

BOOL CGVCommand::FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent,
                                         IGVItemDescription* description, int itemType,
                                         CGVConvertVariant* value) {
  if (itemType == 0 && description != nullptr) {
    const int own = description->eGVGetItemType();
    const int converted = eGetFormatExpressionColonne(kind, own, op, parent);
    itemType = converted != 0 ? converted : own;
  }
  if (itemType == 0 || value == nullptr) return TRUE;
  CAny any;
  if (!value->bGetValue(&any)) return FALSE;
  if (any.bIsNull() || any.nGetTypeCode() == 0) return TRUE;
  const unsigned hostType = any.nGetTypeCode();
  if ((op == OPEXP_EQUAL || op == OPEXP_DIFFERENT) && IsTextOrDateValue(hostType) && description != nullptr) {
    // A partial date or time stands for its first instant.
    CAny copy(any);
    const wchar_t* text = nullptr;
    copy.__nCastToString(&text, nullptr);
    const size_t length = text != nullptr ? wcslen(text) : 0;
    const int own = description->eGVGetItemType();
    const int logical = description->nGetLogicalSize(0);
    CXTime time;
    CTString completed;
    if (length > 0 && (own == 10 || own == 14) && static_cast<int>(length) < logical &&
        time.bSetKSDateTimeMin(text, 0)) {
      time.GetKSDate(completed);
    } else if (length > 0 && own == 11 && static_cast<int>(length) < logical && time.bSetKSTimeMin(text, 0)) {
      time.GetKSTimeHHMMSSCCm(completed);
    } else if (length > 0 && own == 24 && length <= 16 && time.bSetKSDateTimeMin(text, 0)) {
      time.GetKSTimeAAAAMMJJHHMMSSCCm(completed);
    }
    if (!Empty(completed.pszGet())) {
      any.__SetType(KSTYPE_PSTRW, 0);
      any.m_clIntern.SetValue(completed.pszGet());
      value->InitTypeVariantAny(KSTYPE_PSTRW, 0);
      value->bSetValue(&any);
    }
  }
  if (m_pclCnx == nullptr) return TRUE;
  if (itemType == 2 && (hostType == 25 || hostType == 129 || hostType == 8 || hostType == 9) &&
      description != nullptr && description->eGVGetItemType() == 11) {
    // A time compared as text: the digits of the item's size.
    CAny copy(any);
    const wchar_t* text = nullptr;
    copy.__nCastToString(&text, nullptr);
    if (text == nullptr || wcslen(text) > 99) return TRUE;
    std::wstring digits(text);
    const int size = description->nGetItemSize();
    if (size != 1) {
      const size_t wanted = static_cast<size_t>(size > 1 ? size - 1 : 0);
      if (digits.size() > wanted)
        digits.resize(wanted);
      else if (digits.size() >= 2 && digits.back() != L'%')
        digits.append(wanted - digits.size(), L'0');
    }
    CAny textValue;
    textValue.__SetType(KSTYPE_PSTRW, 0);
    textValue.m_clIntern.SetValue(digits.c_str());
    value->InitTypeVariantAny(KSTYPE_PSTRW, 0);
    return value->bSetValue(&textValue);
  }
  CAny cast(any);
  if (m_pclCnx->bCastCAnyIntoDBType(m_pclError, &cast, static_cast<eGV_ITEMTYPE>(itemType),
                                    static_cast<eGV_ITEMTYPE>(0), 0)) {
    value->InitTypeVariantAny(cast.nGetTypeCode(), 0);
    value->bSetValue(&cast);
  }
  return TRUE;
}

// ---- The whole query ----

BOOL CGVCommand::bFormatCondition(CSQLParserInfo* info, CGVCommand* filter, int bOrderBy, int mode) {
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
      add(CGVSqlElt::SQLELT_WHERE, host->nGetWhereStart(), host->nGetWhereEnd());
    } else if (mergeFilter) {
      const unsigned long at = _nGetClauseStart(info, CGVSqlElt::SQLELT_WHERE);
      add(CGVSqlElt::SQLELT_WHERE, at, at);
    }
    IInfoGroupe* group = info->piEnumRubriqueClauseGroupe(1);
    if (group != nullptr && group->stGetPosition().nStart > 0) {
      STSQLTextPosition first = group->stGetPosition(), last = first;
      for (IInfoGroupe* next = info->piEnumRubriqueClauseGroupe(0); next != nullptr;
           next = info->piEnumRubriqueClauseGroupe(0))
        last = next->stGetPosition();
      add(CGVSqlElt::SQLELT_GROUPBY, first.nStart, last.nEnd);
    }
    if (host->nGetHavingStart() > 0)
      add(CGVSqlElt::SQLELT_HAVING, host->nGetHavingStart(), host->nGetHavingEnd());
  }
  if (host->nGetOrderByStart() > 0 && L > 0) add(CGVSqlElt::SQLELT_ORDERBY, host->nGetOrderByStart(), L - 1);
  const CTabValParser* clauses = host->pclGetTabValParserClause();
  if (clauses != nullptr && clauses->nValues > 0)
    add(CGVSqlElt::SQLELT_CLAUSE, clauses->pValues[0].nPosition,
        clauses->pValues[0].nPosition + clauses->pValues[0].nLength);

  std::stable_sort(elements.begin(), elements.end(),
                   [](const CGVSqlElt& a, const CGVSqlElt& b) { return CGVSqlElt::pfnCmpELT(a, b) < 0; });
  unsigned long P = 0;
  for (const CGVSqlElt& element : elements) {
    if (!_bFormatElement(info, T, &P, element, filter, bOrderBy)) return FALSE;
  }
  if (P < L) {
    unsigned long end = L;
    if (!bOrderBy && m_bUncorrected) {
      const wchar_t* found = wcsstr(T + P, L"ORDER BY");
      if (found == nullptr) found = wcsstr(T + P, L"order by");
      if (found != nullptr) end = static_cast<unsigned long>(found - T);
    }
    _CopyText(T, &P, end);
  }
  return TRUE;
}

BOOL CGVCommand::_bFormatElement(CSQLParserInfo* info, const wchar_t* T, unsigned long* P,
                                 const CGVSqlElt& element, CGVCommand* filter, int bOrderBy) {
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  switch (element.eKind) {
    case CGVSqlElt::SQLELT_SELECT:
      return _bFormatSELECTList(info, T, P);
    case CGVSqlElt::SQLELT_FROM:
      return _bAddFromClause(info, T, P, static_cast<unsigned long>(element.nStart));
    case CGVSqlElt::SQLELT_WHERE:
      return bAddTreeExpression(info, nullptr, T, nullptr, info->piGetWhereTreeNoRef(),
                                CGVSqlElt::SQLELT_WHERE, P, filter);
    case CGVSqlElt::SQLELT_GROUPBY:
      return _bFormatGROUPBY(info, T, P);
    case CGVSqlElt::SQLELT_HAVING:
      return bAddTreeExpression(info, nullptr, T, nullptr, info->piGetHavingTreeNoRef(),
                                CGVSqlElt::SQLELT_HAVING, P, nullptr);
    case CGVSqlElt::SQLELT_ORDERBY: {
      int unique = 0;
      return _bFormatORDERBY(info, T, P, bOrderBy, 1, 0, 0, &unique);
    }
    case CGVSqlElt::SQLELT_CLAUSE: {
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
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  const wchar_t* T = info->pszGetRequete();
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
    const long found = s_nGetClauseStart(m_pclCnx, T, L"FROM", static_cast<long>(firstFrom.nStart) - 1);
    F = found > 0 ? static_cast<unsigned long>(found) : static_cast<unsigned long>(firstFrom.nStart);
  } else {
    F = static_cast<unsigned long>(firstFrom.nStart);
  }
  unsigned long G = 0, G2 = 0;
  IInfoGroupe* group = info->piEnumRubriqueClauseGroupe(1);
  if (group != nullptr && group->stGetPosition().nStart != 0) {
    const long found =
        s_nGetClauseStart(m_pclCnx, T, L"GROUP", static_cast<long>(group->stGetPosition().nStart) - 1);
    G = found > 0 ? static_cast<unsigned long>(found) : 0;
    G2 = static_cast<unsigned long>(group->stGetPosition().nEnd);
    for (IInfoGroupe* next = info->piEnumRubriqueClauseGroupe(0); next != nullptr;
         next = info->piEnumRubriqueClauseGroupe(0))
      G2 = static_cast<unsigned long>(next->stGetPosition().nEnd);
  }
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
    if (!clause.present || clause.number < kind) continue;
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

void CGVCommand::_MergeNullSelection(CGVCommand* filter) {
  CColumnNullValueExcluded* other = filter->m_pclNullSelection;
  if (other == nullptr) return;
  if (m_pclNullSelection == nullptr) {
    m_pclNullSelection = new (std::nothrow) CColumnNullValueExcluded();
    if (m_pclNullSelection == nullptr) return;
    m_pclNullSelection->bCopyColumnValuesNullSelected(other, FALSE);
    return;
  }
  m_pclNullSelection->bCombineColumnValuesNullSelected(2, other);
}

BOOL CGVCommand::bAddTreeExpression(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                    IExpOpExpression* parent, IExpOpExpression* tree, int kind,
                                    unsigned long* P, CGVCommand* filter) {
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  const bool merge = kind == CGVSqlElt::SQLELT_WHERE && filter != nullptr && !filter->bIsEmpty();
  const bool hadWhere = merge && host->nGetWhereStart() != 0;
  if (merge) {
    if (hadWhere) {
      _CopyText(T, P, static_cast<unsigned long>(host->nGetWhereStart()) + 5);
      bComplete(L" (");
      // The condition follows the parenthesis directly.
      while (T[*P] != 0 && s_bEspaceSQL(T[*P])) ++*P;
    } else {
      _CopyText(T, P, _nGetClauseStart(info, CGVSqlElt::SQLELT_WHERE));
      bComplete(L" WHERE ");
    }
  }
  IGVItemDescription* description = nullptr;
  BOOL result = _bExpressionToSQL(info, info2, T, parent, tree, kind, P, &description, 0, 0);
  ReleaseDescription(&description);
  if (merge && result) {
    if (hadWhere) {
      _CopyText(T, P, _nGetClauseStop(info, CGVSqlElt::SQLELT_WHERE) + 1);
      bComplete(L") AND (");
      result = bAdd(filter, GV_ADDMODE_COPY);
      bComplete(L")");
    } else {
      result = bAdd(filter, GV_ADDMODE_COPY);
    }
    _MergeNullSelection(filter);
  }
  return result;
}

BOOL CGVCommand::bFormatSubExpression(CSQLParserInfo* info, const wchar_t* T, IExpOpExpression* parent,
                                      IExpOpExpression* tree, int kind) {
  if (tree == nullptr) return TRUE;
  const STSQLTextPosition at = PositionOf(tree);
  unsigned long P = static_cast<unsigned long>(at.nStart);
  if (!bAddTreeExpression(info, nullptr, T, parent, tree, kind, &P, nullptr)) return FALSE;
  _CopyText(T, &P, static_cast<unsigned long>(at.nEnd) + 1);
  return TRUE;
}

BOOL CGVCommand::bAddFilterExpression(CSQLParserInfo* info) {
  if (info == nullptr) return FALSE;
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  if (host == nullptr) return FALSE;
  const wchar_t* filterText = host->pszGetFilterText();
  const std::wstring text = filterText != nullptr ? filterText : L"";
  CSQLParserInfo* main = info;
  CSQLParserInfo* second = nullptr;
  CSQLParserInfo* query = info->pclGetQueryParserInfoNoRef();
  if (query != nullptr) {
    main = query;
    second = info;
  }
  unsigned long P = 0;
  if (!bAddTreeExpression(main, second, text.c_str(), nullptr, info->piGetWhereTreeNoRef(),
                          CGVSqlElt::SQLELT_WHERE, &P, nullptr))
    return FALSE;
  _CopyText(text.c_str(), &P, static_cast<unsigned long>(text.size()));
  return TRUE;
}

BOOL CGVCommand::_bAddJoinClause(CSQLParserInfo* info, const wchar_t* T, unsigned long* P,
                                 unsigned long start) {
  IInfoQuery* structure = info->piGetParserInformationNoRef()->piGetQuery();
  IInfoJoinList* joins = structure != nullptr ? structure->piGetJoinList() : nullptr;
  if (joins == nullptr) return TRUE;
  BOOL result = TRUE;
  for (int i = 0; i < joins->nGetCount(); ++i) {
    IExpOpExpression* join = joins->piGetJoin(i);
    if (join == nullptr) continue;
    const bool found = join->stGetPosition().nStart == start;
    if (found)
      result = bAddTreeExpression(info, nullptr, T, nullptr, join, CGVSqlElt::SQLELT_JOIN, P, nullptr);
    join->nRelease();
    if (found) break;
  }
  joins->nRelease();
  return result;
}

// ---- Expressions ----

BOOL CGVCommand::_bExpressionToSQL(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                   IExpOpExpression* parent, IExpOpExpression* e, int kind, unsigned long* P,
                                   IGVItemDescription** description, int itemType, int) {
  if (e == nullptr) return TRUE;
  const int op = e->eGetKind();
  if (op == OPEXP_CONSTANT || op == OPEXP_PARAMETER) {
    return _bDoExpressionArgument(T, parent, e, P, TRUE) &&
           _bDoExpressionLiteral(info, T, parent, e, kind, P, *description, itemType) &&
           _bDoExpressionArgument(T, parent, e, P, FALSE);
  }
  if (op == OPEXP_UNSUPPORTED) {
    if (m_pclError != nullptr)
      m_pclError->AddError(GV_ERRORTYPE_GENERAL, kCommandClass, kSiteUnsupported, nullptr,
                           kUserErrorUnsupported, L"MariaDB");
    return FALSE;
  }
  if (op == OPEXP_ITEM) {
    return _bDoExpressionArgument(T, parent, e, P, TRUE) &&
           _bDoExpressionColonne(info, info2, T, parent, e, kind, P, description) &&
           _bDoExpressionArgument(T, parent, e, P, FALSE);
  }
  if (!_bDoExpressionArgument(T, parent, e, P, TRUE)) return FALSE;
  int cursor = 0;
  IExpOpExpression* operand = e->piGetNextOperand(&cursor);
  // A function's name comes before its operands; an operator's text between
  // them is copied with them.
  const STSQLTextPosition own = e->stGetTokenPosition();
  CTString replacement;
  if (operand == nullptr || own.nStart < PositionOf(operand).nStart) {
    _CopyText(T, P, static_cast<unsigned long>(own.nStart));
    if (_FormatExpressionOperator(e, &replacement)) {
      bComplete(replacement.pszGet());
      unsigned long skip = *P;
      while (T[skip] != 0 && (IsWordChar(T[skip]))) ++skip;
      *P = skip;
    }
  }
  BOOL result = TRUE;
  int index = 0;
  for (; operand != nullptr && result; ++index) {
    const unsigned long startP = *P;
    const unsigned long startLength = nGetOriginalLength();
    const int startParameters = nGetParameterNbr();
    const int operandType = _eTypeParameter(op, e, index, itemType, description);
    result = _bExpressionToSQL(info, info2, T, e, operand, kind, P, description, operandType, index);
    const int operandKind = operand->eGetKind();
    operand->nRelease();
    operand = nullptr;
    if (result && index == 0 && operandKind == OPEXP_ITEM && *description != nullptr && m_pclCnx != nullptr &&
        m_pclCnx->bTreatEmptyDateAsNULL() &&
        _bExpressionDateEmpty(T, e, *description, P, startP, startLength, startParameters)) {
      break;
    }
    if (result && (op == 0 || op == 2 || op == 4 || op == 5)) _vbFormatExpressionOperatorEntreOperande(e, P);
    if (result) operand = e->piGetNextOperand(&cursor);
  }
  if (operand != nullptr) operand->nRelease();
  if (!result) {
    _TypeRetour(op, description);
    return FALSE;
  }
  result = _bDoExpressionArgument(T, parent, e, P, FALSE);
  _TypeRetour(op, description);
  return result;
}

BOOL CGVCommand::_bDoExpressionArgument(const wchar_t* T, IExpOpExpression* parent, IExpOpExpression* e,
                                        unsigned long* P, BOOL before) {
  if (parent == nullptr) return TRUE;
  const STSQLTextPosition at = PositionOf(e);
  if (!before) {
    _CopyText(T, P, static_cast<unsigned long>(at.nEnd) + 1);
    return TRUE;
  }
  _CopyText(T, P, static_cast<unsigned long>(at.nStart));
  // The host's character-set introducer of a text constant: utf8'...'.
  // The server's text is already in the connection's character set.
  if (*P == at.nStart && e->eGetKind() == OPEXP_CONSTANT && wcsncmp(T + at.nStart, L"utf8", 4) == 0) {
    const STSQLTextPosition token = e->stGetTokenPosition();
    unsigned long after = static_cast<unsigned long>(at.nStart) + 4;
    while (after < token.nStart && s_bEspaceSQL(T[after])) ++after;
    if (after == token.nStart && token.nStart > at.nStart && T[after] == L'\'') *P = after;
  }
  return TRUE;
}

BOOL CGVCommand::_bDoExpressionLiteral(CSQLParserInfo* info, const wchar_t* T, IExpOpExpression* parent,
                                       IExpOpExpression* e, int kind, unsigned long* P,
                                       IGVItemDescription* description, int itemType) {
  if (!_bShouldAddParameter(kind)) return TRUE;
  const STSQLTextPosition at = e->stGetTokenPosition();
  if (at.nStart == 0 && at.nEnd == 0) return TRUE;
  CAny* read = e->pGetValue();
  if (read == nullptr) return FALSE;
  CAny value(*read);
  const int parentKind = parent != nullptr ? parent->eGetKind() : -1;
  const bool bind = e->eGetKind() == OPEXP_PARAMETER;
  const wchar_t* name = bind ? e->pszGetItemName() : nullptr;
  if (s_pclDriver == nullptr) return FALSE;
  CGVConvertVariant* holder = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, nullptr, &value);
  if (holder == nullptr) return FALSE;
  holder->AddRef();
  BOOL added;
  const bool like = parentKind == OPEXP_LIKE && IsTextOrDateValue(value.nGetTypeCode());
  if (like) {
    added = bAddParameter(holder, static_cast<eOPEXPRESSION>(parentKind),
                          CGVParameter::KIND_LIKE | CGVParameter::KIND_QUERY_CONSTANT, nullptr, name,
                          parent->cGetLikeEscape(), CGVParameter::PARAM_IN);
  } else {
    added = bAddParameter(holder, static_cast<eOPEXPRESSION>(parentKind), CGVParameter::KIND_QUERY_CONSTANT,
                          nullptr, name, 0, CGVParameter::PARAM_IN);
  }
  holder->nRelease();
  if (!added) return FALSE;
  CGVParameter* parameter = m_tabParameters.tGetAt(m_tabParameters.nGetNbElement() - 1);
  _CopyText(T, P, static_cast<unsigned long>(at.nStart));
  *P = static_cast<unsigned long>(at.nEnd) + 1;
  parameter->SetPosition(nGetOriginalLength());
  if (itemType == 0 && description != nullptr) {
    parameter->SetItem(description);
    CGVRecord* record = info->pclGetRecordNoRef();
    const wchar_t* itemName = description->pszGetName();
    CGVColumn* column =
        record != nullptr && itemName != nullptr ? record->pclGetColumnNoRef(itemName) : nullptr;
    if (column != nullptr) parameter->SetColum(column);
  }
  if (like) return TRUE;
  if ((kind == CGVSqlElt::SQLELT_WHERE || kind == CGVSqlElt::SQLELT_HAVING) && parent != nullptr &&
      itemType == 0) {
    IExpOpExpression* left = parent->piGetLeft();
    if (left != nullptr) {
      if (left->eGetKind() == OPEXP_ITEM && description == nullptr) {
        const int own = CGVDataSourceDescription::g_eGetGVItemType(left->eGetZBType());
        const int converted = eGetFormatExpressionColonne(kind, own, parentKind, parent);
        itemType = converted != 0 ? converted : 0;
      }
      left->nRelease();
    }
  }
  return _FormatExpressionLiteral(kind, parentKind, parent, description, itemType,
                                  parameter->pclGetValueNoRef());
}

BOOL CGVCommand::_bDoExpressionColonne(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                       IExpOpExpression* parent, IExpOpExpression* e, int kind,
                                       unsigned long* P, IGVItemDescription** description) {
  ReleaseDescription(description);
  const STSQLTextPosition at = e->stGetTokenPosition();
  _CopyText(T, P, static_cast<unsigned long>(at.nStart));
  if (e->bOuterJoin()) {
    // The server has no outer-join mark: the query must say LEFT or RIGHT
    // JOIN ... ON instead.
    if (m_pclError != nullptr) {
      const wchar_t* item = e->pszGetItemName();
      std::wstring what = L"MariaDB (the outer-join mark (+) after ";
      what += item != nullptr ? item : L"";
      what += L"; write the join with LEFT JOIN ... ON)";
      m_pclError->AddError(GV_ERRORTYPE_NOTSUPPORTED, kCommandClass, kSiteOuterJoin, nullptr,
                           kUserErrorUnsupported, what.c_str());
    }
    return FALSE;
  }
  CTString name;
  if (!_bFormatExpressionItemName(info, info2, parent, e, kind, &name, description, nGetOriginalLength()))
    return FALSE;
  bComplete(name.pszGet());
  *P = static_cast<unsigned long>(at.nEnd) + 1;
  return TRUE;
}

BOOL CGVCommand::_bFormatExpressionItemName(CSQLParserInfo* info, CSQLParserInfo* info2,
                                            IExpOpExpression* parent, IExpOpExpression* e, int kind,
                                            CTString* name, IGVItemDescription** description,
                                            unsigned long outputLength) {
  const wchar_t* written = e->pszGetItemName();
  std::wstring item = written != nullptr ? written : L"";
  std::wstring alias;
  if (info2 == nullptr && e->pszGetTableName() != nullptr) alias = e->pszGetTableName();
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  IInfoRubrique* output = nullptr;
  try {
    output = CSQLParserInfo::g_piGetInfoRubriqueFromAlias(host, alias.c_str(), item.c_str());
  } catch (...) {
    output = nullptr;
  }
  std::wstring table = alias;
  std::wstring found = item;
  if (output != nullptr && output->nGetExpressionKind() != 0) {
    if (output == m_piComputedColumn) {
      if (m_pclError != nullptr)
        m_pclError->AddError(GV_ERRORTYPE_GENERAL, kCommandClass, kSiteSelfReference, nullptr,
                             kUserErrorSelfReference, output->pszGetOutputName());
      return FALSE;
    }
    // The computed column's expression, in parentheses so that it keeps its
    // own precedence where it is used.
    CTString expression;
    if (!bFormatExpressionColonneCalculee(info, output, parent, kind, &expression, outputLength + 1))
      return FALSE;
    name->Set(L"(", expression.pszGet(), L")", nullptr);
    return TRUE;
  }
  if (output != nullptr) {
    if (output->pszGetTableName() != nullptr) table = output->pszGetTableName();
    if (output->pszGetItemName() != nullptr) found = output->pszGetItemName();
  }
  IGVItemDescription* own = nullptr;
  try {
    own = host->piGetTableItemDescription(table.c_str(), found.c_str());
  } catch (...) {
    own = nullptr;
  }
  CTString qualifier;
  qualifier.Set(alias.c_str());
  if (own != nullptr) {
    if (!Empty(own->pszGetName())) found = own->pszGetName();
    if (!table.empty() && (alias.empty() || SameName(alias.c_str(), table.c_str())))
      qualifier = _GetQualifier(info, table.c_str());
    ReleaseDescription(description);
    *description = own;
  } else if (!alias.empty()) {
    qualifier = _GetQualifier(info, alias.c_str());
  }
  const bool useFound = kind == CGVSqlElt::SQLELT_SELECT || kind == CGVSqlElt::SQLELT_WHERE ||
                        (kind == CGVSqlElt::SQLELT_HAVING && (m_nFormatOptions & 1) == 0);
  _FormatExpressionItemName(name, kind, parent != nullptr ? parent->eGetKind() : -1, e, *description,
                            qualifier.pszGet(), useFound ? found.c_str() : item.c_str());
  return TRUE;
}

BOOL CGVCommand::_bExpressionDateEmpty(const wchar_t* T, IExpOpExpression* e, IGVItemDescription* description,
                                       unsigned long* P, unsigned long start, unsigned long startLength,
                                       int startParameters) {
  const int op = e->eGetKind();
  if (op < OPEXP_EQUAL || op > OPEXP_GREATER_EQUAL || !IsDateItem(description->eGVGetItemType()))
    return FALSE;
  IExpOpExpression* right = e->piGetRight();
  if (right == nullptr) return FALSE;
  bool empty = false;
  STSQLTextPosition constant{0, 0};
  if (right->eGetKind() == OPEXP_CONSTANT) {
    constant = right->stGetTokenPosition();
    CAny* value = right->pGetValue();
    if (value != nullptr) {
      const unsigned type = value->nGetTypeCode();
      if (value->bIsNull() || type == 0) {
        empty = true;
      } else if (type == 16 || type == 24 || type == 110 || type == 18 || type == 19 || type == 128) {
        CAny copy(*value);
        const wchar_t* text = nullptr;
        copy.__nCastToString(&text, nullptr);
        empty = text != nullptr && text[0] == 0;
      }
    }
  }
  right->nRelease();
  if (!empty) return FALSE;
  switch (op) {
    case OPEXP_EQUAL:
    case OPEXP_LESS_EQUAL:
      bComplete(L" IS NULL ");
      break;
    case OPEXP_DIFFERENT:
    case OPEXP_GREATER:
      bComplete(L" IS NOT NULL ");
      break;
    default: {
      // Never before an empty date; always at or after it.
      CutBack(startLength, startParameters);
      unsigned long again = start;
      IExpOpExpression* left = e->piGetLeft();
      if (left != nullptr) {
        _CopyText(T, &again, static_cast<unsigned long>(PositionOf(left).nStart));
        left->nRelease();
      }
      bComplete(op == OPEXP_LESS ? L" 0=1 " : L" 1=1 ");
      break;
    }
  }
  *P = static_cast<unsigned long>(constant.nEnd) + 1;
  return TRUE;
}

int CGVCommand::_eTypeParameter(int kind, IExpOpExpression*, int index, int itemType,
                                IGVItemDescription** description) {
  switch (kind) {
    case 1:
    case 3:
      return index == 0 ? itemType : 0;
    case 88: {
      ReleaseDescription(description);
      const int codePage = m_pclCnx != nullptr ? m_pclCnx->nGetConnectionCodePage() : -1;
      return codePage == -2 || codePage == 65001 ? 29 : 2;
    }
    case 94:
    case 106:
      if (index % 2 == 0 && index != 0) ReleaseDescription(description);
      return 0;
    case 98:
      if (index == 0) return *description != nullptr && IsDateItem((*description)->eGVGetItemType()) ? 0 : 24;
      if (index == 1) {
        ReleaseDescription(description);
        return 5;
      }
      return 0;
    case 99:
      return index == 0 ? 14 : 0;
    case 100:
      return 14;
    case 101:
      if (index == 0) return 14;
      if (index == 1) ReleaseDescription(description);
      return 0;
    case 59:
    case 70:
      if (index == 1) ReleaseDescription(description);
      return 0;
    case 74:
    case 107:
      ReleaseDescription(description);
      return 0;
    case 102:
      if (index == 0) return 24;
      if (index == 1 || index == 2) {
        ReleaseDescription(description);
        return 2;
      }
      return 0;
    default:
      if (*description != nullptr)
        return eGetFormatExpressionColonne(0, (*description)->eGVGetItemType(), kind, nullptr);
      return 0;
  }
}

void CGVCommand::_TypeRetour(int kind, IGVItemDescription** description) {
  if (*description == nullptr || kind < 7 || kind > 170) return;
  static const int keep[][2] = {{8, 8},     {27, 30},   {34, 41},   {47, 47},   {59, 72},  {103, 103},
                                {110, 114}, {131, 134}, {136, 149}, {156, 156}, {163, 168}};
  for (const auto& range : keep)
    if (InRange(kind, range[0], range[1])) return;
  static const int text[][2] = {{42, 46}, {50, 53}, {75, 76}, {80, 88}, {105, 105}, {118, 130}};
  for (const auto& range : text)
    if (InRange(kind, range[0], range[1])) {
      if (!IsTextItem((*description)->eGVGetItemType())) ReleaseDescription(description);
      return;
    }
  if (InRange(kind, 97, 99) || kind == 101 || kind == 102 || kind == 104 || kind == 109) {
    if (!IsDateItem((*description)->eGVGetItemType())) ReleaseDescription(description);
    return;
  }
  ReleaseDescription(description);
}

// ---- Computed columns ----

BOOL CGVCommand::bFormatExpressionColonneCalculee(CSQLParserInfo* info, IInfoRubrique* item,
                                                  IExpOpExpression* parent, int kind, CTString* text,
                                                  unsigned long offset) {
  CGVCommand* command = ::pclAllocCommand(m_pclError, m_pclCnx);
  if (command == nullptr) {
    _ReportNoMemory();
    return FALSE;
  }
  command->AddRef();
  command->m_piComputedColumn = m_piComputedColumn;
  if (offset == 0) command->m_bAddParameters = 0;
  BOOL result = command->_bFormatExpressionColonneCalculee(info, item, parent, kind);
  // The column being formatted stays marked in this command: a column that
  // refers to itself is found at any depth.
  if (result) {
    text->Set(command->pszGetOriginalSQL());
    if (offset != 0) {
      for (int i = 0; i < command->m_tabParameters.nGetNbElement() && result; ++i) {
        CGVParameter* parameter = command->m_tabParameters.tGetAt(i);
        parameter->SetPosition(parameter->nGetPosition() + offset);
        result = bAddParameter(parameter);
      }
    }
  }
  command->nRelease();
  return result;
}

BOOL CGVCommand::_bFormatExpressionColonneCalculee(CSQLParserInfo* info, IInfoRubrique* item,
                                                   IExpOpExpression* parent, int kind) {
  IExpOpExpression* tree = item->piGetTree();
  if (tree == nullptr) return FALSE;
  IInfoRubrique* previous = m_piComputedColumn;
  m_piComputedColumn = item;
  const BOOL result = bFormatSubExpression(info, info->pszGetRequete(), parent, tree, kind);
  m_piComputedColumn = previous;
  tree->nRelease();
  return result;
}

BOOL CGVCommand::bFormatExpressionColonneCalculee(CSQLParserInfo* info, const wchar_t* outputName, int kind) {
  IInfoRubrique* item = info != nullptr ? info->piEnumRubriqueOUT(outputName) : nullptr;
  if (item == nullptr || item->nGetExpressionKind() == 0) return FALSE;
  return _bFormatExpressionColonneCalculee(info, item, nullptr, kind);
}

BOOL CGVCommand::s_bFormatExpressionColonneCalculee(CTString* text, CSQLParserInfo* info,
                                                    const wchar_t* outputName, int kind, CGVError* error,
                                                    CGVConnectionDescription* connection) {
  CGVCommand* command = ::pclAllocCommand(error, connection);
  if (command == nullptr) return FALSE;
  command->AddRef();
  command->m_bAddParameters = 0;
  const BOOL result = command->bFormatExpressionColonneCalculee(info, outputName, kind);
  if (result) text->Set(command->pszGetOriginalSQL());
  command->nRelease();
  return result;
}

// ---- Select list ----

void CGVCommand::_bFormatAlias(unsigned long* P, const wchar_t* T) {
  const unsigned long length = static_cast<unsigned long>(wcslen(T));
  unsigned long i = *P;
  if (i >= length || !s_bEspaceSQL(T[i])) return;
  while (i < length && s_bEspaceSQL(T[i])) ++i;
  if (!WordAt(T, length, i, L"AS")) return;
  CTString name;
  unsigned long start, end;
  if (!s_bGetItemNameAndPos(&name, &start, &end, T, i + 2) || start == kNone) {
    // The name may end the text.
    unsigned long j = i + 2;
    while (j < length && s_bEspaceSQL(T[j])) ++j;
    unsigned long k = j;
    while (k < length && IsWordChar(T[k])) ++k;
    if (k == j) return;
    name.Set(T + j, k - j);
    start = j;
    end = k - 1;
  }
  if (T[start] == L'`' || T[start] == L'"' || T[start] == L'[') {
    // A quoted alias: its closing quote ends it.
    const wchar_t close = T[start] == L'[' ? L']' : T[start];
    unsigned long k = start + 1;
    while (k < length && T[k] != close) ++k;
    if (k >= length) return;
    name.Set(T + start + 1, k - start - 1);
    end = k;
  }
  _CopyText(T, P, start);
  CTString formatted;
  m_pclCnx->bFormatItemName(m_pclError, name.pszGet(), &formatted);
  bComplete(formatted.pszGet());
  *P = end + 1;
}

BOOL CGVCommand::_bFormatSELECTList(CSQLParserInfo* info, const wchar_t* T, unsigned long* P) {
  const bool select = m_eQueryType == GV_QUERYTYPE_SELECT;
  for (int i = 0; i < info->nGetRubriqueOUTNbr(); ++i) {
    IInfoRubrique* item = info->piGetRubriqueOUT(i);
    const STSQLTextPosition at = item->stGetPosition();
    if (item->nGetExpressionKind() != 0) {
      _bFormatAlias(P, T);
      IExpOpExpression* tree = item->piGetTree();
      if (tree == nullptr) continue;
      IGVItemDescription* description = nullptr;
      _CopyText(T, P, static_cast<unsigned long>(PositionOf(tree).nStart));
      IInfoRubrique* previous = m_piComputedColumn;
      m_piComputedColumn = item;
      BOOL result =
          _bExpressionToSQL(info, nullptr, T, nullptr, tree, CGVSqlElt::SQLELT_SELECT, P, &description, 0, 0);
      m_piComputedColumn = previous;
      if (result) _CopyText(T, P, static_cast<unsigned long>(PositionOf(tree).nEnd) + 1);
      ReleaseDescription(&description);
      tree->nRelease();
      if (!result) return FALSE;
      continue;
    }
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
    if (!replaced) {
      unsigned long end =
          static_cast<unsigned long>(info->piGetParserInformationNoRef()->nGetSelectListEnd());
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
    if (from->stGetPosition().nStart != start) continue;
    try {
      IGVDataSourceDescription* description = host->piGetFromDescription(from);
      if (description != nullptr) {
        const STSQLTextPosition at = from->stGetPosition();
        _CopyText(T, P, static_cast<unsigned long>(at.nStart));
        CTString name;
        _FormatTableClauseFROM(&name, info, from, description);
        bComplete(name.pszGet());
        *P = static_cast<unsigned long>(at.nEnd) + 1;
        const STSQLTextPosition aliasAt = from->stGetAliasPosition();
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
      output = CSQLParserInfo::g_piGetInfoRubriqueFromAlias(host, file != nullptr ? file : L"", name);
    } catch (...) {
      output = nullptr;
    }
    CTString text;
    if (output != nullptr && output->nGetExpressionKind() == 1) {
      CTString expression;
      if (bFormatExpressionColonneCalculee(info, output, nullptr, CGVSqlElt::SQLELT_GROUPBY, &expression,
                                           nGetOriginalLength() + 1))
        text.Set(L"(", expression.pszGet(), L")", nullptr);
    } else if (output != nullptr) {
      _FormatRubriqueAlias(info, output, &text, TRUE, CGVSqlElt::SQLELT_GROUPBY);
    } else {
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
  IInfoRubrique* output = info->piGetRubriqueOUT(index);
  if (output == nullptr) return TRUE;
  const int kind = output->nGetExpressionKind();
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
  if (info == nullptr) {
    _CopyText(T, P, length);
    return TRUE;
  }
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  if (!bWriteClause) {
    _CopyText(T, P, static_cast<unsigned long>(host->nGetOrderByStart()));
    *P = length;
    return TRUE;
  }
  const int maximum = m_pclCnx != nullptr ? m_pclCnx->nGetOrderByMaxExpressionNbr() : 2147483647;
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
    if (index >= 0 && info->piGetRubriqueOUT(index) != nullptr) {
      _bAddItemInORDERBY(info, index, bOwnText, &unique);
      *P = static_cast<unsigned long>(at.nEnd) + 1;
    } else {
      _CopyText(T, P, static_cast<unsigned long>(at.nEnd) + 1);
    }
    unsigned long j = *P;
    while (j < length && s_bEspaceSQL(T[j])) ++j;
    // The direction: kept, or reversed for a backward browse (no word is
    // ascending).
    const bool ascending = WordAt(T, length, j, L"ASC");
    const bool descending = !ascending && WordAt(T, length, j, L"DESC");
    if (ascending || descending) {
      const unsigned long after = j + (ascending ? 3 : 4);
      if (bKeep) {
        _CopyText(T, P, after);
      } else {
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
  unsigned long P = static_cast<unsigned long>(host->nGetOrderByStart());
  int unique = 0;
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
      if (value == nullptr) continue;
      IExpOpExpression* target = entry->piGetTarget();
      IGVItemDescription* description = nullptr;
      if (target != nullptr) {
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
      result = _bDoExpressionColonne(info, nullptr, T, nullptr, target, CGVSqlElt::SQLELT_INSERTUPDATE, P,
                                     &description);
      target->nRelease();
    }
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
  unsigned long P = 0;
  BOOL result = TRUE;
  uint32_t value = 0, item = 0;
  const uint32_t values = table != nullptr ? table->nValues : 0;
  const uint32_t items = table != nullptr ? table->nItems : 0;
  while (result && (value < values || item < items)) {
    const bool takeValue =
        value < values && (item >= items || table->pValues[value].nPosition <= table->pItems[item].nPosition);
    if (takeValue) {
      const STTabValParserValue& entry = table->pValues[value++];
      if (entry.nPosition < P) continue;
      _CopyText(T, &P, static_cast<unsigned long>(entry.nPosition));
      result =
          bAddParameter(entry.pValue, static_cast<eOPEXPRESSION>(-1), 0, nullptr, 0, CGVParameter::PARAM_IN);
      if (!result) break;
      CGVParameter* parameter = m_tabParameters.tGetAt(m_tabParameters.nGetNbElement() - 1);
      parameter->SetHostFileOptions(entry.nOptions);
      parameter->SetPosition(nGetOriginalLength());
      P = static_cast<unsigned long>(entry.nPosition + entry.nLength);
      continue;
    }
    const STTabValParserItem& entry = table->pItems[item++];
    if (entry.nPosition < P) continue;
    _CopyText(T, &P, static_cast<unsigned long>(entry.nPosition));
    CTString name;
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
        if (Empty(dbTable.pszGet()) && !Empty(tableName)) dbTable.Set(tableName);
        _FormatItemNameInWHEREClause(&name, description, dbTable.pszGet(), description->pszGetName(), -1);
        description->nExternalRelease();
      } else {
        name.Set(T + entry.nPosition, static_cast<unsigned long>(entry.nLength));
      }
    } else {
      FormatExpressionItemName(&name, 0, -1, nullptr, nullptr, entry.pszTable, entry.pszItem);
    }
    bComplete(name.pszGet());
    P = static_cast<unsigned long>(entry.nPosition + entry.nLength);
  }
  _CopyText(T, &P, length);
  return result;
}

BOOL CGVCommand::bComplete(ISQLParserInformation* info) {
  if (info == nullptr) return FALSE;
  const wchar_t* text = info->pszGetQueryText();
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
  unsigned long j = end;
  while (j < length && s_bEspaceSQL(text[j])) ++j;
  if (WordAt(text.c_str(), length, j, L"ASC"))
    end = j + 3;
  else if (WordAt(text.c_str(), length, j, L"DESC"))
    end = j + 4;
  if (end < length) bComplete(text.c_str() + end, length - end);
  return TRUE;
}
