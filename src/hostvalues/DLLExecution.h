// The component protocol with the host.
//
// The host starts and ends the library as one of its components through the
// exported Execution entry. At the start the library finds the host virtual
// machine's own Execution entry in the module whose handle the host passes,
// and asks it for the services it keeps in process-wide variables: above all
// the dynamic-string allocator and the locale information, which every text
// operation uses without a null test, so a successful Execution 3985 must
// come before any text work.
//
// Concurrency: none. The services are written by the start on the host's
// thread, before other threads use the library, and only read afterwards.
#pragma once

#include <ov/HostServices.h>

#include <cstdint>

#include "runtime/Export.h"
#include "runtime/HostTextServices.h"
#include "runtime/WinTypes.h"

class CXError;

// Execution commands of the library's own entry.
enum : int {
  EXECUTION_START = 3985,
  EXECUTION_END = 4875,
  EXECUTION_SET_LOCALE = 4878,
  EXECUTION_CHANGE_LANGUAGE = 4879,
  EXECUTION_INITIALISE_TYPE = 4963,
  EXECUTION_DUMP_MEMORY = 5238,
  EXECUTION_DEACTIVATE = 5684,
  EXECUTION_REACTIVATE = 5864,
};

extern "C" OV_EXPORT int Execution(int command, void* argument);

// The host services that every component shares; the locale (service 12,
// which Execution 4878 replaces) is the base's ms_piInfoLocale.
class CInformationDLL : public CInformationLocale {
 public:
  static IGlobalFactory* ms_piGlobalFactory;     // service 9
  static void* ms_piCollecteurTopo;              // service 10, kept only
  static void* ms_piInformationComposante;       // service 15, kept only
  static IRerAdav* ms_piRerAdav;                 // the library shop: start block or service 7
  static int32_t ms_nCodeProduitExecution;       // service 1
  static int32_t ms_nCodeProduitReel;            // service 5
  static int32_t ms_nLangueInterne;              // service 2
  static const wchar_t* ms_pszNomProduit;        // service 3
  static uintptr_t ms_dwOptions;                 // service 4
  static uint32_t ms_dwVersionActive;            // service 8; only ever raised
  static const BOOL* ms_pbMultithread;           // service 14

  // Looks the host entry up in `vmModule` and asks services 9, 10, 12, 13
  // and 15. Returns the entry, or null (nothing asked) when the module has
  // none.
  static HostExecutionFn _s_InitialiseCommun(HINSTANCE vmModule);
};

// A pool of recycled memory blocks; each block's first word links the next.
// Nothing in this library registers one, but the component's end empties any
// that exist.
class CRecycleurMemoire {
 public:
  int m_nNbBloc = 0;
  void* m_pPremierBloc = nullptr;
  CRecycleurMemoire* m_pclSuivant = nullptr;

  static CRecycleurMemoire* ms_pclListeRecycleur;

  // Frees every pooled block, counting the pool down to 0.
  void LibereTout();
};

// The one component object, published in gpclExecutionDLL76 while the
// component is started.
class CBaseExecutionDLL final {
 public:
  CBaseExecutionDLL() = default;
  // Empties the memory recyclers.
  ~CBaseExecutionDLL();
  CBaseExecutionDLL(const CBaseExecutionDLL&) = delete;
  CBaseExecutionDLL& operator=(const CBaseExecutionDLL&) = delete;

  virtual int vbInitialiseDLL() { return 1; }
  virtual void vSetUtilisation(unsigned, unsigned) {}
  virtual void vTermineDLL() {}
  virtual void vChangeLangue() {}
  virtual void vDesactiveApplication() {}
  virtual void vReactiveApplication() {}
  virtual int vbInitialiseTypeDINO(CXError*) { return 1; }
  virtual int vbDumpMemoire(IDumpMemoire*) { return 0; }

  // Execution 3985 and 4875.
  static int s_nDebut(const STStartBlock* block);
  static int s_nFin();

  // The module's own end: tells the host (3052) and destroys the object,
  // unless the object is already marked ended or never found the host entry.
  static void s_TermineDLL();

  // Helpers for the host's other codes; nothing in the library calls them.
  // Each answers 0 (or null) without a component object or a host entry.
  static intptr_t s_DebutThread();
  static intptr_t s_FinThread();
  intptr_t _bUtiliseNET();
  intptr_t _eGetModeSmartphone();
  static intptr_t s_eGetModeSmartphone();
  intptr_t _bRemplitPileC(int first, wchar_t* text, int second, int third);
  static int s_bRemplitPileC(int first, wchar_t* text, int second, int third);
  IRerAdav* _InitRerAdavMoiMeme();
  static IRerAdav* s_InitRerAdavMoiMeme();
  static HINSTANCE s_hGetHinstanceVM();
  // Starts a component object for the library's own use: it is marked ended,
  // so the host is never told of its end.
  static int s_bInitialiseMoiMeme(HINSTANCE vmModule);
  static void s_TermineMoiMeme();

  static int32_t ms_nNbInitialisation;  // start counter

  HINSTANCE m_hModuleVM = nullptr;          // handle given at the start
  HostExecutionFn m_pfnExecution = nullptr;  // the host VM's Execution
  int32_t m_bTermine = 0;                    // 1 once told to end

 private:
  // Finds the host entry and asks the services; 0 when the entry is missing
  // or vbInitialiseDLL refuses.
  int _bInitialise(HINSTANCE vmModule, IRerAdav* shop);
  void __TermineDLLInterne__INTERNE__();
  intptr_t _nAppelHote(int code, intptr_t argument);
  static void _s_Detruit();
};

extern CBaseExecutionDLL* gpclExecutionDLL76;
