/*
 * Runs one counted component object for the host and keeps the host's services in static
 * variables. A start command travels from Execution through RunExecution and s_nDebut to
 * _bInitialise, which finds the host's entry and asks it one service after another. The object is
 * published in gpclExecutionDLL76, and the static helpers reach the host through the entry it
 * holds. s_nFin tears it down once the start count is 0, while s_TermineDLL and s_TermineMoiMeme
 * destroy it without consulting the count.
 */
#include "hostvalues/DLLExecution.h"

#include "runtime/ModuleSymbol.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "runtime/xmalloc.h"

IGlobalFactory* CInformationDLL::ms_piGlobalFactory = nullptr;
void* CInformationDLL::ms_piCollecteurTopo = nullptr;
void* CInformationDLL::ms_piInformationComposante = nullptr;
IRerAdav* CInformationDLL::ms_piRerAdav = nullptr;
int32_t CInformationDLL::ms_nCodeProduitExecution = 0;
int32_t CInformationDLL::ms_nCodeProduitReel = 0;
// This default and the ones around it hold until _bInitialise stores the host's answers over them.
int32_t CInformationDLL::ms_nLangueInterne = 12;
const wchar_t* CInformationDLL::ms_pszNomProduit = L"ORVANE";
uintptr_t CInformationDLL::ms_dwOptions = 0;
// This is also a floor: a host that answers 18 leaves 22 in place, and one that answers 25 raises
// it to 25.
uint32_t CInformationDLL::ms_dwVersionActive = 22;
const BOOL* CInformationDLL::ms_pbMultithread = nullptr;


CRecycleurMemoire* CRecycleurMemoire::ms_pclListeRecycleur = nullptr;

int32_t CBaseExecutionDLL::ms_nNbInitialisation = 0;
CBaseExecutionDLL* gpclExecutionDLL76 = nullptr;

namespace {

template <typename T>
T AskService(HostExecutionFn entry, int service) {
  intptr_t answer = entry(kHostCodeService, service);
  // The choice must be made at compile time, because neither cast compiles for the other kind of
  // T. An int32_t answer keeps only the low 32 bits of the host's intptr_t.
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(answer);
  } else {
    return static_cast<T>(answer);
  }
}

}  // namespace

HostExecutionFn CInformationDLL::_s_InitialiseCommun(HINSTANCE vmModule) {
  auto entry = reinterpret_cast<HostExecutionFn>(pModuleSymbol(vmModule, "Execution"));
  // Leaving before the first assignment keeps the services of an earlier start intact.
  if (entry == nullptr) return nullptr;
  ms_piGlobalFactory = AskService<IGlobalFactory*>(entry, kServiceGlobalFactory);
  ms_piCollecteurTopo = AskService<void*>(entry, kServiceTopologyCollector);
  ms_piInfoLocale = AskService<IInfoLocale*>(entry, kServiceLocaleInformation);
  CInformationModule::ms_piStrMemAlloc = AskService<IStrMemAlloc*>(entry, kServiceStringAllocator);
  ms_piInformationComposante = AskService<void*>(entry, kServiceComponentInformation);
  return entry;
}

void CRecycleurMemoire::LibereTout() {
  while (m_pPremierBloc != nullptr) {
    // The link lies inside the block itself, so it is read before the block is freed.
    void* next = *static_cast<void**>(m_pPremierBloc);
    XMALLOC_Del_(m_pPremierBloc);
    m_pPremierBloc = next;
    --m_nNbBloc;
  }
}

CBaseExecutionDLL::~CBaseExecutionDLL() {
  // Only the pooled blocks are freed; the recycler objects stay in the list with a count of 0.
  for (CRecycleurMemoire* recycler = CRecycleurMemoire::ms_pclListeRecycleur; recycler != nullptr;
       recycler = recycler->m_pclSuivant) {
    recycler->LibereTout();
  }
}

int CBaseExecutionDLL::_bInitialise(HINSTANCE vmModule, IRerAdav* shop) {
  // Without a module handle no service is asked and the start can still succeed; m_pfnExecution
  // then stays null, and a later start that brings a handle tries again.
  if (vmModule != nullptr) {
    m_hModuleVM = vmModule;
    m_pfnExecution = CInformationDLL::_s_InitialiseCommun(vmModule);
    if (m_pfnExecution == nullptr) return 0;
    // A shop passed in the start block wins; service 7 is asked only when there is none.
    CInformationDLL::ms_piRerAdav =
        shop != nullptr ? shop : AskService<IRerAdav*>(m_pfnExecution, kServiceLibraryShop);
    CInformationDLL::ms_nCodeProduitExecution =
        AskService<int32_t>(m_pfnExecution, kServiceProductCodeExecution);
    CInformationDLL::ms_nCodeProduitReel = AskService<int32_t>(m_pfnExecution, kServiceProductCodeReal);
    CInformationDLL::ms_nLangueInterne = AskService<int32_t>(m_pfnExecution, kServiceInternalLanguage);
    CInformationDLL::ms_pszNomProduit = AskService<const wchar_t*>(m_pfnExecution, kServiceProductName);
    CInformationDLL::ms_dwOptions = AskService<uintptr_t>(m_pfnExecution, kServiceOptions);
    CInformationDLL::ms_dwVersionActive = std::max(
        CInformationDLL::ms_dwVersionActive, AskService<uint32_t>(m_pfnExecution, kServiceActiveVersion));
    CInformationDLL::ms_pbMultithread = AskService<const BOOL*>(m_pfnExecution, kServiceMultithreadFlag);
  }
  return vbInitialiseDLL();
}

// Each start, the first or a repeated one, reads the block, so it must not be null. A failed start
// returns before the counter is raised, but the object stays published for the next attempt.
int CBaseExecutionDLL::s_nDebut(const STStartBlock* block) {
  CBaseExecutionDLL* component = gpclExecutionDLL76;
  if (component == nullptr) {
    component = new (std::nothrow) CBaseExecutionDLL;
    if (component == nullptr) return 0;
    gpclExecutionDLL76 = component;
    // libraryShop is read only when formWord is above 15: with 15 the shop is null and
    // _bInitialise asks the host for it, with 16 the field is used.
    IRerAdav* shop = block->formWord > 15 ? static_cast<IRerAdav*>(block->libraryShop) : nullptr;
    if (!component->_bInitialise(static_cast<HINSTANCE>(block->vmModule), shop)) return 0;
  } else if (component->m_pfnExecution == nullptr && block->vmModule != nullptr) {
    // An earlier start left the object without a host entry: look again, so
    // the component never counts as started with its services unset.
    IRerAdav* shop = block->formWord > 15 ? static_cast<IRerAdav*>(block->libraryShop) : nullptr;
    if (!component->_bInitialise(static_cast<HINSTANCE>(block->vmModule), shop)) return 0;
  }
  component->vSetUtilisation(block->usageFirst, block->usageSecond);
  ++ms_nNbInitialisation;
  return 1;
}

void CBaseExecutionDLL::__TermineDLLInterne__INTERNE__() { m_bTermine = 1; }

void CBaseExecutionDLL::_s_Detruit() {
  delete gpclExecutionDLL76;
  gpclExecutionDLL76 = nullptr;
}

int CBaseExecutionDLL::s_nFin() {
  // After two starts the first end takes the count from 2 to 1 and keeps the object; the second
  // reaches 0 and goes on to the teardown. A count already at 0, as after a failed start, goes
  // straight to the teardown.
  if (ms_nNbInitialisation != 0) {
    --ms_nNbInitialisation;
    if (ms_nNbInitialisation != 0) return 1;
  }
  if (gpclExecutionDLL76 != nullptr) {
    // The mark comes before vTermineDLL, so s_TermineDLL called from then on returns without
    // telling the host.
    gpclExecutionDLL76->__TermineDLLInterne__INTERNE__();
    gpclExecutionDLL76->vTermineDLL();
    _s_Detruit();
  }
  return 1;
}

void CBaseExecutionDLL::s_TermineDLL() {
  CBaseExecutionDLL* component = gpclExecutionDLL76;
  if (component == nullptr || component->m_bTermine || component->m_pfnExecution == nullptr) return;
  // The host is told while the object still exists; the entry is a member of it and is gone after
  // _s_Detruit.
  component->m_pfnExecution(kHostCodeComponentEnds, 0);
  _s_Detruit();
}

intptr_t CBaseExecutionDLL::_nAppelHote(int code, intptr_t argument) {
  // A 0 can be the host's own answer or mean that there is no entry; callers cannot tell the two
  // apart.
  return m_pfnExecution != nullptr ? m_pfnExecution(code, argument) : 0;
}

intptr_t CBaseExecutionDLL::s_DebutThread() {
  return gpclExecutionDLL76 != nullptr ? gpclExecutionDLL76->_nAppelHote(kHostCodeThreadStart, 0) : 0;
}

intptr_t CBaseExecutionDLL::s_FinThread() {
  return gpclExecutionDLL76 != nullptr ? gpclExecutionDLL76->_nAppelHote(kHostCodeThreadEnd, 0) : 0;
}

intptr_t CBaseExecutionDLL::_bUtiliseNET() { return _nAppelHote(kHostCodeService, kServiceUsesNet); }

intptr_t CBaseExecutionDLL::_eGetModeSmartphone() {
  return _nAppelHote(kHostCodeService, kServiceSmartphoneMode);
}

intptr_t CBaseExecutionDLL::s_eGetModeSmartphone() {
  return gpclExecutionDLL76 != nullptr ? gpclExecutionDLL76->_eGetModeSmartphone() : 0;
}

intptr_t CBaseExecutionDLL::_bRemplitPileC(int first, wchar_t* text, int second, int third) {
  // The host receives the address of this local block, so the order and types of its fields are
  // part of the protocol, and the block is valid only until the call returns.
  struct {
    int32_t first;
    wchar_t* text;
    int32_t second;
    int32_t third;
  } block = {first, text, second, third};
  return _nAppelHote(kHostCodeFillCStack, reinterpret_cast<intptr_t>(&block));
}

int CBaseExecutionDLL::s_bRemplitPileC(int first, wchar_t* text, int second, int third) {
  if (gpclExecutionDLL76 == nullptr) return 0;
  return gpclExecutionDLL76->_bRemplitPileC(first, text, second, third) != 0 ? 1 : 0;
}

IRerAdav* CBaseExecutionDLL::_InitRerAdavMoiMeme() {
  if (m_pfnExecution == nullptr) return nullptr;
  CInformationDLL::ms_piRerAdav = AskService<IRerAdav*>(m_pfnExecution, kServiceLibraryShop);
  return CInformationDLL::ms_piRerAdav;
}

IRerAdav* CBaseExecutionDLL::s_InitRerAdavMoiMeme() {
  if (gpclExecutionDLL76 == nullptr) return nullptr;
  // The host is asked only while no shop is known, so one given at the start is never replaced
  // here.
  if (CInformationDLL::ms_piRerAdav == nullptr) gpclExecutionDLL76->_InitRerAdavMoiMeme();
  return CInformationDLL::ms_piRerAdav;
}

HINSTANCE CBaseExecutionDLL::s_hGetHinstanceVM() {
  return gpclExecutionDLL76 != nullptr ? gpclExecutionDLL76->m_hModuleVM : nullptr;
}

// Asks only the common services of _s_InitialiseCommun: product codes, language, options and shop
// keep their values, and the start counter is not raised.
int CBaseExecutionDLL::s_bInitialiseMoiMeme(HINSTANCE vmModule) {
  if (gpclExecutionDLL76 != nullptr) return 1;
  auto* component = new (std::nothrow) CBaseExecutionDLL;
  if (component == nullptr) return 0;
  gpclExecutionDLL76 = component;
  component->m_hModuleVM = vmModule;
  component->m_pfnExecution = CInformationDLL::_s_InitialiseCommun(vmModule);
  if (component->m_pfnExecution == nullptr) return 0;
  component->__TermineDLLInterne__INTERNE__();
  return 1;
}

void CBaseExecutionDLL::s_TermineMoiMeme() { _s_Detruit(); }

namespace {

int RunExecution(int command, void* argument) {
  CBaseExecutionDLL* component = gpclExecutionDLL76;
  switch (command) {
    case EXECUTION_START:
      return CBaseExecutionDLL::s_nDebut(static_cast<const STStartBlock*>(argument));
    case EXECUTION_END:
      return CBaseExecutionDLL::s_nFin();
    case EXECUTION_SET_LOCALE:
      // The pointer is kept as given, so the object must outlive its use; the next
      // _s_InitialiseCommun replaces it with service 12.
      CInformationDLL::ms_piInfoLocale = static_cast<IInfoLocale*>(argument);
      return 1;
    case EXECUTION_CHANGE_LANGUAGE:
      if (component != nullptr) component->vChangeLangue();
      return 1;
    case EXECUTION_INITIALISE_TYPE:
      // Only a factory answer above 1 hands the type to the component. The result is then 2 if
      // there is no component or it refuses, and 1 otherwise; without a factory it is 1 as well.
      if (CInformationDLL::ms_piGlobalFactory != nullptr &&
          CInformationDLL::ms_piGlobalFactory->nInitialiseType(argument) > 1) {
        if (component == nullptr || !component->vbInitialiseTypeDINO(static_cast<CXError*>(argument))) {
          return 2;
        }
      }
      return 1;
    case EXECUTION_DUMP_MEMORY:
      return component != nullptr && component->vbDumpMemoire(static_cast<IDumpMemoire*>(argument)) ? 1 : 0;
    case EXECUTION_DEACTIVATE:
      if (component != nullptr) component->vDesactiveApplication();
      return 1;
    case EXECUTION_REACTIVATE:
      if (component != nullptr) component->vReactiveApplication();
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// A host entry: nothing thrown inside the component reaches the host.
extern "C" int Execution(int command, void* argument) {
  try {
    return RunExecution(command, argument);
  } catch (...) {
    return 0;
  }
}
