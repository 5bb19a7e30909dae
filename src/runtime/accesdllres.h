// Numbered module messages: looked up through the host's message loader
// first, then in the module's own packed table.
#pragma once

#include "runtime/ModuleInfo.h"
#include "runtime/WinTypes.h"

// Start and end of the message layer; follow the module's common start and end.
int DLLRES_bInit(HINSTANCE module, int);
void DLLRES_Term();

// Copies message `id` into `buffer` (at most capacity - 1 characters and a
// NUL). Returns its length, capacity - 1 when it was cut, 0 when the message
// is found nowhere.
int DLLRES_nLoadString(const _stMyModuleInfo* info, unsigned id, wchar_t* buffer, int capacity);
