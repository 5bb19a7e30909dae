#include "sql/GVRecherche.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyObjects.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDecimalBytes.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemType.h"
#include "model/GVKeyShare.h"
#include "model/GVMemberOrder.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "runtime/xEmulUnicode.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "sql/GVFilter.h"
#include "sql/HeldValue.h"

namespace {

constexpr unsigned kExpressionFlags = CGVExpression::FLAG_GENERIC | CGVExpression::FLAG_NULL_WITH_EMPTY |
                                      CGVExpression::FLAG_NULL_NEVER | CGVExpression::FLAG_GENERIC_IF_FILLED |
                                      CGVExpression::FLAG_VALUE_NOT_NULL | CGVExpression::FLAG_GIVEN_VALUE;

// Texts of both widths, memos of text and single characters.
bool IsTextItem(int type) { return bIsTextAW(type) || type == GV_IT_CHAR; }
bool IsDateItem(int type) {
  return type == GV_IT_DATE6 || type == GV_IT_DATE8 || type == GV_IT_HEURE || type == GV_IT_DATETIME;
}

bool DataBytes(const CAny& value, const unsigned char** bytes, size_t* size) {
  const void* address = nullptr;
  size_t n = 0;
  *bytes = nullptr;
  *size = 0;
  if (value.bIsNull()) return false;
  if (value.m_clIntern.nGetDataAdr(&address) >= 100 || value.m_clIntern.nGetUtilDataSize(&n) >= 100) return false;
  *bytes = static_cast<const unsigned char*>(address);
  *size = address != nullptr ? n : 0;
  return true;
}

// Whether two rows can hold the same value of the composite key `key`: one
// with duplicates, or a unique one with a part that can be NULL (the
// server keeps such a key unique only among rows where no part is NULL).
bool KeyRowsCanBeEqual(CGVColumn* key) {
  if (!key->bUnique()) return true;
  CGVRefArray<CGVColumn>* components = key->pclGetTabComponent();
  for (int i = 0; components != nullptr && i < components->nGetNbElement(); ++i)
    if (components->tGetAt(i)->bIsNullableOnDataBase()) return true;
  return false;
}

// Whether `listed` holds every part of a composite unique key of `record`
// that no part of can be NULL on the database: the rows equal on those
// columns are one row.
bool NotNullUniqueListed(CGVRecord* record, const std::vector<CGVColumn*>& listed) {
  const CGVRefArray<CGVColumn>* keys = record != nullptr ? record->pclGetTabComposedUnique() : nullptr;
  for (int k = 0; keys != nullptr && k < keys->nGetNbElement(); ++k) {
    CGVColumn* key = keys->tGetAt(k);
    CGVRefArray<CGVColumn>* components = key->pclGetTabComponent();
    if (components == nullptr || KeyRowsCanBeEqual(key)) continue;
    bool all = true;
    for (int i = 0; all && i < components->nGetNbElement(); ++i)
      all = std::find(listed.begin(), listed.end(), components->tGetAt(i)) != listed.end();
    if (all) return true;
  }
  return false;
}

// A NULL of a host type.
CAny NullOf(unsigned short type) {
  CAny value;
  value.__SetType(type, 0);
  value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  return value;
}

bool WideText(const CAny& value, CXYString<wchar_t>* text) {
  if (value.bIsNull()) return false;
  CAny copy(value);
  return copy.__nFillString(text, nullptr) < 100;
}

// A text value cut by its last character (a byte of an 8-bit text, a
// 16-bit unit of a wide one); false when nothing is left.
bool DropLastCharacter(CAny* value) {
  const unsigned type = value->nGetTypeCode();
  if (g_bIsWideTextType(type)) {
    CXYString<wchar_t> text;
    if (!WideText(*value, &text) || text.nGetLongueur() == 0) return false;
    const std::wstring kept(text.pszGet(), static_cast<size_t>(text.nGetLongueur() - 1));
    CXYString<wchar_t> cut(kept.c_str());
    value->__SetType(KSTYPE_DSTRW, 0);
    value->m_clIntern.SetValue(&cut);
    return text.nGetLongueur() > 1;
  }
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  if (!DataBytes(*value, &bytes, &size) || size == 0) return false;
  std::string kept(reinterpret_cast<const char*>(bytes), size - 1);
  value->__SetType(KSTYPE_DSTRA, 0);
  value->m_clIntern.SetValueFromANSI(kept.data(), static_cast<intptr_t>(kept.size()));
  return !kept.empty();
}

// A last component that ends with the high filler (at most 99 long) is
// cut by it and becomes a prefix.
bool CutHighFiller(CAny* value) {
  const unsigned type = value->nGetTypeCode();
  if (g_bIsWideTextType(type)) {
    CXYString<wchar_t> text;
    if (!WideText(*value, &text)) return false;
    const int n = text.nGetLongueur();
    if (n == 0 || n > 99) return false;
    // The host's UTF-16 filler, or the wide string's own.
    const auto last = static_cast<uint32_t>(text.pszGet()[n - 1]);
    if (last != 0xFFFF && last != 0xFFFFFFFFu) return false;
  } else if (g_bIsAnsiTextType(type)) {
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!DataBytes(*value, &bytes, &size) || size == 0 || size > 99 || bytes[size - 1] != 0xFF) return false;
  } else {
    return false;
  }
  DropLastCharacter(value);
  return true;
}

// The text's useful data ends with a character 0: the value is a whole
// value, never a prefix.
bool EndsWithCharacter0(const CAny& value) {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  if (!g_bIsTextTargetType(value.nGetTypeCode()) || !DataBytes(value, &bytes, &size) || size == 0) return false;
  if (g_bIsWideTextType(value.nGetTypeCode())) {
    return size >= sizeof(wchar_t) && reinterpret_cast<const wchar_t*>(bytes)[size / sizeof(wchar_t) - 1] == 0;
  }
  return bytes[size - 1] == 0;
}

// The data size of a host type (0 for variable sizes).
size_t DataSizeOf(unsigned short type) {
  CAny probe;
  probe.__SetType(type, 0);
  size_t size = 0;
  if (probe.m_clIntern.nGetDataSize(&size) >= 100) return 0;
  return size;
}

}  // namespace

CGVRecherche::CGVRecherche(CGVError* error, CGVConnectionDescription* connection)
    : m_pclError(error), m_pclCnx(connection) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclCnx != nullptr) m_pclCnx->AddRef();
}

CGVRecherche::~CGVRecherche() {
  _ReleaseTrees();
  m_tabParameters.SupprimeTout();
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  if (m_pclCnx != nullptr) m_pclCnx->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

CGVExpression* CGVRecherche::pclAllocExpression() { return new (std::nothrow) CGVExpression(m_pclError); }

CGVRecherche* CGVRecherche::_pclAllocRecherche() { return new (std::nothrow) CGVRecherche(m_pclError, m_pclCnx); }

void CGVRecherche::_Set(CGVExpression** slot, CGVExpression* tree) {
  if (tree != nullptr) tree->AddRef();
  if (*slot != nullptr) (*slot)->nRelease();
  *slot = tree;
}

void CGVRecherche::_ReleaseTrees() {
  ++m_nTreesSerial;
  _Set(&m_pclMatch, nullptr);
  _Set(&m_pclAfter, nullptr);
  _Set(&m_pclBefore, nullptr);
  _Set(&m_pclCurrent, nullptr);
}

void CGVRecherche::Desactivate() {
  m_eState = STATE_INACTIVE;
  _Set(&m_pclCurrent, nullptr);
}

void CGVRecherche::_SetItem(IGVItemDescription* item) {
  if (item != nullptr) item->ExternalAddRef();
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  m_piItem = item;
}

BOOL CGVRecherche::bIsComposedKeySearch() const {
  return !(m_nOptions & OPT_RECORD) && m_piItem != nullptr && m_piItem->bIsComposedKey();
}

// op(left, right); a missing operand or no memory gives null and deletes
// the operands that nobody holds.
CGVExpression* CGVRecherche::_pclJoin(eGVOperator op, CGVExpression* left, CGVExpression* right, unsigned int flags) {
  CGVExpression* node = nullptr;
  if (left != nullptr && right != nullptr) {
    CGVExpression* factory = pclAllocExpression();
    if (factory != nullptr) {
      factory->AddRef();
      node = factory->pclAllocExpression(op, left, right, flags);
      factory->nRelease();
    }
  }
  if (node == nullptr) {
    if (left != nullptr) {
      left->AddRef();
      left->nRelease();
    }
    if (right != nullptr) {
      right->AddRef();
      right->nRelease();
    }
  }
  return node;
}

CGVExpression* CGVRecherche::_pclLeaf(CGVColumn* column, eGVOperator op, const CAny& value, unsigned int flags) {
  if (column == nullptr || s_pclDriver == nullptr) return nullptr;
  // A partial date given as text stays text: it is a range, not a date.
  const bool unbound = (flags & CGVExpression::FLAG_GENERIC) && IsDateItem(column->eGVGetItemType()) &&
                       g_bIsTextTargetType(value.nGetTypeCode());
  CGVConvertVariant* holder =
      s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, column->pclGetCnx(), unbound ? nullptr : column, &value);
  if (holder == nullptr) {
    m_bValueRefused = true;
    return nullptr;
  }
  holder->AddRef();
  CGVExpression* factory = pclAllocExpression();
  CGVExpression* leaf = nullptr;
  if (factory != nullptr) {
    factory->AddRef();
    leaf = factory->pclAllocExpression(op, column, holder, flags);
    factory->nRelease();
  }
  holder->nRelease();
  return leaf;
}

CGVColumn* CGVRecherche::_pclGetUniqueKeyNotNullNoRef(CGVRecord* record, CGVRefArray<CGVColumn>* columns) const {
  if (columns == nullptr) return record->pclGetUniqueKeyNotNullNoRef();
  for (int i = 0; i < columns->nGetNbElement(); ++i) {
    CGVColumn* column = columns->tGetAt(i);
    if (column->bUnique() && column->bValueDefined()) return column;
  }
  return nullptr;
}

CGVExpression* CGVRecherche::_pclAddExpression(CGVRecord* record, IGVItemDescription* item, eGVOperator op,
                                               const CAny* value, unsigned int options,
                                               CGVRefArray<CGVColumn>* columns) {
  CGVColumn* column = record != nullptr && item != nullptr ? record->pclGetColumnNoRef(item) : nullptr;
  if (column == nullptr) return nullptr;
  // Values read from the record are NULL only where the record says so.
  // The others are the host's own, never a row's.
  if (options & (OPT_RECORD | OPT_CURRENT_VALUES)) {
    options |= CGVExpression::FLAG_VALUE_NOT_NULL;
  } else {
    options |= CGVExpression::FLAG_GIVEN_VALUE;
  }
  // (Not on an ENUM with an empty member: '' is that member, which
  // follows the error value and the members declared before it.)
  if (!(options & (OPT_RECORD | OPT_CURRENT_VALUES)) && CGVMemberOrder::Of(column).nGetEmptyMember() == 0 &&
      CGVExpression::s_bExpressionTrue(op, column->pclGetCnx(), value))
    return nullptr;
  bool several = false;
  if (!(options & OPT_RECORD)) {
    several = column->bIsComposedKey();
  } else if (column->bUnique() && !column->bIsComposedKey() && column->bValueDefined()) {
    several = false;
  } else if (CGVColumn* unique = op == GV_OP_EQ ? _pclGetUniqueKeyNotNullNoRef(record, columns) : nullptr) {
    column = unique;
    several = unique->bIsComposedKey();
  } else {
    several = true;
  }
  if (!several) return _pclAddOneColumn(record, column, op, value, options);

  KeyParts parts;
  if (!_bGetKeyParts(record, column, options, value, columns, &parts)) return nullptr;
  if (op == GV_OP_EQ) return _pclAddKeyExpressionEq(record, parts, options);
  if (op >= GV_OP_GT && op <= GV_OP_LE) return _pclAddKeyExpressionInfSup(record, parts, op, options);
  return nullptr;
}

CGVExpression* CGVRecherche::_pclAddOneColumn(CGVRecord*, CGVColumn* column, eGVOperator op, const CAny* given,
                                              unsigned int options) {
  CAny value;
  if (options & (OPT_RECORD | OPT_CURRENT_VALUES)) {
    if (!column->bGetCurrentValue(&value, 0)) return nullptr;
  } else if (given != nullptr) {
    value = *given;
  } else {
    value = NullOf(column->eGetKSType());
  }
  unsigned int flags = options & kExpressionFlags;
  if (!(options & OPT_BOUND)) {
    if (EndsWithCharacter0(value)) flags &= ~CGVExpression::FLAG_GENERIC;
    return _pclLeaf(column, op, value, flags);
  }
  // A bound: its type's extremes leave the bound open; a text maximum is
  // the prefix before its filler. A real's extremes are values like any
  // other, which a DOUBLE column holds: the largest double bounds the rows
  // up to it and leaves the NULLs out, as every upper bound does (left
  // open, it let a lower bound of 0 take the NULL rows in).
  const unsigned short valueType = value.nGetTypeCode();
  const int extreme = valueType == KSTYPE_R4 || valueType == KSTYPE_R8 ? 0 : eCheckValue(&value);
  bool usable = extreme == 0;
  if (extreme == 2 && IsTextItem(column->eGVGetItemType())) usable = DropLastCharacter(&value);
  if (op != GV_OP_EQ) {
    if (!usable) return nullptr;
    if (extreme != 0) {
      CAny upper;
      if (op == GV_OP_LE && extreme == 2 && IsDateItem(column->eGVGetItemType())) {
        if (CGVExpression::s_bGetBorneRechercheDateMax(column->eGVGetItemType(), &value, &upper)) {
          value = upper;
          op = GV_OP_LT;
        }
      } else {
        if (op == GV_OP_LT && extreme == 2 && IsTextItem(column->eGVGetItemType())) op = GV_OP_LE;
        flags |= CGVExpression::FLAG_GENERIC;
      }
    }
  }
  return _pclAddBorne(column, op, value, flags);
}

CGVExpression* CGVRecherche::_pclAddBorne(CGVColumn* column, eGVOperator op, const CAny& value, unsigned int flags,
                                          bool prefixOfOwnType) {
  const int type = column->eGVGetItemType();
  if ((flags & CGVExpression::FLAG_GENERIC) && (IsTextItem(type) || IsDateItem(type))) {
    if (op == GV_OP_GT) {
      const unsigned int compared = prefixOfOwnType ? flags : flags & ~CGVExpression::FLAG_GENERIC;
      return _pclJoin(GV_OP_AND, _pclLeaf(column, GV_OP_GT, value, compared),
                      _pclLeaf(column, GV_OP_NE, value, flags), flags);
    }
    if (op == GV_OP_LE) {
      return _pclJoin(GV_OP_OR, _pclLeaf(column, GV_OP_LT, value, flags & ~CGVExpression::FLAG_GENERIC),
                      _pclLeaf(column, GV_OP_EQ, value, flags), flags);
    }
    if (op == GV_OP_LT && IsTextItem(type) && CGVExpression::s_bBeforeTakesEqual(column, value)) {
      // The rows below the prefix, and those equal to it that it does not
      // match: those neither among its matches nor after them.
      const unsigned int exact =
          flags & ~static_cast<unsigned int>(CGVExpression::FLAG_GENERIC | CGVExpression::FLAG_GENERIC_IF_FILLED);
      CGVExpression* apart = _pclJoin(GV_OP_AND, _pclLeaf(column, GV_OP_EQ, value, exact),
                                      _pclLeaf(column, GV_OP_NE, value, flags), flags);
      return _pclJoin(GV_OP_OR, _pclLeaf(column, GV_OP_LT, value, exact), apart, flags);
    }
  }
  return _pclLeaf(column, op, value, flags);
}

BOOL CGVRecherche::_bGetKeyParts(CGVRecord* record, CGVColumn* column, unsigned int options, const CAny* value,
                                 CGVRefArray<CGVColumn>* columns, KeyParts* parts) {
  const bool composite = column->bIsComposedKey();
  if (composite) {
    parts->key = column;
    CGVRefArray<CGVColumn>* components = column->pclGetTabComponent();
    if (components == nullptr) return FALSE;
    for (int i = 0; i < components->nGetNbElement(); ++i) parts->columns.push_back(components->tGetAt(i));
    if (!(options & (OPT_RECORD | OPT_CURRENT_VALUES))) {
      _GetComponentValue(components, value, &parts->values, &parts->min, &parts->max,
                         (options & (OPT_GENERIC | OPT_BOUND)) != 0);
      return TRUE;
    }
  }
  if (!composite || ((options & OPT_RECORD) && KeyRowsCanBeEqual(column))) {
    // A record search on an item that is no unique key, or on a composite
    // key that rows can share whole: the columns that make the browse
    // order (the item's own columns, then the columns that complete the
    // order), up to the first unique one with a value. Without a unique
    // column, a composite key of duplicates tells its rows apart by every
    // column of the order, as a one-column key does (its own parts alone
    // bounded the record's place by its key and passed over the rows equal
    // on it); a unique one's own parts stand alone.
    const size_t own = parts->columns.size();
    // A unique composite key whose parts all hold a value in the record
    // tells its row apart by them alone; one with a NULL part does not (the
    // server lets any number of rows hold it): the columns that complete
    // the order follow it, up to a key that never holds NULL (the primary
    // key's parts it lacks).
    bool ownIdentify = composite && column->bUnique();
    for (size_t i = 0; ownIdentify && i < own; ++i) ownIdentify = !parts->columns[i]->bNullOrEquivalent();
    bool identified = ownIdentify;
    // A table's browse: the columns in the order of the index its window
    // reads (the browse's ORDER BY writes the same).
    const bool indexed = columns == nullptr && record != nullptr && !record->bSourceIsQuery();
    if (indexed) {
      if (!composite) {
        parts->columns.push_back(column);
        identified = column->bUnique() && !column->bNullOrEquivalent();
      }
      const CGVRecord::SGVBrowseCompletion& completion = record->GetBrowseCompletion(column);
      parts->turned.assign(parts->columns.size(), false);
      size_t used = 0;
      for (const CGVRecord::SGVOrderPart& part : completion.parts) {
        if (identified) break;
        ++used;
        if (std::find(parts->columns.begin(), parts->columns.end(), part.column) != parts->columns.end())
          continue;
        parts->columns.push_back(part.column);
        parts->turned.push_back(part.turned);
        identified = part.column->bUnique() && !part.column->bNullOrEquivalent();
      }
      if (!identified && used == completion.parts.size() && completion.unique) identified = true;
    }
    const int count = indexed              ? 0
                      : columns != nullptr ? columns->nGetNbElement()
                                           : record->nGetColumnOrderCount() + 1;
    for (int i = composite && columns == nullptr ? 1 : 0; i < count && !identified; ++i) {
      CGVColumn* listed = columns != nullptr ? columns->tGetAt(i)
                          : i == 0          ? column
                                            : record->pclGetColumnOrderNoRef(i - 1);
      if (listed == nullptr) continue;
      if (listed->bIsComposedKey()) {
        CGVRefArray<CGVColumn>* components = listed->pclGetTabComponent();
        for (int c = 0; components != nullptr && c < components->nGetNbElement(); ++c) {
          CGVColumn* component = components->tGetAt(c);
          if (std::find(parts->columns.begin(), parts->columns.end(), component) == parts->columns.end())
            parts->columns.push_back(component);
        }
      } else if (std::find(parts->columns.begin(), parts->columns.end(), listed) == parts->columns.end()) {
        parts->columns.push_back(listed);
      }
      identified = (listed->bUnique() && !listed->bNullOrEquivalent()) || NotNullUniqueListed(record, parts->columns);
    }
    if (composite && !identified && column->bUnique()) parts->columns.resize(own);
    // A table's key whose index sorts it descending holds the columns that
    // complete its order ascending (the browse's ORDER BY does the same).
    parts->completionTurned = !composite && columns == nullptr && record != nullptr &&
                              !record->bSourceIsQuery() && column->bIndexDescending();
  }
  for (CGVColumn* component : parts->columns) {
    CAny current;
    if (!component->bGetCurrentValue(&current, 0)) return FALSE;
    parts->values.push_back(current);
  }
  return !parts->columns.empty();
}

CGVExpression* CGVRecherche::_pclAddKeyExpression(CGVRecord* record, const KeyParts& parts, size_t i, size_t last,
                                                  eGVOperator op, unsigned int flags, eGVOperator join) {
  CGVColumn* column = parts.columns[i];
  eGVOperator leafOp = op;
  unsigned int leafFlags = flags;
  if (parts.key != nullptr) {
    // The columns that complete a composite key's order follow the key's
    // own direction, not one of its components'.
    CGVRefArray<CGVColumn>* components = parts.key->pclGetTabComponent();
    const bool own = components != nullptr && i < static_cast<size_t>(components->nGetNbElement());
    if (own ? parts.key->bGetDescendantComponent(static_cast<unsigned>(i + 1))
            : parts.key->piGetItemNoRef()->bGetDescendant(-1) != 0) {
      leafOp = CGVExpression::s_eInvertOperator(op);
      leafFlags |= CGVExpression::FLAG_DESCENDING;
    }
  } else if ((i < parts.turned.size() ? parts.turned[i] : i > 0 && parts.completionTurned) ||
             CGVExpression::s_eGetSensTriColonne(record, column) == 1) {
    leafOp = CGVExpression::s_eInvertOperator(op);
  }
  CAny value;
  if (i < parts.values.size()) {
    value = parts.values[i];
  } else {
    // A part past the key's value is NULL: = is IS NULL whatever the
    // column's type; the comparisons place it first, as the server sorts
    // NULLs (a NULL date part written IS NULL for them lost the rows after
    // it).
    value = NullOf(column->eGetKSType());
    if (leafOp == GV_OP_EQ) leafOp = GV_OP_ISNULL;
  }
  CGVExpression* leaf = _pclLeaf(column, leafOp, value, leafFlags);
  if (i >= last || leaf == nullptr) return leaf;
  return _pclJoin(join, leaf, _pclAddKeyExpression(record, parts, i + 1, last, op, flags, join), flags);
}

CGVExpression* CGVRecherche::_pclAddKeyExpressionEq(CGVRecord* record, const KeyParts& parts, unsigned int options) {
  const bool generic = (options & OPT_GENERIC) != 0;
  size_t n = parts.columns.size();
  if (options & (OPT_GENERIC | OPT_BOUND)) n = std::min(n, parts.values.size());
  if (n == 0) return nullptr;
  const unsigned int flags = options & kExpressionFlags;
  const unsigned int exact = flags & ~CGVExpression::FLAG_GENERIC;
  if (!(options & OPT_RECORD)) {
    // A unique component decides alone (unless it is the prefix itself).
    for (size_t i = 0; i < n; ++i) {
      CGVColumn* column = parts.columns[i];
      const bool present = i < parts.values.size() && !parts.values[i].bIsNull() &&
                           !column->bNullOrEquivalent(&parts.values[i]);
      if (column->bUniqueNotNull() || (column->bUnique() && present)) {
        if (i == n - 1 && generic) break;
        return _pclAddKeyExpression(record, parts, i, i, GV_OP_EQ, exact, GV_OP_AND);
      }
    }
  }
  // (k1 = x1) AND ... AND (kn = xn); only the last may be a prefix.
  CGVExpression* tree = _pclAddKeyExpression(record, parts, n - 1, n - 1, GV_OP_EQ, flags, GV_OP_AND);
  for (size_t i = n - 1; i-- > 0 && tree != nullptr;)
    tree = _pclJoin(GV_OP_AND, _pclAddKeyExpression(record, parts, i, i, GV_OP_EQ, exact, GV_OP_AND), tree, flags);
  return tree;
}

CGVExpression* CGVRecherche::_pclAddKeyExpressionInfSup(CGVRecord* record, KeyParts& parts, eGVOperator op,
                                                        unsigned int options) {
  size_t n = parts.columns.size();
  if (options & (OPT_GENERIC | OPT_BOUND)) n = std::min(n, parts.values.size());
  if (parts.key != nullptr && (options & OPT_BOUND) && n > 0) {
    if ((op == GV_OP_LE && parts.max) || (op == GV_OP_GE && parts.min)) --n;
  }
  if (n == 0) return nullptr;
  const unsigned int flags = options & kExpressionFlags & ~CGVExpression::FLAG_GENERIC;
  const eGVOperator strict = op == GV_OP_GE ? GV_OP_GT : op == GV_OP_LE ? GV_OP_LT : op;

  // With composite unique keys, the rows equal on a unique not-NULL prefix
  // of the key are one row: the strict comparison ends the tree there.
  size_t stop = n - 1;
  if (record != nullptr && record->pclGetTabComposedUnique()->nGetNbElement() > 0 &&
      (op == GV_OP_GT || op == GV_OP_LT)) {
    CColumnNullValueExcluded excluded;
    CGVRefArray<CGVColumn> prefix(10);
    for (size_t i = 0; i + 1 < n; ++i) {
      CGVExpression* strictLeaf = _pclAddKeyExpression(record, parts, i, i, strict, flags, GV_OP_AND);
      CGVExpression* equalLeaf = _pclAddKeyExpression(record, parts, i, i, GV_OP_EQ, flags, GV_OP_AND);
      for (CGVExpression* leaf : {strictLeaf, equalLeaf}) {
        if (leaf == nullptr) continue;
        leaf->AddRef();
        excluded.bCombineColumnValuesNullSelected(leaf == strictLeaf ? GV_OP_AND : GV_OP_OR, parts.columns[i],
                                                  leaf->bColumnValuesNullSelected(parts.columns[i]));
        leaf->nRelease();
      }
      CGVColumn* column = parts.columns[i];
      column->AddRef();
      if (!prefix.Ajoute(&column)) column->nRelease();
      if (record->bComposedKeyUniqueNotNullAdded(&prefix, static_cast<int>(i + 1), &excluded)) {
        stop = i;
        break;
      }
    }
  }

  CGVExpression* tree = nullptr;
  if (stop < n - 1) {
    tree = _pclAddKeyExpression(record, parts, stop, stop, strict, flags, GV_OP_AND);
    n = stop + 1;
  } else {
    // The last component: a value ending with the high filler is a prefix.
    unsigned int lastFlags = options & kExpressionFlags;
    if (n - 1 < parts.values.size() && CutHighFiller(&parts.values[n - 1])) lastFlags |= CGVExpression::FLAG_GENERIC;
    CGVColumn* last = parts.columns[n - 1];
    const int type = last->eGVGetItemType();
    // A text, a date or a binary sought by its leading bytes: the rows
    // past the prefix's matches, not past the prefix as a value.
    if ((lastFlags & CGVExpression::FLAG_GENERIC) &&
        (IsTextItem(type) || IsDateItem(type) || CGVExpression::s_bSeeksLeadingBytes(last)) &&
        n - 1 < parts.values.size()) {
      eGVOperator lastOp = op;
      if (parts.key != nullptr && parts.key->bGetDescendantComponent(static_cast<unsigned>(n))) {
        lastOp = CGVExpression::s_eInvertOperator(op);
        lastFlags |= CGVExpression::FLAG_DESCENDING;
      }
      // (A prefix of a type sorted by its own bytes stands before every
      // value of it, as on a key of that column alone: the rows equal on
      // the parts before it hold its matches in runs of the type's order.)
      tree = _pclAddBorne(last, lastOp, parts.values[n - 1], lastFlags,
                          (options & OPT_GENERIC) != 0 && last->bSortsByOwnBytes());
    } else {
      tree = _pclAddKeyExpression(record, parts, n - 1, n - 1, op, flags, GV_OP_AND);
    }
  }
  // (ki s xi) OR ((ki = xi) AND rest), from the last but one back.
  for (size_t i = n - 1; i-- > 0 && tree != nullptr;) {
    CGVExpression* rest =
        _pclJoin(GV_OP_AND, _pclAddKeyExpression(record, parts, i, i, GV_OP_EQ, flags, GV_OP_AND), tree, flags);
    tree = _pclJoin(GV_OP_OR, _pclAddKeyExpression(record, parts, i, i, strict, flags, GV_OP_AND), rest, flags);
  }
  return tree;
}

CGVColumn* CGVRecherche::pclGetPrefixColumn(CGVColumn* column, const CAny& value) {
  if (column == nullptr || !column->bIsComposedKey()) return column;
  CGVRefArray<CGVColumn>* components = column->pclGetTabComponent();
  std::vector<CAny> values;
  bool min = false;
  bool max = false;
  _GetComponentValue(components, &value, &values, &min, &max, true);
  return values.empty() ? nullptr : components->tGetAt(static_cast<int>(values.size() - 1));
}

void CGVRecherche::s_GetComponentValues(CGVColumn* key, const CAny& value, std::vector<CAny>* values) {
  if (key == nullptr || !key->bIsComposedKey()) return;
  bool min = false;
  bool max = false;
  _GetComponentValue(key->pclGetTabComponent(), &value, values, &min, &max, false);
}

void CGVRecherche::_GetComponentValue(CGVRefArray<CGVColumn>* components, const CAny* value,
                                      std::vector<CAny>* values, bool* min, bool* max, bool marks) {
  *min = *max = false;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  if (value == nullptr || components == nullptr || !DataBytes(*value, &bytes, &size) || bytes == nullptr) return;
  size_t offset = 0;
  for (int i = 0; i < components->nGetNbElement() && offset < size; ++i) {
    CGVColumn* column = components->tGetAt(i);
    const unsigned short type = column->eGetKSType();
    const bool wide = g_bIsWideTextType(type);
    // A memo's and a binary's share are the composite item's (a memo's is
    // not doubled as a fixed Unicode text's is: doubled, the parts after it
    // were read from the wrong bytes).
    const size_t slice = column->bIsMemo() || column->bBinaryString()
                             ? static_cast<size_t>(std::max(0, g_nKeyShare(column->piGetItemNoRef())))
                             : static_cast<size_t>(std::max(0, column->nGetLogicalSize())) * (wide ? 2 : 1);
    const unsigned char* at = bytes + offset;
    const size_t available = size - offset;
    if (column->bBinaryString()) {
      // A 16-bit length, then the bytes (the share holds both).
      uint16_t length = 0;
      if (available >= 2) std::memcpy(&length, at, 2);
      const size_t read = available >= 2 && static_cast<size_t>(length) + 2 <= std::min(available, slice) ? length : 0;
      CAny binary;
      binary.SetBIN(at + 2, static_cast<int>(read));
      values->push_back(binary);
      offset += slice;
      continue;
    }
    const bool partial = available <= slice;
    const size_t n = std::min(slice, available);
    if (partial && marks && type != KSTYPE_UI1 && type != KSTYPE_I1) {
      if ((n == 1 && at[0] == 0) || (wide && n == 2 && at[0] == 0 && at[1] == 0)) *min = true;
      // The high filler: a text's first byte 255, or a part cut short that
      // begins with it. A whole number's first byte is its lowest (255 and
      // -1 begin with it): a value, not the type's maximum.
      if (n > 0 && at[0] == 255 && (available < slice || g_bIsTextTargetType(type))) *max = true;
    }
    const size_t dataSize = DataSizeOf(type);
    if (partial && n < dataSize && !g_bIsTextTargetType(type) && type != KSTYPE_BIN &&
        !(type == KSTYPE_BOOL && n == 1) && !(type == KSTYPE_DECIMAL && dataSize == 18)) {
      break;
    }
    CAny component;
    if (wide) {
      std::vector<unsigned short> units(n / 2 + 1, 0);
      std::memcpy(units.data(), at, (n / 2) * 2);
      CXYString<wchar_t> text;
      text.nAffecteUTF16(units.data(), static_cast<int>(utf16nlen(units.data(), static_cast<int>(n / 2))));
      if (type == KSTYPE_DATEW) {
        component.SetDATEW(text.pszGet());
      } else if (type == KSTYPE_TIMEW) {
        component.SetTIMEW(text.pszGet());
      } else {
        component.__SetType(KSTYPE_DSTRW, 0);
        component.m_clIntern.SetValue(&text);
      }
    } else if (type == KSTYPE_DATEA || type == KSTYPE_TIMEA) {
      size_t length = n;
      while (length > 0 && at[length - 1] == 0) --length;
      const std::string text(reinterpret_cast<const char*>(at), std::min<size_t>(length, 10));
      if (type == KSTYPE_DATEA) {
        component.SetDATEA(text.c_str());
      } else {
        component.SetTIMEA(text.c_str());
      }
    } else if (g_bIsAnsiTextType(type)) {
      const size_t length = strnlen(reinterpret_cast<const char*>(at), n);
      component.__SetType(type, 0);
      component.m_clIntern.SetValueFromANSI(reinterpret_cast<const char*>(at), static_cast<intptr_t>(length));
    } else if (type == KSTYPE_DECIMAL) {
      component.__SetType(KSTYPE_DECIMAL, 0);
      IVMDecimal* decimal = CAny_KSDECIMAL::pDecimal(&component.m_clIntern);
      if (decimal != nullptr)
        g_ReadDecimal(decimal, column->nGetIntegerPart() + column->nGetDecimalPart(), column->nGetDecimalPart(), at, n);
    } else if (type == KSTYPE_BIN && column->bIsMemo() && available >= slice) {
      // A memo's bytes fill their whole share padded with zero bytes, as
      // the composite's own value lays them out (a text's end at its first
      // zero alike): the padding is no part of the value sought, which
      // matched no row with it. A share the buffer cuts is a prefix's own
      // bytes, kept whole.
      size_t length = n;
      while (length > 0 && at[length - 1] == 0) --length;
      component.SetBIN(at, static_cast<int>(length));
    } else {
      component.__SetType(type, 0);
      component.m_clIntern.SetValue(at, static_cast<intptr_t>(n));
    }
    component.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
    values->push_back(component);
    offset += slice;
  }
}

namespace {

bool IsIntegerItem(int type) {
  switch (type) {
    case GV_IT_IDAUTO: case GV_IT_IDAUTO4: case GV_IT_I1: case GV_IT_I2: case GV_IT_I4: case GV_IT_I8:
    case GV_IT_UI1: case GV_IT_UI2: case GV_IT_UI4: case GV_IT_UI8:
      return true;
    default:
      return false;
  }
}

// The text items whose prefix search goes on past its matches through
// NOT (prefix) AND > (see CGVExpression::pclTransformEqualTo).
bool IsPrefixItem(int type) {
  return type == GV_IT_TEXTE || type == GV_IT_MEMOTEXTE || type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE;
}

// A text of either width whose trees keep the prefix form: not NULL, and
// not ending with a character 0 (a whole value, searched exactly).
bool IsPrefixValue(const CAny& value) {
  const unsigned type = value.nGetTypeCode();
  return !value.bIsNull() && (type == KSTYPE_DSTRW || type == KSTYPE_DSTRA) && !EndsWithCharacter0(value);
}

bool IsIntegerValue(const CAny& value) {
  if (value.bIsNull()) return false;
  switch (value.nGetTypeCode()) {
    case KSTYPE_I1: case KSTYPE_I2: case KSTYPE_I4: case KSTYPE_I8:
    case KSTYPE_UI1: case KSTYPE_UI2: case KSTYPE_UI4: case KSTYPE_UI8:
      return true;
    default:
      return false;
  }
}

}  // namespace

BOOL CGVRecherche::_bRefillTrees(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                                 unsigned int options, CGVRefArray<CGVColumn>* columns) {
  // Only a search for a value, exact or of a prefix as the last one was: no
  // record values, no bounds, with its continuation trees.
  if ((options != 0 && options != OPT_GENERIC) || m_nOptions != options || columns != nullptr ||
      value == nullptr || record == nullptr || item == nullptr || item != m_piItem || m_pclMatch == nullptr ||
      m_pclAfter == nullptr || m_pclBefore == nullptr || s_pclDriver == nullptr)
    return FALSE;
  CGVColumn* column = record->pclGetColumnNoRef(item);
  if (column == nullptr || column->bIsComposedKey() || item->bIsComposedKey()) return FALSE;
  const bool prefix = options == OPT_GENERIC;
  // On one column, a value search for an integer builds the same three
  // leaves whatever the integer (unique or not, nullable or not: what
  // depends on the value, NULL rows included, is written from the leaves'
  // value each time); a prefix search for a text the same four leaves
  // whatever the text (but a text whose rows before it hold those equal to
  // it, which takes other leaves: CGVExpression::s_bBeforeTakesEqual).
  if (prefix
          ? !IsPrefixItem(column->eGVGetItemType()) || !IsPrefixValue(*value) || !IsPrefixValue(m_clValue) ||
                CGVExpression::s_bBeforeTakesEqual(column, *value)
          : !IsIntegerItem(column->eGVGetItemType()) || !IsIntegerValue(*value) || !IsIntegerValue(m_clValue))
    return FALSE;
  const bool descending = !record->bSourceIsQuery() && item->bIsKey() && item->bGetDescendant(-1);
  CGVExpression* leaves[4] = {};
  const int count =
      prefix ? _nPrefixLeaves(column, descending, leaves) : _nIntegerLeaves(column, descending, leaves);
  // The leaves share one value, held by them alone.
  CGVConvertVariant* shared = m_pclMatch->pclGetValueNoRef();
  if (count == 0 || shared == nullptr || shared->nGetRefCount() != count) return FALSE;
  // The value as a new leaf would hold it: the shared holder made again
  // (nobody else holds it), or a new one.
  if (!CGVExpression::g_bRefillColumnValue(shared, column, m_pclError, *value)) {
    CGVConvertVariant* holder = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, column->pclGetCnx(), column, value);
    if (holder == nullptr) return FALSE;
    holder->AddRef();
    for (int i = 0; i < count; ++i) leaves[i]->ReplaceValue(holder);
    holder->nRelease();
  }
  m_clValue = *value;
  m_nDirection = direction;
  m_eState = STATE_ACTIVE;
  m_bFound = 0;
  _Set(&m_pclCurrent, m_pclMatch);
  return TRUE;
}

// A tree of this search is held by it alone (twice when current).
bool CGVRecherche::_bHeldAlone(const CGVExpression* tree) const {
  return tree->nGetRefCount() == (tree == m_pclCurrent ? 2 : 1);
}

namespace {

// A node's flags but the one that marks the continuation trees (it is
// theirs whatever the value) and the one of the host's value (every leaf
// of a search for a value has it).
unsigned int ShapeFlags(const CGVExpression* tree) {
  return tree->nGetFlags() &
         ~static_cast<unsigned int>(CGVExpression::FLAG_KEY_ORDER | CGVExpression::FLAG_GIVEN_VALUE |
                                    CGVExpression::FLAG_DESCENDING);
}

// A leaf on `column` comparing by `op` with `value` under `flags`.
bool IsLeafOn(const CGVExpression* tree, CGVColumn* column, eGVOperator op, const CGVConvertVariant* value,
              unsigned int flags) {
  return tree->pclGetColumnNoRef() == column && tree->pclGetValueNoRef() == value &&
         tree->eGetOperator() == op && ShapeFlags(tree) == flags && tree->pclGetLeftNoRef() == nullptr &&
         tree->pclGetRightNoRef() == nullptr;
}

// An inner node (no column, no value) of `op` under `flags`.
bool IsNode(const CGVExpression* tree, eGVOperator op, unsigned int flags) {
  return tree != nullptr && tree->pclGetColumnNoRef() == nullptr && tree->pclGetValueNoRef() == nullptr &&
         tree->eGetOperator() == op && ShapeFlags(tree) == flags;
}

}  // namespace

int CGVRecherche::_nIntegerLeaves(CGVColumn* column, bool descending, CGVExpression* leaves[4]) const {
  // Three leaves on the column: =, then > and < (turned around on a
  // descending key).
  CGVConvertVariant* shared = m_pclMatch->pclGetValueNoRef();
  const CGVExpression* trees[3] = {m_pclMatch, m_pclAfter, m_pclBefore};
  const eGVOperator ops[3] = {GV_OP_EQ, descending ? GV_OP_LT : GV_OP_GT, descending ? GV_OP_GT : GV_OP_LT};
  for (int i = 0; i < 3; ++i) {
    if (!IsLeafOn(trees[i], column, ops[i], shared, 0) || !_bHeldAlone(trees[i])) return 0;
  }
  leaves[0] = m_pclMatch;
  leaves[1] = m_pclAfter;
  leaves[2] = m_pclBefore;
  return 3;
}

int CGVRecherche::_nPrefixLeaves(CGVColumn* column, bool descending, CGVExpression* leaves[4]) const {
  // The match: the column begins with the value. The rows on the greater
  // side: NOT (the same) AND the column > the value; on the lesser side:
  // the column < the value. (After and before swap on a descending key.)
  constexpr unsigned int kGeneric = CGVExpression::FLAG_GENERIC;
  CGVConvertVariant* shared = m_pclMatch->pclGetValueNoRef();
  CGVExpression* greater = descending ? m_pclBefore : m_pclAfter;
  CGVExpression* lesser = descending ? m_pclAfter : m_pclBefore;
  if (!IsLeafOn(m_pclMatch, column, GV_OP_EQ, shared, kGeneric) || !_bHeldAlone(m_pclMatch) ||
      !IsLeafOn(lesser, column, GV_OP_LT, shared, kGeneric) || !_bHeldAlone(lesser) ||
      !IsNode(greater, GV_OP_AND, kGeneric) || !_bHeldAlone(greater))
    return 0;
  CGVExpression* notMatch = greater->pclGetLeftNoRef();
  CGVExpression* above = greater->pclGetRightNoRef();
  if (!IsNode(notMatch, GV_OP_NOT, kGeneric) || notMatch->nGetRefCount() != 1 ||
      notMatch->pclGetRightNoRef() != nullptr || notMatch->pclGetLeftNoRef() == nullptr || above == nullptr ||
      !IsLeafOn(notMatch->pclGetLeftNoRef(), column, GV_OP_EQ, shared, kGeneric) ||
      notMatch->pclGetLeftNoRef()->nGetRefCount() != 1 ||
      !IsLeafOn(above, column, GV_OP_GT, shared, kGeneric) || above->nGetRefCount() != 1)
    return 0;
  leaves[0] = m_pclMatch;
  leaves[1] = notMatch->pclGetLeftNoRef();
  leaves[2] = above;
  leaves[3] = lesser;
  return 4;
}

CGVColumn* CGVRecherche::pclGetIntegerKeyMatchNoRef(CGVRecord* record) const {
  if (m_eState != STATE_ACTIVE || m_pclCurrent == nullptr || m_pclCurrent != m_pclMatch || record == nullptr ||
      m_nOptions != 0 || m_pclMatch->eGetOperator() != GV_OP_EQ || ShapeFlags(m_pclMatch) != 0)
    return nullptr;
  CGVColumn* column = m_pclMatch->pclGetColumnNoRef();
  CGVConvertVariant* holder = m_pclMatch->pclGetValueNoRef();
  if (column == nullptr || holder == nullptr || column->bIsComposedKey() ||
      !IsIntegerItem(column->eGVGetItemType()) || holder->vbIsEmpty())
    return nullptr;
  if (const CAny* held = g_pclHeldValue(holder)) return IsIntegerValue(*held) ? column : nullptr;
  CAny value;
  return holder->bGetValue(&value) && IsIntegerValue(value) ? column : nullptr;
}

CGVColumn* CGVRecherche::pclGetPrefixMatchNoRef(CGVRecord* record) const {
  if (m_eState != STATE_ACTIVE || m_pclCurrent == nullptr || m_pclCurrent != m_pclMatch ||
      record == nullptr || m_nOptions != OPT_GENERIC ||
      ShapeFlags(m_pclMatch) != CGVExpression::FLAG_GENERIC)
    return nullptr;
  CGVColumn* column = m_pclMatch->pclGetColumnNoRef();
  if (column == nullptr || column->bIsComposedKey() || !IsPrefixItem(column->eGVGetItemType()) ||
      !m_pclMatch->bWritesLikeParameter())
    return nullptr;
  return column;
}

BOOL CGVRecherche::_bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                                  unsigned int options, CGVRefArray<CGVColumn>* columns) {
  if (_bRefillTrees(record, item, value, direction, options, columns)) return TRUE;
  // The match it replaces, held (with its column) until the new one can
  // take the column name it formatted.
  struct SReplaced {
    CGVExpression* match;
    ~SReplaced() {
      if (match != nullptr) match->nRelease();
    }
  } const replaced{m_pclMatch};
  if (replaced.match != nullptr) replaced.match->AddRef();
  _ReleaseTrees();
  if (value != nullptr) m_clValue = *value;
  m_nDirection = direction;
  m_eState = STATE_ACTIVE;
  m_bFound = 0;
  m_nOptions = options;
  _SetItem(item);
  if (bIsComposedKeySearch()) m_nOptions |= CGVExpression::FLAG_GENERIC_IF_FILLED;
  options = m_nOptions;
  const CAny* searched = value != nullptr ? &m_clValue : nullptr;

  CGVColumn* column = record != nullptr && item != nullptr ? record->pclGetColumnNoRef(item) : nullptr;
  IGVItemDescription* built = item;
  if ((options & OPT_RECORD) && item != nullptr && !item->bUnique() && record != nullptr) {
    if (CGVColumn* unique = _pclGetUniqueKeyNotNullNoRef(record, columns)) built = unique->piGetItemNoRef();
  }
  m_bValueRefused = false;
  CGVExpression* match = _pclAddExpression(record, built, GV_OP_EQ, searched, options, columns);
  if (m_bValueRefused) {
    // A value the column cannot hold is refused with the conversion's
    // error: taken for no condition (or a component's condition left out)
    // it would select rows that do not hold it.
    if (match != nullptr) {
      match->AddRef();
      match->nRelease();
    }
    m_eState = STATE_INACTIVE;
    return FALSE;
  }
  if (match == nullptr) {
    m_eState = STATE_INACTIVE;
    return TRUE;
  }
  _Set(&m_pclMatch, match);
  if (replaced.match != nullptr) match->TakeFormattedName(*replaced.match);
  if (!(options & OPT_NO_CONTINUATION)) {
    // The rows after and before follow the order of the searched item: a
    // unique key that stood in for it identifies the matching row only.
    // Read in the item's order, the rows that share its value with the
    // record come before or after it by the columns that complete that
    // order, not by the unique key alone.
    // A table's key sorted descending is browsed in its own order: the
    // rows after a record there come before it in ascending order. (The
    // components of a composite key turn their own comparisons around.)
    const bool descending = item != nullptr && record != nullptr && !record->bSourceIsQuery() && item->bIsKey() &&
                            !item->bIsComposedKey() && item->bGetDescendant(-1);
    const eGVOperator ops[2] = {descending ? GV_OP_LT : GV_OP_GT, descending ? GV_OP_GT : GV_OP_LT};
    CGVExpression** slots[2] = {&m_pclAfter, &m_pclBefore};
    const bool rebuild = item == nullptr || (column != nullptr && column->bIsComposedKey()) ||
                         ((options & OPT_RECORD) && (column == nullptr || !column->bUniqueNotNull()));
    // (Their < and > follow the key's order: see FLAG_KEY_ORDER.)
    const unsigned int keyOrder =
        CGVExpression::FLAG_KEY_ORDER | (descending ? static_cast<unsigned>(CGVExpression::FLAG_DESCENDING) : 0u);
    for (int i = 0; i < 2; ++i) {
      if (rebuild) {
        CGVExpression* tree = _pclAddExpression(record, item, ops[i], searched, options, columns);
        if (tree != nullptr) tree->AddFlagToTree(CGVExpression::FLAG_KEY_ORDER);
        _Set(slots[i], tree);
        continue;
      }
      CGVExpression* clone = m_pclMatch->pclClone();
      if (clone == nullptr) continue;
      clone->AddRef();
      clone->AddFlagToTree(keyOrder);
      // The transform may put a new node in the leaf's place: the tree is
      // then that node.
      CGVExpression* top = clone->pclTransformEqualTo(record, nullptr, ops[i]);
      _Set(slots[i], clone->pclGetColumnNoRef() != nullptr ? top : clone);
      clone->nRelease();
    }
  }
  _Set(&m_pclCurrent, m_pclMatch);
  return TRUE;
}

BOOL CGVRecherche::bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                                 int exact, int) {
  return _bSetRecherche(record, item, value, direction, exact == 0 ? static_cast<unsigned>(OPT_GENERIC) : 0u,
                        nullptr);
}

BOOL CGVRecherche::bRechercheEnreg(CGVRecord* record, IGVItemDescription* item, int direction, int noContinuation,
                                   CGVRefArray<CGVColumn>* columns) {
  unsigned int options = OPT_RECORD | OPT_CURRENT_VALUES;
  if (noContinuation) options |= OPT_NO_CONTINUATION;
  return _bSetRecherche(record, item, nullptr, direction, options, columns);
}

BOOL CGVRecherche::bAddExpression(CGVRecord* record, IGVItemDescription* item, eGVOperator op, const CAny* value,
                                  int generic, eGVOperator join, int bound) {
  const unsigned int options = (generic ? static_cast<unsigned>(OPT_GENERIC) : 0u) |
                               (bound ? static_cast<unsigned>(OPT_BOUND) : 0u);
  if (m_eState == STATE_INACTIVE) _ReleaseTrees();
  ++m_nTreesSerial;
  CGVExpression* tree = _pclAddExpression(record, item, op, value, options, nullptr);
  if (tree == nullptr) {
    // A comparison that holds for every row restricts nothing.
    return CGVExpression::s_bExpressionTrue(op, m_pclCnx, value) ? TRUE : FALSE;
  }
  tree->AddRef();
  const BOOL result = _bJoinEachTree(tree, join);
  tree->nRelease();
  return result;
}

BOOL CGVRecherche::_bJoinEachTree(CGVExpression* tree, eGVOperator join) {
  BOOL result = TRUE;
  for (CGVExpression** slot : {&m_pclMatch, &m_pclAfter, &m_pclBefore}) {
    if (*slot == nullptr) {
      _Set(slot, tree);
      continue;
    }
    CGVExpression* joined = _pclJoin(join, *slot, tree, tree->nGetFlags());
    if (joined == nullptr) {
      result = FALSE;
      continue;
    }
    _Set(slot, joined);
  }
  m_eState = STATE_ACTIVE;
  _Set(&m_pclCurrent, m_pclMatch);
  return result;
}

BOOL CGVRecherche::bAddSearchTree(const CGVRecherche& other, eTREE which) {
  CGVExpression* tree = which == kAfterTree    ? other.m_pclAfter
                        : which == kBeforeTree ? other.m_pclBefore
                                               : other.m_pclMatch;
  if (tree == nullptr) return TRUE;
  if (m_eState == STATE_INACTIVE) _ReleaseTrees();
  ++m_nTreesSerial;
  // Held by both searches: the joins share it.
  tree->AddRef();
  const BOOL result = _bJoinEachTree(tree, GV_OP_AND);
  tree->nRelease();
  return result;
}

// ---- Extremes ----

namespace {

void SetFromText(CAny* value, unsigned short type, const wchar_t* text) {
  CAny converted;
  CXYString<wchar_t> source(text);
  converted.__SetType(KSTYPE_DSTRW, 0);
  converted.m_clIntern.SetValue(&source);
  if (converted.__nCastTo(type, nullptr, 0) < 100) *value = converted;
}

void SetDuration(CAny* value, int64_t ticks) {
  CAny bytes;
  bytes.SetBIN(&ticks, sizeof(ticks));
  if (bytes.nCastFrom_BIN_DUREE_To_DUREE() < 100) *value = bytes;
}

// The host types that have extremes.
bool HasExtremes(unsigned short type) {
  static const unsigned short types[] = {1, 2, 3, 4, 14, 5, 6, 7, 8, 9, 10, 11, 12, 24, 25, 26, 27, 128, 129};
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

}  // namespace

void CGVRecherche::s_SetAnyToMin(CAny* value) {
  if (value == nullptr) return;
  switch (value->nGetTypeCode()) {
    case KSTYPE_BOOL: value->SetBOOL(0); break;
    case KSTYPE_UI1: value->SetUI1(0); break;
    case KSTYPE_UI2: value->SetUI2(0); break;
    case KSTYPE_UI4: value->SetUI4(0); break;
    case KSTYPE_UIX: SetFromText(value, KSTYPE_UIX, L"0"); break;
    case KSTYPE_UI8: value->SetUI8(0); break;
    case KSTYPE_I1: value->SetI1(std::numeric_limits<int8_t>::min()); break;
    case KSTYPE_I2: value->SetI2(std::numeric_limits<int16_t>::min()); break;
    case KSTYPE_I4: value->SetI4(std::numeric_limits<int32_t>::min()); break;
    case KSTYPE_I8: value->SetI8(std::numeric_limits<int64_t>::min()); break;
    // A currency is signed: zero is a bound like any other.
    case KSTYPE_CY: SetFromText(value, KSTYPE_CY, L"-604462909807314587.353088"); break;
    case KSTYPE_R4: value->SetR4(-3.4028235e38f); break;
    case KSTYPE_R8: value->SetR8(-1.7976931348623157e308); break;
    case KSTYPE_DATEW: value->SetDATEW(L""); break;
    case KSTYPE_TIMEW: value->SetTIMEW(L"0000"); break;
    case KSTYPE_DATEA: value->SetDATEA(""); break;
    case KSTYPE_TIMEA: value->SetTIMEA("0000"); break;
    case KSTYPE_DATETIME: {
      // A new value: setting the type a value already has keeps its date.
      CAny empty;
      empty.__SetType(KSTYPE_DATETIME, 0);
      *value = empty;
      break;
    }
    case KSTYPE_DUREE: SetDuration(value, std::numeric_limits<int64_t>::min()); break;
    default: break;
  }
}

void CGVRecherche::s_SetAnyToMax(CAny* value) {
  if (value == nullptr) return;
  switch (value->nGetTypeCode()) {
    case KSTYPE_BOOL: value->SetBOOL(1); break;
    case KSTYPE_UI1: value->SetUI1(std::numeric_limits<uint8_t>::max()); break;
    case KSTYPE_UI2: value->SetUI2(std::numeric_limits<uint16_t>::max()); break;
    case KSTYPE_UI4: value->SetUI4(std::numeric_limits<uint32_t>::max()); break;
    case KSTYPE_UIX: SetFromText(value, KSTYPE_UIX, L"4294967295"); break;
    case KSTYPE_UI8: value->SetUI8(std::numeric_limits<uint64_t>::max()); break;
    case KSTYPE_I1: value->SetI1(std::numeric_limits<int8_t>::max()); break;
    case KSTYPE_I2: value->SetI2(std::numeric_limits<int16_t>::max()); break;
    case KSTYPE_I4: value->SetI4(std::numeric_limits<int32_t>::max()); break;
    case KSTYPE_I8: value->SetI8(std::numeric_limits<int64_t>::max()); break;
    case KSTYPE_CY: SetFromText(value, KSTYPE_CY, L"604462909807314587.353087"); break;
    case KSTYPE_R4: value->SetR4(3.4028235e38f); break;
    case KSTYPE_R8: value->SetR8(1.7976931348623157e308); break;
    case KSTYPE_DATEW: value->SetDATEW(L"30001231"); break;
    case KSTYPE_TIMEW: value->SetTIMEW(L"235959999"); break;
    case KSTYPE_DATEA: value->SetDATEA("30001231"); break;
    case KSTYPE_TIMEA: value->SetTIMEA("235959999"); break;
    case KSTYPE_DATETIME: {
      CDateTime last;
      last.Set(3000, 12, 31, 0, 0, 0, 0);
      value->SetDATETIME(last);
      break;
    }
    case KSTYPE_DUREE: SetDuration(value, std::numeric_limits<int64_t>::max()); break;
    default: break;
  }
}

int CGVRecherche::eCheckValue(const CAny* value) {
  if (value == nullptr || value->bIsNull()) return 0;
  const unsigned short type = value->nGetTypeCode();
  if (type == KSTYPE_DSTRW) {
    CAny copy(*value);
    CXYString<wchar_t> text;
    return copy.__nFillString(&text, nullptr) < 100 && text.bTermineParBourrage() ? 2 : 0;
  }
  if (type == KSTYPE_DSTRA) {
    CAny copy(*value);
    CXYString<char> text;
    return copy.__nFillString(&text, nullptr) < 100 && text.bTermineParBourrage() ? 2 : 0;
  }
  if (!HasExtremes(type)) return 0;
  CAny minimum(*value);
  CAny maximum(*value);
  s_SetAnyToMin(&minimum);
  s_SetAnyToMax(&maximum);
  int equal = 0;
  if (nEgalite(*value, minimum, &equal, 0) < 100 && equal) return 1;
  if (nEgalite(*value, maximum, &equal, 0) < 100 && equal) return 2;
  return 0;
}
BOOL CGVRecherche::bSetContinueParcours(int direction) {
  _Set(&m_pclCurrent, nullptr);
  if (m_eState == STATE_ACTIVE) {
    m_eState = STATE_CONTINUING;
    _Set(&m_pclCurrent, direction == 0 ? m_pclAfter : m_pclBefore);
  } else {
    m_eState = STATE_ACTIVE;
    _Set(&m_pclCurrent, m_pclMatch);
  }
  m_nDirection = direction;
  return TRUE;
}

BOOL CGVRecherche::bPeutContinuerParcours(int direction) const {
  if (m_eState == STATE_ACTIVE) return TRUE;
  if (m_eState == STATE_CONTINUING) return direction != m_nDirection;
  return FALSE;
}

CGVExpression* CGVRecherche::pclGetExpression() {
  if (m_pclMatch != nullptr) m_pclMatch->AddRef();
  return m_pclMatch;
}

CGVParameter* CGVRecherche::pclGetParameter(int n) {
  CGVParameter* parameter = m_tabParameters.tGetAt(n);
  if (parameter != nullptr) parameter->AddRef();
  return parameter;
}

void CGVRecherche::GetParameterFromQuery(CGVCommand* command, int from) {
  for (int i = from; i < command->nGetParameterNbr(); ++i) {
    CGVParameter* parameter = command->pclGetParameterNoRef(static_cast<unsigned>(i));
    parameter->AddRef();
    if (!m_tabParameters.Ajoute(&parameter)) parameter->nRelease();
  }
}

void CGVRecherche::_RemoveParameterByPos(unsigned long position) {
  for (int i = m_tabParameters.nGetNbElement() - 1; i >= 0; --i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    if (parameter->nGetPosition() < position) break;
    m_tabParameters.SupprimeDernier(1);
    parameter->nRelease();
  }
}

BOOL CGVRecherche::bGetSQL(CGVCommand* command, CGVFilter* filter, CGVRecord* record) {
  command->ResetCommand(0);
  m_tabParameters.SupprimeTout();
  command->bCopyColumnValuesNullSelected(nullptr);
  // An active filter restricts every condition of the search.
  CGVExpression* filterTree = filter != nullptr && filter->bIsFilterActive() ? filter->pclGetCurrentNoRef() : nullptr;
  CGVExpression* tree = m_pclCurrent;
  CGVExpression* joined = nullptr;
  if (filterTree != nullptr && tree != nullptr) {
    CGVExpression* factory = pclAllocExpression();
    if (factory != nullptr) {
      factory->AddRef();
      joined = factory->pclAllocExpression(GV_OP_AND, filterTree, tree,
                                           bIsComposedKeySearch() ? CGVExpression::FLAG_GENERIC_IF_FILLED : 0u);
      factory->nRelease();
    }
    if (joined == nullptr) return FALSE;
    joined->AddRef();
    tree = joined;
  } else if (filterTree != nullptr) {
    tree = filterTree;
  }
  if (tree == nullptr) return TRUE;
  int folded = 0;
  BOOL written = tree->bGetSQL(command, GV_OP_NONE, this, &folded, record);
  if (folded && tree->eGetOperator() == GV_OP_FALSE && command->nGetOriginalLength() == 0)
    command->bComplete(L"0=1");
  if (!folded && written) written = command->bCopyColumnValuesNullSelected(tree->pclGetNullSelectionNoRef());
  GetParameterFromQuery(command, 0);
  if (joined != nullptr) joined->nRelease();
  return written;
}

BOOL CGVRecherche::bEqualsSearch(CGVRecherche* other) {
  if (other == this) return TRUE;
  if (other == nullptr || other->m_eState != m_eState || other->m_nDirection != m_nDirection ||
      other->m_nOptions != m_nOptions)
    return FALSE;
  if ((m_piItem == nullptr) != (other->m_piItem == nullptr)) return FALSE;
  if (m_piItem != nullptr) {
    const wchar_t* mine = m_piItem->pszGetName();
    const wchar_t* theirs = other->m_piItem->pszGetName();
    if (std::wcscmp(mine != nullptr ? mine : L"", theirs != nullptr ? theirs : L"") != 0) return FALSE;
  }
  int equal = 0;
  if (m_clValue.nGetTypeCode() != KSTYPE_VIDE || other->m_clValue.nGetTypeCode() != KSTYPE_VIDE) {
    if (nEgalite(m_clValue, other->m_clValue, &equal, 0) >= 100 || !equal) return FALSE;
  }
  if (m_tabParameters.nGetNbElement() != other->m_tabParameters.nGetNbElement()) return FALSE;
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    if (!m_tabParameters.tGetAt(i)->bEqualsParameter(other->m_tabParameters.tGetAt(i))) return FALSE;
  }
  return TRUE;
}

BOOL CGVRecherche::g_bEqualsSearch(CGVRecherche* a, CGVRecherche* b) {
  if (a == nullptr) return b == nullptr || b->m_eState == STATE_INACTIVE;
  if (b == nullptr) return a->m_eState == STATE_INACTIVE;
  return a->bEqualsSearch(b);
}

CGVRecherche* CGVRecherche::pclClone() {
  CGVRecherche* copy = _pclAllocRecherche();
  if (copy == nullptr) return nullptr;
  _Set(&copy->m_pclMatch, m_pclMatch);
  _Set(&copy->m_pclAfter, m_pclAfter);
  _Set(&copy->m_pclBefore, m_pclBefore);
  _Set(&copy->m_pclCurrent, m_pclCurrent);
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    parameter->AddRef();
    if (!copy->m_tabParameters.Ajoute(&parameter)) parameter->nRelease();
  }
  copy->m_eState = m_eState;
  copy->m_nDirection = m_nDirection;
  copy->m_bFound = m_bFound;
  copy->m_nOptions = m_nOptions;
  copy->m_clValue = m_clValue;
  // The item too, so that a clone equals its original.
  copy->_SetItem(m_piItem);
  return copy;
}
