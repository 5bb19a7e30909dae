#include "TableSession.h"

#include <ov/GVItemType.h>
#include <ov/GVParseDirection.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ovhost/CallSlot.h>
#include <ovhost/DriverSQLSlots.h>
#include <ovhost/LaidOutDescription.h>
#include <ovhost/RecordFields.h>
#include <ovhost/RecordSlots.h>
#include <ovhost/TableSlots.h>
#include <ovhost/Value.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "HostCommandLine.h"
#include "ItemValues.h"
#include "TablePrinter.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "hostvalues/datetime.h"

namespace ovhost::cli {

namespace {

using namespace ovhost::slots;

// Browses read at most this many records (a browse that never ends is a
// fault to show, not to wait for).
constexpr size_t kMostRecords = 10000;

// The flags of the host's reads: none (a plain browse along the item).
constexpr unsigned kReadFlags = 0;

std::vector<std::pair<std::wstring, std::wstring>> SplitAssignments(const std::wstring& text) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring field = text.substr(start, end - start);
    const size_t equal = field.find(L'=');
    if (!field.empty()) {
      pairs.emplace_back(field.substr(0, equal), equal == std::wstring::npos ? L"" : field.substr(equal + 1));
    }
    start = end + 1;
  }
  return pairs;
}

// The one ITEM=VALUE pair of `text`; false after saying that `what` takes
// one.
bool OnePair(const std::wstring& text, const char* what, std::pair<std::wstring, std::wstring>* pair) {
  const auto pairs = SplitAssignments(text);
  if (pairs.size() != 1) {
    std::cerr << what << " takes ITEM=VALUE\n";
    return false;
  }
  *pair = pairs[0];
  return true;
}

}  // namespace

bool TableSession::Opened() const { return table_ != nullptr; }

bool TableSession::Fail(const char* what) {
  IGVError* error = Opened() ? CallSlot<IGVError*>(table_, kTableGetLastError, static_cast<IGVContext*>(&context_))
                             : CallSlot<IGVError*>(driver_, kDriverGetLastError);
  std::cerr << what << ":\n"
            << (error != nullptr ? Narrow(CallSlot<const wchar_t*>(error, kErrorGetError)) : std::string()) << "\n";
  return false;
}

bool TableSession::Open(const std::wstring& name) {
  Close();
  auto* server = CallSlot<IGVDataSourceDescription*>(driver_, kDriverGetTableDesc, name.c_str(),
                                                     static_cast<IGVConnectionDescription*>(connection_));
  if (server == nullptr) return Fail("the table's description failed");
  description_ = LaidOutDescription(server);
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
    if (item->bIsComposedKey()) {
      item->nExternalRelease();
    } else {
      items_.push_back(item);
    }
  }
  if (CallSlot<int>(table_, kTableOuvre, static_cast<IGVContext*>(&context_), 0, L"") != 1) {
    Fail("the open failed");
    Close();
    return false;
  }
  codePage_ = HostCodePage();
  std::cout << "(opened, " << items_.size() << " items)\n";
  return true;
}

void TableSession::Close() {
  if (table_ != nullptr) {
    if (CallSlot<int>(table_, kTableIsOpened, static_cast<IGVContext*>(&context_)) == 1)
      CallSlot<int>(table_, kTableFerme, static_cast<IGVContext*>(&context_));
    CallSlot<int>(table_, kTableExternalRelease);
    table_ = nullptr;
  }
  for (IGVItemDescription* item : items_) item->nExternalRelease();
  items_.clear();
  if (description_ != nullptr) description_->nExternalRelease();
  description_ = nullptr;
}

bool TableSession::Read(const std::wstring& item, int direction) {
  int granted = 0;
  return CallSlot<int>(table_, kTableLitxxx, static_cast<IGVContext*>(&context_), item.c_str(), direction, 1, 0,
                       &granted, kReadFlags) == 1 ||
         Fail("the read failed");
}

int TableSession::Outside(const std::wstring& item) {
  int outside = 1;
  if (CallSlot<int>(table_, kTableEnDehors, static_cast<IGVContext*>(&context_), item.c_str(), &outside) != 1) {
    Fail("the end-of-file test failed");
    return -1;
  }
  return outside;
}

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

std::wstring TableSession::MemoText(IGVItemDescription* item) {
  // The memo's number: its place among the description's memos.
  int memo = -1;
  for (int i = 0; i < description_->nGetNumMemos() && memo < 0; ++i) {
    IGVItemDescription* found = description_->piGVGetMemo(i);
    if (found == item) memo = i;
    if (found != nullptr) found->nExternalRelease();
  }
  ovhost::Value value;
  if (memo < 0 || CallSlot<int>(table_, kTableGetBLOB, static_cast<IGVContext*>(&context_),
                                static_cast<unsigned>(memo), static_cast<void*>(&value)) != 1)
    return L"?";
  if (value.IsNull()) return L"NULL";
  if (item->bMemoBinary()) return Hexadecimal(value.Bytes());
  return Escaped(value.Text());
}

std::vector<std::wstring> TableSession::CurrentRow() {
  std::vector<std::wstring> row;
  const HeldRecord held = Record();
  void* record = held.get();
  for (IGVItemDescription* item : items_) {
    if (record == nullptr) {
      row.push_back(L"?");
    } else if (CallSlot<int>(record, kRecordItemDefined, item, 0) == 0) {
      row.push_back(L"NULL");
    } else if (item->bMemo()) {
      row.push_back(MemoText(item));
    } else {
      std::string bytes(static_cast<size_t>(item->nGetItemSize()), '\0');
      CallSlot<void>(record, kRecordGetItemBytes, static_cast<void*>(bytes.data()), item, 0);
      row.push_back(ItemText(item, bytes, codePage_));
    }
  }
  return row;
}

bool TableSession::Browse(const std::wstring& item) {
  if (!Opened()) return Fail("no table is open");
  const struct {
    const char* title;
    int start, step;
  } passes[] = {{"first to last", GV_PARSE_FIRST, GV_PARSE_NEXT}, {"last to first", GV_PARSE_LAST, GV_PARSE_PREVIOUS}};
  for (const auto& pass : passes) {
    std::cout << "(" << pass.title << ")\n";
    TablePrinter printer(Header());
    bool ok = Read(item, pass.start);
    size_t met = 0;
    int outside = 0;
    while (ok && (outside = Outside(item)) == 0 && met++ < kMostRecords) {
      printer.Add(CurrentRow());
      ok = Read(item, pass.step);
    }
    printer.Finish();
    if (!ok || outside < 0) return false;
  }
  return true;
}

bool TableSession::Search(const Assignment& key, bool generic) {
  IGVItemDescription* item = description_->piGVGetItem(key.first.c_str());
  if (item == nullptr) {
    std::cerr << "the table has no item " << Narrow(key.first) << "\n";
    return false;
  }
  CAny value;
  const int type = item->eGVGetItemType();
  DateTimeFields date;
  const bool dated = !generic && (type == GV_IT_DATE8 || type == GV_IT_DATETIME);
  if (dated && !ReadIsoDateTime(key.second, type == GV_IT_DATETIME, &date)) {
    item->nExternalRelease();
    std::cerr << Narrow(key.second) << " is no value of " << Narrow(key.first) << "\n";
    return false;
  }
  std::wstring text = key.second;
  if (dated && type == GV_IT_DATETIME) {
    CDateTime dateTime{};
    dateTime.m_byJour = static_cast<uint8_t>(date.day);
    dateTime.m_byMois = static_cast<uint8_t>(date.month);
    dateTime.m_wAnnee = static_cast<uint16_t>(date.year);
    dateTime.m_nMilliJour = date.milliseconds;
    value.SetDATETIME(dateTime);
  } else if (item->bNumerical() && !generic) {
    size_t used = 0;
    int64_t number = 0;
    try {
      number = std::stoll(key.second, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != key.second.size()) {
      item->nExternalRelease();
      std::cerr << Narrow(key.second) << " is no number\n";
      return false;
    }
    value.SetI8(number);
  } else {
    // A date goes as the host's date text, YYYYMMDD.
    if (dated) text = key.second.substr(0, 4) + key.second.substr(5, 2) + key.second.substr(8, 2);
    // A wide text the value owns (no dynamic string: those come from the
    // VM's string allocator, which the driver is given, not this program).
    value.__SetType(KSTYPE_PSTRW, 0);
    value.m_clIntern.SetValue(text.c_str());
  }
  item->nExternalRelease();
  int granted = 0;
  // Read the first match, forward.
  return CallSlot<int>(table_, kTableRecherche, static_cast<IGVContext*>(&context_), key.first.c_str(),
                       static_cast<const CAny*>(&value), generic ? 1 : 0, 1, 0, &granted, 1, 0u) == 1 ||
         Fail("the search failed");
}

int TableSession::FindRecord(const Assignment& key) {
  if (!Search(key, false)) return -1;
  const int found = Found(key.first);
  if (found == 0) std::cout << "(not found)\n";
  return found;
}

bool TableSession::Find(const std::wstring& assignment, bool generic) {
  if (!Opened()) return Fail("no table is open");
  Assignment key;
  if (!OnePair(assignment, "a search", &key) || !Search(key, generic)) return false;
  TablePrinter printer(Header());
  size_t met = 0;
  bool ok = true;
  int outside = 0, found = 0;
  while ((outside = Outside(key.first)) == 0 && (found = Found(key.first)) == 1 && met++ < kMostRecords) {
    printer.Add(CurrentRow());
    if (!(ok = Read(key.first, GV_PARSE_NEXT))) break;
  }
  printer.Finish();
  return ok && outside >= 0 && found >= 0;
}

bool TableSession::SetItems(const std::vector<Assignment>& assignments, size_t first) {
  const HeldRecord held = Record();
  void* record = held.get();
  if (record == nullptr) return false;
  // Every value is read first: a value an item cannot take leaves the
  // record as it was.
  struct Write {
    IGVItemDescription* item;
    bool null;
    std::string bytes;
  };
  std::vector<Write> writes;
  bool ok = true;
  for (size_t i = first; i < assignments.size() && ok; ++i) {
    const auto& [name, text] = assignments[i];
    Write write{description_->piGVGetItem(name.c_str()), text == L"NULL", {}};
    std::string reason;
    if (write.item == nullptr) {
      std::cerr << "the table has no item " << Narrow(name) << "\n";
      ok = false;
    } else if (!write.null && !ItemBytes(write.item, text, codePage_, &write.bytes, &reason)) {
      std::cerr << reason << "\n";
      ok = false;
    }
    if (write.item != nullptr) writes.push_back(std::move(write));
  }
  for (const Write& write : writes) {
    if (ok && write.null) {
      CallSlot<void>(record, kRecordSetItemDefined, write.item, false, -1);
    } else if (ok) {
      CallSlot<void>(record, kRecordSetItemBytes, write.item, static_cast<const void*>(write.bytes.data()),
                     static_cast<uint32_t>(write.bytes.size()), 0);
    }
    write.item->nExternalRelease();
  }
  return ok;
}

bool TableSession::Add(const std::wstring& assignments) {
  if (!Opened()) return Fail("no table is open");
  {
    const HeldRecord record = Record();
    if (record == nullptr) return false;
    for (IGVItemDescription* item : items_)
      CallSlot<void>(record.get(), kRecordSetItemDefined, item, false, -1);
  }
  if (!SetItems(SplitAssignments(assignments), 0)) return false;
  if (CallSlot<int>(table_, kTableAjoute, static_cast<IGVContext*>(&context_), 0u, 0) != 1) return Fail("the add failed");
  std::cout << "(added)\n";
  return true;
}

bool TableSession::Modify(const std::wstring& assignments) {
  if (!Opened()) return Fail("no table is open");
  const std::vector<Assignment> pairs = SplitAssignments(assignments);
  if (pairs.size() < 2) {
    std::cerr << "a modification takes KEY=VALUE;ITEM=VALUE...\n";
    return false;
  }
  const int found = FindRecord(pairs[0]);
  if (found != 1) return found == 0;
  if (!SetItems(pairs, 1)) return false;
  if (CallSlot<int>(table_, kTableModifie, static_cast<IGVContext*>(&context_), 0L, 0u, 0) != 1)
    return Fail("the modification failed");
  std::cout << "(modified)\n";
  return true;
}

bool TableSession::Delete(const std::wstring& assignment) {
  if (!Opened()) return Fail("no table is open");
  Assignment key;
  if (!OnePair(assignment, "a delete", &key)) return false;
  const int found = FindRecord(key);
  if (found != 1) return found == 0;
  if (CallSlot<int>(table_, kTableSupprime, static_cast<IGVContext*>(&context_), 0L, 0) != 1)
    return Fail("the delete failed");
  std::cout << "(deleted)\n";
  return true;
}

}  // namespace ovhost::cli
