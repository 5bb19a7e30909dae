/*
 * Keeps the dump captions as heap copies in static pointers that start out null. One table ties
 * each pointer to its message number and built-in text, so loading and freeing walk the same list
 * and a new caption needs a row there. Either function frees the current strings, so a pointer
 * taken from a caption must not be kept across a call.
 */
#include "hostvalues/OVVariant.h"

#include <cwchar>

#include "runtime/Tstring.h"
#include "runtime/accesdllres.h"
#include "runtime/xmalloc.h"

wchar_t* COVVariant::s_pszDumpKSType = nullptr;
wchar_t* COVVariant::s_pszDumpADOType = nullptr;
wchar_t* COVVariant::s_pszDumpValue = nullptr;
wchar_t* COVVariant::s_pszDumpTime = nullptr;
wchar_t* COVVariant::s_pszDumpDate = nullptr;
wchar_t* COVVariant::s_pszDumpConvFailed_Text = nullptr;
wchar_t* COVVariant::s_pszDumpConvFailed_Date = nullptr;
wchar_t* COVVariant::s_pszDumpConvFailed_Time = nullptr;

namespace {

struct DumpCaption {
  wchar_t** caption;
  unsigned messageId;
  const wchar_t* fallback;
};

// In loading order.
const DumpCaption kCaptions[] = {
    {&COVVariant::s_pszDumpKSType, 25675, L"Type Kalscript"},
    {&COVVariant::s_pszDumpADOType, 25680, L"Type ADO"},
    {&COVVariant::s_pszDumpValue, 25670, L"Valeur"},
    {&COVVariant::s_pszDumpTime, 25669, L"Heure"},
    {&COVVariant::s_pszDumpDate, 25671, L"Date"},
    {&COVVariant::s_pszDumpConvFailed_Text, 25674, L"Echec de la conversion de la valeur en texte."},
    {&COVVariant::s_pszDumpConvFailed_Date, 25672, L"Echec de la conversion de la valeur en date"},
    {&COVVariant::s_pszDumpConvFailed_Time, 25673, L"Echec de la conversion de la valeur en heure"},
};

}  // namespace

void COVVariant::InitQueryDumpRessources() {
  for (const DumpCaption& entry : kCaptions) {
    CTString loaded;
    // The text may point into `loaded`, which ends with this pass of the loop; hence the heap
    // copy.
    const wchar_t* text =
        DLLRES_bLoadString(&gstMyModuleInfo76, entry.messageId, &loaded) ? loaded.pszGet() : entry.fallback;
    size_t length = std::wcslen(text);
    auto* copy = static_cast<wchar_t*>(XMALLOC_pNew_((length + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::wmemcpy(copy, text, length + 1);
    // The old caption goes even when the copy failed, so a repeated load neither leaks nor keeps a
    // text from the earlier load.
    XMALLOC_Del_(*entry.caption);
    *entry.caption = copy;
  }
}

void COVVariant::FreeQueryDumpRessources() {
  for (const DumpCaption& entry : kCaptions) {
    XMALLOC_Del_(*entry.caption);
    *entry.caption = nullptr;
  }
}
