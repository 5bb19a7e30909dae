/*
 * Turns a range and a parsed condition into one expression tree, and keeps the bounds, flags and
 * condition beside it for cloning and comparing. bSetFilter drops the old trees, stores its
 * inputs, then joins lower bound, upper bound and condition with AND and sets both the match and
 * the current tree from the result. ActivateFilter relies on that pair: the match tree is what it
 * restores the current one from.
 */
#include "sql/GVFilter.h"

#include <new>

#include "hostvalues/AnyCalc.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVColumn.h"
#include "model/GVRecord.h"

CGVRecherche* CGVFilter::_pclAllocRecherche() {
  CGVFilter* filter = new (std::nothrow) CGVFilter(pclGetErrorNoRef(), pclGetCnxNoRef());
  return filter;
}

CGVFilter* CGVFilter::pclCloneFilter() {
  // The qualified call is needed: the virtual pclClone leads back here and would recurse without
  // end.
  CGVFilter* copy = static_cast<CGVFilter*>(CGVRecherche::pclClone());
  if (copy == nullptr) return nullptr;
  copy->m_clMin = m_clMin;
  copy->m_clMax = m_clMax;
  copy->m_nBoundFlags = m_nBoundFlags;
  copy->m_piCondition = m_piCondition;
  return copy;
}

namespace {

bool SameValue(const CAny& a, const CAny& b) {
  // A KSTYPE_VIDE value equals only another of that type; in the same way, a null below equals
  // only a null.
  if (a.nGetTypeCode() == KSTYPE_VIDE || b.nGetTypeCode() == KSTYPE_VIDE)
    return a.nGetTypeCode() == b.nGetTypeCode();
  if (a.bIsNull() || b.bIsNull()) return a.bIsNull() == b.bIsNull();
  int equal = 0;
  // A comparison that fails (100 or more) counts as different.
  return nEgalite(a, b, &equal, 0) < 100 && equal != 0;
}

}  // namespace

BOOL CGVFilter::bEqualsFilter(CGVFilter* other) {
  if (other == this) return TRUE;
  if (other == nullptr || !bEqualsSearch(other)) return FALSE;
  // The condition is compared by pointer, so the same text parsed twice makes two different
  // filters.
  return m_nBoundFlags == other->m_nBoundFlags && m_piCondition == other->m_piCondition &&
                 SameValue(m_clMin, other->m_clMin) && SameValue(m_clMax, other->m_clMax)
             ? TRUE
             : FALSE;
}

BOOL CGVFilter::g_bEqualsFilter(CGVFilter* a, CGVFilter* b) {
  if (a == nullptr || b == nullptr) return g_bEqualsSearch(a, b);
  return a->bEqualsFilter(b);
}

void CGVFilter::ActivateFilter(int on) {
  if (on) {
    Activate();
    // Switched off and on again, the filter restricts as it was set (its
    // current tree went when it was switched off).
    if (m_pclCurrent == nullptr) _Set(&m_pclCurrent, m_pclMatch);
  } else {
    Desactivate();
  }
}

// On an ascending item, 10 included to 20 excluded gives >= 10 AND < 20, with m_nBoundFlags 1 + 2
// + 4 = 7.
BOOL CGVFilter::bSetFilter(CGVRecord* record, IGVItemDescription* item, const CAny* minValue, int minIncluded,
                           const CAny* maxValue, int maxIncluded, ISQLParserInformation* condition,
                           unsigned int options) {
  _ReleaseTrees();
  _SetItem(item);
  // Stored as the caller passed them: the exchange for a descending item moves only the local
  // pointers, so bEqualsFilter compares bounds in the caller's order.
  m_clMin = minValue != nullptr ? *minValue : CAny();
  m_clMax = maxValue != nullptr ? *maxValue : CAny();
  m_nBoundFlags = (minValue != nullptr ? 1 : 0) | (minIncluded ? 2 : 0) | (maxValue != nullptr ? 4 : 0) |
                  (maxIncluded ? 8 : 0);
  m_piCondition = condition;
  const CAny* lowerValue = minValue;
  const CAny* upperValue = maxValue;
  if (minValue != nullptr && maxValue != nullptr && item != nullptr && item->bGetDescendant(-1)) {
    lowerValue = maxValue;
    upperValue = minValue;
  }
  CGVExpression* lower = nullptr;
  CGVExpression* upper = nullptr;
  if (lowerValue != nullptr || (options & OPT_FILTER_CURRENT_VALUES)) {
    eGVOperator op = minIncluded ? GV_OP_GE : GV_OP_GT;
    int equal = 0;
    if (!(options & OPT_FILTER_CURRENT_VALUES) && lowerValue != nullptr && upperValue != nullptr &&
        nEgalite(*lowerValue, *upperValue, &equal, 0) < 100 && equal) {
      // Bounds 5 and 5 become one equality; clearing upperValue keeps the second comparison from
      // being added.
      op = GV_OP_EQ;
      upperValue = nullptr;
    } else if ((options & OPT_FILTER_CURRENT_VALUES) && upperValue == nullptr) {
      op = GV_OP_EQ;
    }
    lower = _pclAddExpression(record, item, op, lowerValue, options | OPT_BOUND | CGVExpression::FLAG_NULL_WITH_EMPTY,
                              nullptr);
  }
  if (upperValue != nullptr) {
    // The current-values option is masked out because it concerns the lower bound only; this one
    // uses upperValue.
    upper = _pclAddExpression(record, item, maxIncluded ? GV_OP_LE : GV_OP_LT, upperValue,
                              (options & ~OPT_FILTER_CURRENT_VALUES) | OPT_BOUND | CGVExpression::FLAG_NULL_NEVER,
                              nullptr);
  }
  // The bounds hold the rows between them in the key's order: an ENUM or
  // SET by member number, as the browse sorts it, not by its text.
  for (CGVExpression* bound : {lower, upper}) {
    if (bound != nullptr) bound->AddFlagToTree(CGVExpression::FLAG_KEY_ORDER);
  }
  CGVExpression* tree = lower != nullptr ? lower : upper;
  if (lower != nullptr && upper != nullptr) tree = _pclJoin(GV_OP_AND, lower, upper, 0);
  if (condition != nullptr) {
    CGVExpression* factory = pclAllocExpression();
    CGVExpression* parsed = nullptr;
    if (factory != nullptr) {
      factory->AddRef();
      parsed = factory->pclAllocExpression(condition, 0);
      factory->nRelease();
    }
    if (parsed == nullptr) {
      // On this path neither tree is set, though the new bounds and condition are already stored.
      _pclJoin(GV_OP_AND, tree, nullptr, 0);
      return FALSE;
    }
    tree = tree != nullptr ? _pclJoin(GV_OP_AND, tree, parsed, 0) : parsed;
  }
  // Bounds that restrict nothing and no condition: no tree, nothing
  // restricted.
  if (tree == nullptr) return condition == nullptr ? TRUE : FALSE;
  _Set(&m_pclMatch, tree);
  _Set(&m_pclCurrent, tree);
  return TRUE;
}
