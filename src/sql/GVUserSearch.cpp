#include "sql/GVUserSearch.h"

#include <ov/IGVItemDescription.h>

#include <vector>

#include "hostvalues/AnyCalc.h"
#include "model/GVCollationTexts.h"
#include "model/GVColumn.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemDescription.h"
#include "model/GVMemberNames.h"
#include "model/GVMemberOrder.h"
#include "model/GVRecord.h"
#include "runtime/XYString.h"
#include "sql/GVRecherche.h"

namespace {

// Whether a part's value is a text without a character.
bool EmptyText(const CAny& value) {
  const unsigned type = value.nGetTypeCode();
  if (value.bIsNull() || !g_bIsTextTargetType(type)) return false;
  CXYString<wchar_t> text;
  CAny copy(value);
  return copy.__nFillString(&text, nullptr) < 100 && (text.pszGet() == nullptr || text.nGetLongueur() == 0);
}

}  // namespace

CGVUserSearch::~CGVUserSearch() { CancelUserSearch(); }

void CGVUserSearch::SetUserSearch(IGVItemDescription* item, const CAny* value, unsigned int options) {
  // The same item again (a search repeated) keeps its count.
  if (item != m_piItem) {
    if (item != nullptr) item->ExternalAddRef();
    if (m_piItem != nullptr) m_piItem->nExternalRelease();
    m_piItem = item;
  }
  // The value replaces the previous one in a single copy.
  if (value != nullptr) {
    m_clValue = *value;
  } else {
    m_clValue = CAny();
  }
  m_nOptions = options;
  m_vServerBegins.clear();
}

void CGVUserSearch::CancelUserSearch() {
  if (m_piItem != nullptr) m_piItem->nExternalRelease();
  m_piItem = nullptr;
  m_clValue = CAny();
  m_nOptions = 0;
  m_vServerBegins.clear();
}

void CGVUserSearch::Copy(const CGVUserSearch& other) {
  if (&other == this) return;
  if (other.m_piItem == nullptr) {
    CancelUserSearch();
    return;
  }
  SetUserSearch(other.m_piItem, &other.m_clValue, other.m_nOptions);
}

BOOL CGVUserSearch::bGetZTrouve(CGVRecord* record) const {
  if (m_piItem == nullptr) return TRUE;
  CGVColumn* column = record != nullptr ? record->pclGetColumnNoRef(m_piItem) : nullptr;
  if (column == nullptr) return FALSE;
  const bool generic = (m_nOptions & OPT_GENERIC) != 0;
  if (column->bIsComposedKey()) {
    // Each part the key's buffer gives is found by its own column's rule
    // (an ENUM or SET part by the member its value names, as the server's
    // collation says), the last one as a prefix for a generic search: the
    // key's bytes set apart what the server holds equal. An exact search
    // whose buffer ends before the key's last part wants the parts past it
    // empty, which the key's bytes tell.
    CGVRefArray<CGVColumn>* components = column->pclGetTabComponent();
    std::vector<CAny> values;
    CGVRecherche::s_GetComponentValues(column, m_clValue, &values);
    const size_t parts = components != nullptr ? static_cast<size_t>(components->nGetNbElement()) : 0;
    if (values.empty() || (!generic && values.size() < parts))
      return column->bSameValue(&m_clValue, generic ? 0x1000u : 0u);
    for (size_t i = 0; i < values.size(); ++i) {
      CGVColumn* part = components->tGetAt(static_cast<int>(i));
      // A NULL part matches no value given (the server's = and LIKE answer
      // NULL), a zero or an empty one neither.
      CAny current;
      if (part == nullptr || !part->bGetCurrentValue(&current, 0) || current.bIsNull()) return FALSE;
      // An empty last text is sought as such, not as a prefix (that every
      // value begins with): the search's own conditions take it so.
      const bool prefix = generic && i + 1 == values.size() && !EmptyText(values[i]);
      if (!_bColumnMatches(part, values[i], prefix)) return FALSE;
    }
    return TRUE;
  }
  return _bColumnMatches(column, m_clValue, generic);
}

BOOL CGVUserSearch::_bColumnMatches(CGVColumn* column, const CAny& value, bool generic) const {
  if (CGVMemberOrder::Of(column).bOrdered()) {
    bool decided = false;
    const BOOL found = _bMembersMatch(column, value, generic, &decided);
    if (decided) return found;
  }
  // A type sorted by its own bytes (INET6) is sought generically by its
  // text, regardless of case, as the server's LIKE does.
  if (generic && column->bSortsByOwnBytes()) return _bTextBeginsWith(column, value);
  // A text whose collation weighs characters apart is begun by the value
  // as the server's LIKE says (case and accent variants under a `_ci`
  // collation, a latin1 row against the host's wide value).
  if (generic && column->bCollationWeighsApart() && !column->bSortsApartFromText()) {
    bool decided = false;
    const BOOL found = _bBegunByServer(column, value, &decided);
    if (decided) return found;
  }
  return column->bSameValue(&value, generic ? 0x1000u : 0u);
}

BOOL CGVUserSearch::_bMembersMatch(CGVColumn* column, const CAny& value, bool generic, bool* decided) {
  CXYString<wchar_t> sought;
  CAny copy(value);
  // An exact search for NULL or the empty value keeps the column's own
  // rule (the empty value can stand for a NULL).
  if (value.bIsNull() || copy.__nFillString(&sought, nullptr) >= 100) return FALSE;
  const size_t length = sought.pszGet() != nullptr ? static_cast<size_t>(sought.nGetLongueur()) : 0;
  if (!generic && length == 0) return FALSE;
  *decided = true;
  // A NULL row matches nothing (the server's = and LIKE answer NULL).
  CAny current;
  if (!column->bGetCurrentValue(&current, 0) || current.bIsNull()) return FALSE;
  CXYString<wchar_t> text;
  uint64_t number = 0;
  if (current.__nFillString(&text, nullptr) >= 100 ||
      !CGVMemberOrder::Of(column).bNumberOf(text.pszGet(), static_cast<size_t>(text.nGetLongueur()), &number)) {
    *decided = false;
    return FALSE;
  }
  const CGVMemberNames& names = CGVMemberNames::Of(column, sought.pszGet(), length);
  if (generic) return names.bTextBegins(number) ? TRUE : FALSE;
  uint64_t named = 0;
  return names.bNumber(&named) && named == number ? TRUE : FALSE;
}

BOOL CGVUserSearch::_bTextBeginsWith(CGVColumn* column, const CAny& value) {
  // A NULL begins with nothing (the server's LIKE answers NULL).
  CAny current;
  if (!column->bGetCurrentValue(&current, 0) || current.bIsNull()) return FALSE;
  CXYString<wchar_t> text;
  CXYString<wchar_t> sought;
  CAny copy(value);
  if (current.__nFillString(&text, nullptr) >= 100 || copy.__nFillString(&sought, nullptr) >= 100) return FALSE;
  return CGVMemberOrder::bBeginsWith(text.pszGet(), static_cast<size_t>(text.nGetLongueur()), sought.pszGet(),
                                     static_cast<size_t>(sought.nGetLongueur()))
             ? TRUE
             : FALSE;
}

BOOL CGVUserSearch::_bBegunByServer(CGVColumn* column, const CAny& given, bool* decided) const {
  *decided = false;
  CAny current;
  if (!column->bGetCurrentValue(&current, 0)) return FALSE;
  // A NULL begins with nothing (the server's LIKE answers NULL).
  if (current.bIsNull()) {
    *decided = true;
    return FALSE;
  }
  CXYString<wchar_t> text;
  CXYString<wchar_t> sought;
  CAny value(given);
  if (current.__nFillString(&text, nullptr) >= 100 || value.__nFillString(&sought, nullptr) >= 100) return FALSE;
  const std::wstring row(text.pszGet() != nullptr ? text.pszGet() : L"", static_cast<size_t>(text.nGetLongueur()));
  const std::wstring prefix(sought.pszGet() != nullptr ? sought.pszGet() : L"",
                            static_cast<size_t>(sought.nGetLongueur()));
  // The same characters always begin it; other ones by the server's answer,
  // kept for the rows met again.
  if (row.compare(0, prefix.size(), prefix) == 0) {
    *decided = true;
    return TRUE;
  }
  // Kept by the prefix and the row's text: a composite key's parts are
  // each sought by their own value.
  const std::wstring asked = prefix + L'\0' + row;
  for (const auto& known : m_vServerBegins) {
    if (known.first == asked) {
      *decided = true;
      return known.second ? TRUE : FALSE;
    }
  }
  const CGVItemDescription* described = column->piGetImportedItemDescNoRef();
  if (described == nullptr) described = column->pclGetOwnItemNoRef();
  const wchar_t* collation = described != nullptr ? described->pszGetCollation() : nullptr;
  if (collation == nullptr) return FALSE;
  bool answered = false;
  const bool begins = g_bServerTextBegins(column, collation, row, prefix, &answered);
  if (!answered) return FALSE;
  if (m_vServerBegins.size() >= kServerBeginsKept) m_vServerBegins.erase(m_vServerBegins.begin());
  m_vServerBegins.emplace_back(asked, begins);
  *decided = true;
  return begins ? TRUE : FALSE;
}

BOOL CGVUserSearch::bSameSearch(const CGVUserSearch& other) const {
  if (&other == this) return TRUE;
  if (other.m_piItem != m_piItem || other.m_nOptions != m_nOptions) return FALSE;
  if (m_piItem == nullptr) return TRUE;
  // Two searches for NULL are the same (the value comparison answers no
  // comparison for a NULL).
  if (m_clValue.bIsNull() || other.m_clValue.bIsNull()) return m_clValue.bIsNull() && other.m_clValue.bIsNull();
  int equal = 0;
  return nEgalite(m_clValue, other.m_clValue, &equal, 0) < 100 && equal != 0;
}
