// The driver's own copy of one GROUP BY entry of a parsed query.
//
// CSQLParserInfo copies every GROUP BY entry the host's engine reports into
// one of these, through the seven IInfoGroupe slots, so that the entry
// outlives the host's enumeration. It answers the same slots. A plain (not
// atomic) count: the object is used under the driver lock only; it is made
// with one reference and deleted when the count falls to 0.
#pragma once

#include <ov/SQLParserInformation.h>

#include "runtime/RefTraits.h"
#include "runtime/Tstring.h"

class CInfoGroupe final : public IInfoGroupe {
 public:
  // Copies the entry through its slots 0 to 6, in slot order.
  explicit CInfoGroupe(IInfoGroupe* source);

  const wchar_t* vpszGetAlias() override { return m_csAlias.pszGet(); }
  int bIsAvecTable() override { return m_bAvecTable; }
  const wchar_t* pszGetNomTable() override { return m_csNomTable.pszGet(); }
  const wchar_t* pszGetNomRubrique() override { return m_csNomRubrique.pszGet(); }
  STSQLTextPosition stGetPosition() override { return m_stPosition; }
  const wchar_t* pszGetNomFichier() override { return m_csNomFichier.pszGet(); }
  const wchar_t* pszGetNomRubriqueAlias() override { return m_csNomRubriqueAlias.pszGet(); }

  void AddRef() { ++m_nRefCount; }
  int nRelease();

 private:
  ~CInfoGroupe() override = default;

  int m_nRefCount = 1;
  CTString m_csAlias;
  int m_bAvecTable = 0;
  CTString m_csNomTable;
  CTString m_csNomRubrique;
  STSQLTextPosition m_stPosition{0, 0};
  CTString m_csNomFichier;
  CTString m_csNomRubriqueAlias;
};

template <>
struct CRefTraits<CInfoGroupe> {
  static void AddRef(CInfoGroupe* object) { object->AddRef(); }
  static void Release(CInfoGroupe* object) { object->nRelease(); }
};
