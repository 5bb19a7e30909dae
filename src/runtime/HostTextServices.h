// The two host services that every text operation reads: the allocator of
// the dynamic strings and the host locale's case and accent maps.
//
// The component's start (the host-values layer's Execution entry) fills
// them before any text work; this layer only reads them. CInformationDLL,
// which holds the other host services, publishes the locale through its base
// CInformationLocale, so both names reach the same variable.
//
// Concurrency: written by the start on the host's thread (the locale again by
// the host's locale change), only read afterwards.
#pragma once

#include <ov/HostServices.h>

// The services of this module.
class CInformationModule {
 public:
  static IStrMemAlloc* ms_piStrMemAlloc;  // service 13: allocator of every dynamic string
};

// The host locale that every component shares.
class CInformationLocale {
 public:
  static IInfoLocale* ms_piInfoLocale;  // service 12; Execution 4878 replaces it
};
