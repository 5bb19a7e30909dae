// The buffers shared with the host: what every dynamic string and binary
// buffer does with the host's string allocator.
//
// A buffer is the data area that a string object points to, preceded by the
// host's header (flags, atomic reference count, capacity in bytes, used
// length in bytes; see STStrMemHeader). Every buffer comes from, is resized
// by and goes back to the allocator in CInformationModule::ms_piStrMemAlloc,
// which the component start sets before any text work; nothing here tests it.
//
// Sharing: a copy adds one to the count; the holder that brings it from 1 to
// 0 releases the buffer. A buffer counted 2 or more is never written: every
// change first makes it exclusive (copy-on-write). Only the count is shared
// between threads, and it is only touched atomically.
//
// Result codes of every operation: 0 success, STRMEM_ERR_SIZE (108) size out
// of range, STRMEM_ERR_CONVERSION (105) a conversion or a formatting
// produced nothing, any other value the allocator's own code, passed on.
// Callers take every value below 100 as success, so no failure is below it.
#pragma once

#include <ov/HostServices.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

enum : int {
  STRMEM_OK = 0,
  STRMEM_ERR_CONVERSION = 105,
  STRMEM_ERR_SIZE = 108,
};

// Whether a result code is the host allocator's own failure: memory ran out,
// not a conversion or a size.
inline bool STRMEM_bAllocatorFailed(int result) {
  return result >= 100 && result != STRMEM_ERR_CONVERSION && result != STRMEM_ERR_SIZE;
}

// Flags bit 0: the text ends with the high-value filler that the host puts
// at the upper bound of a range search. Set only by the host.
constexpr uint32_t STRMEM_FLAG_FILLER = 0x1;

// The largest request, in characters of a text or bytes of a binary buffer.
constexpr int STRMEM_MAX_REQUEST = 0x7FFFFEFF;

class CBaseStrMem {
 public:
  // Four zero bytes: an empty text of either character type.
  alignas(4) static const char ChaineVide[4];

  // Drops one reference of the buffer whose data starts at `data` and hands
  // it back to the allocator when that was the last one. Null is ignored.
  static void s_ReleaseStrMem(void* data);

 protected:
  CBaseStrMem() = default;
  ~CBaseStrMem() = default;

  static STStrMemHeader* s_pHeader(const void* data) { return StrMemHeaderOf(const_cast<void*>(data)); }
  static void s_AddRef(void* data);
  // The reference count; 0 for no buffer.
  static int s_nGetRef(const void* data) {
    return data == nullptr ? 0 : s_pHeader(data)->refCount.load(std::memory_order_acquire);
  }
  // True when no other string shares the buffer (a null buffer included).
  static bool s_bExclusive(const void* data) { return s_nGetRef(data) <= 1; }
  static size_t s_nLength(const void* data) {
    return data == nullptr ? 0 : static_cast<size_t>(s_pHeader(data)->length);
  }
  static size_t s_nCapacity(const void* data) { return data == nullptr ? 0 : s_pHeader(data)->capacity; }
  static uint32_t s_dwFlags(const void* data) { return data == nullptr ? 0 : s_pHeader(data)->flags; }

  // A fresh buffer of `bytes` (flags 0, count 1, length 0) into *ppData;
  // on failure *ppData is unchanged and the allocator's code returned.
  static int s_nAllocate(void** ppData, size_t bytes);

  // Makes *ppData a buffer that this holder alone owns with room for
  // `bytes`. A null buffer gets a fresh one (none for 0 bytes). An exclusive
  // buffer keeps its place unless it is too small, then it is resized. A
  // shared one is copied: the first min(bytes, length) bytes, and the flags
  // word when `keepFlags`; the reference to the old buffer is then dropped
  // (0 bytes: the holder is left with no buffer). On failure nothing changes.
  static int s_nPrepare(void** ppData, size_t bytes, bool keepFlags);

  // Replaces *ppData by a fresh copy of `bytes` bytes from `source` (which
  // may lie in the old buffer), of `room` bytes at least, terminated when
  // `terminate`; the old reference is dropped only once the copy exists, so
  // a failure changes nothing. The fresh buffer's flags are 0.
  static int s_nReplaceByCopy(void** ppData, const void* source, size_t bytes, size_t room, bool terminate);

  // Sets the used length of an exclusive buffer and, for a text, writes
  // the 32-bit zero right after the last used byte.
  static void s_SetLength(void* data, size_t bytes, bool terminate) {
    s_pHeader(data)->length = static_cast<int32_t>(bytes);
    if (terminate) {
      const uint32_t zero = 0;
      std::memcpy(static_cast<char*>(data) + bytes, &zero, sizeof zero);
    }
  }

  // *ppData shares `other` (one more reference), dropping its old buffer.
  static void s_Share(void** ppData, void* other);
  // *ppData takes over *ppOther's reference, dropping its old buffer;
  // *ppOther is left with no buffer.
  static void s_Move(void** ppData, void** ppOther);

  // Drops the holder's reference and leaves it with no buffer.
  static void s_Drop(void** ppData) {
    void* data = *ppData;
    *ppData = nullptr;
    s_ReleaseStrMem(data);
  }

  // True when [p, p + bytes) lies inside the data area of `data` (so it
  // must be read before that buffer moves or is overwritten).
  static bool s_bInside(const void* data, const void* p);
};
