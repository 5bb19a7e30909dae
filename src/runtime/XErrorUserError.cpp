// User errors of a module, raised by number through its error-definition
// table.
#include <cerrno>
#include <cwchar>
#include <iterator>

#include "runtime/XError.h"
#include "runtime/XErrorModule76.h"

namespace {

constexpr unsigned kMessageNoMemory = 25193;

const STErrorDefinition* FindDefinition(const _stMyModuleInfo* info, unsigned id) {
  // A null module or one without a table is treated like an unknown number. The search is linear,
  // and with duplicate numbers the first row wins.
  if (info == nullptr || info->errorDefinitions == nullptr) return nullptr;
  for (uint64_t i = 0; i < info->errorDefinitionCount; ++i) {
    if (info->errorDefinitions[i].errorId == id) return &info->errorDefinitions[i];
  }
  return nullptr;
}

}  // namespace

// Shared body of the Change and Set methods. A non-null `args` formats the row's message;
// otherwise `text` is used as given. Nothing is cleared here, so Change keeps what the error
// already holds, while the Set methods call RAZ first.
void CXError::_ChangeUserError(const _stMyModuleInfo* info, unsigned id, va_list* args, const wchar_t* text) {
  InitModInfo(info, 1);
  const STErrorDefinition* row = FindDefinition(info, id);
  if (row == nullptr) {
    // An unknown number still leaves a reportable error: the level is raised and the debug text
    // names the number, but the user code and the detail id keep their old values.
    SetErrorLevel(XEL_ERROR);
    AddDebugMessagePrintf(
        L"##(CXError)-Pas de definition d'erreur dans gstErrorDef pour l'identifiant <%u>##", id);
    return;
  }
  m_nUserErrorCode = id;
  // The message comes before detail and level, so that a message that
  // cannot be loaded still leaves a complete error.
  if (args != nullptr) {
    AddUserMessageListFirst(info, row->messageId, *args);
  } else {
    AddUserMessageFirst(text);
  }
  m_nDetailId = row->detailId;
  SetErrorLevel(static_cast<eERRORLEVEL>(row->level));
}

void CXError::ChangeUserErrorList(const _stMyModuleInfo* info, unsigned id, va_list args) {
  va_list copy;
  // On some platforms va_list is an array type, so a va_list parameter is really a pointer and its
  // address is no va_list*. The local copy has the true type and can be passed by address.
  va_copy(copy, args);
  _ChangeUserError(info, id, &copy, nullptr);
  va_end(copy);
}

void CXError::ChangeUserError(const _stMyModuleInfo* info, unsigned id, ...) {
  va_list args;
  va_start(args, id);
  _ChangeUserError(info, id, &args, nullptr);
  va_end(args);
}

void CXError::SetUserErrorList(const _stMyModuleInfo* info, unsigned id, va_list args) {
  RAZ();
  ChangeUserErrorList(info, id, args);
}

void CXError::SetUserError(const _stMyModuleInfo* info, unsigned id, ...) {
  RAZ();
  va_list args;
  va_start(args, id);
  _ChangeUserError(info, id, &args, nullptr);
  va_end(args);
}

void CXError::ChangeUserErrorMessage(const _stMyModuleInfo* info, unsigned id, const wchar_t* text) {
  _ChangeUserError(info, id, nullptr, text);
}

void CXError::SetUserErrorMessage(const _stMyModuleInfo* info, unsigned id, const wchar_t* text) {
  RAZ();
  _ChangeUserError(info, id, nullptr, text);
}

void CXError::SetUserErrorIE(int classNumber, int siteNumber, const _stMyModuleInfo* info, unsigned id, ...) {
  RAZ();
  va_list args;
  va_start(args, id);
  _ChangeUserError(info, id, &args, nullptr);
  va_end(args);
  // Added last, because the RAZ at the start would otherwise discard it.
  _CXErrorModule76::g_AddDebugInfo(this, classNumber, siteNumber);
}

unsigned CXError::nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* info, unsigned id) {
  const STErrorDefinition* row = FindDefinition(info, id);
  // 0 means that the module has no definition for `id`.
  return row != nullptr ? row->messageId : 0;
}

// Maps a kind to a user error of `info`. Kind 0 clears the error, and a kind not listed leaves it
// untouched.
void CXError::SetAnyError(const _stMyModuleInfo* info, int kind, int a, int b) {
  switch (kind) {
    case 0:
      RAZ();
      return;
    case 1:
      SetUserError(info, 65, a, b);
      return;
    case 100:
      // This kind ignores `info`, `a` and `b`; its message comes from this library's own module.
      SetErrorNoMemory();
      return;
    case 101:
      SetUserError(info, 61, a, b);
      return;
    case 105:
      SetUserError(info, 60, a, b);
      return;
    case 107:
      SetUserError(info, 63, a, b);
      return;
    case 104:
    case 106: {
      // Sixteen characters hold any 32-bit number: -2147483648 takes 11 and a terminator.
      wchar_t first[16];
      wchar_t second[16];
      std::swprintf(first, std::size(first), L"%d", a);
      std::swprintf(second, std::size(second), L"%d", b);
      // Errors 66 and 64 receive their numbers as texts, unlike the integer arguments of the other
      // kinds. Passing the integers directly would make the formatter treat them as pointers.
      SetUserError(info, kind == 104 ? 66u : 64u, first, second);
      return;
    }
    default:
      return;
  }
}

void CXError::SetErrorNoMemory() {
  RAZ();
  // The message is loaded directly by number, without a definition row, so the level must be set
  // explicitly below.
  AddUserMessageFirst(&gstMyModuleInfo76, kMessageNoMemory);
  _SetSystemErrorText(ENOMEM, ENOMEM);
  // An error all the same: callers test the level to know that one happened.
  SetErrorLevel(XEL_ERROR);
}
