/*
 * Hands out fixed-size blocks from chunks and takes them back in constant time, apart from
 * creating a chunk. pAllocate uses the head of the m_pWithFree list and moves a chunk to m_pFull
 * once its last slot is taken; Free reads the chunk from the word before the object and makes the
 * opposite move. The free count of a chunk decides which list it belongs on, so count, free list
 * and list membership have to change together.
 */
#include "runtime/TObjAlloc.h"

#include <new>

#include "runtime/ContainerMemory.h"

const int CTObjAlloc::mg_nSpaceCostPerChunk = static_cast<int>(sizeof(CTObjAlloc::CChunk));
const int CTObjAlloc::mg_nSpaceCostPerObj = static_cast<int>(sizeof(void*));

namespace {

// Every object starts on an 8-byte boundary, on 32-bit builds too (a chunk
// from the heap is at least 8-aligned): the header and one slot word end on
// a boundary, and each slot, its word and its object, takes a multiple of 8.
constexpr size_t kObjectAlignment = 8;
// With 8-byte pointers the header takes 40 bytes and the word 8, so the first object starts at
// offset 48; with 4-byte pointers it is 20 + 4 = 24.
static_assert((sizeof(CTObjAlloc::CChunk) + sizeof(void*)) % kObjectAlignment == 0);

size_t SlotStride(size_t objectSize) {
  // Rounds up to a multiple of 8. A 20-byte object with an 8-byte word gives 35 & ~7 = 32.
  return (sizeof(void*) + objectSize + kObjectAlignment - 1) & ~(kObjectAlignment - 1);
}

}  // namespace

// --- Chunks ------------------------------------------------------------------

CTObjAlloc::CChunk* CTObjAlloc::CChunk::pclCreateChunk(CTObjAlloc& pool) {
  void* block = CContainerMemory::pNew(pool.nGetChunkBytes());
  if (block == nullptr) return nullptr;
  auto* chunk = new (block) CChunk;
  // The owner has to be set before bInit, which reads the stride and the slot count from it.
  chunk->m_pOwner = &pool;
  chunk->m_pNext = nullptr;
  chunk->m_pPrevious = nullptr;
  chunk->bInit();
  return chunk;
}

void CTObjAlloc::CChunk::bInit() {
  const size_t stride = m_pOwner->_nSlotStride();
  const int count = m_pOwner->m_nObjectsPerChunk;
  char* slots = _pSlots();
  for (int i = 0; i < count; ++i) {
    // The modulo closes the circle: with three slots the links run 0 to 1, 1 to 2 and 2 to 0.
    char* next = slots + static_cast<size_t>((i + 1) % count) * stride;
    *reinterpret_cast<void**>(slots + static_cast<size_t>(i) * stride) = next;
  }
  m_pFreeList = reinterpret_cast<void**>(slots);
  m_nFree = count;
}

// Takes the slot after m_pFreeList, so unlinking changes one link and needs no search. A slot that
// links to itself is the last one, and the list becomes null. A fresh chunk of three gives out
// slots 1, 2 and then 0. The word of the taken slot is overwritten with the chunk's address, which
// Free relies on.
void** CTObjAlloc::CChunk::__puAlloc() {
  void** slot = static_cast<void**>(*m_pFreeList);
  if (slot == m_pFreeList) {
    m_pFreeList = nullptr;
  } else {
    *m_pFreeList = *slot;
  }
  *slot = this;
  --m_nFree;
  return slot;
}

// Adding 1 to the void** skips the slot's word.
void* CTObjAlloc::CChunk::pAllocate() { return __puAlloc() + 1; }

// The slot goes in right after m_pFreeList, so it is the next one __puAlloc takes. In a full chunk
// it becomes a circle of one.
void CTObjAlloc::CChunk::pclFree(void* object) {
  void** slot = static_cast<void**>(object) - 1;
  if (m_pFreeList == nullptr) {
    *slot = slot;
    m_pFreeList = slot;
  } else {
    *slot = *m_pFreeList;
    *m_pFreeList = slot;
  }
  ++m_nFree;
}

// A null next makes this chunk the head with no neighbours, so it may be passed only for an empty
// list; otherwise the chunks already there would be lost.
void CTObjAlloc::CChunk::pclInsertBefore(CChunk** head, CChunk* next) {
  m_pNext = next;
  m_pPrevious = next != nullptr ? next->m_pPrevious : nullptr;
  if (next != nullptr) next->m_pPrevious = this;
  if (m_pPrevious != nullptr) {
    m_pPrevious->m_pNext = this;
  } else {
    *head = this;
  }
}

void CTObjAlloc::CChunk::pclRemove(CChunk** head) {
  if (m_pPrevious != nullptr) {
    m_pPrevious->m_pNext = m_pNext;
  } else {
    *head = m_pNext;
  }
  if (m_pNext != nullptr) m_pNext->m_pPrevious = m_pPrevious;
  m_pNext = nullptr;
  m_pPrevious = nullptr;
}

void CTObjAlloc::CChunk::DestroyChunk() {
  // The chunk was built by placement new in a raw block, so its destructor is called by hand
  // before the block is returned.
  this->~CChunk();
  CContainerMemory::Del(this);
}

// --- The pool ------------------------------------------------------------------

CTObjAlloc::CTObjAlloc(int objectsPerChunk, size_t objectSize)
    : m_nObjectsPerChunk(objectsPerChunk < 2 ? 2 : objectsPerChunk), m_nObjectSize(objectSize) {}

CTObjAlloc::~CTObjAlloc() {
  // Releases storage only; no destructor runs for objects still in use, and their pointers become
  // invalid.
  for (CChunk** list : {&m_pFull, &m_pWithFree}) {
    while (*list != nullptr) {
      CChunk* chunk = *list;
      chunk->pclRemove(list);
      chunk->DestroyChunk();
    }
  }
}

size_t CTObjAlloc::_nSlotStride() const { return SlotStride(m_nObjectSize); }

size_t CTObjAlloc::nGetChunkBytes() const {
  return sizeof(CChunk) + static_cast<size_t>(m_nObjectsPerChunk) * _nSlotStride();
}

int CTObjAlloc::nObjectsPerChunk(size_t objectSize, size_t budget) {
  // The header is not counted: a budget of 4096 with a stride of 32 gives 128 objects, and the
  // chunk is larger than the budget by its header. The upper bound keeps the cast to int in range.
  const size_t n = budget / SlotStride(objectSize);
  return n < 2 ? 2 : static_cast<int>(n > 1000000 ? 1000000 : n);
}

void* CTObjAlloc::pAllocate() {
  if (m_pWithFree == nullptr) {
    CChunk* chunk = CChunk::pclCreateChunk(*this);
    if (chunk == nullptr) return nullptr;
    chunk->pclInsertBefore(&m_pWithFree, nullptr);
    ++m_nChunks;
  }
  CChunk* chunk = m_pWithFree;
  void* object = chunk->pAllocate();
  if (chunk->m_nFree == 0) {
    chunk->pclRemove(&m_pWithFree);
    chunk->pclInsertBefore(&m_pFull, m_pFull);
  }
  ++m_nInUse;
  return object;
}

void CTObjAlloc::Free(void* object) {
  if (object == nullptr) return;
  // Read before pclFree, which overwrites this word with a free-list link.
  auto* chunk = static_cast<CChunk*>(*(static_cast<void**>(object) - 1));
  chunk->pclFree(object);
  --m_nInUse;
  if (chunk->m_nFree == 1) {
    // It was full: it now has a free slot.
    chunk->pclRemove(&m_pFull);
    chunk->pclInsertBefore(&m_pWithFree, m_pWithFree);
  }
  // Runs after the move above, so the chunk is on m_pWithFree by now. Having no neighbour means it
  // is the only chunk there, and it is kept.
  if (chunk->m_nFree == m_nObjectsPerChunk && (chunk->m_pPrevious != nullptr || chunk->m_pNext != nullptr)) {
    chunk->pclRemove(&m_pWithFree);
    chunk->DestroyChunk();
    --m_nChunks;
  }
}

bool CTObjAlloc::bCheck() const {
  int chunks = 0;
  int free = 0;
  for (const CChunk* list : {m_pFull, m_pWithFree}) {
    const CChunk* previous = nullptr;
    for (const CChunk* chunk = list; chunk != nullptr; previous = chunk, chunk = chunk->m_pNext) {
      if (chunk->m_pPrevious != previous || chunk->m_pOwner != this) return false;
      if ((list == m_pFull) != (chunk->m_nFree == 0)) return false;
      if (chunk->m_nFree < 0 || chunk->m_nFree > m_nObjectsPerChunk) return false;
      // The circular free list holds exactly the free count.
      int linked = 0;
      if (chunk->m_pFreeList != nullptr) {
        const void* const* slot = chunk->m_pFreeList;
        // The bound on linked ends the walk even when a damaged list never returns to its start.
        do {
          ++linked;
          slot = static_cast<const void* const*>(*slot);
        } while (slot != chunk->m_pFreeList && linked <= m_nObjectsPerChunk);
      }
      if (linked != chunk->m_nFree) return false;
      ++chunks;
      free += chunk->m_nFree;
    }
  }
  // Two chunks of 128 slots with 56 free must match 200 objects in use.
  return chunks == m_nChunks && chunks * m_nObjectsPerChunk - free == m_nInUse;
}
