// The host's description of one server connection, as the driver reads it.
//
// The host owns the object and hands it to the driver with every connection
// request; the driver calls its slots and the host calls nothing on it. A
// connection keeps one host reference (slots 5 and 6) for as long as it
// lives. Slot positions are the contract: never reorder a slot, never add a
// virtual destructor. The slots that no part of the driver calls keep their
// place under reserved names.
//
// Texts are the platform's wide strings, owned by the host and valid while
// the host object lives; any of them may be null.
#pragma once

#include <cstddef>
#include <cstdint>

// The object that slot 18 returns: after one pointer-sized field comes the
// connection name, held as an owned wide string (a single pointer, null when
// the name is empty).
struct STConnectionNameHolder {
  void* pReserved;
  const wchar_t* pszName;
};
static_assert(offsetof(STConnectionNameHolder, pszName) == sizeof(void*));

// Bits of the cursor options (slot 19).
enum : long {
  GV_CURSOROPTION_SERVER = 0x1,
  GV_CURSOROPTION_CLIENT = 0x2,
};

// Access of the connection (slot 11).
enum : int {
  GV_ACCESS_READONLY = 1,
};

class IGVConnectionDescription {
 public:
  // 0: the version of this interface; above 3 the host serves slot 22.
  virtual unsigned nGetVersion() = 0;
  virtual int nGetCompatSince() = 0;       // 1
  virtual int nGetGVVersion() = 0;         // 2
  virtual int nGetGVCompatSince() = 0;     // 3
  virtual void GVVersion_EmptySlot_3() = 0;  // 4
  virtual int ExternalAddRef() = 0;        // 5: one more host reference
  virtual int nExternalRelease() = 0;      // 6: drops one
  virtual const wchar_t* pszGetUserName() = 0;     // 7
  virtual const wchar_t* pszGetPassword() = 0;     // 8
  virtual const wchar_t* pszGetDataBase() = 0;     // 9: the data source (the server)
  virtual const wchar_t* pszGetDescription() = 0;  // 10
  virtual int eGetAccess() = 0;                    // 11: GV_ACCESS_READONLY or other
  virtual int nGetNbParam() = 0;                   // 12
  virtual void* pclGetParam(int index) = 0;        // 13: a host object, passed on unread
  virtual const wchar_t* pszGetProvider() = 0;     // 14: provider text, itself an option text
  virtual int nGetConnectionTimeout() = 0;         // 15: -1 when not given
  virtual int nGetCommandTimeout() = 0;            // 16: -1 when not given
  virtual const wchar_t* pszGetExtendedInfo() = 0;  // 17: the option text name=value;...
  virtual const STConnectionNameHolder* pclGetConnectionName() = 0;  // 18
  virtual long lGetCursorOptions() = 0;            // 19: GV_CURSOROPTION_ bits
  virtual void vReserved20() {}                  // 20
  virtual const wchar_t* pszGetDefaultDataBase() = 0;  // 21
  virtual int64_t llGetCacheSize() = 0;            // 22: only when the version is above 3
  virtual void vReserved23() {}                  // 23
  virtual void vReserved24() {}                  // 24
  virtual const wchar_t* pszGetLogicalConnectionName() = 0;  // 25

 protected:
  ~IGVConnectionDescription() = default;
};
