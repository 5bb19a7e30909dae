/*
 * Finds the text or the usage value of a numbered message. A text is asked first of the loader
 * kept in gpfnLoadStringOVM, then of the module's own table, whose entry is decompressed into the
 * caller's buffer; a usage value comes from the table alone. The host drives this through
 * CommandeComposante, which also sets the loader, so until that command has run loads are served
 * by the table.
 */
#include "runtime/accesdllres.h"

#include "runtime/ModuleSymbol.h"

#include <algorithm>
#include <cwchar>

#include "runtime/DataCompressor.h"
#include "runtime/xmalloc.h"

// Null means no loader, and both loader functions then answer 0; the set command with a null
// argument returns to that state.
HostLoadStringFn gpfnLoadStringOVM = nullptr;

namespace {

// Follows the module's common start and end; nothing reads it.
bool gbInitialise = false;

// Room of the host loader's first call.
constexpr int kLoaderFirstCapacity = 256;

// Looks `id` up in the module's own table; 1 with the answer in `request`.
int GetModuleMessage(const _stMyModuleInfo* info, unsigned id, STRessourceModule& request) {
  request = STRessourceModule{id, 0, nullptr, 0, 0, -1};
  if (info == nullptr || info->getRessource == nullptr) return 0;
  return info->getRessource(request);
}

// A copy of `count` characters of `source` and a NUL, from the heap.
wchar_t* CopyText(const wchar_t* source, int count) {
  auto* copy = static_cast<wchar_t*>(XMALLOC_pNew_((static_cast<size_t>(count) + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::wmemcpy(copy, source, static_cast<size_t>(count));
  copy[count] = L'\0';
  return copy;
}

}  // namespace

int DLLRES_bInit(HINSTANCE, int) {
  gbInitialise = true;
  return 1;
}

void DLLRES_Term() { gbInitialise = false; }

// With a capacity of 10, an answer of 4 ends the text at index 4 and returns 4; an answer of 10 or
// 25 puts the NUL at index 9 and returns 9, so a text of exactly 10 loses its last character.
int OVM_nLoadString(unsigned id, wchar_t* buffer, int capacity) {
  if (gpfnLoadStringOVM == nullptr || buffer == nullptr || capacity <= 0) return 0;
  int length = gpfnLoadStringOVM(id, buffer, capacity);
  if (length <= 0) return 0;
  // The loader fills what fits and promises no terminator.
  if (length < capacity) {
    buffer[length] = L'\0';
    return length;
  }
  buffer[capacity - 1] = L'\0';
  return capacity - 1;
}

// Relies on the loader answering the full length even when it does not fit. An answer of 300
// allocates 301 characters and asks again for 300, keeping one for the NUL. The outputs are
// written only on success, and the caller then owns the block.
int __OVM_bLoadString(unsigned id, wchar_t** text, int* length) {
  if (gpfnLoadStringOVM == nullptr) return 0;
  wchar_t first[kLoaderFirstCapacity];
  int full = gpfnLoadStringOVM(id, first, kLoaderFirstCapacity);
  if (full <= 0) return 0;
  wchar_t* copy = nullptr;
  int count = full;
  if (full <= kLoaderFirstCapacity) {
    copy = CopyText(first, full);
  } else {
    auto* room = static_cast<wchar_t*>(XMALLOC_pNew_((static_cast<size_t>(full) + 1) * sizeof(wchar_t)));
    if (room == nullptr) return 0;
    int second = gpfnLoadStringOVM(id, room, full);
    if (second <= 0) {
      XMALLOC_Del_(room);
      return 0;
    }
    // A loader that answers less the second time filled only that much.
    count = std::min(full, second);
    room[count] = L'\0';
    copy = room;
  }
  if (copy == nullptr) return 0;
  *text = copy;
  *length = count;
  return 1;
}

int DLLRES_nLoadString(const _stMyModuleInfo* info, unsigned id, wchar_t* buffer, int capacity) {
  STRessourceModule request;
  if (buffer == nullptr || capacity <= 0) {
    // Without a buffer the table's getRessource still runs, though no text can be returned;
    // DLLRES_bForceInitRessource sends a block that takes this path in a component built like this
    // one.
    GetModuleMessage(info, id, request);
    return 0;
  }
  int length = OVM_nLoadString(id, buffer, capacity);
  if (length > 0) return length;
  if (!GetModuleMessage(info, id, request)) return 0;
  // Goes in as the capacity and comes back as the length of the text.
  int room = capacity;
  switch (CDataCompressor::s_nDeCompress(buffer, &room, request)) {
    case CDataCompressor::RESULT_OK:
      return room;
    case CDataCompressor::RESULT_CUT:
      return capacity - 1;
    default:
      // Decompression may have written part of a text before failing, so the buffer is emptied.
      buffer[0] = L'\0';
      return 0;
  }
}

int DLLRES_nGetUtilisation(const _stMyModuleInfo* info, unsigned id) {
  STRessourceModule request;
  return GetModuleMessage(info, id, request) ? request.usage : -1;
}

int DLLRES_bUtiliseDLLRes() { return 0; }

HINSTANCE ghGetRessourceHandle() { return nullptr; }

void DLLRES_SetFichierOVM(const wchar_t*) {}

void* DLLRES_pLoadResourceModule() { return nullptr; }

// The function is found by its exported name and called without arguments, so it must match that
// signature; the remaining parameters are ignored and the last one is not written.
void* DLLRES_pLoadResource(const _stMyModuleInfo*, HMODULE module, unsigned, const wchar_t*, unsigned*) {
  if (module == nullptr) return nullptr;
  auto entry = reinterpret_cast<void* (*)()>(pModuleSymbol(module, "DLLRES_pLoadResourceModule"));
  return entry != nullptr ? entry() : nullptr;
}

int DLLRES_bForceInitRessource(PFN_COMMANDECOMPOSANTE entry) {
  if (entry == nullptr) return 0;
  STLoadStringBlock block{sizeof(STLoadStringBlock), 0, nullptr, 0, 0};
  entry(kComponentCommandLoadString, reinterpret_cast<intptr_t>(&block));
  // Says only that the entry was called; the block's result is not looked at.
  return 1;
}

namespace {

intptr_t RunComponentCommand(intptr_t command, intptr_t argument) {
  switch (command) {
    case kComponentCommandSetLoadString:
      gpfnLoadStringOVM = reinterpret_cast<HostLoadStringFn>(argument);
      return 1;
    case kComponentCommandLoadString: {
      auto* block = reinterpret_cast<STLoadStringBlock*>(argument);
      // The caller states its block's size, so a shorter one is refused before its other fields
      // are read, while a longer one is accepted.
      if (block == nullptr || block->size < sizeof(STLoadStringBlock)) return 0;
      block->result = DLLRES_nLoadString(&gstMyModuleInfo76, block->id, block->buffer, block->capacity);
      return block->result;
    }
    case kComponentCommandUsage:
      return DLLRES_nGetUtilisation(&gstMyModuleInfo76, static_cast<uint32_t>(argument));
    default:
      return 0;
  }
}

}  // namespace

// A host entry: nothing thrown inside the component reaches the host.
intptr_t CommandeComposante(intptr_t command, intptr_t argument) {
  try {
    return RunComponentCommand(command, argument);
  } catch (...) {
    // The same answer as for an unknown command; a block whose load threw keeps the result it came
    // with.
    return 0;
  }
}
