/*
 * Drives one table of the driver through raw slot calls on behalf of the command line. Open builds
 * the state the other actions share: the laid out description, the printed items, the table in its
 * context and the column forms; Close undoes it. Browse and Find place the table on a record,
 * print it with CurrentRow and read on until a test ends the loop. Add, Modify and Delete parse
 * their assignments, fill or find the current record, and only then make the one call that adds,
 * modifies or deletes. The table has a single current record, so each step acts on whatever the
 * step before it left there.
 */
#include "TableSession.h"

#include <ov/GVItemType.h>
#include <ov/GVParseDirection.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/CallSlot.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/HostVm.h>
#include <ovhost/LaidOutDescription.h>
#include <ovhost/RecordFields.h>
#include <ovhost/RecordSlots.h>
#include <ovhost/TableSlots.h>
#include <ovhost/Value.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iostream>
#include <string>

#include "HostCommandLine.h"
#include "ItemValues.h"
#include "TablePrinter.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"
#include "hostvalues/monetaire.h"
#include "runtime/HostTextServices.h"

namespace ovhost::cli {

namespace {

using namespace ovhost::slots;

// The flags of the host's reads: none (a plain browse along the item).
constexpr unsigned kReadFlags = 0;

// The ITEM=VALUE entries of `text`, split at each ';' that no backslash
// escapes; false after saying which entry has no '='. A value written NULL
// is NULL, one written \NULL the text NULL.
bool SplitAssignments(const std::wstring& text, std::vector<Assignment>* pairs) {
  pairs->clear();
  std::wstring field, raw;  // the entry without its escapes, and as written
  auto take = [&]() {
    // An empty entry is dropped without a complaint, so a trailing ';' or a doubled one does no
    // harm: "ID=5;" is one pair, and an empty text is none.
    if (raw.empty()) return true;
    // The split is at the first '=', so a value may hold others: "A=b=c" gives the item A the
    // value "b=c".
    const size_t equal = field.find(L'=');
    if (equal == std::wstring::npos) {
      std::cerr << "the entry " << Narrow(field) << " has no '=': entries are ITEM=VALUE\n";
      return false;
    }
    // No escape makes a '=': the first one of each is the same.
    const std::wstring written = raw.substr(raw.find(L'=') + 1);
    // NULL is tested on the entry as written, not on the unescaped one. The value \\NULL, with two
    // backslashes, unescapes to \NULL; tested there it would be taken for the escaped form and
    // lose its backslash. A NULL entry also keeps the text "NULL" as its value, which a generic
    // search and the messages use.
    pairs->push_back({field.substr(0, equal), written == L"\\NULL" ? L"NULL" : field.substr(equal + 1),
                      written == L"NULL"});
    field.clear();
    raw.clear();
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && (text[i + 1] == L';' || text[i + 1] == L'\\')) {
      raw += text.substr(i, 2);
      field += text[++i];
    } else if (text[i] == L';') {
      if (!take()) return false;
    } else {
      field += text[i];
      raw += text[i];
    }
  }
  // The last entry has no ';' to end it, so it is taken here.
  return take();
}

// The one ITEM=VALUE pair of `text`; false after saying that `what` takes
// one.
bool OnePair(const std::wstring& text, const char* what, Assignment* pair) {
  std::vector<Assignment> pairs;
  if (!SplitAssignments(text, &pairs)) return false;
  // Empty entries are already gone, so "ID=5;" passes, while an empty text (no pair) and "A=1;B=2"
  // (two pairs) are refused.
  if (pairs.size() != 1) {
    std::cerr << what << " takes ITEM=VALUE\n";
    return false;
  }
  *pair = pairs[0];
  return true;
}

// Three places depend on this test: SetItems refuses such an item, SetDefaults marks it undefined,
// and Add does not ask for its value.
bool AutomaticIdentifier(IGVItemDescription* item) {
  return item->eGVGetItemType() == GV_IT_IDAUTO || item->eGVGetItemType() == GV_IT_IDAUTO4;
}

// The element's integer, widened by its sign for a signed item.
int64_t SignedElement(const std::string& bytes) {
  uint64_t value = 0;
  // The element's bytes land in the low end of the 64-bit value, which relies on a little-endian
  // machine; the bytes above a shorter element stay zero.
  std::memcpy(&value, bytes.data(), bytes.size() < 8 ? bytes.size() : 8);
  const unsigned bits = static_cast<unsigned>(bytes.size() * 8);
  // When the top bit of the element is set, the bits above it are filled with ones. The single
  // byte 0xFF reads as 255 with bits = 8; 255 >> 7 is 1, so all bits from 8 up are set and the
  // result is -1. The 64-bit case is left out because it needs no widening and a shift by 64 would
  // be undefined.
  if (bits > 0 && bits < 64 && (value >> (bits - 1)) != 0) value |= ~uint64_t{0} << bits;
  return static_cast<int64_t>(value);
}

}  // namespace

bool TableSession::Opened() const { return table_ != nullptr; }

// Always answers false, so that a caller can write "call == 1 || Fail(...)" or return it directly.
bool TableSession::Fail(const char* what) {
  // The error is asked of the table once there is one, else of the driver. Fail therefore has to
  // run before Close, which resets table_ and would send the question to the wrong object.
  IGVError* error = Opened() ? CallSlot<IGVError*>(table_, kTableGetLastError, static_cast<IGVContext*>(&context_))
                             : CallSlot<IGVError*>(driver_, kDriverGetLastError);
  const std::string text =
      error != nullptr ? Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) : std::string();
  std::cerr << what << (text.empty() ? "\n" : ":\n" + text + "\n");
  return false;
}

bool TableSession::Refuse(const std::string& what) {
  std::cerr << what << "\n";
  return false;
}

// An item the server's column list did not name gets an empty form, not an error. The reference
// points into forms_, so it must not be kept across Close or Open.
const ColumnForm& TableSession::FormOf(IGVItemDescription* item) const {
  static const ColumnForm kNone;
  const auto found = forms_.find(item->pszGetName());
  return found != forms_.end() ? found->second : kNone;
}

// Builds the session in steps, each needing the one before: the driver's description, the host's
// own, the table, the printed items, the open itself, and last the column forms. A failure after
// the description is made ends in Close, so the session is either wholly open or wholly closed.
bool TableSession::Open(const std::wstring& name) {
  Close();
  // The program's own values that hold bytes (a binary searched for or
  // written to a memo) take them from the host's string allocator, as the
  // driver's values do.
  if (CInformationModule::ms_piStrMemAlloc == nullptr)
    CInformationModule::ms_piStrMemAlloc = StringAllocator();
  auto* server = CallSlot<IGVDataSourceDescription*>(driver_, kDriverGetTableDesc, name.c_str(),
                                                     static_cast<IGVConnectionDescription*>(connection_));
  if (server == nullptr) return Fail("the table's description failed");
  description_ = LaidOutDescription(server);
  // The host works on its own description from here on; the driver's reference is given back at
  // once.
  server->nExternalRelease();
  table_ = CallSlot<void*>(driver_, kDriverGetTable, static_cast<IGVConnectionDescription*>(connection_),
                           description_);
  if (table_ == nullptr) {
    Fail("the driver gave no table");
    Close();
    return false;
  }
  for (int i = 0; i < description_->nGetNumItems(); ++i) {
    IGVItemDescription* item = description_->piGVGetItem(i);
    if (item == nullptr) continue;
    // A composite key is not a column to print, so its reference goes back here. The others keep
    // theirs in items_ until Close, and the order of items_ is the order of the printed columns.
    if (item->bIsComposedKey()) {
      item->nExternalRelease();
    } else {
      items_.push_back(item);
    }
  }
  // The table exists before it is opened, so from here a failure is reported from the table's own
  // error.
  if (CallSlot<int>(table_, kTableOuvre, static_cast<IGVContext*>(&context_), 0, L"") != 1) {
    Fail("the open failed");
    Close();
    return false;
  }
  codePage_ = HostCodePage();
  name_ = name;
  // The query prints its own reason when it fails, so nothing is added here.
  if (!server_.columnForms(name, &forms_)) {
    Close();
    return false;
  }
  std::cout << "(opened, " << items_.size() << " items)\n";
  return true;
}

// Can be called at any point, also twice or after an Open that stopped halfway: each pointer is
// tested and then reset, and the lists are emptied.
void TableSession::Close() {
  if (table_ != nullptr) {
    // A table whose open failed exists without being open; it is only released, not closed.
    if (CallSlot<int>(table_, kTableIsOpened, static_cast<IGVContext*>(&context_)) == 1)
      CallSlot<int>(table_, kTableFerme, static_cast<IGVContext*>(&context_));
    CallSlot<int>(table_, kTableExternalRelease);
    table_ = nullptr;
  }
  for (IGVItemDescription* item : items_) item->nExternalRelease();
  items_.clear();
  forms_.clear();
  if (description_ != nullptr) description_->nExternalRelease();
  description_ = nullptr;
}

unsigned long TableSession::ServerConnectionId() {
  // The diagnosis is not available; the report of its refusal carries the
  // details of the connection the host's description names.
  ovhost::Value report;
  CallSlot<int>(driver_, kDriverDiagnose, &report, static_cast<IGVConnectionDescription*>(connection_),
                L"ovhost-sql", 0u);
  IGVError* error = CallSlot<IGVError*>(driver_, kDriverGetLastError);
  const wchar_t* dump = error != nullptr ? CallSlot<const wchar_t*>(error, kErrorGetError) : nullptr;
  if (dump == nullptr) return 0;
  static const wchar_t kLabel[] = L"Server connection id : ";
  // The number is taken from the report's text: a report holding "Server connection id : 57" gives
  // 57. Without an error text or without the label the answer is 0, as it is when no digits follow
  // the label.
  const wchar_t* at = std::wcsstr(dump, kLabel);
  if (at == nullptr) return 0;
  return std::wcstoul(at + std::wcslen(kLabel), nullptr, 10);
}

// Moves the table along the item; the direction is one of the GV_PARSE_ values, which tell a start
// at either end from a step. Success says nothing about a record being there: callers ask Outside
// next.
bool TableSession::Read(const std::wstring& item, int direction) {
  int granted = 0;
  return CallSlot<int>(table_, kTableLitxxx, static_cast<IGVContext*>(&context_), item.c_str(), direction, 1, 0,
                       &granted, kReadFlags) == 1 ||
         Fail("the read failed");
}

// Three answers: 0 while a record is current, another value past either end, and -1 when the test
// itself failed and has been reported. Loops go on only at 0 and check for a negative value
// afterwards.
int TableSession::Outside(const std::wstring& item) {
  int outside = 1;
  if (CallSlot<int>(table_, kTableEnDehors, static_cast<IGVContext*>(&context_), item.c_str(), &outside) != 1) {
    Fail("the end-of-file test failed");
    return -1;
  }
  return outside;
}

// Tells whether the current record still matches the last search: 1 for a match, 0 for none, -1
// after a reported failure.
int TableSession::Found(const std::wstring& item) {
  int found = 0;
  if (CallSlot<int>(table_, kTableEvalZTrouve, static_cast<IGVContext*>(&context_), item.c_str(), &found,
                    static_cast<int*>(nullptr)) != 1) {
    Fail("the found test failed");
    return -1;
  }
  return found;
}

HeldRecord TableSession::Record() {
  void* record = nullptr;
  if (CallSlot<int>(table_, kTableGetRecord, static_cast<IGVContext*>(&context_), &record) != 1) {
    Fail("the record failed");
    return nullptr;
  }
  return HeldRecord(record);
}

std::vector<std::wstring> TableSession::Header() {
  std::vector<std::wstring> header;
  for (IGVItemDescription* item : items_) header.push_back(item->pszGetName());
  return header;
}

// Finds the memo by comparing pointers, so the item must come from this same description. Each
// memo looked at returns with a reference, which is given back whether it matched or not.
int TableSession::MemoNumber(IGVItemDescription* item) {
  int memo = -1;
  for (int i = 0; i < description_->nGetNumMemos() && memo < 0; ++i) {
    IGVItemDescription* found = description_->piGVGetMemo(i);
    if (found == item) memo = i;
    if (found != nullptr) found->nExternalRelease();
  }
  return memo;
}

// Reads through the table and not through the record, so it shows the memo of whichever record is
// current. A memo that cannot be read shows as "?", which leaves the rest of the row printable.
std::wstring TableSession::MemoText(IGVItemDescription* item) {
  const int memo = MemoNumber(item);
  ovhost::Value value;
  if (memo < 0 || CallSlot<int>(table_, kTableGetBLOB, static_cast<IGVContext*>(&context_),
                                static_cast<unsigned>(memo), static_cast<void*>(&value)) != 1)
    return L"?";
  if (value.IsNull()) return L"NULL";
  if (item->bMemoBinary()) return Hexadecimal(value.Bytes());
  // A memo of a single-byte character set comes in the host's code page.
  if (value.IsAnsiText()) return Escaped(FromCodePage(value.Bytes(), codePage_));
  return Escaped(value.Text());
}

// Gives one cell for each entry of items_, in the order Header uses. When the record cannot be
// had, every cell is "?" so that the row keeps its width.
std::vector<std::wstring> TableSession::CurrentRow() {
  std::vector<std::wstring> row;
  const HeldRecord held = Record();
  void* record = held.get();
  for (IGVItemDescription* item : items_) {
    if (record == nullptr) {
      // The NULL test comes before the memo test, so a NULL memo is not read at all.
      row.push_back(L"?");
    } else if (CallSlot<int>(record, kRecordItemDefined, item, 0) == 0) {
      row.push_back(L"NULL");
    } else if (item->bMemo()) {
      row.push_back(MemoText(item));
    } else {
      // The buffer has exactly the item's size, since the slot is given no length to stop at.
      std::string bytes(static_cast<size_t>(item->nGetItemSize()), '\0');
      CallSlot<void>(record, kRecordGetItemBytes, static_cast<void*>(bytes.data()), item, 0);
      row.push_back(ItemText(item, bytes, codePage_, FormOf(item)));
    }
  }
  return row;
}

bool TableSession::Browse(const std::wstring& item) {
  if (!Opened()) return Refuse("no table is open");
  // Looked up only to refuse an unknown name before anything is read; the reference is not needed
  // further.
  IGVItemDescription* described = description_->piGVGetItem(item.c_str());
  if (described == nullptr) return Refuse("the table has no item " + Narrow(item));
  described->nExternalRelease();
  const struct {
    const char* title;
    int start, step;
  } passes[] = {{"first to last", GV_PARSE_FIRST, GV_PARSE_NEXT}, {"last to first", GV_PARSE_LAST, GV_PARSE_PREVIOUS}};
  for (const auto& pass : passes) {
    std::cout << "(" << pass.title << ")\n";
    TablePrinter printer(Header());
    bool ok = Read(item, pass.start);
    int outside = 0;
    // Outside is asked after each read and before the row is taken, so an empty table prints its
    // header and "(0 rows)". Either a failed read or a negative answer from Outside ends the loop
    // as a failure, and the second pass is then not started.
    while (ok && (outside = Outside(item)) == 0) {
      printer.Add(CurrentRow());
      ok = Read(item, pass.step);
    }
    // A browse that fails before its first record prints no table.
    const bool failed = !ok || outside < 0;
    if (!failed || printer.Rows() > 0) printer.Finish();
    if (failed) return false;
  }
  return true;
}

// Places the table on the first match of the key. The caller must have checked that a table is
// open, and must ask Found afterwards, because a search that matches nothing still succeeds.
bool TableSession::Search(const Assignment& key, bool generic) {
  IGVItemDescription* item = description_->piGVGetItem(key.name.c_str());
  if (item == nullptr) return Refuse("the table has no item " + Narrow(key.name));
  const int type = item->eGVGetItemType();
  // The value in the item's own form, read as a write takes it; a generic
  // search takes the start of a text (of bytes, for a binary item).
  const bool binary = type == GV_IT_BINAIRE || type == GV_IT_MEMOBINAIRE;
  std::string bytes, reason;
  // A NULL sought is the host's value of the item's type, marked NULL: the
  // driver finds the NULL rows where the item's order puts them (last on a
  // key its index sorts descending).
  const bool null = key.null && !generic;
  // A NULL needs no conversion: zero bytes of the item's size stand in, so that the switch below
  // can build a value of the right type. For a 4-byte integer that is 0, flagged NULL at the end.
  if (null) bytes.assign(static_cast<size_t>(item->nGetItemSize() > 0 ? item->nGetItemSize() : 0), '\0');
  // Texts and the start given to a generic search skip the conversion, since "12" need not be a
  // whole value of the item. Other values go through ItemBytes, even a decimal that is sent as its
  // text, so that one the item cannot take is refused here with its reason.
  const bool read =
      null || ((generic || item->bMemoText() || type == GV_IT_TEXTE || type == GV_IT_UNICODE) && !binary)
          ? true
          : ItemBytes(item, key.value, codePage_, FormOf(item), &bytes, &reason);
  item->nExternalRelease();
  if (!read) return Refuse(reason);
  CAny value;
  // A generic search on anything but a binary goes as text, whatever the item's type. As a result
  // A=NULL in a generic search looks for values starting with the letters NULL.
  switch (generic && !binary ? GV_IT_TEXTE : type) {
    case GV_IT_I1:
    case GV_IT_I2:
    case GV_IT_I4:
    case GV_IT_I8:
    case GV_IT_IDAUTO:
    case GV_IT_IDAUTO4:
      // Signed items of each size are sent as one 64-bit value, so the sign has to be widened
      // first.
      value.SetI8(SignedElement(bytes));
      break;
    case GV_IT_UI1:
    case GV_IT_UI2:
    case GV_IT_UI4:
    case GV_IT_UI8: {
      // Starts at zero so that a shorter element is widened without a sign: the two bytes FF FF
      // give 65535.
      uint64_t number = 0;
      std::memcpy(&number, bytes.data(), bytes.size() < 8 ? bytes.size() : 8);
      value.SetUI8(number);
      break;
    }
    case GV_IT_R4: {
      float real = 0;
      std::memcpy(&real, bytes.data(), sizeof real);
      value.SetR4(real);
      break;
    }
    case GV_IT_R8: {
      double real = 0;
      std::memcpy(&real, bytes.data(), sizeof real);
      value.SetR8(real);
      break;
    }
    case GV_IT_MONETAIRE: {
      CMoney money{};
      std::memcpy(&money, bytes.data(), sizeof money);
      value.SetCY(money);
      break;
    }
    case GV_IT_DATETIME: {
      CDateTime dateTime{};
      std::memcpy(static_cast<CDateTimeBase*>(&dateTime), bytes.data(), 8);
      value.SetDATETIME(dateTime);
      break;
    }
    case GV_IT_TIMELENGHT: {
      CDureeBase duration{};
      std::memcpy(&duration.m_llDuree, bytes.data(), 8);
      value.SetDUREE(&duration);
      break;
    }
    case GV_IT_BINAIRE:
    case GV_IT_MEMOBINAIRE:
      value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      break;
    default: {
      // A date goes as the host's date text (YYYYMMDD, a YEAR's YYYY0000),
      // a decimal as its text, a text as it is, as a wide text the value
      // owns.
      const std::wstring text =
          type == GV_IT_DATE8 && !generic ? std::wstring(bytes.begin(), bytes.end()) : key.value;
      value.__SetType(KSTYPE_PSTRW, 0);
      value.m_clIntern.SetValue(text.c_str());
      break;
    }
  }
  // The flag is added to the type the switch has set, so the driver still sees which type of NULL
  // is sought.
  if (null) value.m_clIntern.m_wType |= KSTYPE_FLAG_NULL;
  int granted = 0;
  // Read the first match, forward.
  return CallSlot<int>(table_, kTableRecherche, static_cast<IGVContext*>(&context_), key.name.c_str(),
                       static_cast<const CAny*>(&value), generic ? 1 : 0, 1, 0, &granted, 1, 0u) == 1 ||
         Fail("the search failed");
}

// Stricter than Find: no match is a failure here, so that Modify and Delete cannot go on to act on
// a record that was not asked for. When Found answers -1 it has already printed why.
bool TableSession::FindRecord(const Assignment& key) {
  if (!Search(key, false)) return false;
  const int found = Found(key.name);
  if (found == 0) std::cerr << "no record has " << Narrow(key.name) << "=" << Narrow(key.value) << "\n";
  return found == 1;
}

bool TableSession::Find(const std::wstring& assignment, bool generic) {
  if (!Opened()) return Refuse("no table is open");
  Assignment key;
  if (!OnePair(assignment, "a search", &key)) return false;
  if (!Search(key, generic)) return false;
  TablePrinter printer(Header());
  bool ok = true;
  int outside = 0, found = 0;
  // Outside comes first, so Found is not asked once the end is passed. For a search matching two
  // records, the third turn meets a record with found = 0, or the end, and stops; both are a
  // normal finish.
  while ((outside = Outside(key.name)) == 0 && (found = Found(key.name)) == 1) {
    printer.Add(CurrentRow());
    if (!(ok = Read(key.name, GV_PARSE_NEXT))) break;
  }
  // The table is printed even with no match, as a header and "(0 rows)", and that counts as
  // success.
  printer.Finish();
  return ok && outside >= 0 && found >= 0;
}

// Works in two passes over the assignments from `first` on: the first converts and checks them
// all, the second writes them. Modify passes 1 to leave out its key, Add passes 0.
bool TableSession::SetItems(const std::vector<Assignment>& assignments, size_t first) {
  const HeldRecord held = Record();
  void* record = held.get();
  if (record == nullptr) return false;
  // Every value is read first: a value an item cannot take leaves the
  // record as it was.
  struct Write {
    IGVItemDescription* item;
    bool null;
    std::string bytes;  // the element, or a binary memo's bytes
    int memo;           // the memo's number; -1 for an item of the record
  };
  std::vector<Write> writes;
  bool ok = true;
  for (size_t i = first; i < assignments.size() && ok; ++i) {
    const std::wstring& name = assignments[i].name;
    const std::wstring& text = assignments[i].value;
    Write write{description_->piGVGetItem(name.c_str()), assignments[i].null, {}, -1};
    std::string reason;
    // An item named twice would take one of its values silently.
    bool again = false;
    // Each lookup of one item gives the same pointer, so comparing pointers finds a repeated name.
    for (const Write& earlier : writes) again = again || earlier.item == write.item;
    if (write.item == nullptr) {
      reason = "the table has no item " + Narrow(name);
    } else if (again) {
      reason = Narrow(name) + " is named twice: give each item once";
    } else if (AutomaticIdentifier(write.item)) {
      reason = Narrow(name) + " is the table's automatic identifier: the server gives its value";
    } else if (write.item->bMemo()) {
      write.memo = MemoNumber(write.item);
      if (write.memo < 0)
        reason = "the memo " + Narrow(name) + " cannot be written";
      else if (!write.null && write.item->bMemoBinary())
        ItemBytes(write.item, text, codePage_, FormOf(write.item), &write.bytes, &reason);
    } else if (!write.null) {
      ItemBytes(write.item, text, codePage_, FormOf(write.item), &write.bytes, &reason);
    }
    // The reason decides, for a refused name and a failed conversion alike: any text in it stops
    // the loop and turns the second pass into a release only.
    if (!reason.empty()) {
      std::cerr << reason << "\n";
      ok = false;
    }
    // Also kept when refused, so that the second pass gives its reference back. An unknown item is
    // not kept, but then ok is false; whenever values are written, writes[i] belongs to
    // assignments[first + i].
    if (write.item != nullptr) writes.push_back(std::move(write));
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    const Write& write = writes[i];
    // After a failure nothing more is written, but the loop runs on to release the remaining
    // items.
    if (!ok) {
    } else if (write.memo >= 0 && !write.null) {
      // A memo's value goes through the table: its text, or its bytes.
      const std::wstring& text = assignments[first + i].value;
      CAny value;
      if (write.item->bMemoBinary()) {
        value.SetBIN(write.bytes.data(), static_cast<int>(write.bytes.size()));
      } else {
        value.__SetType(KSTYPE_PSTRW, 0);
        value.m_clIntern.SetValue(text.c_str());
      }
      ok = CallSlot<int>(table_, kTableSetBLOB, static_cast<IGVContext*>(&context_),
                         static_cast<unsigned>(write.memo), static_cast<const CAny*>(&value)) == 1 ||
           Fail("the memo's write failed");
    } else if (write.null) {
      CallSlot<void>(record, kRecordSetItemDefined, write.item, false, -1);
    } else {
      CallSlot<void>(record, kRecordSetItemBytes, write.item, static_cast<const void*>(write.bytes.data()),
                     static_cast<uint32_t>(write.bytes.size()), 0);
    }
    write.item->nExternalRelease();
  }
  return ok;
}

// Goes through the printed items and gives each a value or marks it undefined, so that nothing of
// a record read earlier stays in the one being added.
bool TableSession::SetDefaults() {
  const HeldRecord record = Record();
  if (record == nullptr) return false;
  for (IGVItemDescription* item : items_) {
    if (AutomaticIdentifier(item)) {
      CallSlot<void>(record.get(), kRecordSetItemDefined, item, false, -1);
      continue;
    }
    // A value, or an expression (whose value the description leaves
    // empty).
    const CAny* fallback = item->pclGetDefaultValue(0);
    const bool valued = fallback != nullptr && !fallback->bIsNull();
    const ColumnForm& form = FormOf(item);
    const wchar_t* expression = nullptr;
    std::wstring computed;
    bool null = false;
    std::string bytes, reason;
    // Declared outside the branches because fallback may point to it until the set calls at the
    // end of the turn.
    CAny value;
    // The value the server gives: an expression's now; a binary's bytes
    // (which the column list shows as text); a NOT NULL ENUM's first member.
    bool server = true;
    // The order matters: an expression is evaluated first, since its described value is empty and
    // would otherwise pass for no default.
    if (item->vbGetDefaultExpression(0, &expression, nullptr) != 0 && expression != nullptr) {
      if (!server_.evaluate(expression, &computed, &null)) return false;
    } else if (valued && (item->bMemoBinary() || item->eGVGetItemType() == GV_IT_BINAIRE)) {
      if (!server_.columnDefault(name_, item->pszGetName(), &computed, &null)) return false;
    } else if (!valued && form.required && !form.firstMember.empty()) {
      computed = form.firstMember;
    } else {
      server = false;
    }
    if (!server) {
    } else if (null) {
      // A default that the server gives as NULL ends like no default at all: the item is marked
      // undefined below.
      fallback = nullptr;
    } else if (item->bMemo() && !item->bMemoBinary()) {
      value.__SetType(KSTYPE_PSTRW, 0);
      value.m_clIntern.SetValue(computed.c_str());
      fallback = &value;
    } else if (!ItemBytes(item, computed, codePage_, form, &bytes, &reason)) {
      return Refuse("the default of " + Narrow(item->pszGetName()) + ": " + reason);
    } else if (item->bMemo()) {
      value.SetBIN(bytes.data(), static_cast<int>(bytes.size()));
      fallback = &value;
    } else {
      // Plain items take the server's value as raw bytes in the item's own form, and are then
      // done; only memos and the description's own defaults go on to the calls below.
      CallSlot<void>(record.get(), kRecordSetItemBytes, item, static_cast<const void*>(bytes.data()),
                     static_cast<uint32_t>(bytes.size()), 0);
      continue;
    }
    // Tested again and not taken from `valued`, since fallback may have changed since then.
    const bool given = fallback != nullptr && !fallback->bIsNull();
    bool set = false;
    if (given && item->bMemo()) {
      set = CallSlot<int>(table_, kTableSetBLOB, static_cast<IGVContext*>(&context_),
                          static_cast<unsigned>(MemoNumber(item)), fallback) == 1;
    } else if (given) {
      set = CallSlot<int>(record.get(), kRecordSetItemValue, item, fallback, 0,
                          static_cast<void*>(nullptr)) == 1;
    }
    if (!set) CallSlot<void>(record.get(), kRecordSetItemDefined, item, false, -1);
  }
  return true;
}

// Checks the whole request for missing columns before touching the record, then lays down the
// defaults, then the named values over them. The last two cannot be swapped, or the defaults would
// overwrite what was given.
bool TableSession::Add(const std::wstring& text) {
  if (!Opened()) return Refuse("no table is open");
  std::vector<Assignment> assignments;
  if (!SplitAssignments(text, &assignments)) return false;
  // A NOT NULL column without a default that the add leaves out: the
  // server would refuse the record for it.
  for (IGVItemDescription* item : items_) {
    const ColumnForm& form = FormOf(item);
    // Skips the columns that can be left out: those not required, an ENUM whose first member
    // SetDefaults will use, and the automatic identifier.
    if (!form.required || !form.firstMember.empty() || AutomaticIdentifier(item)) continue;
    bool named = false;
    for (const Assignment& assignment : assignments) {
      // An unknown name matches no item here and is passed over; SetItems refuses it later with
      // its own message.
      IGVItemDescription* found = description_->piGVGetItem(assignment.name.c_str());
      named = named || found == item;
      if (found != nullptr) found->nExternalRelease();
    }
    if (!named)
      return Refuse("the add leaves out " + Narrow(item->pszGetName()) +
                    ", which is NOT NULL and has no default: give its value");
  }
  if (!SetDefaults() || !SetItems(assignments, 0)) return false;
  if (CallSlot<int>(table_, kTableAjoute, static_cast<IGVContext*>(&context_), 0u, 0) != 1) return Fail("the add failed");
  std::cout << "(added)\n";
  return true;
}

// The first pair only finds the record. To change the key itself, name it again: "CODE=A1;CODE=B2"
// finds A1 and sets B2, because the test for repeated names starts after the first pair.
bool TableSession::Modify(const std::wstring& text) {
  if (!Opened()) return Refuse("no table is open");
  std::vector<Assignment> pairs;
  if (!SplitAssignments(text, &pairs)) return false;
  if (pairs.size() < 2) return Refuse("a modification takes KEY=VALUE;ITEM=VALUE...");
  // The record must be found before its items are set, since SetItems writes to the current one.
  if (!FindRecord(pairs[0]) || !SetItems(pairs, 1)) return false;
  if (CallSlot<int>(table_, kTableModifie, static_cast<IGVContext*>(&context_), 0L, 0u, 0) != 1)
    return Fail("the modification failed");
  std::cout << "(modified)\n";
  return true;
}

bool TableSession::Delete(const std::wstring& assignment) {
  if (!Opened()) return Refuse("no table is open");
  Assignment key;
  if (!OnePair(assignment, "a delete", &key)) return false;
  // The delete call names no record: it takes the current one, so it may only follow a search that
  // found its key.
  if (!FindRecord(key)) return false;
  if (CallSlot<int>(table_, kTableSupprime, static_cast<IGVContext*>(&context_), 0L, 0) != 1)
    return Fail("the delete failed");
  std::cout << "(deleted)\n";
  return true;
}

}  // namespace ovhost::cli
