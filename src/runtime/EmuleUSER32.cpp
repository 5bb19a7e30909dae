/*
 * Shows message boxes on Linux, either through a function of a library the host has in memory or
 * as a question and answer on two streams. MessageBox tries the host first and falls back to the
 * console when it gets -1; MessageBoxW widens its UTF-16 texts and goes straight to the console.
 * The two stream pointers are shared globals, read afresh at each console box. The resource string
 * calls are stubs that find nothing.
 */
#include "runtime/EmuleUSER32.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "runtime/ScratchBuffer.h"
#include "runtime/UTF8Text.h"
#include "runtime/WinApiDirectory.h"
#include "runtime/WinApiModule.h"
#include "runtime/xEmulUnicode.h"

FILE* gpMessageBoxInput = nullptr;
FILE* gpMessageBoxOutput = nullptr;

namespace {

// An array, not a pointer, so sizeof gives 12: the 11 characters and the NUL. Both path buffers
// below are sized with it.
constexpr char kObjectLibrary[] = "ov220obj.so";

using PFN_MESSAGEBOX = int (*)(HWND, const wchar_t*, const wchar_t*, UINT);

void WriteWide(FILE* out, const wchar_t* text) {
  const CUTF8Text utf8(text);
  if (utf8.psz() != nullptr) fputs(utf8.psz(), out);
}

const char* Prompt(UINT type) {
  // The mask drops the higher bits of the type: 0x34 becomes 4, MB_YESNO. The default case serves
  // MB_ABORTRETRYIGNORE and the values 6 to 15.
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return "Appuyez sur ENTREE pour continuer : \n";
    case MB_OKCANCEL:
      return "Entrez votre choix (o = OK, c = CANCEL) pour continuer (exemple : o + ENTREE) : \n";
    case MB_YESNOCANCEL:
      return "Entrez votre choix (y = YES, n = NO, c = CANCEL) pour continuer (exemple : y + ENTREE) : \n";
    case MB_YESNO:
      return "Entrez votre choix (y = YES, n = NO) pour continuer (exemple : y + ENTREE) : \n";
    case MB_RETRYCANCEL:
      return "Entrez votre choix (r = RETRY, c = CANCEL) pour continuer (exemple : r + ENTREE) : \n";
    default:
      return "Entrez votre choix (r = RETRY, a = ABORT, i = IGNORE) pour continuer (exemple : r + ENTREE) : \n";
  }
}

// The host's message box of an object-layer library that the host has
// already loaded; -1 when there is none or it showed nothing.
int HostMessageBox(HWND window, const wchar_t* text, const wchar_t* caption, UINT type) {
  void* library = nullptr;
  wchar_t executable[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH + 1);
  // A length above MAX_PATH means the buffer was filled and the path may be cut, so it is not
  // used.
  if (length > 0 && length <= MAX_PATH) {
    CScratchBuffer<char> path(UTF8ByteLen(executable) + sizeof kObjectLibrary);
    if (path.pGet() != nullptr) {
      WideToUTF8(path.pGet(), executable);
      // The search for the last separator looks for '/' only, so backslashes are turned first.
      for (char* p = path.pGet(); *p != 0; ++p)
        if (*p == '\\') *p = '/';
      char* slash = strrchr(path.pGet(), '/');
      if (slash != nullptr) {
        strcpy(slash + 1, kObjectLibrary);
        // RTLD_NOLOAD gives a handle only if the library is already resident; it never loads it.
        library = dlopen(path.pGet(), RTLD_NOW | RTLD_NOLOAD);
      }
    }
  }
  if (library == nullptr) {
    char directory[4096];
    // Leaves room for the suffix: getcwd gets 4096 - 12 - 1 = 4083 bytes, so at most 4082
    // characters, the slash and the 12 bytes of the name make 4095.
    if (getcwd(directory, sizeof directory - sizeof kObjectLibrary - 1) != nullptr) {
      strcat(directory, "/");
      strcat(directory, kObjectLibrary);
      library = dlopen(directory, RTLD_NOW | RTLD_NOLOAD);
    }
  }
  if (library == nullptr) return -1;
  int result = -1;
  if (auto show = reinterpret_cast<PFN_MESSAGEBOX>(dlsym(library, "MessageBox_QT_W")))
    result = show(window, text, caption, type);
  // A successful dlopen adds a reference even with RTLD_NOLOAD; this gives it back, and the host's
  // own reference keeps the library loaded.
  dlclose(library);
  return result;
}

}  // namespace

int _MessageBox_NO_GUI(const void* text, const wchar_t* caption, UINT type, BOOL textIsWide) {
  FILE* out = gpMessageBoxOutput != nullptr ? gpMessageBoxOutput : stderr;
  FILE* in = gpMessageBoxInput != nullptr ? gpMessageBoxInput : stdin;
  WriteWide(out, caption);
  fputc('\n', out);
  if (textIsWide) {
    WriteWide(out, static_cast<const wchar_t*>(text));
  } else if (text != nullptr) {
    fputs(static_cast<const char*>(text), out);
  }
  fputc('\n', out);
  fputs(Prompt(type), out);
  // Without the flush, a buffered stream could hold the prompt back while the read below waits.
  fflush(out);
  wchar_t answer[256];
  // 255 characters and the NUL fill `answer` exactly. End of input or a failed read counts as OK.
  if (fscanf(in, "%255ls", answer) != 1) return IDOK;
  // The letter is not checked against the type, so 'y' gives IDYES for any box; 'o' reaches IDOK
  // through the default.
  switch (answer[0]) {
    case L'a':
      return IDABORT;
    case L'c':
      return IDCANCEL;
    case L'i':
      return IDIGNORE;
    case L'n':
      return IDNO;
    case L'y':
      return IDYES;
    case L'r':
      fputs("Dans Anjuta, utiliser la Stack Trace pour voir la fonction en cours et F7 pour reprendre l'execution\n",
            out);
      fflush(out);
      return IDRETRY;
    default:
      return IDOK;
  }
}

int MessageBox(HWND window, const wchar_t* text, const wchar_t* caption, UINT type) {
  const int result = HostMessageBox(window, text, caption, type);
  // Only -1 leads to the console; any other value, 0 included, is the caller's answer.
  if (result != -1) return result;
  return _MessageBox_NO_GUI(text, caption, type, 1);
}

namespace {

// UTF-16 units as a wide text of the process heap; null for a null text or
// when memory runs out.
wchar_t* WideOf(const unsigned short* units) {
  if (units == nullptr) return nullptr;
  // The block gets no extra character for the NUL, so this count, taken with -1, has to include
  // it.
  const int count = UTF16ToWideChar(units, -1, nullptr, 0);
  if (count <= 0) return nullptr;
  auto* wide = static_cast<wchar_t*>(XMALLOC_pNew_(static_cast<size_t>(count) * sizeof(wchar_t)));
  if (wide != nullptr) UTF16ToWideChar(units, -1, wide, count);
  return wide;
}

}  // namespace

int MessageBoxW(HWND, const unsigned short* text, const unsigned short* caption, UINT type) {
  wchar_t* wideText = WideOf(text);
  wchar_t* wideCaption = WideOf(caption);
  const int result = _MessageBox_NO_GUI(wideText, wideCaption, type, 1);
  // Freed only after the box has been answered, since it prints from these blocks.
  XMALLOC_Del_(wideText);
  XMALLOC_Del_(wideCaption);
  return result;
}

void OutputDebugString(const wchar_t* text) {
  // The text is an argument and not the format, so a '%' in it is printed as it stands.
  if (text != nullptr) fprintf(stderr, "%ls", text);
}

// On Windows, 0 is also the result for a string that is not found, so callers take that path.
int nEmule_LoadStringW(HINSTANCE, UINT, wchar_t*, int) { return 0; }

int nEmule_LoadStringA(HINSTANCE, UINT, char*, int) { return 0; }
