/*
 * Runs the module's common start and end under one flag, so a repeated start or end does nothing.
 * The end clears the flag, which lets a later start initialise everything again.
 */
#include "hostvalues/MainCommun.h"

#include "hostvalues/DLLExecution.h"
#include "hostvalues/OVVariant.h"
#include "runtime/accesdllres.h"

bool CMainCommun76::gbInitLibraryDone = false;
HINSTANCE CMainCommun76::ghModule = nullptr;

int CMainCommun76::bInitLibraryCommon(HINSTANCE module) {
  if (!gbInitLibraryDone) {
    ghModule = module;
    DLLRES_bInit(module, 0);
    gbInitLibraryDone = true;
  }
  return 1;
}

int CMainCommun76::bTermLibraryCommon() {
  if (gbInitLibraryDone) {
    gbInitLibraryDone = false;
    COVVariant::FreeQueryDumpRessources();
    CBaseExecutionDLL::s_TermineDLL();
    DLLRES_Term();
  }
  return 1;
}
