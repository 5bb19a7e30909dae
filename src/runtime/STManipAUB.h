// STManipAUB: a read-only view of a dynamic text or binary buffer, tagged
// with the host's type code of what it points to. It owns nothing: the
// buffer belongs to the string that the view was taken from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/WinTypes.h"

struct STManipAUB {
  // Host type codes of the views.
  enum : uint16_t { TYPE_WIDE_TEXT = 16, TYPE_ANSI_TEXT = 19, TYPE_BINARY = 28 };

  void* m_pData;     // data pointer of a dynamic buffer; null reads as empty
  uint16_t m_nType;  // one of the codes above; any other reads as empty

  // The data, or the static empty text for a null pointer; never null.
  const char* pszGetStringA() const;
  const wchar_t* pszGetStringW() const;
  // The data with its terminator counted: length + 4 (wide), length + 1
  // (ANSI), length (binary); a null pointer gives the static empty text with
  // 4, 1 or 0. Another type gives the static empty text and 0.
  const BYTE* pbyGetContenu(size_t* size) const;
  // The data and its used size in bytes; the static empty text and 0 for a
  // null pointer or another type.
  const BYTE* pbyGetContenuUtile(size_t* size) const;
  // Characters of a wide text, bytes otherwise; 0 for another type.
  int nGetLongueur() const;
  // Used bytes; 0 for another type.
  int nGetTailleUtile() const;

 private:
  bool _bKnownType() const;
};
