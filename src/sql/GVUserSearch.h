// The host's last search on a statement (item, value, options), used to
// tell whether the record being read is a "found" record. No item means no
// search.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hostvalues/Any.h"
#include "runtime/WinTypes.h"

class CGVColumn;
class CGVRecord;
class IGVItemDescription;

class CGVUserSearch {
 public:
  enum : unsigned int {
    // The saved value is a prefix of the record's value.
    OPT_GENERIC = 0x1,
  };

  CGVUserSearch() = default;
  virtual ~CGVUserSearch();
  CGVUserSearch(const CGVUserSearch&) = delete;
  CGVUserSearch& operator=(const CGVUserSearch&) = delete;

  // Forgets the previous search; keeps the item (host reference), a copy
  // of the value and the options.
  void SetUserSearch(IGVItemDescription* item, const CAny* value, unsigned int options);
  void CancelUserSearch();
  // A copy of the other's search, or no search when the other has none.
  void Copy(const CGVUserSearch& other);
  // True without a search; otherwise whether the record's value of the
  // item is the saved value (its start under OPT_GENERIC; on an ENUM or
  // SET column, its text's start as the server compares members; on a
  // composite key, each part given by its own column's rule).
  BOOL bGetZTrouve(CGVRecord* record) const;
  // Whether the other holds the same search (or both none): the same
  // item, options and value.
  BOOL bSameSearch(const CGVUserSearch& other) const;

  IGVItemDescription* piGetItemNoRef() const { return m_piItem; }
  const CAny& GetValue() const { return m_clValue; }
  unsigned int nGetOptions() const { return m_nOptions; }

 private:
  // Whether the record's value of `column` (one column, or a composite
  // key's part) is `value` (its start, generic) by the column's rule.
  BOOL _bColumnMatches(CGVColumn* column, const CAny& value, bool generic) const;
  // The found state on an ENUM or SET column: the row's number named by
  // the value (begun by it, generic), as the server's collation says.
  // *decided false: the value or the row has no text to compare this way.
  static BOOL _bMembersMatch(CGVColumn* column, const CAny& value, bool generic, bool* decided);
  // Whether the record's value of a type sorted by its own bytes begins
  // with the value sought, regardless of case.
  static BOOL _bTextBeginsWith(CGVColumn* column, const CAny& value);
  // Whether the record's text begins with `value` by the server's LIKE
  // under the column's collation (asked once per prefix and row text, the
  // last few answers kept with the search). *decided false: no answer.
  BOOL _bBegunByServer(CGVColumn* column, const CAny& value, bool* decided) const;

  static constexpr size_t kServerBeginsKept = 16;

  CAny m_clValue;
  unsigned int m_nOptions = 0;
  IGVItemDescription* m_piItem = nullptr;
  // The server's answers for the rows' texts met under this search (by
  // prefix and row text).
  mutable std::vector<std::pair<std::wstring, bool>> m_vServerBegins;
};
