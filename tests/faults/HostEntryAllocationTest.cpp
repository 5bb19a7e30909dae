// Every entry of IGVDriver and IGVDriverSQL, and the table slots the host
// calls most, called by raw slot the way the host calls them, with each of
// their allocations failing in turn: the global operator new of this program
// fails its n-th call from the arming on (the stand-in allocator's seam only
// fails host strings). Whatever fails, the entry returns (no exception
// reaches the caller, no crash), and when it answers 0 or null the error
// object the host reads says that memory ran out. The sanitizers' leak check
// at the end of the program finds anything a failing path did not give
// back.
#include <gtest/gtest.h>
#include <ov/TabValParser.h>
#include <ovhost/CallSlot.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>
#include <ovhost/TableSlots.h>

#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "access/GVTable.h"
#include "driver/GVContext.h"
#include "driver/GVError.h"
#include "driver/HeldRef.h"
#include "mariadb/DriverSQLFixture.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"
#include "runtime/ContainerMemory.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVCommand.h"
#include "support/DriverSlots.h"

namespace {

// Allocations left before one fails; -1: none fails.
long g_countdown = -1;
// Whether the armed allocation failed.
bool g_failed = false;
// Where it failed: the return addresses of its stack.
void* g_failedAt[40];
int g_failedDepth = 0;

void* Allocate(std::size_t size, bool nothrow) {
  if (g_countdown >= 0 && g_countdown-- == 0) {
    g_failed = true;
    g_failedDepth = backtrace(g_failedAt, 40);
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr && !nothrow) throw std::bad_alloc();
  return block;
}

}  // namespace

// Present in a sanitized build: names the function and line of an address.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace {

// The stack of the failed allocation, for the message of a failed check.
std::string FailedAllocationStack() {
  std::string stack;
  // The allocator's own frames first, then the driver's: a dozen frames
  // reach the host entry.
  for (int i = 1; i < g_failedDepth && i < 14; ++i) {
    char line[512];
    if (__sanitizer_symbolize_pc != nullptr)
      __sanitizer_symbolize_pc(g_failedAt[i], "%F %S", line, sizeof line);
    else
      std::snprintf(line, sizeof line, "%p", g_failedAt[i]);
    stack += "\n    ";
    stack += line;
  }
  return stack;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, false); }
void* operator new[](std::size_t size) { return Allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// What a new (std::nothrow) gives back when the constructor throws.
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using ovtest::driverslot::kCloseConnection;
using ovtest::driverslot::kCloseContext;
using ovtest::driverslot::kDiagnose;
using ovtest::driverslot::kFormatColumn;
using ovtest::driverslot::kFreeDataSource;
using ovtest::driverslot::kGetDatabaseList;
using ovtest::driverslot::kGetInterface;
using ovtest::driverslot::kGetLastError;
using ovtest::driverslot::kGetLinkList;
using ovtest::driverslot::kGetTableDesc;
using ovtest::driverslot::kGetTableList;
using ovtest::driverslot::kLockTable;
using ovtest::driverslot::kOpenConnection;
using ovtest::driverslot::kSetNextLogicalName;
using ovtest::driverslot::kTableExists;
using ovtest::driverslot::kTransactionBegin;
using ovtest::driverslot::kTransactionCommit;
using ovtest::driverslot::kTransactionRollBack;

// The most allocations one entry is walked through.
constexpr long kMostAllocations = 20000;

namespace ts = ovhost::slots;

// What an entry's case works on: a connection handle of the SQL-function
// interface and a statement handle on it (0 where the case needs none).
struct Handles {
  int connection = 0;
  int statement = 0;
  bool ownConnection = false;  // opened for this call alone, closed after it
};

struct Entry {
  const char* name;
  // Runs before the armed call, with nothing failing.
  std::function<void(Handles*)> prepare;
  // The armed call; true when the entry answered success.
  std::function<bool(const Handles&)> call;
};

class HostEntryAllocationTest : public DriverSQLFixture {
 protected:
  void SetUp() override {
    DriverSQLFixture::SetUp();
    table = database + L".items";
    ASSERT_TRUE(Run(L"CREATE TABLE " + table + L" (id INT PRIMARY KEY, name VARCHAR(20), data BLOB)"));
    ASSERT_TRUE(Run(L"INSERT INTO " + table + L" VALUES (1, 'one', 'bytes')"));
    host = &Host();
  }

  // Whether the error object tells of memory running out; a missing error
  // object (it could not be made) tells nothing else.
  static bool SaysNoMemory(IGVError* hostError) {
    auto* error = static_cast<CGVError*>(hostError);
    if (error == nullptr) return true;
    if (error->nGetUserErrorCode() == kUserErrorNoMemory) return true;
    const wchar_t* text = error->pszGetError();
    const bool says = text != nullptr && std::wstring(text).find(L"memory") != std::wstring::npos;
    if (!says) ADD_FAILURE() << "the error says: " << AsciiLabel(text != nullptr ? text : L"");
    return says;
  }
  // The shared error object of the SQL-function interface, else the
  // statement's own.
  bool SQLSaysNoMemory(const Handles& h) {
    auto* shared = static_cast<CGVError*>(Call<IGVError*>(kSqlGetLastError));
    if (shared != nullptr && shared->nGetUserErrorCode() == kUserErrorNoMemory) return true;
    if (h.statement > 0) {
      IGVError* own = nullptr;
      if (Call<int>(kSqlGetStmtLastError, &own, h.connection, h.statement) == 1 && own != nullptr &&
          static_cast<CGVError*>(own)->nGetUserErrorCode() == kUserErrorNoMemory)
        return true;
    }
    return SaysNoMemory(shared);
  }

  // Calls the entry with its first, second, ... allocation failing until a
  // call runs with none failing. `saysNoMemory` reads the entry's error
  // object. Answers the number of allocation points the entry went through
  // (an entry whose memory all comes from the host allocates none). With
  // `containers`, the allocations that fail are those of the containers'
  // storage (CContainerMemory's seam) instead of operator new.
  long Walk(const Entry& entry, const std::function<bool(const Handles&)>& saysNoMemory, bool containers = false) {
    long point = 0;
    for (; point < kMostAllocations; ++point) {
      Handles handles;
      entry.prepare(&handles);
      g_failed = false;
      if (containers)
        CContainerMemory::SetFailAfter(static_cast<int>(point));
      else
        g_countdown = point;
      const bool succeeded = entry.call(handles);
      g_countdown = -1;
      if (containers) {
        // The seam refuses the probe too when the call took every
        // allocation it allowed (then one of them may have failed).
        void* probe = CContainerMemory::pNew(1);
        g_failed = probe == nullptr;
        g_failedDepth = 0;
        CContainerMemory::Del(probe);
        CContainerMemory::SetFailAfter(-1);
      }
      const bool failed = g_failed;
      if (failed && !succeeded) {
        EXPECT_TRUE(saysNoMemory(handles)) << entry.name << ", allocation " << point << ", failed at:"
                                           << FailedAllocationStack();
      }
      Cleanup(handles);
      if (!failed) break;
    }
    EXPECT_LT(point, kMostAllocations) << entry.name;
    // The connections kept from call to call go at the end of the entry.
    if (shared > 0) Call<int>(kSqlCloseConnection, shared);
    shared = 0;
    ovhost::CallSlot<int>(driver, kCloseConnection, host);
    return point;
  }

  // What a call left behind, so that the next call starts alike: its
  // statement, an open transaction, a connection of its own.
  void Cleanup(const Handles& handles) {
    if (handles.statement > 0) Call<int>(kSqlFreeStmt, handles.connection, handles.statement, 0u);
    if (handles.connection > 0) Call<int>(kSqlTrsRollBack, handles.connection, 0, 0u);
    if (handles.ownConnection) Call<int>(kSqlCloseConnection, handles.connection);
    ovhost::CallSlot<int>(driver, kTransactionRollBack, host, L"T");
  }

  // A connection handle kept from call to call of one entry: opening one
  // for every allocation point would make the walk slow.
  int SharedConnection() {
    if (shared == 0) shared = Open(*host);
    return shared;
  }
  std::function<void(Handles*)> Connected() {
    return [this](Handles* h) { h->connection = SharedConnection(); };
  }
  // A connection handle of the call's own.
  std::function<void(Handles*)> OwnConnection() {
    return [this](Handles* h) {
      h->connection = Open(*host);
      h->ownConnection = true;
    };
  }
  // The kept connection with a statement that read the table.
  std::function<void(Handles*)> WithStatement() {
    return [this](Handles* h) {
      h->connection = SharedConnection();
      h->statement = Execute(h->connection, L"SELECT id, name, data FROM " + table);
      Call<int>(kSqlFetch, h->connection, h->statement, 0u);
    };
  }
  // The kept connection inside a transaction.
  std::function<void(Handles*)> InTransaction() {
    return [this](Handles* h) {
      h->connection = SharedConnection();
      int reserved = 0;
      Call<int>(kSqlTrsBegin, &reserved, h->connection, 0u);
    };
  }

  // The host's table of `items` and its description (both released by
  // the caller), with the lock that the library's start creates: the
  // table's slots run under it, as in the host (destroyed by the caller).
  void ItemsTable(IGVDataSourceDescription** description, IGVTable** items) {
    m_gstDriverCriticalSection.bCreate();
    *description = ovhost::CallSlot<IGVDataSourceDescription*>(driver, ovtest::driverslot::kGetTableDesc,
                                                               L"items", host);
    ASSERT_NE(*description, nullptr);
    static_cast<CGVDataSourceDescription*>(*description)->UpdateRecordSize();
    *items = ovhost::CallSlot<IGVTable*>(driver, ovtest::driverslot::kGetTable, host, *description);
    ASSERT_NE(*items, nullptr);
  }

  ovhost::ConnectionDescription* host = nullptr;
  int shared = 0;
  std::wstring table;
};

TEST_F(HostEntryAllocationTest, DriverEntriesReportNoMemoryAtEveryAllocation) {
  const auto none = [](Handles*) {};
  ovhost::Context context(7, 1);
  const auto closed = [&](Handles*) { ovhost::CallSlot<int>(driver, kCloseConnection, host); };
  const auto opened = [&](Handles*) { ovhost::CallSlot<int>(driver, kOpenConnection, host); };
  const auto inTransaction = [&](Handles*) {
    ovhost::CallSlot<int>(driver, kOpenConnection, host);
    ovhost::CallSlot<int>(driver, kTransactionBegin, host, L"T");
  };
  const std::wstring name = L"items";
  const Entry entries[] = {
      {"piGetInterface", none,
       [&](const Handles&) {
         void* sqlInterface = ovhost::CallSlot<void*>(driver, kGetInterface, 1);
         if (sqlInterface != nullptr) ovhost::CallSlot<int>(sqlInterface, kSqlExternalRelease);
         return sqlInterface != nullptr;
       }},
      {"bOpenConnection", closed,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kOpenConnection, host); }},
      {"bCloseConnection", opened,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kCloseConnection, host) == 1; }},
      {"bGetTableList", opened,
       [&](const Handles&) {
         CAny list;
         return ovhost::CallSlot<int>(driver, kGetTableList, &list, host, 0u) == 1;
       }},
      {"piGetTableDesc", opened,
       [&](const Handles&) {
         auto* description =
             ovhost::CallSlot<IGVDataSourceDescription*>(driver, kGetTableDesc, name.c_str(), host);
         if (description != nullptr) description->nExternalRelease();
         return description != nullptr;
       }},
      {"bCloseContext", [&](Handles*) { ovhost::CallSlot<int>(driver, kSetNextLogicalName, &context, L"n"); },
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kCloseContext, &context) == 1; }},
      {"bTransactionBegin", opened,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kTransactionBegin, host, L"T") == 1; }},
      {"bTransactionCommit", inTransaction,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kTransactionCommit, host, L"T") == 1; }},
      {"bTransactionRollBack", inTransaction,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kTransactionRollBack, host, L"T") == 1; }},
      {"bSQLBloqueTable", inTransaction,
       [&](const Handles&) { return ovhost::CallSlot<int>(driver, kLockTable, host, name.c_str()) == 1; }},
      {"bSQLFormatColonne", none,
       [&](const Handles&) {
         CAny types;
         return ovhost::CallSlot<int>(driver, kFormatColumn, host, &types) == 1;
       }},
      {"bTableExists", opened,
       [&](const Handles&) {
         int exists = 0;
         return ovhost::CallSlot<int>(driver, kTableExists, &exists, name.c_str(), host) == 1;
       }},
      {"bGetLinkList", opened,
       [&](const Handles&) {
         CAny list;
         return ovhost::CallSlot<int>(driver, kGetLinkList, &list, name.c_str(),
                                      static_cast<IGVDataSourceDescription*>(nullptr), host, 0u) == 1;
       }},
      {"SetNextLogicalName", none,
       [&](const Handles&) {
         return ovhost::CallSlot<int>(driver, kSetNextLogicalName, &context, L"n") == 1;
       }},
      {"bFreeDataSource", opened,
       [&](const Handles&) {
         return ovhost::CallSlot<int>(driver, kFreeDataSource, &context, L"q", host) == 1;
       }},
      {"bGetDatabaseList", opened,
       [&](const Handles&) {
         CXYString<wchar_t> list;
         return ovhost::CallSlot<int>(driver, kGetDatabaseList, &list, host, 0u) == 1;
       }},
  };
  long points = 0;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    points += Walk(
        entry, [this](const Handles&) { return SaysNoMemory(ovhost::CallSlot<IGVError*>(driver, kGetLastError)); });
    ovhost::CallSlot<int>(driver, kCloseContext, &context);
  }
  EXPECT_GT(points, 0) << "no allocation failed: the program's operator new is not the one in use";
}

TEST_F(HostEntryAllocationTest, SQLFunctionEntriesReportNoMemoryAtEveryAllocation) {
  const auto none = [](Handles*) {};
  const std::wstring name = L"items";
  const std::wstring select = L"SELECT id, name FROM " + table;
  const Entry entries[] = {
      {"bOpenConnection", none,
       [&](const Handles&) {
         int handle = 0;
         const bool opened = Call<int>(kSqlOpenConnection, &handle, host) == 1;
         if (handle > 0) Call<int>(kSqlCloseConnection, handle);
         return opened;
       }},
      {"bCloseConnection", OwnConnection(),
       [&](const Handles& h) { return Call<int>(kSqlCloseConnection, h.connection) == 1; }},
      {"bGetTableList", Connected(),
       [&](const Handles& h) {
         CAny list;
         return Call<int>(kSqlGetTableList, &list, h.connection, L"", 0u) == 1;
       }},
      {"bGetColumnList (table)", Connected(),
       [&](const Handles& h) {
         CAny list;
         return Call<int>(kSqlGetColumnListOfTable, &list, h.connection, name.c_str(), 0u) == 1;
       }},
      {"bGetColumnList (statement)", WithStatement(),
       [&](const Handles& h) {
         CAny list;
         return Call<int>(kSqlGetColumnListOfStatement, &list, h.connection, h.statement, 0u) == 1;
       }},
      {"piGetTableDesc (table)", Connected(),
       [&](const Handles& h) {
         auto* description =
             Call<IGVDataSourceDescription*>(kSqlGetTableDescOfTable, h.connection, name.c_str(), 0u);
         if (description != nullptr) description->nExternalRelease();
         return description != nullptr;
       }},
      {"piGetTableDesc (statement)", WithStatement(),
       [&](const Handles& h) {
         auto* description =
             Call<IGVDataSourceDescription*>(kSqlGetTableDescOfStatement, h.connection, h.statement, 0u);
         if (description != nullptr) description->nExternalRelease();
         return description != nullptr;
       }},
      {"bGetColumnTypeList", Connected(),
       [&](const Handles& h) {
         CAny list;
         return Call<int>(kSqlGetColumnTypeList, &list, h.connection, 0u) == 1;
       }},
      {"bExecute", Connected(),
       [&](const Handles& h) {
         int statement = 0;
         const bool ran = Call<int>(kSqlExecute, &statement, h.connection, select.c_str(),
                                    static_cast<CTabValParser*>(nullptr), 0u) == 1;
         if (statement > 0) Call<int>(kSqlFreeStmt, h.connection, statement, 0u);
         return ran;
       }},
      {"bFreeStmt", WithStatement(),
       [&](const Handles& h) { return Call<int>(kSqlFreeStmt, h.connection, h.statement, 0u) == 1; }},
      {"bGetStmtLastError", WithStatement(),
       [&](const Handles& h) {
         IGVError* error = nullptr;
         return Call<int>(kSqlGetStmtLastError, &error, h.connection, h.statement) == 1;
       }},
      {"bGetColumnNbr", WithStatement(),
       [&](const Handles& h) {
         int count = 0;
         return Call<int>(kSqlGetColumnNbr, &count, h.connection, h.statement, 0u) == 1;
       }},
      {"bGetColumnName", WithStatement(),
       [&](const Handles& h) {
         CAny column;
         return Call<int>(kSqlGetColumnName, &column, h.connection, h.statement, 1u, 0u) == 1;
       }},
      {"bFetch",
       [&](Handles* h) {
         h->connection = SharedConnection();
         h->statement = Execute(h->connection, select);
       },
       [&](const Handles& h) { return Call<int>(kSqlFetch, h.connection, h.statement, 0u) == 1; }},
      {"bGetRow", WithStatement(),
       [&](const Handles& h) {
         CAny row;
         return Call<int>(kSqlGetRow, &row, h.connection, h.statement, L"|", 0, 0u) == 1;
       }},
      {"bGetValue", WithStatement(),
       [&](const Handles& h) {
         CAny value;
         return Call<int>(kSqlGetValue, &value, h.connection, h.statement, 2u, 0u) == 1;
       }},
      {"bGetBLOBValue", WithStatement(),
       [&](const Handles& h) {
         CAny value;
         return Call<int>(kSqlGetBLOBValue, &value, h.connection, h.statement, 3u, 0u) == 1;
       }},
      {"bTrsBegin", Connected(),
       [&](const Handles& h) {
         int reserved = 0;
         return Call<int>(kSqlTrsBegin, &reserved, h.connection, 0u) == 1;
       }},
      {"bTrsCommit", InTransaction(),
       [&](const Handles& h) { return Call<int>(kSqlTrsCommit, h.connection, 0, 0u) == 1; }},
      {"bTrsRollBack", InTransaction(),
       [&](const Handles& h) { return Call<int>(kSqlTrsRollBack, h.connection, 0, 0u) == 1; }},
      {"bSQLBloqueTable", InTransaction(),
       [&](const Handles& h) { return Call<int>(kSqlLockTable, h.connection, name.c_str(), 0u) == 1; }},
      {"bSQLBloqueRequete", InTransaction(),
       [&](const Handles& h) { return Call<int>(kSqlLockQuery, h.connection, select.c_str(), 0u) == 1; }},
  };
  long points = 0;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    points += Walk(entry, [this](const Handles& h) { return SQLSaysNoMemory(h); });
  }
  EXPECT_GT(points, 0) << "no allocation failed: the program's operator new is not the one in use";
}

// The table's slots the host calls most, each for one host context (the
// table open there, on its first row, the rows as the prepare leaves them):
// the error the host reads for that context (slot 7) says that memory ran
// out, and the table opens and reads again afterwards. The operator new of
// the program fails, then the containers' storage (record caches, record
// saves, the lists of records and commands).
TEST_F(HostEntryAllocationTest, TableEntriesReportNoMemoryAtEveryAllocation) {
  IGVDataSourceDescription* description = nullptr;
  IGVTable* items = nullptr;
  ASSERT_NO_FATAL_FAILURE(ItemsTable(&description, &items));
  ovhost::Context context(9, 1);
  auto* in = static_cast<IGVContext*>(&context);
  const auto read = [&](eGV_PARSEDIRECTION direction) {
    eGV_LOCKTYPE granted{};
    return ovhost::CallSlot<int>(items, ts::kTableLitxxx, in, L"id", direction, 1, static_cast<eGV_LOCKTYPE>(0),
                                 &granted, 0u) == 1;
  };
  const auto set = [&](const wchar_t* item, const CAny& value) {
    CGVZBRecord* record = nullptr;
    ovhost::CallSlot<int>(items, ts::kTableGetRecord, in, &record);
    if (record == nullptr) {
      ADD_FAILURE() << "no record";
      return;
    }
    IGVItemDescription* described = description->piGVGetItem(item);
    record->vSetItemValue(described, &value, 0, nullptr);
    ovhost::ReleaseRecord(record);
    described->nExternalRelease();
  };
  const auto setText = [&](const wchar_t* item, const wchar_t* text) {
    CAny value;
    value.__nSetString(text, -1, nullptr);
    set(item, value);
  };
  CAny memo;
  memo.__nSetString(L"memo", 4, nullptr);
  // The table of the one row 1 (put back when a case emptied it), open in
  // the context on that row.
  const auto atFirst = [&](Handles*) {
    Execute(SharedConnection(), L"INSERT IGNORE INTO " + table + L" VALUES (1, 'one', 'bytes')");
    Execute(SharedConnection(), L"DELETE FROM " + table + L" WHERE id <> 1");
    ovhost::CallSlot<int>(items, ts::kTableFerme, in);
    ovhost::CallSlot<int>(items, ts::kTableOuvre, in, static_cast<eGV_ACCESS>(0), L"");
    read(GV_PARSE_FIRST);
  };
  const Entry entries[] = {
      {"bZOuvre", [&](Handles*) { ovhost::CallSlot<int>(items, ts::kTableFerme, in); },
       [&](const Handles&) {
         return ovhost::CallSlot<int>(items, ts::kTableOuvre, in, static_cast<eGV_ACCESS>(0), L"") == 1;
       }},
      {"bZLitxxx first", atFirst, [&](const Handles&) { return read(GV_PARSE_FIRST); }},
      {"bZLitxxx next", atFirst, [&](const Handles&) { return read(GV_PARSE_NEXT); }},
      {"bZLitxxx last", atFirst, [&](const Handles&) { return read(GV_PARSE_LAST); }},
      {"bZAjoute",
       [&](Handles* h) {
         atFirst(h);
         CAny id;
         id.SetI4(2);
         set(L"id", id);
         setText(L"name", L"two");
       },
       [&](const Handles&) {
         return ovhost::CallSlot<int>(items, ts::kTableAjoute, in, 0u, static_cast<eGV_LOCKTYPE>(0)) == 1;
       }},
      {"bZModifie",
       [&](Handles* h) {
         atFirst(h);
         setText(L"name", L"changed");
       },
       [&](const Handles&) {
         return ovhost::CallSlot<int>(items, ts::kTableModifie, in, 0L, 0u, static_cast<eGV_LOCKTYPE>(0)) == 1;
       }},
      {"bZSupprime",
       [&](Handles* h) {
         atFirst(h);
         Execute(SharedConnection(), L"INSERT INTO " + table + L" VALUES (2, 'two', NULL)");
         read(GV_PARSE_LAST);
       },
       [&](const Handles&) {
         return ovhost::CallSlot<int>(items, ts::kTableSupprime, in, 0L, static_cast<eGV_LOCKTYPE>(0)) == 1;
       }},
      {"bZRecherche", atFirst,
       [&](const Handles&) {
         CAny value;
         value.SetI4(1);
         eGV_LOCKTYPE granted{};
         return ovhost::CallSlot<int>(items, ts::kTableRecherche, in, L"id", &value, 0, 1,
                                      static_cast<eGV_LOCKTYPE>(0), &granted, 1, 0u) == 1;
       }},
      {"bZFiltre", atFirst,
       [&](const Handles&) {
         CAny low;
         low.SetI4(0);
         CAny high;
         high.SetI4(5);
         return ovhost::CallSlot<int>(items, ts::kTableFiltreByItem, in, L"id", &low, 1, &high, 1,
                                      static_cast<ISQLParserInformation*>(nullptr)) == 1 &&
                read(GV_PARSE_FIRST);
       }},
      {"bZNbEnr", atFirst,
       [&](const Handles&) {
         long count = 0;
         return ovhost::CallSlot<int>(items, ts::kTableNbEnr, in, &count, 0x10u, 0u) == 1;
       }},
      {"bGetBLOB", atFirst,
       [&](const Handles&) {
         CAny value;
         return ovhost::CallSlot<int>(items, ts::kTableGetBLOB, in, 0u, &value) == 1;
       }},
      {"bZFerme", atFirst, [&](const Handles&) { return ovhost::CallSlot<int>(items, ts::kTableFerme, in) == 1; }},
      {"bSkipRecord", atFirst,
       [&](const Handles&) {
         eGV_LOCKTYPE granted{};
         return ovhost::CallSlot<int>(items, ts::kTableSkipRecord, in, L"id", GV_PARSE_NEXT, 1L, 1,
                                      static_cast<eGV_LOCKTYPE>(0), &granted, 0u) == 1;
       }},
      {"bZChangeCle", atFirst,
       [&](const Handles&) { return ovhost::CallSlot<int>(items, ts::kTableChangeCle, in, L"name", 0u) == 1; }},
      {"bZSauvePosition and bZRetourPosition", atFirst,
       [&](const Handles&) {
         int number = -1;
         wchar_t item[255] = L"";
         return ovhost::CallSlot<int>(items, ts::kTableSauvePosition, in, L"id", &number, 0u) == 1 &&
                ovhost::CallSlot<int>(items, ts::kTableRetourPosition, in, number, item, 0, 0u) == 1;
       }},
      {"bSetBLOB", atFirst,
       [&](const Handles&) { return ovhost::CallSlot<int>(items, ts::kTableSetBLOB, in, 0u, &memo) == 1; }},
      {"bZSupprimeTout", atFirst,
       [&](const Handles&) { return ovhost::CallSlot<int>(items, ts::kTableSupprimeTout, in) == 1; }},
  };
  long points = 0;
  for (const bool containers : {false, true}) {
    SCOPED_TRACE(containers ? "containers' storage" : "operator new");
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.name);
      points += Walk(entry, [&](const Handles&) {
        const bool says = SaysNoMemory(ovhost::CallSlot<IGVError*>(items, ts::kTableGetLastError, in));
        // The table goes on after the failure.
        ovhost::CallSlot<int>(items, ts::kTableFerme, in);
        EXPECT_EQ(ovhost::CallSlot<int>(items, ts::kTableOuvre, in, static_cast<eGV_ACCESS>(0), L""), 1)
            << AsciiLabel(static_cast<CGVError*>(ovhost::CallSlot<IGVError*>(items, ts::kTableGetLastError, in))
                              ->StringDump()
                              .pszGet());
        EXPECT_TRUE(read(GV_PARSE_FIRST));
        return says;
      }, containers);
    }
  }
  ovhost::CallSlot<int>(items, ts::kTableFerme, in);
  EXPECT_EQ(ovhost::CallSlot<int>(items, ts::kTableExternalRelease), 0);
  description->nExternalRelease();
  m_gstDriverCriticalSection.Destroy();
  EXPECT_GT(points, 0);
}

// The first open in a host context with each of its first allocations
// failing in turn, up to the one that leaves the driver's context made: a
// context is kept only with its own error object, the open that failed
// says that memory ran out, and the next open succeeds.
TEST_F(HostEntryAllocationTest, AHostContextIsKeptOnlyWithItsErrorObject) {
  IGVDataSourceDescription* description = nullptr;
  IGVTable* items = nullptr;
  ASSERT_NO_FATAL_FAILURE(ItemsTable(&description, &items));
  ovhost::Context context(11, 1);
  auto* in = static_cast<IGVContext*>(&context);
  const auto open = [&] {
    return ovhost::CallSlot<int>(items, ts::kTableOuvre, in, static_cast<eGV_ACCESS>(0), L"");
  };
  bool made = false;
  for (long point = 0; point < 50 && !made; ++point) {
    SCOPED_TRACE(point);
    ovhost::CallSlot<int>(driver, kCloseContext, in);
    g_failed = false;
    g_countdown = point;
    const int opened = open();
    g_countdown = -1;
    CHeldRef<CGVContext> kept(driver->pclFindContext(in));
    made = kept.get() != nullptr;
    if (made) {
      EXPECT_NE(kept->pclGetError(), nullptr) << "a context without its error object";
    }
    if (!g_failed) break;
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(SaysNoMemory(ovhost::CallSlot<IGVError*>(items, ts::kTableGetLastError, in)))
        << "failed at:" << FailedAllocationStack();
    ovhost::CallSlot<int>(items, ts::kTableFerme, in);
    EXPECT_EQ(open(), 1);
    ovhost::CallSlot<int>(items, ts::kTableFerme, in);
  }
  EXPECT_TRUE(made);
  ovhost::CallSlot<int>(items, ts::kTableFerme, in);
  ovhost::CallSlot<int>(driver, kCloseContext, in);
  EXPECT_EQ(ovhost::CallSlot<int>(items, ts::kTableExternalRelease), 0);
  description->nExternalRelease();
  m_gstDriverCriticalSection.Destroy();
}

// A command whose NULL-selection set cannot be made answers 0 with user
// error 12 on its error object, whether it makes the set to combine into it
// or on its own; the command keeps no set.
TEST_F(HostEntryAllocationTest, ACommandsNullSelectionThatCannotBeMadeReportsNoMemory) {
  CColumnNullValueExcluded given;
  const auto* column = reinterpret_cast<const CGVColumn*>(static_cast<uintptr_t>(0x1010));
  given.bSetColumnValuesNullSelected(column, FALSE);
  const std::function<BOOL(CGVCommand*)> calls[] = {
      [&](CGVCommand* command) { return command->bCombineColumnValuesNullSelected(2, &given); },
      [&](CGVCommand* command) { return command->bCopyColumnValuesNullSelected(&given); },
      [](CGVCommand* command) { return command->_bInitColumnNullValueExcluded(); },
  };
  for (const auto& call : calls) {
    CHeldRef<CGVError> commandError(new CGVError());
    commandError->AddRef();
    CGVCommand* command = new CGVCommand(commandError.get(), nullptr);
    command->AddRef();
    g_failed = false;
    g_countdown = 0;
    const BOOL answered = call(command);
    g_countdown = -1;
    EXPECT_TRUE(g_failed);
    EXPECT_EQ(answered, FALSE);
    EXPECT_EQ(commandError->nGetUserErrorCode(), kUserErrorNoMemory);
    EXPECT_EQ(command->pclGetNullSelectionNoRef(), nullptr);
    EXPECT_TRUE(command->bColumnValuesNullSelected(column));
    command->nRelease();
  }
}

}  // namespace
