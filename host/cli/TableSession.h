// A table the command-line host works on the way the host does: the
// driver's description of the table laid out by the host
// (LaidOutDescription), the host's table from the driver (piGetTable),
// opened in one host context, and then read, searched and written by raw
// IGVTable slot. Records are read and written through the record the table
// hands out (bGetRecord; the host's reference given back after use), by raw
// slot, in the host's layout, each item's value shown and taken as
// ItemValues.h says, with what the server's column list adds to the item
// (ColumnForms); memos are read with bGetBLOB and written with bSetBLOB.
// The values of an add or a modification are all read before the record is
// written: one that an item cannot take whole is refused with its reason,
// and nothing is written. An automatic identifier is the server's to give:
// an add or a modification that names it is refused.
//
// Assignments are ITEM=VALUE entries separated by ';'; in a value `\;`
// stands for a ';' and `\\` for a backslash (any other backslash is
// itself); NULL sets an item NULL, and finds the records whose item is NULL,
// and `\NULL` is the text NULL. An empty value is the empty text, except in a
// text memo (TEXT, ENUM, SET) of a column that takes NULL: there it is NULL,
// in an add and a modification alike, as the driver writes an empty memo of
// such a column on an add.
//
// A modification or a delete whose key no record holds fails, saying so.
//
// Each operation prints what it met as an aligned table of the table's
// items (composite keys left out), NULL as NULL, row by row as it meets
// them: a browse or a search prints every record, in memory bounded as the
// driver's browse is. A failure prints the driver's error text and answers
// false.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ovhost/ConnectionDescription.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>

#include "ItemValues.h"

class IGVDataSourceDescription;
class IGVDriver;
class IGVItemDescription;

namespace ovhost::cli {

// What the table actions ask the server beside the table: the column forms
// of a table's columns by name, from the server's column list; and the
// value of a default expression, in the form the table actions take. Each is
// false after printing why it failed.
struct ServerQueries {
  std::function<bool(const std::wstring& table, std::map<std::wstring, ColumnForm>* forms)> columnForms;
  std::function<bool(const std::wstring& expression, std::wstring* value, bool* null)> evaluate;
  // The default of a column as the server holds it (a binary's bytes whole,
  // where the column list shows them as text).
  std::function<bool(const std::wstring& table, const std::wstring& column, std::wstring* value, bool* null)>
      columnDefault;
};

// An ITEM=VALUE entry of an action.
struct Assignment {
  std::wstring name, value;
  bool null = false;  // the value was NULL
};

class TableSession {
 public:
  TableSession(IGVDriver* driver, ConnectionDescription* connection, ServerQueries server)
      : driver_(driver), connection_(connection), server_(std::move(server)) {}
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
  // "ITEM=VALUE;...": a new record with those items, the others at their
  // column's default (NULL without one; where the default is an expression,
  // such as CURRENT_TIMESTAMP, the value the server gives it now; a binary's
  // as the server holds it); a NOT NULL ENUM without a default at its first
  // member, as the server gives it. An add that leaves out another NOT NULL
  // column without a default is refused, naming it.
  bool Add(const std::wstring& assignments);
  // "KEY=VALUE;ITEM=VALUE;...": the record found by the exact search of
  // the first pair, with the other items changed.
  bool Modify(const std::wstring& assignments);
  // "KEY=VALUE": the record found by the exact search, deleted.
  bool Delete(const std::wstring& assignment);
  void Close();
  // The server's number of the session the table's statements run on (its
  // connection's details in the driver's diagnosis report); 0 while the
  // driver has none open or does not tell it.
  unsigned long ServerConnectionId();

 private:
  bool Opened() const;
  bool Read(const std::wstring& item, int direction);
  int Outside(const std::wstring& item);
  bool Search(const Assignment& key, bool generic);
  // The record of the exact search for `key` made current; false after
  // printing why not (no record matches, or the search failed).
  bool FindRecord(const Assignment& key);
  int Found(const std::wstring& item);
  bool SetItems(const std::vector<Assignment>& assignments, size_t first);
  // The item's place among the description's memos; -1 when it is none.
  int MemoNumber(IGVItemDescription* item);
  const ColumnForm& FormOf(IGVItemDescription* item) const;
  // Sets each item of the current record to its column's default.
  bool SetDefaults();
  // The current record with the host's reference, given back with it.
  ovhost::HeldRecord Record();
  std::vector<std::wstring> CurrentRow();
  // The current record's memo `item` as shown, read with bGetBLOB.
  std::wstring MemoText(IGVItemDescription* item);
  std::vector<std::wstring> Header();
  bool Fail(const char* what);
  // Prints `what` alone: a fault of the command line, no driver error.
  static bool Refuse(const std::string& what);

  IGVDriver* driver_;
  ConnectionDescription* connection_;
  Context context_{1, 1};
  IGVDataSourceDescription* description_ = nullptr;  // the host's, one reference
  void* table_ = nullptr;                           // one host reference
  std::vector<IGVItemDescription*> items_;          // the printed items, one reference each
  int codePage_ = 0;                                // of the record's ANSI items (ItemValues.h)
  ServerQueries server_;
  std::map<std::wstring, ColumnForm> forms_;        // by item name, of the open table
  std::wstring name_;                               // of the open table, as given
};

}  // namespace ovhost::cli
