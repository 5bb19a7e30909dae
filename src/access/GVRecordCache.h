// The rows a statement has fetched, kept so that the host can move back and
// forth, return to a position and re-read a record without asking the
// server again.
//
// A row is its host-layout record, packed (its zero runs dropped:
// GVRecordPacking.h) into the blocks of a CGVBufferStore (8 bytes of entry
// a row), beside it its memo values and its state (128: deleted). Packed,
// the rows of a host query take a fraction of their host width, and so of
// the fresh memory a fetch writes. Memo values are serialised too, into a
// table of their own (GVRecordCacheMemos.h) that exists once a row has memo
// values: one entry per row then, an element for each row that has a memo
// set. A memo set holding a value that cannot be serialised exactly (a
// value lent from a buffer, an object) is kept instead as a copied set in
// the row's memo slot (slots only up to the last row that has one).
// Row numbers start at 0 and are the same in all of them. A row's identity
// is what finds it again when a change is made elsewhere (an add, a
// modification, a delete). A record-values identity (the only kind MariaDB
// makes) is the record's bytes themselves: it is not stored, the row's
// stored record is its identity, so that rows with equal bytes are the same
// record (identical rows are interchangeable and a change reaches exactly
// one of them). Packing is one-to-one, so such identities are hashed and
// compared in their packed form: a key is packed before it is looked up.
// Under that kind every row holding a record has its identity. Identities
// of other kinds are stored serialised in a table of their own, parallel to
// the rows.
//
// The identity hash maps identities to row numbers; it holds only the row
// numbers and asks the cache for a row's hash and for its comparison with
// a key. Rows appended enter the hash when it is next needed (a lookup, an
// insert, a replacement, a record save), all at once, so that a fetch of
// many rows never rehashes the ones before.
//
// Every operation that adds or replaces a row first takes all the memory it
// needs (arrays grown geometrically, blocks, the hash slot, the memo
// element or the memo copy, a column's memo prototype, the room to pack the
// record and to serialise the memo values): when memory runs out, every array, the hash and the blocks'
// contents are as they were (a prototype made may stay), the row is not
// added (or not replaced) and the value's error collector receives the
// out-of-memory error. Reading a row whose memo set cannot be rebuilt
// (memory) reads nothing and reports it the same way. Otherwise the cache
// reports no error: its failures are results of 0 or -1.
//
// Flags: bit 0 (kEnabled) rows are served from the cache; bit 3
// (kFetchComplete) every row of the result is in it.
//
// References: the cache is counted like the driver's internal objects
// (CInterf); it holds one reference on each copied memo set and on its work
// value (a clone of the first row appended, into which rows are read for
// comparisons).
// Concurrency: none; its users run under the process-wide lock.
#pragma once

#include <ov/GVParseDirection.h>

#include <cstddef>
#include <string>

#include "access/GVBufferTable.h"
#include "access/GVRecordCacheMemos.h"
#include "access/GVRecordIdHash.h"
#include "driver/Interf.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/Tableau.h"
#include "sql/GVCommand.h"
#include "sql/GVPosition.h"

// The memo sets of the rows (one reference each; null for a row without).
class CGVMemoSlots : public CRefArray<CGVRecordMemo> {
 public:
  explicit CGVMemoSlots(int step) : CRefArray<CGVRecordMemo>(step) {}
  void SetStep(int step) { m_nPas = step; }
};

class CGVRecordCache : public CInterf {
 public:
  enum : int { kEnabled = 0x1, kFetchComplete = 0x8 };
  static constexpr int kMemoStep = 100;
  static constexpr int kStateStep = 100;

  CGVRecordCache();
  ~CGVRecordCache() override;

  // ---- Slots (after CInterf's) ----
  // A rows value other than 0 becomes the grow step of the memo slots and
  // of both tables; a blockSize other than 0 the tables' block size.
  virtual void SetGrowStep(int rows, int blockSize);
  // Appends through _nAjoute: the new row's number, -1 when refused.
  virtual int nAjoute(const CGVRecordValue* value);
  // Removes a row; later rows (and their numbers in the hash) move down.
  virtual void Supprime(unsigned int row);
  virtual void SupprimeTout();
  // Appends a row (a null value: a placeholder, state 128, no data).
  virtual int _nAjoute(const CGVRecordValue* value);
  // Inserts a row below the row count; later rows move up.
  virtual int _Insere(const CGVRecordValue* value, unsigned int row);

  // ---- Rows ----
  // Past the row count: placeholders up to the row, then the value.
  // The row, -1 when refused.
  int Insere(const CGVRecordValue* value, unsigned int row);
  // Replaces a row below the row count (a null value makes a placeholder).
  // 1, or 0 when the row does not exist or memory ran out (the row as it
  // was).
  int Update(unsigned int row, const CGVRecordValue* value);
  // A change made elsewhere: an insert is appended (put first with
  // atStart); an update or a delete applies to the row of the old value's
  // identity. The row changed, or -1.
  int nOnNotifyOperation(eGVQUERYTYPE type, CGVRecordValue* newValue, CGVRecordValue* oldValue, unsigned int,
                         int atStart);

  int nGetRecordNbr() const { return m_tabStates.nGetNbElement(); }
  int nGetDeletedNbr() const { return m_nDeleted; }
  int nGetRecordIdType() const { return m_nRecordIdType; }
  int nGetRecordIndice(const CGVRecordId* id);
  int nGetRecordIndice(const CGVRecordValue* value);
  // The row read into the value (record bytes, identity, memo values; not
  // the state). 0 for a row past the end, without data, or of another
  // record length.
  int bGetAt(CGVRecordValue* value, unsigned int row);
  int bGetAt(CGVRecordValue* value, const CGVRecordId* id);
  // The row a move reaches, -1 when none (see the algorithm in the .cpp).
  long nGetPosition(long from, eGV_PARSEDIRECTION direction, long n) const;
  int bEndehors(int row) const { return row < 0 || row >= nGetRecordNbr() ? 1 : 0; }
  // Whether the row must come from the server.
  int bMustFetch(int row) const;
  void SetFetchComplete() {
    if ((m_nFlags & kEnabled) != 0) m_nFlags |= kFetchComplete;
  }
  void SetEnabled(int enabled) { m_nFlags = enabled ? (m_nFlags | kEnabled) : (m_nFlags & ~kEnabled); }
  int nGetFlags() const { return m_nFlags; }

  eGV_RECORDSTATE eGetRecordState(int row) const { return m_tabStates.tGetAt(row); }
  int _bRecordDeleted(int row) const { return (eGetRecordState(row) & GV_RECORDSTATE_DELETED) != 0 ? 1 : 0; }
  void SetRecordState(int row, eGV_RECORDSTATE state);
  int nSetRecordState(CGVRecordId* id, eGV_RECORDSTATE state);
  int bRecordInCache(unsigned int row) const;
  int bMemoInCache(int row) const {
    return m_tabMemoData.bHasData(row) || m_tabMemos.tGetAt(row) != nullptr ? 1 : 0;
  }
  // The row's memo values copied into `memos` when it holds at least one
  // value and the row has a memo set.
  void RestaureMemo(int row, CGVRecordMemo* memos);
  // A memo set holding the row's memo values, one reference for the caller;
  // a row without a memo set first gets an empty one. Changes to a set
  // rebuilt from the serialised values do not reach the row. Null when
  // memory ran out.
  CGVRecordMemo* _pclGetRecordMemo(int row);
  // Rows compared with a value or with each other: equal record bytes, and
  // equal memo values when options has bit 0. 0 when a row cannot be read.
  int bEquals(int row, CGVRecordValue* value, int options);
  int bEquals(int row1, int row2, int options);

  // Heap bytes of the blocks, arrays and hash (copied memo sets not
  // counted).
  size_t nGetHeapBytes() const;
  // Whether every invariant holds: the parallel arrays of one length (the
  // memo table empty or as long), no row with memo values in both forms,
  // every memo element well formed, the
  // deleted count, the tables' blocks and entries, no identity stored for
  // the record-values kind, and the hash holding only rows with an
  // identity, each at most once and reachable under its hash (exactly once
  // for every row with an identity in this class; see _bRowMustBeHashed),
  // a lookup of each finding a row with an equal identity. On failure *why
  // says what broke.
  virtual bool bCheck(std::string* why) const;

 protected:
  // Whether the check requires the row to be in the hash when it has an
  // identity (record saves leave released rows and rows kept apart out of
  // it).
  virtual bool _bRowMustBeHashed(int row) const;
  // The row's identity leaves the hash (the row's slot, not an identical
  // row's).
  void _HashDeleteRow(int row);
  // Whether the row has an identity: a record under the record-values
  // kind, a stored identity under another.
  bool _bRowHasId(int row) const;
  // Whether identities are stored in their own table (every kind but
  // record values, and none known yet).
  bool _bStoresIds() const { return m_nRecordIdType != GV_RECORDID_RECORDVALUES; }
  // The kind of the cache's identities learnt from the first identity met.
  void _SetRecordIdType(CGVRecordId* id);
  // The row's hash and its comparison with a key, for the identity hash.
  static uint32_t s_nRowHash(const void* cache, int row);
  // The row's hash when it has an identity (false without, under a known
  // kind; REQUIRES the kind to be known).
  bool _bRowHash(int row, uint32_t* hash) const;
  static bool s_bRowEquals(const void* cache, int row, const void* key);
  // Whether a lookup of the row's identity finds a row with an equal one.
  bool bFindsItsEqual(int row) const;
  // The rows appended since the last time enter the hash; 0 when memory
  // ran out (the hash as it was).
  int _bSyncHash();

  // The parts of a row being stored, all memory taken. A packedLength
  // other than kNoData says that the scratch buffer already holds the
  // value's record packed (_bPackKey) to that many bytes: not packed again.
  struct STRowParts;
  int _bPrepare(const CGVRecordValue* value, int row, bool replacing, STRowParts* parts,
                size_t packedLength = CGVBufferStore::kNoData);
  void _ReleaseParts(STRowParts* parts);
  // Stores the record and identity elements, the hash element and the state
  // of a prepared row (appended, inserted or replacing).
  int _nCommit(const CGVRecordValue* value, int row, int mode, STRowParts* parts);
  void _CommitMemoData(const CGVRecordValue* value, int row, int mode, STRowParts* parts);

  // The scratch buffer (m_pbyLookup) grown to `size` bytes; null when
  // memory ran out (the buffer as it was).
  unsigned char* _pbyScratch(size_t size);
  // A record-values key packed into the scratch buffer: its packed bytes
  // and length (the key s_bRowEquals takes then). False when memory ran out.
  struct STPackedKey {
    const unsigned char* pbyBytes;
    size_t nLength;
  };
  bool _bPackKey(const unsigned char* record, size_t n, STPackedKey* key);

  int m_nFlags = 0;
  CGVBufferStore m_tabRecords;  // packed records
  // The row's memo set: rebuilt from its element, or its copied set (null
  // for a row without); null when the element cannot be rebuilt (memory).
  const CGVRecordMemo* _pclRowMemos(int row, bool* failed);
  // The memo table: empty, or one entry per row.
  bool _bMemoDataActive() const { return m_tabMemoData.nGetCount() > 0; }

  CGVMemoSlots m_tabMemos{kMemoStep};
  CGVBufferStore m_tabMemoData;
  CGVRecordCacheMemos m_clMemos;
  CGVRowArray<eGV_RECORDSTATE> m_tabStates{kStateStep};
  int m_nDeleted = 0;
  int m_nRecordIdType = 0;
  CGVBufferTable<CGVRecordId> m_tabRecordIds;  // empty for record values
  CGVRecordIdHash m_clHash;
  // The stored identities' comparison and hash (kinds other than record
  // values).
  int (*m_pfIdCompare)(const void*, const void*) = nullptr;
  DWORD (*m_pfIdHash)(const void*) = nullptr;
  int m_nHashedRows = 0;  // rows 0 to this - 1 are reflected in the hash
  // Scratch: a serialised identity or a packed record being looked up, or
  // the packed record of the row being stored (from _bPrepare to _nCommit)
  // when it is not packed in place.
  unsigned char* m_pbyLookup = nullptr;
  size_t m_nLookupSize = 0;
  CGVRecordValue* m_pclWorkValue = nullptr;
};

// The data access's saved records: rows are reusable numbered slots, each
// with a reference count. A slot whose count drops to 0 leaves the hash (its
// record can no longer be found) and is reused by the next new record.
// Positions hold their slots through it. A slot that left the hash is marked
// so until it is stored again, so that its reuse does not look for it
// there; a record-values identity is packed and hashed once for the lookup
// and the store that follows it.
class CGVRecordCachePosition : public CGVRecordCache, public IGVRecordSaves {
 public:
  CGVRecordCachePosition();

  void SetGrowStep(int rows, int blockSize) override;
  // Record saves are only kept: -1, nothing added.
  int nAjoute(const CGVRecordValue*) override { return -1; }
  void Supprime(unsigned int) override {}
  void SupprimeTout() override;
  int _nAjoute(const CGVRecordValue* value) override;
  int _Insere(const CGVRecordValue*, unsigned int) override { return -1; }

  // The slot of the value's record: the one already holding it (its
  // values replaced by these), else a free slot (count 0) replaced by it,
  // else a new slot. The count is not changed. -1 when memory ran out.
  int nKeepRecordSave(const CGVRecordValue* value);
  // The same, unless the slot of the value's record is `apart` (the save
  // of the same record as written: a write that changed only what lies
  // outside the record's bytes, its memos, left its identity as it was).
  // Then the value gets a slot of its own, kept out of the hash: no
  // look-up finds it and no write of the record changes it, until it is
  // released. The count is not changed. -1 when memory ran out.
  int nKeepRecordSaveApart(const CGVRecordValue* value, int apart);
  // The slot of a place (a record as a browse read it), as nKeepRecordSave,
  // unless the slot of the value's record is held and holds other values
  // of it (the record as written since, where the write left its identity
  // as it was): then the place gets a slot apart, as nKeepRecordSaveApart,
  // and the held save keeps the record as written. -1 when memory ran out.
  int nKeepPlaceSave(const CGVRecordValue* value);
  // The first save held (its count above 0), not deleted, that look-ups
  // find and that `same` takes for the record sought, each read into
  // `scratch` to be asked; -1 without one.
  template <typename Same>
  int nFindRecordSave(CGVRecordValue* scratch, Same same) {
    for (int slot = 0; slot < nGetRecordNbr(); ++slot)
      if (m_tabRefCounts.tGetAt(slot) > 0 && m_tabOutOfHash.tGetAt(slot) == 0 && !_bRecordDeleted(slot) &&
          bGetAt(scratch, static_cast<unsigned>(slot)) && same(scratch))
        return slot;
    return -1;
  }
  void AddRefRecordSave(int slot) override;
  // The new count; at 0 the slot becomes free.
  int nReleaseRecordSave(int slot) override;
  int _nGetFirstFreePos();
  int nGetRecordSaveRefCount(int slot) const { return m_tabRefCounts.tGetAt(slot); }
  // Also: one count and one mark per slot, no count below 0, no marked slot
  // in the hash, the first free slot a slot or -1.
  bool bCheck(std::string* why) const override;

 protected:
  bool _bRowMustBeHashed(int row) const override;

 private:
  // The value's identity packed into the scratch buffer (*key) and hashed,
  // when it is a record-values identity of the value's own record bytes
  // (the bytes stored); false otherwise, and when memory ran out.
  bool _bPackOwnIdentity(const CGVRecordValue* value, STPackedKey* key, uint32_t* hash);
  // Stores the value in `slot`, or in a new slot for -1 (entering the hash
  // at once). A key given is the value's record packed in the scratch
  // buffer, with its hash. The slot; -1 when memory ran out (the value's
  // error collector told).
  int _nStoreSave(const CGVRecordValue* value, int slot, const STPackedKey* key, uint32_t hash);

  CGVRowArray<int> m_tabRefCounts{500};
  // 1: the slot is out of the hash (released and not stored since, or
  // kept apart by nKeepRecordSaveApart); 0: it may be in it.
  CGVRowArray<unsigned char> m_tabOutOfHash{500};
  int m_nFirstFree = -1;
};
