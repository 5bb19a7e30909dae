// One output column definition of a command: a result column of a SELECT
// that the command adds to its select list, tied to the value holder that
// receives the column's values. Holds the column and the value holder with
// one internal reference each.
#pragma once

#include "driver/Interf.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"

class CGVColumn;
class CGVConnectionDescription;
class CGVConvertVariant;

class CGVDefine : public CInterf {
 public:
  CGVDefine() = default;
  // The column and its value holder.
  explicit CGVDefine(CGVColumn* column);
  // A name and a value holder (may be null).
  CGVDefine(const wchar_t* name, CGVConvertVariant* value);
  ~CGVDefine() override;

  virtual BOOL bIsCursor() { return FALSE; }

  // The column's name, else the stored name.
  const wchar_t* pszGetName() const;
  CGVConnectionDescription* pclGetCnx() const;
  CGVColumn* pclGetColumnNoRef() const { return m_pclColumn; }
  CGVConvertVariant* pclGetValueNoRef() const { return m_pclValue; }

 private:
  CGVColumn* m_pclColumn = nullptr;
  CTString m_csName;
  CGVConvertVariant* m_pclValue = nullptr;
};
