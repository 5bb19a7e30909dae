/*
 * Replaces a dynamic string with a text of the other character width, converted through a code
 * page. Both public functions go to nConvertInto, which empties the output, measures the converted
 * text, sizes the string and then converts. The Convert and TextLength overloads pick the right
 * call for each width.
 */
#include "hostvalues/AnyTextConversion.h"

#include <cstring>
#include <cwchar>

#include "runtime/BaseStrMem.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/XYString.h"

namespace {

size_t TextLength(const char* text) { return std::strlen(text); }
size_t TextLength(const wchar_t* text) { return std::wcslen(text); }

int Convert(UINT codePage, const char* text, int length, wchar_t* out, int size) {
  return MultiByteToWideChar(codePage, 0, text, length, out, size);
}
int Convert(UINT codePage, const wchar_t* text, int length, char* out, int size) {
  return WideCharToMultiByte(codePage, 0, text, length, out, size, nullptr, nullptr);
}

template <typename To, typename From>
int nConvertInto(CXYString<To>* out, const From* text, intptr_t length, UINT codePage) {
  out->ReleaseDynStr();
  if (text == nullptr) return STRMEM_OK;
  if (length < 0) length = static_cast<intptr_t>(TextLength(text));
  if (length == 0) return STRMEM_OK;
  // The limit is tested before the length is narrowed to int.
  if (length > STRMEM_MAX_REQUEST) return STRMEM_ERR_SIZE;
  // A null output of size 0 only measures: the UTF-8 bytes C3 A9 have length 2 and need 1 wide
  // character.
  const int needed = Convert(codePage, text, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return STRMEM_OK;
  const int result = out->nSetLength(needed);
  if (result != STRMEM_OK) return result;
  out->SetUtilLength(Convert(codePage, text, static_cast<int>(length), out->pszGetBuffer(), needed));
  return STRMEM_OK;
}

}  // namespace

int nAnsiToWideString(CXYString<wchar_t>* out, const char* text, intptr_t length, UINT codePage) {
  return nConvertInto(out, text, length, codePage);
}

int nWideToAnsiString(CXYString<char>* out, const wchar_t* text, intptr_t length, UINT codePage) {
  return nConvertInto(out, text, length, codePage);
}
