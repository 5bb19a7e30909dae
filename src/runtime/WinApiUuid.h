// Time-based UUIDs (RFC 4122 version 1) under the Windows names, for the
// Linux build. The node is random (made once per process), so the UUIDs are
// unique on this machine only, which the first call reports.
//
// Process-wide state (node, clock sequence, last time) without a lock: meant
// for one thread at a time.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
// 16 bytes. UuidCreate writes them in the order of RFC 4122, most
// significant byte first within each field: time-low (4), time-mid (2),
// time-high with the version (2), clock sequence with the variant (2), node
// (6); the fields below read them in that layout.
struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using GUID = _GUID;
using UUID = _GUID;
using RPC_STATUS = long;

// The status of a UUID that is unique on this machine only.
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;

// A new UUID; RPC_S_UUID_LOCAL_ONLY on the first call of the process, 0
// afterwards.
RPC_STATUS UuidCreate(_GUID* guid);
// The 16 bytes are equal.
BOOL IsEqualGUID(const _GUID& a, const _GUID& b);
#endif
