// The library's map from keys to values, both untyped pointers (or integers
// of pointer width), with caller-supplied hash and compare operations.
//
// Elements live in one array of slots, chained per bucket through 1-based
// slot numbers (0 means none); free slots form a list of their own. The size
// follows a fixed list of primes (bucket count = the prime, slots = half of
// it): the table grows to the next prime when every slot is used, and after
// a removal shrinks when fewer than a quarter of the previous prime's
// buckets are used, except while a walk (bParseTable) is in progress. The
// table owns neither keys nor values; equal keys are not refused, the newest
// is found first.
//
// Slot numbers change only when the table shrinks, so a walk may remove what
// it visits and replace values and keys in place. A pGetElement address is
// valid until the table next changes.
//
// The templates below add references: CRefHashTable holds one reference on
// every value (CRefTraits of the value's class says how), CGVRefHashTable is
// the same, and CRefStringHashTable keys by wide texts that it copies and
// owns, compares and hashes ignoring case and accents, and remembers the
// last element found.
//
// Concurrency: none; the driver's registries are used under its lock.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/ContainerMemory.h"
#include "runtime/RefTraits.h"
#include "runtime/WinTypes.h"

// The table sizes; a table holds half of each, rounded down, in slots.
extern const DWORD g__ToutPretToutChaud[29];

class CHashTableBounce {
 public:
  struct _stELEMENT {
    void* pKey;
    void* pValue;
    DWORD dwPrecedent;  // previous in the chain, 0 for the first; 0xFFFFFFFF: free slot
    DWORD dwSuivant;    // next in the chain, or next free slot; 0 ends either list
  };
  // compare(searched key, stored key): 0 when equal.
  using PFCOMPARE = int (*)(const void* searched, const void* stored);
  using PFHASHVAL = DWORD (*)(const void* key);

  static constexpr DWORD kSlotLibre = 0xFFFFFFFF;

  // Sized for n elements; 0 builds a table without storage, which grows at
  // its first add. The library builds every table with 7 (17 buckets).
  explicit CHashTableBounce(unsigned n);
  // Frees the arrays; keys and values are not told.
  virtual ~CHashTableBounce();
  CHashTableBounce(const CHashTableBounce&) = delete;
  CHashTableBounce& operator=(const CHashTableBounce&) = delete;

  // Both operations must be set before the first add or lookup; until then
  // nothing is stored or found.
  virtual void SetCmp(PFCOMPARE compare);
  virtual void SetHashVal(PFHASHVAL hash);
  virtual DWORD dwGetNumElement() const;
  // 0 when the table had to grow and could not (nothing stored).
  virtual int bAddElement(void* key, void* value);
  // Removes the newest element with an equal key, handing back its value
  // and stored key (each optional); 0 when none matched. Outside any walk
  // the table may shrink afterwards; the answer reports the removal
  // whatever the shrink does.
  virtual int bDeleteElement(const void* key, void** value, void** storedKey);
  virtual int bGetElement(const void* key, void** value, void** storedKey) const;
  // Walks the used slots in slot order. Start with *cursor = 0; each call
  // answers 1 with the next element (and, with remove, unlinks it), or 0 at
  // the end, which ends the walk. After a 1 the cursor is that element's
  // 1-based number.
  virtual int bParseTable(unsigned* cursor, int remove, void** value, void** key);
  // Ends a walk abandoned before its end.
  virtual void StopParsing();
  // Address of the value of the element found, or null.
  virtual void** pGetElement(const void* key);
  virtual int __bGrow();
  virtual int __bReduce();
  virtual void __RehashElement();
  virtual void __Compact(unsigned newCapacity);
  virtual PFCOMPARE pfGetCmp() const;
  virtual PFHASHVAL pfGetHashVal() const;
  // With elements present, drops them all (keys and values are not told)
  // and sizes the table for n elements (7 for 0); an empty table stays.
  virtual void DeleteAll(unsigned n);
  // Replace the value (key) of used slot number (1-based), handing back the
  // old one; 0 when there is no such used slot. A new key must hash and
  // compare like the old one.
  virtual int bParseSetElement(unsigned number, void* value, void** oldValue);
  virtual int bParseSetKey(unsigned number, void* key, void** oldKey);

  // Wide texts compared and hashed ignoring case and accents; a null text
  // is an empty one.
  static int nStringLogiqueCompare(const void* a, const void* b);
  static DWORD dwStringLogiqueHashVal(const void* key);

  DWORD dwGetCapacity() const { return m_dwNbAlloue; }
  DWORD dwGetBucketCount() const { return m_dwNbHash; }
  int nGetParseDepth() const { return m_nParseDepth; }
  // Whether counts, chains, bucket index, free list and size agree.
  bool bVerifieCoherence() const;

 protected:
  // Sizes the table for n elements from the current prime on; with reset,
  // first drops everything and starts from the smallest size. 0 leaves the
  // table without storage.
  int __Init(unsigned n, int reset);
  // Unlinks element `index` (1-based) from the chain of `bucket` and frees
  // its slot.
  void __DeleteFromHash(_stELEMENT* element, DWORD bucket, DWORD index);

  _stELEMENT* m_pElements = nullptr;
  DWORD m_dwNbAlloue = 0;       // slots: the prime / 2
  DWORD m_dwPremierLibre = 0;   // first free slot, 0 when all are used
  DWORD* m_pdwHash = nullptr;   // per bucket, the chain's first element or 0
  DWORD m_dwNbHash = 0;         // buckets: the current prime
  DWORD m_dwNbElement = 0;
  int m_nParseDepth = 0;        // walks in progress; no shrink while above 0
  PFCOMPARE m_pfCompare = nullptr;
  PFHASHVAL m_pfHashVal = nullptr;
  int m_nPrimeIndex = 0;

 private:
  DWORD _dwBucketOf(const void* key) const { return m_pfHashVal(key) % m_dwNbHash; }
  // 1-based number of the first element with an equal key, 0 when none.
  DWORD _dwTrouve(const void* key) const;
  void _LibereTout();
};

// The defaults of the reference tables: keys equal as values, hashed by
// their low 32 bits.
int _nHTBDefaultCompare(const void* a, const void* b);
DWORD _dwHTBDefaultHashVal(const void* key);

// Holds one reference on every value, given back when the value leaves
// through DeleteAll or the destructor. Owners add with _AddRef then
// bAddElement, take a reference of their own with _AddRef on a value they
// looked up, and remove with bDeleteElement then _Release.
template <class K, class V>
class CRefHashTable : public CHashTableBounce {
  static_assert(std::is_pointer_v<V>, "values are pointers to counted objects");
  using Object = std::remove_cv_t<std::remove_pointer_t<V>>;

 public:
  explicit CRefHashTable(unsigned n = 7) : CHashTableBounce(n) {
    SetCmp(_nHTBDefaultCompare);
    SetHashVal(_dwHTBDefaultHashVal);
  }
  ~CRefHashTable() override { _LibereValeurs(); }

  static void _AddRef(V value) {
    if (value != nullptr) CRefTraits<Object>::AddRef(value);
  }
  static void _Release(V value) {
    if (value != nullptr) CRefTraits<Object>::Release(value);
  }

  // Gives back every value's reference, then sizes the table for n.
  void DeleteAll(unsigned n) override {
    bool held = m_dwNbElement > 0;
    _LibereValeurs();
    if (held && m_dwNbElement == 0) __Init(n == 0 ? 7 : n, 1);
  }

 protected:
  // Each element leaves the table before its value is released, so that
  // whatever the release sets off finds the table consistent.
  void _LibereValeurs() {
    unsigned cursor = 0;
    void* value;
    while (bParseTable(&cursor, 1, &value, nullptr)) _Release(static_cast<V>(value));
  }
};

template <class K, class V>
class CGVRefHashTable : public CRefHashTable<K, V> {
 public:
  explicit CGVRefHashTable(unsigned n = 7) : CRefHashTable<K, V>(n) {}
};

// Keys are copies of wide texts that the table owns; the last element found
// is remembered and never outlives its removal, whatever removes it.
template <class V>
class CRefStringHashTable : public CRefHashTable<wchar_t*, V> {
  using Base = CRefHashTable<wchar_t*, V>;

 public:
  explicit CRefStringHashTable(unsigned n = 7) : Base(n) {
    this->SetCmp(CHashTableBounce::nStringLogiqueCompare);
    this->SetHashVal(CHashTableBounce::dwStringLogiqueHashVal);
  }
  ~CRefStringHashTable() override { _Vide(); }

  // The value stored under a key equal to `key`, with a reference taken for
  // the caller; null when there is none.
  V pclFindRef(const wchar_t* key) {
    // The same name again, character for character (a null key is the
    // empty one), is equal under any comparison the table may use; only
    // another spelling needs the table's own.
    if (m_pszLastKey != nullptr &&
        (g_bSameText(key != nullptr ? key : L"", m_pszLastKey) || this->m_pfCompare(key, m_pszLastKey) == 0)) {
      Base::_AddRef(m_pLastValue);
      return m_pLastValue;
    }
    void* value;
    void* stored;
    if (!this->bGetElement(key, &value, &stored)) return nullptr;
    m_pszLastKey = static_cast<wchar_t*>(stored);
    m_pLastValue = static_cast<V>(value);
    Base::_AddRef(m_pLastValue);
    return m_pLastValue;
  }

  // The value pclFindRef answers at once for `key` (the element last
  // found, its key the same text character for character), without a
  // reference; null when pclFindRef would look further.
  V pclPeekLastFound(const wchar_t* key) const {
    return m_pszLastKey != nullptr && g_bSameText(key != nullptr ? key : L"", m_pszLastKey) ? m_pLastValue
                                                                                            : nullptr;
  }

  // Stores a copy of key with value, taking a reference on the value. The
  // caller looks the key up first. 0 when memory ran out (no reference
  // taken, nothing stored).
  int AddKeyCopy(const wchar_t* key, V value) {
    if (key == nullptr || this->m_pfHashVal == nullptr) return 0;
    size_t length = 0;
    while (key[length] != 0) ++length;
    size_t bytes;
    if (!CContainerMemory::bMultiplie(length + 1, sizeof(wchar_t), &bytes)) return 0;
    auto* copy = static_cast<wchar_t*>(CContainerMemory::pNew(bytes));
    if (copy == nullptr) return 0;
    for (size_t i = 0; i <= length; ++i) copy[i] = key[i];
    // Room first, so that the add cannot answer 0. The key's hash folds it
    // through the host's locale, which may throw: the copy is freed then,
    // and the reference is taken only once the value is stored.
    if (this->m_dwPremierLibre == 0 && !this->__bGrow()) {
      CContainerMemory::Del(copy);
      return 0;
    }
    try {
      this->bAddElement(copy, value);
    } catch (...) {
      CContainerMemory::Del(copy);
      throw;
    }
    Base::_AddRef(value);
    return 1;
  }

  // Removes the element of key, giving back its value's reference and
  // freeing its key copy; 0 when there is none.
  int bRemoveRef(const wchar_t* key) {
    void* value;
    void* stored;
    if (!this->bDeleteElement(key, &value, &stored)) return 0;
    CContainerMemory::Del(stored);
    Base::_Release(static_cast<V>(value));
    return 1;
  }

  int bDeleteElement(const void* key, void** value, void** storedKey) override {
    void* stored;
    if (!Base::bDeleteElement(key, value, &stored)) return 0;
    _Oublie(stored);
    if (storedKey != nullptr) *storedKey = stored;
    return 1;
  }
  int bParseTable(unsigned* cursor, int remove, void** value, void** key) override {
    void* stored;
    if (!Base::bParseTable(cursor, remove, value, &stored)) return 0;
    if (remove) _Oublie(stored);
    if (key != nullptr) *key = stored;
    return 1;
  }
  int bParseSetElement(unsigned number, void* value, void** oldValue) override {
    ForgetLastFound();
    return Base::bParseSetElement(number, value, oldValue);
  }
  int bParseSetKey(unsigned number, void* key, void** oldKey) override {
    ForgetLastFound();
    return Base::bParseSetKey(number, key, oldKey);
  }
  // Gives back every value's reference and frees every key copy, then sizes
  // the table for n.
  void DeleteAll(unsigned n) override {
    bool held = this->m_dwNbElement > 0;
    _Vide();
    if (held && this->m_dwNbElement == 0) this->__Init(n == 0 ? 7 : n, 1);
  }

  void ForgetLastFound() {
    m_pszLastKey = nullptr;
    m_pLastValue = nullptr;
  }
  const wchar_t* pszGetLastFoundKey() const { return m_pszLastKey; }

 private:
  void _Oublie(const void* removedKey) {
    if (removedKey == m_pszLastKey) ForgetLastFound();
  }
  void _Vide() {
    unsigned cursor = 0;
    void* value;
    void* key;
    while (bParseTable(&cursor, 1, &value, &key)) {
      CContainerMemory::Del(key);
      Base::_Release(static_cast<V>(value));
    }
    ForgetLastFound();
  }

  static bool g_bSameText(const wchar_t* a, const wchar_t* b) {
    while (*a == *b) {
      if (*a == 0) return true;
      ++a;
      ++b;
    }
    return false;
  }

  wchar_t* m_pszLastKey = nullptr;  // the table's own copy of the key
  V m_pLastValue = nullptr;
};
