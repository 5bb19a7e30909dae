// The data access of one of the driver's own queries: the text runs as
// written, its result's structure becomes the description, and its rows
// are read into the current record one at a time, without record cache.
#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVRecord.h"

BOOL CGVDataAccess::bExecuteQueryInternal(CGVStatement** out, const wchar_t* name, const wchar_t* text) {
  *out = nullptr;
  if (!m_pclConnection->bOpen(m_pclError)) return FALSE;
  m_bQuery = TRUE;
  m_eQueryMode = GV_QUERYMODE_INTERNAL;
  CHeldRef<CGVStatement> statement(_pclGetQueryStatement());
  if (!statement) return FALSE;
  CHeldRef<CGVCommand> command(pclAllocCommand(m_pclError));
  CHeldRef<CGVDataSourceDescription> description(_pclAllocDataSource(m_pclConnection, m_pclError));
  if (!command || !description) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return FALSE;
  }
  command->AddRef();
  description->AddRef();
  if (!command->bSetInternalQuery(text)) return FALSE;
  statement->EnableCache(0);
  if (!statement->bExecuteDirectNewCommand(command.get(), GV_WPF_NO_RECORD_CACHE | GV_WPF_NO_CACHE_NO_UNIQUE,
                                           GV_ST_PREPARE_DIRECT))
    return FALSE;
  description->SetLogicalName(name);
  description->SetDBName(name);
  if (!statement->bGetQueryStructure(description.get())) return FALSE;
  description->UpdateRecordSize();
  _SetDataSource(description.get());
  statement->SetDataSource(description.get());
  if (!_bInitCurrentRecord()) return FALSE;
  statement->SetCurrentRecord(m_pclRecord);
  m_pclCurrentStatement = statement.get();
  m_bCompatible = TRUE;
  m_bOpened = TRUE;
  *out = statement.Detach();
  return TRUE;
}
