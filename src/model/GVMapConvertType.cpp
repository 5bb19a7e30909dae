/*
 * Keeps, per item type, a reference-counted entry with the SQL text of its column type. A table of
 * default texts fills the map, and a later call for the same type replaces the default. Formatting
 * looks the entry up by the item's type and leaves the writing of the text to it.
 */
#include "model/GVMapConvertType.h"

#include <ov/IGVItemDescription.h>

#include <cstdint>
#include <new>

namespace {

// The item type's number itself, cast to a pointer, is the key; it points at nothing.
void* pKey(eGV_ITEMTYPE type) { return reinterpret_cast<void*>(static_cast<intptr_t>(type)); }

struct STDefaultType {
  eGV_ITEMTYPE m_eType;
  const wchar_t* m_pszText;
  // 1 exactly in the rows whose text holds a %d to fill in from the item.
  int m_bFormat;
};

constexpr STDefaultType gstDefaultTypes[] = {
    {GV_IT_IDAUTO, L"NUMERIC(19,0)", 0},  {GV_IT_TEXTE, L"VARCHAR(%d)", 1},
    {GV_IT_I2, L"SMALLINT", 0},           {GV_IT_I1, L"SMALLINT", 0},
    {GV_IT_I4, L"INTEGER", 0},            {GV_IT_R4, L"REAL", 0},
    {GV_IT_R8, L"FLOAT", 0},              {GV_IT_UI2, L"SMALLINT", 0},
    {GV_IT_DATE6, L"DATE", 0},            {GV_IT_HEURE, L"TIME", 0},
    {GV_IT_UI1, L"SMALLINT", 0},          {GV_IT_REELTURBO, L"FLOAT", 0},
    {GV_IT_DATE8, L"DATE", 0},            {GV_IT_MEMOTEXTE, L"TEXT", 0},
    {GV_IT_MONETAIRE, L"NUMERIC(24,6)", 0}, {GV_IT_I8, L"NUMERIC(19,0)", 0},
    {GV_IT_UI8, L"NUMERIC(20,0)", 0},     {GV_IT_IMAGE, L"CHARACTER(%d)", 1},
    {GV_IT_UI4, L"INTEGER", 0},           {GV_IT_BINAIRE, L"VARBINARY(%d)", 1},
    {GV_IT_DATETIME, L"TIMESTAMP", 0},    {GV_IT_TIMELENGHT, L"NUMERIC(19,0)", 0},
    {GV_IT_CHAR, L"CHARACTER", 0},        {GV_IT_BOOLEEN, L"SMALLINT", 0},
    {GV_IT_IDAUTO4, L"INTEGER", 0},       {GV_IT_UNICODE, L"NVARCHAR(%d)", 1},
    {GV_IT_MEMOUNICODE, L"NTEXT", 0},     {GV_IT_DECIMAL, L"NUMERIC(%d,%d)", 1},
    {GV_IT_ENUMERATION, L"INTEGER", 0},   {GV_IT_COMBINAISON, L"VARBINARY(%d)", 1},
};

}  // namespace

void CGVMapConvertType::_Init() {
  for (const STDefaultType& entry : gstDefaultTypes) Add(entry.m_eType, entry.m_pszText, entry.m_bFormat);
}

int CGVMapConvertType::Add(eGV_ITEMTYPE type, const wchar_t* text, int format) {
  void* old = nullptr;
  // The old entry leaves the table before its reference is given back, so the table holds no
  // pointer to a released entry.
  if (bDeleteElement(pKey(type), &old, nullptr)) _Release(static_cast<CGVTypeInfo*>(old));
  CGVTypeInfo* entry = new (std::nothrow) CGVTypeInfo(text, format);
  if (entry == nullptr) return 0;
  // Taken before the insertion, so that on failure _Release gives back this reference.
  _AddRef(entry);
  if (!bAddElement(pKey(type), entry)) {
    _Release(entry);
    return 0;
  }
  return 1;
}

CGVTypeInfo* CGVMapConvertType::pclGetEntry(eGV_ITEMTYPE type) const {
  void* value = nullptr;
  if (!bGetElement(pKey(type), &value, nullptr)) return nullptr;
  return static_cast<CGVTypeInfo*>(value);
}

bool CGVMapConvertType::bFormat(IGVItemDescription* item, CXYString<wchar_t>* out) {
  CGVTypeInfo* entry = pclGetEntry(item->eGVGetItemType());
  if (entry == nullptr) return false;
  // Held across Format, so the entry outlives the call even if the map gives up its own reference
  // meanwhile.
  entry->AddRef();
  entry->Format(item, out);
  entry->nRelease();
  return true;
}
