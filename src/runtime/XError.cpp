/*
 * Gathers an error's level, codes, heap-held texts, typed information items and nested sub-errors
 * in one object. The text setters go through slot helpers, which own one heap buffer per slot; a
 * message added to a filled slot is joined to it with a line break. Copy duplicates another error,
 * while LightCopy moves the content out of its source. Both compare module numbers, so a
 * constructor sets the module number before it copies. RAZ clears the content but keeps the module
 * number, and __RAZALL, which the destructor runs, clears that too.
 */
#include "runtime/XError.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "runtime/XErrorInfoTypes.h"
#include "runtime/xmalloc.h"

namespace {

constexpr wchar_t kLineBreak[] = L"\r\n";
constexpr size_t kLineBreakLength = 2;

size_t TextLength(const wchar_t* text) { return text != nullptr ? std::wcslen(text) : 0; }

// The length leaves out the terminator, for which one more character is reserved; the text comes
// back uninitialised.
wchar_t* NewText(size_t length) {
  return static_cast<wchar_t*>(XMALLOC_pNew_((length + 1) * sizeof(wchar_t)));
}

wchar_t* ResizeText(wchar_t* text, size_t length) {
  return static_cast<wchar_t*>(XMALLOC_pResize_(text, (length + 1) * sizeof(wchar_t)));
}

// True when `text` points into the buffer `owner` (terminator included), so
// that resizing the owner would leave it dangling.
bool Inside(const wchar_t* owner, const wchar_t* text) {
  if (owner == nullptr || text == nullptr) return false;
  // The addresses are compared as integers, because ordering pointers into unrelated buffers is
  // unspecified. For an owner of 3 characters, 4 positions count as inside: the terminator is one
  // of them.
  auto begin = reinterpret_cast<uintptr_t>(owner);
  auto end = reinterpret_cast<uintptr_t>(owner + std::wcslen(owner) + 1);
  auto at = reinterpret_cast<uintptr_t>(text);
  return at >= begin && at < end;
}

// A heap copy of a text that lies in a buffer about to change; freed with
// the holder.
class CStableText {
 public:
  // A text outside the owner is only borrowed, so it must outlive this object; one inside is
  // copied, and a failed copy leaves the pointer null.
  CStableText(const wchar_t* owner, const wchar_t* text) : m_pszText(text) {
    if (!Inside(owner, text)) return;
    size_t length = std::wcslen(text);
    m_pszCopy = NewText(length);
    if (m_pszCopy != nullptr) std::wmemcpy(m_pszCopy, text, length + 1);
    m_pszText = m_pszCopy;
  }
  ~CStableText() { XMALLOC_Del_(m_pszCopy); }
  CStableText(const CStableText&) = delete;
  CStableText& operator=(const CStableText&) = delete;

  // Null only when the copy could not be made.
  const wchar_t* pszGet() const { return m_pszText; }

 private:
  const wchar_t* m_pszText;
  wchar_t* m_pszCopy = nullptr;
};

}  // namespace

// ---- Construction ----------------------------------------------------------

void CXError::_Init(unsigned moduleNumber) { m_nModuleNumber = moduleNumber; }

// A null module description gives module number 0, here and in the other constructors.
CXError::CXError(const _stMyModuleInfo* info) { _Init(info != nullptr ? info->moduleNumber : 0); }

CXError::CXError(const _stMyModuleInfo* info, unsigned id, ...) {
  _Init(info != nullptr ? info->moduleNumber : 0);
  va_list args;
  va_start(args, id);
  SetUserErrorList(info, id, args);
  va_end(args);
}

CXError::CXError(const _stMyModuleInfo* info, unsigned id, va_list args) {
  _Init(info != nullptr ? info->moduleNumber : 0);
  SetUserErrorList(info, id, args);
}

CXError::CXError(const _stMyModuleInfo* info, const wchar_t* debug, unsigned id, ...) {
  _Init(info != nullptr ? info->moduleNumber : 0);
  va_list args;
  va_start(args, id);
  SetUserErrorList(info, id, args);
  va_end(args);
  AddDebugMessageNoFormat(debug);
}

// The argument list stays the caller's to end. A null or empty debug text adds nothing.
CXError::CXError(const _stMyModuleInfo* info, const wchar_t* debug, unsigned id, va_list args) {
  _Init(info != nullptr ? info->moduleNumber : 0);
  SetUserErrorList(info, id, args);
  AddDebugMessageNoFormat(debug);
}

CXError::CXError(const _stMyModuleInfo* info, CXError* source, int light)
    : CXError(info != nullptr ? info->moduleNumber : 0, source, light) {}

CXError::CXError(const _stMyModuleInfo* info, CXError& source, int light) : CXError(info, &source, light) {}

// A nonzero `light` empties the source into this error; zero leaves the source as it is. The
// module number comes first because both ways compare it with the source's when they meet a data
// access object.
CXError::CXError(unsigned moduleNumber, CXError* source, int light) : COVUnknown() {
  _Init(moduleNumber);
  if (light) {
    LightCopy(source);
  } else {
    Copy(source);
  }
}

CXError::CXError(const _stMyModuleInfo* info, const CXError& source) : COVUnknown() {
  _Init(info != nullptr ? info->moduleNumber : 0);
  Copy(source);
}

// The copy gets module number 0, not the source's, so a data access object held by a source of
// another module number is not taken over.
CXError::CXError(const CXError& source) : COVUnknown(source) {
  _Init(0);
  Copy(source);
}

CXError::~CXError() { __RAZALL(); }

// ---- Text slots --------------------------------------------------------------

wchar_t* CXError::__vpszAllocString(wchar_t** slot, const wchar_t* text) {
  // A null text is stored as an empty string, not as a null slot. The slot's old buffer is not
  // freed here, so the slot must hold nothing on entry.
  size_t length = TextLength(text);
  wchar_t* copy = NewText(length);
  if (copy != nullptr) {
    if (length > 0) std::wmemcpy(copy, text, length);
    copy[length] = L'\0';
  }
  *slot = copy;
  return copy;
}

// Replaces the slot's text. On failure null is returned and the old text stays; a null text stores
// an empty string.
wchar_t* CXError::__vpszReallocString(wchar_t** slot, const wchar_t* text) {
  if (text != nullptr && text == *slot) return *slot;
  // A fresh buffer, so that a text lying inside the old one is read before
  // the old one goes.
  size_t length = TextLength(text);
  wchar_t* copy = NewText(length);
  if (copy == nullptr) return nullptr;
  if (length > 0) std::wmemcpy(copy, text, length);
  copy[length] = L'\0';
  XMALLOC_Del_(*slot);
  *slot = copy;
  return copy;
}

// Resizes the slot for `length` characters and keeps its content. The caller writes the new
// characters and the terminator; only a slot that was null is terminated here.
wchar_t* CXError::__vpszReallocString(wchar_t** slot, unsigned long length) {
  wchar_t* resized = ResizeText(*slot, length);
  if (resized == nullptr) return nullptr;
  if (*slot == nullptr) resized[0] = L'\0';
  *slot = resized;
  return resized;
}

wchar_t* CXError::__vpszConcatString(wchar_t** slot, const wchar_t* text) {
  if (*slot == nullptr) return __vpszAllocString(slot, text);
  size_t oldLength = std::wcslen(*slot);
  size_t length = TextLength(text);
  // The text may be part of the slot's own buffer, which may move.
  bool inside = Inside(*slot, text);
  size_t offset = inside ? static_cast<size_t>(text - *slot) : 0;
  // The offset was taken beforehand because the old address may be gone after this call. With the
  // slot "abc" and a text at its second character, offset 1 and length 2 give "abcbc".
  wchar_t* resized = ResizeText(*slot, oldLength + length);
  if (resized == nullptr) return nullptr;
  *slot = resized;
  if (length > 0) std::wmemmove(resized + oldLength, inside ? resized + offset : text, length);
  resized[oldLength + length] = L'\0';
  return resized;
}

void CXError::__vDeleteString(wchar_t** slot) {
  XMALLOC_Del_(*slot);
  *slot = nullptr;
}

// Adds a text below the existing one: "a" and then "b" give "a\r\nb". The first text of an empty
// slot gets no line break, and a null text counts as empty.
void CXError::_Append(wchar_t** slot, const wchar_t* text) {
  // The line break is joined first and may move the buffer, so a text lying inside it needs its
  // own copy.
  CStableText stable(*slot, text);
  if (text != nullptr && stable.pszGet() == nullptr) return;
  if (*slot == nullptr) {
    __vpszAllocString(slot, stable.pszGet());
    return;
  }
  if (__vpszConcatString(slot, kLineBreak) == nullptr) return;
  __vpszConcatString(slot, stable.pszGet());
}

// Puts a text above the existing one, with a line break between them.
void CXError::__AddFirst(wchar_t** slot, const wchar_t* text) {
  CStableText stable(*slot, text);
  if (text != nullptr && stable.pszGet() == nullptr) return;
  if (*slot == nullptr) {
    __vpszAllocString(slot, stable.pszGet());
    return;
  }
  size_t oldLength = std::wcslen(*slot);
  size_t length = TextLength(stable.pszGet());
  // The cast selects the overload that resizes and keeps the content, not the one that replaces
  // the text.
  if (__vpszReallocString(slot, static_cast<unsigned long>(oldLength + kLineBreakLength + length)) ==
      nullptr) {
    return;
  }
  wchar_t* buffer = *slot;
  // The old text moves with its terminator, and the ranges may overlap. Putting "xy" before "abc"
  // resizes to 7 characters, moves 4 of them to index 4, then fills indexes 0 to 3 with "xy\r\n".
  std::wmemmove(buffer + length + kLineBreakLength, buffer, oldLength + 1);
  if (length > 0) std::wmemcpy(buffer, stable.pszGet(), length);
  std::wmemcpy(buffer + length, kLineBreak, kLineBreakLength);
}

// ---- Texts and codes ------------------------------------------------------------

void CXError::AddUserMessage(const wchar_t* text) { _Append(&m_pszUserMessage, text); }

void CXError::AddUserMessageNoFormat(const wchar_t* text) {
  // Without this test an empty text would still add a line break.
  if (text == nullptr || text[0] == L'\0') return;
  _Append(&m_pszUserMessage, text);
}

void CXError::AddUserMessageFirst(const wchar_t* text) { __AddFirst(&m_pszUserMessage, text); }

void CXError::AddDebugMessageNoFormat(const wchar_t* text) {
  if (text == nullptr || text[0] == L'\0') return;
  _Append(&m_pszDebugMessage, text);
}

void CXError::AddDebugMessageFirst(const wchar_t* text) {
  if (text == nullptr || text[0] == L'\0') return;
  __AddFirst(&m_pszDebugMessage, text);
}

void CXError::SetSystemErrorMessage(const wchar_t* text) { SetSystemErrorMessage(0, text); }

void CXError::SetSystemErrorMessage(unsigned code, const wchar_t* text) {
  m_dwSystemErrorCode = code;
  // A null text removes the system message here, whereas SetSystemError stores an empty one for
  // it.
  if (text == nullptr) {
    __vDeleteString(&m_pszSystemMessage);
  } else {
    __vpszReallocString(&m_pszSystemMessage, text);
  }
}

void CXError::SetSystemError(unsigned code, const wchar_t* text) {
  m_dwSystemErrorCode = code;
  __vpszReallocString(&m_pszSystemMessage, text);
}

void CXError::SetFunctionName(const wchar_t* name, unsigned char syntax) {
  // The syntax changes only together with the name, so the two stay a pair when memory runs out.
  if (__vpszReallocString(&m_pszFunctionName, name) != nullptr) m_byFunctionSyntax = syntax;
}

void CXError::SetVMContext(const wchar_t* caption, const wchar_t* object, unsigned fileType, unsigned idCode,
                           unsigned short line, unsigned short thread) {
  wchar_t* storedCaption = __vpszReallocString(&m_pszTraitmentCaption, caption);
  wchar_t* storedObject = __vpszReallocString(&m_pszObjectName, object);
  // The line, thread and items are updated only when both texts could be stored.
  if (storedCaption == nullptr || storedObject == nullptr) return;
  m_wTraitmentLine = line;
  m_wTraitmentThread = thread;
  AddInfo(EIT_TYPE_OVFILE, &fileType);
  AddInfo(EIT_IDCODE, &idCode);
}

void CXError::SetVMContext_OBSOLETE(const wchar_t* caption, unsigned short line, unsigned short thread) {
  if (__vpszReallocString(&m_pszTraitmentCaption, caption) == nullptr) return;
  m_wTraitmentLine = line;
  m_wTraitmentThread = thread;
}

void CXError::SetVMContext_OBSOLETE(const wchar_t* object) { __vpszReallocString(&m_pszObjectName, object); }

void CXError::InitModName(const wchar_t* name) { __vpszReallocString(&m_pszModName, name); }

void CXError::InitModVersion(const wchar_t* version) { __vpszReallocString(&m_pszModVersion, version); }

void CXError::InitModInfo(const _stMyModuleInfo* info, int force) {
  if (info == nullptr) return;
  // Without `force` a module name that is already there wins, and the version is then left alone
  // as well.
  if (!force && m_pszModName != nullptr) return;
  InitModName(info->moduleFileName);
  InitModVersion(info->moduleVersion);
}

// Going from an error level to XEL_NOERROR clears the whole content, not just the level. When the
// level is already XEL_NOERROR nothing happens, so texts held at that level stay.
void CXError::SetErrorLevel(eERRORLEVEL level) {
  if (level == m_eLevel) return;
  if (level == XEL_NOERROR) {
    RAZ();
    return;
  }
  m_eLevel = level;
}

// ---- Information items ----------------------------------------------------------

int CXError::__bGetInfoIndice(eERRORINFOTYPE type, int* index) const {
  // The first match is enough, since AddInfo replaces an item whose type is already listed.
  const _stERRORINFO* items = m_tabInfo.pGetTableau();
  for (int i = 0; i < m_tabInfo.nGetNbElement(); ++i) {
    if (items[i].eType == type) {
      if (index != nullptr) *index = i;
      return 1;
    }
  }
  return 0;
}

int CXError::bHasInfo(eERRORINFOTYPE type) const { return __bGetInfoIndice(type, nullptr); }

// Gives back what the item owns: a text is freed and a reference released, while an EIT_POINTER
// value is merely forgotten because the list never owned it.
void CXError::__FreeInfoStructureMembers(_stERRORINFO* item) {
  if (XErrorInfo_bIsText(item->eType)) {
    __vDeleteString(&item->pszValue);
  } else if (item->eType == EIT_DATAACCESS) {
    if (item->pValue != nullptr) static_cast<COVUnknown*>(item->pValue)->dwRelease();
    item->pValue = nullptr;
  } else if (XErrorInfo_bIsForeignObject(item->eType)) {
    if (item->pValue != nullptr) static_cast<IXErrorForeignObject*>(item->pValue)->Release();
    item->pValue = nullptr;
  } else if (item->eType == EIT_POINTER) {
    item->pValue = nullptr;
  }
}

void CXError::__FreeInfo() {
  // Each item leaves the list before its object is released, so whatever
  // the release sets off finds the list consistent.
  while (m_tabInfo.nGetNbElement() > 0) {
    int last = m_tabInfo.nGetNbElement() - 1;
    _stERRORINFO item = m_tabInfo.pGetTableau()[last];
    // The item was copied out above, so its pointer survives the removal and can still be
    // released.
    m_tabInfo.SupprimeDernier(1);
    __FreeInfoStructureMembers(&item);
  }
  m_tabInfo.Compacter();
}

// Stores one item per type, replacing an earlier one. `value` is the address of the number for the
// 32-bit and 64-bit types, and the object, text or pointer itself for the others. Texts are copied
// and objects get a reference of the list's own.
void CXError::AddInfo(eERRORINFOTYPE type, const void* value) {
  if (value == nullptr || XErrorInfo_bNeverStored(type)) return;
  int index = -1;
  bool exists = __bGetInfoIndice(type, &index) != 0;

  _stERRORINFO item{};
  item.eType = type;
  if (XErrorInfo_bIs64Bit(type)) {
    std::memcpy(&item.llValue, value, sizeof(int64_t));
  } else if (XErrorInfo_bIs32Bit(type)) {
    std::memcpy(&item.dwValue, value, sizeof(uint32_t));
  } else if (type == EIT_DATAACCESS) {
    auto* object = static_cast<COVUnknown*>(const_cast<void*>(value));
    _stERRORINFO* held = exists ? m_tabInfo.pGetAt(index) : nullptr;
    // The list already holds its reference to this object; another AddRef would never be released.
    if (held != nullptr && held->pValue == object) return;
    object->AddRef();
    if (held != nullptr) {
      auto* previous = static_cast<COVUnknown*>(held->pValue);
      // The new object is in place before the old one is released, so whatever that release sets
      // off finds a valid item.
      held->pValue = object;
      if (previous != nullptr) previous->dwRelease();
      return;
    }
    item.pValue = object;
  } else if (XErrorInfo_bIsForeignObject(type)) {
    auto* object = static_cast<IXErrorForeignObject*>(const_cast<void*>(value));
    // The reference is taken even when the same object is already held; releasing the previous
    // item below evens the count out.
    object->AddRef();
    item.pValue = object;
  } else if (type == EIT_POINTER) {
    item.pValue = const_cast<void*>(value);
  } else {
    // The copy is made before the old text goes, which may be the same text.
    if (__vpszAllocString(&item.pszValue, static_cast<const wchar_t*>(value)) == nullptr && !exists) return;
  }

  if (exists) {
    _stERRORINFO* held = m_tabInfo.pGetAt(index);
    // The old item is saved and overwritten before it is freed, so the list never shows a freed
    // pointer.
    _stERRORINFO previous = *held;
    *held = item;
    __FreeInfoStructureMembers(&previous);
    return;
  }
  // An item that the list did not take gives back its copy or reference at once.
  if (!m_tabInfo.Ajoute(&item)) __FreeInfoStructureMembers(&item);
}

// The index is not checked: it must be below the number of items. What `*out` means depends on the
// type: a 64-bit value is written to the memory it already points to, a 32-bit value replaces the
// pointer itself, and other types yield the stored pointer without a new reference.
void CXError::GetInfo(unsigned index, eERRORINFOTYPE* type, const void** out) const {
  const _stERRORINFO& item = m_tabInfo.pGetTableau()[index];
  if (XErrorInfo_bNeverStored(item.eType)) {
    *type = EIT_NONE;
    return;
  }
  *type = item.eType;
  if (out == nullptr) return;
  if (XErrorInfo_bIs64Bit(item.eType)) {
    // The caller chooses the destination beforehand; with a null one the value is not delivered.
    if (*out != nullptr) std::memcpy(const_cast<void*>(*out), &item.llValue, sizeof(int64_t));
  } else if (XErrorInfo_bIs32Bit(item.eType)) {
    *out = reinterpret_cast<const void*>(static_cast<uintptr_t>(item.dwValue));
  } else {
    *out = item.pValue;
  }
}

// Returns 0 and leaves `*out` untouched when no item has this type, so callers preset it.
int CXError::bGetInfo(eERRORINFOTYPE type, const void** out) const {
  int index = -1;
  if (!__bGetInfoIndice(type, &index)) return 0;
  eERRORINFOTYPE found = EIT_NONE;
  GetInfo(static_cast<unsigned>(index), &found, out);
  return 1;
}

void CXError::DeleteInfo(eERRORINFOTYPE type) {
  int index = -1;
  if (!__bGetInfoIndice(type, &index)) return;
  _stERRORINFO item = m_tabInfo.pGetTableau()[index];
  // Removed first and freed second, in the same order as __FreeInfo.
  m_tabInfo.Supprime(index, 1);
  __FreeInfoStructureMembers(&item);
}

DWORD CXError::dwGetIdCode() const {
  const void* value = nullptr;
  // 0xFFFFFFFF stands for "no such item", so a stored 0 can be told from a missing one.
  if (!bGetInfo(EIT_IDCODE, &value)) return 0xFFFFFFFFu;
  // GetInfo carries a 32-bit number in the pointer's own bits: a stored 7 arrives as the address
  // 7, and is cast back, not dereferenced.
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(value));
}

DWORD CXError::dwGetTypeOVFile() const {
  const void* value = nullptr;
  if (!bGetInfo(EIT_TYPE_OVFILE, &value)) return 0;
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(value));
}

int CXError::__bGetXInfo(int mask) const {
  const void* value = nullptr;
  if (!bGetInfo(EIT_XINFO, &value)) return 0;
  // One common bit is enough: a word of 4 with mask 6 gives 1.
  return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)) & static_cast<uint32_t>(mask)) != 0;
}

void CXError::__SetXInfo(int bits, int set) {
  const void* value = nullptr;
  // The result is ignored on purpose: a missing item leaves the null pointer, which reads as a
  // word of 0.
  bGetInfo(EIT_XINFO, &value);
  auto word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  if (set) {
    word |= static_cast<uint32_t>(bits);
  } else {
    // Only the given bits change: clearing 4 in a word of 5 leaves 1.
    word &= ~static_cast<uint32_t>(bits);
  }
  AddInfo(EIT_XINFO, &word);
}

// ---- Sub-errors -------------------------------------------------------------------

void CXError::__AddSubError(CXError* error, int light, int noUserMessage) {
  if (error == nullptr) return;
  // The list is created with the first sub-error, so a null list means that there are none.
  if (m_ptabSubError == nullptr) {
    m_ptabSubError = new (std::nothrow) CTTableau<CXError*>(10, 30);
    if (m_ptabSubError == nullptr) return;
  }
  // The sub-error is held as an object of its own, under this error's module number. With `light`
  // the given error is emptied into it.
  auto* copy = new (std::nothrow) CXError(m_nModuleNumber, error, light);
  if (copy == nullptr) return;
  if (!m_ptabSubError->Ajoute(&copy)) {
    delete copy;
    return;
  }
  // Only the first sub-error passes its user message up to this error; later ones keep theirs to
  // themselves.
  if (!noUserMessage && m_ptabSubError->nGetNbElement() == 1) AddUserMessage(copy->pszGetUserMessage());
}

void CXError::__DeleteAllSubError() {
  if (m_ptabSubError == nullptr) return;
  CTTableau<CXError*>* list = m_ptabSubError;
  // The list is detached before its errors are deleted, so nothing reaches a half-deleted list
  // through this object.
  m_ptabSubError = nullptr;
  for (int i = 0; i < list->nGetNbElement(); ++i) delete list->pGetTableau()[i];
  delete list;
}

CXError* CXError::pclGetSubError(int i) const {
  if (m_ptabSubError == nullptr || i < 0 || i >= m_ptabSubError->nGetNbElement()) return nullptr;
  return m_ptabSubError->pGetTableau()[i];
}

int CXError::nGetNbSubError() const {
  return m_ptabSubError != nullptr ? m_ptabSubError->nGetNbElement() : 0;
}

// ---- Copies and resets ------------------------------------------------------------

void CXError::Copy(const CXError* source) {
  if (source == nullptr || source == this) return;
  __Copy(source);
}

// The module number is not copied: this error keeps its own.
void CXError::__Copy(const CXError* source) {
  m_eLevel = source->m_eLevel;
  m_nUserErrorCode = source->m_nUserErrorCode;
  m_nUserErrorCode55 = source->m_nUserErrorCode55;

  struct TextPair {
    wchar_t** target;
    const wchar_t* source;
  };
  // A new text field has to be added here, to both arrays of LightCopy, and to the test and the
  // array of RAZ.
  const TextPair texts[] = {
      {&m_pszUserMessage, source->m_pszUserMessage},
      {&m_pszModName, source->m_pszModName},
      {&m_pszModVersion, source->m_pszModVersion},
      {&m_pszDebugMessage, source->m_pszDebugMessage},
      {&m_pszFunctionName, source->m_pszFunctionName},
      {&m_pszSystemMessage, source->m_pszSystemMessage},
      {&m_pszTraitmentCaption, source->m_pszTraitmentCaption},
      {&m_pszObjectName, source->m_pszObjectName},
  };
  for (const TextPair& text : texts) {
    // A null text is deleted rather than copied, since __vpszReallocString would turn it into an
    // empty one.
    if (text.source == nullptr) {
      __vDeleteString(text.target);
    } else {
      __vpszReallocString(text.target, text.source);
    }
  }
  m_dwSystemErrorCode = source->m_dwSystemErrorCode;
  m_nDetailId = source->m_nDetailId;
  m_byFunctionSyntax = source->m_byFunctionSyntax;
  m_wTraitmentLine = source->m_wTraitmentLine;
  m_wTraitmentThread = source->m_wTraitmentThread;

  m_tabErrorId.SupprimeDernier(m_tabErrorId.nGetNbElement());
  for (int i = 0; i < source->m_tabErrorId.nGetNbElement(); ++i)
    m_tabErrorId.Ajoute(source->m_tabErrorId.pGetAt(i));

  __FreeInfo();
  for (int i = 0; i < source->m_tabInfo.nGetNbElement(); ++i) {
    const _stERRORINFO& item = source->m_tabInfo.pGetTableau()[i];
    // A data access object is not shared between errors of different module numbers.
    if (item.eType == EIT_DATAACCESS && source->m_nModuleNumber != m_nModuleNumber) continue;
    if (XErrorInfo_bIs32Bit(item.eType)) {
      // Numbers are handed over by address and the rest as the pointer itself, as AddInfo expects;
      // it makes its own text copy or takes its own reference.
      AddInfo(item.eType, &item.dwValue);
    } else if (XErrorInfo_bIs64Bit(item.eType)) {
      AddInfo(item.eType, &item.llValue);
    } else {
      AddInfo(item.eType, item.pValue);
    }
  }

  // The copies are full ones, and their messages are not passed up because the user message was
  // already copied above.
  for (int i = 0; i < source->nGetNbSubError(); ++i) __AddSubError(source->pclGetSubError(i), 0, 1);
}

// Moves the content: the texts, items and sub-errors change owner without being duplicated, and
// the source keeps only its module number.
void CXError::LightCopy(CXError* source) {
  if (source == nullptr || source == this) return;
  m_eLevel = source->m_eLevel;
  m_nUserErrorCode = source->m_nUserErrorCode;
  m_nUserErrorCode55 = source->m_nUserErrorCode55;
  m_dwSystemErrorCode = source->m_dwSystemErrorCode;
  m_nDetailId = source->m_nDetailId;
  m_byFunctionSyntax = source->m_byFunctionSyntax;
  m_wTraitmentLine = source->m_wTraitmentLine;
  m_wTraitmentThread = source->m_wTraitmentThread;
  source->m_eLevel = XEL_NOERROR;
  source->m_nUserErrorCode = 0;
  source->m_nUserErrorCode55 = 0;
  source->m_dwSystemErrorCode = 0;
  source->m_nDetailId = 0;
  source->m_byFunctionSyntax = 0;
  source->m_wTraitmentLine = 0;
  source->m_wTraitmentThread = 0;

  // The two arrays are paired by index, so their order must stay the same.
  wchar_t** const mine[] = {&m_pszUserMessage,      &m_pszModName,      &m_pszModVersion,
                            &m_pszDebugMessage,     &m_pszFunctionName, &m_pszSystemMessage,
                            &m_pszTraitmentCaption, &m_pszObjectName};
  wchar_t** const theirs[] = {&source->m_pszUserMessage,      &source->m_pszModName,
                              &source->m_pszModVersion,       &source->m_pszDebugMessage,
                              &source->m_pszFunctionName,     &source->m_pszSystemMessage,
                              &source->m_pszTraitmentCaption, &source->m_pszObjectName};
  for (size_t i = 0; i < std::size(mine); ++i) {
    // This error's old text is freed before the pointer is taken over, and the source's slot is
    // then nulled so that only one owner frees the buffer.
    __vDeleteString(mine[i]);
    *mine[i] = *theirs[i];
    *theirs[i] = nullptr;
  }

  m_tabErrorId.SupprimeDernier(m_tabErrorId.nGetNbElement());
  for (int i = 0; i < source->m_tabErrorId.nGetNbElement(); ++i)
    m_tabErrorId.Ajoute(source->m_tabErrorId.pGetAt(i));
  source->m_tabErrorId.SupprimeToutEtLibere();

  __FreeInfo();
  for (int i = 0; i < source->m_tabInfo.nGetNbElement(); ++i) {
    _stERRORINFO item = source->m_tabInfo.pGetTableau()[i];
    if (item.eType == EIT_DATAACCESS && source->m_nModuleNumber != m_nModuleNumber) {
      // The object does not move, so the source's reference is released here; the source's list is
      // emptied below without any release.
      __FreeInfoStructureMembers(&item);
      continue;
    }
    // Moved as they are: the references travel with them.
    if (!m_tabInfo.Ajoute(&item)) __FreeInfoStructureMembers(&item);
  }
  // __FreeInfo would be wrong here: the references now belong to this error or have been released
  // already.
  source->m_tabInfo.SupprimeToutEtLibere();

  // Taken before this error's own go, should the source be one of them.
  CTTableau<CXError*>* moved = source->m_ptabSubError;
  source->m_ptabSubError = nullptr;
  // A source that is one of these sub-errors is deleted here, so the caller must not use it after
  // the call.
  __DeleteAllSubError();
  m_ptabSubError = moved;
}

void CXError::RAZUserMessage() { __vDeleteString(&m_pszUserMessage); }

void CXError::RAZ() {
  // An object that holds nothing is left as it is: the reset before every
  // operation is then one test of its fields taken together (no branch per
  // field), not a walk through its lists.
  const auto word = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  // The combined word is zero only when every field is zero or null. A field left out of it could
  // survive a reset, so a new one belongs here too; the module number is left out because RAZ
  // keeps it.
  const uintptr_t held = static_cast<uintptr_t>(m_eLevel != XEL_NOERROR) | m_nUserErrorCode |
                         m_nUserErrorCode55 | m_nDetailId | m_dwSystemErrorCode | m_byFunctionSyntax |
                         m_wTraitmentLine | m_wTraitmentThread | word(m_pszUserMessage) |
                         word(m_pszDebugMessage) | word(m_pszFunctionName) | word(m_pszTraitmentCaption) |
                         word(m_pszObjectName) | word(m_pszSystemMessage) | word(m_pszModName) |
                         word(m_pszModVersion) | word(m_tabErrorId.pGetTableau()) |
                         word(m_tabInfo.pGetTableau()) | word(m_ptabSubError);
  if (held == 0) return;
  wchar_t** const texts[] = {&m_pszUserMessage,      &m_pszDebugMessage, &m_pszFunctionName,
                             &m_pszTraitmentCaption, &m_pszObjectName,   &m_pszSystemMessage,
                             &m_pszModName,          &m_pszModVersion};
  for (wchar_t** text : texts) __vDeleteString(text);
  m_tabErrorId.SupprimeDernier(m_tabErrorId.nGetNbElement());
  m_tabErrorId.Compacter();
  // The items are released one by one before the fields are zeroed, as the list holds references
  // and text buffers.
  __FreeInfo();
  __DeleteAllSubError();
  m_eLevel = XEL_NOERROR;
  m_nUserErrorCode = 0;
  m_nUserErrorCode55 = 0;
  m_nDetailId = 0;
  m_dwSystemErrorCode = 0;
  m_byFunctionSyntax = 0;
  m_wTraitmentLine = 0;
  m_wTraitmentThread = 0;
}

// The module number goes last, and only here; RAZ alone leaves an error that can be used again for
// the same module.
void CXError::__RAZALL() {
  RAZ();
  m_nModuleNumber = 0;
}
