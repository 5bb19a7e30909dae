/*
 * Builds UUIDs from the wall clock, a clock sequence and a node, and compares them bytewise.
 * UuidCreate fills the node on first use, takes a timestamp from NextTimestamp and packs the parts
 * into 16 bytes. Successive UUIDs differ because NextTimestamp either returns a new tick or, when
 * the clock has gone back, changes the sequence.
 */
#include "runtime/WinApiUuid.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace {

// Ticks of 100 ns from the start of the Gregorian calendar (1582-10-15) to
// 1970-01-01.
constexpr uint64_t kGregorianToUnix = 122192928000000000ULL;
// Extra ticks given to UUIDs made within one microsecond before the clock is
// read again.
constexpr int kMaxAdjustment = 9;

// The node means nothing until haveNode is set, nor do the sequence and last time until haveTime
// is.
struct SUuidState {
  bool haveNode = false;
  unsigned char node[6];
  bool haveTime = false;
  uint16_t clockSequence = 0;  // 13 bits
  struct timeval last = {0, 0};
  int adjustment = 0;
};
SUuidState gstUuidState;

int Compare(const struct timeval& a, const struct timeval& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
  if (a.tv_usec != b.tv_usec) return a.tv_usec < b.tv_usec ? -1 : 1;
  return 0;
}

// The timestamp of a new UUID, moving the clock sequence and the adjustment.
uint64_t NextTimestamp(SUuidState& state) {
  struct timeval now;
  // Repeats only while the clock stays in a microsecond whose ten ticks are used up.
  for (;;) {
    gettimeofday(&now, nullptr);
    if (!state.haveTime) {
      state.clockSequence = static_cast<uint16_t>(((rand() << 8) & 0x1FFF) | (rand() & 0xFF));
      state.haveTime = true;
      state.adjustment = 0;
      break;
    }
    const int order = Compare(now, state.last);
    if (order < 0) {
      // After a step back, timestamps may recur; the new sequence, wrapping from 0x1FFF to 0,
      // tells them apart.
      state.clockSequence = static_cast<uint16_t>((state.clockSequence + 1) & 0x1FFF);
      state.adjustment = 0;
      break;
    }
    if (order > 0) {
      state.adjustment = 0;
      break;
    }
    // Adjustments 0 to 9 fill one microsecond without reaching the next; an eleventh UUID waits.
    if (state.adjustment < kMaxAdjustment) {
      ++state.adjustment;
      break;
    }
  }
  // Follows the clock backwards too, so one step changes the sequence once.
  state.last = now;
  return static_cast<uint64_t>(now.tv_sec) * 10000000ULL + static_cast<uint64_t>(now.tv_usec) * 10 +
         static_cast<uint64_t>(state.adjustment) + kGregorianToUnix;
}

void PutBigEndian(unsigned char* out, uint64_t value, int bytes) {
  // Shifting makes the order independent of the machine: 0x1234 in two bytes becomes 12 34.
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

}  // namespace

RPC_STATUS UuidCreate(_GUID* guid) {
  SUuidState& state = gstUuidState;
  RPC_STATUS status = 0;
  if (!state.haveNode) {
    for (unsigned char& byte : state.node) byte = static_cast<unsigned char>(rand() & 0xFF);
    state.node[0] |= 0x80;
    state.haveNode = true;
    status = RPC_S_UUID_LOCAL_ONLY;
  }
  const uint64_t timestamp = NextTimestamp(state);
  unsigned char bytes[16];
  PutBigEndian(bytes, timestamp & 0xFFFFFFFF, 4);
  PutBigEndian(bytes + 4, (timestamp >> 32) & 0xFFFF, 2);
  // The version 1 takes the top four bits: 0x01EF becomes 0x11EF.
  PutBigEndian(bytes + 6, ((timestamp >> 48) & 0x0FFF) | 0x1000, 2);
  // The top bits 10 mark the variant: sequence 0x1234 gives 0x92, then 0x34.
  bytes[8] = static_cast<unsigned char>(0x80 | ((state.clockSequence >> 8) & 0x3F));
  bytes[9] = static_cast<unsigned char>(state.clockSequence & 0xFF);
  memcpy(bytes + 10, state.node, sizeof state.node);
  memcpy(guid, bytes, sizeof bytes);
  return status;
}

// The fields fill all 16 bytes without padding, so memcmp sees values only.
BOOL IsEqualGUID(const _GUID& a, const _GUID& b) { return memcmp(&a, &b, sizeof(_GUID)) == 0; }
