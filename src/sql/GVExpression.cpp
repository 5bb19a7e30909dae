#include "sql/GVExpression.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "driver/GVConnectionDescription.h"
#include "driver/GVDeclaredType.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/XTime.h"
#include "hostvalues/datetime.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemDescription.h"
#include "model/GVItemType.h"
#include "model/GVMemberNames.h"
#include "model/GVMemberOrder.h"
#include "model/GVRecord.h"
#include "model/GVServerTextTerms.h"
#include "runtime/STManipAUB.h"
#include "runtime/TStringConcat.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVParameter.h"
#include "sql/SQLParserInfo.h"
#include "sql/escapement.h"

namespace {

constexpr int kSiteNoMemory = 1;

// The most numbers an ENUM or SET key's bound lists (a SET of 12 members
// has 4,096).
constexpr uint64_t kMaxListedMembers = 4096;

// Texts of both widths, memos of text and single characters.
bool IsTextItem(int type) { return bIsTextAW(type) || type == GV_IT_CHAR; }
bool IsUnicodeItem(int type) { return type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE; }

// A value's text; false when it cannot be read as text (a cast result of
// 100 or more is a failure).
template <typename T>
bool TextOf(CAny& value, const T** text) {
  *text = nullptr;
  return value.__nCastToString(text, nullptr) < 100 && *text != nullptr;
}

// Whether a value's whole text (NULs inside it count) is empty, or cannot
// be read as text.
bool WholeTextEmpty(const CAny& value) {
  CAny copy(value);
  CXYString<wchar_t> text;
  return copy.__nFillString(&text, nullptr) >= 100 || text.pszGet() == nullptr || text.nGetLongueur() == 0;
}

// The same for a text of one character type, and whether it is made only
// of `high`.
template <typename T>
void WholeTextShape(CAny* copy, uint32_t high, bool* empty, bool* filler) {
  CXYString<T> text;
  if (copy->__nFillString(&text, nullptr) >= 100) return;
  const T* c = text.pszGet();
  const size_t n = c != nullptr ? static_cast<size_t>(text.nGetLongueur()) : 0;
  *empty = n == 0;
  *filler = n != 0 && std::all_of(c, c + n, [high](T unit) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(unit)) == high;
  });
}

// Whether a text value is empty, and whether it is made only of the high
// filler (U+FFFF in wide texts, the byte 0xFF in 8-bit ones). 8-bit texts
// are read as bytes.
void TextShape(const CAny* value, bool* empty, bool* filler) {
  *empty = false;
  *filler = false;
  if (value == nullptr || value->bIsNull()) return;
  CAny copy(*value);
  if (g_bIsWideTextType(value->nGetTypeCode())) {
    WholeTextShape<wchar_t>(&copy, 0xFFFF, empty, filler);
  } else {
    WholeTextShape<char>(&copy, 0xFF, empty, filler);
  }
}

bool BoolValue(const CAny* value, bool* out) {
  int n = 0;
  if (value == nullptr || value->bIsNull() || value->nGetINT(&n) != ANY_OK) return false;
  *out = n != 0;
  return true;
}

}  // namespace

CGVExpression::CGVExpression(CGVError* error) : m_pclError(error) {
  if (m_pclError != nullptr) m_pclError->AddRef();
}

CGVExpression::~CGVExpression() {
  if (m_pclLeft != nullptr) m_pclLeft->nRelease();
  if (m_pclRight != nullptr) m_pclRight->nRelease();
  if (m_pclColumn != nullptr) m_pclColumn->nRelease();
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  delete m_pclNullSelection;
  if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
  if (m_pclNameConnection != nullptr) m_pclNameConnection->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

void CGVExpression::ReplaceValue(CGVConvertVariant* value) {
  if (value != nullptr) value->AddRef();
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  m_pclValue = value;
}

CGVExpression* CGVExpression::pclAllocExpression() { return new (std::nothrow) CGVExpression(m_pclError); }

CGVExpression* CGVExpression::pclAllocExpression(eGVOperator op, CGVExpression* left, CGVExpression* right,
                                                 unsigned int flags) {
  CGVExpression* node = pclAllocExpression();
  if (node == nullptr) return nullptr;
  node->m_eOperator = op;
  node->m_nFlags = flags;
  node->m_pclLeft = left;
  node->m_pclRight = right;
  if (left != nullptr) left->AddRef();
  if (right != nullptr) right->AddRef();
  return node;
}

CGVExpression* CGVExpression::pclAllocExpression(eGVOperator op, CGVColumn* column, CGVConvertVariant* value,
                                                 unsigned int flags) {
  CGVExpression* node = pclAllocExpression();
  if (node == nullptr) return nullptr;
  node->m_eOperator = op;
  node->m_pclColumn = column;
  node->m_pclValue = value;
  if (column != nullptr) column->AddRef();
  if (value != nullptr) value->AddRef();
  if ((flags & (FLAG_GENERIC | FLAG_GENERIC_IF_FILLED)) == (FLAG_GENERIC | FLAG_GENERIC_IF_FILLED) &&
      column != nullptr && IsTextItem(column->eGVGetItemType())) {
    bool empty = true;
    CAny current;
    if (value != nullptr && !value->vbIsEmpty() && value->bGetValue(&current)) empty = WholeTextEmpty(current);
    if (empty) flags &= ~FLAG_GENERIC;
  }
  node->m_nFlags = flags;
  return node;
}

CGVExpression* CGVExpression::pclAllocExpression(ISQLParserInformation* condition, unsigned int flags) {
  CGVExpression* node = pclAllocExpression();
  if (node == nullptr) return nullptr;
  node->m_eOperator = GV_OP_PARSED;
  node->m_nFlags = flags;
  node->m_pclParserInfo = new (std::nothrow) CSQLParserInfo(m_pclError, condition, nullptr, 1);
  if (node->m_pclParserInfo == nullptr) {
    delete node;
    return nullptr;
  }
  node->m_pclParserInfo->AddRef();
  return node;
}

CGVExpression* CGVExpression::pclAddOperation(eGVOperator op, CGVExpression* other) {
  return pclAllocExpression(op, this, other, m_nFlags);
}

CGVExpression* CGVExpression::pclClone() {
  CGVExpression* copy = pclAllocExpression();
  if (copy == nullptr) return nullptr;
  copy->m_eOperator = m_eOperator;
  copy->m_nFlags = m_nFlags;
  copy->m_pclColumn = m_pclColumn;
  copy->m_pclValue = m_pclValue;
  copy->m_pclParserInfo = m_pclParserInfo;
  if (m_pclColumn != nullptr) m_pclColumn->AddRef();
  if (m_pclValue != nullptr) m_pclValue->AddRef();
  if (m_pclParserInfo != nullptr) m_pclParserInfo->AddRef();
  for (CGVExpression* CGVExpression::*child : {&CGVExpression::m_pclLeft, &CGVExpression::m_pclRight}) {
    if (this->*child == nullptr) continue;
    CGVExpression* sub = (this->*child)->pclClone();
    if (sub == nullptr) {
      delete copy;
      return nullptr;
    }
    sub->AddRef();
    copy->*child = sub;
  }
  return copy;
}

void CGVExpression::AddFlagToTree(unsigned int flag) {
  m_nFlags |= flag;
  if (m_pclLeft != nullptr) m_pclLeft->AddFlagToTree(flag);
  if (m_pclRight != nullptr) m_pclRight->AddFlagToTree(flag);
}

void CGVExpression::Insert(CGVExpression* old, CGVExpression* replacement) {
  CGVExpression** slot = m_pclLeft == old ? &m_pclLeft : (m_pclRight == old ? &m_pclRight : nullptr);
  if (slot == nullptr || old == nullptr) return;
  if (replacement != nullptr) replacement->AddRef();
  *slot = replacement;
  old->nRelease();
}

const wchar_t* CGVExpression::s_pszDumpOp(int op) {
  switch (op) {
    case GV_OP_OR: return L" OR ";
    case GV_OP_AND: return L" AND ";
    case GV_OP_NOT: return L" NOT ";
    case GV_OP_EQ: return L"=";
    case GV_OP_GT: return L">";
    case GV_OP_LT: return L"<";
    case GV_OP_GE: return L">=";
    case GV_OP_LE: return L"<=";
    case GV_OP_FALSE: return L"0=1";
    case GV_OP_TRUE: return L"1=1";
    case GV_OP_NE: return L"<>";
    case GV_OP_ISNULL: return L" IS NULL";
    case GV_OP_ISNOTNULL: return L"IS NOT NULL";
    default: return L"";
  }
}

int CGVExpression::Convert_eGVOperator_To_eOPEXPRESSION(int op) {
  switch (op) {
    case GV_OP_EQ: return 9;
    case GV_OP_GT: return 13;
    case GV_OP_LT: return 11;
    case GV_OP_GE: return 14;
    case GV_OP_LE: return 12;
    case GV_OP_NE: return 10;
    case GV_OP_ISNULL: return 33;
    default: return -1;
  }
}

eGVOperator CGVExpression::s_eInvertOperator(eGVOperator op) {
  switch (op) {
    case GV_OP_GT: return GV_OP_LT;
    case GV_OP_LT: return GV_OP_GT;
    case GV_OP_GE: return GV_OP_LE;
    case GV_OP_LE: return GV_OP_GE;
    default: return op;
  }
}

eGVOperator CGVExpression::InfoSupToInfEqualSupEqual() {
  const eGVOperator before = m_eOperator;
  if (m_eOperator == GV_OP_GT) m_eOperator = GV_OP_GE;
  if (m_eOperator == GV_OP_LT) m_eOperator = GV_OP_LE;
  return before;
}

BOOL CGVExpression::s_bExpressionTrue(eGVOperator op, CGVConnectionDescription* connection, const CAny* value) {
  if (value == nullptr) return FALSE;
  const bool nullsFirst = connection == nullptr || connection->bNULLBeforeNotNULL();
  const unsigned type = value->nGetTypeCode();
  if (type == KSTYPE_BOOL) {
    bool v = false;
    if (!BoolValue(value, &v)) return FALSE;
    return (op == GV_OP_GE && !v) || (op == GV_OP_LE && v);
  }
  if (value->bIsNull()) return (op == GV_OP_GE && nullsFirst) || (op == GV_OP_LE && !nullsFirst);
  if (!g_bIsTextTargetType(type)) return FALSE;
  bool empty = false, filler = false;
  TextShape(value, &empty, &filler);
  return (op == GV_OP_GE && empty) || (op == GV_OP_LE && filler);
}

BOOL CGVExpression::_bNullsFirst() const {
  CGVConnectionDescription* connection = m_pclColumn != nullptr ? m_pclColumn->pclGetCnx() : nullptr;
  return connection == nullptr || connection->bNULLBeforeNotNULL();
}

// Comparisons that hold or fail for every row become 11 or 10.
void CGVExpression::_Process() {
  if (!_bIsLeaf() || m_pclValue == nullptr) return;
  const unsigned type = m_pclColumn->eGetKSType();
  CAny value;
  const bool read = !m_pclValue->vbIsEmpty() && m_pclValue->bGetValue(&value);
  const bool isNull = !read || value.bIsNull();
  const bool nullsFirst = _bNullsFirst();
  if (type == KSTYPE_BOOL && m_eOperator >= GV_OP_GT && m_eOperator <= GV_OP_LE) {
    bool v = false;
    if (read && BoolValue(&value, &v)) {
      static const eGVOperator whenTrue[] = {GV_OP_FALSE, GV_OP_NE, GV_OP_EQ, GV_OP_TRUE};
      static const eGVOperator whenFalse[] = {GV_OP_NE, GV_OP_FALSE, GV_OP_TRUE, GV_OP_EQ};
      m_eOperator = (v ? whenTrue : whenFalse)[m_eOperator - GV_OP_GT];
      return;
    }
  }
  // An ENUM's empty member is a member in its place, after the error
  // value and any members declared before it, and no NULL.
  const bool emptyMember = CGVMemberOrder::Of(m_pclColumn).nGetEmptyMember() != 0;
  if (g_bIsTextTargetType(type) && read && !isNull && !emptyMember) {
    bool empty = false, filler = false;
    TextShape(&value, &empty, &filler);
    if ((m_eOperator == GV_OP_GE && empty) || (m_eOperator == GV_OP_LE && filler)) m_eOperator = GV_OP_TRUE;
  }
  if (isNull || (!emptyMember && m_pclColumn->bNullOrEquivalent(&value))) {
    if ((m_eOperator == GV_OP_GE && nullsFirst) || (m_eOperator == GV_OP_LE && !nullsFirst))
      m_eOperator = GV_OP_TRUE;
  }
}

CColumnNullValueExcluded* CGVExpression::_pclNullSelection() {
  if (m_pclNullSelection == nullptr) {
    m_pclNullSelection = new (std::nothrow) CColumnNullValueExcluded();
    if (m_pclNullSelection == nullptr && m_pclError != nullptr)
      m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassExpression, kSiteNoMemory,
                           nullptr);
  }
  return m_pclNullSelection;
}

BOOL CGVExpression::_bSetNullSelection(BOOL selected) {
  CColumnNullValueExcluded* set = _pclNullSelection();
  if (set == nullptr) return FALSE;
  if (set->bSetColumnValuesNullSelected(m_pclColumn, selected)) return TRUE;
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassExpression, kSiteNoMemory, nullptr);
  return FALSE;
}

void CGVExpression::_Write(CGVCommand* command, const wchar_t* text) { command->bComplete(text); }

void CGVExpression::_Fold(CGVCommand* command, unsigned long length, int parameters, int* folded) {
  command->CutBack(length, parameters);
  *folded = 1;
}

BOOL CGVExpression::bGetSQL(CGVCommand* command, eGVOperator parent, CGVRecherche* search, int* folded,
                            CGVRecord* record) {
  *folded = 0;
  if (m_pclNullSelection != nullptr) m_pclNullSelection->Reset();
  if (m_eOperator == GV_OP_NONE) {
    *folded = 1;
    return TRUE;
  }
  _Process();
  if (m_pclLeft != nullptr) m_pclLeft->_Process();
  if (m_pclRight != nullptr) m_pclRight->_Process();

  // Operands that decide the node or drop out.
  if ((m_eOperator == GV_OP_AND || m_eOperator == GV_OP_OR) && m_pclLeft != nullptr && m_pclRight != nullptr) {
    const eGVOperator neutral = m_eOperator == GV_OP_AND ? GV_OP_TRUE : GV_OP_FALSE;
    const eGVOperator absorbing = m_eOperator == GV_OP_AND ? GV_OP_FALSE : GV_OP_TRUE;
    if (m_pclLeft->m_eOperator == absorbing || m_pclRight->m_eOperator == absorbing) {
      m_eOperator = absorbing;
      *folded = 1;
      return TRUE;
    }
    CGVExpression* other = m_pclLeft->m_eOperator == neutral ? m_pclRight
                           : m_pclRight->m_eOperator == neutral ? m_pclLeft
                                                                 : nullptr;
    if (other != nullptr) {
      const BOOL written = other->bGetSQL(command, parent, search, folded, record);
      if (*folded) m_eOperator = other->m_eOperator;
      delete m_pclNullSelection;
      m_pclNullSelection = nullptr;
      if (!*folded && other->m_pclNullSelection != nullptr && _pclNullSelection() != nullptr)
        m_pclNullSelection->bCopyColumnValuesNullSelected(other->m_pclNullSelection, FALSE);
      return written;
    }
  }
  if (m_eOperator == GV_OP_PARSED) return _bWriteParsed(command, parent, search, record);
  if ((m_eOperator == GV_OP_FALSE || m_eOperator == GV_OP_TRUE) && parent != GV_OP_NONE) {
    // A constant under an operator is decided by that operator.
    *folded = 1;
    return TRUE;
  }
  if (parent == GV_OP_OR && _bBeforeTheNulls()) {
    // The rows before a NULL along a key, beside the NULLs' own rows (`k IS
    // NULL AND id < n`): written, not left out, although it holds for no
    // row. Alone, the NULLs' condition makes the server take the key for
    // a constant and sort the window, even with its index named; beside
    // this comparison it reads the index range in the key's order.
    _WriteNoRow(command, _FormatItemName(command).c_str());
    return _bSetNullSelection(FALSE);
  }
  if (_bIsLeaf() || m_eOperator == GV_OP_FALSE || m_eOperator == GV_OP_TRUE)
    return _bGetSQLFromValue(command, search, folded);

  const unsigned long length = command->nGetOriginalLength();
  const int parameters = command->nGetParameterNbr();
  BOOL result = TRUE;
  if (m_eOperator == GV_OP_NOT) {
    if (m_pclLeft == nullptr) return TRUE;
    _Write(command, L" NOT (");
    int sub = 0;
    result = m_pclLeft->bGetSQL(command, GV_OP_NOT, search, &sub, record);
    if (!sub) {
      _Write(command, L")");
      if (m_pclLeft->m_pclNullSelection != nullptr && _pclNullSelection() != nullptr)
        m_pclNullSelection->bCopyColumnValuesNullSelected(m_pclLeft->m_pclNullSelection, TRUE);
    } else {
      // NOT of a constant is the other constant; NOT of nothing is nothing.
      if (m_pclLeft->m_eOperator == GV_OP_FALSE) m_eOperator = GV_OP_TRUE;
      else if (m_pclLeft->m_eOperator == GV_OP_TRUE) m_eOperator = GV_OP_FALSE;
      _Fold(command, length, parameters, folded);
    }
    return result;
  }
  if ((m_eOperator != GV_OP_AND && m_eOperator != GV_OP_OR) || m_pclLeft == nullptr || m_pclRight == nullptr)
    return TRUE;

  const eGVOperator self = m_eOperator;
  const bool parenthesis = parent > GV_OP_OR;
  if (parenthesis) _Write(command, L"(");
  int leftFolded = 0, rightFolded = 0;
  result = m_pclLeft->bGetSQL(command, self, search, &leftFolded, record);
  if (leftFolded) {
    command->CutBack(length, parameters);
    if ((self == GV_OP_AND && m_pclLeft->m_eOperator == GV_OP_FALSE) ||
        (self == GV_OP_OR && m_pclLeft->m_eOperator == GV_OP_TRUE)) {
      m_eOperator = m_pclLeft->m_eOperator;
      _Fold(command, length, parameters, folded);
      return result;
    }
    result = m_pclRight->bGetSQL(command, parent, search, &rightFolded, record) && result;
    if (rightFolded) {
      m_eOperator = m_pclRight->m_eOperator;
      _Fold(command, length, parameters, folded);
    } else if (m_pclRight->m_pclNullSelection != nullptr && _pclNullSelection() != nullptr) {
      m_pclNullSelection->bCopyColumnValuesNullSelected(m_pclRight->m_pclNullSelection, FALSE);
    }
    return result;
  }
  const unsigned long beforeOperator = command->nGetOriginalLength();
  const int parametersBeforeOperator = command->nGetParameterNbr();
  _Write(command, s_pszDumpOp(self));
  result = m_pclRight->bGetSQL(command, self, search, &rightFolded, record) && result;
  if (rightFolded) {
    // The operator text goes with the operand that vanished.
    command->CutBack(beforeOperator, parametersBeforeOperator);
    if ((self == GV_OP_AND && m_pclRight->m_eOperator == GV_OP_FALSE) ||
        (self == GV_OP_OR && m_pclRight->m_eOperator == GV_OP_TRUE)) {
      m_eOperator = m_pclRight->m_eOperator;
      _Fold(command, length, parameters, folded);
      return result;
    }
    if (m_pclLeft->m_pclNullSelection != nullptr && _pclNullSelection() != nullptr)
      m_pclNullSelection->bCopyColumnValuesNullSelected(m_pclLeft->m_pclNullSelection, FALSE);
  } else if (_pclNullSelection() != nullptr) {
    m_pclNullSelection->bCombineColumnValuesNullSelected(self, m_pclLeft->m_pclNullSelection,
                                                         m_pclRight->m_pclNullSelection);
  }
  if (parenthesis) _Write(command, L")");
  return result;
}

BOOL CGVExpression::_bGetSQLFromValue(CGVCommand* command, CGVRecherche*, int* folded) {
  *folded = 0;
  if (m_eOperator == GV_OP_FALSE || m_eOperator == GV_OP_TRUE) {
    _Write(command, s_pszDumpOp(m_eOperator));
    return TRUE;
  }
  if (!_bIsLeaf()) return TRUE;
  const std::wstring formattedName = _FormatItemName(command);
  const wchar_t* name = formattedName.c_str();
  CAny value;
  const bool isNull = m_pclValue == nullptr || m_pclValue->vbIsEmpty() || !m_pclValue->bGetValue(&value) ||
                      value.bIsNull();
  if (isNull || m_eOperator == GV_OP_ISNULL || m_eOperator == GV_OP_ISNOTNULL)
    return _bWriteNull(command, name, folded);

  BOOL includeNull = FALSE;
  // An ENUM's empty member is a value, never NULL's stand-in.
  const bool emptyMember = CGVMemberOrder::Of(m_pclColumn).nGetEmptyMember() != 0;
  if (!m_pclColumn->bUniqueNotNull()) {
    const bool couldBeNull = !emptyMember && m_pclValue->bCouldBeNullOnZB();
    if ((m_nFlags & (FLAG_NULL_WITH_EMPTY | FLAG_NULL_NEVER)) == 0) {
      // The rows before a value hold the NULLs, which the server sorts
      // first, unless the value is one (an empty date on a date column):
      // a zero or an empty text is that value, and a search for it matches
      // no NULL row, so the rows before it must hold them.
      includeNull = m_eOperator == GV_OP_LE ||
                    (m_eOperator == GV_OP_LT && (emptyMember || !m_pclColumn->bNullOrEquivalent(&value) ||
                                                 (m_nFlags & FLAG_VALUE_NOT_NULL) != 0));
    } else if (m_nFlags & FLAG_NULL_WITH_EMPTY) {
      includeNull = (m_eOperator == GV_OP_EQ || m_eOperator == GV_OP_GE) && couldBeNull;
    }
  }
  if ((m_nFlags & FLAG_KEY_ORDER) != 0 &&
      (m_eOperator == GV_OP_GT || m_eOperator == GV_OP_LT || m_eOperator == GV_OP_GE || m_eOperator == GV_OP_LE)) {
    // A generic search's value on a key sorted by the bytes of its type
    // (INET6 '1') is a prefix of the text, no value of the type: it stands
    // before every value, as a text that names no member does along an
    // ENUM key.
    if (bIsGenerique() && m_pclColumn->bSortsByOwnBytes())
      return _bWriteBeforeEveryValue(command, name, includeNull, folded);
    bool written = false;
    const BOOL result = _bWriteMembers(command, name, value, includeNull, folded, &written);
    if (written) return result;
  }
  if ((m_nFlags & FLAG_KEY_ORDER) != 0 && m_eOperator == GV_OP_EQ) {
    // The rows that share a row's empty ENUM value along the key: its
    // member's or the error value's (the server's = on '' takes both).
    bool written = false;
    const BOOL result = _bWriteEmptyMember(command, name, value, includeNull, &written);
    if (written) return result;
  }
  const int itemType = m_pclColumn->eGVGetItemType();
  if (IsTextItem(itemType)) return _bWriteText(command, name, includeNull);
  if (bIsGenerique() && s_bSeeksLeadingBytes(m_pclColumn))
    return _bWriteBinaryPrefix(command, name, includeNull, folded);
  if (itemType == GV_IT_HEURE || itemType == GV_IT_DATE8 || itemType == GV_IT_DATETIME)
    return _bWriteDate(command, name, includeNull);
  return _bWriteParameter(command, name, FALSE, includeNull);
}

// An ENUM or SET value along its key: the rows past it hold the numbers
// above its own (below, for <; with its own for >= and <=, a filter's
// bounds), listed, so that the server reads them through the key's index;
// a list too long to write is a comparison of the numbers (the same rows,
// in the same order, read from the start of the index). The number a
// value names is the server's answer (CGVMemberNames: by the column's
// collation). The rows before a generic search's value leave out the
// numbers whose text begins with it, by the server's LIKE: a key sorted by
// member can hold a match below the value (`ab` before `a` in
// ENUM('ab','a')), and the matches are read on their own. *written false:
// the column is no such key or the value is no text, and nothing is
// written.
BOOL CGVExpression::_bWriteMembers(CGVCommand* command, const wchar_t* name, const CAny& value, BOOL includeNull,
                                   int* folded, bool* written) {
  *written = false;
  const CGVMemberOrder& members = CGVMemberOrder::Of(m_pclColumn);
  if (!members.bOrdered()) return TRUE;
  CAny wide(value);
  const wchar_t* text = nullptr;
  uint64_t number = 0;
  if (!TextOf(wide, &text)) return TRUE;
  *written = true;
  const bool after = m_eOperator == GV_OP_GT || m_eOperator == GV_OP_GE;
  bool withValue = m_eOperator == GV_OP_GE || m_eOperator == GV_OP_LE;
  const size_t length = wcslen(text);
  const CGVMemberNames& names = CGVMemberNames::Of(m_pclColumn, text, length);
  // A text that names no member (a search's prefix, say) has no place
  // among the numbers: it stands before every one of them in the key's
  // order. Along a key sorted descending that is above the highest: the
  // rows after it are every member (its matches left out) and the NULLs,
  // which that order puts last; none stands before it.
  if (!names.bNumber(&number)) {
    if ((m_nFlags & FLAG_DESCENDING) == 0) return _bWriteBeforeEveryValue(command, name, includeNull, folded);
    if (after) return _bWriteNullsAlone(command, name, FALSE, folded);
    number = members.nGetHighest();
    withValue = true;
  } else if (_bRowHoldsEnumError(text, length)) {
    number = 0;
  }
  // The numbers past the value: from it (or above it) up to the highest,
  // or from 0 up to it (or below it), a generic search's matches left out
  // before it.
  const bool leaveMatches = !after && bIsGenerique();
  std::wstring list;
  bool compared = false;
  if (after ? number < members.nGetHighest() || withValue : number > 0 || withValue) {
    const uint64_t first = after ? (withValue ? number : number + 1) : 0;
    const uint64_t last = after ? members.nGetHighest() : (withValue ? number : number - 1);
    compared = last - first >= kMaxListedMembers;
    for (uint64_t n = first; !compared; ++n) {
      if (!leaveMatches || !names.bTextBegins(n)) list += (list.empty() ? L"" : L",") + std::to_wstring(n);
      if (n == last) break;
    }
  }
  if (list.empty() && !compared) return _bWriteNullsAlone(command, name, includeNull, folded);
  if (includeNull) _Write(command, L"(");
  BOOL result = TRUE;
  // Numbers the driver computed, no value of the host's: written as they
  // are.
  if (compared) {
    if (leaveMatches) _Write(command, L"(");
    _Write(command, name);
    _Write(command, after ? (withValue ? L">=" : L">") : (withValue ? L"<=" : L"<"));
    _Write(command, std::to_wstring(number).c_str());
    if (leaveMatches) {
      // Too many numbers to list: the matches go by the server's own
      // LIKE on the value.
      _Write(command, L" AND ");
      const eGVOperator op = m_eOperator;
      m_eOperator = GV_OP_NE;
      result = _bWriteParameter(command, name, TRUE, FALSE);
      m_eOperator = op;
      _Write(command, L")");
    }
  } else {
    _Write(command, name);
    _Write(command, (L" IN (" + list + L")").c_str());
  }
  if (includeNull) {
    _Write(command, L" OR ");
    _Write(command, name);
    _Write(command, L" IS NULL)");
  }
  return result && _bSetNullSelection(includeNull);
}

// Whether the value (`text`, `length` characters) is the empty value read
// from the current row of the column's record, which holds the ENUM's
// error value there (a row's '' is the empty member otherwise; a host's
// value names that member).
bool CGVExpression::_bRowHoldsEnumError(const wchar_t* text, size_t length) const {
  if ((m_nFlags & FLAG_GIVEN_VALUE) != 0) return false;
  while (length != 0 && text[length - 1] == L' ') --length;
  return length == 0 && g_bHoldsEnumErrorValue(m_pclColumn->pclGetRecordNoRef(), m_pclColumn);
}

// The rows equal to an empty value along an ENUM key with an empty member:
// those of the one number the value names (the member, or the error value
// the row read holds), written as a number (the server's = on '' takes
// both, which stand apart in the key's order). *written false for any
// other column or value, and nothing is written.
BOOL CGVExpression::_bWriteEmptyMember(CGVCommand* command, const wchar_t* name, const CAny& value,
                                       BOOL includeNull, bool* written) {
  *written = false;
  const CGVMemberOrder& members = CGVMemberOrder::Of(m_pclColumn);
  if (members.nGetEmptyMember() == 0 || bIsGenerique()) return TRUE;
  CAny wide(value);
  const wchar_t* text = nullptr;
  if (!TextOf(wide, &text)) return TRUE;
  size_t length = wcslen(text);
  while (length != 0 && text[length - 1] == L' ') --length;
  if (length != 0) return TRUE;
  *written = true;
  const uint64_t number = _bRowHoldsEnumError(text, 0) ? 0 : members.nGetEmptyMember();
  if (includeNull) _Write(command, L"(");
  _Write(command, name);
  _Write(command, (L" IN (" + std::to_wstring(number) + L")").c_str());
  if (includeNull) {
    _Write(command, L" OR ");
    _Write(command, name);
    _Write(command, L" IS NULL)");
  }
  return _bSetNullSelection(includeNull);
}

// A comparison with a value that stands before every value of the column:
// every row but a NULL is after it (> or >=), none but a NULL (when the
// rows before take the NULLs) before it. Along a key sorted descending
// (FLAG_DESCENDING: its < reads the rows after the value) it stands before
// every value too: every row is after it, the NULLs last when the rows
// after take them, a generic value's matches left out (read on their
// own); none before it.
BOOL CGVExpression::_bWriteBeforeEveryValue(CGVCommand* command, const wchar_t* name, BOOL includeNull,
                                            int* folded) {
  const bool above = m_eOperator == GV_OP_GT || m_eOperator == GV_OP_GE;
  if ((m_nFlags & FLAG_DESCENDING) != 0) {
    if (above) return _bWriteNullsAlone(command, name, FALSE, folded);
    if (!bIsGenerique()) {
      if (!includeNull) {
        _Write(command, name);
        _Write(command, L" IS NOT NULL");
        return _bSetNullSelection(FALSE);
      }
      m_eOperator = GV_OP_TRUE;
      *folded = 1;
      return TRUE;
    }
    const eGVOperator op = m_eOperator;
    m_eOperator = GV_OP_NE;
    const BOOL result = _bWriteParameter(command, name, TRUE, includeNull);
    m_eOperator = op;
    return result;
  }
  if (above) {
    _Write(command, name);
    _Write(command, L" IS NOT NULL");
    return _bSetNullSelection(FALSE);
  }
  return _bWriteNullsAlone(command, name, includeNull, folded);
}

// A comparison no value holds: the NULLs alone where it takes them, else
// no row (folded to FALSE).
BOOL CGVExpression::_bWriteNullsAlone(CGVCommand* command, const wchar_t* name, BOOL includeNull, int* folded) {
  if (!includeNull) {
    m_eOperator = GV_OP_FALSE;
    *folded = 1;
    return TRUE;
  }
  // The rows before a key's lowest member are its NULLs. Beside that
  // member's rows (`k IS NULL OR k='' AND id<n`) the NULLs' condition alone
  // makes the server look each up apart and sort the window; with a
  // comparison that holds for no row beside it, it reads the index's range
  // in order. (On a column that holds no NULL the server drops the NULLs'
  // condition and reads the member's rows in order as they are: there the
  // comparison would make it sort.)
  const bool beside = CGVMemberOrder::Of(m_pclColumn).bOrdered() && m_pclColumn->bIsNullableOnDataBase();
  if (beside) _Write(command, L"(");
  _Write(command, name);
  _Write(command, L" IS NULL");
  if (beside) {
    _Write(command, L" OR ");
    _WriteNoRow(command, name);
    _Write(command, L")");
  }
  return _bSetNullSelection(TRUE);
}

void CGVExpression::_WriteNoRow(CGVCommand* command, const wchar_t* name) {
  _Write(command, name);
  // An ENUM or SET sorted by member gives no range for < or > (the server
  // compares them as text and would read the whole index): a list of
  // NULLs holds for no row and is a range (a single NULL is taken for
  // = NULL and dropped, and the key is a constant again).
  if (CGVMemberOrder::Of(m_pclColumn).bOrdered()) {
    _Write(command, L" IN (NULL,NULL)");
  } else {
    _Write(command, m_eOperator == GV_OP_GT ? L">NULL" : L"<NULL");
  }
}

// A partial date (generic = or <>) is the range of the values that begin
// with it.
BOOL CGVExpression::_bWriteDate(CGVCommand* command, const wchar_t* name, BOOL includeNull) {
  if (!bIsGenerique() || (m_eOperator != GV_OP_EQ && m_eOperator != GV_OP_NE))
    return _bWriteParameter(command, name, FALSE, includeNull);
  const int itemType = m_pclColumn->eGVGetItemType();
  CGVConnectionDescription* connection = m_pclColumn->pclGetCnx();
  if (itemType == GV_IT_HEURE && (connection == nullptr || !connection->bSupportItemTime()))
    return _bWriteParameter(command, name, TRUE, includeNull);
  CAny value;
  if (!m_pclValue->bGetValue(&value)) return FALSE;
  CAny wide(value);
  const wchar_t* text = nullptr;
  const int length = TextOf(wide, &text) ? static_cast<int>(wcslen(text)) : 0;
  const int complete = itemType == GV_IT_HEURE   ? m_pclColumn->nGetLogicalSize()
                       : itemType == GV_IT_DATE8 ? 8
                       : itemType == GV_IT_DATE6 ? 6
                                                 : 17;
  CAny lower, upper;
  if (length == 0 || length == complete || !s_bGetBorneRechercheDateGenerique(itemType, &value, &lower, &upper))
    return _bWriteParameter(command, name, FALSE, includeNull);
  const bool equal = m_eOperator == GV_OP_EQ;
  int same = 0;
  BOOL result = TRUE;
  if (nEgalite(lower, upper, &same, 0) < 100 && same) {
    result = _bWriteBound(command, name, equal ? L"=" : L"<>", lower);
  } else if (equal) {
    result = _bWriteBound(command, name, L">=", lower);
    _Write(command, L" AND ");
    result = result && _bWriteBound(command, name, L"<", upper);
  } else {
    _Write(command, L"(");
    result = _bWriteBound(command, name, L"<", lower);
    _Write(command, L" OR ");
    result = result && _bWriteBound(command, name, L">=", upper);
    _Write(command, L")");
  }
  delete m_pclNullSelection;
  m_pclNullSelection = nullptr;
  return result;
}

// The parameter kind of this leaf's value: the host's own value is
// written as it is.
unsigned int CGVExpression::_nGivenKind() const {
  return (m_nFlags & FLAG_GIVEN_VALUE) != 0 ? static_cast<unsigned int>(CGVParameter::KIND_GIVEN_VALUE) : 0u;
}

// name op ? with the bound as a value of the column.
BOOL CGVExpression::_bWriteBound(CGVCommand* command, const wchar_t* name, const wchar_t* op, const CAny& bound) {
  if (s_pclDriver == nullptr) return FALSE;
  _Write(command, name);
  _Write(command, op);
  CGVConvertVariant* holder =
      s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclColumn->pclGetCnx(), m_pclColumn, &bound);
  if (holder == nullptr) return FALSE;
  holder->AddRef();
  const BOOL result = command->bAddParameter(holder, static_cast<eOPEXPRESSION>(Convert_eGVOperator_To_eOPEXPRESSION(m_eOperator)),
                                             _nGivenKind(), m_pclColumn, nullptr, 0, CGVParameter::PARAM_IN);
  holder->nRelease();
  return result;
}

bool CGVExpression::s_bBeforeTakesEqual(CGVColumn* column, const CAny& value) {
  if (column == nullptr || column->bSortsApartFromText() || value.bIsNull()) return false;
  if (column->bCollationWeighsApart()) return true;
  CAny wide(value);
  const wchar_t* text = nullptr;
  if (!TextOf(wide, &text)) return false;
  const size_t length = wcslen(text);
  return length != 0 && text[length - 1] == L' ';
}

bool CGVExpression::s_bSeeksLeadingBytes(CGVColumn* column) {
  const int type = column->eGVGetItemType();
  return (type == GV_IT_BINAIRE || type == GV_IT_MEMOBINAIRE) && !g_bIsBitColumn(column->piGetDescribedItemNoRef());
}

// The values that begin with the bytes v are those from v (included) to
// next(v), v's last byte below 0xFF raised by one with the 0xFF bytes after
// it dropped (excluded), in the server's byte order of binaries; a v of
// 0xFF bytes alone has no upper end. The range reads the column's index
// where a LIKE on binary bytes would not. The operators around the matches
// (the rows after and before them, and the bounds of a window) are taken
// beyond the range's ends, so that no matching row is met again there.
BOOL CGVExpression::_bWriteBinaryPrefix(CGVCommand* command, const wchar_t* name, BOOL includeNull, int* folded) {
  CAny value;
  if (!m_pclValue->bGetValue(&value)) return FALSE;
  if ((m_eOperator != GV_OP_NE && (m_eOperator < GV_OP_EQ || m_eOperator > GV_OP_LE)) ||
      (value.nGetTypeCode() != KSTYPE_BIN && value.__nCastTo(KSTYPE_BIN, nullptr, 0) >= 100))
    return _bWriteParameter(command, name, FALSE, includeNull);
  STManipAUB data{};
  value.nGetManipAUB(&data);
  size_t size = 0;
  const BYTE* bytes = data.pbyGetContenuUtile(&size);
  // An empty value begins nothing: it is sought whole, as an empty text is.
  if (bytes == nullptr || size == 0) return _bWriteParameter(command, name, FALSE, includeNull);
  std::string next(bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "", bytes != nullptr ? size : 0);
  while (!next.empty() && static_cast<unsigned char>(next.back()) == 0xFF) next.pop_back();
  if (!next.empty()) next.back() = static_cast<char>(static_cast<unsigned char>(next.back()) + 1);
  const bool bounded = !next.empty();
  CAny upper;
  if (bounded) upper.SetBIN(next.data(), static_cast<int>(next.size()));
  const auto fold = [&](eGVOperator truth) {
    m_eOperator = truth;
    *folded = 1;
    return TRUE;
  };
  // The NULL rows join the range where _bGetSQLFromValue chose them for
  // the operator.
  const bool after = m_eOperator == GV_OP_GT;
  if (!bounded && (m_eOperator == GV_OP_GT || m_eOperator == GV_OP_LE)) return fold(after ? GV_OP_FALSE : GV_OP_TRUE);
  if (includeNull) _Write(command, L"(");
  BOOL result = TRUE;
  switch (m_eOperator) {
    case GV_OP_EQ:
      result = _bWriteBound(command, name, L">=", value);
      if (bounded) {
        _Write(command, L" AND ");
        result = result && _bWriteBound(command, name, L"<", upper);
      }
      break;
    case GV_OP_NE:
      _Write(command, L"(");
      result = _bWriteBound(command, name, L"<", value);
      if (bounded) {
        _Write(command, L" OR ");
        result = result && _bWriteBound(command, name, L">=", upper);
      }
      _Write(command, L")");
      break;
    case GV_OP_GT:
    case GV_OP_LE:
      result = _bWriteBound(command, name, after ? L">=" : L"<", upper);
      break;
    case GV_OP_GE:
    case GV_OP_LT:
      result = _bWriteBound(command, name, m_eOperator == GV_OP_GE ? L">=" : L"<", value);
      break;
    default:
      break;
  }
  if (includeNull) {
    _Write(command, L" OR ");
    _Write(command, name);
    _Write(command, L" IS NULL)");
  }
  return result && _bSetNullSelection(includeNull);
}

namespace {

// One bound of a partial date text.
BOOL DateBound(int type, const CAny* value, CAny* out, bool upper) {
  if (value == nullptr || out == nullptr || value->bIsNull()) return FALSE;
  CAny wide(*value);
  const wchar_t* text = nullptr;
  if (!TextOf(wide, &text) || text[0] == 0) return FALSE;
  CXTime time;
  CTString formatted;
  if (type == GV_IT_HEURE) {
    if (!(upper ? time.bSetKSTimeMax(text, 0) : time.bSetKSTimeMin(text, 0))) return FALSE;
    time.GetKSTimeHHMMSSCCm(formatted);
    out->SetTIME(formatted.pszGet());
    return TRUE;
  }
  if (!(upper ? time.bSetKSDateTimeMax(text, 0) : time.bSetKSDateTimeMin(text, 0))) return FALSE;
  if (type == GV_IT_DATE8) {
    time.GetKSDate(formatted);
    out->SetDATE(formatted.pszGet());
    return TRUE;
  }
  CDateTime dateTime;
  dateTime.Set(time.m_stTime.tm_year + 1900, time.m_stTime.tm_mon + 1, time.m_stTime.tm_mday, time.m_stTime.tm_hour,
               time.m_stTime.tm_min, time.m_stTime.tm_sec, time.m_nMilli);
  out->SetDATETIME(dateTime);
  return TRUE;
}

}  // namespace

BOOL CGVExpression::s_bGetBorneRechercheDateMin(int type, const CAny* value, CAny* out) {
  return DateBound(type, value, out, false);
}

BOOL CGVExpression::s_bGetBorneRechercheDateMax(int type, const CAny* value, CAny* out) {
  return DateBound(type, value, out, true);
}

BOOL CGVExpression::s_bGetBorneRechercheDateGenerique(int type, const CAny* value, CAny* min, CAny* max) {
  return s_bGetBorneRechercheDateMin(type, value, min) && s_bGetBorneRechercheDateMax(type, value, max);
}

int CGVExpression::s_eGetSensTriColonne(CGVRecord* record, CGVColumn* column) {
  if (record == nullptr || column == nullptr || !record->bSourceIsQuery()) return 0;
  CSQLParserInfo* info = record->pclGetSourceQueryNoRef();
  if (info == nullptr) return 0;
  IInfoOrderBy* entry =
      info->piGetRubriqueClauseOrder(column->pszGetName(), column->pszGetOriginalName(), column->pszGetAliasNomTable());
  return entry != nullptr ? entry->eGetSensTri() : 0;
}

BOOL CGVExpression::_bWriteNull(CGVCommand* command, const wchar_t* name, int* folded) {
  const bool nullsFirst = _bNullsFirst();
  switch (m_eOperator) {
    case GV_OP_GE:
    case GV_OP_LE:
      m_eOperator = GV_OP_TRUE;
      *folded = 1;
      return TRUE;
    case GV_OP_LT:
    case GV_OP_GT:
      if ((m_eOperator == GV_OP_LT) == nullsFirst) {
        m_eOperator = GV_OP_FALSE;
        *folded = 1;
        return TRUE;
      }
      [[fallthrough]];
    case GV_OP_ISNOTNULL:
      _Write(command, name);
      _Write(command, L" IS NOT NULL");
      return _bSetNullSelection(FALSE);
    default:
      _Write(command, name);
      _Write(command, L" IS NULL");
      return _bSetNullSelection(TRUE);
  }
}

bool CGVExpression::_bBeforeTheNulls() const {
  if (!_bIsLeaf() || (m_nFlags & FLAG_KEY_ORDER) == 0 || (m_eOperator != GV_OP_LT && m_eOperator != GV_OP_GT))
    return false;
  CAny value;
  const bool isNull = m_pclValue == nullptr || m_pclValue->vbIsEmpty() || !m_pclValue->bGetValue(&value) ||
                      value.bIsNull();
  return isNull && (m_eOperator == GV_OP_LT) == _bNullsFirst();
}

bool CGVExpression::_bWritesEmptyText() const {
  CAny value;
  if (m_pclValue == nullptr || m_pclValue->vbIsEmpty() || !m_pclValue->bGetValue(&value)) return true;
  bool empty = false;
  bool filler = false;
  CAny text(value);
  if (!g_bIsWideTextType(text.nGetTypeCode()) && !g_bIsTextTargetType(text.nGetTypeCode())) {
    empty = WholeTextEmpty(text);
  } else {
    TextShape(&text, &empty, &filler);
  }
  return empty;
}

BOOL CGVExpression::bWritesLikeParameter() const {
  // (With NULL rows for an empty value, whether they are added depends on
  // the value.)
  if (!_bIsLeaf() || m_eOperator != GV_OP_EQ || !bIsGenerique() || (m_nFlags & FLAG_NULL_WITH_EMPTY) != 0 ||
      m_pclValue == nullptr || m_pclValue->vbIsEmpty())
    return FALSE;
  CAny value;
  if (!m_pclValue->bGetValue(&value) || value.bIsNull()) return FALSE;
  const int itemType = m_pclColumn->eGVGetItemType();
  // Not an empty text either: on a text of 8-bit characters it writes no
  // parameter.
  return IsTextItem(itemType) && (IsUnicodeItem(itemType) || !_bWritesEmptyText());
}

BOOL CGVExpression::_bWriteText(CGVCommand* command, const wchar_t* name, BOOL includeNull) {
  const int itemType = m_pclColumn->eGVGetItemType();
  const bool empty = _bWritesEmptyText();
  if (empty && !IsUnicodeItem(itemType)) {
    if (includeNull) _Write(command, L"(");
    _Write(command, name);
    if (m_eOperator == GV_OP_EQ && bIsGenerique()) {
      _Write(command, L" LIKE '%%'");
    } else {
      _Write(command, s_pszDumpOp(m_eOperator));
      _Write(command, L"''");
    }
    if (includeNull) {
      _Write(command, L" OR ");
      _Write(command, name);
      _Write(command, L" IS NULL)");
    }
    return _bSetNullSelection(includeNull);
  }
  const BOOL like = (m_eOperator == GV_OP_EQ || m_eOperator == GV_OP_NE) && bIsGenerique();
  if (like && m_eOperator == GV_OP_EQ) return _bWritePrefix(command, name, includeNull);
  return _bWriteParameter(command, name, like, includeNull);
}

namespace {

// The code point that ends `text` (a surrogate pair taken whole) and
// where it starts.
char32_t LastCodePoint(const std::wstring& text, size_t* start) {
  const size_t n = text.size();
  const auto low = static_cast<char32_t>(text[n - 1]);
  if (n >= 2 && low >= 0xDC00 && low <= 0xDFFF) {
    const auto high = static_cast<char32_t>(text[n - 2]);
    if (high >= 0xD800 && high <= 0xDBFF) {
      *start = n - 2;
      return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  *start = n - 1;
  return low;
}

void AppendCodePoint(std::wstring* text, char32_t c) {
  if (c >= 0x10000 && sizeof(wchar_t) == 2) {
    text->push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
    text->push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    return;
  }
  text->push_back(static_cast<wchar_t>(c));
}

// How many times the upper end of a prefix's wider range repeats U+10FFFF:
// as many characters as the column holds (four bytes each past U+FFFF in
// every character set that has them), at most kWeighedAboveReach.
constexpr uint64_t kWeighedAboveReach = 1024;

size_t WeighedAboveCount(const STColumnCapacity& capacity) {
  using eUnit = STColumnCapacity::eUnit;
  const uint64_t count = capacity.m_eUnit == eUnit::kCharacters ? capacity.m_nLimit
                         : capacity.m_eUnit == eUnit::kBytes    ? capacity.m_nLimit / 4
                                                                : kWeighedAboveReach;
  return static_cast<size_t>(std::clamp<uint64_t>(count, 1, kWeighedAboveReach));
}

CAny WideText(const std::wstring& text) {
  CAny any;
  any.__SetType(KSTYPE_DSTRW, 0);
  any.m_clIntern.SetValue(text.c_str(), static_cast<intptr_t>(text.size() * sizeof(wchar_t)));
  return any;
}

}  // namespace

// A prefix: name LIKE 'p%'. The server reads such a LIKE through the index
// as the range from p to p followed by U+FFFF characters; where the
// column's collation orders characters past U+FFFF after that range's end
// (eGVPrefixPastBmp), the values whose next character is one of them are
// left out ('ab' + U+1F600 for 'ab'). A range that holds them joins the
// LIKE, and the server reads the two through the index:
// - ordered by code point, the values after p + U+FFFF and before p with
//   its last character raised by one (p's code points compare first) are
//   exactly those that begin with p past the LIKE's range;
// - weighed above U+FFFF, they lie after p + U+FFFF and up to p followed by
//   U+10FFFF (the heaviest character) as many times as the column holds
//   characters; that range holds other values as well (a tailoring's
//   contraction weighs as the prefix), so the LIKE keeps its answer, on
//   CONCAT(name): on the column itself the server would narrow the range
//   to the LIKE's own.
// A collation that contracts ('aa' weighed as one letter after 'z') has
// LIKE matches past the range too: the LIKE compares one character with
// one, so the accented 'a' begins 'aa', which the range for it misses.
// Every contraction is weighed after the letters it begins with, so the
// values from p on hold them: the LIKE on CONCAT(name) keeps those of that
// range it matches (the server reads the range in the index's order).
BOOL CGVExpression::_bWritePrefix(CGVCommand* command, const wchar_t* name, BOOL includeNull) {
  const CGVItemDescription* described = m_pclColumn->piGetImportedItemDescNoRef();
  if (described == nullptr) described = m_pclColumn->pclGetOwnItemNoRef();
  const eGVPrefixPastBmp past = described != nullptr ? described->eGetPrefixPastBmp() : eGVPrefixPastBmp::kInRange;
  const bool contracts = described != nullptr && described->bCollationContracts();
  CAny value;
  if ((past == eGVPrefixPastBmp::kInRange && !contracts) || !m_pclValue->bGetValue(&value))
    return _bWriteParameter(command, name, TRUE, includeNull);
  if (contracts) {
    CAny copy(value);
    CXYString<wchar_t> text;
    // The empty prefix takes every value: the LIKE alone.
    if (copy.__nFillString(&text, nullptr) >= 100 || text.pszGet() == nullptr || text.nGetLongueur() == 0)
      return _bWriteParameter(command, name, TRUE, includeNull);
    _Write(command, L"(");
    BOOL result = _bWriteParameter(command, name, TRUE, includeNull);
    _Write(command, L" OR ");
    result = result && _bWriteBound(command, name, L">=", value);
    _Write(command, L" AND ");
    const std::wstring filtered = L"CONCAT(" + std::wstring(name) + L")";
    result = result && _bWriteLike(command, filtered.c_str(), L" LIKE ", value);
    _Write(command, L")");
    return result;
  }
  CAny copy(value);
  CXYString<wchar_t> text;
  const size_t length = copy.__nFillString(&text, nullptr) < 100 && text.pszGet() != nullptr
                            ? static_cast<size_t>(text.nGetLongueur())
                            : 0;
  const std::wstring prefix(length != 0 ? text.pszGet() : L"", length);
  size_t start = 0;
  const char32_t last = prefix.empty() ? 0x10FFFF : LastCodePoint(prefix, &start);
  // The empty prefix takes every value, and a prefix ending in U+10FFFF has
  // no next one by code point: the LIKE alone.
  if (prefix.empty() || (past == eGVPrefixPastBmp::kByCodePoint && last >= 0x10FFFF))
    return _bWriteParameter(command, name, TRUE, includeNull);
  std::wstring low = prefix;
  low.push_back(static_cast<wchar_t>(0xFFFF));
  std::wstring high;
  if (past == eGVPrefixPastBmp::kByCodePoint) {
    high = prefix.substr(0, start);
    AppendCodePoint(&high, last == 0xD7FF ? 0xE000 : last + 1);
  } else {
    high = prefix;
    for (size_t n = WeighedAboveCount(described->stGetCapacity()); n > 0; --n) AppendCodePoint(&high, 0x10FFFF);
  }
  _Write(command, L"(");
  BOOL result = _bWriteParameter(command, name, TRUE, includeNull);
  _Write(command, L" OR ");
  result = result && _bWriteBound(command, name, L">", WideText(low));
  _Write(command, L" AND ");
  if (past == eGVPrefixPastBmp::kByCodePoint) {
    result = result && _bWriteBound(command, name, L"<", WideText(high));
  } else {
    result = result && _bWriteBound(command, name, L"<=", WideText(high));
    _Write(command, L" AND ");
    const std::wstring filtered = L"CONCAT(" + std::wstring(name) + L")";
    result = result && _bWriteLike(command, filtered.c_str(), L" LIKE ", value);
  }
  _Write(command, L")");
  return result;
}

CGVConvertVariant* CGVExpression::pclNewParameterValue(const CAny& value) const {
  if (s_pclDriver == nullptr || m_pclColumn == nullptr) return nullptr;
  return s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclColumn->pclGetCnx(), m_pclColumn, &value);
}

BOOL CGVExpression::bRefillParameterValue(CGVConvertVariant* holder, const CAny& value) const {
  return g_bRefillColumnValue(holder, m_pclColumn, m_pclError, value);
}

BOOL CGVExpression::bIsParameterHolder(CGVConvertVariant* holder) const {
  return g_bColumnHolder(holder, m_pclColumn, m_pclError);
}

BOOL CGVExpression::g_bColumnHolder(CGVConvertVariant* holder, CGVColumn* column, CGVError* error) {
  return holder != nullptr && column != nullptr && error != nullptr &&
         typeid(*holder) == typeid(CGVConvertVariant) && holder->eGetVarType() == GV_VARTYPE_ANY &&
         holder->pclGetError() == error && holder->pclGetCnx() == column->pclGetCnx();
}

BOOL CGVExpression::g_bRefillColumnValue(CGVConvertVariant* holder, CGVColumn* column, CGVError* error,
                                         const CAny& value) {
  // A holder of the driver's own kind made for the same error collector and
  // connection: once its column sets its type again (which empties it) it
  // is what a new holder is before its value is set.
  if (!g_bColumnHolder(holder, column, error)) return FALSE;
  return column->bRefillVariant_NV_Any(error, holder, value);
}

BOOL CGVExpression::bSetLikePattern(CGVConvertVariant* holder, const CAny& value) const {
  // The whole text, NULs inside it included: a prefix is never cut at one.
  CAny copy(value);
  CXYString<wchar_t> text;
  const size_t length = copy.__nFillString(&text, nullptr) < 100 && text.pszGet() != nullptr
                            ? static_cast<size_t>(text.nGetLongueur())
                            : 0;
  CXYStringConcat<wchar_t> pattern(2 * length + 16);
  if (length != 0 && !bEscapeLIKEParamAsZBParam(&pattern, text.pszGet(), length, m_pclError)) return FALSE;
  if (bIsGenerique()) pattern.Add(L"%", 1);
  holder->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  return holder->bSetValue(pattern.m_nLength != 0 ? pattern.m_pszBuffer : L"", pattern.m_nLength);
}

BOOL CGVExpression::_bWriteParameter(CGVCommand* command, const wchar_t* name, BOOL like, BOOL includeNull) {
  if (s_pclDriver == nullptr) return FALSE;
  if (includeNull) _Write(command, L"(");
  CAny value;
  if (like) {
    if (!m_pclValue->bGetValue(&value) ||
        !_bWriteLike(command, name, m_eOperator == GV_OP_EQ ? L" LIKE " : L" NOT LIKE ", value))
      return FALSE;
  } else {
    _Write(command, name);
    if (!m_pclValue->bGetValue(&value)) return FALSE;
    CGVConvertVariant* holder = pclNewParameterValue(value);
    if (holder == nullptr) return FALSE;
    holder->AddRef();
    BOOL result = TRUE;
    // An item the server compares as text (a time): the value goes as text.
    const int conversion = _nValueConversion(command);
    if (conversion != 0) {
      CAny wide(value);
      const wchar_t* text = nullptr;
      TextOf(wide, &text);
      holder->InitTypeVariantAny(KSTYPE_DSTRW, 0);
      result = holder->bSetValue(text != nullptr ? text : L"", text != nullptr ? wcslen(text) : 0);
    }
    _Write(command, s_pszDumpOp(m_eOperator));
    if (result) {
      result = command->bAddParameter(holder,
                                      static_cast<eOPEXPRESSION>(Convert_eGVOperator_To_eOPEXPRESSION(m_eOperator)),
                                      _nGivenKind(), conversion != 0 ? nullptr : m_pclColumn, nullptr, 0,
                                      CGVParameter::PARAM_IN);
    }
    holder->nRelease();
    if (!result) return FALSE;
  }
  if (includeNull) {
    _Write(command, L" OR ");
    _Write(command, name);
    _Write(command, L" IS NULL)");
  }
  return _bSetNullSelection(includeNull);
}

int CGVExpression::_nValueConversion(CGVCommand* command) const {
  return command->eGetFormatExpressionColonne(3, m_pclColumn->eGVGetItemType(),
                                              Convert_eGVOperator_To_eOPEXPRESSION(m_eOperator), nullptr);
}

BOOL CGVExpression::_bWriteLike(CGVCommand* command, const wchar_t* name, const wchar_t* op, const CAny& value) {
  _Write(command, name);
  _Write(command, op);
  CGVConvertVariant* holder = pclNewParameterValue(value);
  if (holder == nullptr) return FALSE;
  holder->AddRef();
  BOOL result = bSetLikePattern(holder, value);
  if (result) {
    result = command->bAddParameter(
        holder, static_cast<eOPEXPRESSION>(Convert_eGVOperator_To_eOPEXPRESSION(m_eOperator)),
        static_cast<unsigned int>(CGVParameter::KIND_LIKE) | _nGivenKind(),
        _nValueConversion(command) != 0 ? nullptr : m_pclColumn, nullptr, 0, CGVParameter::PARAM_IN);
  }
  holder->nRelease();
  if (result) command->vAddEscapeLike(m_pclColumn->eGVGetItemType());
  return result;
}

CGVExpression* CGVExpression::pclTransformEqualTo(CGVRecord* record, CGVExpression* parent, eGVOperator op) {
  if (m_eOperator == GV_OP_AND || m_eOperator == GV_OP_OR || m_eOperator == GV_OP_NOT) {
    CGVExpression* last = this;
    if (m_pclLeft != nullptr) last = m_pclLeft->pclTransformEqualTo(record, this, op);
    if (m_pclRight != nullptr) last = m_pclRight->pclTransformEqualTo(record, this, op);
    return last;
  }
  if (!_bIsLeaf() || m_eOperator != GV_OP_EQ) return this;
  CAny value;
  const bool isNull = m_pclValue == nullptr || m_pclValue->vbIsEmpty() || !m_pclValue->bGetValue(&value) ||
                      value.bIsNull();
  const int itemType = m_pclColumn->eGVGetItemType();
  if (bIsGenerique() && !isNull &&
      (itemType == GV_IT_TEXTE || itemType == GV_IT_MEMOTEXTE || itemType == GV_IT_UNICODE ||
       itemType == GV_IT_MEMOUNICODE)) {
    if (op == GV_OP_LT) {
      if (s_bBeforeTakesEqual(m_pclColumn, value)) return _pclBeforeWeighedApart(parent);
      m_eOperator = GV_OP_LT;
      return this;
    }
    // After a prefix: the rows that neither match it nor sort before it.
    CGVExpression* greater = pclAllocExpression(GV_OP_GT, m_pclColumn, m_pclValue, m_nFlags);
    CGVExpression* notThis = pclAllocExpression(GV_OP_NOT, this, nullptr, m_nFlags);
    CGVExpression* both = notThis != nullptr && greater != nullptr
                              ? pclAllocExpression(GV_OP_AND, notThis, greater, m_nFlags)
                              : nullptr;
    if (both == nullptr) {
      delete greater;
      delete notThis;
      return this;
    }
    if (parent != nullptr) parent->Insert(this, both);
    return both;
  }
  m_eOperator = op;
  (void)record;
  return this;
}

// Before a prefix on a column whose collation weighs characters apart, or
// a prefix that ends with a space: the rows below it, and those equal to
// it that do not begin with it (the sharp s equals 'ss', and 'ab' equals
// 'ab ' under PAD SPACE, neither beginning with it). The rows that
// neither match nor sort after the prefix, whatever the collation puts
// between its matches.
CGVExpression* CGVExpression::_pclBeforeWeighedApart(CGVExpression* parent) {
  const unsigned int exact = m_nFlags & ~static_cast<unsigned int>(FLAG_GENERIC | FLAG_GENERIC_IF_FILLED);
  CGVExpression* lesser = pclAllocExpression(GV_OP_LT, m_pclColumn, m_pclValue, m_nFlags);
  CGVExpression* equal = pclAllocExpression(GV_OP_EQ, m_pclColumn, m_pclValue, exact);
  CGVExpression* notThis = pclAllocExpression(GV_OP_NOT, this, nullptr, m_nFlags);
  CGVExpression* equalApart = nullptr;
  CGVExpression* either = nullptr;
  if (lesser != nullptr && equal != nullptr && notThis != nullptr) {
    equalApart = pclAllocExpression(GV_OP_AND, equal, notThis, m_nFlags);
    if (equalApart != nullptr) {
      equal = notThis = nullptr;  // held by equalApart from here
      either = pclAllocExpression(GV_OP_OR, lesser, equalApart, m_nFlags);
      if (either != nullptr) lesser = equalApart = nullptr;  // held by either
    }
  }
  if (either == nullptr) {
    // Without memory: the rows below the prefix, as on another collation.
    delete equalApart;
    delete lesser;
    delete equal;
    delete notThis;
    m_eOperator = GV_OP_LT;
    return this;
  }
  if (parent != nullptr) parent->Insert(this, either);
  return either;
}

BOOL CGVExpression::bColumnValuesNullSelected(CGVColumn* column) {
  if (m_pclNullSelection != nullptr) return m_pclNullSelection->bColumnValuesNullSelected(column);
  if (column != m_pclColumn || column == nullptr || column->bIsComposedKey()) return TRUE;
  CAny value;
  const bool isNull = m_pclValue == nullptr || m_pclValue->vbIsEmpty() || !m_pclValue->bGetValue(&value) ||
                      column->bNullOrEquivalent(&value);
  const bool nullsFirst = _bNullsFirst();
  switch (m_eOperator) {
    case GV_OP_EQ: return isNull;
    case GV_OP_NE: return !isNull;
    case GV_OP_GT: return nullsFirst ? isNull : !isNull;
    case GV_OP_LT: return nullsFirst ? !isNull : isNull;
    default: return TRUE;
  }
}
