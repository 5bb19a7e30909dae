// The differential test's oracle: where a host's browse must stand after
// each operation, by the server's own answers. The table along a key is the
// server's row list in `ORDER BY key, id` (within the key's filter when one
// is on); the browse is an index into that list, or outside it; a key
// search is the set of rows the server's = (or LIKE, without the index)
// matches. The runner hands the model the server's lists; the model says
// which row each move reaches and what its found state must be.
//
// A search is in force along its key (each key's browse keeps its own)
// from the search until a new search along the key, a first or last read
// along it, or a browse along it that goes out of the file (the end of the
// search, at its matches' end when it stops there, or the table's). It
// stays in force across every move that places the browse on a record
// again: a key changed away and back, a position returned to (which brings
// back the search in force when the position was saved, with the stop the
// key's browse has now), a re-read, a write (its matches are the server's
// after the write), a filter switched on and off, a search or a first or
// last read along another key. Its rows are read by regions: from a record
// placed again, the rows before the value, the matches, the rows after the
// value, in the order of the move; a row is found exactly when it is a
// match, in both directions; a search that stops after its matches ends
// the browse at the first row a move meets past them (or across where
// they would be). A generic search on an ENUM or SET key (or a composite
// key whose last part given is one), whose matches stand in several runs
// of the member order, reads the same regions as
// sets: its browse meets the rows before its value that it does not match,
// then its matches, then the rows after its value that it does not match,
// each in the key's order, moving in the search's direction; a move the
// other way places it again on its record, and once placed again it reads
// the key's order around its record, a row found exactly when it is a
// match, and no longer stops after the matches.
//
// After a write, a filter switched on or off along the browse's key, the
// browse stands at the record at hand, placed by the server's answer (a
// filter switched along another key leaves it where it is): on its row in
// the key's order (within the key's filter when one is on), or, when the key's rows
// no longer hold it (deleted, or outside the filter), between the rows the
// server puts before and after it, so that a next move reads the row after
// it and a previous move the row before; after an add, the record at
// hand is the one added while the browse goes on from the row it stood
// on; after a modification that moved the record along the key, the
// record at hand is the one written while the browse goes on from where
// the record stood as read, between the rows the server puts before and
// after its old values. A filter switched on along another key hands the
// record at hand to that key's browse, which becomes the host's browse
// until a move, a search or a return. A key change to the host's browse
// leaves it where it is: to the key browsed, nothing changes; to the key
// a filter handed the record to, its browse stands on the record as
// handed, or where the record stood then when a modification has moved it
// since. A key change to any other key places its browse at the record
// at hand. What the model leaves open (a
// write the server refused, a record between rows while a search that
// stops after its matches is in force), the test does not check: the next
// step that places the browse again takes it up.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace differential {

// A key search in force along one key.
struct Search {
  std::set<int> matches;  // the ids the server matches
  std::set<int> after;    // without matches, or with matches in runs: the ids the server puts after
                          // the value that do not match
  bool stop = false;      // the browse ends after the matches
  bool certain = true;    // no re-positioning since (a search not read by regions reads its sets)
  bool forward = true;    // placed at its first match (or its last)
  bool regions = true;    // read by regions (not a generic search on ENUM or SET)
  bool runs = false;      // a generic search on an ENUM or SET key (a composite's last part given):
                          // its matches stand in runs
  // The driver tells the found state by comparing the key's bytes (a
  // composite key's, while it waits for the server's rule): a row whose
  // key's bytes are those sought (`alike`) and the server does not match,
  // or a match whose key's bytes are others, may read either way.
  bool byBytes = false;
  std::set<int> alike;
  std::string same;  // the server's condition of the rows in `alike`
  std::string match;      // the server's conditions of the matches and of the rows after
  std::string past;
};

// A saved position: the row and the key it was saved along, the search in
// force along that key then, and the driver's number for it.
struct Saved {
  int number;
  int key;
  int id;
  std::optional<Search> search;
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
    m_between = false;
    m_away = false;
    m_held = -1;
    m_end = 0;
  }
  // Outside past the last row of a plain browse (1), before its first
  // (-1), or on a key without rows (2); 0 when not known.
  int End() const { return m_known && !Inside() && !Between() ? m_end : 0; }
  // Past an end (1 or -1): the row the browse last stood on.
  int LastStoodOn() const { return m_last; }
  void SetEnd(int end) { m_end = end; }
  // The browse between rows: before `rows[index]` (past the last row when
  // `index` is the rows' size) and after the row before it, on none.
  void PlaceBetween(int key, std::vector<int> rows, size_t index) {
    Place(key, std::move(rows), index);
    m_between = true;
  }
  // The browse between rows, the record at hand `id` (a record a
  // modification moved): a move applies, and what stands for the record
  // (a position saved, a key change) takes `id`.
  void PlaceBetweenHolding(int key, std::vector<int> rows, size_t index, int id) {
    PlaceBetween(key, std::move(rows), index);
    m_held = id;
  }
  // The record at hand while the browse stands on it, or between rows
  // holding it; -1 for none known.
  int RecordAtHand() const { return Inside() ? Current() : Between() && !m_away ? m_held : -1; }
  // The browse goes on from the row it stands on, while the record at hand
  // is another (an added one): a move applies, nothing on the record.
  void Away() {
    if (Inside()) m_away = true;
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
  // The key's rows as the browse reads them now.
  const std::vector<int>& Rows() const { return m_rows; }
  bool Inside() const { return m_known && !m_between && !m_away && m_index < m_rows.size(); }
  // Between two rows, or away from the record at hand: a next or previous
  // move applies, nothing on the record.
  bool Between() const { return m_known && (m_between || m_away); }
  int Key() const { return m_key; }
  int Current() const { return m_rows[m_index]; }

  // One move forward (+1) or back (-1): false when it leaves the rows (the
  // browse is then outside, and the search along the key has ended). A
  // search that stops after its matches ends at the first row past them.
  bool Move(int direction) {
    m_away = false;
    m_held = -1;
    m_end = 0;
    if (Between()) {
      // From between rows: the row after (or before) it, as a first read
      // there; no search that stops after its matches is in force here.
      m_between = false;
      if (direction < 0 && m_index == 0) {
        Leave();
        return false;
      }
      if (direction < 0) --m_index;
      if (m_index >= m_rows.size()) {
        Leave();
        return false;
      }
      return true;
    }
    if (!Inside()) return false;
    const size_t from = m_index;
    // Past a plain browse's end (no search in force) the browse keeps the
    // row it stood on, which a move back reads from.
    if (direction < 0 && m_index == 0) {
      if (m_searches.count(m_key) == 0) m_end = direction;
      m_last = m_rows[from];
      Leave();
      return false;
    }
    m_index = direction > 0 ? m_index + 1 : m_index - 1;
    if (m_index >= m_rows.size()) {
      if (m_searches.count(m_key) == 0) m_end = direction;
      m_last = m_rows[from];
      Leave();
      return false;
    }
    const auto search = m_searches.find(m_key);
    if (search != m_searches.end() && search->second.stop) {
      const bool ends = (search->second.regions || search->second.certain) &&
                        Side(search->second, m_index) != 0 &&
                        Side(search->second, m_index) != Side(search->second, from);
      if (ends) {
        Leave();
        return false;
      }
    }
    return true;
  }

  // The found state the current row must have.
  Found FoundRule() const {
    const auto search = m_searches.find(m_key);
    if (search == m_searches.end()) return Found::kMust;
    const bool match = search->second.matches.count(Current()) != 0;
    if (search->second.byBytes && match != (search->second.alike.count(Current()) != 0)) return Found::kEither;
    if (match) return Found::kMust;
    const Search& s = search->second;
    return s.regions || s.certain || s.runs ? Found::kMustNot : Found::kEither;
  }

  // A search along `key` placed at its first (or last) match. When
  // nothing matches, the browse goes on past where the matches would be:
  // at the first row after the value (`search.after`: the rows the server
  // puts after it), or the last row before it; outside when it stops after
  // the matches (which ends the search).
  void StartSearch(int key, std::vector<int> rows, Search search) {
    // Matches in runs: the rows before, the matches, the rows after,
    // each in the key's order.
    if (search.runs) {
      std::vector<int> sets[3];
      for (int id : rows) sets[search.matches.count(id) != 0 ? 1 : search.after.count(id) != 0 ? 2 : 0].push_back(id);
      rows.clear();
      for (const auto& set : sets) rows.insert(rows.end(), set.begin(), set.end());
    }
    size_t index = rows.size();
    const bool forward = search.forward;
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool at = search.matches.empty()
                          ? (forward ? search.after.count(rows[i]) != 0 : search.after.count(rows[i]) == 0)
                          : search.matches.count(rows[i]) != 0;
      if (at) {
        index = i;
        if (forward) break;
      }
    }
    if (search.matches.empty() && search.stop) index = rows.size();
    Place(key, std::move(rows), index);
    m_searches[key] = std::move(search);
    if (!Inside()) Leave();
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
  // is known where its browse stands against its matches: 1 forward, -1
  // backward, 0 none.
  int SearchDirection() const {
    const auto search = m_searches.find(m_key);
    if (search == m_searches.end() || !(search->second.regions || search->second.certain)) return 0;
    return search->second.forward ? 1 : -1;
  }
  // A plain read from the first or last row along `key` ends its search.
  void EndSearch(int key) { m_searches.erase(key); }
  bool Searching() const { return !m_searches.empty(); }
  // The searches in force, by key (the runner renews their matches after
  // a write).
  std::map<int, Search>& Searches() { return m_searches; }
  // The search in force along `key`, if any.
  std::optional<Search> SearchAlong(int key) const {
    const auto search = m_searches.find(key);
    if (search == m_searches.end()) return std::nullopt;
    return search->second;
  }
  // A position returned to along `key` brings back the search saved with
  // it (or none), stopping after its matches as the key's browse does now,
  // placed again.
  void RestoreSearch(int key, std::optional<Search> search) {
    const auto now = m_searches.find(key);
    const bool stop = now != m_searches.end() && now->second.stop;
    if (!search) {
      m_searches.erase(key);
      return;
    }
    search->stop = stop;
    search->certain = false;
    m_searches[key] = std::move(*search);
  }
  // Whether a move in `direction` goes against a search not read by
  // regions that still reads its sets: the browse is then placed again on
  // its record (the key's order read around it).
  bool TurnsBack(int direction) const {
    if (!Inside()) return false;
    const auto search = m_searches.find(m_key);
    return search != m_searches.end() && search->second.runs && search->second.certain &&
           (direction > 0) != search->second.forward;
  }
  // Whether the search in force along `key` leaves open where a browse
  // placed again at its record stands: one that still reads its sets (the
  // driver may keep reading them), or, for a record the key's rows no
  // longer hold (`between`), one that stops after its matches (where the
  // record stood against them is not known).
  bool PlaceOpen(int key, bool between) const {
    const auto search = m_searches.find(key);
    if (search == m_searches.end()) return false;
    return (search->second.runs && search->second.certain) || (between && search->second.stop);
  }
  // A re-positioning: a search not read by regions reads the key's order
  // around its record from then on, and stops the browse no more.
  void Uncertain() {
    for (auto& search : m_searches) search.second.certain = false;
  }

  int filterKey = -1;  // the key whose filter is on
  std::map<int, Saved> saved;  // by slot
  // The browse a filter along another key than the one browsed was handed
  // the record at hand to: the host's browse is then that key's (a key
  // change to it leaves it where it is, as one to the key browsed does
  // when none was handed), until a move, a search or a return. Its place
  // is the record as handed; a modification of the record since
  // (`written`) leaves it where the record stood then, in `order` (every
  // row in the key's order then); the filter switched again along its key
  // after such a modification leaves its place open (`open`).
  struct Handed {
    int key = -1;
    int id = -1;
    std::vector<int> order;
    bool written = false;
    bool open = false;
  };
  Handed handed;

 private:
  int m_key = 0;
  std::vector<int> m_rows;
  size_t m_index = 0;
  bool m_known = false;
  bool m_between = false;  // between m_rows[m_index - 1] and m_rows[m_index]
  bool m_away = false;     // on m_rows[m_index] for moves, another record at hand
  int m_held = -1;         // between rows: the record at hand, when known
  int m_end = 0;           // outside: the end the browse went past (End)
  int m_last = -1;         // past an end: the row it stood on
  std::map<int, Search> m_searches;

  // Where the row at `index` stands against the search's value: -1 before,
  // 0 a match, 1 after.
  int Side(const Search& search, size_t index) const {
    const int id = m_rows[index];
    if (search.matches.count(id) != 0) return 0;
    if (search.matches.empty() || search.runs) return search.after.count(id) != 0 ? 1 : -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      if (search.matches.count(m_rows[i]) != 0) return index < i ? -1 : 1;
    }
    return 1;
  }
  // The browse went out of the file: the search along its key has ended.
  void Leave() {
    m_index = m_rows.size();
    m_searches.erase(m_key);
  }
};

}  // namespace differential
