// The host virtual machine's value functions that the library calls: the
// conversion and its clean-up, and the value factory that makes decimal
// values. The host binds them once at start-up, before any other thread
// uses the library; afterwards they are only read.
//
// Until the host has bound them they are null, and every value operation
// that needs one answers ANY_ERR_NOT_BOUND instead of calling it (a decimal
// value then holds no decimal object).
#pragma once

#include <ov/HostValues.h>

// The result of a value operation whose host function was never bound.
constexpr int ANY_ERR_NOT_BOUND = 101;

extern PFNConversionDepassementExt gpfnConvDepExt;  // "nConversionDepassementExt"
extern PFNFinConversion gpfnFinConv;                // "FinConversion"
extern IVMFactory* gpiVMFactory;                    // "pQueryProxy" (102); host-owned
