// The command builder's rewriting of the expressions inside the clauses of
// a query the host's SQL engine parsed: item references, constants and bind
// variables, empty dates, computed columns, and the hooks through which a
// back end formats items and literals its own way. GVCommandClauses.cpp
// walks the clauses and calls these.
#include <ov/GVItemType.h>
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
#include "hostvalues/AnyTypes.h"
#include "hostvalues/XTime.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVHostTypeGroups.h"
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

// Error sites: each is passed to AddError with kDebugClassCommand and is used at one place below,
// so a reported number leads back to a single refusal.
constexpr int kSiteSelfReference = 1;
constexpr int kSiteUnsupported = 7;
constexpr int kSiteOuterJoin = 8;

bool IsDateItem(int type) { return type == GV_IT_DATE6 || type == GV_IT_DATE8 || type == GV_IT_DATETIME; }
bool IsTextItem(int type) {
  return type == GV_IT_TEXTE || type == GV_IT_MEMOTEXTE || type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE;
}
// Both bounds count: InRange(21, 15, 21) is true. The operator tables below rely on this.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// ---- Hooks ----

BOOL CGVCommand::_bFormatAndConvertItemInClause(CTString* out, const wchar_t* table, const wchar_t* item,
                                                IGVItemDescription* description) {
  // Builds the qualified name first and converts it as a whole, so that a conversion wraps table
  // and item together and never falls between the qualifier and the name.
  CTString name, formatted;
  if (!Empty(table)) {
    m_pclCnx->bFormatTableName(m_pclError, table, &formatted);
    name.Set(formatted.pszGet(), L".", nullptr, nullptr);
  }
  m_pclCnx->bFormatItemName(m_pclError, item, &formatted);
  // Without a table the name was never set and pszGet gives null, hence the empty string in its
  // place; the result is then the item name alone.
  name.Set(name.pszGet() != nullptr ? name.pszGet() : L"", formatted.pszGet(), nullptr, nullptr);
  CTStringConcatAW converted(CTStringConcatAW::kWideMode, -1, 256);
  m_pclCnx->bConvertExpressionToString(m_pclError, &converted, name.pszGet(), description, nullptr);
  out->Set(converted.pszGetW());
  return TRUE;
}

// Tells whether an item has to be compared as text: 2 means convert, 0 means leave it as it is.
// The item name and the literal facing it both ask this function, with the same clause kind and
// operator, so that the two sides of a comparison change type together. Changing a range here
// changes both.
int CGVCommand::eGetFormatExpressionColonne(int kind, int itemType, int op, IExpOpExpression*) {
  // Three item types are ever converted, and not for a null test, whose answer does not depend on
  // the type of the item.
  if (op == OPEXP_IS_NULL || (itemType != 11 && itemType != 14 && itemType != 24)) return 0;
  // With no connection to ask, times count as unsupported.
  const bool noTime = m_pclCnx == nullptr || !m_pclCnx->bSupportItemTime();
  // For type 11 without time support, clause kinds 3 to 6 convert whatever the operator. Kind 3
  // with operator 9 gives 2, while type 14 in the same place gives 0.
  if (itemType == 11 && noTime && kind >= 3 && kind <= 6) return 2;
  if (InRange(op, 15, 21) || op == OPEXP_LIKE || InRange(op, 42, 46) || InRange(op, 50, 57)) return 2;
  // Reached for the clause kinds not settled above, including the kind 0 that _eTypeParameter
  // passes: there only these operators convert a time.
  if (itemType == 11 && noTime && (InRange(op, 9, 14) || op == 22 || op == 23)) return 2;
  return 0;
}

void CGVCommand::FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                          IGVItemDescription* description, const wchar_t* table,
                                          const wchar_t* item) {
  // The conversion is decided from the description, so a caller that passes null always gets the
  // plain, formatted name.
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

// The rewriting of items in expressions goes through this entry, whereas
// _FormatItemNameInWHEREClause and _FormatRubriqueAlias call FormatExpressionItemName directly. A
// change made here does not reach those two.
void CGVCommand::_FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                           IGVItemDescription* description, const wchar_t* table,
                                           const wchar_t* item) {
  FormatExpressionItemName(out, kind, op, expression, description, table, item);
}

// Fixes the clause kind at 3, which puts a type 11 item under the stricter rule of
// eGetFormatExpressionColonne: without time support it is converted for every operator but the
// null test.
void CGVCommand::_FormatItemNameInWHEREClause(CTString* out, IGVItemDescription* description,
                                              const wchar_t* table, const wchar_t* item, int op) {
  FormatExpressionItemName(out, 3, op, nullptr, description, table, item);
}

void CGVCommand::_FormatRubriqueAlias(CSQLParserInfo* info, IInfoRubrique* item, CTString* out,
                                      BOOL withTable, int) {
  // A computed column belongs to no table, so it is written under its output name and never
  // qualified, even when withTable is set.
  const bool computed = item->nGetExpressionKind() != 0;
  CTString formatted;
  if (withTable && !computed) {
    CTString table = _GetQualifier(info, item->pszGetTableAlias());
    const wchar_t* name = item->pszGetItemName();
    IGVItemDescription* description = info->piGetItemDescription(item);
    // The name held by the description wins over the one written in the query, unless it is empty.
    if (description != nullptr && !Empty(description->pszGetName())) name = description->pszGetName();
    // The description is withheld on purpose of the call: with null in its place, the item is
    // qualified and formatted but not converted to text.
    FormatExpressionItemName(out, 1, -1, nullptr, nullptr, table.pszGet(), name);
    // Released only after the formatting, because name may point into the description's own
    // string.
    if (description != nullptr) description->nExternalRelease();
    return;
  }
  m_pclCnx->bFormatItemName(m_pclError, computed ? item->pszGetOutputName() : item->pszGetItemName(),
                            &formatted);
  out->Set(formatted.pszGet());
}

void CGVCommand::_FormatTableClauseFROM(CTString* out, CSQLParserInfo* info, IInfoFrom* from,
                                        IGVDataSourceDescription* description) {
  // Three sources are tried in order, each only if the one before gave nothing: the physical name
  // known to the parsed query, the table name of the data source description, then the name as the
  // query writes it.
  CTString name = info->pszGetPhysicalName(from->pszGetTableName());
  if (Empty(name.pszGet()) && description != nullptr) name.Set(description->pszGetDBTableName());
  if (Empty(name.pszGet())) name.Set(from->pszGetTableName());
  m_pclCnx->bFormatTableName(m_pclError, name.pszGet(), out);
}

void CGVCommand::_FormatTableAliasClauseFROM(CTString* out, IInfoFrom* from) {
  // The alias takes the same formatting call as the qualifier in FormatExpressionItemName. Both
  // must keep the same form, or items would refer to an alias that FROM does not declare.
  m_pclCnx->bFormatTableName(m_pclError, from->pszGetAlias(), out);
}

// Decides whether a constant or bind variable leaves the text to become a parameter. When the
// answer is FALSE, the literal stays in the SQL as written. With bit 2 of the format options set,
// this holds for the SELECT list of a SELECT query; the same clause kind in another query type
// still gets parameters.
BOOL CGVCommand::_bShouldAddParameter(int kind) {
  if (!m_bAddParameters) return FALSE;
  return !(kind == CGVSqlElt::SQLELT_SELECT && (m_nFormatOptions & 2) && m_eQueryType == GV_QUERYTYPE_SELECT);
}

BOOL CGVCommand::_FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent,
                                          IGVItemDescription* description, int itemType,
                                          CGVConvertVariant* value) {
  return FormatExpressionLiteral(kind, op, parent, description, itemType, value);
}

// Adapts the value of a parameter, in place, to the item it is compared with. TRUE also covers the
// cases where there was nothing to convert; FALSE means the value could not be read or, for a time
// as text, written back.
BOOL CGVCommand::FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent,
                                         IGVItemDescription* description, int itemType,
                                         CGVConvertVariant* value) {
  // Type 0 means that the caller has imposed none. The item's own type is then taken, replaced by
  // 2 when the item itself is written as text, so that both sides match.
  if (itemType == 0 && description != nullptr) {
    const int own = description->eGVGetItemType();
    const int converted = eGetFormatExpressionColonne(kind, own, op, parent);
    itemType = converted != 0 ? converted : own;
  }
  if (itemType == 0 || value == nullptr) return TRUE;
  CAny any;
  if (!value->bGetValue(&any)) return FALSE;
  // A null value has no text to complete and nothing to cast, so it stays as it is.
  if (any.bIsNull() || any.nGetTypeCode() == 0) return TRUE;
  const unsigned hostType = any.nGetTypeCode();
  // Completion applies to equality and inequality alone; with other operators the partial text
  // goes on unchanged to the conversions below.
  if ((op == OPEXP_EQUAL || op == OPEXP_DIFFERENT) && g_bIsTextTargetType(hostType) &&
      description != nullptr) {
    // A partial date or time stands for its first instant.
    CAny copy(any);
    const wchar_t* text = nullptr;
    copy.__nCastToString(&text, nullptr);
    const size_t length = text != nullptr ? wcslen(text) : 0;
    // Types 10, 14 and 11 are completed when the text is shorter than the item's logical size: for
    // a size of 8, a text of 4 characters is completed and one of 8 is left alone. Type 24 is
    // measured against a fixed limit of 16 characters instead.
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
    // Still empty when no branch applied or the text could not be read as a date or time; the
    // original value then stands.
    if (!Empty(completed.pszGet())) {
      // The completed text goes into both any and value: the conversions below start from any,
      // while value is what remains if there is no connection or the cast fails.
      any.__SetType(KSTYPE_PSTRW, 0);
      any.m_clIntern.SetValue(completed.pszGet());
      value->InitTypeVariantAny(KSTYPE_PSTRW, 0);
      value->bSetValue(&any);
    }
  }
  if (m_pclCnx == nullptr) return TRUE;
  // Needs both the request for text and a time item. The other values go to the cast at the end.
  if (itemType == 2 && (hostType == 25 || hostType == 129 || hostType == 8 || hostType == 9) &&
      description != nullptr && description->eGVGetItemType() == GV_IT_HEURE) {
    // A time compared as text: the digits of the item's size.
    CAny copy(any);
    const wchar_t* text = nullptr;
    copy.__nCastToString(&text, nullptr);
    // A value with no text form, or one longer than 99 characters, is left unchanged and is not an
    // error.
    if (text == nullptr || wcslen(text) > 99) return TRUE;
    std::wstring digits(text);
    const int size = description->nGetItemSize();
    if (size != 1) {
      // The target length is one less than the item's size. With a size of 7, "1230" becomes
      // "123000" and "12300000" is cut to "123000". A text ending in % keeps its length, since
      // zeros after the wildcard would change what it matches, and a single character is not
      // padded either. A size of 1 skips the adjustment altogether.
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
  // The cast works on a copy, so that a failure leaves value as it was. The function still returns
  // TRUE then: the parameter goes out with its earlier type.
  CAny cast(any);
  if (m_pclCnx->bCastCAnyIntoDBType(m_pclError, &cast, static_cast<eGV_ITEMTYPE>(itemType),
                                    static_cast<eGV_ITEMTYPE>(0), 0)) {
    value->InitTypeVariantAny(cast.nGetTypeCode(), 0);
    value->bSetValue(&cast);
  }
  return TRUE;
}

// ---- Expressions ----

BOOL CGVCommand::_bExpressionToSQL(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                   IExpOpExpression* parent, IExpOpExpression* e, int kind, unsigned long* P,
                                   IGVItemDescription** description, int itemType, int) {
  // The walk keeps one cursor, *P, in the source text T. Text is copied to the output up to the
  // next piece to rewrite, the replacement is written, and *P moves past the original. Each
  // function called from here must leave *P just after what it handled, or text would be repeated
  // or lost.
  if (e == nullptr) return TRUE;
  const int op = e->eGetKind();
  // The literal receives *description as the operands before it left it. In a comparison, the item
  // on the left thus gives its type to the constant on the right.
  if (op == OPEXP_CONSTANT || op == OPEXP_PARAMETER) {
    return _bDoExpressionArgument(T, parent, e, P, TRUE) &&
           _bDoExpressionLiteral(info, T, parent, e, kind, P, *description, itemType) &&
           _bDoExpressionArgument(T, parent, e, P, FALSE);
  }
  if (op == OPEXP_UNSUPPORTED) {
    if (m_pclError != nullptr)
      m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassCommand, kSiteUnsupported, nullptr,
                           kUserErrorUnsupported, L"MariaDB");
    return FALSE;
  }
  // Unlike a literal, an item gets the description by address: it replaces it with its own, for
  // the operands that follow.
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
  // The name comes first when the token starts before the first operand, or when there is no
  // operand at all, as in a call without arguments.
  if (operand == nullptr || own.nStart < PositionOf(operand).nStart) {
    _CopyText(T, P, static_cast<unsigned long>(own.nStart));
    // When the operator has a replacement, it is written and the original word is skipped in the
    // source; otherwise the word is copied later with the text that leads to the first operand.
    if (_FormatExpressionOperator(e, &replacement)) {
      bComplete(replacement.pszGet());
      unsigned long skip = *P;
      while (T[skip] != 0 && (SQLIsWordChar(T[skip]))) ++skip;
      *P = skip;
    }
  }
  BOOL result = TRUE;
  int index = 0;
  for (; operand != nullptr && result; ++index) {
    // The source position, output length and parameter count before the operand are kept, so that
    // an empty-date comparison can undo what the operand wrote.
    const unsigned long startP = *P;
    const unsigned long startLength = nGetOriginalLength();
    const int startParameters = nGetParameterNbr();
    // Asked before the operand is visited, because the answer may depend on the description left
    // by the previous operand, and the call may release it.
    const int operandType = _eTypeParameter(op, e, index, itemType, description);
    result = _bExpressionToSQL(info, info2, T, e, operand, kind, P, description, operandType, index);
    const int operandKind = operand->eGetKind();
    operand->nRelease();
    operand = nullptr;
    // Tried once, after a first operand that is a described item. On success the rest of the
    // comparison has been replaced and *P is past the constant, so visiting the right operand
    // would write it a second time.
    if (result && index == 0 && operandKind == OPEXP_ITEM && *description != nullptr && m_pclCnx != nullptr &&
        m_pclCnx->bTreatEmptyDateAsNULL() &&
        _bExpressionDateEmpty(T, e, *description, P, startP, startLength, startParameters)) {
      break;
    }
    if (result && (op == 0 || op == 2 || op == 4 || op == 5)) _vbFormatExpressionOperatorEntreOperande(e, P);
    if (result) operand = e->piGetNextOperand(&cursor);
  }
  if (operand != nullptr) operand->nRelease();
  // The description is settled on failure too, so that the caller does not keep one that no longer
  // fits the operator.
  if (!result) {
    _TypeRetour(op, description);
    return FALSE;
  }
  // The text that closes the expression, such as a parenthesis, is copied before the result is
  // typed.
  result = _bDoExpressionArgument(T, parent, e, P, FALSE);
  _TypeRetour(op, description);
  return result;
}

// Called before and after each operand to copy the text around it. The root has no parent, and the
// text around it is left to whoever started the walk.
BOOL CGVCommand::_bDoExpressionArgument(const wchar_t* T, IExpOpExpression* parent, IExpOpExpression* e,
                                        unsigned long* P, BOOL before) {
  if (parent == nullptr) return TRUE;
  const STSQLTextPosition at = PositionOf(e);
  if (!before) {
    // nEnd is the position of the last character, so one is added to take that character in.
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
  // Nothing is consumed here, so the literal is copied as it stands by the _bDoExpressionArgument
  // call that follows.
  if (!_bShouldAddParameter(kind)) return TRUE;
  const STSQLTextPosition at = e->stGetTokenPosition();
  // Both positions at zero mark an expression with no text of its own to replace.
  if (at.nStart == 0 && at.nEnd == 0) return TRUE;
  CAny* read = e->pGetValue();
  if (read == nullptr) return FALSE;
  // A copy, because the conversions to come must not alter the value held by the parsed query.
  CAny value(*read);
  const int parentKind = parent != nullptr ? parent->eGetKind() : -1;
  const bool bind = e->eGetKind() == OPEXP_PARAMETER;
  // Only a bind variable has a name; a constant is added without one.
  const wchar_t* name = bind ? e->pszGetItemName() : nullptr;
  if (s_pclDriver == nullptr) return FALSE;
  CGVConvertVariant* holder = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, nullptr, &value);
  if (holder == nullptr) return FALSE;
  holder->AddRef();
  BOOL added;
  // The LIKE form passes the escape character of the parent along with the pattern. A value that
  // is not text takes the ordinary path, even under LIKE.
  const bool like = parentKind == OPEXP_LIKE && g_bIsTextTargetType(value.nGetTypeCode());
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
  // bAddParameter appends, so the parameter just added is the last of the table.
  CGVParameter* parameter = m_tabParameters.tGetAt(m_tabParameters.nGetNbElement() - 1);
  // The order matters: the text before the literal is copied first, then the output length is
  // recorded as the parameter's position. For a constant at 2 in a=5, the output gains "a=", the
  // position falls right after it and *P becomes 3. The literal itself is not copied.
  _CopyText(T, P, static_cast<unsigned long>(at.nStart));
  *P = static_cast<unsigned long>(at.nEnd) + 1;
  parameter->SetPosition(nGetOriginalLength());
  // The parameter is tied to the item only when the operator imposed no type, since otherwise the
  // value follows the operator rather than the item.
  if (itemType == 0 && description != nullptr) {
    parameter->SetItem(description);
    CGVRecord* record = info->pclGetRecordNoRef();
    const wchar_t* itemName = description->pszGetName();
    CGVColumn* column =
        record != nullptr && itemName != nullptr ? record->pclGetColumnNoRef(itemName) : nullptr;
    if (column != nullptr) parameter->SetColum(column);
  }
  // A LIKE pattern is not converted: completing or casting it could damage its wildcards.
  if (like) return TRUE;
  // When the item on the left has no description, its type is worked out from the type the parser
  // gives. Only a conversion to text is kept from it; otherwise the type stays 0 and the literal
  // goes unchanged.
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
  // Works on the value held by the parameter, already in the table, so nothing has to be stored
  // back.
  return _FormatExpressionLiteral(kind, parentKind, parent, description, itemType,
                                  parameter->pclGetValueNoRef());
}

BOOL CGVCommand::_bDoExpressionColonne(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* T,
                                       IExpOpExpression* parent, IExpOpExpression* e, int kind,
                                       unsigned long* P, IGVItemDescription** description) {
  // Done first, so that an item without a description does not pass on that of an earlier operand.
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
      m_pclError->AddError(GV_ERRORTYPE_NOTSUPPORTED, kDebugClassCommand, kSiteOuterJoin, nullptr,
                           kUserErrorUnsupported, what.c_str());
    }
    return FALSE;
  }
  CTString name;
  // The output length at this point is where the name will start; a computed column needs it to
  // place its parameters.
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
  // When info2 is given, the table written before the item is ignored and the search goes by item
  // name alone.
  if (info2 == nullptr && e->pszGetTableName() != nullptr) alias = e->pszGetTableName();
  ISQLParserInformation* host = info->piGetParserInformationNoRef();
  IInfoRubrique* output = nullptr;
  try {
    output = CSQLParserInfo::g_piGetInfoRubriqueFromAlias(host, alias.c_str(), item.c_str());
  } catch (...) {
    // A failed search counts as "not an output column": the item is then looked for as an ordinary
    // one.
    output = nullptr;
  }
  std::wstring table = alias;
  std::wstring found = item;
  if (output != nullptr && output->nGetExpressionKind() != 0) {
    // Expanding the column inside its own expression would never end, so the reference is refused.
    if (output == m_piComputedColumn) {
      if (m_pclError != nullptr)
        m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassCommand, kSiteSelfReference, nullptr,
                             kUserErrorSelfReference, output->pszGetOutputName());
      return FALSE;
    }
    // The computed column's expression, in parentheses so that it keeps its
    // own precedence where it is used.
    CTString expression;
    // The extra 1 is the opening parenthesis added below. With the name starting at 30, a
    // parameter at 4 in the expression ends up at 30 + 1 + 4 = 35. It also keeps the offset above
    // zero, which would otherwise turn the parameters off.
    if (!bFormatExpressionColonneCalculee(info, output, parent, kind, &expression, outputLength + 1))
      return FALSE;
    name->Set(L"(", expression.pszGet(), L")", nullptr);
    return TRUE;
  }
  // A plain output column leads back to the table and item behind it, and those are used to find
  // the description.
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
    // An alias that differs from the table name is kept as written, since the query knows the
    // table by that alias. The qualifier is worked out from the table only when there is no alias
    // or when it is the table's own name.
    if (!table.empty() && (alias.empty() || SameName(alias.c_str(), table.c_str())))
      qualifier = _GetQualifier(info, table.c_str());
    // The earlier description is released before the new one takes its place; from here the caller
    // owns the reference.
    ReleaseDescription(description);
    *description = own;
  } else if (!alias.empty()) {
    qualifier = _GetQualifier(info, alias.c_str());
  }
  // SELECT and WHERE take the real item name. HAVING does so unless bit 1 of the format options is
  // set, and the other clauses keep the name as written, which may be an output name.
  const bool useFound = kind == CGVSqlElt::SQLELT_SELECT || kind == CGVSqlElt::SQLELT_WHERE ||
                        (kind == CGVSqlElt::SQLELT_HAVING && (m_nFormatOptions & 1) == 0);
  _FormatExpressionItemName(name, kind, parent != nullptr ? parent->eGetKind() : -1, e, *description,
                            qualifier.pszGet(), useFound ? found.c_str() : item.c_str());
  return TRUE;
}

// Replaces the comparison of a date item with an empty date. It is called when the item has just
// been written and *P stands before the operator. FALSE means that nothing was changed and the
// walk goes on normally.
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
  // Only a constant qualifies: a bind variable is left to the normal path even if its value is
  // empty.
  if (right->eGetKind() == OPEXP_CONSTANT) {
    constant = right->stGetTokenPosition();
    CAny* value = right->pGetValue();
    if (value != nullptr) {
      // Empty means null, without a type, or a text or date whose string form has no characters.
      const unsigned type = value->nGetTypeCode();
      if (value->bIsNull() || type == 0) {
        empty = true;
      } else if (type == KSTYPE_DSTRW || type == KSTYPE_DATEW || type == KSTYPE_PSTRW ||
                 type == KSTYPE_PSTRA || type == KSTYPE_DSTRA || type == KSTYPE_DATEA) {
        CAny copy(*value);
        const wchar_t* text = nullptr;
        copy.__nCastToString(&text, nullptr);
        empty = text != nullptr && text[0] == 0;
      }
    }
  }
  right->nRelease();
  if (!empty) return FALSE;
  // An empty date is stored as NULL and sorts before every other. Equal or less-or-equal can then
  // match only NULL, and different or greater only what is not NULL. The item is already in the
  // output, so the test is simply added after it.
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
      // The cut also removed what stood before the item, such as an opening parenthesis. It is
      // copied again with a separate cursor, because *P is already past it.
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
  // With *P past the constant, neither the operator nor the constant gets copied after the
  // replacement.
  return TRUE;
}

// Gives the type imposed on operand number index; 0 lets the description decide. Releasing the
// description keeps an operand from taking its type from the one before, where the two are
// unrelated.
int CGVCommand::_eTypeParameter(int kind, IExpOpExpression*, int index, int itemType,
                                IGVItemDescription** description) {
  switch (kind) {
    case 1:
    case 3:
      // Only the first operand inherits the type asked of the whole expression.
      return index == 0 ? itemType : 0;
    case 88: {
      ReleaseDescription(description);
      const int codePage = m_pclCnx != nullptr ? m_pclCnx->nGetConnectionCodePage() : -1;
      return codePage == -2 || codePage == 65001 ? 29 : 2;
    }
    case 94:
    case 106:
      // The description is dropped before operands 2, 4, 6 and so on, so it serves at most the
      // operand that follows the one that set it.
      if (index % 2 == 0 && index != 0) ReleaseDescription(description);
      return 0;
    case 98:
      // The type is imposed unless a date item already gives one.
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
    // The earlier item decides: 2 if this operator makes it compare as text, otherwise 0. Kind 0
    // leaves aside the rule tied to clauses 3 to 6.
    default:
      if (*description != nullptr)
        return eGetFormatExpressionColonne(0, (*description)->eGVGetItemType(), kind, nullptr);
      return 0;
  }
}

// Decides whether the result of an operator still has the nature of the item inside it. If so, the
// description stays for the next operand; if not, it is released and the next literal is not typed
// after it. Kinds under 7 or over 170 leave it alone.
void CGVCommand::_TypeRetour(int kind, IGVItemDescription** description) {
  if (*description == nullptr || kind < 7 || kind > 170) return;
  static const int keep[][2] = {{8, 8},     {27, 30},   {34, 41},   {47, 47},   {59, 72},  {103, 103},
                                {110, 114}, {131, 134}, {136, 149}, {156, 156}, {163, 168}};
  for (const auto& range : keep)
    if (InRange(kind, range[0], range[1])) return;
  // These kinds keep the description of a text item only: kind 42 applied to a date item releases
  // it.
  static const int text[][2] = {{42, 46}, {50, 53}, {75, 76}, {80, 88}, {105, 105}, {118, 130}};
  for (const auto& range : text)
    if (InRange(kind, range[0], range[1])) {
      if (!IsTextItem((*description)->eGVGetItemType())) ReleaseDescription(description);
      return;
    }
  // The same rule for dates: the description survives only if the item is itself a date.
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
  // A separate command formats the expression, so that its text starts at zero and can be placed
  // inside the parentheses by the caller.
  CGVCommand* command = ::pclAllocCommand(m_pclError, m_pclCnx);
  if (command == nullptr) {
    _ReportNoMemory();
    return FALSE;
  }
  command->AddRef();
  // Handed over so that the new command knows which column is being expanded.
  command->m_piComputedColumn = m_piComputedColumn;
  // An offset of 0 asks for the text alone, with the constants left in it, since no parameters are
  // carried back.
  if (offset == 0) command->m_bAddParameters = 0;
  BOOL result = command->_bFormatExpressionColonneCalculee(info, item, parent, kind);
  // The column being formatted stays marked in this command: a column that
  // refers to itself is found at any depth.
  if (result) {
    text->Set(command->pszGetOriginalSQL());
    if (offset != 0) {
      for (int i = 0; i < command->m_tabParameters.nGetNbElement() && result; ++i) {
        CGVParameter* parameter = command->m_tabParameters.tGetAt(i);
        // Positions counted from the start of the expression become positions in this command's
        // text. The move is made before the parameter is added here, and before the inner command
        // is released.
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
  // A column without a tree has nothing to format, and this counts as a failure.
  IExpOpExpression* tree = item->piGetTree();
  if (tree == nullptr) return FALSE;
  IInfoRubrique* previous = m_piComputedColumn;
  m_piComputedColumn = item;
  // The tree's positions refer to the text of the whole query, so that text is passed and not the
  // column's own.
  const BOOL result = bFormatSubExpression(info, info->pszGetRequete(), parent, tree, kind);
  // Put back on failure as well, or later references would be checked against the wrong column.
  m_piComputedColumn = previous;
  tree->nRelease();
  return result;
}

BOOL CGVCommand::bFormatExpressionColonneCalculee(CSQLParserInfo* info, const wchar_t* outputName, int kind) {
  IInfoRubrique* item = info != nullptr ? info->piEnumRubriqueOUT(outputName) : nullptr;
  // Refuses a name that is not an output column, and an output column that is not computed.
  if (item == nullptr || item->nGetExpressionKind() == 0) return FALSE;
  return _bFormatExpressionColonneCalculee(info, item, nullptr, kind);
}

BOOL CGVCommand::s_bFormatExpressionColonneCalculee(CTString* text, CSQLParserInfo* info,
                                                    const wchar_t* outputName, int kind, CGVError* error,
                                                    CGVConnectionDescription* connection) {
  CGVCommand* command = ::pclAllocCommand(error, connection);
  if (command == nullptr) return FALSE;
  command->AddRef();
  // The caller receives only a string, so the constants must stay in it: parameters would be lost
  // with the command.
  command->m_bAddParameters = 0;
  const BOOL result = command->bFormatExpressionColonneCalculee(info, outputName, kind);
  // On failure text keeps whatever it held before.
  if (result) text->Set(command->pszGetOriginalSQL());
  command->nRelease();
  return result;
}
