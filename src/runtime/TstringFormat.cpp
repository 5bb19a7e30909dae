// Formatting into the owned wide text. The length estimate sizes the first
// attempt only: it is no upper bound, so the formatter is always given the
// buffer's true room, and an output that does not fit is measured by the
// formatter and formatted once more.
#include <cerrno>
#include <cstdlib>

#include "runtime/FormatMessage.h"
#include "runtime/STRPrintfLength.h"
#include "runtime/Tstring.h"
#include "runtime/WinPrintf.h"

int CTString::FormatV(const wchar_t* format, va_list args) {
  va_list forEstimate;
  va_copy(forEstimate, args);
  const int estimate = format == nullptr ? 0 : STRG_nCalculeLongueurPrintf<wchar_t>(format, forEstimate);
  va_end(forEstimate);
  // Formatted apart: the format or an argument may be this string's text.
  CTString formatted;
  // The estimate and one more character, before the terminator.
  int written = formatted._nFormatInto(static_cast<size_t>(estimate < 0 ? 0 : estimate) + 1, format, args);
  if (written < 0 && errno == EOVERFLOW) {
    // Longer than estimated: the formatter tells the exact length.
    va_list forLength;
    va_copy(forLength, args);
    const int needed = vscwprintfWin(format, forLength);
    va_end(forLength);
    if (needed >= 0) written = formatted._nFormatInto(static_cast<size_t>(needed), format, args);
  }
  if (written < 0) {
    Vide();
    return -1;
  }
  formatted._bSetBufferSize(static_cast<size_t>(written));  // a refused shrink keeps the text
  Transfert(formatted);
  return written;
}

int CTString::_nFormatInto(size_t room, const wchar_t* format, va_list args) {
  if (format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (!_bSetBufferSize(room)) {
    errno = ENOMEM;
    return -1;
  }
  va_list attempt;
  va_copy(attempt, args);
  const int written = vsnwprintfWin(m_pszText, room + 1, format, attempt);
  va_end(attempt);
  return written;
}

int CTString::printf(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = FormatV(format, args);
  va_end(args);
  return result;
}

int CTString::AddPrintf(const wchar_t* format, ...) {
  CTString formatted;
  va_list args;
  va_start(args, format);
  const int result = formatted.FormatV(format, args);
  va_end(args);
  if (result > 0) {
    if (nTaille() == 0)
      Transfert(formatted);
    else
      Add(formatted.pszGet());
  }
  return result;
}

namespace {

using MessageFormatter = DWORD (*)(DWORD, const void*, DWORD, DWORD, wchar_t*, DWORD, va_list*);

// Formats the template into a block that the formatter allocates, and sets
// the string from it; 0 leaves the string unchanged.
DWORD FormatIntoString(CTString& target, MessageFormatter formatter, const wchar_t* text,
                       va_list* args) {
  wchar_t* output = nullptr;
  const DWORD result = formatter(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING, text, 0, 0,
                                 reinterpret_cast<wchar_t*>(&output), 0, args);
  DWORD length = 0;
  if (result != 0 && output != nullptr) {
    CTString formatted(output);
    length = static_cast<DWORD>(formatted.nTaille());
    if (length != 0) target.Transfert(formatted);
  }
  std::free(output);
  return length;
}

}  // namespace

DWORD CTString::FormatMessageW(const wchar_t* text, ...) {
  va_list args;
  va_start(args, text);
  const DWORD result = FormatIntoString(*this, ::FormatMessagePrintf, text, &args);
  va_end(args);
  return result;
}

DWORD CTString::FormatMessageV(const wchar_t* text, va_list* args) {
  return FormatIntoString(*this, ::FormatMessagePrintf, text, args);
}

DWORD CTString::FormatMessageWin(const wchar_t* text, ...) {
  va_list args;
  va_start(args, text);
  const DWORD result = FormatIntoString(*this, ::FormatMessageWin, text, &args);
  va_end(args);
  return result;
}

CTStringFormat::CTStringFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

CTStringFormatMessage::CTStringFormatMessage(const wchar_t* text, ...) {
  va_list args;
  va_start(args, text);
  FormatIntoString(*this, ::FormatMessagePrintf, text, &args);
  va_end(args);
}
