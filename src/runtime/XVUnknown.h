// Holder of one host interface pointer on which it owns one reference: the
// reference it was handed is given back (the interface's second operation,
// Release) when the holder lets go of the pointer or dies. Taking the
// reference is the caller's business.
#pragma once

template <class I>
class CXVUnknown {
 public:
  CXVUnknown() = default;
  explicit CXVUnknown(I* held) : m_piHeld(held) {}
  ~CXVUnknown() { Set(nullptr); }
  CXVUnknown(const CXVUnknown&) = delete;
  CXVUnknown& operator=(const CXVUnknown&) = delete;

  I* pGet() const { return m_piHeld; }
  I* operator->() const { return m_piHeld; }

  // Holds `held` in place of the pointer held so far, whose reference is
  // given back; null lets go of it. Handing in the pointer already held
  // changes nothing.
  void Set(I* held) {
    if (held == m_piHeld) return;
    I* previous = m_piHeld;
    m_piHeld = held;
    if (previous != nullptr) previous->Release();
  }

 private:
  I* m_piHeld = nullptr;
};
