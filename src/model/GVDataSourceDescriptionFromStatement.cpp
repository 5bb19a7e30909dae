// A data source description built from the result columns of a statement:
// a query's own description, named after the statement when it has no name.
#include <cstdint>
#include <new>

#include "access/GVStatementSQL.h"
#include "driver/GvDriver.h"
#include "model/GVColumnSQL.h"
#include "model/GVDataSourceDescription.h"

namespace {

// The result columns of a statement of the SQL statement layer, as a
// description built from them reads them.
class CStatementResultColumns final : public IGVResultColumns {
 public:
  // The statement is kept as a plain pointer with no reference counted, so this object must not
  // outlive it.
  explicit CStatementResultColumns(CGVStatementSQL* statement) : m_pclStatement(statement) {}
  int nGetColumnCount() override {
    // The result of the call below is not looked at: a call that leaves count alone yields 0, and
    // so a description without items.
    int count = 0;
    m_pclStatement->bGetColumnNbr(&count, 0);
    return count;
  }
  bool bGetColumn(int n, STGVResultColumn* column) override {
    CGVColumnSQL* source = m_pclStatement->pclGetGVColumnSQL(n);
    if (source == nullptr) return false;
    // The texts handed out are the column's own buffers, not copies, so they hold no longer than
    // the column keeps them.
    column->m_pszName = source->m_csName.pszGet();
    column->m_pszTableName = source->m_csTableName.pszGet();
    column->m_pszOriginalName = source->m_csOriginalName.pszGet();
    column->m_nSize = static_cast<int>(source->m_nSize);
    column->m_eType = source->m_eItemType;
    column->m_nIntegerDigits = source->m_nIntegerDigits;
    column->m_nDecimalDigits = source->m_nDecimalDigits;
    column->m_wKey = source->m_nKey;
    column->m_pszNativeType = source->m_csNativeTypeText.pszGet();
    column->m_nNativeType = source->m_nNativeType;
    return true;
  }

 private:
  CGVStatementSQL* m_pclStatement;
};

}  // namespace

void CGVDataSourceDescription::_SetNameFromAddress(const void* address) {
  // A name already set wins. Otherwise the address in decimal serves as both names: 0x1000 gives
  // "4096".
  if (m_clName.nTaille() != 0) return;
  CTString text;
  text.printf(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  m_clName.Set(text.pszGet());
  m_clDBName.Set(text.pszGet());
}

bool CGVDataSourceDescription::bInitDataSourceDescriptionFromStatement(CGVStatementSQL* statement) {
  // This must come before the call below, which names the description after its own argument, here
  // a wrapper on the stack; by then the name is set and stays.
  _SetNameFromAddress(statement);
  CStatementResultColumns columns(statement);
  return bInitDataSourceDescriptionFromStatement(&columns);
}

bool CGVDataSourceDescription::bInitDataSourceDescriptionFromStatement(IGVResultColumns* statement) {
  _SetNameFromAddress(statement);
  const int count = statement->nGetColumnCount();
  int keys = 0;
  for (int n = 0; n < count; ++n) {
    STGVResultColumn column;
    // A failure here or further down leaves the items of the earlier columns in place, with the
    // record size not updated.
    if (!statement->bGetColumn(n, &column)) return false;
    CGVItemDescription* made = new (std::nothrow) CGVItemDescription();
    if (made == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return false;
    }
    made->AddRef();  // held while it is built and placed
    const CHeldRef<CGVItemDescription> item(made);
    const bool hasTable = column.m_pszTableName != nullptr && column.m_pszTableName[0] != 0;
    const bool hasOriginal = column.m_pszOriginalName != nullptr && column.m_pszOriginalName[0] != 0;
    // Key indices count the key columns alone, in column order: m_wKey values 0, 4, 0, 1 give -1,
    // 0, -1, 1.
    const int keyIndice = column.m_wKey != 0 ? keys++ : -1;
    // A column without a table, such as a computed one, takes this description's name as its
    // source, which is why the name is set first.
    item->bInit(column.m_pszName, hasTable ? column.m_pszTableName : m_clName.pszGet(),
                hasOriginal ? column.m_pszOriginalName : column.m_pszName, 1, column.m_nSize, column.m_eType, n,
                keyIndice, column.m_wKey, column.m_nIntegerDigits, column.m_nDecimalDigits, nullptr, nullptr);
    item->SetDBType(column.m_pszNativeType);
    item->SetDBTypeCode(static_cast<int>(column.m_nNativeType));
    if (!_bAddNewItem(item.get())) return false;
  }
  UpdateRecordSize();
  return true;
}
