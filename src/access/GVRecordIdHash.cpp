#include "access/GVRecordIdHash.h"

#include <cstdint>

int CGVRecordIdHash::bReserveOne() {
  if (!bReady()) return 0;
  if (m_dwPremierLibre != 0) return 1;
  return __bGrow() != 0 && m_dwPremierLibre != 0 ? 1 : 0;
}

int CGVRecordIdHash::bReserve(unsigned n) {
  if (!bReady()) return 0;
  if (n == 0) return 1;
  if (m_dwNbElement == 0 && m_dwNbAlloue < n) {
    // Nothing to rehash: the table is made at its size in one step.
    if (!__Init(n, 1)) {
      __Init(7, 1);
      return 0;
    }
    return 1;
  }
  while (m_dwNbAlloue - m_dwNbElement < n) {
    if (!__bGrow()) return 0;
  }
  return 1;
}

void CGVRecordIdHash::Add(const void* storedKey, int row) {
  bAddElement(const_cast<void*>(storedKey), reinterpret_cast<void*>(static_cast<intptr_t>(row)));
}

int CGVRecordIdHash::nFind(const void* key) const {
  void* value;
  if (!bGetElement(key, &value, nullptr)) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

int CGVRecordIdHash::bDeleteStoredKey(const void* storedKey) {
  if (m_dwNbElement == 0 || !bReady()) return 0;
  const DWORD bucket = m_pfHashVal(storedKey) % m_dwNbHash;
  for (DWORD number = m_pdwHash[bucket]; number != 0; number = m_pElements[number - 1].dwSuivant) {
    if (m_pElements[number - 1].pKey == storedKey) {
      __DeleteFromHash(&m_pElements[number - 1], bucket, number);
      return 1;
    }
  }
  return 0;
}

void CGVRecordIdHash::Renumber(int from, int delta) {
  for (DWORD i = 0; i < m_dwNbAlloue; ++i) {
    _stELEMENT& element = m_pElements[i];
    if (element.dwPrecedent == kSlotLibre) continue;
    const intptr_t row = reinterpret_cast<intptr_t>(element.pValue);
    if (row >= from) element.pValue = reinterpret_cast<void*>(row + delta);
  }
}
