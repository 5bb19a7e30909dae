// A key search: the host's search for a value on a key turned into
// condition trees: the rows that match, and the rows after and before them
// in the key's order, so that the browse can go on from the found rows in
// either direction.
//
// State: 0 inactive, 1 active (the match tree is current), 2 continuing (a
// continuation tree is current). Ownership: counted by CInterf; internal
// references on the error object, the connection, the trees and the
// parameters; a host reference on the searched item.
#pragma once

#include "driver/Interf.h"
#include "hostvalues/Any.h"
#include "runtime/Tableau.h"
#include "runtime/WinTypes.h"
#include "sql/GVExpression.h"
#include "sql/GVParameter.h"

class CGVColumn;
class CGVCommand;
class CGVConnectionDescription;
class CGVError;
class CGVFilter;
class CGVRecord;
class IGVItemDescription;

class CGVRecherche : public CInterf {
 public:
  enum : unsigned int {
    OPT_GENERIC = 0x1,
    OPT_RECORD = 0x2,
    OPT_BOUND = 0x4,
    OPT_CURRENT_VALUES = 0x8,
    OPT_NO_CONTINUATION = 0x10,
  };
  enum eSTATE : int { STATE_INACTIVE = 0, STATE_ACTIVE = 1, STATE_CONTINUING = 2 };

  CGVRecherche(CGVError* error, CGVConnectionDescription* connection);
  ~CGVRecherche() override;

  // ---- Overridable operations, in slot order ----
  // Writes the current tree into the command (emptied first). A tree that
  // folded to false writes "0=1", one that folded to true nothing. The
  // command's parameters become the search's. 1 on success.
  virtual BOOL bGetSQL(CGVCommand* command, CGVFilter* filter, CGVRecord* record);
  virtual CGVRecherche* pclClone();
  virtual CGVExpression* pclAllocExpression();
  virtual CGVRecherche* _pclAllocRecherche();

  // A search for `value` on `item` (exact unless `exact` is 0). Always 1; a
  // search whose comparison selects every row, or on an item the record
  // does not have, stays inactive.
  BOOL bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction, int exact,
                     int reserved);
  void Activate() { m_eState = STATE_ACTIVE; }
  void Desactivate();
  void Cancel() { m_bFound = 1; }
  BOOL bZTrouve() const { return m_eState == STATE_ACTIVE ? TRUE : m_bFound; }
  // The switch between the match tree and a continuation tree.
  BOOL bSetContinueParcours(int direction);
  BOOL bReviensParcoursPrecedent(int direction) { return bSetContinueParcours(direction); }
  BOOL bPeutContinuerParcours(int direction) const;

  eSTATE eGetState() const { return m_eState; }
  int nGetDirection() const { return m_nDirection; }
  unsigned int nGetOptions() const { return m_nOptions; }
  CGVExpression* pclGetCurrentNoRef() const { return m_pclCurrent; }
  // The match tree with a reference, or null.
  CGVExpression* pclGetExpression();
  int nGetNbParameter() const { return m_tabParameters.nGetNbElement(); }
  CGVParameter* pclGetParameter(int n);
  // Adopts the command's parameters from index `from` on.
  void GetParameterFromQuery(CGVCommand* command, int from);
  // Removes, from the end, every parameter at or after the position.
  void _RemoveParameterByPos(unsigned long position);

 private:
  void _ReleaseTrees();
  static void _Set(CGVExpression** slot, CGVExpression* tree);
  CGVExpression* _pclAddExpression(CGVRecord* record, CGVColumn* column, eGVOperator op, const CAny* value);

  CGVError* m_pclError = nullptr;
  eSTATE m_eState = STATE_INACTIVE;
  int m_nDirection = 4;
  int m_bFound = 0;
  unsigned int m_nOptions = 0;
  CGVExpression* m_pclMatch = nullptr;
  CGVExpression* m_pclAfter = nullptr;
  CGVExpression* m_pclBefore = nullptr;
  CGVExpression* m_pclCurrent = nullptr;
  CRefArray<CGVParameter> m_tabParameters{1, 30};
  CAny m_clValue;
  IGVItemDescription* m_piItem = nullptr;
  CGVConnectionDescription* m_pclCnx = nullptr;
};
