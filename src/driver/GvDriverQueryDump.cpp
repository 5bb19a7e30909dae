// The query dump: a query's text and its parameters as the host reads them
// in a trace, under labels loaded from the module's messages.
#include <ov/TabValParser.h>

#include "driver/GvDriver.h"
#include "driver/GvDriverCommon.h"
#include "hostvalues/Any.h"
#include "runtime/ModuleInfo.h"
#include "runtime/accesdllres.h"

using namespace gvdriver;

namespace {

// Pairs a message number with the text used when that message cannot be loaded or comes back
// empty.
struct STDumpLabel {
  unsigned message;
  const wchar_t* builtIn;
};

// In the order of eGVDUMPLABEL.
constexpr STDumpLabel kDumpLabels[GV_DUMPLABEL_COUNT] = {
    {25676, L"Texte de la requête :"},
    {25679, L"Nombre de paramètres :"},
    {25678, L"Paramètre :"},
    {25675, L"Type Kalscript"},
    {25680, L"Type ADO"},
    {25670, L"Valeur"},
    {25674, L"Echec de la conversion de la valeur en texte."},
    {25810, L"Informations de bind des paramètres :"},
    {25843, L"Connexion parameters : "},
    {25846, L"DataSource : "},
    {25849, L"Provider : "},
    {25847, L"Utilisateur : "},
    {25848, L"Database : "},
    {25834, L"Connexion Timeout : "},
    {25835, L"Command Timeout : "},
    {25836, L"Lock Timeout : "},
    {25837, L"Cursor Position : "},
    {25838, L"Unicode actived : "},
    {25839, L"Lock Tag : "},
    {25840, L"Lock mode : "},
    {25841, L"ZB5 compatible Date Format : "},
    {25842, L"Charset : "},
    {25844, L"KS Page Code : "},
    {25845, L"Connexion Page Code: "},
    {25869, L"Native Library : "},
};

}  // namespace

void CGVDriver::InitQueryDumpRessources() {
  // The first label doubles as the mark that loading is done: each label ends up with at least its
  // trailing space, so a later call returns here.
  if (m_tcsDumpLabels[0].nTaille() != 0) return;
  for (int i = 0; i < GV_DUMPLABEL_COUNT; ++i) {
    CTString& label = m_tcsDumpLabels[i];
    if (!DLLRES_bLoadString(&gstMyModuleInfo76, kDumpLabels[i].message, &label) || label.nTaille() == 0)
      label.Set(kDumpLabels[i].builtIn);
    label.Add(L' ');
  }
}

// Replaces what dump held and returns 1 on every path. A maximum that becomes -1 as a long means
// no limit; 0 or another negative value leaves the dump empty. Null parameters leave out both the
// count and the list.
int CGVDriver::bGetQueryDump(CTString* dump, const wchar_t* query, CTabValParser* parameters,
                             unsigned long maximum) {
  InitQueryDumpRessources();
  const long limit = static_cast<long>(maximum);
  const auto full = [&] { return limit != -1 && dump->nTaille() >= limit; };
  dump->Set(pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT), TextOrEmpty(query), L"\r\n", nullptr);
  if (parameters != nullptr) {
    const uint32_t count = parameters->pValues != nullptr ? parameters->nValues : 0;
    dump->Add(pszGetDumpLabel(GV_DUMPLABEL_PARAMCOUNT), L"=", nullptr);
    dump->AddI8(static_cast<long>(count));
    dump->Add(L"\r\n");
    // The limit is tested between parameters, not inside one, so the last entry can overshoot.
    // With a limit of 100 and 90 characters so far, the next parameter is written whole and the
    // cut below brings the dump back to 100.
    for (uint32_t i = 0; i < count && !full(); ++i) {
      // The host's value is read through a copy: the dump never changes it.
      const CAny* hostValue = parameters->pValues[i].pValue;
      CAny value;
      if (hostValue != nullptr) value = *hostValue;
      const wchar_t* text = nullptr;
      // A missing host value, a null one and a cast result of 100 or more all end without text,
      // and the entry then shows the label for a value that cannot be converted.
      if (hostValue == nullptr || value.bIsNull() || value.__nCastToString(&text, nullptr) >= 100)
        text = nullptr;
      dump->Add(pszGetDumpLabel(GV_DUMPLABEL_PARAM), L" ", nullptr);
      dump->AddI8(static_cast<long>(i));
      dump->Add(L" :\t", pszGetDumpLabel(GV_DUMPLABEL_HOSTTYPE), L" = <");
      dump->AddI4(hostValue != nullptr ? hostValue->nGetTypeCode() : 0);
      dump->Add(L">\t", pszGetDumpLabel(GV_DUMPLABEL_VALUE), L" = <");
      dump->Add(text != nullptr ? text : pszGetDumpLabel(GV_DUMPLABEL_VALUENOTCONVERTIBLE));
      dump->Add(L">\r\n");
    }
  }
  if (limit == -1) return 1;
  if (limit <= 0) {
    dump->Vide();
  } else if (dump->nTaille() > limit) {
    // The shortened text is built in a second string because its source is the dump's own buffer.
    CTString cut;
    cut.Set(dump->pszGet(), static_cast<unsigned long>(limit));
    dump->Transfert(cut);
  }
  return 1;
}
