// One SQL text of the driver's own making, run on a connection through a
// private data access while a host operation is under way (the automatic
// identifiers ask the server this way), with its rows handed back as host
// values or as text.
//
// Ownership: counted by COVUnknown; s_pclGetGVInternalParse answers the
// object with a count of 0, for the caller to take its reference. The
// object holds one internal reference on its data access and one on its
// statement; the error object and the connection are borrowed.
//
// Concurrency: runs under the process-wide lock of the host operation that
// needs it; the statement's waits on the server take the connection's own
// lock as every statement's do.
#pragma once

#include <ov/GVParseDirection.h>

#include "runtime/OVUnknown.h"
#include "runtime/TStringConcat.h"

class CAny;
class CGVColumn;
class CGVConnectionDescription;
class CGVDataAccess;
class CGVError;
class CGVStatement;

class CGVInternalParse : public COVUnknown {
 public:
  // Runs `text` on `connection`; null on any failure, the failure on
  // `error`.
  static CGVInternalParse* s_pclGetGVInternalParse(const wchar_t* text, CGVError* error,
                                                   CGVConnectionDescription* connection);
  // Runs `text` and appends all its rows to `out` as text; 1 when it ran.
  static BOOL s_bDoInternalParse(const wchar_t* text, CGVError* error, CGVConnectionDescription* connection,
                                 CXYStringConcat<wchar_t>* out, const wchar_t* columnSeparator,
                                 const wchar_t* rowSeparator);

  CGVInternalParse(CGVError* error, CGVConnectionDescription* connection);
  ~CGVInternalParse() override;
  DWORD dwRelease() override;

  int nGetColumnNbr() const;
  CGVColumn* pclGetColumnNoRef(const wchar_t* name) const;
  // REQUIRES: 0 <= i < nGetColumnNbr().
  CGVColumn* pclGetColumnNoRef(int i) const;
  BOOL bFetch(eGV_PARSEDIRECTION direction, int* outOfRange);
  // One row; the first min(n, column count) values into `values`.
  BOOL bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CAny* values, int n);
  // One row as text, after `rowSeparator` unless `out` is still empty.
  BOOL bFetchData(eGV_PARSEDIRECTION direction, int* outOfRange, CXYStringConcat<wchar_t>* out,
                  const wchar_t* columnSeparator, const wchar_t* rowSeparator);
  BOOL bFetchAll(CXYStringConcat<wchar_t>* out, const wchar_t* columnSeparator, const wchar_t* rowSeparator);
  BOOL bReExecute();

 private:
  BOOL _bRun(const wchar_t* text);

  CGVError* m_pclError = nullptr;                    // borrowed
  CGVConnectionDescription* m_pclConnection = nullptr;  // borrowed
  CGVDataAccess* m_pclDataAccess = nullptr;          // one internal reference
  CGVStatement* m_pclStatement = nullptr;            // one internal reference
};
