// The owned wide text from other forms: dynamic strings, code-page text,
// numbers and temporary file names.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/GestionMultilangue.h"
#include "runtime/Tstring.h"
#include "runtime/XYString.h"
#include "runtime/wltype.h"
#include "runtime/xEmulUnicode.h"

namespace {

constexpr unsigned kCodePageWestern = 1252;
constexpr unsigned kCodePageUtf8 = 65001;
// Decimal text of any 64-bit value, its sign and terminator included.
constexpr size_t kNumberRoom = 24;

}  // namespace

CTString::CTString(const char* text) { SetANSIEx(text, -1, kCodePageWestern); }

void CTString::SetANSIEx(const char* text, int n, unsigned codePage) {
  if (text == nullptr || n < -1) {
    Vide();
    return;
  }
  const size_t bytes = n == -1 ? std::strlen(text) : ::strnlen(text, static_cast<size_t>(n));
  if (bytes == 0) {
    Vide();
    return;
  }
  if (bytes > static_cast<size_t>(INT_MAX)) return;
  // No code page gives more characters than bytes.
  CTString converted;
  if (!converted._bSetBufferSize(bytes)) return;
  int count = MultiByteToWideChar(codePage, 0, text, static_cast<int>(bytes), converted.m_pszText,
                                  static_cast<int>(bytes));
  if (count <= 0) {
    Vide();
    return;
  }
  converted.m_pszText[count] = 0;
  converted._bSetBufferSize(static_cast<size_t>(count));  // a refused shrink keeps the text
  Transfert(converted);
}

void CTString::SetI4(int value) { SetI8(value); }

void CTString::SetI8(long value) {
  wchar_t text[kNumberRoom];
  _i64towKvr(value, text, 10);
  Set(text);
}

void CTString::AddI4(int value) { AddI8(value); }

void CTString::AddI8(long value) {
  wchar_t text[kNumberRoom];
  _i64towKvr(value, text, 10);
  Add(text);
}

void CTString::Set(const CXYString<wchar_t>& text) { Set(text.pszGet()); }

void CTString::Set(const CXYString<wchar_t>* text) {
  Set(text == nullptr ? static_cast<const wchar_t*>(nullptr) : text->pszGet());
}

void CTString::Add(const CXYString<wchar_t>& text) { Add(text.pszGet()); }

void CTString::Add(const CXYString<wchar_t>* text) {
  if (text != nullptr) Add(text->pszGet());
}

void CTString::FichierTemporaire(const wchar_t* prefix) {
  const char* directory = std::getenv("TMPDIR");
  std::string name = directory != nullptr && directory[0] != 0 ? directory : "/tmp";
  if (name.back() != '/') name += '/';
  if (prefix != nullptr) {
    std::string prefixUtf8(UTF8ByteLen(prefix) + 1, '\0');
    WideToUTF8(prefixUtf8.data(), prefix);
    name += prefixUtf8.c_str();
  }
  name += "XXXXXX";
  // Creating the file reserves the name, so no other caller gets it.
  const int file = mkstemp(name.data());
  if (file < 0) {
    Vide();
    return;
  }
  close(file);
  SetANSIEx(name.c_str(), -1, kCodePageUtf8);
}
