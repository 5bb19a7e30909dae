// The in-memory B+-tree: building a whole tree at once from unsorted records.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/MemBTree.h"
#include "runtime/MemBucket.h"
#include "runtime/SimpleBuffer.h"
#include "runtime/TObjAlloc.h"

namespace {

// Quicksort of n packed records of `size` bytes: median-of-three pivot,
// runs of at most 8 records finished by a selection sort, the larger part
// kept on an explicit stack while the smaller one is sorted first (so the
// stack never holds more than log2(n) parts). `room` holds two records.
template <typename Compare>
void SortRecords(char* base, int n, size_t size, char* room, Compare compare) {
  char* pivot = room;
  char* swap = room + size;
  const auto at = [&](int i) { return base + static_cast<size_t>(i) * size; };
  const auto exchange = [&](int a, int b) {
    std::memcpy(swap, at(a), size);
    std::memcpy(at(a), at(b), size);
    std::memcpy(at(b), swap, size);
  };
  struct Range {
    int lo;
    int hi;
  } stack[64];
  int depth = 0;
  stack[depth++] = {0, n - 1};
  while (depth > 0) {
    Range range = stack[--depth];
    for (;;) {
      const int lo = range.lo;
      const int hi = range.hi;
      if (hi - lo < 8) {
        for (int last = hi; last > lo; --last) {
          int largest = lo;
          for (int i = lo + 1; i <= last; ++i) {
            if (compare(at(i), at(largest)) > 0) largest = i;
          }
          if (largest != last) exchange(largest, last);
        }
        break;
      }
      const int mid = lo + (hi - lo) / 2;
      if (compare(at(mid), at(lo)) < 0) exchange(mid, lo);
      if (compare(at(hi), at(lo)) < 0) exchange(hi, lo);
      if (compare(at(hi), at(mid)) < 0) exchange(hi, mid);
      std::memcpy(pivot, at(mid), size);
      int i = lo - 1;
      int j = hi + 1;
      for (;;) {
        do ++i;
        while (compare(at(i), pivot) < 0);
        do --j;
        while (compare(at(j), pivot) > 0);
        if (i >= j) break;
        exchange(i, j);
      }
      // [lo, j] and [j + 1, hi]: the larger waits, the smaller goes on.
      if (j - lo < hi - j - 1) {
        stack[depth++] = {j + 1, hi};
        range = {lo, j};
      } else {
        stack[depth++] = {lo, j};
        range = {j + 1, hi};
      }
    }
  }
}

}  // namespace

int CMemBTree::bLoadBulk(const void* keys, const void* values, int n) {
  m_bOutOfMemory = false;
  if (m_pIndexPool == nullptr || m_pRoot != nullptr || n < 0) return 0;
  if (n == 0) return 1;
  if (keys == nullptr || (m_nValueSize != 0 && values == nullptr)) return 0;

  // The records packed (key, then value) into scratch space and sorted
  // there, where the sort reads and moves neighbouring bytes.
  const size_t size = m_nKeySize + m_nValueSize;
  CSimpleBuffer packed;
  CSimpleBuffer room;
  if (!packed.SetSize(static_cast<size_t>(n) * size) || !room.SetSize(2 * size)) {
    m_bOutOfMemory = true;
    return 0;
  }
  char* records = static_cast<char*>(packed.pGetData());
  for (int i = 0; i < n; ++i) {
    char* record = records + static_cast<size_t>(i) * size;
    std::memcpy(record, static_cast<const char*>(keys) + static_cast<size_t>(i) * m_nKeySize, m_nKeySize);
    if (m_nValueSize != 0) {
      std::memcpy(record + m_nKeySize,
                  static_cast<const char*>(values) + static_cast<size_t>(i) * m_nValueSize, m_nValueSize);
    }
  }
  const auto compare = [this](const void* a, const void* b) { return _nCompareRec(a, b); };
  SortRecords(records, n, size, static_cast<char*>(room.pGetData()), compare);
  for (int i = 1; i < n; ++i) {
    if (compare(records + static_cast<size_t>(i - 1) * size, records + static_cast<size_t>(i) * size) == 0)
      return 0;
  }
  return _nBuildFromSorted(records, size, n);
}

int CMemBTree::_nBuildFromSorted(const char* records, size_t stride, int n) {
  const auto keyAt = [&](int i) { return records + static_cast<size_t>(i) * stride; };
  const auto valueAt = [&](int i) { return keyAt(i) + m_nKeySize; };

  // Distinct keys, and the longest run of one key.
  int distinct = 1;
  int longestRun = 1;
  for (int i = 1, run = 1; i < n; ++i) {
    if (m_pfnKeyCompare(keyAt(i - 1), keyAt(i), m_nKeySize) != 0) {
      ++distinct;
      run = 1;
    } else {
      longestRun = std::max(longestRun, ++run);
    }
  }
  const int leaves = (distinct - 1) / m_nOrder + 1;
  // Every index node takes up to order + 1 children, so that two nodes
  // sharing a level never fall under the minimum fill.
  const int fanout = m_nOrder + 1;
  int indexNodes = 0;
  for (int count = leaves;;) {
    const int nodes = (count - 1) / fanout + 1;
    indexNodes += nodes;
    if (nodes == 1) break;
    count = nodes;
  }

  // All storage first: nodes, and room to gather a run of values.
  CSimpleBuffer nodeBuffer;
  CSimpleBuffer runBuffer;
  if (!nodeBuffer.SetSize(static_cast<size_t>(leaves + indexNodes) * sizeof(CMemNode*)) ||
      (longestRun > 1 && !runBuffer.SetSize(static_cast<size_t>(longestRun) * m_nValueSize))) {
    m_bOutOfMemory = true;
    return 0;
  }
  auto** nodes = static_cast<CMemNode**>(nodeBuffer.pGetData());
  int made = 0;
  const auto release = [&] {
    for (int i = 0; i < made; ++i) {
      if (i < leaves) {
        __DeleteDataNode(static_cast<CMemDataNode*>(nodes[i]));
      } else {
        __FreeIndexNode(static_cast<CMemIndexNode*>(nodes[i]));
      }
    }
    m_bOutOfMemory = true;
    return 0;
  };
  for (; made < leaves + indexNodes; ++made) {
    CMemNode* node = made < leaves ? static_cast<CMemNode*>(__pclCreateDataNode(nullptr))
                                   : static_cast<CMemNode*>(__pclCreateIndexNode(nullptr));
    if (node == nullptr) return release();
    nodes[made] = node;
  }

  // Leaves: distinct / leaves keys each, the first (distinct % leaves) one more.
  int next = 0;
  for (int l = 0; l < leaves; ++l) {
    auto* leaf = static_cast<CMemDataNode*>(nodes[l]);
    leaf->m_pPrevious = l > 0 ? static_cast<CMemDataNode*>(nodes[l - 1]) : nullptr;
    leaf->m_pNext = l + 1 < leaves ? static_cast<CMemDataNode*>(nodes[l + 1]) : nullptr;
    const int want = distinct / leaves + (l < distinct % leaves ? 1 : 0);
    for (int k = 0; k < want; ++k) {
      int end = next + 1;
      while (end < n && m_pfnKeyCompare(keyAt(next), keyAt(end), m_nKeySize) == 0) ++end;
      const int run = end - next;
      if (run == 1) {
        _WriteEntry(leaf, k, keyAt(next), m_nValueSize != 0 ? valueAt(next) : nullptr);
      } else {
        auto* gathered = static_cast<char*>(runBuffer.pGetData());
        for (int i = 0; i < run; ++i)
          std::memcpy(gathered + i * m_nValueSize, valueAt(next + i), m_nValueSize);
        CMemBucket* bucket = CMemBucket::pclCreate(this, CMemBucket::nClassFor(run), gathered, run);
        if (bucket == nullptr) return release();
        std::memcpy(_pLeafKey(leaf, k), keyAt(next), m_nKeySize);
        _SetBucket(leaf, k, bucket);
      }
      leaf->m_nKeys = k + 1;
      leaf->m_nRecords += run;
      next = end;
    }
  }

  // Index levels, bottom-up, each node built in place of the first child it
  // takes.
  CMemNode** level = nodes;
  int count = leaves;
  int spare = leaves;
  for (;;) {
    const int parents = (count - 1) / fanout + 1;
    int child = 0;
    for (int p = 0; p < parents; ++p) {
      auto* node = static_cast<CMemIndexNode*>(nodes[spare++]);
      const int take = count / parents + (p < count % parents ? 1 : 0);
      CMemNode** children = _ppChildren(node);
      int records = 0;
      for (int i = 0; i < take; ++i, ++child) {
        CMemNode* c = level[child];
        children[i] = c;
        records += c->bIsLeaf() ? static_cast<CMemDataNode*>(c)->m_nRecords
                                : static_cast<CMemIndexNode*>(c)->m_nRecords;
        if (i > 0) std::memcpy(_pIndexKey(node, i - 1), _pSmallestKey(c), m_nKeySize);
      }
      node->m_nKeys = take - 1;
      node->m_nRecords = records;
      level[p] = node;
    }
    count = parents;
    if (count == 1) break;
  }
  m_pRoot = static_cast<CMemIndexNode*>(level[0]);
  m_pRoot->m_nType = CMemNode::eRoot;
  m_nDistinctKeys = distinct;
  GotoEnd();
  return 1;
}
