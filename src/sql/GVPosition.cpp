/*
 * Counts the references a saved browse position holds: slots and statement are taken before the
 * former ones are dropped, and the destructor gives back the rest. Slots are counted through the
 * data access, so bSetParameters keeps one only once a data access is set. That object must
 * outlive the slots held.
 */
#include "sql/GVPosition.h"

CGVPosition::~CGVPosition() {
  _ReleaseSave(&m_nRecordSave);
  _ReleaseSave(&m_nAddedRecordSave);
  if (m_pclStatement != nullptr) m_pclStatement->nRelease();
}

void CGVPosition::_ReleaseSave(int* slot) {
  if (*slot != -1 && m_piDataAccess != nullptr) m_piDataAccess->nReleaseRecordSave(*slot);
  *slot = -1;
}

void CGVPosition::SetStatement(CInterf* statement, IGVRecordSaves* dataAccess) {
  if (statement != nullptr) statement->AddRef();
  if (m_pclStatement != nullptr) m_pclStatement->nRelease();
  m_pclStatement = statement;
  if (dataAccess != nullptr) m_piDataAccess = dataAccess;
}

CInterf* CGVPosition::pclGetStatement() {
  if (m_pclStatement != nullptr) m_pclStatement->AddRef();
  return m_pclStatement;
}

BOOL CGVPosition::bSetParameters(int row, int recordSave, const CGVUserSearch* search, int flag) {
  m_bSet = TRUE;
  m_nRow = row;
  // Taken before the release: the same slot given again at count 1 would otherwise drop to 0 in
  // between.
  if (recordSave != -1 && m_piDataAccess != nullptr) m_piDataAccess->AddRefRecordSave(recordSave);
  _ReleaseSave(&m_nRecordSave);
  m_nRecordSave = m_piDataAccess != nullptr ? recordSave : -1;
  if (search != nullptr) {
    m_clUserSearch.Copy(*search);
  } else {
    m_clUserSearch.CancelUserSearch();
  }
  m_nFlag = flag;
  return TRUE;
}

void CGVPosition::SetRecordSaveID_VerrueZAjouteZLit(IGVRecordSaves* dataAccess, int slot) {
  if (dataAccess != nullptr && slot != -1) dataAccess->AddRefRecordSave(slot);
  // The former slot goes back to the data access that counted it, before the next line replaces
  // that pointer.
  _ReleaseSave(&m_nAddedRecordSave);
  if (dataAccess != nullptr) m_piDataAccess = dataAccess;
  m_nAddedRecordSave = dataAccess != nullptr ? slot : -1;
}

BOOL CGVPosition::bKeepFilter(CGVFilter* filter) {
  m_clFilterSave.SetFilter(filter);
  return TRUE;
}
