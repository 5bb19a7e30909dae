#include "sql/GVRecherche.h"

#include <new>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"
#include "sql/GVCommand.h"

CGVRecherche::CGVRecherche(CGVError* error, CGVConnectionDescription* connection)
    : m_pclError(error), m_pclCnx(connection) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclCnx != nullptr) m_pclCnx->AddRef();
}

CGVRecherche::~CGVRecherche() {
  _ReleaseTrees();
  m_tabParameters.SupprimeTout();
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  if (m_pclCnx != nullptr) m_pclCnx->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
}

CGVExpression* CGVRecherche::pclAllocExpression() { return new (std::nothrow) CGVExpression(m_pclError); }

CGVRecherche* CGVRecherche::_pclAllocRecherche() { return new (std::nothrow) CGVRecherche(m_pclError, m_pclCnx); }

void CGVRecherche::_Set(CGVExpression** slot, CGVExpression* tree) {
  if (tree != nullptr) tree->AddRef();
  if (*slot != nullptr) (*slot)->nRelease();
  *slot = tree;
}

void CGVRecherche::_ReleaseTrees() {
  _Set(&m_pclMatch, nullptr);
  _Set(&m_pclAfter, nullptr);
  _Set(&m_pclBefore, nullptr);
  _Set(&m_pclCurrent, nullptr);
}

void CGVRecherche::Desactivate() {
  m_eState = STATE_INACTIVE;
  _Set(&m_pclCurrent, nullptr);
}

CGVExpression* CGVRecherche::_pclAddExpression(CGVRecord*, CGVColumn* column, eGVOperator op, const CAny* value) {
  if (column == nullptr || s_pclDriver == nullptr) return nullptr;
  if (!(m_nOptions & (OPT_RECORD | OPT_CURRENT_VALUES)) &&
      CGVExpression::s_bExpressionTrue(op, column->pclGetCnx(), value))
    return nullptr;
  CGVConvertVariant* holder = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, column->pclGetCnx(), column, value);
  if (holder == nullptr) return nullptr;
  holder->AddRef();
  CGVExpression* factory = pclAllocExpression();
  CGVExpression* leaf = nullptr;
  if (factory != nullptr) {
    factory->AddRef();
    leaf = factory->pclAllocExpression(op, column, holder, m_nOptions & OPT_GENERIC);
    factory->nRelease();
  }
  holder->nRelease();
  return leaf;
}

BOOL CGVRecherche::bSetRecherche(CGVRecord* record, IGVItemDescription* item, const CAny* value, int direction,
                                 int exact, int) {
  _ReleaseTrees();
  if (value != nullptr) m_clValue = *value;
  m_nDirection = direction;
  m_eState = STATE_ACTIVE;
  m_bFound = 0;
  m_nOptions = exact == 0 ? static_cast<unsigned int>(OPT_GENERIC) : 0u;
  if (item != nullptr) item->ExternalAddRef();
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  m_piItem = item;

  CGVColumn* column = record != nullptr && item != nullptr ? record->pclGetColumnNoRef(item) : nullptr;
  CGVExpression* match = _pclAddExpression(record, column, GV_OP_EQ, &m_clValue);
  if (match == nullptr) {
    m_eState = STATE_INACTIVE;
    return TRUE;
  }
  _Set(&m_pclMatch, match);
  if (!(m_nOptions & OPT_NO_CONTINUATION)) {
    const eGVOperator ops[2] = {GV_OP_GT, GV_OP_LT};
    CGVExpression** slots[2] = {&m_pclAfter, &m_pclBefore};
    for (int i = 0; i < 2; ++i) {
      CGVExpression* clone = m_pclMatch->pclClone();
      if (clone == nullptr) continue;
      clone->AddRef();
      // The transform may put a new node in the leaf's place: the tree is
      // then that node.
      CGVExpression* top = clone->pclTransformEqualTo(record, nullptr, ops[i]);
      _Set(slots[i], clone->pclGetColumnNoRef() != nullptr ? top : clone);
      clone->nRelease();
    }
  }
  _Set(&m_pclCurrent, m_pclMatch);
  return TRUE;
}

BOOL CGVRecherche::bSetContinueParcours(int direction) {
  _Set(&m_pclCurrent, nullptr);
  if (m_eState == STATE_ACTIVE) {
    m_eState = STATE_CONTINUING;
    _Set(&m_pclCurrent, direction == 0 ? m_pclAfter : m_pclBefore);
  } else {
    m_eState = STATE_ACTIVE;
    _Set(&m_pclCurrent, m_pclMatch);
  }
  m_nDirection = direction;
  return TRUE;
}

BOOL CGVRecherche::bPeutContinuerParcours(int direction) const {
  if (m_eState == STATE_ACTIVE) return TRUE;
  if (m_eState == STATE_CONTINUING) return direction != m_nDirection;
  return FALSE;
}

CGVExpression* CGVRecherche::pclGetExpression() {
  if (m_pclMatch != nullptr) m_pclMatch->AddRef();
  return m_pclMatch;
}

CGVParameter* CGVRecherche::pclGetParameter(int n) {
  CGVParameter* parameter = m_tabParameters.tGetAt(n);
  if (parameter != nullptr) parameter->AddRef();
  return parameter;
}

void CGVRecherche::GetParameterFromQuery(CGVCommand* command, int from) {
  for (int i = from; i < command->nGetParameterNbr(); ++i) {
    CGVParameter* parameter = command->pclGetParameterNoRef(static_cast<unsigned>(i));
    parameter->AddRef();
    if (!m_tabParameters.Ajoute(&parameter)) parameter->nRelease();
  }
}

void CGVRecherche::_RemoveParameterByPos(unsigned long position) {
  for (int i = m_tabParameters.nGetNbElement() - 1; i >= 0; --i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    if (parameter->nGetPosition() < position) break;
    m_tabParameters.SupprimeDernier(1);
    parameter->nRelease();
  }
}

BOOL CGVRecherche::bGetSQL(CGVCommand* command, CGVFilter*, CGVRecord* record) {
  command->ResetCommand(0);
  m_tabParameters.SupprimeTout();
  if (m_pclCurrent == nullptr) return TRUE;
  int folded = 0;
  const BOOL written = m_pclCurrent->bGetSQL(command, GV_OP_NONE, this, &folded, record);
  if (folded && m_pclCurrent->eGetOperator() == GV_OP_FALSE && command->nGetOriginalLength() == 0)
    command->bComplete(L"0=1");
  GetParameterFromQuery(command, 0);
  return written;
}

CGVRecherche* CGVRecherche::pclClone() {
  CGVRecherche* copy = _pclAllocRecherche();
  if (copy == nullptr) return nullptr;
  _Set(&copy->m_pclMatch, m_pclMatch);
  _Set(&copy->m_pclAfter, m_pclAfter);
  _Set(&copy->m_pclBefore, m_pclBefore);
  _Set(&copy->m_pclCurrent, m_pclCurrent);
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    parameter->AddRef();
    if (!copy->m_tabParameters.Ajoute(&parameter)) parameter->nRelease();
  }
  copy->m_eState = m_eState;
  copy->m_nDirection = m_nDirection;
  copy->m_bFound = m_bFound;
  copy->m_nOptions = m_nOptions;
  copy->m_clValue = m_clValue;
  return copy;
}
