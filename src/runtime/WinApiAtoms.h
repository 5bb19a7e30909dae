// The local atom table of the Windows API for the Linux build: texts shared
// under 16-bit identifiers, matched ignoring case as the C library folds it
// (wcscasecmp), counted by their adders.
//
// Process-wide state without a lock: meant for one thread at a time.
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
using ATOM = WORD;

// One atom: a node of the singly linked list headed by gclAtomList.
class CAtom {
 public:
  // The next identifier to hand out; starts at 1.
  static int gnId;

  int m_nRefCount;    // AddAtom calls not yet matched by DeleteAtom
  int m_nId;          // 1 to 0xFFFF
  CAtom* m_pclNext;
  wchar_t* m_pszText; // own copy (process heap)
};

// The list of all atoms; frees every node when the library unloads.
class CAtomList {
 public:
  CAtomList() = default;
  CAtomList(const CAtomList&) = delete;
  CAtomList& operator=(const CAtomList&) = delete;
  ~CAtomList();

  CAtom* m_pclFirst = nullptr;
};

extern CAtomList gclAtomList;

// The identifier of the atom whose text matches (its count raised), or of a
// new atom (count 1) appended to the list. 0 for a null text, when memory
// runs out or when the 16-bit identifiers are used up.
ATOM AddAtom(const wchar_t* text);
// The identifier of the matching atom, or 0.
ATOM FindAtom(const wchar_t* text);
// Copies the atom's text into buffer, which holds `size` characters: at most
// size - 1 characters and a terminator. Returns the characters copied; 0
// when no atom has the identifier or size is 0.
UINT GetAtomName(ATOM id, wchar_t* buffer, int size);
// Lowers the atom's count and removes the atom at 0. Returns 0, or id when
// no atom has it.
ATOM DeleteAtom(ATOM id);
#endif
