// A table the command-line host works on the way the host does: the
// driver's description of the table laid out by the host
// (LaidOutDescription), the host's table from the driver (piGetTable),
// opened in one host context, and then read, searched and written by raw
// IGVTable slot. Records are read and written through the record the table
// hands out (bGetRecord; the host's reference given back after use), by raw
// slot, in the host's layout, each item's value shown and taken as
// ItemValues.h says; memos are read with bGetBLOB (and not written). The
// values of an add or a modification are all read before the record is
// written: one that an item cannot take whole is refused with its reason,
// and nothing is written.
//
// Each operation prints what it met as an aligned table of the table's
// items (composite keys left out), NULL as NULL; a failure prints the
// driver's error text and answers false.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <ovhost/ConnectionDescription.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>

class IGVDataSourceDescription;
class IGVDriver;
class IGVItemDescription;

namespace ovhost::cli {

class TableSession {
 public:
  TableSession(IGVDriver* driver, ConnectionDescription* connection) : driver_(driver), connection_(connection) {}
  ~TableSession() { Close(); }
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  // Opens `name` (closing the table open before).
  bool Open(const std::wstring& name);
  // Along `item`: first, next to the end; then last, previous to the start.
  bool Browse(const std::wstring& item);
  // "ITEM=VALUE": the exact (or generic: the values starting with VALUE)
  // search along ITEM, and the records found, read on with next.
  bool Find(const std::wstring& assignment, bool generic);
  // "ITEM=VALUE;...": a new record with those items (the others NULL).
  bool Add(const std::wstring& assignments);
  // "KEY=VALUE;ITEM=VALUE;...": the record found by the exact search of
  // the first pair, with the other items changed.
  bool Modify(const std::wstring& assignments);
  // "KEY=VALUE": the record found by the exact search, deleted.
  bool Delete(const std::wstring& assignment);
  void Close();

 private:
  using Assignment = std::pair<std::wstring, std::wstring>;

  bool Opened() const;
  bool Read(const std::wstring& item, int direction);
  int Outside(const std::wstring& item);
  bool Search(const Assignment& key, bool generic);
  // The record of the exact search for `key` made current: 1; 0 when none
  // matches (which it prints); -1 on failure.
  int FindRecord(const Assignment& key);
  int Found(const std::wstring& item);
  bool SetItems(const std::vector<Assignment>& assignments, size_t first);
  // The current record with the host's reference, given back with it.
  ovhost::HeldRecord Record();
  std::vector<std::wstring> CurrentRow();
  // The current record's memo `item` as shown, read with bGetBLOB.
  std::wstring MemoText(IGVItemDescription* item);
  std::vector<std::wstring> Header();
  bool Fail(const char* what);

  IGVDriver* driver_;
  ConnectionDescription* connection_;
  Context context_{1, 1};
  IGVDataSourceDescription* description_ = nullptr;  // the host's, one reference
  void* table_ = nullptr;                           // one host reference
  std::vector<IGVItemDescription*> items_;          // the printed items, one reference each
  int codePage_ = 0;                                // of the record's ANSI items (ItemValues.h)
};

}  // namespace ovhost::cli
