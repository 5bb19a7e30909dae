#include "sql/escapement.h"

BOOL s_bEspaceSQL(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' ? TRUE : FALSE; }

void PurgeEscapeBackSlash(wchar_t* text) {
  if (text == nullptr) return;
  wchar_t* out = text;
  for (const wchar_t* in = text; *in != 0; ++in) {
    if (*in == L'\\') {
      ++in;
      if (*in == 0) break;
    }
    *out++ = *in;
  }
  *out = 0;
}
