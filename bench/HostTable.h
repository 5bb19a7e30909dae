// The host's side of the server benchmarks: a table of the benchmark
// database as the host opens it (the server's description, laid out by the
// host, its six items in the 200,000-row table's column order, the table
// from piGetTable, bZOuvre in a context), its current record's items read
// and written as host values.
#pragma once

#include <benchmark/benchmark.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVDriver.h>
#include <ov/IGVItemDescription.h>
#include <ov/IGVTable.h>
#include <ovhost/Context.h>
#include <ovhost/RecordFields.h>

#include <string>

#include "BenchServer.h"
#include "RawReader.h"
#include "driver/GVError.h"
#include "hostvalues/Any.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVZBRecord.h"

namespace ovbench {

constexpr eGV_LOCKTYPE kNoLock = static_cast<eGV_LOCKTYPE>(0);

class CHostTable {
 public:
  CHostTable() {
    m_pclError = new CGVError();
    m_pclError->AddRef();
  }
  ~CHostTable() {
    if (m_piTable != nullptr) m_piTable->nExternalRelease();
    for (IGVItemDescription* item : m_items)
      if (item != nullptr) item->nExternalRelease();
    if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
    m_pclError->nRelease();
  }
  CHostTable(const CHostTable&) = delete;
  CHostTable& operator=(const CHostTable&) = delete;

  // The table `name` opened in the context; false when it did not open.
  bool bOpen(CBenchDriver& server, const wchar_t* name, ovhost::Context* context) {
    m_piDescription = server.pclDriver()->piGetTableDesc(name, server.pclHost());
    if (m_piDescription == nullptr) return false;
    static_cast<CGVDataSourceDescription*>(m_piDescription)->UpdateRecordSize();
    for (int i = 0; i < kTable200kItems; ++i)
      m_items[i] = m_piDescription->piGVGetItem(kTable200kItemNames[i]);
    m_piTable = server.pclDriver()->piGetTable(server.pclHost(), m_piDescription);
    return m_piTable != nullptr && m_piTable->bZOuvre(context, static_cast<eGV_ACCESS>(0), L"") == 1;
  }
  // The same for a benchmark: when the table does not open, the benchmark
  // is skipped with that reason.
  bool bOpen(benchmark::State& state, CBenchDriver& server, const wchar_t* name, ovhost::Context* context) {
    if (bOpen(server, name, context)) return true;
    state.SkipWithError("the table did not open");
    return false;
  }
  IGVTable* operator->() const { return m_piTable; }

  // The current record's six items read into values; false without a
  // record.
  bool bReadAll(ovhost::Context* context, CAny* values) {
    CGVZBRecord* record = nullptr;
    if (m_piTable->bGetRecord(context, &record) != 1) return false;
    for (int i = 0; i < kTable200kItems; ++i) record->vGetItemValue(&values[i], m_items[i], 0, m_pclError);
    ovhost::ReleaseRecord(record);
    return true;
  }
  // One item of the current record set.
  bool bSet(ovhost::Context* context, int item, const CAny& value) {
    CGVZBRecord* record = nullptr;
    if (m_piTable->bGetRecord(context, &record) != 1) return false;
    const bool set = record->vSetItemValue(m_items[item], &value, 0, m_pclError);
    ovhost::ReleaseRecord(record);
    return set;
  }
  static CAny Text(const std::wstring& text) {
    CAny value;
    value.__nSetString(text.c_str(), static_cast<int>(text.size()), nullptr);
    return value;
  }

 private:
  IGVDataSourceDescription* m_piDescription = nullptr;
  IGVItemDescription* m_items[kTable200kItems] = {};
  IGVTable* m_piTable = nullptr;
  CGVError* m_pclError = nullptr;
};

}  // namespace ovbench
