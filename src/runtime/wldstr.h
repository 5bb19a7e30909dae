// The dynamic strings shared with the host: the wide and ANSI dynamic
// strings (XYString.h), the binary buffer (KSBIN.h), the read-only view
// (STManipAUB.h), the free conversions that make new strings
// (DynStrConversion.h), and the standard-name holder below.
#pragma once

#include "runtime/BaseStrMem.h"
#include "runtime/DynStrConversion.h"
#include "runtime/KSBIN.h"
#include "runtime/STManipAUB.h"
#include "runtime/XYString.h"

// A holder of a name that can build its standard form.
class CNomStandard {
 public:
  virtual void __vConstruitNomStandard() = 0;

 protected:
  constexpr CNomStandard() = default;
  ~CNomStandard() = default;
};

// A name given once as two static texts, already in standard form. It owns
// neither text.
class CNomStandardStatique : public CNomStandard {
 public:
  constexpr CNomStandardStatique(const wchar_t* nom, const wchar_t* nomStandard)
      : m_pszNom(nom), m_pszNomStandard(nomStandard) {}
  void __vConstruitNomStandard() override {}

  // Both texts are the empty wide text.
  static CNomStandardStatique ChaineVide;

  const wchar_t* m_pszNom;
  const wchar_t* m_pszNomStandard;
};
