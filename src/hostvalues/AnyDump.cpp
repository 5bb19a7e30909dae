/*
 * Builds a value's text in the caller's string: the prefix goes in first, and each later step
 * appends to it. The overloads converge on the one taking a CAny reference, which picks a marker
 * or converts a copy of the value to wide text; the CTString forms run it on a temporary string
 * and then hand the characters over. Because text is only ever appended, a failure part-way leaves
 * what was already written, followed by its marker.
 */
#include "hostvalues/AnyDump.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "hostvalues/Any.h"
#include "runtime/Tstring.h"
#include "runtime/WinPrintf.h"
#include "runtime/XYString.h"

namespace {

constexpr size_t kMaxDumpedBytes = 500;

// The longest line formatted here, a three-digit type with a ten-digit length, takes 32 characters
// of the 64; a result of 0 or less appends nothing.
void AppendFormatted(CXYString<wchar_t>* out, const wchar_t* format, int first, int second) {
  wchar_t text[64];
  if (snwprintfWin(text, std::size(text), format, first, second) > 0) out->nConcat(text);
}

// High nibble first, so 0x3A gives "3A". The pair has no terminator, hence the explicit length 2.
void AppendHex(CXYString<wchar_t>* out, const BYTE* bytes, size_t size) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  wchar_t pair[2];
  for (size_t i = 0; i < size; ++i) {
    pair[0] = kDigits[bytes[i] >> 4];
    pair[1] = kDigits[bytes[i] & 0x0F];
    out->nConcat(pair, 2);
  }
}

// The value's data as bytes, when it offers both an address and a size.
void AppendBinary(CXYString<wchar_t>* out, const CAny& value) {
  const void* address = nullptr;
  size_t size = 0;
  if (value.pclGetIntern()->nGetDataAdr(&address) >= 100 || value.pclGetIntern()->nGetDataSize(&size) >= 100) {
    return;
  }
  out->nConcat(L", Value(binary)=");
  if (size > kMaxDumpedBytes) {
    out->nConcat(L"(first 500 bytes only) ");
    size = kMaxDumpedBytes;
  }
  // A null address leaves the label with no digits after it.
  if (address != nullptr) AppendHex(out, static_cast<const BYTE*>(address), size);
}

int Error(CXYString<wchar_t>* out, int status) {
  out->nConcat(L"<ERROR>");
  return status;
}

// Value is a CAny pointer in both uses, so the call lands on the pointer overload and a null value
// gets its marker there.
template <typename Value>
int ToTString(CTString* out, Value value, const wchar_t* prefix, int detail) {
  CXYString<wchar_t> text;
  const int result = nGetString(&text, value, prefix, detail);
  out->Set(text.pszGet());
  return result;
}

}  // namespace

int nGetString(CXYString<wchar_t>* out, const CAny& value, const wchar_t* prefix, int detail) {
  out->nAffecte(prefix, -1);
  const uint8_t code = value.nGetTypeCode();
  if (code == KSTYPE_VIDE) {
    out->nConcat(L"<Empty>");
    return ANY_OK;
  }
  if (detail != 0) {
    size_t size = 0;
    // A type without data shows as Len=0 rather than failing the dump.
    if (value.pclGetIntern()->nGetDataSize(&size) >= 100) size = 0;
    // %d takes an int, so a size of 3000000000 is shown as 2147483647.
    AppendFormatted(out, L"Type=%d, Len=%d, Value=", code, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
  }
  if (value.bIsNull()) {
    out->nConcat(L"<NULL>");
    return ANY_OK;
  }
  // The cast works in place, so it is made on a copy; value keeps its own type and bytes for the
  // binary part below.
  CAny text(value);
  int status = text.__nCastTo(KSTYPE_PSTRW, nullptr, 1);
  if (status >= 100) return Error(out, status);
  if (text.bIsNull()) return Error(out, ANY_ERR_NULL);
  // Compared by code: the host's 0x400 flag survives the cast.
  if (text.nGetTypeCode() != KSTYPE_PSTRW) return Error(out, ANY_ERR_NOT_AVAILABLE);
  const wchar_t* characters = nullptr;
  // Fetches the pointer held in the value area, not the characters; they belong to the local copy
  // and must be appended before it goes away.
  status = text.pclGetIntern()->nFillBuffer(&characters);
  if (status >= 100) return Error(out, status);
  out->nConcat(characters);
  if (detail != 0) AppendBinary(out, value);
  return ANY_OK;
}

int nGetString(CXYString<wchar_t>* out, const CAny* value, const wchar_t* prefix, int detail) {
  if (value == nullptr) {
    out->nAffecte(prefix, -1);
    out->nConcat(L"<NULL>");
    return ANY_OK;
  }
  return nGetString(out, *value, prefix, detail);
}

int nGetString(CTString* out, const CAny& value, const wchar_t* prefix, int detail) {
  return ToTString(out, &value, prefix, detail);
}

int nGetString(CTString* out, const CAny* value, const wchar_t* prefix, int detail) {
  return ToTString(out, value, prefix, detail);
}
