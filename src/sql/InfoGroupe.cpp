/*
 * Reads a GROUP BY entry once, at construction, and later frees itself on the last release.
 */
#include "sql/InfoGroupe.h"

CInfoGroupe::CInfoGroupe(IInfoGroupe* source) {
  // A null source leaves the member defaults, such as position {0, 0}.
  if (source == nullptr) return;
  m_csAlias.Set(source->vpszGetAlias());
  m_bAvecTable = source->bIsAvecTable();
  m_csNomTable.Set(source->pszGetNomTable());
  m_csNomRubrique.Set(source->pszGetNomRubrique());
  m_stPosition = source->stGetPosition();
  m_csNomFichier.Set(source->pszGetNomFichier());
  m_csNomRubriqueAlias.Set(source->pszGetNomRubriqueAlias());
}

int CInfoGroupe::nRelease() {
  // Kept in a local because the member is gone after the delete.
  int left = --m_nRefCount;
  if (left == 0) delete this;
  return left;
}
