// Helpers of the in-memory B+-tree tests: numbers written as big-endian
// byte strings of any width (so that a byte compare orders them as
// numbers), and a reader of a whole tree that leaves its iterator where it
// was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/MemBTree.h"

namespace membtree_test {

inline int ByteCompare(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n); }

// n as `width` bytes, most significant first (zeros in front).
inline std::string Bytes(uint32_t n, size_t width) {
  std::string out(width, '\0');
  for (size_t i = 0; i < width && i < 4; ++i) out[width - 1 - i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

inline uint32_t Number(const void* bytes, size_t width) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint32_t n = 0;
  for (size_t i = width > 4 ? width - 4 : 0; i < width; ++i) n = (n << 8) | p[i];
  return n;
}

using Record = std::pair<uint32_t, uint32_t>;  // key, value

// Every record in order, read by walking the iterator, which is then put
// back on the record (or end position) it stood on.
inline std::vector<Record> Contents(CMemBTree& tree) {
  std::vector<Record> out;
  const int position = tree.nGetPosition();
  tree.GotoFirstRecord();
  if (tree.pReadKey() != nullptr) {
    do {
      const void* value = tree.pReadValue();
      out.emplace_back(Number(tree.pReadKey(), tree.nGetKeySize()),
                       value != nullptr ? Number(value, tree.nGetValueSize()) : 0);
    } while (tree.bAdvance(1, nullptr, 0));
  }
  if (position >= 0) tree.MoveTo(position);
  return out;
}

// The iterator as the test sees it: its position, key and value.
struct Place {
  int position;
  const void* key;
  const void* value;
  CMemDataNode* leaf;
  int keyPos;
  CMemDataNode* nestedLeaf;
  int valuePos;
  bool operator==(const Place& o) const {
    return position == o.position && key == o.key && value == o.value && leaf == o.leaf &&
           keyPos == o.keyPos && nestedLeaf == o.nestedLeaf && valuePos == o.valuePos;
  }
};

inline Place PlaceOf(const CMemBTree& tree) {
  const CMemBTree::CIterator& it = tree.GetIterator();
  return {tree.nGetPosition(), tree.pReadKey(),  tree.pReadValue(), it.m_pLeaf,
          it.m_nKey,           it.m_pNestedLeaf, it.m_nValue};
}

}  // namespace membtree_test
