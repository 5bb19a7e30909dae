/*
 * Holds one query parameter: its value holder, and the column or item that describes its type,
 * each kept by a counted reference. Setting a column also replaces the item, so the text and date
 * tests, which ask the item alone, follow the column. The database type is looked up on the value
 * first and on the column second, while bGetKSTypeInfo asks the column first.
 */
#include "sql/GVParameter.h"

#include <cwchar>

#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVOwnItem.h"
#include "runtime/TStringConcat.h"

namespace {

// Null matches only null, so an absent name and an empty one differ; the comparison is
// case-sensitive.
bool SameOrBothAbsent(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::wcscmp(a, b) == 0;
}

}  // namespace

// The file bits are masked out of the kind here, which is why pclGetClone assigns m_nKind again
// after the allocation.
CGVParameter::CGVParameter(CGVConvertVariant* value, unsigned long position, unsigned int kind, const wchar_t* name)
    : m_pclValue(value), m_nPosition(position), m_nKind(kind & ~(KIND_FILE | KIND_FILE_TEXT)), m_csName(name) {
  if (m_pclValue != nullptr) m_pclValue->AddRef();
}

CGVParameter::~CGVParameter() {
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  if (m_pclColumn != nullptr) m_pclColumn->nRelease();
  // Items are counted through the external pair, matching ExternalAddRef in SetItem.
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
}

void CGVParameter::SetColum(CGVColumn* column) {
  // The new reference is taken before the old one is released, so setting the column already held
  // cannot destroy it in between. SetItem and SetValueHolder keep the same order.
  if (column != nullptr) column->AddRef();
  if (m_pclColumn != nullptr) m_pclColumn->nRelease();
  m_pclColumn = column;
  // A null column clears the item too.
  SetItem(column != nullptr ? column->piGetItemNoRef() : nullptr);
}

void CGVParameter::SetItem(IGVItemDescription* item) {
  if (item != nullptr) item->ExternalAddRef();
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  m_piItem = item;
}

void CGVParameter::SetValueHolder(CGVConvertVariant* value) {
  if (value != nullptr) value->AddRef();
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  m_pclValue = value;
}

CGVParameter* CGVParameter::pclGetClone() {
  if (s_pclDriver == nullptr) return nullptr;
  CGVParameter* clone = s_pclDriver->pclAllocParameter(m_pclValue, m_nPosition, m_nKind, m_csName.pszGet());
  if (clone == nullptr) return nullptr;
  clone->m_nKind = m_nKind;   // the file bits the host gave stay with the value
  clone->SetColum(m_pclColumn);
  // With a column, SetColum has already set the item from it.
  if (m_pclColumn == nullptr) clone->SetItem(m_piItem);
  clone->m_cLikeEscape = m_cLikeEscape;
  // The comparison starts again; the direction is kept (an OUT parameter's
  // clone is still an OUT parameter).
  clone->m_nComparison = -1;
  clone->m_nDirection = m_nDirection;
  return clone;
}

// Columns and items are compared by name, not by pointer, so parameters bound to separate objects
// of the same name can be equal. The parameter's own name and m_nComparison take no part.
BOOL CGVParameter::bEqualsParameter(const CGVParameter* other) const {
  if (other == this) return TRUE;
  if (other == nullptr || other->m_nPosition != m_nPosition || other->m_nKind != m_nKind) return FALSE;
  // Past this test both holders are present or both are absent, so the next line never passes a
  // null one.
  if ((m_pclValue == nullptr) != (other->m_pclValue == nullptr)) return FALSE;
  if (m_pclValue != nullptr && !m_pclValue->bEqualsGVVariant(other->m_pclValue)) return FALSE;
  const wchar_t* column = m_pclColumn != nullptr ? m_pclColumn->pszGetName() : nullptr;
  const wchar_t* otherColumn = other->m_pclColumn != nullptr ? other->m_pclColumn->pszGetName() : nullptr;
  if (!SameOrBothAbsent(column, otherColumn)) return FALSE;
  const wchar_t* item = m_piItem != nullptr ? m_piItem->pszGetName() : nullptr;
  const wchar_t* otherItem = other->m_piItem != nullptr ? other->m_piItem->pszGetName() : nullptr;
  if (!SameOrBothAbsent(item, otherItem)) return FALSE;
  return other->m_cLikeEscape == m_cLikeEscape && other->m_bFetchOnly == m_bFetchOnly &&
                 other->m_nDirection == m_nDirection
             ? TRUE
             : FALSE;
}

BOOL CGVParameter::bIsDate() const {
  if (m_piItem == nullptr) return FALSE;
  int type = m_piItem->eGVGetItemType();
  return type == GV_IT_DATE6 || type == GV_IT_HEURE || type == GV_IT_DATE8 || type == GV_IT_DATETIME ? TRUE : FALSE;
}

BOOL CGVParameter::bIsText() const {
  if (m_piItem == nullptr) return FALSE;
  int type = m_piItem->eGVGetItemType();
  return type == GV_IT_TEXTE || type == GV_IT_MEMOTEXTE || type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE
             ? TRUE
             : FALSE;
}

// The Unicode half of the types that bIsText accepts.
BOOL CGVParameter::bIsTextUnicode() const {
  if (m_piItem == nullptr) return FALSE;
  int type = m_piItem->eGVGetItemType();
  return type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE ? TRUE : FALSE;
}

BOOL CGVParameter::bGetDBType(int* type, unsigned* size, int* digits, int* precision, int* scale) const {
  IGVItemDescription* database = m_pclValue != nullptr ? m_pclValue->piGetItemDescDatabase() : nullptr;
  if (database == nullptr && m_pclColumn != nullptr) database = m_pclColumn->piGetImportedItemDescNoRef();
  *size = 0;
  *precision = 0;
  *scale = 0;
  // On this return size, precision and scale are 0, but type and digits are left unwritten, so the
  // caller must not read them after FALSE.
  if (database == nullptr) return FALSE;
  *type = database->eGVGetItemType();
  *size = static_cast<unsigned>(database->nGetItemSize());
  // A host's own item answers through its slots alone.
  CGVItemDescription* own = g_pclOwnItem(database);
  *precision = own != nullptr ? own->nGetPrecision() : database->nGetIntegerPart() + database->nGetDecimalPart();
  *scale = own != nullptr ? own->nGetScale() : database->nGetDecimalPart();
  *digits = database->bNumerical() ? -1 : database->nGetLogicalSize(-1);
  // A size of 0 also gives FALSE, here with every output filled. For a host's item with 5 integer
  // and 2 decimal digits, precision is 7 and scale 2; digits is -1 for a numeric item.
  return *size != 0 ? TRUE : FALSE;
}

BOOL CGVParameter::bGetKSTypeInfo(int* databaseType, int* hostSideType) const {
  if (m_pclColumn != nullptr) {
    *databaseType = m_pclColumn->eGVGetItemTypeOnDatabase();
    *hostSideType = m_pclColumn->eGVGetItemType();
    // A column's answer is final, even when both types are 0; without a column, two zeros mean
    // that nothing is known.
    return TRUE;
  }
  *databaseType = m_pclValue != nullptr ? m_pclValue->eGVGetItemTypeDatabase() : 0;
  *hostSideType = m_pclValue != nullptr ? m_pclValue->eGVGetItemTypeAnalyse() : 0;
  return *databaseType != 0 || *hostSideType != 0 ? TRUE : FALSE;
}

BOOL CGVParameter::bCaseInSensitiveLIKE() const {
  // When there is a column it decides alone; the item is asked only without one.
  if (m_pclColumn != nullptr) return m_pclColumn->bGetIgnoreCase(-1);
  return m_piItem != nullptr && m_piItem->bGetIgnoreCase(-1) ? TRUE : FALSE;
}

// Replaces a value that holds a file path with the content of that file. A missing holder, a null
// value or one that cannot be cast to text gives FALSE before any load.
BOOL CGVParameter::bLoadFile(CGVError* error) {
  if (m_pclValue == nullptr) return FALSE;
  const wchar_t* path = nullptr;
  CAny text;
  if (m_pclValue->bGetValue(&text) && !text.bIsNull()) {
    // Strips the flag bits so that the cast starts from the bare type.
    text.m_clIntern.m_wType &= static_cast<uint16_t>(~KSTYPE_FLAGS);
    // The path is read out of the local text, which therefore has to outlive the load below.
    if (text.__nCastTo(KSTYPE_PSTRW, nullptr, 0) < 100) text.m_clIntern.nGetPCWSTR(&path);
  }
  if (path == nullptr) return FALSE;
  bool textFile = (m_nKind & KIND_FILE) != 0 && (m_nKind & KIND_FILE_TEXT) != 0;
  BOOL loaded = m_pclValue->bLoadFile(path, error, textFile ? 0 : 1);
  // Cleared only on success, so after a failed load the value is still marked as a path.
  // KIND_FILE_TEXT stays set, hence the test of both bits above.
  if (loaded) m_nKind &= ~KIND_FILE;
  return loaded;
}

BOOL CGVParameter::bIsParamOUT(IGVQueryParametersValue* values) const {
  if (values == nullptr) return FALSE;
  // The direction comes from the host's values by parameter name, not from m_nDirection; 2 and 3
  // both count as OUT.
  int direction = values->nGetDirection(m_csName.pszGet(), 0, 0);
  return direction == 2 || direction == 3 ? TRUE : FALSE;
}

BOOL CGVParameter::bSetValue(const CAny* value) { return m_pclValue != nullptr && m_pclValue->bSetValue(value); }

// Overwrites the text with the directions set in m_nDirection: IN and OUT together give
// "(IN|OUT)", no bit gives "()".
void CGVParameter::TypeParam2String(CXYStringConcat<wchar_t>* text) const {
  text->m_nLength = 0;
  text->Add(L"(");
  bool first = true;
  const struct {
    int bit;
    const wchar_t* name;
  } kNames[] = {{PARAM_IN, L"IN"}, {PARAM_OUT, L"OUT"}, {PARAM_RETURN, L"RETURN"}};
  for (const auto& entry : kNames) {
    if ((m_nDirection & entry.bit) == 0) continue;
    if (!first) text->Add(L"|");
    text->Add(entry.name);
    first = false;
  }
  text->Add(L")");
}
