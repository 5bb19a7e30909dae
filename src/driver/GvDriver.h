// The driver object that the host receives from piQueryInterface.
//
// TO BE COMPLETED: this is the least driver that lets the module's exports
// work: its version slots, its host count, its error object and the current
// driver pointer. Its registries, factories and host operations are still to
// be written; until then every other operation answers 0 (or null).
#pragma once

#include <ov/IGVDriver.h>

#include "runtime/WinTypes.h"

class CGVError;

class CGVDriver : public IGVDriver {
 public:
  CGVDriver() = default;
  CGVDriver(const CGVDriver&) = delete;
  CGVDriver& operator=(const CGVDriver&) = delete;

  // ---- IGVVersion ----
  int nGetVersion() override { return 18; }
  int nGetCompatSince() override { return 17; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVDriver ----
  void ExternalAddRef() override { m_nExternalRefCount++; }
  int nExternalRelease() override;
  IGVVersion* piGetInterface(int) override { return nullptr; }
  int bOpenConnection(IGVConnectionDescription*) override { return 0; }
  int bCloseConnection(IGVConnectionDescription*) override { return 0; }
  int bCopyContext(IGVCopyCtx*, IGVContext*, IGVContext*, unsigned int) override { return 0; }
  IGVError* piGetLastError() override;
  int bZMode(IGVContext*, _eGV_ZMODE) override { return 0; }
  IGVTable* piGetTable(IGVConnectionDescription*, IGVDataSourceDescription*) override { return nullptr; }
  int bGetTableList(CAny*, IGVConnectionDescription*, unsigned int) override { return 0; }
  IGVDataSourceDescription* piGetTableDesc(const wchar_t*, IGVConnectionDescription*) override {
    return nullptr;
  }
  int bZExecuteRequeteSQL(IGVTable**, IGVContext*, const wchar_t*, IGVConnectionDescription*,
                          ISQLParserInformation*, unsigned int) override {
    return 0;
  }
  int bCloseContext(IGVContext*) override { return 0; }
  int bTransactionBegin(IGVConnectionDescription*, const wchar_t*) override { return 0; }
  int bTransactionCommit(IGVConnectionDescription*, const wchar_t*) override { return 0; }
  int bTransactionRollBack(IGVConnectionDescription*, const wchar_t*) override { return 0; }
  int bSQLBloqueTable(IGVConnectionDescription*, const wchar_t*) override { return 0; }
  int bSQLBloqueRequete(IGVConnectionDescription*, ISQLParserInformation*) override { return 0; }
  int bSQLFormatColonne(IGVConnectionDescription*, CAny*) override { return 0; }
  int bZConnexionDiagnose(CAny*, IGVConnectionDescription*, const wchar_t*, unsigned int) override { return 0; }
  int bGetProviderList(CAny*) override { return 0; }
  int bTableExists(int*, const wchar_t*, IGVConnectionDescription*) override { return 0; }
  int bGetLinkList(CAny*, const wchar_t*, IGVDataSourceDescription*, IGVConnectionDescription*,
                   unsigned int) override {
    return 0;
  }
  int bGetListeSource(CAny*, int) override { return 0; }
  int bSetQueryParameters(IGVContext*, IGVConnectionDescription*, IGVQueryParametersValue*) override {
    return 0;
  }
  int bSetVMAndRerAdav(IRerAdav*, IVMData*) override { return 0; }
  int bFiltreAuto(IGVContext*, IGVConnectionDescription*, int, const wchar_t*, IGVDataSourceDescription*,
                  const wchar_t*, IGVDataSourceDescription*) override {
    return 0;
  }
  int SetNextLogicalName(IGVContext*, const wchar_t*) override { return 0; }
  int bZExecuteRequeteSQLEx(IGVTable**, IGVContext*, const wchar_t*, IGVConnectionDescription*,
                            ISQLParserInformation*, unsigned int, const IGVQueryExecution*) override {
    return 0;
  }
  int bFreeDataSource(IGVContext*, const wchar_t*, IGVConnectionDescription*) override { return 0; }
  int bValidConnection(IGVConnectionDescription*) override { return 0; }
  int bSetZB(IZBForGV*) override { return 0; }
  int bSupprimeFichier(IGVContext*, IGVConnectionDescription*, const wchar_t*,
                       IGVDataSourceDescription*) override {
    return 0;
  }
  int bGetDatabaseList(CXYString<wchar_t>*, IGVConnectionDescription*, unsigned int) override { return 0; }

  // Clears the current driver pointer when it names this driver.
  virtual ~CGVDriver();

  // Gives the driver its error object. Returns 1.
  int bInitDriver();
  virtual CGVError* pclAllocError();

  // The module's start and end (the module's exports call them).
  static int g_GVInitModule(HINSTANCE module);
  static int g_GVTermModule();

 protected:
  int m_nExternalRefCount = 0;
  CGVError* m_pclError = nullptr;
};
