// One value that a command carries beside its SQL text: a key-search or
// filter value, a literal or bind variable of a parsed query, or a memo
// loaded from a file. The command splices it into the text as a literal
// when the statement is formatted.
//
// References held: the value holder and the column (internal), the item
// (host slots 5 and 6).
#pragma once

#include <ov/IGVItemDescription.h>
#include <ov/SQLParserInformation.h>

#include "driver/Interf.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CAny;
class CGVColumn;
class CGVConvertVariant;
class CGVError;
template <typename T>
class CXYStringConcat;

class CGVParameter : public CInterf {
 public:
  // Kind bits.
  enum : unsigned int {
    KIND_FILE = 0x1,          // the value is a file name whose content becomes the value
    KIND_FILE_TEXT = 0x10,    // with KIND_FILE: a text file
    KIND_NO_REFRESH = 0x20000,
    KIND_LIKE = 0x40000,
    KIND_QUERY_CONSTANT = 0x80000,
    // A condition's value compared with its column (a value written has
    // none), which the row's own value on the server may stand for.
    KIND_COMPARISON = 0x100000,
    // A value the host gave (a search's, a filter's bound), not one read
    // from a row: no row's own value on the server stands for it.
    KIND_GIVEN_VALUE = 0x200000,
  };
  // Direction bits.
  enum eGVPARAMETERINOUT : int {
    PARAM_IN = 1,
    PARAM_OUT = 2,
    PARAM_RETURN = 4,
  };

  // Takes an internal reference on the value. The file bits (KIND_FILE,
  // KIND_FILE_TEXT) of `kind` are not taken: only the host's own parameter
  // description gives them (SetHostFileOptions), so that nothing written in
  // a query text can make a value read a file.
  CGVParameter(CGVConvertVariant* value, unsigned long position, unsigned int kind, const wchar_t* name);
  ~CGVParameter() override;

  virtual CGVParameter* pclGetClone();

  void SetColum(CGVColumn* column);
  void SetItem(IGVItemDescription* item);
  void SetLikeEscape(wchar_t escape) { m_cLikeEscape = escape; }
  void SetComparison(int comparison) { m_nComparison = comparison; }
  void SetDirection(int direction) { m_nDirection = direction; }
  void SetFetchOnly(int fetchOnly) { m_bFetchOnly = fetchOnly; }
  void SetPosition(unsigned long position) { m_nPosition = position; }
  // Holds another value holder in place of its own (an internal reference).
  void SetValueHolder(CGVConvertVariant* value);
  // The file bits of the host's own description of the parameter (the
  // option bits of its entry in the host's value table).
  void SetHostFileOptions(unsigned int options) {
    m_nKind = (m_nKind & ~(KIND_FILE | KIND_FILE_TEXT)) | (options & (KIND_FILE | KIND_FILE_TEXT));
  }

  CGVConvertVariant* pclGetValueNoRef() const { return m_pclValue; }
  unsigned long nGetPosition() const { return m_nPosition; }
  unsigned int nGetKind() const { return m_nKind; }
  CGVColumn* pclGetColumnNoRef() const { return m_pclColumn; }
  const wchar_t* pszGetName() const { return m_csName.pszGet(); }
  IGVItemDescription* piGetItemNoRef() const { return m_piItem; }
  wchar_t cGetLikeEscape() const { return m_cLikeEscape; }
  int nGetComparison() const { return m_nComparison; }
  int nGetDirection() const { return m_nDirection; }
  int bIsFetchOnly() const { return m_bFetchOnly; }

  BOOL bEqualsParameter(const CGVParameter* other) const;
  BOOL bIsDate() const;
  BOOL bIsText() const;
  BOOL bIsTextUnicode() const;
  BOOL bGetDBType(int* type, unsigned* size, int* digits, int* precision, int* scale) const;
  BOOL bGetKSTypeInfo(int* databaseType, int* hostSideType) const;
  BOOL bCaseInSensitiveLIKE() const;
  // The value's text is a file name: the file is read into the value
  // (binary unless the kind says text); the file bit is then cleared.
  BOOL bLoadFile(CGVError* error);
  BOOL bIsParamOUT(IGVQueryParametersValue* values) const;
  BOOL bSetValue(const CAny* value);
  // "(" + IN, OUT, RETURN for the bits set, joined by "|", + ")".
  void TypeParam2String(CXYStringConcat<wchar_t>* text) const;

 private:
  CGVConvertVariant* m_pclValue = nullptr;
  unsigned long m_nPosition = 0;
  unsigned int m_nKind = 0;
  CGVColumn* m_pclColumn = nullptr;
  CTString m_csName;
  IGVItemDescription* m_piItem = nullptr;
  wchar_t m_cLikeEscape = 0;
  int m_nComparison = -1;
  int m_bFetchOnly = 0;
  int m_nDirection = PARAM_IN;
};
