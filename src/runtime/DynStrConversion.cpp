/*
 * Builds new dynamic strings by converting between wide text, a code page and UTF-8. Wide to
 * narrow and narrow to wide take one conversion; narrow to narrow goes through a temporary wide
 * string, unless both sides are UTF-8 and the text is just copied. The functions that return a
 * string drop the status and give back a released string on failure, while DynStr_nWideToCodePage
 * reports it. A raw pointer carries no flags, so the filler can be recognised only in a dynamic
 * string.
 */
#include "runtime/DynStrConversion.h"

#include "runtime/HostTextServices.h"

namespace {

constexpr UINT kCodePageUTF8 = 65001;

// The locale object is read for -1 alone, so it must be set by then; an explicit page never
// touches it.
UINT ResolveCodePage(int codePage) {
  return codePage == -1 ? static_cast<UINT>(CInformationLocale::ms_piInfoLocale->nGetCodePage())
                        : static_cast<UINT>(codePage);
}

// The ANSI dynamic string widened; a filler byte at its end becomes the
// wide filler with the flags word 1.
int WidenKeepingFiller(const CXYString<char>& ansi, UINT codePage, CXYString<wchar_t>* wide) {
  // The length counts the filler: for "AB" and 0xFF it is 3, so two characters are converted and
  // the wide filler is appended as the third.
  int length = ansi.nGetLongueur();
  if (!ansi.bTermineParBourrage() || codePage == kCodePageUTF8) {
    return wide->__nConversion(ansi.pszGet(), length, 0, codePage, 0);
  }
  if (int result = wide->__nConversion(ansi.pszGet(), length - 1, 1, codePage, 0)) return result;
  const wchar_t filler = CXYString<wchar_t>::kFiller;
  if (int result = wide->nConcat(&filler, 1)) return result;
  // Set last, once the filler really is the final character; DynStr_nWideToCodePage later tests
  // for it with bTermineParBourrage.
  wide->__SetFlags(STRMEM_FLAG_FILLER);
  return STRMEM_OK;
}

CXYString<char> CopyOf(const char* text, int n) {
  CXYString<char> copy;
  if (copy.nAffecte(text, n) != STRMEM_OK) copy.ReleaseDynStr();
  return copy;
}

CXYString<char> ThroughWide(const CXYString<wchar_t>& wide, UINT codePage) {
  CXYString<char> result;
  if (DynStr_nWideToCodePage(wide, codePage, &result) != STRMEM_OK) result.ReleaseDynStr();
  return result;
}

}  // namespace

// Returns the first nonzero status and leaves `out` as the failed step left it, so the caller has
// to release it, as ThroughWide does.
int DynStr_nWideToCodePage(const CXYString<wchar_t>& wide, UINT codePage, CXYString<char>* out) {
  int length = wide.nGetLongueur();
  if (!wide.bTermineParBourrage() || codePage == kCodePageUTF8) {
    return out->__nConversion(wide.pszGet(), length, 0, codePage, 0, nullptr);
  }
  // The byte 0xFF stands for the filler, which no code page can convert.
  if (int result = out->__nConversion(wide.pszGet(), length - 1, 1, codePage, 0, nullptr)) {
    return result;
  }
  const char filler = CXYString<char>::kFiller;
  if (int result = out->nConcat(&filler, 1)) return result;
  out->__SetFlags(STRMEM_FLAG_FILLER);
  return STRMEM_OK;
}

CXYString<wchar_t> PCASTR_To_CWString(const char* text, int n, int codePage) {
  CXYString<wchar_t> result;
  if (result.__nConversion(text, n, 0, ResolveCodePage(codePage), 0) != STRMEM_OK) {
    result.ReleaseDynStr();
  }
  return result;
}

CXYString<wchar_t> UTF8_To_CWString(const char* text) { return UTF8_To_CWString(text, -1); }

CXYString<wchar_t> UTF8_To_CWString(const char* text, int n) {
  return PCASTR_To_CWString(text, n, static_cast<int>(kCodePageUTF8));
}

CXYString<char> PCWSTR_To_CAString(const wchar_t* text, int n, int codePage) {
  CXYString<char> result;
  if (result.__nConversion(text, n, 0, ResolveCodePage(codePage), 0, nullptr) != STRMEM_OK) {
    result.ReleaseDynStr();
  }
  return result;
}

CXYString<char> PCWSTR_To_UTF8(const wchar_t* text) { return PCWSTR_N_To_UTF8(text, -1); }

CXYString<char> PCWSTR_N_To_UTF8(const wchar_t* text, int n) {
  return PCWSTR_To_CAString(text, n, static_cast<int>(kCodePageUTF8));
}

CXYString<char> CWString_To_UTF8(const CXYString<wchar_t>& text) {
  // Passing the length instead of -1 keeps the conversion from ending at a NUL inside the text.
  return PCWSTR_N_To_UTF8(text.pszGet(), text.nGetLongueur());
}

CXYString<char> UTF8_To_CAString(const char* text, int codePage) {
  return UTF8_To_CAString(text, -1, codePage);
}

CXYString<char> UTF8_To_CAString(const char* text, int n, int codePage) {
  // Resolved before the test, so that -1 also takes the plain copy when the host's page is UTF-8.
  UINT target = ResolveCodePage(codePage);
  if (target == kCodePageUTF8) return CopyOf(text, n);
  return ThroughWide(UTF8_To_CWString(text, n), target);
}

CXYString<char> PCASTR_To_UTF8(const char* text, int codePage) {
  return PCASTR_N_To_UTF8(text, -1, codePage);
}

CXYString<char> PCASTR_N_To_UTF8(const char* text, int n, int codePage) {
  UINT source = ResolveCodePage(codePage);
  if (source == kCodePageUTF8) return CopyOf(text, n);
  // The page is handed on already resolved, so both steps work from one reading of the locale.
  return ThroughWide(PCASTR_To_CWString(text, n, static_cast<int>(source)), kCodePageUTF8);
}

CXYString<char> CAString_To_UTF8(const CXYString<char>& text, int codePage) {
  UINT source = ResolveCodePage(codePage);
  if (source == kCodePageUTF8) return text;
  CXYString<wchar_t> wide;
  if (WidenKeepingFiller(text, source, &wide) != STRMEM_OK) return CXYString<char>();
  return ThroughWide(wide, kCodePageUTF8);
}
