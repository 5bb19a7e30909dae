// Numbered module messages: looked up through the host's message loader
// first, then in the module's own packed table (the module information
// record's message getter).
#pragma once

#include <cstdarg>
#include <cstdint>

#include <ov/HostServices.h>

#include "runtime/Export.h"
#include "runtime/ModuleInfo.h"
#include "runtime/WinTypes.h"

class CTString;

// The host's entry to the module's messages. Command 2 installs `argument`
// as the host message loader (null removes it) and answers 1; command 3 loads
// a message into the STLoadStringBlock at `argument` (DLLRES_nLoadString of
// this module), writes the result into the block and answers it; command 4
// answers the usage value of message number `argument` (its low 32 bits), -1
// when the module has no such message; any other command answers 0.
extern "C" OV_EXPORT intptr_t CommandeComposante(intptr_t command, intptr_t argument);

// This library offers no separate message module: null.
extern "C" OV_EXPORT void* DLLRES_pLoadResourceModule();

// The host's message loader; null until CommandeComposante command 2. Set at
// start-up, before other threads ask for messages.
extern HostLoadStringFn gpfnLoadStringOVM;

// Start and end of the message layer; follow the module's common start and end.
int DLLRES_bInit(HINSTANCE module, int);
void DLLRES_Term();

// Copies message `id` into `buffer` (at most capacity - 1 characters and a
// NUL), from the host loader when it knows the number, else from the module's
// table. Returns its length, capacity - 1 when it was cut, 0 when the message
// is found nowhere or cannot be unpacked (the buffer then holds no text). A
// null buffer or a capacity below 1 only looks the number up and gives 0.
int DLLRES_nLoadString(const _stMyModuleInfo* info, unsigned id, wchar_t* buffer, int capacity);

// The usage value (0 to 3) of message `id` in the module's table; -1 when absent.
int DLLRES_nGetUtilisation(const _stMyModuleInfo* info, unsigned id);

// Message `id` from the host loader alone, terminated and cut as
// DLLRES_nLoadString does; 0 without a loader or when it does not know the number.
int OVM_nLoadString(unsigned id, wchar_t* buffer, int capacity);

// Message `id` from the host loader alone, whatever its length: on 1, *text
// is a new heap text (XMALLOC_Del_ frees it) and *length its length; on 0
// (no loader, number unknown, no memory) both are left untouched.
int __OVM_bLoadString(unsigned id, wchar_t** text, int* length);

// Message `id` from the host loader alone, whatever its length, into *out;
// 0 (out untouched) without a loader or when it does not know the number.
int OVM_bLoadString(unsigned id, CTString* out);

// Message `id` into *out: from the host loader when it knows the number,
// else from the module's table. 0 (out untouched) when the message is found
// nowhere or cannot be unpacked.
int DLLRES_bLoadString(const _stMyModuleInfo* info, unsigned id, CTString* out);
int __DLLRES_bLoadString(const _stMyModuleInfo* info, unsigned id, CTString* out);

// Formats a message template (a printf format with the Windows rules: %s a
// wide text) with the arguments; the list is copied, not consumed. The first
// form hands back a new heap text in *out (free it with XMALLOC_Del_; null
// when formatting fails); the second puts the text into *out (emptied when
// formatting fails). Both return the length of the text, 0 on failure.
DWORD DLLRES_dwFormatMessage(const wchar_t* format, wchar_t** out, va_list args);
DWORD DLLRES_dwFormatMessage(const wchar_t* format, CTString* out, va_list args);

// Message `id` loaded (DLLRES_bLoadString) and formatted into *out. Returns
// the length of the text, or DLLRES_MESSAGE_NOT_FOUND (out untouched) when
// the message is found nowhere.
inline constexpr DWORD DLLRES_MESSAGE_NOT_FOUND = 0xFFFFFFFFu;
DWORD __DLLRES_dwFormatMessage(const _stMyModuleInfo* info, unsigned id, CTString* out, va_list args);

// Message `id` formatted into *out: 1 when the text has at least one
// character; 0 when the message is found nowhere (out untouched) or formats
// to nothing.
int DLLRES_bFormatMessage(const _stMyModuleInfo* info, unsigned id, CTString* out, ...);
int DLLRES_bFormatMessageList(const _stMyModuleInfo* info, unsigned id, CTString* out, va_list args);

// Message `id` formatted into a new heap text in *out (free it with
// XMALLOC_Del_). Returns its length; 0 with *out null when the message is
// found nowhere or cannot be formatted.
int DLLRES_nFormatMessage(const _stMyModuleInfo* info, unsigned id, wchar_t** out, ...);
int DLLRES_nFormatMessageList(const _stMyModuleInfo* info, unsigned id, wchar_t** out, va_list args);

// A message may hold several forms (singular, plural ...) separated by LF,
// U+00A7, LF. Piece `n` (from 0) of message `id` into *out; 0 (out
// untouched) when the message or the piece is missing.
int __bLoadStringSingulierPluriel(const _stMyModuleInfo* info, int n, unsigned id, CTString* out);
// Piece `n` of message `id` formatted into *out: 1 when the text has at
// least one character; 0 when the message or the piece is missing (out
// untouched) or it formats to nothing.
int DLLRES_bFormatMessageSingulierPluriel(const _stMyModuleInfo* info, int n, unsigned id, CTString* out,
                                          ...);
int DLLRES_bFormatMessageSingulierPlurielList(const _stMyModuleInfo* info, int n, unsigned id, CTString* out,
                                              va_list args);

// No separate message library is used: 0, null, and nothing.
int DLLRES_bUtiliseDLLRes();
HINSTANCE ghGetRessourceHandle();
void DLLRES_SetFichierOVM(const wchar_t* path);

// The answer of the DLLRES_pLoadResourceModule entry of `module`; null when
// the module has none. The other arguments are not used.
void* DLLRES_pLoadResource(const _stMyModuleInfo* info, HMODULE module, unsigned id, const wchar_t* name,
                           unsigned* size);

// A component's CommandeComposante-like entry.
using PFN_COMMANDECOMPOSANTE = intptr_t (*)(intptr_t command, intptr_t argument);

// Has the component's message index built: command 3 with an empty request.
// 1 when an entry was given, else 0.
int DLLRES_bForceInitRessource(PFN_COMMANDECOMPOSANTE entry);
