// The behaviours of the text values: single characters, the date and time
// texts, the owned text pointers and the dynamic strings. Sizes count bytes;
// a wide character is the platform's (4 bytes on Linux).
#pragma once

#include <algorithm>
#include <cstdint>

#include "hostvalues/AnyNumbers.h"
#include "runtime/WinTypes.h"

class CAny;

// ---- One character and a zero after it ----------------------------------

// Text access as a one-character text.
class CAny_KSCARA : public CAny_KSFixe<char, KSTYPE_CARA> {
 public:
  static void s_Init(CAny_Intern* self);
  static int s_nGetPCASTR(const CAny_Intern* self, const char** text);
  static int s_nGetSTRLEN(const CAny_Intern*, size_t* length);
  // One wide character converted to a byte of code page 1252 (the _CP
  // forms: of the given code page); a length is ignored.
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text);
  static void s_SetValueFromUNICODEN(CAny_Intern* self, const wchar_t* text, intptr_t);
  static void s_SetValueFromUNICODE_CP(CAny_Intern* self, UINT codePage, const wchar_t* text);
  static void s_SetValueFromUNICODE_CPN(CAny_Intern* self, UINT codePage, const wchar_t* text, intptr_t);
};

class CAny_KSCARW : public CAny_KSFixe<wchar_t, KSTYPE_CARW> {
 public:
  static void s_Init(CAny_Intern* self);
  static int s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text);
  static int s_nGetSTRLEN(const CAny_Intern*, size_t* length);
  // One byte of code page 1252 (the _CP forms: of the given code page)
  // converted to the character; a length is ignored.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text);
  static void s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t);
  static void s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text);
  static void s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text, intptr_t);
  // The character of the first n UTF-16 units (a surrogate pair gives one
  // character); n < 1 changes nothing. The value becomes of type 81.
  static void s_SetFromUTF16(CAny* value, const unsigned short* units, int n);
};

// ---- Date and time texts --------------------------------------------------
// kChars characters (8 for a date, 9 for a time) and a terminator. The
// useful size of a date is its 8 characters, of a time its actual length.
template <typename Char, uint16_t kCode, int kChars>
class CAny_KSTexteDate : public CAny_KSZone {
 public:
  static constexpr uint16_t kType = kCode;
  static constexpr bool kTime = kChars == 9;

  // The initial date or time text (a time padded with '0' to 9).
  static void s_Init(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, kCode, pszText(self));
  }
  static int s_nGetSize(const CAny_Intern*, size_t* size) {
    *size = kChars * sizeof(Char);
    return ANY_OK;
  }
  static int s_nGetDataSize(const CAny_Intern*, size_t* size) {
    *size = (kChars + 1) * sizeof(Char);
    return ANY_OK;
  }
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) {
    *size = (kTime ? nLength(self) : kChars) * sizeof(Char);
    return ANY_OK;
  }
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address) {
    *address = self->pbyValue();
    return ANY_OK;
  }
  // Exactly the kChars characters, without terminator.
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);
  // The text and its terminator.
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  // The useful size: the characters, a date padded with zeros to 8.
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination);
  // At most kChars characters, then a terminator; null is the empty text.
  static void s_SetValue(CAny_Intern* self, const void* source);
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t) { s_SetValue(self, source); }

  static const Char* pszText(const CAny_Intern* self) {
    return reinterpret_cast<const Char*>(self->pbyValue());
  }
  static Char* pszText(CAny_Intern* self) { return reinterpret_cast<Char*>(self->pbyValue()); }
  // Characters before the terminator, at most kChars.
  static size_t nLength(const CAny_Intern* self);
  // Ends a text of n characters: zeros from the terminator to the end of
  // the data size, so that no byte the value hands out (the fill buffer's
  // kChars characters, the data address over the data or useful size) keeps
  // what the value held before (another type's bytes, a longer text).
  static void Terminate(Char* text, size_t n) { std::fill(text + n, text + kChars + 1, Char{0}); }
};

template <uint16_t kCode, int kChars>
class CAny_KSTexteDateW : public CAny_KSTexteDate<wchar_t, kCode, kChars> {
  using Base = CAny_KSTexteDate<wchar_t, kCode, kChars>;

 public:
  static int s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text) {
    *text = Base::pszText(self);
    return ANY_OK;
  }
  // `length` bytes of code page 1252 (the whole text for the one-argument
  // form); at most kChars characters are kept. The _CP forms use 1252 too.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text) {
    s_SetValueFromANSIN(self, text, -1);
  }
  static void s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length);
};

template <uint16_t kCode, int kChars>
class CAny_KSTexteDateA : public CAny_KSTexteDate<char, kCode, kChars> {
  using Base = CAny_KSTexteDate<char, kCode, kChars>;

 public:
  static int s_nGetPCASTR(const CAny_Intern* self, const char** text) {
    *text = Base::pszText(self);
    return ANY_OK;
  }
  // The wide text in code page 1252; at most kChars characters are kept.
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text);
};

class CAny_KSDATEW : public CAny_KSTexteDateW<KSTYPE_DATEW, 8> {};
class CAny_KSTIMEW : public CAny_KSTexteDateW<KSTYPE_TIMEW, 9> {};
class CAny_KSDATEA : public CAny_KSTexteDateA<KSTYPE_DATEA, 8> {};
class CAny_KSTIMEA : public CAny_KSTexteDateA<KSTYPE_TIMEA, 9> {};

// ---- Owned text pointers --------------------------------------------------
// The value area holds a pointer to a text of the text library's heap that
// the value owns; null is the empty text. The text accessors and the data
// address give CAny_Intern::ChaineVide for null.
template <typename Char, uint16_t kCode>
class CAny_KSPSTR : public CAny_KSPointeur {
 public:
  static constexpr uint16_t kType = kCode;

  static void s_Init(CAny_Intern* self) { SetPointer(self, nullptr); }
  static void s_Destructeur(CAny_Intern* self) { s_Libere(self); }
  static void s_Libere(CAny_Intern* self) {
    s_DeleteStr(self);
    self->InstallBase();
  }
  // The target gets a copy of the text.
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, kCode, pPointer(self));
  }
  // Writes the text pointer (never null) into the destination.
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);
  static int s_nGetDataSize(const CAny_Intern* self, size_t* size) {
    *size = (nLength(self) + 1) * sizeof(Char);
    return ANY_OK;
  }
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size) {
    *size = nLength(self) * sizeof(Char);
    return ANY_OK;
  }
  static int s_nGetSTRLEN(const CAny_Intern* self, size_t* length) {
    *length = nLength(self);
    return ANY_OK;
  }
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address) {
    *address = pszText(self);
    return ANY_OK;
  }
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination);
  // A copy of the text; null or empty leaves no text.
  static void s_SetValue(CAny_Intern* self, const void* source);
  // A copy of `length` characters (the wide class receives bytes).
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);
  // Option bit 0: a zero-filled text of `length` characters is always made,
  // holding at most that many characters of the source.
  static void s_SetValueOption(CAny_Intern* self, const void* source, intptr_t length, unsigned option);

  // The slots that follow the common ones.
  static void s_CreateStr(CAny_Intern* self, const Char* text);
  static void s_CreateStrN(CAny_Intern* self, const Char* text, intptr_t length);
  static void s_DeleteStr(CAny_Intern* self);

  static Char* pPointer(const CAny_Intern* self) { return self->tGet<Char*>(); }
  static void SetPointer(CAny_Intern* self, Char* text) { self->Put<Char*>(text); }
  static const Char* pszText(const CAny_Intern* self);
  static size_t nLength(const CAny_Intern* self);
  // Characters of a two-argument length: the wide class receives bytes; a
  // negative length means the whole text.
  static intptr_t nCharacters(intptr_t length);
};

class CAny_KSPSTRA : public CAny_KSPSTR<char, KSTYPE_PSTRA> {
 public:
  static int s_nGetPCASTR(const CAny_Intern* self, const char** text) {
    *text = pszText(self);
    return ANY_OK;
  }
};

class CAny_KSPSTRW : public CAny_KSPSTR<wchar_t, KSTYPE_PSTRW> {
 public:
  static int s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text) {
    *text = pszText(self);
    return ANY_OK;
  }
  // Bytes of code page 1252 (the _CP forms: of the given code page) as a
  // new wide text; null text or length 0 leave no text.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text);
  static void s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length);
  static void s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text);
  static void s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text, intptr_t length);
  // A new text widened from n UTF-16 units (the old one freed); n < 1
  // changes nothing. The value becomes of type 110.
  static void s_SetFromUTF16(CAny* value, const unsigned short* units, int n);

 private:
  static void _SetFromCodePage(CAny_Intern* self, UINT codePage, const char* text, intptr_t length);
};

// The text-pointer classes' table: the common slots, then the three that
// create and delete the text.
template <typename Char>
struct STVTableStr {
  CAny_Intern::STVTable stCommon;
  void (*pfnCreateStr)(CAny_Intern*, const Char* text);
  void (*pfnCreateStrN)(CAny_Intern*, const Char* text, intptr_t length);
  void (*pfnDeleteStr)(CAny_Intern*);
};

template <>
struct AnyVTable<CAny_KSPSTRA> {
  static constexpr STVTableStr<char> kTable = {CAny_Intern::s_MakeVTable<CAny_KSPSTRA>(),
                                               &CAny_KSPSTRA::s_CreateStr, &CAny_KSPSTRA::s_CreateStrN,
                                               &CAny_KSPSTRA::s_DeleteStr};
  static const CAny_Intern::STVTable* p() { return &kTable.stCommon; }
};

template <>
struct AnyVTable<CAny_KSPSTRW> {
  static constexpr STVTableStr<wchar_t> kTable = {CAny_Intern::s_MakeVTable<CAny_KSPSTRW>(),
                                                  &CAny_KSPSTRW::s_CreateStr, &CAny_KSPSTRW::s_CreateStrN,
                                                  &CAny_KSPSTRW::s_DeleteStr};
  static const CAny_Intern::STVTable* p() { return &kTable.stCommon; }
};

// ---- Dynamic strings ------------------------------------------------------
// The value area holds a dynamic string (CXYString) with one reference on
// its buffer. Copies share the buffer.
template <typename Char>
class CXYString;

template <typename Char, uint16_t kCopyCode>
class CAny_KSDSTR : public CAny_KSPointeur {
 public:
  using String = CXYString<Char>;
  // Every copy is of this code (16 for all the wide ones).
  static constexpr uint16_t kType = kCopyCode;

  static void s_Init(CAny_Intern* self);
  static void s_Destructeur(CAny_Intern* self) { s_Libere(self); }
  static void s_Libere(CAny_Intern* self);
  static void s_Duplique(const CAny_Intern* self, CAny* target) {
    self->DupliqueVers(target, kCopyCode, pString(self));
  }
  // The dynamic string at the destination shares this value's buffer.
  static int s_nFillBuffer(const CAny_Intern* self, void* destination);
  static int s_nGetDataSize(const CAny_Intern* self, size_t* size);
  static int s_nGetUtilDataSize(const CAny_Intern* self, size_t* size);
  static int s_nGetSTRLEN(const CAny_Intern* self, size_t* length);
  static int s_nGetDataAdr(const CAny_Intern* self, const void** address);
  static int s_nFillDataBuffer(const CAny_Intern* self, void* destination);
  static int s_nFillUtilDataBuffer(const CAny_Intern* self, void* destination);
  // Shares the dynamic string at `source`.
  static void s_SetValue(CAny_Intern* self, const void* source);
  // A copy of `length` characters (the wide class receives bytes; -1 up to
  // the terminator). 0, another negative length, a null source or an empty
  // text with -1 empty the string; beyond the dynamic-string limit nothing
  // changes.
  static void s_SetValueN(CAny_Intern* self, const void* source, intptr_t length);

  static String* pString(CAny_Intern* self) { return self->pObject<String>(); }
  static const String* pString(const CAny_Intern* self) { return self->pObject<String>(); }
};

class CAny_KSDSTRW : public CAny_KSDSTR<wchar_t, KSTYPE_DSTRW> {
 public:
  static int s_nGetPCWSTR(const CAny_Intern* self, const wchar_t** text);
  // A wide text copied up to its terminator.
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text) { s_SetValueN(self, text, -1); }
  // `length` bytes converted from the host's current code page (the _CP
  // forms: the given code page). The one-argument forms convert the text
  // with its terminator, which becomes the last counted character.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text);
  static void s_SetValueFromANSIN(CAny_Intern* self, const char* text, intptr_t length);
  static void s_SetValueFromANSI_CP(CAny_Intern* self, UINT codePage, const char* text);
  static void s_SetValueFromANSI_CPN(CAny_Intern* self, UINT codePage, const char* text, intptr_t length);
  // The text widened from n UTF-16 units; n < 1 or nothing converted empty
  // the string. The value becomes of type 16.
  static void s_SetFromUTF16(CAny* value, const unsigned short* units, int n);
};

class CAny_KSDSTRA : public CAny_KSDSTR<char, KSTYPE_DSTRA> {
 public:
  static int s_nGetPCASTR(const CAny_Intern* self, const char** text);
  // An ANSI text copied up to its terminator.
  static void s_SetValueFromANSI(CAny_Intern* self, const char* text) { s_SetValueN(self, text, -1); }
  // A wide text converted to the host's current code page (the _CP forms:
  // the given code page); a negative length converts the whole text.
  static void s_SetValueFromUNICODE(CAny_Intern* self, const wchar_t* text);
  static void s_SetValueFromUNICODEN(CAny_Intern* self, const wchar_t* text, intptr_t length);
  static void s_SetValueFromUNICODE_CP(CAny_Intern* self, UINT codePage, const wchar_t* text);
  static void s_SetValueFromUNICODE_CPN(CAny_Intern* self, UINT codePage, const wchar_t* text,
                                       intptr_t length);
};
