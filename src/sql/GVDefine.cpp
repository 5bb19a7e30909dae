/*
 * Pairs a column, or a bare name, with a value holder; whichever constructor ran, the destructor
 * releases just the references that one took.
 */
#include "sql/GVDefine.h"

#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"

CGVDefine::CGVDefine(CGVColumn* column) : m_pclColumn(column) {
  // With a null column both pointers stay null, so the name falls back to the unset m_csName and
  // pclGetCnx returns null.
  if (m_pclColumn == nullptr) return;
  m_pclColumn->AddRef();
  m_pclValue = m_pclColumn->pclGetGVValue();
  if (m_pclValue != nullptr) m_pclValue->AddRef();
}

CGVDefine::CGVDefine(const wchar_t* name, CGVConvertVariant* value) : m_csName(name), m_pclValue(value) {
  if (m_pclValue != nullptr) m_pclValue->AddRef();
}

CGVDefine::~CGVDefine() {
  if (m_pclValue != nullptr) m_pclValue->nRelease();
  if (m_pclColumn != nullptr) m_pclColumn->nRelease();
}

const wchar_t* CGVDefine::pszGetName() const {
  return m_pclColumn != nullptr ? m_pclColumn->pszGetName() : m_csName.pszGet();
}

CGVConnectionDescription* CGVDefine::pclGetCnx() const {
  return m_pclValue != nullptr ? m_pclValue->pclGetCnx() : nullptr;
}
