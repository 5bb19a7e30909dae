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
constexpr uint16_t kNullFlag = 0x0100;

void* const* TableOf(const unsigned char* intern) {
  void* const* table;
  std::memcpy(&table, intern, sizeof table);
  return table;
}

uint16_t TypeWordOf(const unsigned char* intern) {
  uint16_t type;
  std::memcpy(&type, intern + 8, sizeof type);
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

std::wstring Value::Text() const {
  void* const* table = TableOf(intern_);
  if (table == kEmptyTable.slots || IsNull()) return L"";
  const wchar_t* text = nullptr;
  if (reinterpret_cast<GetWideTextFn>(table[kSlotGetWideText])(intern_, &text) >= 100 || text == nullptr) return L"";
  return text;
}

}  // namespace ovhost
