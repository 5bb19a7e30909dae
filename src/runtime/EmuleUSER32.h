// The user-interface services of the Windows API that the shared sources
// call, for the Linux build: the message box, resource strings and debug
// output. The library itself shows nothing: these serve the shared sources
// that a host may run.
#pragma once

#include <cstdio>

#include "runtime/WinTypes.h"

#ifndef _WIN32
using HWND = void*;

// Buttons of a message box: the low four bits of its type.
enum : UINT {
  MB_OK = 0,
  MB_OKCANCEL = 1,
  MB_ABORTRETRYIGNORE = 2,
  MB_YESNOCANCEL = 3,
  MB_YESNO = 4,
  MB_RETRYCANCEL = 5,
  MB_TYPEMASK = 0xF,
};
// The button chosen.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The host's message box when the host has already loaded its object-layer
// library ("ov220obj.so", beside the executable or in the current directory)
// and that box shows something; the console form otherwise.
int MessageBox(HWND window, const wchar_t* text, const wchar_t* caption, UINT type);
// The console form of texts given as UTF-16 units.
int MessageBoxW(HWND window, const unsigned short* text, const unsigned short* caption, UINT type);
// The console form: the caption, the text (wide, or narrow bytes when
// textIsWide is 0) and the prompt of the buttons on the standard error
// stream, then one word read from the standard input, whose first letter
// picks the button (a, c, i, n, y, r; anything else is OK). A null text or
// caption is empty.
int _MessageBox_NO_GUI(const void* text, const wchar_t* caption, UINT type, BOOL textIsWide);

// The streams of the console form; null stands for the standard input and
// the standard error stream. Tests point them elsewhere.
extern FILE* gpMessageBoxInput;
extern FILE* gpMessageBoxOutput;

// Writes the text to the standard error stream; a null text writes nothing.
void OutputDebugString(const wchar_t* text);

// There are no resource strings on Linux: 0, nothing written.
int nEmule_LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int size);
int nEmule_LoadStringA(HINSTANCE module, UINT id, char* buffer, int size);
#endif
