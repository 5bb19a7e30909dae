// How the error object's information items hold their value, by type.
#pragma once

#include "runtime/XError.h"

// Types 0, 34, 35 and above the last are never stored.
inline bool XErrorInfo_bNeverStored(int type) {
  return type <= 0 || type == 34 || type == 35 || type > EIT_LAST;
}

inline bool XErrorInfo_bIs32Bit(int type) {
  switch (type) {
    case EIT_BASECODE:
    case EIT_NATIVECODE:
    case EIT_ADOCODE:
    case EIT_XINFO:
    case EIT_ZCNXID:
    case EIT_TYPE_OVFILE:
    case EIT_IDCODE:
      return true;
    default:
      return false;
  }
}

inline bool XErrorInfo_bIs64Bit(int type) { return type == EIT_RECNUM || type == EIT_ZLOCKTIME; }

// Items 38 and 43: host objects counted through their AddRef and Release.
inline bool XErrorInfo_bIsForeignObject(int type) {
  return type == EIT_EXCEPTIONDOTNET || type == EIT_EXCEPTIONJAVA;
}

inline bool XErrorInfo_bIsText(int type) {
  return !XErrorInfo_bNeverStored(type) && !XErrorInfo_bIs32Bit(type) && !XErrorInfo_bIs64Bit(type) &&
         !XErrorInfo_bIsForeignObject(type) && type != EIT_DATAACCESS && type != EIT_POINTER;
}
