// A pool of fixed-size objects, carved out of chunks of the heap.
//
// Each chunk holds a header and a row of slots. A slot is one pointer-sized
// word followed by room for one object: while the slot is free the word links
// it into its chunk's circular free list; while it is in use the word names
// the chunk, so that Free finds the chunk without searching. The pool keeps
// two lists of chunks: those with no free slot, and those with at least one
// (allocation takes from the first of them). A chunk that becomes entirely
// free is released, unless it is the only chunk with free slots: one empty
// chunk absorbs alternating allocations and releases.
//
// Objects are 8-byte aligned on every build. Chunks come from the
// containers' memory door, so a test can make a chunk allocation fail;
// pAllocate then answers null and nothing changes.
//
// Concurrency: none; a pool belongs to one tree.
#pragma once

#include <cstddef>
#include <cstdint>

class CTObjAlloc {
 public:
  class CChunk {
   public:
    // A chunk of the pool's size with every slot chained into the free
    // list; null when memory ran out.
    static CChunk* pclCreateChunk(CTObjAlloc& pool);
    // Chains every slot into the circular free list.
    void bInit();
    // Takes one free slot and returns the object's storage.
    // REQUIRES: the chunk has a free slot.
    void* pAllocate();
    // Returns the slot of `object` to the free list.
    void pclFree(void* object);
    // Links this chunk in front of `next` on the list whose head is *head.
    void pclInsertBefore(CChunk** head, CChunk* next);
    // Unlinks this chunk from the list whose head is *head.
    void pclRemove(CChunk** head);
    void DestroyChunk();

    int32_t m_nFree;     // free slots
    void** m_pFreeList;  // a free slot of the circular list, null when full
    CChunk* m_pNext;     // on the list the chunk is on
    CChunk* m_pPrevious;
    CTObjAlloc* m_pOwner;

   private:
    void** __puAlloc();
    char* _pSlots() { return reinterpret_cast<char*>(this) + sizeof(CChunk); }
  };

  // The bytes of the chunk header and of the word before each object.
  static const int mg_nSpaceCostPerChunk;
  static const int mg_nSpaceCostPerObj;

  // An empty pool: objectsPerChunk (at least 2) objects of objectSize bytes.
  CTObjAlloc(int objectsPerChunk, size_t objectSize);
  // REQUIRES: every object has been returned.
  ~CTObjAlloc();
  CTObjAlloc(const CTObjAlloc&) = delete;
  CTObjAlloc& operator=(const CTObjAlloc&) = delete;

  // Storage for one object; null when a new chunk was needed and could not
  // be allocated.
  void* pAllocate();
  // Returns an object given out by this pool.
  void Free(void* object);

  // The number of objects per chunk that fills about `budget` bytes, at
  // least 2.
  static int nObjectsPerChunk(size_t objectSize, size_t budget);

  int nGetChunkCount() const { return m_nChunks; }
  int nGetObjectsInUse() const { return m_nInUse; }
  int nGetObjectsPerChunk() const { return m_nObjectsPerChunk; }
  size_t nGetObjectSize() const { return m_nObjectSize; }
  // The bytes one chunk takes from the heap.
  size_t nGetChunkBytes() const;
  // Whether both chunk lists, the free counts and the totals agree.
  bool bCheck() const;

 private:
  friend class CChunk;
  size_t _nSlotStride() const;

  int32_t m_nObjectsPerChunk;
  CChunk* m_pFull = nullptr;      // chunks without a free slot
  CChunk* m_pWithFree = nullptr;  // chunks with at least one free slot
  int32_t m_nChunks = 0;
  int32_t m_nInUse = 0;
  size_t m_nObjectSize;
};
