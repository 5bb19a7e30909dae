// The server's own values of a record's columns that the items hold less
// finely (see GVRecord.h): which columns, how a row keeps them, and the
// literal a condition writes for one.
//
// A kept value is a binary in the row's memo slot: a byte that says how
// its literal is written ('q' between quotes: a date or time; 'n' as it
// stands: a number), a byte with the count of the item's value bytes, the
// value as the item held it when the row was read, and the server's text
// (ASCII digits, signs, points and exponents only, so that it can never
// end its literal).
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>

#include <ov/GVItemType.h>

#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVMemberOrder.h"
#include "model/GVRecord.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVServerTextTerms.h"
#include "model/GVZBRecord.h"

namespace {

constexpr char kQuoted = 'q';
constexpr char kNumber = 'n';
// The forms of a column's server value that are reals: a DOUBLE (its text
// is every digit of its value) and a single-precision FLOAT (printed to six
// digits; its whole value comes from a term of the SELECT of its own). Their
// kept text is written as a number.
constexpr char kDouble = 'd';
constexpr char kSingle = 's';
// An ENUM with an empty member: its '' is that member or the error value
// (0) alike. The row's number comes from a term of the SELECT of its own
// (the column plus 0); the slot holds kEnumError alone for a row holding
// the error value, and nothing otherwise.
constexpr char kEnumEmpty = 'e';
constexpr char kEnumError = 'e';
// The longest server text kept: a DECIMAL(65,30) with its sign and point,
// a date-time with six fractional digits.
constexpr size_t kLongestText = 80;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The declared type's name (lower case, up to its precision; a longer
// name than `name` holds is cut, and names no type below) and its first
// number in parentheses (-1 without one). Without an allocation: every row
// read asks.
constexpr size_t kNameRoom = 12;
void DeclaredName(const wchar_t* declared, wchar_t (&name)[kNameRoom], int* precision) {
  *precision = -1;
  size_t i = 0;
  for (; declared[i] != 0 && declared[i] != L'(' && declared[i] != L' '; ++i)
    if (i + 1 < kNameRoom) name[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(declared[i])));
  name[i < kNameRoom ? i : kNameRoom - 1] = 0;
  if (declared[i] == L'(' && declared[i + 1] >= L'0' && declared[i + 1] <= L'9') {
    *precision = 0;
    for (++i; declared[i] >= L'0' && declared[i] <= L'9' && *precision < 1000; ++i)
      *precision = *precision * 10 + (declared[i] - L'0');
  }
}

bool Named(const wchar_t* name, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* one : names)
    if (std::wcscmp(name, one) == 0) return true;
  return false;
}

// How the server's value of `column` is kept: kQuoted, kNumber, kDouble,
// kSingle, or 0 for a column whose item holds every value the database
// declares.
char KeptForm(const CGVColumn* column) {
  if (column->bIsComposedKey()) return 0;
  if (CGVMemberOrder::Read(column).nGetEmptyMember() != 0) return kEnumEmpty;
  if (column->bIsMemo()) return 0;
  const int item = column->eGVGetItemType();
  const bool temporal = item == GV_IT_DATETIME || item == GV_IT_TIMELENGHT || item == GV_IT_HEURE;
  const bool real = item == GV_IT_R4 || item == GV_IT_R8;
  if (!temporal && !real) return 0;
  const CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
  const wchar_t* declared = imported != nullptr ? const_cast<CGVItemDescription*>(imported)->pszGetDBType() : nullptr;
  if (declared == nullptr || declared[0] == 0) return 0;
  int precision = -1;
  wchar_t name[kNameRoom];
  DeclaredName(declared, name, &precision);
  if (temporal) return Named(name, {L"datetime", L"timestamp", L"time"}) && precision > 3 ? kQuoted : 0;
  if (Named(name, {L"decimal", L"numeric", L"dec", L"fixed"})) return kNumber;
  // The server reports a FLOAT(p) of more than 24 bits as a double.
  if (Named(name, {L"float"})) return kSingle;
  if (Named(name, {L"double", L"real"})) return kDouble;
  return 0;
}

// The double a FLOAT (kSingle) or DOUBLE column holds of the real `value`:
// a FLOAT the float nearest to it. False for any other value, or one the
// column cannot hold.
bool HeldReal(char form, const CAny& value, double* out) {
  const int type = value.nGetTypeCode();
  if (value.bIsNull() || (type != KSTYPE_R4 && type != KSTYPE_R8) || value.nGetREAL(out) != ANY_OK ||
      !std::isfinite(*out))
    return false;
  if (form != kSingle) return true;
  if (std::fabs(*out) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  *out = static_cast<double>(static_cast<float>(*out));
  return true;
}

// Whether `real` is a float's value, which a FLOAT's item holds whole.
bool HoldsAsFloat(double real) {
  return std::isfinite(real) && std::fabs(real) <= static_cast<double>(std::numeric_limits<float>::max()) &&
         static_cast<double>(static_cast<float>(real)) == real;
}

// The server's text of a real: [-]digits[.digits][e[+|-]digits], read
// into `real`.
bool RealText(const char* text, size_t n, double* real) {
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!IsDigit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') return false;
  }
  const std::from_chars_result end = std::from_chars(text, text + n, *real);
  return n > 0 && end.ec == std::errc() && end.ptr == text + n && std::isfinite(*real);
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

// The kept bytes of the server's `text` (`length` bytes, null: NULL) of
// `column`'s value in `target`, of the form `kind` (a date, a number or a
// real); false when the item holds the value (nothing to keep). A FLOAT
// whose item must take the row's whole value instead gets it in *single
// (set to true), and nothing is kept.
bool ServerTextBytes(CGVRecordValue* target, CGVColumn* column, char kind, const char* text, size_t length,
                     std::string* bytes, bool* single, double* real) {
  const int item = column->eGVGetItemType();
  // A date's or time's literal is quoted, a number's as it stands.
  const char form = kind == kQuoted ? kQuoted : kNumber;
  CAny read;
  const bool held = target->bGetItemValue(&read, column->piGetItemNoRef());
  std::string kept;
  bool finer = false;
  if (text != nullptr && length <= kLongestText) {
    if (kind == kQuoted) {
      finer = FinerTemporal(text, length, &kept);
    } else if (kind == kNumber) {
      finer = FinerNumber(text, length, item, &kept);
    } else {
      // A real: kept when the item's value is not the server's, as the
      // column holds it (a literal written from the item finds the row
      // otherwise).
      double server = 0, own = 0;
      finer = RealText(text, length, &server) && !(held && HeldReal(kind, read, &own) && own == server);
      // A FLOAT's whole value fits its item, which the fill gave the float
      // of the six digits the column prints (1.2345678 as 1.23457): the
      // item takes the value itself, so that the host shows, compares and
      // writes back the row's own float.
      if (finer && kind == kSingle && held && HoldsAsFloat(server)) {
        *single = true;
        *real = server;
        return false;
      }
      if (finer) kept.assign(text, length);
    }
  }
  const void* address = nullptr;
  size_t size = 0;
  if (!finer || !held || !ValueBytes(read, &address, &size)) return false;
  bytes->assign(1, form);
  *bytes += static_cast<char>(size);
  bytes->append(static_cast<const char*>(address), size);
  *bytes += kept;
  return true;
}

}  // namespace

void CGVRecord::_InitServerTextColumns() {
  m_tabServerTexts.SupprimeTout();
  m_strServerTextForms.clear();
  m_nSelectedColumns = 0;
  for (int i = 0; i < m_tabColumns.nGetNbElement(); ++i) {
    CGVColumn* column = m_tabColumns.tGetAt(i);
    m_nSelectedColumns += column->bIsComposedKey() ? 0 : 1;
    const char form = KeptForm(column);
    if (form == 0) continue;
    column->AddRef();
    // Without room for it, the column's rows keep the item's value only.
    if (!m_tabServerTexts.Ajoute(&column)) {
      column->nRelease();
      continue;
    }
    m_strServerTextForms += form;
  }
}

namespace {

bool FromTerm(char form) { return form == kSingle || form == kEnumEmpty; }

}  // namespace

int g_nServerTextTerm(const CGVRecord* record, int n) {
  if (record == nullptr || n < 0 || n >= record->nGetServerTextCount()) return -2;
  if (!FromTerm(record->cGetServerTextForm(n))) return -1;
  if (record->bSourceIsQuery()) return -2;
  int term = 0;
  for (int i = 0; i < n; ++i) term += FromTerm(record->cGetServerTextForm(i)) ? 1 : 0;
  return term;
}

int g_nServerTextTermCount(const CGVRecord* record) {
  if (record == nullptr || record->bSourceIsQuery()) return 0;
  int terms = 0;
  for (int n = 0; n < record->nGetServerTextCount(); ++n)
    terms += FromTerm(record->cGetServerTextForm(n)) ? 1 : 0;
  return terms;
}

int g_nSelectedColumnCount(const CGVRecord* record) { return record != nullptr ? record->nGetSelectedColumnCount() : 0; }

std::wstring g_ServerTextTerm(const CGVRecord* record, int n, const wchar_t* name) {
  // A FLOAT plus a double is the double of the float's value, which the
  // server prints with every digit it needs; an ENUM plus 0 its member's
  // number.
  const bool number = record != nullptr && n >= 0 && n < record->nGetServerTextCount() &&
                      record->cGetServerTextForm(n) == kEnumEmpty;
  return std::wstring(name != nullptr ? name : L"") + (number ? L"+0" : L"+0e0");
}

bool g_bHoldsEnumErrorValue(const CGVRecord* record, const CGVColumn* column) {
  if (record == nullptr || column == nullptr) return false;
  for (int n = 0; n < record->nGetServerTextCount(); ++n) {
    if (record->pclGetServerTextColumnNoRef(n) != column || record->cGetServerTextForm(n) != kEnumEmpty)
      continue;
    const int slot = const_cast<CGVRecord*>(record)->pclGetTabColumnMemo()->nGetNbElement() + n;
    const CGVConvertVariant* kept = KeptValue(record->pclGetCurrentRecordValue(), slot);
    const void* address = nullptr;
    size_t size = 0;
    return kept != nullptr && ValueBytes(*kept->pclGetValue(), &address, &size) && size == 1 &&
           *static_cast<const char*>(address) == kEnumError;
  }
  return false;
}

BOOL CGVRecord::bKeepServerText(CGVRecordValue* target, int n, const char* text, size_t length) {
  if (target == nullptr || n < 0 || n >= m_tabServerTexts.nGetNbElement()) return TRUE;
  CGVColumn* column = m_tabServerTexts.tGetAt(n);
  const int slot = m_tabMemos.nGetNbElement() + n;
  const char kind = cGetServerTextForm(n);
  std::string bytes;
  if (kind == kEnumEmpty) {
    // Only the error value is kept: the empty text of any other row is
    // the empty member.
    if (text == nullptr || length != 1 || text[0] != '0') {
      EmptySlot(target, slot);
      return TRUE;
    }
    bytes.assign(1, kEnumError);
  } else {
    bool single = false;
    double real = 0;
    if (!ServerTextBytes(target, column, kind, text, length, &bytes, &single, &real)) {
      if (single && !_bSetItemReal(target, column, real)) return FALSE;
      EmptySlot(target, slot);
      return TRUE;
    }
  }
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

BOOL CGVRecord::_bSetItemReal(CGVRecordValue* target, CGVColumn* column, double real) {
  CGVZBRecord* block = target->pclGetGVZBRecord();
  if (block == nullptr) return TRUE;
  // A 4-byte real item (every FLOAT's but a host's own choice) takes the
  // float's bytes where it stands, without a host value: every row read
  // with such a FLOAT comes here.
  IGVItemDescription* item = column->piGetItemNoRef();
  if (column->eGVGetItemType() == GV_IT_R4) {
    if (uint8_t* bytes = block->pbyGetItemValue(item, 0)) {
      const auto single = static_cast<float>(real);
      std::memcpy(bytes, &single, sizeof single);
      return TRUE;
    }
  }
  CAny value;
  value.SetR8(real);
  return block->SetItemValue(item, &value, 0, m_pclError);
}

void CGVRecord::ForgetServerTexts() {
  for (int n = 0; n < m_tabServerTexts.nGetNbElement(); ++n) EmptySlot(m_pclCurrent, m_tabMemos.nGetNbElement() + n);
}

namespace {

// The literal of the double a FLOAT or DOUBLE column holds of `value`
// (HeldReal), every digit its value needs, into `room`; null without one.
const wchar_t* HeldRealLiteral(char form, const CAny& value, std::wstring* room) {
  double real = 0;
  if (!HeldReal(form, value, &real)) return nullptr;
  char digits[32];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, real);
  if (end.ec != std::errc()) return nullptr;
  room->assign(digits, end.ptr);
  return room->c_str();
}

// The server's text that the kept slot `kept` holds of `value` (the item's
// value it was kept with), its `*length` bytes and its form ('q' or 'n') in
// *form; null when it holds none of that value.
const char* KeptTextOf(const CGVConvertVariant* kept, const CAny& value, char* form, size_t* length) {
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
  *form = static_cast<char>(bytes[0]);
  *length = keptSize - 2 - size;
  return reinterpret_cast<const char*>(bytes) + 2 + size;
}

}  // namespace

int CGVRecord::_nServerTextOf(const CGVColumn* column) const {
  for (int n = 0; n < m_tabServerTexts.nGetNbElement(); ++n)
    if (m_tabServerTexts.tGetAt(n) == column) return n;
  return -1;
}

void CGVRecord::ForgetServerTextsWrittenOver() {
  for (int n = 0; n < m_tabServerTexts.nGetNbElement(); ++n) {
    // The error value an ENUM row holds is kept without the item's value.
    if (cGetServerTextForm(n) == kEnumEmpty) continue;
    const int slot = m_tabMemos.nGetNbElement() + n;
    const CGVConvertVariant* kept = KeptValue(m_pclCurrent, slot);
    if (kept == nullptr) continue;
    CAny value;
    char form = 0;
    size_t length = 0;
    if (!m_pclCurrent->bGetItemValue(&value, m_tabServerTexts.tGetAt(n)->piGetItemNoRef()) ||
        KeptTextOf(kept, value, &form, &length) == nullptr)
      EmptySlot(m_pclCurrent, slot);
  }
}

const wchar_t* CGVRecord::pszGetServerLiteral(const CGVColumn* column, const CAny& value, std::wstring* room) const {
  const int n = _nServerTextOf(column);
  if (n == -1) return nullptr;
  const char form = cGetServerTextForm(n);
  const bool real = form == kDouble || form == kSingle;
  char keptForm = 0;
  size_t length = 0;
  const char* text =
      KeptTextOf(KeptValue(m_pclCurrent, m_tabMemos.nGetNbElement() + n), value, &keptForm, &length);
  if (text == nullptr) return real ? HeldRealLiteral(form, value, room) : nullptr;
  const bool quoted = keptForm == kQuoted;
  room->clear();
  if (quoted) *room += L'\'';
  for (size_t i = 0; i < length; ++i) *room += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  if (quoted) *room += L'\'';
  return room->c_str();
}

namespace {

// The double the server holds of the real `value` of a FLOAT or DOUBLE
// column (form `form`) in `row`, whose server text lies in memo slot
// `slot`: the text the row keeps, when it is that of `value`; else the
// double the column holds of `value`.
bool HeldServerReal(const CGVRecordValue* row, int slot, char form, const CAny& value, double* out) {
  char keptForm = 0;
  size_t length = 0;
  if (const char* text = KeptTextOf(KeptValue(row, slot), value, &keptForm, &length))
    return RealText(text, length, out);
  return HeldReal(form, value, out);
}

}  // namespace

bool CGVRecord::bSameServerReal(const CGVColumn* column, CGVRecordValue* read) const {
  const int n = _nServerTextOf(column);
  if (n == -1 || read == nullptr || m_pclCurrent == nullptr) return false;
  const char form = cGetServerTextForm(n);
  if (form != kDouble && form != kSingle) return false;
  IGVItemDescription* item = const_cast<CGVColumn*>(column)->piGetItemNoRef();
  const int slot = m_tabMemos.nGetNbElement() + n;
  CAny was;
  CAny now;
  double written = 0;
  double server = 0;
  return read->bGetItemValue(&was, item) && m_pclCurrent->bGetItemValue(&now, item) &&
         HeldServerReal(m_pclCurrent, slot, form, now, &written) &&
         HeldServerReal(read, slot, form, was, &server) && server == written;
}

bool CGVRecord::bSameServerRow(CGVRecordValue* one, CGVRecordValue* other) const {
  if (one == nullptr || other == nullptr || one->pclGetGVZBRecord() == nullptr ||
      other->pclGetGVZBRecord() == nullptr)
    return false;
  // `other`'s block, each real the server holds alike given `one`'s bytes.
  CGVRecordValue* alike = nullptr;
  bool reals = false;
  bool same = true;
  for (int n = 0; same && n < m_tabServerTexts.nGetNbElement(); ++n) {
    const char form = cGetServerTextForm(n);
    if (form != kDouble && form != kSingle) continue;
    reals = true;
    IGVItemDescription* item = m_tabServerTexts.tGetAt(n)->piGetItemNoRef();
    const int slot = m_tabMemos.nGetNbElement() + n;
    CAny mine;
    CAny theirs;
    double held = 0;
    double their = 0;
    same = one->bGetItemValue(&mine, item) && other->bGetItemValue(&theirs, item);
    // (NULLs are told apart by the blocks.)
    if (!same || mine.bIsNull() || theirs.bIsNull()) continue;
    same = HeldServerReal(one, slot, form, mine, &held) && HeldServerReal(other, slot, form, theirs, &their) &&
           held == their;
    if (same && alike == nullptr) {
      alike = other->pclGetClone(CGVRecordValue::COPY_ALL);
      if (alike != nullptr) alike->AddRef();
      same = alike != nullptr;
    }
    if (same) same = alike->pclGetGVZBRecord()->SetItemValue(item, &mine, 0, alike->pclGetError()) != FALSE;
  }
  const CHeldRef<CGVRecordValue> clone(alike);
  return same && reals && (alike != nullptr ? alike : other)->bEquals(one, 0);
}
