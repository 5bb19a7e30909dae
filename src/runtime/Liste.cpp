/*
 * Keeps a chain of heap nodes together with a cursor, and updates count, position and current node
 * in step with each change of the links. Insertion copies the element into a new block and then
 * links it; removal unlinks first and frees afterwards. When there is no current node, the
 * position alone tells which end the cursor has passed, so the moves and the linking code depend
 * on it being exact. Taking a run out of another list relinks its nodes without copying them.
 */
#include "runtime/Liste.h"

#include <cstring>

#include "runtime/ContainerMemory.h"

CListeDeBuffer::CListeDeBuffer(int elementSize) : m_nTailleElement(elementSize < 0 ? 0 : elementSize) {}

// Copies the pointers, not the nodes. m_bCurseur then makes the changing methods refuse and keeps
// the destructor from freeing nodes that belong to the source.
CListeDeBuffer::CListeDeBuffer(const CListeDeBuffer& source)
    : m_pPremier(source.m_pPremier),
      m_pDernier(source.m_pDernier),
      m_pCourant(source.m_pCourant),
      m_nTailleElement(source.m_nTailleElement),
      m_nNbElement(source.m_nNbElement),
      m_nPosition(source.m_nPosition),
      m_bCurseur(true) {}

CListeDeBuffer::~CListeDeBuffer() { SupprimeTout(); }

// The element's bytes start right behind the links, which is where Ajoute copies them.
void* CListeDeBuffer::pGetElem(CLinkedElement* node) { return node == nullptr ? nullptr : node + 1; }

void* CListeDeBuffer::pCourant() const { return pGetElem(m_pCourant); }

void CListeDeBuffer::_Lie(CLinkedElement* node, int before) {
  if (m_nNbElement == 0) {
    node->pSuivant = node->pPrecedent = nullptr;
    m_pPremier = m_pDernier = node;
    m_nPosition = 0;
  } else {
    // Past an end, "before" and "after" both mean at that end.
    CLinkedElement* next;
    CLinkedElement* previous;
    if (m_pCourant == nullptr) {
      bool atStart = m_nPosition < 0;
      next = atStart ? m_pPremier : nullptr;
      previous = atStart ? nullptr : m_pDernier;
      // The count has not been raised yet, so it is the new node's index: appended to 3 elements,
      // the node gets position 3.
      m_nPosition = atStart ? 0 : m_nNbElement;
    } else if (before) {
      // The position stays as it is: the new node takes over the index of the node it pushes back.
      next = m_pCourant;
      previous = m_pCourant->pPrecedent;
    } else {
      previous = m_pCourant;
      next = m_pCourant->pSuivant;
      ++m_nPosition;
    }
    node->pSuivant = next;
    node->pPrecedent = previous;
    (previous != nullptr ? previous->pSuivant : m_pPremier) = node;
    (next != nullptr ? next->pPrecedent : m_pDernier) = node;
  }
  m_pCourant = node;
  ++m_nNbElement;
}

int CListeDeBuffer::Ajoute(const void* element, int before) {
  if (m_bCurseur || element == nullptr) return 0;
  auto* node = static_cast<CLinkedElement*>(CContainerMemory::pNew(sizeof(CLinkedElement) + m_nTailleElement));
  if (node == nullptr) return 0;
  std::memcpy(node + 1, element, m_nTailleElement);
  _Lie(node, before);
  return 1;
}

int CListeDeBuffer::SupprimeCourant() {
  if (m_bCurseur || m_pCourant == nullptr) return 0;
  CLinkedElement* node = m_pCourant;
  (node->pPrecedent != nullptr ? node->pPrecedent->pSuivant : m_pPremier) = node->pSuivant;
  (node->pSuivant != nullptr ? node->pSuivant->pPrecedent : m_pDernier) = node->pPrecedent;
  --m_nNbElement;
  // Removing index 2 makes index 1 current. Removing index 0 leaves the position at 0 on the new
  // first node, or at -1 when the list is now empty.
  if (node->pPrecedent != nullptr) {
    m_pCourant = node->pPrecedent;
    --m_nPosition;
  } else {
    m_pCourant = m_pPremier;
    m_nPosition = m_pPremier != nullptr ? 0 : -1;
  }
  CContainerMemory::Del(node);
  return 1;
}

// The caller takes over the node and must free it or link it elsewhere; its own pSuivant still
// holds the old link. The cursor moves to the new first node, wherever it stood.
CListeDeBuffer::CLinkedElement* CListeDeBuffer::_pDelieLePremier() {
  CLinkedElement* node = m_pPremier;
  if (node == nullptr) return nullptr;
  m_pPremier = node->pSuivant;
  (m_pPremier != nullptr ? m_pPremier->pPrecedent : m_pDernier) = nullptr;
  --m_nNbElement;
  m_pCourant = m_pPremier;
  m_nPosition = m_pPremier != nullptr ? 0 : -1;
  return node;
}

void CListeDeBuffer::SupprimeTout() {
  if (!m_bCurseur) {
    for (CLinkedElement* node = m_pPremier; node != nullptr;) {
      // Read before the node is freed, because the link lives in the freed block.
      CLinkedElement* next = node->pSuivant;
      CContainerMemory::Del(node);
      node = next;
    }
  }
  m_pPremier = m_pDernier = m_pCourant = nullptr;
  m_nNbElement = 0;
  m_nPosition = -1;
}

void CListeDeBuffer::VaSuivant() {
  if (m_pCourant != nullptr) {
    m_pCourant = m_pCourant->pSuivant;
    // Stepping off the last node makes the position equal to the count, which is how VaPrecedent
    // knows it may return onto that node.
    ++m_nPosition;
  } else if (m_nPosition < 0 && m_pPremier != nullptr) {
    m_pCourant = m_pPremier;
    m_nPosition = 0;
  }
}

void CListeDeBuffer::VaPrecedent() {
  if (m_pCourant != nullptr) {
    m_pCourant = m_pCourant->pPrecedent;
    --m_nPosition;
  } else if (m_nPosition >= m_nNbElement && m_pDernier != nullptr) {
    m_pCourant = m_pDernier;
    m_nPosition = m_nNbElement - 1;
  }
}

void* CListeDeBuffer::pVaSuivant() {
  // Needs a current node: from past either end this stays put and returns null, where VaSuivant
  // could still enter the list from the start.
  if (m_pCourant == nullptr || m_pCourant->pSuivant == nullptr) return nullptr;
  VaSuivant();
  return pCourant();
}

void* CListeDeBuffer::pVaPrecedent() {
  if (m_pCourant == nullptr || m_pCourant->pPrecedent == nullptr) return nullptr;
  VaPrecedent();
  return pCourant();
}

void* CListeDeBuffer::pVaSurNumero(int n) {
  if (n < 0 || n >= m_nNbElement) return nullptr;
  int fromFirst = n;
  int fromLast = m_nNbElement - 1 - n;
  // Without a current node the distance is set to the count, larger than the distance from either
  // end, so the null node is not chosen as the start. With 10 elements, the cursor at 6 and n at
  // 8, the distances are 8, 1 and 2, and the walk starts from the last node.
  int fromCurrent = m_pCourant != nullptr ? (n > m_nPosition ? n - m_nPosition : m_nPosition - n) : m_nNbElement;
  CLinkedElement* node;
  int position;
  if (fromCurrent <= fromFirst && fromCurrent <= fromLast) {
    node = m_pCourant;
    position = m_nPosition;
  } else if (fromFirst <= fromLast) {
    node = m_pPremier;
    position = 0;
  } else {
    node = m_pDernier;
    position = m_nNbElement - 1;
  }
  for (; position < n; ++position) node = node->pSuivant;
  for (; position > n; --position) node = node->pPrecedent;
  m_pCourant = node;
  m_nPosition = n;
  return pCourant();
}

int CListeDeBuffer::ExtraitListe(CListeDeBuffer& source, CListeDeBuffer& from, CListeDeBuffer& to) {
  if (m_bCurseur || source.m_bCurseur || &source == this || m_nNbElement != 0 ||
      source.m_nTailleElement != m_nTailleElement) {
    return 0;
  }
  CLinkedElement* start = from.m_pCourant;
  CLinkedElement* end = to.m_pCourant;
  if (start == nullptr || start == end) return 0;
  // The run must be a stretch of source that ends where `to` stands.
  int startIndex = 0;
  CLinkedElement* node = source.m_pPremier;
  for (; node != nullptr && node != start; node = node->pSuivant) ++startIndex;
  if (node == nullptr) return 0;
  int length = 0;
  CLinkedElement* runLast = nullptr;
  for (; node != nullptr && node != end; node = node->pSuivant) {
    runLast = node;
    ++length;
  }
  // Reaching the end of source without meeting a non-null end means that `to` stands before `from`
  // or in another list. Nothing has been changed up to here, so the refusal leaves all four lists
  // as they were.
  if (node != end) return 0;

  int currentIndex = source.m_nPosition;
  CLinkedElement* before = start->pPrecedent;
  (before != nullptr ? before->pSuivant : source.m_pPremier) = end;
  (end != nullptr ? end->pPrecedent : source.m_pDernier) = before;
  source.m_nNbElement -= length;
  // With 6 elements and a run at 2 and 3, a cursor at 5 moves to 3. One past the end goes from 6
  // to 4, the new count, and so stays past the end.
  if (currentIndex >= startIndex + length) {
    source.m_nPosition -= length;
  } else if (currentIndex >= startIndex) {
    // The cursor stood in the run: it takes the node after it, or the one
    // before when the run went to the end.
    source.m_pCourant = end != nullptr ? end : before;
    source.m_nPosition = end != nullptr ? startIndex : startIndex - 1;
  }
  for (CListeDeBuffer* copy : {&from, &to}) {
    copy->m_pPremier = source.m_pPremier;
    copy->m_pDernier = source.m_pDernier;
    copy->m_nNbElement = source.m_nNbElement;
    copy->m_pCourant = end;
    // When the run went to the end, startIndex equals the new count, which is the position past
    // the end.
    copy->m_nPosition = source.m_nNbElement == 0 ? -1 : startIndex;
  }

  start->pPrecedent = nullptr;
  runLast->pSuivant = nullptr;
  m_pPremier = m_pCourant = start;
  m_pDernier = runLast;
  m_nNbElement = length;
  m_nPosition = 0;
  return 1;
}

bool CListeDeBuffer::bVerifieCoherence() const {
  int count = 0;
  // -2 matches no legal position, so a current node that is not in the chain fails the comparison
  // at the end.
  int currentIndex = -2;
  const CLinkedElement* previous = nullptr;
  for (const CLinkedElement* node = m_pPremier; node != nullptr; node = node->pSuivant) {
    if (node->pPrecedent != previous) return false;
    if (node == m_pCourant) currentIndex = count;
    previous = node;
    // Also stops the walk if the links form a loop.
    if (++count > m_nNbElement) return false;
  }
  if (previous != m_pDernier || count != m_nNbElement) return false;
  if (m_nNbElement == 0) return m_pCourant == nullptr && m_nPosition == -1;
  if (m_pCourant != nullptr) return currentIndex == m_nPosition;
  return m_nPosition == -1 || m_nPosition == m_nNbElement;
}
