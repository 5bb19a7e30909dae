// The driver's error as the host reads it after a call that returned 0.
//
// The host borrows the object from the driver (or a table, or a statement)
// and never releases it; it stays valid until the owner's next call that
// resets it. Slot order is the contract, as for every host-facing interface.
#pragma once

#include <cstdint>

#include <ov/IGVVersion.h>

class CXError;

// How the host should react to an error.
enum eGV_ERRORTYPE : int {
  GV_ERRORTYPE_NONE = -1,          // nothing was reported
  GV_ERRORTYPE_GENERAL = 0,
  GV_ERRORTYPE_LOCK = 2,           // lock conflict
  GV_ERRORTYPE_DUPLICATE = 3,      // duplicate key
  GV_ERRORTYPE_NOTSUPPORTED = 7,   // operation not supported
  GV_ERRORTYPE_VALUEREQUIRED = 8,  // a value is required
  GV_ERRORTYPE_NOROWCHANGED = 9,   // an update changed no row
};

// The grade of an error: 1 none, 2 warning, 3 error.
enum eGVERRORLEVEL : int {
  GV_ERRORLEVEL_NONE = 1,
  GV_ERRORLEVEL_WARNING = 2,
  GV_ERRORLEVEL_ERROR = 3,
};

class IGVError : public IGVVersion {
 public:
  // The full text report of the error; valid until the next call of this
  // operation or the owner's reset.
  virtual const wchar_t* pszGetError() = 0;
  // The user error code; 0 when there is no error.
  virtual uint32_t dwGetErrorId() = 0;
  virtual eGV_ERRORTYPE eGetErrorType() = 0;
  // The logical table and item names the error concerns, or null.
  virtual const wchar_t* pszGetLogicalTableName() = 0;
  virtual const wchar_t* pszGetItemName() = 0;
  // The error record itself, owned by the error object.
  virtual CXError* pclGetXError() = 0;
  virtual eGVERRORLEVEL eGetErrorLevel() = 0;
  // Reserved; do nothing.
  virtual void EmptySlot52() = 0;
  virtual void EmptySlot53() = 0;
  virtual void EmptySlot54() = 0;
  virtual void EmptySlot55() = 0;
  virtual void EmptySlot56() = 0;

 protected:
  ~IGVError() = default;
};
