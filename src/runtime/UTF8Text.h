// A wide text encoded in UTF-8 for a system call, in a work area that stays
// on the stack up to 1024 bytes.
#pragma once

#include <new>
#include <string>

#include "runtime/ScratchBuffer.h"
#include "runtime/xEmulUnicode.h"

class CUTF8Text {
 public:
  // A null text encodes as the empty text.
  explicit CUTF8Text(const wchar_t* wide) : m_utf8(UTF8ByteLen(wide) + 1) {
    if (m_utf8.pGet() != nullptr) {
      m_utf8.pGet()[0] = 0;
      WideToUTF8(m_utf8.pGet(), wide);
    }
  }

  // Null when memory ran out.
  const char* psz() const { return m_utf8.pGet(); }

 private:
  CScratchBuffer<char> m_utf8;
};

// The same as a string; throws std::bad_alloc when memory runs out.
inline std::string Utf8Of(const wchar_t* wide) {
  const CUTF8Text utf8(wide);
  if (utf8.psz() == nullptr) throw std::bad_alloc();
  return utf8.psz();
}
