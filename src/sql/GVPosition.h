// One saved browse position of a data access: the row's place in its
// cache, the saved record (a counted slot of the data access's position
// records), the user search and the filter in force, the browse item and
// the statement browsed.
//
// Ownership: counted by CInterf. References held: each record-save slot
// that is not -1 (through the data access), the statement (internal), the
// filter of the filter save. The data access is not counted: it owns the
// position.
#pragma once

#include "driver/Interf.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"
#include "sql/GVFilterSave.h"
#include "sql/GVUserSearch.h"

class CGVFilter;

// What a position needs of its data access: counted slots of the records
// it saved for its positions.
class IGVRecordSaves {
 public:
  virtual void AddRefRecordSave(int slot) = 0;
  // The count left on the slot.
  virtual int nReleaseRecordSave(int slot) = 0;

 protected:
  ~IGVRecordSaves() = default;
};

class CGVPosition : public CInterf {
 public:
  // No row, no record saves, no data access, no search, no filter, no item,
  // no statement.
  CGVPosition() = default;
  ~CGVPosition() override;

  // Keeps the statement (internal reference) and the data access that owns
  // the record saves.
  void SetStatement(CInterf* statement, IGVRecordSaves* dataAccess);
  // The statement with a reference, or null.
  CInterf* pclGetStatement();
  // Fills the position: the row, the record save (one more reference on
  // its slot; the slot kept before is released), a copy of the user search
  // and the caller's flag. 1.
  BOOL bSetParameters(int row, int recordSave, const CGVUserSearch* search, int flag);
  // Keeps the slot of a record just added (one more reference; the slot
  // kept before is released).
  void SetRecordSaveID_VerrueZAjouteZLit(IGVRecordSaves* dataAccess, int slot);
  // Saves the filter in force. 1.
  BOOL bKeepFilter(CGVFilter* filter);
  void SetItem(const wchar_t* name) { m_csItem.Set(name); }
  void InvalidateRowID() { m_nRow = -1; }
  // The search region of the result the row belongs to (the statement's
  // own numbering of its regions; 0 when none).
  void SetResultRegion(int region) { m_nResultRegion = region; }
  int nGetResultRegion() const { return m_nResultRegion; }
  // The record the position stands on was deleted since.
  void SetDeleted(BOOL deleted) { m_bDeleted = deleted; }
  BOOL bIsDeleted() const { return m_bDeleted; }
  // Filled without a browse: not a valid place to go back to directly.
  void ClearSet() { m_bSet = FALSE; }

  int nGetRow() const { return m_nRow; }
  int nGetRecordSave() const { return m_nRecordSave; }
  int nGetAddedRecordSave() const { return m_nAddedRecordSave; }
  BOOL bIsSet() const { return m_bSet; }
  int nGetFlag() const { return m_nFlag; }
  const wchar_t* pszGetItem() const { return m_csItem.pszGet(); }
  const CGVUserSearch& GetUserSearch() const { return m_clUserSearch; }
  const CGVFilterSave& GetFilterSave() const { return m_clFilterSave; }

 private:
  void _ReleaseSave(int* slot);

  int m_nRow = -1;
  int m_nRecordSave = -1;
  int m_nAddedRecordSave = -1;
  IGVRecordSaves* m_piDataAccess = nullptr;
  CGVUserSearch m_clUserSearch;
  CGVFilterSave m_clFilterSave;
  CTString m_csItem;
  BOOL m_bSet = FALSE;
  BOOL m_bDeleted = FALSE;
  CInterf* m_pclStatement = nullptr;
  int m_nFlag = 0;
  int m_nResultRegion = 0;
};
