// Where a fetched row's value of one column goes in the current record: the
// column's result column, its memo handling and the place of its NULL
// state. A record keeps one per column for its fills (CGVRecord's fill
// plan); a lone fill makes one for the call.
#pragma once

#include "model/GVZBRecord.h"

class CGVColumn;

struct SGVFillStep {
  CGVColumn* column = nullptr;
  // A column of the driver's factory is filled by the step
  // (CGVSQLColumn::bSetValueFromStep); any other by its own bSetValueFromDB.
  bool own = false;
  bool memo = false;          // the column's item is a memo
  unsigned short ksType = 0;  // a memo value's type
  int index = -1;             // the item's physical index: its result column
  bool flagged = false;       // the column has a current record whose NULL state it sets
  CGVZBRecord::SDefinedPlace place;
};
