/*
 * Changes the C library's process-wide locale, either from a character set number or by trying
 * UTF-8 candidates in turn, and judges success by what setlocale returns.
 */
#include "runtime/ProcessLocale.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runtime/CodePageMaps.h"

int ChangeLocale(int charset) {
  const unsigned codePage = dwGetCodePageFromCharset(charset);
  if (codePage == 0) return 0;
  const char* language;
  switch (charset) {
    case 161: language = "greek_greece"; break;
    case 162: language = "turkey_turkish"; break;
    case 204: language = "russian_russia"; break;
    case 177:
    case 178: language = ""; break;
    default: return 1;
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s.%u", language, codePage);
  return std::setlocale(LC_ALL, name) != nullptr ? 1 : 0;
}

namespace {

bool bNamesUtf8(const char* name) {
  char lower[100];
  size_t i = 0;
  // Copies at most 99 characters, leaving room for the terminator; a longer name is judged by that
  // beginning.
  for (; i + 1 < sizeof lower && name[i] != '\0'; ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  lower[i] = '\0';
  return std::strstr(lower, "utf8") != nullptr || std::strstr(lower, "utf-8") != nullptr;
}

}  // namespace

const char* SetLocaleUTF8() {
  for (const char* candidate : {"", "fr_FR.UTF-8", "fr_FR.utf8", "en_US.UTF-8", "en_US.utf8", "C.UTF-8"}) {
    const char* accepted = std::setlocale(LC_CTYPE, candidate);
    // Acceptance alone is not enough, since the environment's locale may be valid without being
    // UTF-8.
    if (accepted != nullptr && bNamesUtf8(accepted)) return accepted;
  }
  // Needs no name check, as this last candidate itself names UTF-8.
  return std::setlocale(LC_CTYPE, "C.utf8");
}

void UnsetLocale(int category) { std::setlocale(category, "C"); }
