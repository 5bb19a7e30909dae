// The host value that a value holder of the driver's own kind keeps as it
// is, read where it stands in place of a copy.
#pragma once

#include <typeinfo>

#include "hostvalues/Any.h"
#include "model/GVCnvVariant.h"

// What the holder's vbGetValue would copy, for a holder of exactly the
// driver's kind keeping a host value; null for any other (no holder, a
// derived kind, a value kept in a buffer), which is read through
// vbGetValue. The pointer lives as long as the holder keeps its value.
inline const CAny* g_pclHeldValue(CGVConvertVariant* holder) {
  if (holder == nullptr || typeid(*holder) != typeid(CGVConvertVariant) ||
      (holder->eGetVarType() != GV_VARTYPE_ANY && holder->eGetVarType() != GV_VARTYPE_UNREAD))
    return nullptr;
  return holder->pclGetValue();
}
