/*
 * Stores, converts and hands out text values in four storage forms: a single character in the
 * value area, a date or time text of at most 8 or 9 characters there, a pointer to a text the
 * value owns, and a dynamic string object built in the area. Setters given the other character
 * width convert through a code page, and their shorter forms mostly funnel into one method that
 * does the work. In the pointer and dynamic forms, s_SetValueN counts bytes. A setter that takes a
 * CAny gives it the right type before touching the area.
 */
#include "hostvalues/AnyTexts.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "hostvalues/Any.h"
#include "hostvalues/datetime.h"
#include "runtime/BaseStrMem.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/XYString.h"
#include "runtime/wltype.h"
#include "runtime/xEmulUnicode.h"

namespace {

// Used by the character and owned-pointer setters when the caller names no code page; the dynamic
// strings use the current code page instead.
constexpr UINT kCodePage1252 = 1252;

// Characters of a text before its terminator, at most `limit`.
template <typename Char>
size_t BoundedLength(const Char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

size_t TextLength(const char* text) { return std::strlen(text); }
size_t TextLength(const wchar_t* text) { return std::wcslen(text); }

// A value that a static setter receives is first given its type.
void EnsureType(CAny* value, uint16_t type) {
  // A value already of the type keeps its old content here, so the setters that own memory must
  // drop it themselves.
  if (value->nGetTypeCode() != type) value->__SetType(type, 0);
}

}  // namespace

// ---- Characters -------------------------------------------------------------

void CAny_KSCARA::s_Init(CAny_Intern* self) { std::memset(self->pbyValue(), 0, 2); }

// s_Init clears two characters, so the stored one is followed by a terminator and its address can
// be read as a text.
int CAny_KSCARA::s_nGetPCASTR(const CAny_Intern* self, const char** text) {
  *text = reinterpret_cast<const char*>(self->pbyValue());
  return ANY_OK;
}

int CAny_KSCARA::s_nGetSTRLEN(const CAny_Intern*, size_t* length) {
  *length = 1;
  return ANY_OK;
}

void CAny_KSCARA::s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) {
  s_SetValueFromUNICODE_CP(self, kCodePage1252, text);
}

// The length is ignored: the first character of a non-null text is read even for a length of 0.
void CAny_KSCARA::s_SetValueFromUNICODEN(CAny_Intern* self, const wchar_t* text, intptr_t) {
  s_SetValueFromUNICODE_CP(self, kCodePage1252, text);
}

void CAny_KSCARA::s_SetValueFromUNICODE_CP(CAny_Intern* self, UINT codePage, const wchar_t* text) {
  // A null text stores the zero character rather than keeping the old one.
  SetTValue(self, text != nullptr ? STR_WCharToAChar(*text, 0, codePage) : '\0');
}

void CAny_KSCARA::s_SetValueFromUNICODE_CPN(CAny_Intern* self, UINT codePage, const wchar_t* text, intptr_t) {
  s_SetValueFromUNICODE_CP(self, codePage, text);
}

void CAny_KSCARW::s_Init(CAny_Intern* self) { std::memset(self->pbyValue(), 0, 2 * sizeof(wchar_t)); }

int CAny_KSCARW::s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text) {
  *text = reinterpret_cast<const wchar_t*>(self->pbyValue());
  return ANY_OK;
}

int CAny_KSCARW::s_nGetSTRLEN(const CAny_Intern*, size_t* length) {
  *length = 1;
  return ANY_OK;
}

void CAny_KSCARW::s_SetValueFromANSI(CAny_Intern* self, const char* text) {
  s_SetValueFromANSI_CP(self, kCodePage1252, text);
}

void CAny_KSCARW::s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t) {
  s_SetValueFromANSI_CP(self, kCodePage1252, text);
}

void CAny_KSCARW::s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text) {
  SetTValue(self, text != nullptr ? STR_CharToWChar(*text, 0, codePage) : L'\0');
}

void CAny_KSCARW::s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text, intptr_t) {
  s_SetValueFromANSI_CP(self, codePage, text);
}

void CAny_KSCARW::s_SetFromUTF16(CAny* value, const unsigned short* units, int n) {
  // Null or empty input returns before the type is changed, so the value keeps both its type and
  // its content.
  if (units == nullptr || n < 1) return;
  EnsureType(value, KSTYPE_CARW);
  wchar_t character = 0;
  if (UTF16ToWideChar(units, n, &character, 1) == 1) SetTValue(value->pclGetIntern(), character);
}

// ---- Date and time texts ------------------------------------------------

template <typename Char, uint16_t kCode, int kChars>
size_t CAny_KSTexteDate<Char, kCode, kChars>::nLength(const CAny_Intern* self) {
  // The bound matters for a full text: the scan stops after 8 or 9 characters whether or not a
  // zero follows.
  return BoundedLength(pszText(self), kChars);
}

// Starts from the initial text of CDateTimeBase. A time is padded with '0' to its full 9
// characters, so 6 initial characters get three more; a date ends where the initial text does.
// With no initial text a date is empty and a time is nine '0'.
template <typename Char, uint16_t kCode, int kChars>
void CAny_KSTexteDate<Char, kCode, kChars>::s_Init(CAny_Intern* self) {
  const wchar_t* initial = kTime ? CDateTimeBase::ms_pcszValeurInitTime : CDateTimeBase::ms_pcszValeurInitDate;
  Char* text = pszText(self);
  const size_t n = initial != nullptr ? BoundedLength(initial, kChars) : 0;
  // The narrow texts keep the low byte of each character.
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<Char>(initial[i]);
  size_t end = n;
  if (kTime) {
    for (; end < static_cast<size_t>(kChars); ++end) text[end] = '0';
  }
  Terminate(text, end);
}

template <typename Char, uint16_t kCode, int kChars>
int CAny_KSTexteDate<Char, kCode, kChars>::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  // Copies the full 8 or 9 characters without adding a terminator, including whatever follows the
  // end of a shorter text.
  std::memcpy(destination, pszText(self), kChars * sizeof(Char));
  return ANY_OK;
}

template <typename Char, uint16_t kCode, int kChars>
int CAny_KSTexteDate<Char, kCode, kChars>::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  // The destination needs room for the text and a terminator: a full date takes 9 characters, a
  // full time 10.
  const size_t n = nLength(self);
  Char* out = static_cast<Char*>(destination);
  std::memcpy(out, pszText(self), n * sizeof(Char));
  out[n] = 0;
  return ANY_OK;
}

template <typename Char, uint16_t kCode, int kChars>
int CAny_KSTexteDate<Char, kCode, kChars>::s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
  // Exactly the useful size: a terminator after the 8th or 9th character
  // would lie beyond it.
  const size_t n = nLength(self);
  std::memcpy(destination, pszText(self), n * sizeof(Char));
  // A date fills all 8 characters, so "2024" is followed by four zeros; a time writes only its own
  // characters.
  if (!kTime) std::memset(static_cast<Char*>(destination) + n, 0, (kChars - n) * sizeof(Char));
  return ANY_OK;
}

template <typename Char, uint16_t kCode, int kChars>
void CAny_KSTexteDate<Char, kCode, kChars>::s_SetValue(CAny_Intern* self, const void* source) {
  Char* text = pszText(self);
  const Char* from = static_cast<const Char*>(source);
  const size_t n = from != nullptr ? BoundedLength(from, kChars) : 0;
  // The source may overlap the value's own text, which memmove allows.
  if (n != 0) std::memmove(text, from, n * sizeof(Char));
  Terminate(text, n);
}

template <uint16_t kCode, int kChars>
void CAny_KSTexteDateW<kCode, kChars>::s_SetValueFromANSIN(CAny_Intern* self, const char* text,
                                                          intptr_t length) {
  wchar_t* out = Base::pszText(self);
  size_t n = 0;
  if (text != nullptr) {
    // A negative length means up to the terminator, but no text gives more than kChars characters:
    // a length of 20 for a date stops at 8.
    const size_t limit = length < 0 ? kChars : std::min<size_t>(static_cast<size_t>(length), kChars);
    // Without the cast, a byte from 0x80 up would turn negative where char is signed.
    for (; n < limit && text[n] != '\0'; ++n) out[n] = STR_FromCP1252(static_cast<unsigned char>(text[n]));
  }
  Base::Terminate(out, n);
}

template <uint16_t kCode, int kChars>
void CAny_KSTexteDateA<kCode, kChars>::s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) {
  char* out = Base::pszText(self);
  size_t n = 0;
  if (text != nullptr) {
    for (; n < static_cast<size_t>(kChars) && text[n] != 0; ++n) out[n] = STR_ToCP1252(text[n], '?', nullptr);
  }
  Base::Terminate(out, n);
}

template class CAny_KSTexteDate<wchar_t, KSTYPE_DATEW, 8>;
template class CAny_KSTexteDate<wchar_t, KSTYPE_TIMEW, 9>;
template class CAny_KSTexteDate<char, KSTYPE_DATEA, 8>;
template class CAny_KSTexteDate<char, KSTYPE_TIMEA, 9>;
template class CAny_KSTexteDateW<KSTYPE_DATEW, 8>;
template class CAny_KSTexteDateW<KSTYPE_TIMEW, 9>;
template class CAny_KSTexteDateA<KSTYPE_DATEA, 8>;
template class CAny_KSTexteDateA<KSTYPE_TIMEA, 9>;

// ---- Owned text pointers ------------------------------------------------

namespace {

char* CreateText(const char* text) { return STR_pszCreateA(text); }
wchar_t* CreateText(const wchar_t* text) { return STR_pszCreateW_UNALIGNED(text); }
char* CreateText(size_t n, const char* text) { return STR_pszCreateA(n, text); }
wchar_t* CreateText(size_t n, const wchar_t* text) { return STR_pszCreateW_UNALIGNED(n, text); }
// Room for n characters and a terminator.
template <typename Char>
Char* CreateRoom(size_t n) {
  // The compile-time test is needed because the two calls return different pointer types; with a
  // plain if, the branch not taken would not compile.
  if constexpr (sizeof(Char) == 1) {
    return STR_pszCreateA(n);
  } else {
    return STR_pszCreateW(n);
  }
}
void DeleteText(char* text) { STR_DeleteA(text); }
void DeleteText(wchar_t* text) { STR_DeleteW(text); }

}  // namespace

template <typename Char, uint16_t kCode>
const Char* CAny_KSPSTR<Char, kCode>::pszText(const CAny_Intern* self) {
  const Char* text = pPointer(self);
  // Readers get ChaineVide instead of null, so it has to begin with a zero as wide as Char.
  return text != nullptr ? text : reinterpret_cast<const Char*>(ChaineVide);
}

template <typename Char, uint16_t kCode>
size_t CAny_KSPSTR<Char, kCode>::nLength(const CAny_Intern* self) {
  const Char* text = pPointer(self);
  return text != nullptr ? TextLength(text) : 0;
}

template <typename Char, uint16_t kCode>
intptr_t CAny_KSPSTR<Char, kCode>::nCharacters(intptr_t length) {
  // Handled apart because -1 / 2 is 0 in C++, which would turn "up to the terminator" into
  // "empty". Other lengths round down: 5 bytes are 2 characters of 2 bytes.
  if (length < 0) return -1;
  return length / static_cast<intptr_t>(sizeof(Char));
}

template <typename Char, uint16_t kCode>
int CAny_KSPSTR<Char, kCode>::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  const Char* text = pszText(self);
  // What is copied out is the address; the value keeps ownership, and the next set or delete ends
  // the text's life.
  std::memcpy(destination, &text, sizeof text);
  return ANY_OK;
}

template <typename Char, uint16_t kCode>
int CAny_KSPSTR<Char, kCode>::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  std::memcpy(destination, pszText(self), (nLength(self) + 1) * sizeof(Char));
  return ANY_OK;
}

template <typename Char, uint16_t kCode>
int CAny_KSPSTR<Char, kCode>::s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
  std::memcpy(destination, pszText(self), nLength(self) * sizeof(Char));
  return ANY_OK;
}

template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_SetValue(CAny_Intern* self, const void* source) {
  // The source may be the value's own text.
  Char* old = pPointer(self);
  SetPointer(self, nullptr);
  s_CreateStr(self, static_cast<const Char*>(source));
  DeleteText(old);
}

template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  Char* old = pPointer(self);
  SetPointer(self, nullptr);
  s_CreateStrN(self, static_cast<const Char*>(source), nCharacters(length));
  // As in s_SetValue, the old text goes only after the copy, in case the source points into it.
  DeleteText(old);
}

// With bit 0 of the option set, the text gets a room of the full length, zero-filled past its
// content: 10 bytes of char and the source "abc" give 3 letters and 8 zeros, terminator included.
// Without the bit this is s_SetValueN. A negative length gives a room of 0 characters, so only the
// terminator.
template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_SetValueOption(CAny_Intern* self, const void* source, intptr_t length,
                                               unsigned option) {
  if ((option & 1) == 0) {
    s_SetValueN(self, source, length);
    return;
  }
  Char* old = pPointer(self);
  SetPointer(self, nullptr);
  const size_t n = static_cast<size_t>(std::max<intptr_t>(nCharacters(length), 0));
  Char* text = CreateRoom<Char>(n);
  if (text != nullptr) {
    // Clearing n + 1 characters also writes the terminator, since the copy below takes at most n.
    std::memset(text, 0, (n + 1) * sizeof(Char));
    const Char* from = static_cast<const Char*>(source);
    if (from != nullptr) std::memcpy(text, from, BoundedLength(from, n) * sizeof(Char));
  }
  SetPointer(self, text);
  DeleteText(old);
}

// Overwrites the pointer without freeing it, so the caller must have taken the old text out first.
// An empty text is held as null, which pszText turns back into an empty text.
template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_CreateStr(CAny_Intern* self, const Char* text) {
  SetPointer(self, text != nullptr && text[0] != 0 ? CreateText(text) : nullptr);
}

// The length counts characters here, the byte count having gone through nCharacters. With a
// positive length the first character is not tested, so a text starting with a zero is still
// passed to CreateText.
template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_CreateStrN(CAny_Intern* self, const Char* text, intptr_t length) {
  if (length < 0) {
    s_CreateStr(self, text);
    return;
  }
  SetPointer(self, text != nullptr && length > 0 ? CreateText(static_cast<size_t>(length), text) : nullptr);
}

template <typename Char, uint16_t kCode>
void CAny_KSPSTR<Char, kCode>::s_DeleteStr(CAny_Intern* self) {
  Char* text = pPointer(self);
  SetPointer(self, nullptr);
  DeleteText(text);
}

template class CAny_KSPSTR<char, KSTYPE_PSTRA>;
template class CAny_KSPSTR<wchar_t, KSTYPE_PSTRW>;

void CAny_KSPSTRW::s_SetValueFromANSI(CAny_Intern* self, const char* text) {
  _SetFromCodePage(self, kCodePage1252, text, text != nullptr ? static_cast<intptr_t>(std::strlen(text)) : 0);
}

void CAny_KSPSTRW::s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length) {
  _SetFromCodePage(self, kCodePage1252, text, length);
}

void CAny_KSPSTRW::s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text) {
  _SetFromCodePage(self, codePage, text, text != nullptr ? static_cast<intptr_t>(std::strlen(text)) : 0);
}

void CAny_KSPSTRW::s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text,
                                          intptr_t length) {
  _SetFromCodePage(self, codePage, text, length);
}

// The ANSI setters above end here. The old text is dropped first, so a null text, a length of 0 or
// one too large for int leaves the value empty.
void CAny_KSPSTRW::_SetFromCodePage(CAny_Intern* self, UINT codePage, const char* text, intptr_t length) {
  s_DeleteStr(self);
  if (text == nullptr || length == 0 || length > INT32_MAX) return;
  SetPointer(self, pszCSTR2XSTR(text, static_cast<int>(length), codePage));
}

void CAny_KSPSTRW::s_SetFromUTF16(CAny* value, const unsigned short* units, int n) {
  if (units == nullptr || n < 1) return;
  EnsureType(value, KSTYPE_PSTRW);
  CAny_Intern* self = value->pclGetIntern();
  s_DeleteStr(self);
  // The first call only measures; CreateRoom adds the terminator's place, so text[written] stays
  // inside the allocation. If the allocation fails, the value is already empty.
  const int count = UTF16ToWideChar(units, n, nullptr, 0);
  wchar_t* text = CreateRoom<wchar_t>(static_cast<size_t>(count));
  if (text == nullptr) return;
  const int written = UTF16ToWideChar(units, n, text, count);
  text[written] = 0;
  SetPointer(self, text);
}

// ---- Dynamic strings ----------------------------------------------------

template <typename Char, uint16_t kCopyCode>
void CAny_KSDSTR<Char, kCopyCode>::s_Init(CAny_Intern* self) {
  // The area is raw storage, so the string object is constructed in place; s_Libere gives its text
  // back without running a destructor.
  new (self->pbyValue()) String();
}

template <typename Char, uint16_t kCopyCode>
void CAny_KSDSTR<Char, kCopyCode>::s_Libere(CAny_Intern* self) {
  pString(self)->ReleaseDynStr();
  self->InstallBase();
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nFillBuffer(const CAny_Intern* self, void* destination) {
  String* out = static_cast<String*>(destination);
  if (out != pString(self)) *out = *pString(self);
  return ANY_OK;
}

// Sizes are in bytes: "abc" with 2-byte characters has a data size of 8, a useful size of 6 and a
// length of 3 characters.
template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nGetDataSize(const CAny_Intern* self, size_t* size) {
  *size = static_cast<size_t>(pString(self)->nGetTailleUtile()) + sizeof(Char);
  return ANY_OK;
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) {
  *size = static_cast<size_t>(pString(self)->nGetTailleUtile());
  return ANY_OK;
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nGetSTRLEN(const CAny_Intern* self, size_t* length) {
  *length = static_cast<size_t>(pString(self)->nGetLongueur());
  return ANY_OK;
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nGetDataAdr(const CAny_Intern* self, const void** address) {
  *address = pString(self)->pszGet();
  return ANY_OK;
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nFillDataBuffer(const CAny_Intern* self, void* destination) {
  const String* text = pString(self);
  // One character past the useful size is read, so pszGet has to give a terminated text even for
  // an empty string.
  std::memcpy(destination, text->pszGet(), static_cast<size_t>(text->nGetTailleUtile()) + sizeof(Char));
  return ANY_OK;
}

template <typename Char, uint16_t kCopyCode>
int CAny_KSDSTR<Char, kCopyCode>::s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination) {
  const String* text = pString(self);
  std::memcpy(destination, text->pszGet(), static_cast<size_t>(text->nGetTailleUtile()));
  return ANY_OK;
}

// The source is a string object here, while s_SetValueN takes raw characters. Null empties the
// value, and passing its own object changes nothing.
template <typename Char, uint16_t kCopyCode>
void CAny_KSDSTR<Char, kCopyCode>::s_SetValue(CAny_Intern* self, const void* source) {
  String* text = pString(self);
  if (source == nullptr) {
    text->ReleaseDynStr();
  } else if (source != text) {
    *text = *static_cast<const String*>(source);
  }
}

template <typename Char, uint16_t kCopyCode>
void CAny_KSDSTR<Char, kCopyCode>::s_SetValueN(CAny_Intern* self, const void* source, intptr_t length) {
  String* text = pString(self);
  const Char* from = static_cast<const Char*>(source);
  // -1 is kept out of the division, which would make it 0 and empty the value; 6 bytes of 2-byte
  // characters become 3.
  if (length != -1 && sizeof(Char) > 1) length /= static_cast<intptr_t>(sizeof(Char));
  if (from == nullptr || length == 0 || length < -1 || (length == -1 && from[0] == 0)) {
    text->ReleaseDynStr();
    return;
  }
  if (length == -1) length = static_cast<intptr_t>(TextLength(from));
  // Too long a text returns with the old one still in place.
  if (length > STRMEM_MAX_REQUEST) return;
  text->nAffecte(from, static_cast<int>(length));
}

template class CAny_KSDSTR<wchar_t, KSTYPE_DSTRW>;
template class CAny_KSDSTR<char, KSTYPE_DSTRA>;

int CAny_KSDSTRW::s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text) {
  *text = pString(self)->pszGet();
  return ANY_OK;
}

void CAny_KSDSTRW::s_SetValueFromANSI(CAny_Intern* self, const char* text) {
  s_SetValueFromANSI_CP(self, static_cast<UINT>(STR_nGetCurrentCodePage()), text);
}

void CAny_KSDSTRW::s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length) {
  s_SetValueFromANSI_CPN(self, static_cast<UINT>(STR_nGetCurrentCodePage()), text, length);
}

void CAny_KSDSTRW::s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text) {
  if (text == nullptr) {
    pString(self)->ReleaseDynStr();
    return;
  }
  // The count includes the terminator: "abc" passes 4, and an empty text passes 1 rather than 0.
  s_SetValueFromANSI_CPN(self, codePage, text, static_cast<intptr_t>(std::strlen(text)) + 1);
}

void CAny_KSDSTRW::s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text,
                                          intptr_t length) {
  // The cast to int below could not hold a longer length, so the value is left unchanged.
  if (length > INT32_MAX) return;
  pString(self)->__nConversion(text, static_cast<int>(length), 0, codePage, 0);
}

void CAny_KSDSTRW::s_SetFromUTF16(CAny* value, const unsigned short* units, int n) {
  // Typed before the input is checked, so null or empty input gives an empty dynamic string, where
  // the character and pointer forms leave the value alone.
  EnsureType(value, KSTYPE_DSTRW);
  String* text = pString(value->pclGetIntern());
  if (units == nullptr || n < 1) {
    text->ReleaseDynStr();
    return;
  }
  const int count = UTF16ToWideChar(units, n, nullptr, 0);
  if (count < 1 || text->nSetLength(count) != STRMEM_OK) {
    text->ReleaseDynStr();
    return;
  }
  // The room was sized by the measuring call; the useful length is then set from what was actually
  // written.
  text->SetUtilLength(UTF16ToWideChar(units, n, text->pszGetBuffer(), count));
}

int CAny_KSDSTRA::s_nGetPCASTR(const CAny_Intern* self, const char** text) {
  *text = pString(self)->pszGet();
  return ANY_OK;
}

void CAny_KSDSTRA::s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) {
  // -1 leaves finding the end of the text to __nConversion, whereas the wide string's setter
  // measures the text itself.
  s_SetValueFromUNICODE_CPN(self, static_cast<UINT>(STR_nGetCurrentCodePage()), text, -1);
}

void CAny_KSDSTRA::s_SetValueFromUNICODEN(CAny_Intern* self, const wchar_t* text, intptr_t length) {
  s_SetValueFromUNICODE_CPN(self, static_cast<UINT>(STR_nGetCurrentCodePage()), text, length);
}

void CAny_KSDSTRA::s_SetValueFromUNICODE_CP(CAny_Intern* self, UINT codePage, const wchar_t* text) {
  s_SetValueFromUNICODE_CPN(self, codePage, text, -1);
}

void CAny_KSDSTRA::s_SetValueFromUNICODE_CPN(CAny_Intern* self, UINT codePage, const wchar_t* text,
                                             intptr_t length) {
  if (length > INT32_MAX) return;
  pString(self)->__nConversion(text, static_cast<int>(length), 0, codePage, 0, nullptr);
}
