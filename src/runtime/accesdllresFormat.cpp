// Module messages as owned strings, and their formatting.
#include <cstdlib>

#include "runtime/DataCompressor.h"
#include "runtime/FormatMessage.h"
#include "runtime/Tstring.h"
#include "runtime/accesdllres.h"
#include "runtime/xmalloc.h"

namespace {

// Separates the forms of a message that has several (singular, plural ...).
constexpr wchar_t kPieceSeparator[] = L"\n\u00A7\n";

}  // namespace

// A null `out` is refused before the loader is asked, so no heap text is made that nobody would
// take. On success the text goes to SetBuffer and is not freed here.
int OVM_bLoadString(unsigned id, CTString* out) {
  wchar_t* text = nullptr;
  int length = 0;
  if (out == nullptr || !__OVM_bLoadString(id, &text, &length)) return 0;
  out->SetBuffer(text);
  return 1;
}

int __DLLRES_bLoadString(const _stMyModuleInfo* info, unsigned id, CTString* out) {
  if (out == nullptr) return 0;
  // The host loader comes first; the module's table is read only when the loader gives 0, which
  // includes the case of no memory.
  if (OVM_bLoadString(id, out)) return 1;
  if (info == nullptr || info->getRessource == nullptr) return 0;
  STRessourceModule request{id, 0, nullptr, 0, 0, -1};
  // The getter fills `request` with the packed message, which s_pszDeCompress then turns into a
  // new heap text. `out` is touched only once that text exists.
  if (!info->getRessource(request)) return 0;
  wchar_t* text = CDataCompressor::s_pszDeCompress(request);
  if (text == nullptr) return 0;
  out->SetBuffer(text);
  return 1;
}

int DLLRES_bLoadString(const _stMyModuleInfo* info, unsigned id, CTString* out) {
  return __DLLRES_bLoadString(info, id, out);
}

DWORD DLLRES_dwFormatMessage(const wchar_t* format, wchar_t** out, va_list args) {
  *out = nullptr;
  if (format == nullptr) return 0;
  va_list copy;
  // Formatting consumes a list, so a copy is used and the caller can still read `args`. The copy
  // also makes `&copy` a true va_list pointer: where va_list is an array type, the parameter
  // `args` has decayed to a pointer.
  va_copy(copy, args);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of the pointer
  // that receives the new text, hence the cast of `out`.
  DWORD length = FormatMessagePrintf(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING, format, 0,
                                    0, reinterpret_cast<wchar_t*>(out), 0, &copy);
  va_end(copy);
  return length;
}

DWORD DLLRES_dwFormatMessage(const wchar_t* format, CTString* out, va_list args) {
  wchar_t* text = nullptr;
  DWORD length = DLLRES_dwFormatMessage(format, &text, args);
  // When formatting fails `text` is still null; Set then empties `out`, and freeing null does
  // nothing.
  out->Set(text);
  std::free(text);
  return length;
}

DWORD __DLLRES_dwFormatMessage(const _stMyModuleInfo* info, unsigned id, CTString* out, va_list args) {
  CTString format;
  if (!DLLRES_bLoadString(info, id, &format)) return DLLRES_MESSAGE_NOT_FOUND;
  return DLLRES_dwFormatMessage(format.pszGet(), out, args);
}

int DLLRES_bFormatMessageList(const _stMyModuleInfo* info, unsigned id, CTString* out, va_list args) {
  DWORD length = __DLLRES_dwFormatMessage(info, id, out, args);
  // Both tests are needed: DLLRES_MESSAGE_NOT_FOUND is 0xFFFFFFFF, an unsigned value that would
  // pass `length > 0` on its own.
  return length != DLLRES_MESSAGE_NOT_FOUND && length > 0;
}

int DLLRES_bFormatMessage(const _stMyModuleInfo* info, unsigned id, CTString* out, ...) {
  va_list args;
  va_start(args, out);
  int formatted = DLLRES_bFormatMessageList(info, id, out, args);
  va_end(args);
  return formatted;
}

int DLLRES_nFormatMessageList(const _stMyModuleInfo* info, unsigned id, wchar_t** out, va_list args) {
  *out = nullptr;
  CTString format;
  if (!DLLRES_bLoadString(info, id, &format)) return 0;
  return static_cast<int>(DLLRES_dwFormatMessage(format.pszGet(), out, args));
}

int DLLRES_nFormatMessage(const _stMyModuleInfo* info, unsigned id, wchar_t** out, ...) {
  va_list args;
  va_start(args, out);
  int length = DLLRES_nFormatMessageList(info, id, out, args);
  va_end(args);
  return length;
}

int __bLoadStringSingulierPluriel(const _stMyModuleInfo* info, int n, unsigned id, CTString* out) {
  CTString message;
  if (!DLLRES_bLoadString(info, id, &message)) return 0;
  // With the message "file\n§\nfiles", n = 0 gives "file" and n = 1 gives "files".
  return message.bExtraitChaine(static_cast<long>(n), kPieceSeparator, out);
}

int DLLRES_bFormatMessageSingulierPlurielList(const _stMyModuleInfo* info, int n, unsigned id, CTString* out,
                                              va_list args) {
  // The piece is cut out before formatting, so an argument that contains the separator cannot
  // shift the pieces. Each form reads the arguments from the first one on.
  CTString piece;
  if (!__bLoadStringSingulierPluriel(info, n, id, &piece)) return 0;
  return DLLRES_dwFormatMessage(piece.pszGet(), out, args) > 0;
}

int DLLRES_bFormatMessageSingulierPluriel(const _stMyModuleInfo* info, int n, unsigned id, CTString* out,
                                          ...) {
  va_list args;
  va_start(args, out);
  int formatted = DLLRES_bFormatMessageSingulierPlurielList(info, n, id, out, args);
  va_end(args);
  return formatted;
}
