// The host framework's services as the library sees them.
//
// The host application framework loads the driver library, hands it these
// service objects at start-up and keeps ownership of every one of them. Both
// the library and the stand-in host include this header, so the layouts and
// virtual slot orders below are the contract between the two: never reorder a
// slot, never add a virtual destructor. A slot named vReservedN holds a
// position of the host's table that nobody calls: it does nothing, so an
// implementation need not write it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Host interfaces the library receives and keeps without calling them.
class IRerAdav;
class IVMData;
class IZBForGV;
class IDumpMemoire;

// Entry of the host virtual machine's module, looked up by the name
// "Execution": code 3053 answers a service by number, code 3052 tells the
// host that the component ends.
using HostExecutionFn = intptr_t (*)(int code, intptr_t argument);

enum : int {
  kHostCodeService = 3053,
  kHostCodeComponentEnds = 3052,
  kHostCodeThreadStart = 3645,
  kHostCodeThreadEnd = 3795,
  kHostCodeFillCStack = 3184,
};

// Service numbers of code 3053.
enum : int {
  kServiceProductCodeExecution = 1,
  kServiceInternalLanguage = 2,
  kServiceProductName = 3,
  kServiceOptions = 4,
  kServiceProductCodeReal = 5,
  kServiceUsesNet = 6,
  kServiceLibraryShop = 7,
  kServiceActiveVersion = 8,
  kServiceGlobalFactory = 9,
  kServiceTopologyCollector = 10,
  kServiceSmartphoneMode = 11,
  kServiceLocaleInformation = 12,
  kServiceStringAllocator = 13,
  kServiceMultithreadFlag = 14,
  kServiceComponentInformation = 15,
};

// The record that the host passes with Execution command 3985. Host-owned.
struct STStartBlock {
  uint64_t formWord;     // > 15: the block carries the library shop below
  void* vmModule;        // handle of the host's virtual-machine module
  uint32_t usageFirst;   // passed to vSetUtilisation
  uint32_t usageSecond;  // passed to vSetUtilisation
  void* libraryShop;     // IRerAdav of the host; read only when formWord > 15
};
// The offsets of the 64-bit builds; 4-byte pointers pull the later fields in.
static_assert(offsetof(STStartBlock, vmModule) == 8);
static_assert(offsetof(STStartBlock, usageFirst) == 8 + sizeof(void*));
static_assert(offsetof(STStartBlock, usageSecond) == 12 + sizeof(void*));
static_assert(offsetof(STStartBlock, libraryShop) == 16 + sizeof(void*));

// Header that precedes the data of every dynamic-string buffer. The data
// pointer that a string object holds points just past it.
struct STStrMemHeader {
  uint32_t flags;                 // bit 0: text ends with the high-value filler
  std::atomic<int32_t> refCount;  // string objects sharing the buffer
  uint32_t capacity;              // usable bytes of the data area
  int32_t length;                 // used bytes
};
static_assert(sizeof(STStrMemHeader) == 16);
static_assert(std::atomic<int32_t>::is_always_lock_free);

inline STStrMemHeader* StrMemHeaderOf(void* data) {
  return reinterpret_cast<STStrMemHeader*>(static_cast<char*>(data) - sizeof(STStrMemHeader));
}

// The host's dynamic-string allocator (service 13). The data area of every
// buffer it hands out is followed by at least 4 writable bytes beyond the
// capacity, so a 32-bit terminator always fits.
class IStrMemAlloc {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual void vReserved2() {}
  // Frees a buffer whose reference count the caller brought to 0.
  virtual void Release(void* data) = 0;
  // On success returns 0 and stores a fresh buffer (flags 0, count 1, length
  // 0, capacity >= size) into *ppData; otherwise returns the host's error
  // code and leaves *ppData as it was.
  virtual int nAllocate(void** ppData, size_t size, uint32_t options) = 0;
  // On success returns 0 and leaves *ppData pointing to a buffer of at least
  // that capacity with the same content, length and flags.
  virtual int nResize(void** ppData, size_t size, uint32_t options) = 0;

 protected:
  ~IStrMemAlloc() = default;
};

// The host's locale information (service 12, replaced by Execution 4878).
// Compare results: 0 equal, 1 a after b, any other value a before b.
// Lengths of -1 mean "up to the terminator".
class IInfoLocale {
 public:
  virtual void vReserved0() {}
  virtual void vReserved1() {}
  virtual int nGetCharset() = 0;
  virtual int nGetCodePage() = 0;
  virtual int nGetLCID() = 0;
  virtual int nCompareA(int lcid, uint32_t flags, const char* a, int lengthA, const char* b,
                        int lengthB) = 0;
  virtual int nCompareW(int lcid, uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                        int lengthB) = 0;
  virtual int nCompareCharsetA(uint32_t flags, const char* a, int lengthA, const char* b,
                               int lengthB) = 0;
  virtual int nCompareCharsetW(uint32_t flags, const wchar_t* a, int lengthA, const wchar_t* b,
                               int lengthB) = 0;
  virtual int nSortKeyA(int lcid, unsigned char* destination, int destinationSize,
                        const char* source, int sourceLength) = 0;
  virtual void vReserved10() {}
  // Map operations: the number of units written; with no destination and a
  // size of 0, the number needed (no terminator counted).
  virtual int nMapA(int lcid, uint32_t flags, char* destination, int destinationSize,
                    const char* source, int sourceLength) = 0;
  virtual int nMapW(int lcid, uint32_t flags, wchar_t* destination, int destinationSize,
                    const wchar_t* source, int sourceLength) = 0;
  virtual int nMapCurrentA(uint32_t flags, char* destination, int destinationSize,
                           const char* source, int sourceLength) = 0;
  virtual int nMapCurrentW(uint32_t flags, wchar_t* destination, int destinationSize,
                           const wchar_t* source, int sourceLength) = 0;
  virtual int nGetSafeLCID() = 0;

 protected:
  ~IInfoLocale() = default;
};

// The host's message loader, installed with the library's CommandeComposante
// command 2: writes at most `capacity` characters of message `id` into
// `buffer` (no terminator promised) and returns the message's full length in
// characters, 0 when it does not know the number.
using HostLoadStringFn = int (*)(unsigned id, wchar_t* buffer, int capacity);

// Commands of the library's CommandeComposante entry.
enum : intptr_t {
  kComponentCommandSetLoadString = 2,  // argument: a HostLoadStringFn, or null to remove it
  kComponentCommandLoadString = 3,     // argument: an STLoadStringBlock
  kComponentCommandUsage = 4,          // argument: a message number; answers its usage value
};

// The block of CommandeComposante command 3. Host-owned.
struct STLoadStringBlock {
  uint32_t size;      // 24 (20 with 4-byte pointers)
  uint32_t id;        // message number
  wchar_t* buffer;    // receives the text and a terminator
  int32_t capacity;   // room of buffer in characters
  int32_t result;     // written back: the length, 0 when the message is not found
};
static_assert(offsetof(STLoadStringBlock, id) == 4);
static_assert(offsetof(STLoadStringBlock, buffer) == 8);
static_assert(offsetof(STLoadStringBlock, capacity) == 8 + sizeof(void*));
static_assert(offsetof(STLoadStringBlock, result) == 12 + sizeof(void*));
static_assert(sizeof(STLoadStringBlock) == 16 + sizeof(void*));

// The host's global factory (service 9). Its first operation answers how a
// type initialisation (Execution 4963) must proceed.
class IGlobalFactory {
 public:
  virtual int nInitialiseType(void* argument) = 0;

 protected:
  ~IGlobalFactory() = default;
};

