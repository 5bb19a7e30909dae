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

#include <vector>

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
  // does not have, stays inactive. On a composite key the value is the
  // host's key buffer, its components one after the other.
  BOOL bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction, int exact,
                     int reserved);
  // A search positioned on the record's own current values of `item` (a
  // unique key with a defined value is preferred). `columns`, when given,
  // lists the columns that make the browse order. Always 1.
  BOOL bRechercheEnreg(CGVRecord* record, IGVItemDescription* item, int direction, int noContinuation,
                       CGVRefArray<CGVColumn>* columns);
  // Adds one comparison (item op value) to the search, joined by `join`
  // with each of its trees (the trees are dropped first when the search is
  // inactive); the search becomes active on its match tree. 1 on success or
  // when the comparison holds for every row, 0 without memory.
  BOOL bAddExpression(CGVRecord* record, IGVItemDescription* item, eGVOperator op, const CAny* value, int generic,
                      eGVOperator join, int bound);
  // Joins `other`'s tree (kMatchTree its match, kAfterTree the rows after
  // its matches, kBeforeTree those before them) with each of this search's
  // trees by AND; the search becomes active on its match tree. A tree
  // `other` lacks restricts nothing (1); 0 without memory.
  enum eTREE : int { kMatchTree = 0, kAfterTree = 1, kBeforeTree = 2 };
  BOOL bAddSearchTree(const CGVRecherche& other, eTREE which);
  void Activate() { m_eState = STATE_ACTIVE; }
  void Desactivate();
  void Cancel() { m_bFound = 1; }
  BOOL bZTrouve() const { return m_eState == STATE_ACTIVE ? TRUE : m_bFound; }
  // The switch between the match tree and a continuation tree.
  BOOL bSetContinueParcours(int direction);
  BOOL bReviensParcoursPrecedent(int direction) { return bSetContinueParcours(direction); }
  BOOL bPeutContinuerParcours(int direction) const;
  // The fetch item is a composite key and the values do not come from a
  // record.
  BOOL bIsComposedKeySearch() const;
  // The column a generic search for `value` on `column` compares as a
  // prefix: the column itself, or the last part a composite key's buffer
  // gives (none when it gives none).
  static CGVColumn* pclGetPrefixColumn(CGVColumn* column, const CAny& value);
  // The values a composite key's buffer gives its parts, in the key's
  // order: fewer than the parts when the buffer ends before them.
  static void s_GetComponentValues(CGVColumn* key, const CAny& value, std::vector<CAny>* values);
  // Same object, or same state, direction, options, item name, value and
  // parameters.
  BOOL bEqualsSearch(CGVRecherche* other);
  // With one side null: true when the other is null or inactive.
  static BOOL g_bEqualsSearch(CGVRecherche* a, CGVRecherche* b);

  // The extremes of a value's host type (other types are left alone), and
  // whether a value is one: 1 minimum, 2 maximum (a text marked as ending
  // with the high filler), 0 otherwise and for NULL.
  static void s_SetAnyToMin(CAny* value);
  static void s_SetAnyToMax(CAny* value);
  static int eCheckValue(const CAny* value);

  eSTATE eGetState() const { return m_eState; }
  int nGetDirection() const { return m_nDirection; }
  unsigned int nGetOptions() const { return m_nOptions; }
  CGVExpression* pclGetCurrentNoRef() const { return m_pclCurrent; }
  // The match tree with a reference, or null.
  CGVExpression* pclGetExpression();
  int nGetNbParameter() const { return m_tabParameters.nGetNbElement(); }
  CGVParameter* pclGetParameter(int n);
  CGVParameter* pclGetParameterNoRef(int n) const { return m_tabParameters.tGetAt(n); }
  // Changes whenever a tree of the search is made, dropped or replaced; a
  // search set again that only took a new value into its trees keeps it.
  unsigned int nGetTreesSerial() const { return m_nTreesSerial; }
  // The column of the current tree when it is the match of an exact search
  // for an integer on one integer column (one leaf, `column`=value, whatever
  // the value: no NULL rows are added to an equality); null otherwise.
  CGVColumn* pclGetIntegerKeyMatchNoRef(CGVRecord* record) const;
  // The column of the current tree when it is the match of a prefix search
  // for a text on one text column that writes one LIKE parameter (the same
  // text and NULL selection whatever the text); null otherwise.
  CGVColumn* pclGetPrefixMatchNoRef(CGVRecord* record) const;
  // Adopts the command's parameters from index `from` on.
  void GetParameterFromQuery(CGVCommand* command, int from);
  // Removes, from the end, every parameter at or after the position.
  void _RemoveParameterByPos(unsigned long position);

 protected:
  // The values of a search on several columns: the columns, their values
  // (fewer than the columns when a partial key was given) and the key they
  // make (null for a list of browse columns).
  struct KeyParts {
    CGVColumn* key = nullptr;
    std::vector<CGVColumn*> columns;
    std::vector<CAny> values;
    bool min = false;  // the last value given was its type's minimum
    bool max = false;  // ... its maximum
    // The columns after the first (a one-column key's, which its index
    // sorts descending) complete its order the other way from it.
    bool completionTurned = false;
    // Where set (a table's browse), which columns the index the browse
    // reads holds the other way from the key's first: in place of
    // completionTurned.
    std::vector<bool> turned;
  };

  BOOL _bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                      unsigned int options, CGVRefArray<CGVColumn>* columns);
  // One tree for (item op value) under the options; null when the
  // comparison selects every row or cannot be built.
  CGVExpression* _pclAddExpression(CGVRecord* record, IGVItemDescription* item, eGVOperator op, const CAny* value,
                                   unsigned int options, CGVRefArray<CGVColumn>* columns);
  void _ReleaseTrees();
  static void _Set(CGVExpression** slot, CGVExpression* tree);
  void _SetItem(IGVItemDescription* item);
  CGVError* pclGetErrorNoRef() const { return m_pclError; }
  CGVConnectionDescription* pclGetCnxNoRef() const { return m_pclCnx; }
  // op(left, right); with an operand missing or without memory, null (the
  // operands that nobody holds are deleted).
  CGVExpression* _pclJoin(eGVOperator op, CGVExpression* left, CGVExpression* right, unsigned int flags);
  // Joins `tree` (held by the caller) with each of the match and
  // continuation trees by `join`, or takes its place where one is missing;
  // the search becomes active on its match tree. 0 without memory.
  BOOL _bJoinEachTree(CGVExpression* tree, eGVOperator join);

  CGVExpression* m_pclMatch = nullptr;
  CGVExpression* m_pclAfter = nullptr;
  CGVExpression* m_pclBefore = nullptr;
  CGVExpression* m_pclCurrent = nullptr;
  eSTATE m_eState = STATE_INACTIVE;
  unsigned int m_nOptions = 0;

 private:
  CGVColumn* _pclGetUniqueKeyNotNullNoRef(CGVRecord* record, CGVRefArray<CGVColumn>* columns) const;
  // An exact search for a new integer value on the integer column the
  // search's own trees were built for, or a prefix search for a new text on
  // the text column they were built for: the trees would be built again
  // alike but for their value, which they take instead.
  // False (nothing changed) when the search is not of that form or its
  // trees are held elsewhere too (a clone, a saved position).
  BOOL _bRefillTrees(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                     unsigned int options, CGVRefArray<CGVColumn>* columns);
  // The leaves of the trees of an exact integer search / a prefix search on
  // `column`, each held by this search alone, into `leaves`: their count,
  // 0 when the trees are not of that form.
  int _nIntegerLeaves(CGVColumn* column, bool descending, CGVExpression* leaves[4]) const;
  int _nPrefixLeaves(CGVColumn* column, bool descending, CGVExpression* leaves[4]) const;
  bool _bHeldAlone(const CGVExpression* tree) const;
  CGVExpression* _pclAddOneColumn(CGVRecord* record, CGVColumn* column, eGVOperator op, const CAny* value,
                                  unsigned int options);
  BOOL _bGetKeyParts(CGVRecord* record, CGVColumn* column, unsigned int options, const CAny* value,
                     CGVRefArray<CGVColumn>* columns, KeyParts* parts);
  CGVExpression* _pclLeaf(CGVColumn* column, eGVOperator op, const CAny& value, unsigned int flags);
  CGVExpression* _pclAddKeyExpression(CGVRecord* record, const KeyParts& parts, size_t i, size_t last,
                                      eGVOperator op, unsigned int flags, eGVOperator join);
  CGVExpression* _pclAddKeyExpressionEq(CGVRecord* record, const KeyParts& parts, unsigned int options);
  CGVExpression* _pclAddKeyExpressionInfSup(CGVRecord* record, KeyParts& parts, eGVOperator op,
                                            unsigned int options);
  // A comparison with a bound or a search's value; a generic one on a text
  // or a date is the rows past its matches. `prefixOfOwnType`: the value is
  // a search's prefix of a type sorted by its own bytes (INET4, INET6,
  // UUID), no value of the type: its > stays generic, every value but its
  // matches along the key's order (FLAG_KEY_ORDER).
  CGVExpression* _pclAddBorne(CGVColumn* column, eGVOperator op, const CAny& value, unsigned int flags,
                              bool prefixOfOwnType = false);
  // Splits the host's key buffer into the components' values.
  static void _GetComponentValue(CGVRefArray<CGVColumn>* components, const CAny* value, std::vector<CAny>* values,
                                 bool* min, bool* max, bool marks);

  CGVError* m_pclError = nullptr;
  int m_nDirection = 4;
  int m_bFound = 0;
  CRefArray<CGVParameter> m_tabParameters{1, 30};
  CAny m_clValue;
  IGVItemDescription* m_piItem = nullptr;
  CGVConnectionDescription* m_pclCnx = nullptr;
  unsigned int m_nTreesSerial = 0;
  // Set when a leaf's value holder could not be made for its column: the
  // value is not one the column can hold (or there was no memory for it).
  bool m_bValueRefused = false;
};
