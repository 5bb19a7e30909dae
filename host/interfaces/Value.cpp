#include <ovhost/Value.h>

#include <cstring>

namespace ovhost {

namespace {

// The operations of a value, in the host's order; only the first slots are
// called by the host itself.
enum : int { kSlotRelease = 1, kSlotGetWideText = 12, kSlotCount = 28 };

using ReleaseFn = void (*)(void* intern);
using GetWideTextFn = int (*)(const void* intern, const wchar_t** text);
using AnyFn = int (*)(void* intern);

// An empty value has nothing to release and offers nothing.
void ReleaseNothing(void*) {}
int OfferNothing(void*) { return 105; }

struct EmptyTable {
  void* slots[kSlotCount];
  EmptyTable() {
    for (void*& slot : slots) slot = reinterpret_cast<void*>(&OfferNothing);
    slots[0] = reinterpret_cast<void*>(&ReleaseNothing);
    slots[kSlotRelease] = reinterpret_cast<void*>(&ReleaseNothing);
  }
};
const EmptyTable kEmptyTable;

constexpr uint16_t kTypeCodeMask = 0x00FF;
constexpr uint8_t kTypeWideDynamic = 16;
constexpr uint8_t kTypeAnsiDynamic = 19;
constexpr uint8_t kTypeBinary = 28;
// Where the type word and the value area start in the intern part (after
// the table pointer). The Windows builds' layouts are packed.
#if defined(_WIN32) && !defined(_WIN64)
constexpr size_t kTypeWord = 4;
constexpr size_t kValueArea = 6;
#elif defined(_WIN32)
constexpr size_t kTypeWord = 8;
constexpr size_t kValueArea = 10;
#else
constexpr size_t kTypeWord = 8;
constexpr size_t kValueArea = 12;
#endif
constexpr uint16_t kNullFlag = 0x0100;

void* const* TableOf(const unsigned char* intern) {
  void* const* table;
  std::memcpy(&table, intern, sizeof table);
  return table;
}

uint16_t TypeWordOf(const unsigned char* intern) {
  uint16_t type;
  std::memcpy(&type, intern + kTypeWord, sizeof type);
  return type;
}

void Reset(unsigned char* intern) {
  std::memset(intern, 0, 52);
  void* const* table = kEmptyTable.slots;
  std::memcpy(intern, &table, sizeof table);
}

}  // namespace

Value::Value() { Reset(intern_); }

void Value::Clear() {
  void* const* table = TableOf(intern_);
  if (table != kEmptyTable.slots) reinterpret_cast<ReleaseFn>(table[kSlotRelease])(intern_);
  Reset(intern_);
}

uint8_t Value::TypeCode() const { return static_cast<uint8_t>(TypeWordOf(intern_) & kTypeCodeMask); }

bool Value::IsNull() const { return (TypeWordOf(intern_) & kNullFlag) != 0; }

namespace {

// The data and byte length of the dynamic string or binary buffer that a
// value of type 16 or 28 keeps at the start of its value area: the length
// is the last of the four words in front of the data.
bool DynamicContent(const unsigned char* intern, const char** data, uint32_t* length) {
  std::memcpy(data, intern + kValueArea, sizeof *data);
  if (*data == nullptr) return false;
  std::memcpy(length, *data - sizeof(uint32_t), sizeof *length);
  return true;
}

}  // namespace

std::wstring Value::Text() const {
  void* const* table = TableOf(intern_);
  if (table == kEmptyTable.slots || IsNull()) return L"";
  const char* data = nullptr;
  uint32_t length = 0;
  if (TypeCode() == kTypeWideDynamic && DynamicContent(intern_, &data, &length))
    return std::wstring(reinterpret_cast<const wchar_t*>(data), length / sizeof(wchar_t));
  const wchar_t* text = nullptr;
  if (reinterpret_cast<GetWideTextFn>(table[kSlotGetWideText])(intern_, &text) >= 100 || text == nullptr) return L"";
  return text;
}

bool Value::IsAnsiText() const { return TypeCode() == kTypeAnsiDynamic; }

std::string Value::Bytes() const {
  const char* data = nullptr;
  uint32_t length = 0;
  if (IsNull() || (TypeCode() != kTypeBinary && !IsAnsiText()) || !DynamicContent(intern_, &data, &length)) return "";
  return std::string(data, length);
}

}  // namespace ovhost
