/*
 * Maps untyped keys to values by chained hashing, linking slots by number rather than address, so
 * that moving the slot array breaks no chain. An add takes a slot from the free list, growing
 * first when the list is empty; lookup and removal share _dwTrouve, and removal returns the slot
 * to the list. Growing and shrinking change the bucket count, so both end in __RehashElement,
 * which relinks the used slots from their keys alone. The two operations must agree: keys that
 * compare equal need equal hashes, or a lookup searches the wrong chain.
 */
#include "runtime/HashTableBounce.h"

#include <cstring>
#include <cwchar>

#include "runtime/STR.h"

// Ascending order matters: __Init searches upwards, while __bGrow and __bReduce step to
// neighbouring entries. The u suffix is needed because the last two values exceed a signed 32-bit
// integer. Entry 0 gives 17 buckets and 8 slots, entry 1 gives 53 and 26.
const DWORD g__ToutPretToutChaud[29] = {
    17u,        53u,        97u,        193u,        389u,        769u,        1543u,       3079u,
    6151u,      12289u,     24593u,     49157u,      98317u,      196613u,     393241u,     786433u,
    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,   100663319u,  201326611u,
    402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

namespace {

constexpr int kNbPremiers = 29;

// The host locale compares and folds keys, ignoring case (flag 0x1) and
// accents (flag 0x2), as the text library does for every logical name.
constexpr uint32_t kSansCasNiAccent = 3;

// Identical texts are equal without the locale: a key looked up again by
// the same name, the common case, costs a plain comparison.
int CompareLogique(const wchar_t* a, const wchar_t* b) {
  if (a == b || std::wcscmp(a, b) == 0) return 0;
  return STR_nCompareW(a, b, kSansCasNiAccent);
}

int MapLogique(wchar_t* target, int targetSize, const wchar_t* source, int sourceLength) {
  return STR_nMapStringEx(kSansCasNiAccent, target, targetSize, source, sourceLength);
}

// Gives a null key the same hash and comparison as an empty text, so either one finds an element
// stored under the other.
const wchar_t* TexteOuVide(const void* text) { return text != nullptr ? static_cast<const wchar_t*>(text) : L""; }

}  // namespace

// Tells only equal from different; the 1 carries no order, and the table needs none.
int _nHTBDefaultCompare(const void* a, const void* b) { return a == b ? 0 : 1; }

// On a 64-bit build, keys that differ only in their upper half get the same hash; they share a
// chain and the compare tells them apart. With 17 buckets, the integer keys 3 and 20 both land in
// bucket 3.
DWORD _dwHTBDefaultHashVal(const void* key) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(key)); }

int CHashTableBounce::nStringLogiqueCompare(const void* a, const void* b) {
  return CompareLogique(TexteOuVide(a), TexteOuVide(b));
}

// Multiplies by 33 and adds each folded character, wrapping modulo 2^32. An empty text hashes to
// 5381; a single folded character of value 97 gives 5381 * 33 + 97 = 177670, which is bucket 3 of
// 17. It must fold with the same flags as nStringLogiqueCompare, or two spellings of one name
// would fall into different chains.
DWORD CHashTableBounce::dwStringLogiqueHashVal(const void* key) {
  const wchar_t* text = TexteOuVide(key);
  DWORD hash = 5381;
  // The text is folded piece by piece on the stack: the fold works character
  // by character, so the hash is that of the whole folded text and no
  // allocation can fail.
  wchar_t folded[256];
  // One unit less than the buffer: a text of 300 characters is folded as 255 and then 45.
  constexpr size_t kPiece = sizeof folded / sizeof folded[0] - 1;
  size_t length = std::wcslen(text);
  for (size_t start = 0; start < length;) {
    size_t piece = length - start < kPiece ? length - start : kPiece;
    // A UTF-16 surrogate pair is never cut in two.
    if (sizeof(wchar_t) == 2 && piece == kPiece && text[start + piece - 1] >= 0xD800 &&
        text[start + piece - 1] <= 0xDBFF) {
      --piece;
    }
    int written = MapLogique(folded, static_cast<int>(kPiece + 1), text + start, static_cast<int>(piece));
    // The clamps keep the loop below inside the buffer whatever count the fold answers; it also
    // stops at a NUL.
    if (written < 0) written = 0;
    if (written > static_cast<int>(kPiece + 1)) written = static_cast<int>(kPiece + 1);
    for (int i = 0; i < written && folded[i] != 0; ++i) hash = hash * 33 + static_cast<DWORD>(folded[i]);
    start += piece;
  }
  return hash;
}

// With n = 0 the prime index stays 0, so the first add grows to entry 1 and the table starts with
// 53 buckets and 26 slots, not 17 and 8.
CHashTableBounce::CHashTableBounce(unsigned n) {
  if (n != 0) __Init(n, 0);
}

CHashTableBounce::~CHashTableBounce() { _LibereTout(); }

// Leaves the prime index, the walk depth and the two operations as they are; __Init sets the index
// itself, and the operations stay in force across DeleteAll.
void CHashTableBounce::_LibereTout() {
  CContainerMemory::Del(m_pElements);
  CContainerMemory::Del(m_pdwHash);
  m_pElements = nullptr;
  m_pdwHash = nullptr;
  m_dwNbAlloue = 0;
  m_dwNbHash = 0;
  m_dwPremierLibre = 0;
  m_dwNbElement = 0;
}

int CHashTableBounce::__Init(unsigned n, int reset) {
  // Whatever the table held goes: __Init never keeps elements.
  _LibereTout();
  if (reset) m_nPrimeIndex = 0;
  int index = m_nPrimeIndex;
  while (index < kNbPremiers && g__ToutPretToutChaud[index] / 2 < n) ++index;
  // Cleared until everything has succeeded, so that each failing return below leaves an empty
  // table without storage and with index 0, from which a later add can still grow.
  m_nPrimeIndex = 0;
  if (index == kNbPremiers) return 0;
  // The first prime whose half reaches n is taken: n = 8 fits the 8 slots of 17, while n = 9 moves
  // on to 53 and its 26 slots.
  DWORD capacity = g__ToutPretToutChaud[index] / 2;
  DWORD buckets = g__ToutPretToutChaud[index];
  size_t elementBytes, bucketBytes;
  if (!CContainerMemory::bMultiplie(capacity, sizeof(_stELEMENT), &elementBytes) ||
      !CContainerMemory::bMultiplie(buckets, sizeof(DWORD), &bucketBytes)) {
    return 0;
  }
  auto* elements = static_cast<_stELEMENT*>(CContainerMemory::pNew(elementBytes));
  auto* bucketIndex = static_cast<DWORD*>(elements != nullptr ? CContainerMemory::pNew(bucketBytes) : nullptr);
  if (bucketIndex == nullptr) {
    CContainerMemory::Del(elements);
    return 0;
  }
  // Index k is slot number k + 1, so its successor in the free list is k + 2. Eight slots give 1,
  // 2, ... 8, then 0.
  for (DWORD k = 0; k < capacity; ++k) {
    elements[k].pKey = elements[k].pValue = nullptr;
    elements[k].dwPrecedent = kSlotLibre;
    elements[k].dwSuivant = k + 1 < capacity ? k + 2 : 0;
  }
  std::memset(bucketIndex, 0, bucketBytes);
  m_pElements = elements;
  m_pdwHash = bucketIndex;
  m_dwNbAlloue = capacity;
  m_dwNbHash = buckets;
  m_dwPremierLibre = 1;
  m_nPrimeIndex = index;
  return 1;
}

void CHashTableBounce::SetCmp(PFCOMPARE compare) { m_pfCompare = compare; }
void CHashTableBounce::SetHashVal(PFHASHVAL hash) { m_pfHashVal = hash; }
CHashTableBounce::PFCOMPARE CHashTableBounce::pfGetCmp() const { return m_pfCompare; }
CHashTableBounce::PFHASHVAL CHashTableBounce::pfGetHashVal() const { return m_pfHashVal; }
DWORD CHashTableBounce::dwGetNumElement() const { return m_dwNbElement; }

// The test for no elements also covers a table without storage, where _dwBucketOf would divide by
// zero.
DWORD CHashTableBounce::_dwTrouve(const void* key) const {
  if (m_dwNbElement == 0 || m_pfCompare == nullptr || m_pfHashVal == nullptr) return 0;
  for (DWORD number = m_pdwHash[_dwBucketOf(key)]; number != 0; number = m_pElements[number - 1].dwSuivant) {
    if (m_pfCompare(key, m_pElements[number - 1].pKey) == 0) return number;
  }
  return 0;
}

int CHashTableBounce::bAddElement(void* key, void* value) {
  if (m_pfHashVal == nullptr) return 0;
  // Growing comes before the bucket is computed, because it changes the bucket count, and before
  // the element's address is taken, because it may move the array.
  if (m_dwPremierLibre == 0 && !__bGrow()) return 0;
  if (m_dwPremierLibre == 0) return 0;
  // The bucket first: a key's hash may throw (a host locale's fold), and
  // then the table is left as it was.
  const DWORD bucket = _dwBucketOf(key);
  DWORD number = m_dwPremierLibre;
  _stELEMENT& element = m_pElements[number - 1];
  // The free link has to be read before dwSuivant is reused as the chain link below.
  m_dwPremierLibre = element.dwSuivant;
  element.pKey = key;
  element.pValue = value;
  element.dwPrecedent = 0;
  // Inserting at the head of the chain takes constant time and puts this element ahead of an older
  // one with an equal key.
  element.dwSuivant = m_pdwHash[bucket];
  if (element.dwSuivant != 0) m_pElements[element.dwSuivant - 1].dwPrecedent = number;
  m_pdwHash[bucket] = number;
  ++m_dwNbElement;
  return 1;
}

// When nothing matches, the two outputs are left untouched.
int CHashTableBounce::bGetElement(const void* key, void** value, void** storedKey) const {
  DWORD number = _dwTrouve(key);
  if (number == 0) return 0;
  if (value != nullptr) *value = m_pElements[number - 1].pValue;
  if (storedKey != nullptr) *storedKey = m_pElements[number - 1].pKey;
  return 1;
}

void** CHashTableBounce::pGetElement(const void* key) {
  DWORD number = _dwTrouve(key);
  return number == 0 ? nullptr : &m_pElements[number - 1].pValue;
}

// The bucket matters only for the first element of a chain, whose predecessor is the bucket entry
// itself. The freed slot becomes the head of the free list and is the next one reused. Key and
// value stay in the slot, so callers copy out what they need first.
void CHashTableBounce::__DeleteFromHash(_stELEMENT* element, DWORD bucket, DWORD index) {
  if (element->dwSuivant != 0) m_pElements[element->dwSuivant - 1].dwPrecedent = element->dwPrecedent;
  if (element->dwPrecedent != 0) {
    m_pElements[element->dwPrecedent - 1].dwSuivant = element->dwSuivant;
  } else {
    m_pdwHash[bucket] = element->dwSuivant;
  }
  element->dwPrecedent = kSlotLibre;
  element->dwSuivant = m_dwPremierLibre;
  m_dwPremierLibre = index;
  --m_dwNbElement;
}

int CHashTableBounce::bDeleteElement(const void* key, void** value, void** storedKey) {
  DWORD number = _dwTrouve(key);
  if (number == 0) return 0;
  _stELEMENT* element = &m_pElements[number - 1];
  if (value != nullptr) *value = element->pValue;
  if (storedKey != nullptr) *storedKey = element->pKey;
  // The bucket comes from the stored key, so that key must still be readable here; callers free it
  // only after the removal.
  __DeleteFromHash(element, _dwBucketOf(element->pKey), number);
  // The threshold is half of the smaller table's slots, which leaves room for adds before it must
  // grow again. With 97 buckets the limit is 53 / 4 = 13: falling to 12 elements shrinks to 26
  // slots.
  if (m_nParseDepth <= 0 && m_nPrimeIndex > 0 && m_dwNbElement < g__ToutPretToutChaud[m_nPrimeIndex - 1] / 4) {
    // A shrink that cannot reallocate leaves a sound, larger table: the
    // removal stands and is reported as done.
    __bReduce();
  }
  return 1;
}

// Both allocations are made before any member changes, so a refusal returns 0 with the table as it
// was.
int CHashTableBounce::__bGrow() {
  if (m_nPrimeIndex + 1 >= kNbPremiers) return 0;
  int index = m_nPrimeIndex + 1;
  DWORD buckets = g__ToutPretToutChaud[index];
  DWORD capacity = buckets / 2;
  size_t elementBytes, bucketBytes;
  if (!CContainerMemory::bMultiplie(capacity, sizeof(_stELEMENT), &elementBytes) ||
      !CContainerMemory::bMultiplie(buckets, sizeof(DWORD), &bucketBytes)) {
    return 0;
  }
  // The bucket index is rebuilt whole, so it is allocated anew; the element
  // array keeps its slots.
  auto* newIndex = static_cast<DWORD*>(CContainerMemory::pNew(bucketBytes));
  if (newIndex == nullptr) return 0;
  auto* elements = static_cast<_stELEMENT*>(CContainerMemory::pResize(m_pElements, elementBytes));
  if (elements == nullptr) {
    CContainerMemory::Del(newIndex);
    return 0;
  }
  DWORD oldCapacity = m_dwNbAlloue;
  for (DWORD k = oldCapacity; k < capacity; ++k) {
    elements[k].pKey = elements[k].pValue = nullptr;
    elements[k].dwPrecedent = kSlotLibre;
    // The last new slot leads on to the old free list, which is empty when an add asked for the
    // growth. Going from 8 to 26 slots links 9 to 26 and makes 9 the head.
    elements[k].dwSuivant = k + 1 < capacity ? k + 2 : m_dwPremierLibre;
  }
  m_dwPremierLibre = oldCapacity + 1;
  CContainerMemory::Del(m_pdwHash);
  m_pElements = elements;
  m_pdwHash = newIndex;
  m_dwNbAlloue = capacity;
  m_dwNbHash = buckets;
  m_nPrimeIndex = index;
  __RehashElement();
  return 1;
}

int CHashTableBounce::__bReduce() {
  if (m_nPrimeIndex <= 0) return 1;
  // Several sizes can be skipped at once, since removals during a walk do not shrink. The strict
  // comparison leaves at least one slot free at each smaller size accepted: 5 elements in 97
  // buckets go down to 17 buckets with 8 slots, while 8 elements stop at 53.
  int target = m_nPrimeIndex - 1;
  while (target > 0 && m_dwNbElement < g__ToutPretToutChaud[target - 1] / 2) --target;
  DWORD buckets = g__ToutPretToutChaud[target];
  DWORD capacity = buckets / 2;
  // Elements must leave the upper slots before the array is cut, as the resize keeps only the
  // lower ones.
  __Compact(capacity);
  // Smaller blocks: when a reallocation is refused the larger block stays
  // in use, which holds everything the smaller one would.
  int reallocated = 1;
  if (void* elements = CContainerMemory::pResize(m_pElements, sizeof(_stELEMENT) * static_cast<size_t>(capacity))) {
    m_pElements = static_cast<_stELEMENT*>(elements);
  } else {
    reallocated = 0;
  }
  if (void* index = CContainerMemory::pResize(m_pdwHash, sizeof(DWORD) * static_cast<size_t>(buckets))) {
    m_pdwHash = static_cast<DWORD*>(index);
  } else {
    reallocated = 0;
  }
  m_dwNbAlloue = capacity;
  m_dwNbHash = buckets;
  m_nPrimeIndex = target;
  __RehashElement();
  return reallocated;
}

// Moves each used slot above the new capacity into the lowest free one, then rebuilds the free
// list from the slots that remain. Chain links are stale afterwards, so __RehashElement must run
// before any lookup. The first test guarantees enough free slots below for everything that moves.
void CHashTableBounce::__Compact(unsigned newCapacity) {
  if (newCapacity > m_dwNbAlloue || m_dwNbElement > newCapacity) return;
  DWORD lowestFree = 0;
  for (DWORD high = m_dwNbAlloue; high > newCapacity; --high) {
    _stELEMENT& moving = m_pElements[high - 1];
    if (moving.dwPrecedent == kSlotLibre) continue;
    while (m_pElements[lowestFree].dwPrecedent != kSlotLibre) ++lowestFree;
    // The copy brings along a dwPrecedent other than kSlotLibre, which marks the target slot as
    // used.
    m_pElements[lowestFree] = moving;
    moving.dwPrecedent = kSlotLibre;
  }
  m_dwPremierLibre = 0;
  for (DWORD k = 0; k < newCapacity; ++k) {
    if (m_pElements[k].dwPrecedent != kSlotLibre) continue;
    m_pElements[k].dwSuivant = m_dwPremierLibre;
    m_dwPremierLibre = k + 1;
  }
}

// Trusts nothing in the old links except the used mark, and needs m_dwNbHash and m_dwNbAlloue
// already set to the new sizes. The scan ends once all m_dwNbElement used slots have been seen.
void CHashTableBounce::__RehashElement() {
  if (m_pdwHash == nullptr) return;
  std::memset(m_pdwHash, 0, sizeof(DWORD) * static_cast<size_t>(m_dwNbHash));
  DWORD seen = 0;
  for (DWORD k = 0; k < m_dwNbAlloue && seen < m_dwNbElement; ++k) {
    _stELEMENT& element = m_pElements[k];
    if (element.dwPrecedent == kSlotLibre) continue;
    ++seen;
    DWORD bucket = _dwBucketOf(element.pKey);
    element.dwPrecedent = 0;
    element.dwSuivant = m_pdwHash[bucket];
    if (element.dwSuivant != 0) m_pElements[element.dwSuivant - 1].dwPrecedent = k + 1;
    m_pdwHash[bucket] = k + 1;
  }
}

// The cursor is both the number of the slot just answered and the index of the next one to
// examine: after slot 3, index 3 is slot 4. A cursor of 0 opens the walk and raises the depth;
// reaching the end lowers it through StopParsing.
int CHashTableBounce::bParseTable(unsigned* cursor, int remove, void** value, void** key) {
  if (cursor == nullptr) return 0;
  if (*cursor == 0) ++m_nParseDepth;
  DWORD slot = *cursor;
  while (slot < m_dwNbAlloue && m_pElements[slot].dwPrecedent == kSlotLibre) ++slot;
  if (slot >= m_dwNbAlloue) {
    *cursor = m_dwNbAlloue;
    StopParsing();
    return 0;
  }
  _stELEMENT* element = &m_pElements[slot];
  if (value != nullptr) *value = element->pValue;
  if (key != nullptr) *key = element->pKey;
  // Unlinks directly rather than through bDeleteElement, so nothing shrinks and the remaining
  // slots keep their numbers for the rest of the walk.
  if (remove) __DeleteFromHash(element, _dwBucketOf(element->pKey), slot + 1);
  *cursor = slot + 1;
  return 1;
}

void CHashTableBounce::StopParsing() {
  if (m_nParseDepth > 0) --m_nParseDepth;
}

int CHashTableBounce::bParseSetElement(unsigned number, void* value, void** oldValue) {
  // Number 0 wraps to the largest unsigned value and is refused by the same range test.
  if (number - 1 >= m_dwNbAlloue || m_pElements[number - 1].dwPrecedent == kSlotLibre) return 0;
  if (oldValue != nullptr) *oldValue = m_pElements[number - 1].pValue;
  m_pElements[number - 1].pValue = value;
  return 1;
}

int CHashTableBounce::bParseSetKey(unsigned number, void* key, void** oldKey) {
  if (number - 1 >= m_dwNbAlloue || m_pElements[number - 1].dwPrecedent == kSlotLibre) return 0;
  if (oldKey != nullptr) *oldKey = m_pElements[number - 1].pKey;
  // The element stays in its current chain; nothing is rehashed here.
  m_pElements[number - 1].pKey = key;
  return 1;
}

void CHashTableBounce::DeleteAll(unsigned n) {
  // The reset restarts the size search at the smallest prime, so a table that had grown large
  // gives its memory back.
  if (m_dwNbElement > 0) __Init(n == 0 ? 7 : n, 1);
}

bool CHashTableBounce::bVerifieCoherence() const {
  if ((m_pElements == nullptr) != (m_dwNbAlloue == 0) || (m_pdwHash == nullptr) != (m_dwNbHash == 0)) return false;
  if (m_nParseDepth < 0 || m_dwNbElement > m_dwNbAlloue) return false;
  if (m_dwNbAlloue == 0) return m_dwNbElement == 0 && m_dwPremierLibre == 0 && m_dwNbHash == 0;
  if (m_dwNbHash != g__ToutPretToutChaud[m_nPrimeIndex] || m_dwNbAlloue != m_dwNbHash / 2) return false;
  DWORD used = 0;
  for (DWORD k = 0; k < m_dwNbAlloue; ++k) used += m_pElements[k].dwPrecedent != kSlotLibre;
  if (used != m_dwNbElement) return false;
  DWORD free = 0;
  for (DWORD number = m_dwPremierLibre; number != 0; number = m_pElements[number - 1].dwSuivant) {
    // Counting the steps also ends the loop when the free list runs in a circle.
    if (number > m_dwNbAlloue || m_pElements[number - 1].dwPrecedent != kSlotLibre || ++free > m_dwNbAlloue) {
      return false;
    }
  }
  // Each slot must be either used or on the free list; a smaller sum means that a slot has been
  // lost.
  if (free + used != m_dwNbAlloue) return false;
  DWORD chained = 0;
  for (DWORD bucket = 0; bucket < m_dwNbHash; ++bucket) {
    DWORD previous = 0;
    for (DWORD number = m_pdwHash[bucket]; number != 0; number = m_pElements[number - 1].dwSuivant) {
      // The range is tested before the slot is read, and the running count stops a circular chain.
      if (number > m_dwNbAlloue || ++chained > m_dwNbElement) return false;
      const _stELEMENT& element = m_pElements[number - 1];
      // Each back link must name the element just passed, 0 for the first, and the key must still
      // hash to the bucket it is chained in.
      if (element.dwPrecedent != previous || _dwBucketOf(element.pKey) != bucket) return false;
      previous = number;
    }
  }
  return chained == m_dwNbElement;
}
