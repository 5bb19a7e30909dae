/*
 * Keeps one block of raw elements that every method addresses by byte offset, index times element
 * size. Adding follows a fixed order: check the arguments, take aside an element that lies in the
 * buffer, call Agrandir when full, copy, then raise the count. AlloueMemoire, AgranditMemoire and
 * Etend reach the same virtual Agrandir through _nAgranditDe, which lends it another step.
 * Initialise, PermuteMultiple and _Duplique fill a fresh buffer before freeing the old one, so a
 * refused allocation leaves the array as it was. Buffer pointer and capacity must change together,
 * since a null buffer stands for capacity 0.
 */
#include "runtime/Tableau.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "runtime/ContainerMemory.h"

namespace {

// The bytes of an element that a caller passed from inside the array itself:
// the array may move or overwrite them before it copies, so they are taken
// aside first. Any other address is used as it stands.
class CElementSur {
 public:
  // Addresses are compared as integers because ordering pointers into unrelated objects is
  // unspecified. The range tested is the whole capacity, spare slots included, as all of it may
  // move. Elements up to 256 bytes go to m_abLocal and need no heap; when a larger one finds no
  // memory, m_pSource becomes null and the caller must give up.
  CElementSur(const void* element, const BYTE* buffer, size_t bufferBytes, size_t elementSize) : m_pSource(element) {
    auto address = reinterpret_cast<uintptr_t>(element);
    auto start = reinterpret_cast<uintptr_t>(buffer);
    if (buffer == nullptr || address < start || address - start >= bufferBytes) return;
    void* copy = elementSize <= sizeof(m_abLocal) ? m_abLocal : (m_pTas = CContainerMemory::pNew(elementSize));
    if (copy != nullptr) std::memcpy(copy, element, elementSize);
    m_pSource = copy;
  }
  ~CElementSur() { CContainerMemory::Del(m_pTas); }
  // A copy would free m_pTas twice, or point into the m_abLocal of the other object.
  CElementSur(const CElementSur&) = delete;
  CElementSur& operator=(const CElementSur&) = delete;

  // Null only when the bytes had to be taken aside and memory ran out.
  const void* pGet() const { return m_pSource; }

 private:
  const void* m_pSource;
  void* m_pTas = nullptr;
  alignas(std::max_align_t) BYTE m_abLocal[256];
};

}  // namespace

CTableauDeBuffer::CTableauDeBuffer(int elementSize, int step, int threshold)
    : m_nTailleElement(elementSize), m_nPas(step), m_nSeuilCompactage(threshold) {}

// Elements are dropped as plain bytes; CRefArray gives back its references in its own destructor,
// which runs before this one.
CTableauDeBuffer::~CTableauDeBuffer() { CContainerMemory::Del(m_pBuffer); }

int CTableauDeBuffer::Agrandir() {
  int increment = m_nPas;
  // With a step of 1, 101 slots grow to 121 at once, while 100 slots grow to 101.
  if (increment == 1 && m_nNbAlloue > 100 && m_nTailleElement <= 256) increment = 20;
  // A step below 1 would leave a full array full.
  if (increment < 1) increment = 1;
  // Tested by subtraction, because adding first could overflow the int capacity.
  if (m_nTailleElement <= 0 || increment > INT_MAX - m_nNbAlloue) return 0;
  size_t bytes;
  if (!CContainerMemory::bMultiplie(static_cast<size_t>(m_nNbAlloue) + increment, m_nTailleElement, &bytes)) return 0;
  void* grown = CContainerMemory::pResize(m_pBuffer, bytes);
  // On failure the old buffer and every element in it stay as they were.
  if (grown == nullptr) return 0;
  m_pBuffer = static_cast<BYTE*>(grown);
  // The capacity follows the new pointer, so it never promises slots that the buffer does not
  // have.
  m_nNbAlloue += increment;
  return 1;
}

// Lends the wanted number of slots to Agrandir as its step, so that an override of Agrandir sees
// these growths too. The real step comes back whether or not the growth worked. The rule for a
// step of 1 still applies: asking for 1 slot on top of 101 small ones gives 20.
int CTableauDeBuffer::_nAgranditDe(long long slots) {
  if (slots < 1 || slots > INT_MAX) return 0;
  int step = m_nPas;
  m_nPas = static_cast<int>(slots);
  int grown = Agrandir();
  m_nPas = step;
  return grown;
}

int CTableauDeBuffer::AlloueMemoire(int n) {
  if (m_nNbAlloue >= n) return 1;
  return _nAgranditDe(static_cast<long long>(n) - m_nNbAlloue);
}

int CTableauDeBuffer::AgranditMemoire(int n) {
  if (n < 1) return 1;
  // Slots lacking once n elements are added to those in use, computed in long long so that the sum
  // cannot overflow.
  long long need = static_cast<long long>(m_nNbElement) + n - m_nNbAlloue;
  if (need < 1) return 1;
  long long step = m_nPas < 1 ? 1 : m_nPas;
  // Rounds the need up to whole steps: with 10 elements in 12 slots, a step of 4 and n = 8, need
  // is 6 and 4 * (5 / 4 + 1) gives 8 new slots.
  return _nAgranditDe(step * ((need - 1) / step + 1));
}

void CTableauDeBuffer::Compacter() {
  if (m_nNbElement == 0) {
    // An empty array gives its buffer up outright, so no resize to zero bytes is ever asked for.
    SupprimeToutEtLibere();
    return;
  }
  if (m_nNbAlloue == m_nNbElement) return;
  void* shrunk = CContainerMemory::pResize(m_pBuffer, static_cast<size_t>(m_nNbElement) * m_nTailleElement);
  // A refused shrink keeps the larger buffer: still a sound array.
  if (shrunk == nullptr) return;
  m_pBuffer = static_cast<BYTE*>(shrunk);
  m_nNbAlloue = m_nNbElement;
}

void CTableauDeBuffer::SupprimeToutEtLibere() {
  CContainerMemory::Del(m_pBuffer);
  m_pBuffer = nullptr;
  m_nNbElement = 0;
  m_nNbAlloue = 0;
}

int CTableauDeBuffer::Initialise(const void* value, int n) {
  // A null value is accepted only when n is 0, where nothing is read from it.
  if (n < 0 || (n > 0 && value == nullptr) || m_nTailleElement <= 0) return 0;
  if (n == 0) {
    SupprimeToutEtLibere();
    return 1;
  }
  size_t bytes;
  if (!CContainerMemory::bMultiplie(n, m_nTailleElement, &bytes)) return 0;
  // The new buffer is filled before the old one goes, so a value taken from
  // the array itself is still readable.
  auto* filled = static_cast<BYTE*>(CContainerMemory::pNew(bytes));
  if (filled == nullptr) return 0;
  for (int i = 0; i < n; ++i) std::memcpy(filled + static_cast<size_t>(i) * m_nTailleElement, value, m_nTailleElement);
  CContainerMemory::Del(m_pBuffer);
  m_pBuffer = filled;
  m_nNbElement = n;
  m_nNbAlloue = n;
  return 1;
}

int CTableauDeBuffer::Ajoute(const void* element) {
  if (element == nullptr) return 0;
  // Must come before Agrandir: the resize may release the block the element lies in.
  CElementSur safe(element, m_pBuffer, static_cast<size_t>(m_nNbAlloue) * m_nTailleElement, m_nTailleElement);
  if (safe.pGet() == nullptr) return 0;
  if (_bPlein() && !Agrandir()) return 0;
  // Agrandir is virtual, so its answer alone is not taken as proof that a slot is free.
  if (m_pBuffer == nullptr || _bPlein()) return 0;
  std::memcpy(_pSlot(m_nNbElement), safe.pGet(), m_nTailleElement);
  ++m_nNbElement;
  return 1;
}

int CTableauDeBuffer::Insere(const void* element, int index) {
  if (element == nullptr || index < 0 || index > m_nNbElement) return 0;
  CElementSur safe(element, m_pBuffer, static_cast<size_t>(m_nNbAlloue) * m_nTailleElement, m_nTailleElement);
  if (safe.pGet() == nullptr) return 0;
  if (_bPlein() && !Agrandir()) return 0;
  if (m_pBuffer == nullptr || _bPlein()) return 0;
  // Opens a gap from the end side; the ranges overlap, hence memmove. Inserting at 1 among 4
  // elements shifts slots 1 to 3 into 2 to 4. At index equal to the count nothing moves and the
  // call appends.
  std::memmove(_pSlot(index + 1), _pSlot(index), static_cast<size_t>(m_nNbElement - index) * m_nTailleElement);
  std::memcpy(_pSlot(index), safe.pGet(), m_nTailleElement);
  ++m_nNbElement;
  return 1;
}

int CTableauDeBuffer::SetAt(const void* element, int index) {
  if (element == nullptr || index < 0 || index >= m_nNbElement) return 0;
  // memmove: the element may be this very slot.
  std::memmove(_pSlot(index), element, m_nTailleElement);
  return 1;
}

int CTableauDeBuffer::Etend(int index, const void* element, const void* filler) {
  if (element == nullptr || index < 0) return 0;
  if (index < m_nNbElement) return SetAt(element, index);
  if (index == m_nNbElement) return Ajoute(element);
  // The filler matters only when a gap must be filled, so the two shorter cases above accept a
  // null one.
  if (filler == nullptr) return 0;
  size_t bufferBytes = static_cast<size_t>(m_nNbAlloue) * m_nTailleElement;
  // Both sources are taken aside before the growth, as either may lie in the buffer about to move.
  CElementSur safeElement(element, m_pBuffer, bufferBytes, m_nTailleElement);
  CElementSur safeFiller(filler, m_pBuffer, bufferBytes, m_nTailleElement);
  if (safeElement.pGet() == nullptr || safeFiller.pGet() == nullptr) return 0;
  // Grows to index plus one step: index 10 with 8 slots and a step of 4 asks for 6 more, making
  // 14, so that the next additions find room.
  if (index >= m_nNbAlloue && !_nAgranditDe(static_cast<long long>(index) + m_nPas - m_nNbAlloue)) return 0;
  if (index >= m_nNbAlloue) return 0;
  for (int i = m_nNbElement; i < index; ++i) std::memcpy(_pSlot(i), safeFiller.pGet(), m_nTailleElement);
  std::memcpy(_pSlot(index), safeElement.pGet(), m_nTailleElement);
  // Raised last, once the gap and the element itself are filled.
  m_nNbElement = index + 1;
  return 1;
}

int CTableauDeBuffer::Supprime(int index, int n) {
  if (n == 0) return 1;
  // Comparing with count - n avoids the overflow that index + n could cause.
  if (n < 0 || index < 0 || index > m_nNbElement - n) return 0;
  int tail = m_nNbElement - index - n;
  // With 5 elements, removing 2 from index 1 leaves a tail of 2: slots 3 and 4 move down to 1 and
  // 2.
  if (tail > 0) std::memmove(_pSlot(index), _pSlot(index + n), static_cast<size_t>(tail) * m_nTailleElement);
  m_nNbElement -= n;
  return 1;
}

int CTableauDeBuffer::SupprimeDernier(int n) {
  if (n < 0 || n > m_nNbElement) return 0;
  m_nNbElement -= n;
  return 1;
}

int CTableauDeBuffer::SupprimeCompacte(int index) {
  if (!Supprime(index, 1)) return 0;
  // With a threshold of 30 and 50 slots, going down to 20 elements leaves 30 spare and keeps the
  // buffer; going down to 19 compacts it. The answer stays 1 even if the shrink is refused,
  // because the element is already gone.
  if (m_nNbAlloue - m_nNbElement > m_nSeuilCompactage) Compacter();
  return 1;
}

int CTableauDeBuffer::Deplace(int from, int to) {
  if (from < 0 || from >= m_nNbElement || to < 0 || to >= m_nNbElement) return 0;
  if (from == to) return 1;
  // A rotation by one element over the span between the two positions: no
  // scratch slot, so nothing can fail.
  if (from > to) {
    // Moving 3 to 1 turns a b c d into a d b c.
    std::rotate(_pSlot(to), _pSlot(from), _pSlot(from + 1));
  } else {
    // Moving 1 to 3 turns a b c d into a c d b.
    std::rotate(_pSlot(from), _pSlot(from + 1), _pSlot(to + 1));
  }
  return 1;
}

int CTableauDeBuffer::Swap(int i, int j) {
  if (i < 0 || i >= m_nNbElement || j < 0 || j >= m_nNbElement) return 0;
  // Exchanges the two slots byte by byte; equal positions are skipped because swap_ranges requires
  // ranges that do not overlap.
  if (i != j) std::swap_ranges(_pSlot(i), _pSlot(i + 1), _pSlot(j));
  return 1;
}

int CTableauDeBuffer::PermuteMultiple(int firstRun, const _STBlocATrier* blocks, size_t nBlocks) {
  if (firstRun < 0 || (nBlocks > 0 && blocks == nullptr)) return 0;
  long long covered = firstRun;
  for (size_t b = 0; b < nBlocks; ++b) {
    if (blocks[b].nDebut < 0 || blocks[b].nNombre < 0) return 0;
    covered += blocks[b].nNombre;
    if (covered > m_nNbElement) return 0;
  }
  if (m_nNbElement == 0) return 1;

  // The blocks must tile the positions from firstRun to covered - 1: sorted
  // by start, each begins where the previous one ends.
  size_t listBytes;
  if (!CContainerMemory::bMultiplie(nBlocks, sizeof(_STBlocATrier), &listBytes)) return 0;
  // At least one byte is requested, so that a null pointer can only mean failure, even with an
  // empty list.
  auto* sorted = static_cast<_STBlocATrier*>(CContainerMemory::pNew(listBytes == 0 ? 1 : listBytes));
  if (sorted == nullptr) return 0;
  if (nBlocks > 0) std::memcpy(sorted, blocks, listBytes);
  // Sorting works on a copy, because the order of the caller's list is the order of the result.
  std::sort(sorted, sorted + nBlocks,
            [](const _STBlocATrier& a, const _STBlocATrier& b) { return a.nDebut < b.nDebut; });
  long long next = firstRun;
  bool tiled = true;
  for (size_t b = 0; b < nBlocks && tiled; ++b) {
    // An empty block covers nothing, so its start is not held against the tiling.
    if (sorted[b].nNombre == 0) continue;
    // A gap or an overlap shows as a start other than next. With firstRun 2 and blocks {5,1} and
    // {2,3}, the sorted starts 2 and 5 match as next goes from 2 to 5 to 6; A B C D E F G then
    // becomes A B F C D E G.
    tiled = sorted[b].nDebut == next;
    next += sorted[b].nNombre;
  }
  CContainerMemory::Del(sorted);
  if (!tiled || next != covered) return 0;

  // Sized by the capacity, not the count, so m_nNbAlloue stays true when this buffer takes over.
  auto* reordered = static_cast<BYTE*>(CContainerMemory::pNew(static_cast<size_t>(m_nNbAlloue) * m_nTailleElement));
  if (reordered == nullptr) return 0;
  size_t size = m_nTailleElement;
  BYTE* out = reordered;
  std::memcpy(out, m_pBuffer, static_cast<size_t>(firstRun) * size);
  out += static_cast<size_t>(firstRun) * size;
  for (size_t b = 0; b < nBlocks; ++b) {
    if (blocks[b].nNombre == 0) continue;
    std::memcpy(out, _pSlot(blocks[b].nDebut), static_cast<size_t>(blocks[b].nNombre) * size);
    out += static_cast<size_t>(blocks[b].nNombre) * size;
  }
  std::memcpy(out, _pSlot(static_cast<int>(covered)), static_cast<size_t>(m_nNbElement - covered) * size);
  CContainerMemory::Del(m_pBuffer);
  m_pBuffer = reordered;
  return 1;
}

int CTableauDeBuffer::_Duplique(const CTableauDeBuffer& other) {
  if (&other == this) return 1;
  if (other.m_nTailleElement != m_nTailleElement) return 0;
  if (other.m_nNbElement == 0) {
    SupprimeToutEtLibere();
    return 1;
  }
  size_t bytes = static_cast<size_t>(other.m_nNbElement) * m_nTailleElement;
  auto* copy = static_cast<BYTE*>(CContainerMemory::pNew(bytes));
  if (copy == nullptr) return 0;
  std::memcpy(copy, other.m_pBuffer, bytes);
  CContainerMemory::Del(m_pBuffer);
  m_pBuffer = copy;
  m_nNbElement = other.m_nNbElement;
  // The copy has no spare slot, whatever room the source had; step and threshold remain this
  // array's own.
  m_nNbAlloue = other.m_nNbElement;
  return 1;
}

int CTableauDeBuffer::_RecupereDonnees(CTableauDeBuffer* other) {
  // Without this test the buffer would be freed and then taken back.
  if (other == this) return 1;
  if (other == nullptr || other->m_nTailleElement != m_nTailleElement) return 0;
  CContainerMemory::Del(m_pBuffer);
  m_pBuffer = std::exchange(other->m_pBuffer, nullptr);
  m_nNbElement = std::exchange(other->m_nNbElement, 0);
  m_nNbAlloue = std::exchange(other->m_nNbAlloue, 0);
  return 1;
}

int CTableauDeBuffer::Recupere(CTableauDeBuffer& other) { return _RecupereDonnees(&other); }

// Only fields are exchanged, while each object keeps its class and virtual methods. The elements
// are therefore later emptied by the rules of the other array's class.
void EchangeTableau(CTableauDeBuffer* a, CTableauDeBuffer* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  std::swap(a->m_nTailleElement, b->m_nTailleElement);
  std::swap(a->m_nNbElement, b->m_nNbElement);
  std::swap(a->m_nNbAlloue, b->m_nNbAlloue);
  std::swap(a->m_nPas, b->m_nPas);
  std::swap(a->m_nSeuilCompactage, b->m_nSeuilCompactage);
  std::swap(a->m_pBuffer, b->m_pBuffer);
}

int CTableauDeBuffer::nRechercheLineaireCriterePointeur(DWORD_PTR context, PFCRITERE criterion) const {
  // Matching the size of a pointer is the only evidence that the elements are pointers; the type
  // itself cannot be checked here.
  if (criterion == nullptr || m_nTailleElement != static_cast<int>(sizeof(void*))) return -1;
  for (int i = 0; i < m_nNbElement; ++i) {
    void* element;
    std::memcpy(&element, _pSlot(i), sizeof element);
    if (criterion(context, element) == 0) return i;
  }
  return -1;
}

// Null also comes back when the criterion accepts a null element; only the index form tells the
// two cases apart.
void* CTableauDeBuffer::pRechercheLineaireCriterePointeur(DWORD_PTR context, PFCRITERE criterion) const {
  int index = nRechercheLineaireCriterePointeur(context, criterion);
  if (index < 0) return nullptr;
  void* element;
  std::memcpy(&element, _pSlot(index), sizeof element);
  return element;
}

bool CTableauDeBuffer::bVerifieCoherence() const {
  return m_nTailleElement > 0 && m_nNbElement >= 0 && m_nNbElement <= m_nNbAlloue &&
         (m_pBuffer == nullptr) == (m_nNbAlloue == 0);
}
