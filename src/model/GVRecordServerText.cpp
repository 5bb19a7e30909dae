// The server's own values of a record's columns that the items hold less
// finely (see GVRecord.h): which columns, how a row keeps them, and the
// literal a condition writes for one.
//
// A kept value is a binary in the row's memo slot: a byte that says how
// its literal is written ('q' between quotes: a date or time; 'n' as it
// stands: a number), a byte with the count of the item's value bytes, the
// value as the item held it when the row was read, and the server's text
// (ASCII digits and separators only, so that it can never end its
// literal).
#include <cstring>
#include <cwctype>
#include <new>
#include <string>

#include <ov/GVItemType.h>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"

namespace {

constexpr char kQuoted = 'q';
constexpr char kNumber = 'n';
// The longest server text kept: a DECIMAL(65,30) with its sign and point,
// a date-time with six fractional digits.
constexpr size_t kLongestText = 80;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The declared type's name (lower case, up to its precision) and its first
// number in parentheses (-1 without one).
std::wstring DeclaredName(const wchar_t* declared, int* precision) {
  std::wstring name;
  *precision = -1;
  size_t i = 0;
  for (; declared[i] != 0 && declared[i] != L'(' && declared[i] != L' '; ++i)
    name += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(declared[i])));
  if (declared[i] == L'(' && declared[i + 1] >= L'0' && declared[i + 1] <= L'9') {
    *precision = 0;
    for (++i; declared[i] >= L'0' && declared[i] <= L'9' && *precision < 1000; ++i)
      *precision = *precision * 10 + (declared[i] - L'0');
  }
  return name;
}

// How the server's value of `column` is kept: kQuoted, kNumber, or 0 for a
// column whose item holds every value the database declares.
char KeptForm(const CGVColumn* column) {
  if (column->bIsComposedKey() || column->bIsMemo()) return 0;
  const CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
  const wchar_t* declared = imported != nullptr ? const_cast<CGVItemDescription*>(imported)->pszGetDBType() : nullptr;
  if (declared == nullptr || declared[0] == 0) return 0;
  int precision = -1;
  const std::wstring name = DeclaredName(declared, &precision);
  const int item = column->eGVGetItemType();
  if ((name == L"datetime" || name == L"timestamp" || name == L"time") && precision > 3 &&
      (item == GV_IT_DATETIME || item == GV_IT_TIMELENGHT || item == GV_IT_HEURE))
    return kQuoted;
  if ((name == L"decimal" || name == L"numeric" || name == L"dec" || name == L"fixed") &&
      (item == GV_IT_R4 || item == GV_IT_R8))
    return kNumber;
  return 0;
}

// The server's text of a date or time in its own layout (a date read
// without its minus signs, YYYYMMDD, gets them back) into `out`; true when
// it has fractional digits past the milliseconds other than 0.
bool FinerTemporal(const char* text, size_t n, std::string* out) {
  out->assign(text, n);
  if (n >= 8 && (n == 8 || text[8] == ' ')) {
    bool compact = true;
    for (size_t i = 0; i < 8; ++i) compact = compact && IsDigit(text[i]);
    if (compact) {
      out->insert(6, 1, '-');
      out->insert(4, 1, '-');
    }
  }
  for (const char c : *out) {
    if (!IsDigit(c) && c != '-' && c != ':' && c != '.' && c != ' ') return false;
  }
  const size_t point = out->find('.');
  return point != std::string::npos && out->find_first_not_of('0', point + 4) != std::string::npos;
}

// [-]digits[.digits] with more significant digits (from the first to the
// last other than 0) than the real item holds exactly (15 for a double, 6
// for a float), into `out`.
bool FinerNumber(const char* text, size_t n, int item, std::string* out) {
  size_t i = n > 0 && text[0] == '-' ? 1 : 0;
  const size_t from = i;
  long first = -1, last = -1, digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (text[i] == '.' && !point && i > from && i + 1 < n) {
      point = true;
      continue;
    }
    if (!IsDigit(text[i])) return false;
    if (text[i] != '0') {
      if (first < 0) first = digits;
      last = digits;
    }
    ++digits;
  }
  if (digits == 0) return false;
  out->assign(text, n);
  return first >= 0 && last - first + 1 > (item == GV_IT_R8 ? 15 : 6);
}

// The slot's value when it holds a kept text (not missing, not NULL).
CGVConvertVariant* KeptValue(const CGVRecordValue* value, int slot) {
  const CGVRecordMemo* memos = value != nullptr ? value->pclGetTabMemoValue() : nullptr;
  CGVConvertVariant* kept = memos != nullptr && slot < memos->nGetCount() ? memos->pclGetValueNoRef(slot) : nullptr;
  return kept != nullptr && !kept->bIsNull() ? kept : nullptr;
}

// The slot of `target` made NULL, where it holds a kept text.
void EmptySlot(CGVRecordValue* target, int slot) {
  if (KeptValue(target, slot) == nullptr) return;
  if (CGVConvertVariant* value = target->pclGetMemoValueToWrite(slot, nullptr)) value->SetNull();
}

// The bytes of a host value and their count; false without any.
bool ValueBytes(const CAny& value, const void** address, size_t* size) {
  if (value.bIsNull() || value.m_clIntern.nGetDataAdr(address) >= 100 || *address == nullptr) return false;
  return value.m_clIntern.nGetDataSize(size) < 100 && *size > 0 && *size < 256;
}

}  // namespace

void CGVRecord::_InitServerTextColumns() {
  m_tabServerTexts.SupprimeTout();
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    if (KeptForm(column) == 0) continue;
    column->AddRef();
    // Without room for it, the column's rows keep the item's value only.
    if (!m_tabServerTexts.Ajoute(&column)) column->nRelease();
  }
}

BOOL CGVRecord::bKeepServerText(CGVRecordValue* target, int n, const char* text, size_t length) {
  if (target == nullptr || n < 0 || n >= m_tabServerTexts.nGetNbElement()) return TRUE;
  CGVColumn* column = m_tabServerTexts.tGetAt(n);
  const int slot = m_tabMemos.nGetNbElement() + n;
  // A listed column's form, told by its item alone: a real's is a number.
  const int item = column->eGVGetItemType();
  const char form = item == GV_IT_R4 || item == GV_IT_R8 ? kNumber : kQuoted;
  std::string kept;
  const bool finer = text != nullptr && length <= kLongestText &&
                     (form == kQuoted ? FinerTemporal(text, length, &kept)
                                      : FinerNumber(text, length, item, &kept));
  CAny read;
  const void* address = nullptr;
  size_t size = 0;
  if (!finer || !target->bGetItemValue(&read, column->piGetItemNoRef()) || !ValueBytes(read, &address, &size)) {
    EmptySlot(target, slot);
    return TRUE;
  }
  std::string bytes(1, form);
  bytes += static_cast<char>(size);
  bytes.append(static_cast<const char*>(address), size);
  bytes += kept;
  CAny binary;
  binary.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
  // A slot without a value takes a copy of a binary value of the driver's
  // kind.
  CGVConvertVariant* model = nullptr;
  if (KeptValue(target, slot) == nullptr) {
    const CGVRecordMemo* memos = target->pclGetTabMemoValue();
    if (memos == nullptr || slot >= memos->nGetCount() || memos->pclGetValueNoRef(slot) == nullptr) {
      model = new (std::nothrow) CGVConvertVariant(m_pclError, m_pclConnection);
      if (model == nullptr) {
        CGVDriver::g_SetErrorNoMemory(m_pclError);
        return FALSE;
      }
      model->AddRef();
      model->InitTypeVariantAny(KSTYPE_BIN, 0);
    }
  }
  CGVConvertVariant* value = target->pclGetMemoValueToWrite(slot, model);
  if (model != nullptr) model->nRelease();
  if (value == nullptr) return FALSE;
  value->InitTypeVariantAny(KSTYPE_BIN, 0);
  return value->bSetValue(&binary);
}

void CGVRecord::ForgetServerTexts() {
  for (int n = 0; n < m_tabServerTexts.nGetNbElement(); ++n) EmptySlot(m_pclCurrent, m_tabMemos.nGetNbElement() + n);
}

const wchar_t* CGVRecord::pszGetServerLiteral(const CGVColumn* column, const CAny& value, std::wstring* room) const {
  const int count = m_tabServerTexts.nGetNbElement();
  if (count == 0) return nullptr;
  int n = 0;
  while (n < count && m_tabServerTexts.tGetAt(n) != column) ++n;
  if (n == count) return nullptr;
  const CGVConvertVariant* kept = KeptValue(m_pclCurrent, m_tabMemos.nGetNbElement() + n);
  const void* address = nullptr;
  size_t size = 0;
  const void* keptAddress = nullptr;
  size_t keptSize = 0;
  if (kept == nullptr || !ValueBytes(value, &address, &size) ||
      !ValueBytes(*kept->pclGetValue(), &keptAddress, &keptSize))
    return nullptr;
  const auto* bytes = static_cast<const unsigned char*>(keptAddress);
  // The form, the count, the value's bytes and a text of one character at
  // least; the value the one read.
  if (keptSize < 3 || (bytes[0] != kQuoted && bytes[0] != kNumber) || bytes[1] != size ||
      keptSize < 3 + size || std::memcmp(bytes + 2, address, size) != 0)
    return nullptr;
  const bool quoted = bytes[0] == kQuoted;
  room->clear();
  if (quoted) *room += L'\'';
  for (size_t i = 2 + size; i < keptSize; ++i) *room += static_cast<wchar_t>(bytes[i]);
  if (quoted) *room += L'\'';
  return room->c_str();
}
