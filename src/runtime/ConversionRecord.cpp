/*
 * Picks the target type of a text conversion from the host type code and stores the code page that
 * the type implies; both entry points look it up through bCodePageOfType.
 */
#include "runtime/ConversionRecord.h"

#include "runtime/STR.h"

namespace {

constexpr unsigned short kTypeAnsiPointer = 18;
constexpr unsigned short kTypeAnsiString = 19;
constexpr unsigned short kTypeWidePointer = 110;
constexpr unsigned short kTypeWideString = 16;
constexpr uint32_t kFlagCodePageGiven = 0x40;

// The code page that a host type names, or false when it names none.
bool bCodePageOfType(unsigned short type, uint32_t* codePage) {
  switch (type) {
    case 121:
    case 122: *codePage = 1252; return true;
    case 126:
    case 127: *codePage = 0; return true;
    case 130:
    // The current code page is read at each call, so a later change does not reach a record
    // already filled.
    case 131: *codePage = static_cast<uint32_t>(STR_nGetCurrentCodePage()); return true;
    default: return false;
  }
}

}  // namespace

unsigned short PrepareConversionAnsiUnicode(unsigned short type, uint32_t* flags, STOCAW* record,
                                            BOOL wantDynamic, BOOL markFlags) {
  // Types 18 and 110 name no code page, so they return before the record or the flags are touched.
  if (type == kTypeAnsiPointer) return wantDynamic ? kTypeAnsiString : kTypeAnsiPointer;
  if (type == kTypeWidePointer) return wantDynamic ? kTypeWideString : kTypeWidePointer;
  uint32_t codePage = 0;
  if (!bCodePageOfType(type, &codePage)) return type;
  if (record != nullptr) record->nCodePage = codePage;
  if (markFlags && flags != nullptr) *flags |= kFlagCodePageGiven;
  // 122, 127 and 131 may stay text pointers; 121, 126 and 130 always give a
  // dynamic string.
  const bool pointerType = type == 122 || type == 127 || type == 131;
  // Without `wantDynamic`, 122 gives 110 while 121 still gives 16; both store 1252.
  return pointerType && !wantDynamic ? kTypeWidePointer : kTypeWideString;
}

BOOL PrepareConversionUnicodeAnsi(unsigned short type, STOCAW* record) {
  uint32_t codePage = 0;
  // For any other type the record keeps its former content.
  if (!bCodePageOfType(type, &codePage)) return 0;
  if (record != nullptr) record->nCodePage = codePage;
  return 1;
}
