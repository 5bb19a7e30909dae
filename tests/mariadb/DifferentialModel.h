// The differential test's oracle: where a host's browse must stand after
// each operation, by the server's own answers. The table along a key is the
// server's row list in `ORDER BY key, id` (within the key's filter when one
// is on); the browse is an index into that list, or outside it; a key
// search is the set of rows the server's = (or LIKE, without the index)
// matches. The runner hands the model the server's lists; the model says
// which row each move reaches and what its found state must be.
//
// What the model leaves open, the test does not check: after a write the
// browse stands nowhere the model knows (the next step places it again); a
// search's found state after a re-positioning (key change, restored
// position, re-read) may be kept or ended, so a row it matches must be
// found and another may be either.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace differential {

// A key search in force along one key.
struct Search {
  std::set<int> matches;  // the ids the server matches
  bool stop = false;      // the browse ends after the matches
  bool certain = true;    // no re-positioning since: the found state is the match
  bool forward = true;    // placed at its first match (or its last)
};

// A saved position: the row and the key it was saved along, and the
// driver's number for it.
struct Saved {
  int number;
  int key;
  int id;
};

enum class Found { kMust, kMustNot, kEither };

class Model {
 public:
  // The browse along `key` over `rows` (the server's order), at `index`
  // (or outside: index past the list).
  void Place(int key, std::vector<int> rows, size_t index) {
    m_key = key;
    m_rows = std::move(rows);
    m_index = index;
    m_known = true;
  }
  // The browse at the row `id` along `key`'s `rows`; outside when the row
  // is not among them.
  void PlaceAt(int key, std::vector<int> rows, int id) {
    size_t index = 0;
    while (index < rows.size() && rows[index] != id) ++index;
    Place(key, std::move(rows), index);
  }
  // Nothing the model knows (after a write, a filter switched).
  void Forget() { m_known = false; }

  bool Known() const { return m_known; }
  bool Inside() const { return m_known && m_index < m_rows.size(); }
  int Key() const { return m_key; }
  int Current() const { return m_rows[m_index]; }

  // One move forward (+1) or back (-1): false when it leaves the rows (the
  // browse is then outside). A search that stops after its matches ends at
  // the first row past them.
  bool Move(int direction) {
    if (!Inside()) return false;
    if (direction < 0 && m_index == 0) {
      m_index = m_rows.size();
      return false;
    }
    m_index = direction > 0 ? m_index + 1 : m_index - 1;
    if (m_index >= m_rows.size()) return false;
    const auto search = m_searches.find(m_key);
    if (search != m_searches.end() && search->second.stop && search->second.certain &&
        search->second.matches.count(Current()) == 0) {
      m_index = m_rows.size();
      return false;
    }
    return true;
  }

  // The found state the current row must have.
  Found FoundRule() const {
    const auto search = m_searches.find(m_key);
    if (search == m_searches.end()) return Found::kMust;
    const bool match = search->second.matches.count(Current()) != 0;
    if (match) return Found::kMust;
    return search->second.certain ? Found::kMustNot : Found::kEither;
  }

  // A search along `key` placed at its first (or last) match. When
  // nothing matches, the browse goes on past where the matches would be:
  // at the first row after the value (`after`: the rows the server puts
  // after it), or the last row before it; outside when it stops after the
  // matches.
  void StartSearch(int key, std::vector<int> rows, std::set<int> matches, const std::set<int>& after, bool forward,
                   bool stop) {
    size_t index = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool at = matches.empty() ? (forward ? after.count(rows[i]) != 0 : after.count(rows[i]) == 0)
                                      : matches.count(rows[i]) != 0;
      if (at) {
        index = i;
        if (forward) break;
      }
    }
    if (matches.empty() && stop) index = rows.size();
    Place(key, std::move(rows), index);
    m_searches[key] = Search{std::move(matches), stop, true, forward};
  }
  // Whether the browse stands on the first match of the current key's
  // search, or before it.
  bool AtOrBeforeFirstMatch() const {
    const auto search = m_searches.find(m_key);
    if (search == m_searches.end()) return false;
    for (size_t i = 0; i < m_rows.size() && i <= m_index; ++i) {
      if (search->second.matches.count(m_rows[i]) != 0) return i == m_index;
    }
    return true;
  }
  // The direction of the search in force along the current key, when it
  // has not been re-positioned: 1 forward, -1 backward, 0 none.
  int SearchDirection() const {
    const auto search = m_searches.find(m_key);
    if (search == m_searches.end() || !search->second.certain) return 0;
    return search->second.forward ? 1 : -1;
  }
  // A plain read from the first or last row along `key` ends its search.
  void EndSearch(int key) { m_searches.erase(key); }
  bool Searching() const { return !m_searches.empty(); }
  // A re-positioning: every search's found state may have been kept or
  // ended, and none stops the browse any more.
  void Uncertain() {
    for (auto& search : m_searches) search.second.certain = false;
  }
  void EndSearches() { m_searches.clear(); }

  int filterKey = -1;  // the key whose filter is on
  std::map<int, Saved> saved;  // by slot

 private:
  int m_key = 0;
  std::vector<int> m_rows;
  size_t m_index = 0;
  bool m_known = false;
  std::map<int, Search> m_searches;
};

}  // namespace differential
