// AWAITING THE CODE-PAGE LAYER: the conversions between code pages and the
// character-set tables that the text functions call for code pages other
// than 1252, declared with the code-page layer's signatures until that layer
// is in the tree. The definitions beside this header are weak stand-ins that
// convert nothing; the layer's own definitions replace them at link time.
// Remove both files when the layer arrives.
#pragma once

#include "runtime/WinTypes.h"

// Count of wide characters written (or needed, with no output or a size of
// 0); 0 on failure. Length -1: up to and including the terminator. Flag 8:
// an invalid byte sequence is a failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize);
// Count of bytes written (or needed); 0 on failure. A character the code
// page cannot hold becomes `defaultText` ("?" when null) and sets
// *usedDefault (when given).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR defaultText, BOOL* usedDefault);
// The primary language identifier of a Windows character set; 0 when unknown.
WORD wGetLanguageID(int charset);
