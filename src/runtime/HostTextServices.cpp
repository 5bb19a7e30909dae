/*
 * Both pointers start as null, before any constructor runs.
 */
#include "runtime/HostTextServices.h"

IStrMemAlloc* CInformationModule::ms_piStrMemAlloc = nullptr;
IInfoLocale* CInformationLocale::ms_piInfoLocale = nullptr;
