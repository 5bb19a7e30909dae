// The error object's numbered messages, formatted texts and system texts.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <netdb.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/Tstring.h"
#include "runtime/WinPrintf.h"
#include "runtime/XError.h"
#include "runtime/accesdllres.h"
#include "runtime/xEmulUnicode.h"
#include "runtime/xmalloc.h"

namespace {

// Room of the debug text that stands for a message that cannot be shown.
constexpr size_t kFailureRoom = 128;

// The library's lock-conflict codes, reported with the text of EAGAIN.
constexpr unsigned kLockConflictFirst = 0x80000000u;
constexpr unsigned kLockConflictLast = 0x80000002u;

// The output of a Windows-rule format as a heap text (free frees it); null
// when it cannot be formatted.
wchar_t* PrintfText(const wchar_t* format, va_list args) {
  // A null format gives null, the same answer as a failed format, so callers have one case to
  // handle.
  if (format == nullptr) return nullptr;
  wchar_t* text = nullptr;
  va_list copy;
  // Formatting runs on a copy, which leaves the caller's list unread and for the caller to end.
  va_copy(copy, args);
  int length = vaswprintf(&text, format, copy);
  va_end(copy);
  if (length < 0) {
    // `text` starts as null, so freeing it is harmless when the formatter allocated nothing.
    std::free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

// Returns 1 with the message in `out`, or 0 with a substitute text in `failure`, which must have
// room for kFailureRoom characters. The two failure texts tell a message that was not found from
// one that came out empty.
int CXError::_bFormatModuleMessage(const _stMyModuleInfo* info, unsigned id, va_list args, CTString* out,
                                   wchar_t* failure) {
  DWORD length = __DLLRES_dwFormatMessage(info, id, out, args);
  if (length == DLLRES_MESSAGE_NOT_FOUND) {
    std::swprintf(failure, kFailureRoom, L"##(CXError)-Ressource <%u> non chargée##", id);
    return 0;
  }
  if (length == 0) {
    // errno is read before anything else runs, since the formatting below may change it.
    int lastError = errno;
    std::swprintf(failure, kFailureRoom, L"##(CXError)-Ressource <%u> vide. LastError = <%u>##", id,
                  static_cast<unsigned>(lastError));
    return 0;
  }
  return 1;
}

// Shared body of the user-message methods. `first` chooses the front or the end for both the
// number and the text, which keeps the two lists in the same order.
void CXError::_AddUserMessageList(const _stMyModuleInfo* info, unsigned id, va_list args, int first) {
  InitModInfo(info, 0);
  if (first) {
    // The number is recorded before the message is loaded, so it stays known even when the text
    // cannot be shown.
    m_tabErrorId.Insere(&id, 0);
  } else {
    m_tabErrorId.Ajoute(&id);
  }
  CTString text;
  wchar_t failure[kFailureRoom];
  if (!_bFormatModuleMessage(info, id, args, &text, failure)) {
    // A message that cannot be loaded goes to the debug text, so the user message does not receive
    // the technical substitute.
    AddDebugMessageNoFormat(failure);
  } else if (first) {
    AddUserMessageFirst(text.pszGet());
  } else {
    AddUserMessage(text.pszGet());
  }
}

void CXError::AddUserMessageList(const _stMyModuleInfo* info, unsigned id, va_list args) {
  _AddUserMessageList(info, id, args, 0);
}

void CXError::AddUserMessage(const _stMyModuleInfo* info, unsigned id, ...) {
  va_list args;
  va_start(args, id);
  _AddUserMessageList(info, id, args, 0);
  va_end(args);
}

void CXError::AddUserMessageListFirst(const _stMyModuleInfo* info, unsigned id, va_list args) {
  _AddUserMessageList(info, id, args, 1);
}

void CXError::AddUserMessageFirst(const _stMyModuleInfo* info, unsigned id, ...) {
  va_list args;
  va_start(args, id);
  _AddUserMessageList(info, id, args, 1);
  va_end(args);
}

void CXError::AddDebugMessageList(const _stMyModuleInfo* info, unsigned id, va_list args) {
  CTString text;
  wchar_t failure[kFailureRoom];
  // Unlike user messages, debug messages leave no number in m_tabErrorId, and the failure text
  // simply takes the message's place.
  AddDebugMessageNoFormat(_bFormatModuleMessage(info, id, args, &text, failure) ? text.pszGet() : failure);
}

void CXError::AddDebugMessage(const _stMyModuleInfo* info, unsigned id, ...) {
  // The number 0xFFFFFFFF stands for "no message": nothing is added, not even a failure text.
  if (id == 0xFFFFFFFFu) return;
  va_list args;
  va_start(args, id);
  AddDebugMessageList(info, id, args);
  va_end(args);
}

void CXError::SetSystemErrorMessage(const _stMyModuleInfo* info, unsigned id, ...) {
  CTString text;
  wchar_t failure[kFailureRoom];
  va_list args;
  va_start(args, id);
  int formatted = _bFormatModuleMessage(info, id, args, &text, failure);
  va_end(args);
  // The message is stored with system code 0. A message that cannot be loaded is replaced by its
  // failure text, so the system message still shows which number was asked for.
  SetSystemErrorMessage(0, formatted ? text.pszGet() : failure);
}

void CXError::AddDebugMessagePrintf(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  wchar_t* text = PrintfText(format, args);
  va_end(args);
  AddDebugMessageNoFormat(text);
  // The text comes from vaswprintf and must go back through free, not through the XMALLOC
  // functions used further down.
  std::free(text);
}

void CXError::_SetSystemErrorPrintf(unsigned code, const wchar_t* format, va_list args) {
  wchar_t* text = PrintfText(format, args);
  // A format that fails still records the code, with an empty message.
  SetSystemErrorMessage(code, text != nullptr ? text : L"");
  std::free(text);
}

void CXError::SetSystemErrorMessagePrintf(unsigned code, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  _SetSystemErrorPrintf(code, format, args);
  va_end(args);
}

void CXError::SetSystemErrorMessagePrintf(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  _SetSystemErrorPrintf(0, format, args);
  va_end(args);
}

void CXError::_SetSystemErrorUtf8(unsigned code, const char* text) {
  // A null text counts as empty, and the code is recorded all the same.
  size_t bytes = text != nullptr ? std::strlen(text) : 0;
  // A byte decodes into one character at most.
  auto* wide = static_cast<wchar_t*>(XMALLOC_pNew_((bytes + 1) * sizeof(wchar_t)));
  if (wide == nullptr) {
    // Without memory for the conversion the message is lost but the code is kept.
    SetSystemErrorMessage(code, L"");
    return;
  }
  // The result counts characters, not bytes: "é" is 2 bytes, gets room for 3 characters and
  // converts to 1, so the terminator goes to wide[1].
  int count = bytes > 0 ? nUTF8ToWide(wide, static_cast<int>(bytes), text, static_cast<int>(bytes)) : 0;
  wide[count] = L'\0';
  SetSystemErrorMessage(code, wide);
  XMALLOC_Del_(wide);
}

void CXError::SetSystemErrorMessageA(const char* text) { _SetSystemErrorUtf8(0, text); }

// `code` is what gets recorded and `errorNumber` only picks the text, so the two may differ:
// 0x80000001 is stored as it stands with the text of EAGAIN.
void CXError::_SetSystemErrorText(unsigned code, int errorNumber) {
  char buffer[256];
#ifdef _WIN32
  if (strerror_s(buffer, sizeof(buffer), errorNumber) != 0) buffer[0] = '\0';
  _SetSystemErrorUtf8(code, buffer);
#else
  // The GNU form, which answers a text that may not be the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof(buffer));
  _SetSystemErrorUtf8(code, text);
#endif
}

#ifdef _WIN32
// The Windows builds' system errors are the system's error codes, with the
// system's texts.
void CXError::__SetSystemError(unsigned code) {
  if (code == 0) {
    // Code 0 passes a null text instead of looking up a message for "no error".
    SetSystemErrorMessage(0u, static_cast<const wchar_t*>(nullptr));
    return;
  }
  // Caught before the system lookup, because these codes belong to the library and not to the
  // system's message table.
  if (code >= kLockConflictFirst && code <= kLockConflictLast) {
    _SetSystemErrorText(code, EAGAIN);
    return;
  }
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of &text. IGNORE_INSERTS is needed because no insert arguments are
  // supplied; placeholders such as %1 stay in the text.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  SetSystemErrorMessage(code, n != 0 ? text : nullptr);
  // The buffer belongs to the system's local heap, so LocalFree has to release it, after the
  // message has been handed over.
  if (text != nullptr) LocalFree(text);
}
#else
void CXError::__SetSystemError(unsigned code) {
  // Saved first, before another call can change errno. Here the text describes errno and not
  // `code`: code 5 with errno ENOENT is recorded as 5 with the text of ENOENT.
  int errorNumber = errno;
  if (code == 0) {
    SetSystemErrorMessage(0u, static_cast<const wchar_t*>(nullptr));
    return;
  }
  if (code >= kLockConflictFirst && code <= kLockConflictLast) errorNumber = EAGAIN;
  _SetSystemErrorText(code, errorNumber);
}
#endif

// The extra arguments are accepted but not read; the text depends on the code, and off Windows on
// errno.
void CXError::SetSystemErrorParam(unsigned code, ...) { __SetSystemError(code); }

#ifdef _WIN32
// The name service's failures are socket errors on Windows, with the
// system's texts.
void CXError::SetSystemErrorForGetHostBy(unsigned code) {
  wchar_t* text = nullptr;
  // The text comes from the last socket error while `code` is merely recorded, so no other socket
  // call should come between the failure and this one.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(WSAGetLastError()), 0,
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  SetSystemErrorMessage(code, n != 0 ? text : nullptr);
  if (text != nullptr) LocalFree(text);
}
#else
// The text comes from h_errno, which the resolver sets apart from errno; `code` does not influence
// it.
void CXError::SetSystemErrorForGetHostBy(unsigned code) { _SetSystemErrorUtf8(code, hstrerror(h_errno)); }
#endif
