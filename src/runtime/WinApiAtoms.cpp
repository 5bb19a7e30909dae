/*
 * Keeps reference-counted texts in one global linked list, searched from the head by text or by
 * identifier. Adding looks for a match first, so a text already present only gains a count;
 * deleting undoes one add and unlinks the node when the count reaches 0. A node and its text are
 * separate heap blocks that are released together.
 */
#include "runtime/WinApiAtoms.h"

#include <cwchar>

#include "runtime/STR.h"
#include "runtime/xmalloc.h"

int CAtom::gnId = 1;

CAtomList gclAtomList;

namespace {

void FreeAtom(CAtom* atom) {
  STR_DeleteW(atom->m_pszText);
  XMALLOC_Del_(atom);
}

CAtom* Find(const wchar_t* text) {
  for (CAtom* atom = gclAtomList.m_pclFirst; atom != nullptr; atom = atom->m_pclNext) {
    if (wcscasecmp(atom->m_pszText, text) == 0) return atom;
  }
  return nullptr;
}

}  // namespace

CAtomList::~CAtomList() {
  while (m_pclFirst != nullptr) {
    // The link must be read before the node that holds it is freed.
    CAtom* next = m_pclFirst->m_pclNext;
    FreeAtom(m_pclFirst);
    m_pclFirst = next;
  }
}

ATOM AddAtom(const wchar_t* text) {
  if (text == nullptr) return 0;
  if (CAtom* atom = Find(text)) {
    ++atom->m_nRefCount;
    return static_cast<ATOM>(atom->m_nId);
  }
  // Identifiers are never reused: past 0xFFFF they would name two atoms.
  if (CAtom::gnId > 0xFFFF) return 0;
  auto* atom = static_cast<CAtom*>(XMALLOC_pNew_(sizeof(CAtom)));
  if (atom == nullptr) return 0;
  atom->m_pszText = STR_pszCreateW(text);
  if (atom->m_pszText == nullptr) {
    XMALLOC_Del_(atom);
    return 0;
  }
  atom->m_nRefCount = 1;
  // The identifier is taken only once both allocations have succeeded, so a failure uses none up.
  // After atoms 1 and 2, deleting 1 still makes the next new atom 3.
  atom->m_nId = CAtom::gnId++;
  atom->m_pclNext = nullptr;
  CAtom** link = &gclAtomList.m_pclFirst;
  while (*link != nullptr) link = &(*link)->m_pclNext;
  *link = atom;
  return static_cast<ATOM>(atom->m_nId);
}

ATOM FindAtom(const wchar_t* text) {
  if (text == nullptr) return 0;
  const CAtom* atom = Find(text);
  return atom != nullptr ? static_cast<ATOM>(atom->m_nId) : 0;
}

UINT GetAtomName(ATOM id, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  for (const CAtom* atom = gclAtomList.m_pclFirst; atom != nullptr; atom = atom->m_pclNext) {
    if (atom->m_nId == id) return static_cast<UINT>(STR_nCut(buffer, size, atom->m_pszText));
  }
  buffer[0] = 0;
  return 0;
}

ATOM DeleteAtom(ATOM id) {
  // Walking the links rather than the nodes lets the head be removed like any other node.
  for (CAtom** link = &gclAtomList.m_pclFirst; *link != nullptr; link = &(*link)->m_pclNext) {
    CAtom* atom = *link;
    if (atom->m_nId != id) continue;
    if (--atom->m_nRefCount == 0) {
      *link = atom->m_pclNext;
      FreeAtom(atom);
    }
    return 0;
  }
  return id;
}
