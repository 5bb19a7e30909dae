// A doubly linked list of fixed-size elements with a built-in cursor.
//
// Each node is one heap block holding the links and a byte copy of the
// element. The cursor names a current node and its 0-based position; it may
// stand past either end (no current node; position -1 before the first,
// the count after the last). An empty list has position -1.
//
// A copy of a list is a cursor over the same nodes: it owns none of them,
// cannot change the list, and is valid only while the list it was taken from
// does not change (ExtraitListe keeps the copies it is given up to date).
//
// Concurrency: none; a list belongs to its owner.
#pragma once

class CHashBase;

class CListeDeBuffer {
 public:
  struct CLinkedElement {
    CLinkedElement* pSuivant;
    CLinkedElement* pPrecedent;
    // the element's bytes follow
  };

  explicit CListeDeBuffer(int elementSize);
  CListeDeBuffer(const CListeDeBuffer& source);
  CListeDeBuffer& operator=(const CListeDeBuffer&) = delete;
  ~CListeDeBuffer();

  // Copies the element into a new node linked before (before != 0) or after
  // the current node, which it becomes. Without a current node it goes to
  // the end it stands past. 0 when memory ran out or on a cursor copy.
  int Ajoute(const void* element, int before);
  // Frees the current node; the previous node becomes current, or the new
  // first node when the first was removed. 0 without a current node.
  int SupprimeCourant();
  void SupprimeTout();

  // The current element, null without one.
  void* pCourant() const;
  // One node on; past an end the cursor has no current node, and the next
  // move back returns onto the end node.
  void VaSuivant();
  void VaPrecedent();
  // Move only when there is a node to move to; its element, else null.
  void* pVaSuivant();
  void* pVaPrecedent();
  // Makes element n current by the shortest walk; null (no move) when there
  // is no element n.
  void* pVaSurNumero(int n);
  static void* pGetElem(CLinkedElement* node);

  // Moves the nodes from `from`'s current node up to, not including, `to`'s
  // (to the end when `to` has none) out of source into this list, which
  // must be empty; `from` and `to` are cursor copies of source. The run's
  // first node becomes current here; source and both copies are brought up
  // to date and stand on the node after the run. 0 when nothing moved.
  int ExtraitListe(CListeDeBuffer& source, CListeDeBuffer& from, CListeDeBuffer& to);

  int nGetNbElement() const { return m_nNbElement; }
  int nGetPosition() const { return m_nPosition; }
  // Whether the links, count, position and current node agree.
  bool bVerifieCoherence() const;

 private:
  friend class CHashBase;

  // Links a node in as Ajoute does, without copying.
  void _Lie(CLinkedElement* node, int before);
  // Takes the first node out without freeing it; null when empty.
  CLinkedElement* _pDelieLePremier();

  CLinkedElement* m_pPremier = nullptr;
  CLinkedElement* m_pDernier = nullptr;
  CLinkedElement* m_pCourant = nullptr;
  int m_nTailleElement;
  int m_nNbElement = 0;
  int m_nPosition = -1;
  bool m_bCurseur = false;  // a copy: owns no node, changes none
};
