// The host's filter on a browse: a range on an item (each bound included
// or not) and/or a condition that the host's SQL engine parsed. It is a key
// search whose match tree is the filter's condition; the data access's
// search ANDs it with its own current tree in every SELECT of the browse.
//
// State: 0 inactive, 1 active. A deactivated filter loses its current tree
// and must be set again before it restricts again.
#pragma once

#include "sql/GVRecherche.h"

class ISQLParserInformation;

class CGVFilter : public CGVRecherche {
 public:
  enum : unsigned int {
    // Takes the lower bound from the record's current values; without an
    // upper bound the filter is then one equality.
    OPT_FILTER_CURRENT_VALUES = OPT_CURRENT_VALUES,
  };

  CGVFilter(CGVError* error, CGVConnectionDescription* connection) : CGVRecherche(error, connection) {}
  CGVFilter() : CGVRecherche(nullptr, nullptr) {}

  // ---- Overridable operations, after the search's ----
  CGVRecherche* pclClone() override { return pclCloneFilter(); }
  CGVRecherche* _pclAllocRecherche() override;
  virtual CGVFilter* pclCloneFilter();

  // Sets the range [min, max] on `item` (either bound may be null) and the
  // parsed condition. Equal bounds make one equality; on a descending item
  // the two values are exchanged (the inclusion flags keep their places).
  // 1 when the filter is set, also without a tree (nothing restricted); 0
  // when a tree could not be built.
  BOOL bSetFilter(CGVRecord* record, IGVItemDescription* item, const CAny* minValue, int minIncluded,
                  const CAny* maxValue, int maxIncluded, ISQLParserInformation* condition, unsigned int options);
  // Non-zero activates; 0 deactivates and drops the current tree.
  void ActivateFilter(int on);
  BOOL bIsFilterActive() const { return m_eState != STATE_INACTIVE; }
  BOOL _bResetFilter() { return TRUE; }
  // As the search's equality, and the same bounds and condition: a filter
  // keeps no value of its own as a search does, so its bounds tell two
  // ranges on one item apart.
  BOOL bEqualsFilter(CGVFilter* other);
  static BOOL g_bEqualsFilter(CGVFilter* a, CGVFilter* b);

 private:
  CAny m_clMin;
  CAny m_clMax;
  int m_nBoundFlags = 0;  // bit 0 min given, 1 min included, 2 max given, 3 max included
  ISQLParserInformation* m_piCondition = nullptr;  // compared only, not held
};
