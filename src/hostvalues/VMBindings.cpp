/*
 * Defines the three host bindings, null until the host assigns them.
 */
#include "hostvalues/VMBindings.h"

PFNConversionDepassementExt gpfnConvDepExt = nullptr;
PFNFinConversion gpfnFinConv = nullptr;
IVMFactory* gpiVMFactory = nullptr;
