// The value operators of the host virtual machine's library, looked up by
// name ("nEgaliteEx", "nAdditionEx", ...) when the host binds them.
//
// The library and the stand-in host both include this header, so the
// calling forms below are the contract between the two. Every value pointer
// points at the value area of a variant value (offset 16 of a CAny) or at a
// buffer that holds the same raw representation.
//
// Status convention of every operator: below 100 success, 100 or more the
// host's error code, which the library hands to its caller unchanged; on an
// error nothing was written.
#pragma once

#include <cstdint>

// "bCanCompareEx": 1 when values of the two type codes can be compared.
using PFNCanCompareEx = int (*)(uint16_t typeA, uint16_t typeB);
// "wAjouteEx", "wSoustraitEx", "wMultiplieEx", "wDiviseEx", "wModuloEx":
// the type code of the result of the operation on values of the two type
// codes; 0 when the operation has no meaning for them.
using PFNGetTypeOperationEx = uint16_t (*)(uint16_t typeA, uint16_t typeB);

// Comparisons and logic ("nComparaisonEx" to "nOULogiqueEx"): the type
// words are whole (flags included). `result` receives the answer: 1 or 0,
// or for "nComparaisonEx" -1, 0 or 1 (a before, equal to, after b).
// `reserved` is always null.
using PFNComparaisonEx = int (*)(const void* a, uint16_t typeA, const void* b, uint16_t typeB, int* result,
                                 unsigned options, void* reserved);
// "nNONLogiqueEx": `result` receives 1 when a counts as false.
using PFNNONLogiqueEx = int (*)(const void* a, uint16_t typeA, int* result, unsigned options, void* reserved);
// "nNegationEx": the type code is the low byte only. `result` is a whole
// value area; it receives the raw representation of the result, whose type
// code goes to `resultType`. The receiver owns what the result points to.
using PFNNegationEx = int (*)(const void* a, uint16_t typeA, void* result, uint16_t* resultType,
                              unsigned options, void* reserved);
// "nAdditionEx", "nSoustractionEx", "nMultiplicationEx", "nDivisionEx",
// "nModuloEx": the same with two operands.
using PFNArithmetiqueEx = int (*)(const void* a, uint16_t typeA, const void* b, uint16_t typeB, void* result,
                                  uint16_t* resultType, unsigned options, void* reserved);

// "pQueryProxy": with kQueryProxyValueFactory, the host's value factory
// (an IVMFactory, HostValues.h); null for any other service.
using PFNQueryProxy = void* (*)(int service);
constexpr int kQueryProxyValueFactory = 102;
