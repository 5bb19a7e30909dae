// The record-copy probe of a statement's one-row moves: a few bytes of a
// row's block, at the first bytes of a unique item that the fill plan
// writes there, that tell the row from the row before without the block
// being copied or compared whole. Blocks that differ there are not
// identical (CGVZBRecord::bEquals); blocks alike there are compared whole.
//
// A probe belongs to one fill plan, known by its stamp: a plan that reads
// into anything but the current record's block (a step of the host's, a
// value outside the block) has none, and every move copies the block. While
// the statement original's block waits to be made, the probe keeps its
// row's bytes (pbyKept). The probe holds no reference; the statement owns
// it and calls it under the statement's own lock.
#pragma once

#include <cstdint>
#include <cstring>

struct SGVFillStep;
class CGVZBRecord;

class CGVRecordProbe {
 public:
  // Whether the probe is the one of the fill plan of stamp `stamp`.
  bool bOfPlan(uint64_t stamp) const { return stamp == m_nStamp; }
  // The probe of the fill plan `plan` (`steps` steps, stamp `stamp`) over
  // the block of `current`: none when a step is not the driver's own or
  // writes outside that block, or no unique item of one column has bytes
  // there.
  void Find(uint64_t stamp, const SGVFillStep* plan, int steps, const CGVZBRecord* current);
  // No probe: a move copies the block whole.
  bool bNone() const { return m_nSize == 0; }
  // The probe's bytes in the value area `values` of a block.
  const uint8_t* pbyIn(const uint8_t* values) const { return values + m_nOffset; }
  // The bytes kept of the row whose block waits.
  const uint8_t* pbyKept() const { return m_abyKept; }
  // Whether the probe's bytes of `values` differ from `before` (the
  // probe's bytes of another block, or the kept ones). An integer item's 4
  // or 8 bytes compare as one word, without a call.
  [[gnu::always_inline]] bool bDiffers(const uint8_t* values, const uint8_t* before) const {
    const uint8_t* a = pbyIn(values);
    if (m_nSize == 4) {
      uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, before, 4);
      return x != y;
    }
    if (m_nSize == 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, before, 8);
      return x != y;
    }
    for (uint32_t i = 0; i < m_nSize; ++i)
      if (a[i] != before[i]) return true;
    return false;
  }
  // Keeps the probe's bytes of `values`, for the block that waits.
  [[gnu::always_inline]] void Keep(const uint8_t* values) {
    const uint8_t* from = pbyIn(values);
    if (m_nSize == 4) {
      std::memcpy(m_abyKept, from, 4);
    } else if (m_nSize == 8) {
      std::memcpy(m_abyKept, from, 8);
    } else {
      for (uint32_t i = 0; i < m_nSize; ++i) m_abyKept[i] = from[i];
    }
  }

 private:
  uint64_t m_nStamp = 0;     // of the fill plan the probe was found for
  uint32_t m_nOffset = 0;    // in the block's value area
  uint32_t m_nSize = 0;      // 0 to 16 bytes; 0: no probe
  uint8_t m_abyKept[16] = {};
};
