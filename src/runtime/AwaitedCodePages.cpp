// AWAITING THE CODE-PAGE LAYER: weak stand-ins that fail every conversion, so
// that the library links before the layer is in the tree. See the header.
#include "runtime/AwaitedCodePages.h"

__attribute__((weak)) int MultiByteToWideChar(UINT, DWORD, LPCSTR, int, LPWSTR, int) { return 0; }

__attribute__((weak)) int WideCharToMultiByte(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, BOOL*) {
  return 0;
}

__attribute__((weak)) WORD wGetLanguageID(int) { return 0; }
