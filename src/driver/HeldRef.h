// CHeldRef: one reference of a counted object held for a scope.
//
// CHeldRef holds one reference for a scope and gives it back on every path
// out of it, an early return or an exception included: a function that
// takes a reference and must give it back puts it in a holder instead of
// pairing the taking with a release by hand.
//
// The holder adopts a reference the caller already has (a factory's or a
// registry's answer "with one reference for the caller"); it never takes
// one itself. Detach hands the reference on to whoever keeps it. `Release`
// says how the reference is given back: CInternalRelease (the internal
// count, nRelease), CHostRelease (the host count, nExternalRelease), or a
// function object of the owner, such as the driver's registry-aware release
// of a connection.
#pragma once

#include <utility>

class CGVConnectionDescription;
class CGVDriver;
class CGVDriverSQL;
class CGVStatementSQL;

struct CInternalRelease {
  template <class T>
  void operator()(T* object) const {
    object->nRelease();
  }
};

struct CHostRelease {
  template <class T>
  void operator()(T* object) const {
    object->nExternalRelease();
  }
};

template <class T, class Release = CInternalRelease>
class CHeldRef {
 public:
  CHeldRef() = default;
  // Adopts the reference that `object` (may be null) carries for the caller.
  explicit CHeldRef(T* object, Release release = Release()) : m_pObject(object), m_fnRelease(release) {}
  CHeldRef(const CHeldRef&) = delete;
  CHeldRef& operator=(const CHeldRef&) = delete;
  CHeldRef(CHeldRef&& other) noexcept
      : m_pObject(std::exchange(other.m_pObject, nullptr)), m_fnRelease(other.m_fnRelease) {}
  ~CHeldRef() { Reset(); }

  T* get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }

  // Gives the reference back now; the holder is empty afterwards.
  void Reset() {
    if (m_pObject != nullptr) m_fnRelease(std::exchange(m_pObject, nullptr));
  }
  // Hands the reference to the caller, who gives it back; the holder is
  // empty afterwards.
  T* Detach() { return std::exchange(m_pObject, nullptr); }

 private:
  T* m_pObject = nullptr;
  Release m_fnRelease;
};

// A connection reference given back through the driver's registry, which
// closes and drops a connection whose last user let go (nReleaseConnection).
struct CConnectionRelease {
  CGVDriver* pclDriver = nullptr;
  void operator()(CGVConnectionDescription* connection) const;
};
using CHeldConnection = CHeldRef<CGVConnectionDescription, CConnectionRelease>;

// A statement reference of the SQL-function interface, given back through
// the interface so that its connection is given back to the driver's
// registry (CGVDriverSQL::ReleaseStatement).
struct CStatementRelease {
  CGVDriverSQL* pclDriverSQL = nullptr;
  void operator()(CGVStatementSQL* statement) const;
};
using CHeldStatement = CHeldRef<CGVStatementSQL, CStatementRelease>;
