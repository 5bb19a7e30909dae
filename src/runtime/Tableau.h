// The library's growable arrays.
//
// CTableauDeBuffer holds fixed-size elements in one contiguous buffer and
// copies them in and out byte for byte: it never runs an element's
// constructor or destructor. It grows by a fixed step (never by doubling),
// only when an element is added to a full array or a sizing operation asks
// for it, and gives spare room back only through Compacter (which
// SupprimeCompacte calls once more than the threshold's worth is spare).
//
// Every index and count given is checked: an operation handed a position
// outside the array, or a size that would not fit, changes nothing and
// answers 0. When memory runs out the array keeps every element it had and
// the element being added is not added (answer 0; the count is unchanged).
// An element to add may lie inside the array itself, even while the array
// moves to a larger buffer.
//
// The templates give the buffer a type: CTTableau<T> (T copied as bytes),
// CTTableauPtr<T> (pointers the array does not own), CRefArray<T> (pointers
// on each of which the array's owner holds one reference, given back when
// the array is emptied or destroyed) and CGVRefArray<T> (a CRefArray that is
// itself reference counted and shared through COVUnknown).
//
// Concurrency: none; an array belongs to its owner.
#pragma once

#include <cstddef>
#include <type_traits>

#include "runtime/OVUnknown.h"
#include "runtime/RefTraits.h"
#include "runtime/WinTypes.h"

// A block of PermuteMultiple: nNombre elements from position nDebut.
struct _STBlocATrier {
  int nDebut;
  int nNombre;
};

class CTableauDeBuffer {
 public:
  // An empty array without a buffer. The library builds every array with a
  // threshold of 30.
  CTableauDeBuffer(int elementSize, int step, int threshold);
  CTableauDeBuffer(const CTableauDeBuffer&) = delete;
  CTableauDeBuffer& operator=(const CTableauDeBuffer&) = delete;

  // One growth: the step's worth of slots, except that a step of 1 becomes
  // 20 once more than 100 slots of at most 256 bytes exist. 0 when the
  // memory or the size is refused (nothing changed).
  virtual int Agrandir();
  // Frees the buffer; the elements are not told.
  virtual ~CTableauDeBuffer();
  // Replaces the contents by n copies of *value in a buffer of exactly n
  // slots (none for 0). 0 when refused; the array is then unchanged.
  virtual int Initialise(const void* value, int n);
  // Gives back every spare slot (the buffer too when the array is empty).
  virtual void Compacter();

  // Room for at least n elements in all; 0 when it could not be made.
  int AlloueMemoire(int n);
  // Room for n more elements, grown by whole steps; 0 when it could not be
  // made.
  int AgranditMemoire(int n);
  // Frees the buffer; count and capacity become 0.
  void SupprimeToutEtLibere();

  int Ajoute(const void* element);
  // 0 <= index <= count.
  int Insere(const void* element, int index);
  // 0 <= index < count.
  int SetAt(const void* element, int index);
  // Sets position index, extending the array as needed with copies of
  // *filler between the old end and index.
  int Etend(int index, const void* element, const void* filler);

  // Removes n elements from index; the capacity stays.
  int Supprime(int index, int n);
  int SupprimeDernier(int n);
  // Supprime(index, 1), then Compacter when more than the threshold's worth
  // of slots is spare.
  int SupprimeCompacte(int index);

  // Moves one element to position `to`; those between shift towards `from`.
  int Deplace(int from, int to);
  int Swap(int i, int j);
  // New order of the leading part: positions 0 to firstRun - 1, then each
  // block in list order; the rest stays. The run and the blocks must cover
  // the leading part once each, else nothing moves and the answer is 0.
  int PermuteMultiple(int firstRun, const _STBlocATrier* blocks, size_t nBlocks);

  // Becomes a copy of other (same element size only). 0 when refused or out
  // of memory; this array is then unchanged.
  int _Duplique(const CTableauDeBuffer& other);
  // Frees its own buffer and takes other's; other is left empty without a
  // buffer. Element sizes must match.
  int _RecupereDonnees(CTableauDeBuffer* other);
  int Recupere(CTableauDeBuffer& other);
  // Exchanges everything two arrays hold; meant for arrays of one class.
  friend void EchangeTableau(CTableauDeBuffer* a, CTableauDeBuffer* b);

  // Over arrays of pointers: the first element (or its position) for which
  // criterion(context, element) answers 0; null (-1) when none does or the
  // elements are not pointers.
  using PFCRITERE = int (*)(DWORD_PTR context, void* element);
  void* pRechercheLineaireCriterePointeur(DWORD_PTR context, PFCRITERE criterion) const;
  int nRechercheLineaireCriterePointeur(DWORD_PTR context, PFCRITERE criterion) const;

  int nGetNbElement() const { return m_nNbElement; }
  int nGetNbAlloue() const { return m_nNbAlloue; }
  int nGetTailleElement() const { return m_nTailleElement; }
  int nGetPas() const { return m_nPas; }
  // Address of element index, null outside the array. Valid until the
  // array next changes. Inline: every typed read of an element goes
  // through it.
  void* pGetElement(int index) const {
    if (index < 0 || index >= m_nNbElement) return nullptr;
    return _pSlot(index);
  }

  // Whether the fields agree with each other: 0 <= count <= capacity, and a
  // buffer exactly when the capacity is not 0.
  bool bVerifieCoherence() const;

 protected:
  int m_nTailleElement;     // bytes per element; fixed
  int m_nNbElement = 0;     // elements in use, positions 0 to count - 1
  int m_nNbAlloue = 0;      // slots allocated
  int m_nPas;               // slots added by one growth
  int m_nSeuilCompactage;   // spare slots tolerated by SupprimeCompacte
  BYTE* m_pBuffer = nullptr;

 private:
  BYTE* _pSlot(int index) const { return m_pBuffer + static_cast<size_t>(index) * m_nTailleElement; }
  int _nAgranditDe(long long slots);
  bool _bPlein() const { return m_nNbElement >= m_nNbAlloue; }
};

template <class T>
class CTTableau : public CTableauDeBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied byte for byte");

 public:
  explicit CTTableau(int step, int threshold = 30) : CTableauDeBuffer(sizeof(T), step, threshold) {}

  using CTableauDeBuffer::Initialise;
  virtual int Initialise(const T& value, int n) { return CTableauDeBuffer::Initialise(&value, n); }

  // The elements in place; positions 0 to nGetNbElement() - 1 are in use.
  T* pGetTableau() { return reinterpret_cast<T*>(m_pBuffer); }
  const T* pGetTableau() const { return reinterpret_cast<const T*>(m_pBuffer); }
  // Element index; null outside the array.
  T* pGetAt(int index) const { return static_cast<T*>(pGetElement(index)); }
  // A copy of element index; a value-initialised T outside the array.
  T tGetAt(int index) const {
    const T* element = pGetAt(index);
    return element != nullptr ? *element : T{};
  }
};

// Pointers to objects that the array neither owns nor counts.
template <class T>
class CTTableauPtr : public CTTableau<T*> {
 public:
  explicit CTTableauPtr(int step, int threshold = 30) : CTTableau<T*>(step, threshold) {}
};

// Pointers on each of which the array's owner holds one reference, taken
// with _AddRef before Ajoute and given back with _Release after Supprime.
// Emptying or destroying the array gives every reference back, last
// position first. Null elements are allowed and skipped.
template <class T>
class CRefArray : public CTTableauPtr<T> {
 public:
  explicit CRefArray(int step, int threshold = 30) : CTTableauPtr<T>(step, threshold) {}
  ~CRefArray() override { SupprimeTout(); }

  static void _AddRef(T* element) {
    if (element != nullptr) CRefTraits<T>::AddRef(element);
  }
  static void _Release(T* element) {
    if (element != nullptr) CRefTraits<T>::Release(element);
  }

  // Gives back every reference from the last position down; the buffer
  // stays. Each element leaves the array before it is released, so that
  // whatever the release sets off finds the array consistent.
  void SupprimeTout() {
    while (this->m_nNbElement > 0) {
      T* element = this->tGetAt(this->m_nNbElement - 1);
      this->SupprimeDernier(1);
      _Release(element);
    }
  }

  void Compacter() override { CTableauDeBuffer::Compacter(); }
};

// A CRefArray that is shared: the last dwRelease destroys it, which gives
// back the references it holds.
template <class T>
class CGVRefArray : public CRefArray<T>, public COVUnknown {
 public:
  explicit CGVRefArray(int step, int threshold = 30) : CRefArray<T>(step, threshold) {}
};
