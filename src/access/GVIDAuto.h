// The automatic identifiers the driver computes itself: the value an
// identifier column would take next (the server's MAX + 1) and the largest
// value in use (MAX), each asked by an internal query run anew per call.
//
// Ownership: counted by CInterf; the data access makes it through the
// driver's factory on first use and holds one internal reference. It keeps
// no query between calls.
//
// Concurrency: runs under the process-wide lock of the host operation.
#pragma once

#include "driver/Interf.h"
#include "runtime/WinTypes.h"
#include "runtime/TStringConcat.h"

class CAny;
class CGVColumn;
class CGVDataAccess;
class CGVError;
class CGVInternalParse;

class CGVIDAuto : public CInterf {
 public:
  CGVIDAuto() = default;
  ~CGVIDAuto() override;

  // The next identifier of `column` into `out` (1 on an empty table); on
  // failure message 28576 leads the error.
  virtual BOOL bGetNextValue(CGVDataAccess* access, CGVColumn* column, CGVError* error, CAny* out);      // 3
  // The largest identifier in use (NULL on an empty table); a query
  // without row is user error 59.
  virtual BOOL bGetMaxCurrentValue(CGVDataAccess* access, CGVColumn* column, CGVError* error, CAny* out);  // 4
  virtual BOOL _bBuildQueryGetNextValue(CXYStringConcat<wchar_t>* out, CGVDataAccess* access, CGVColumn* column);  // 5
  virtual BOOL _bBuildQueryGetMaxCurrentValue(CXYStringConcat<wchar_t>* out, CGVDataAccess* access,
                                              CGVColumn* column);                                           // 6
  virtual void _PrefixMessageErreur(CGVError* error, CGVDataAccess* access, CGVColumn* column);          // 7

 private:
  BOOL _bBuildQueryGetMax(CXYStringConcat<wchar_t>* out, CGVDataAccess* access, CGVColumn* column, int plusOne);
  void _ReleaseQueries();

  CGVInternalParse* m_pclNextValue = nullptr;  // one reference during a call
  CGVInternalParse* m_pclMaxValue = nullptr;   // one reference during a call
};
