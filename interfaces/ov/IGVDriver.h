// The driver object as the host holds it: the object that the library's
// piQueryInterface hands out with one host reference.
//
// The host calls these operations by slot; the order below is final. The
// integer results are 1 for success and 0 for failure unless a comment says
// otherwise; after a 0 the host reads piGetLastError.
#pragma once

#include <ov/IGVError.h>
#include <ov/IGVVersion.h>

// Host interfaces that the driver receives; the host owns every one of them.
class IGVConnectionDescription;
class IGVContext;
class IGVCopyCtx;
class IGVDataSourceDescription;
class IGVQueryExecution;
class IGVQueryParametersValue;
class IGVTable;
class ISQLParserInformation;
class IRerAdav;
class IVMData;
class IZBForGV;

// Values the host passes in and receives back: its variant value and its
// dynamic wide string.
class CAny;
template <typename T>
class CXYString;

// The host's locking mode; its values are the host's, stored and never
// interpreted by the driver.
enum _eGV_ZMODE : int;

class IGVDriver : public IGVVersion {
 public:
  // The host's count of its references; the release that brings it to 0
  // deletes the driver and returns 0.
  virtual void ExternalAddRef() = 0;
  virtual int nExternalRelease() = 0;
  // 1: the SQL-function interface (an IGVDriverSQL) with one host reference
  // added; any other number: null.
  virtual IGVVersion* piGetInterface(int number) = 0;
  virtual int bOpenConnection(IGVConnectionDescription* connection) = 0;
  virtual int bCloseConnection(IGVConnectionDescription* connection) = 0;
  virtual int bCopyContext(IGVCopyCtx* copy, IGVContext* source, IGVContext* destination,
                           unsigned int flags) = 0;
  // The driver's error, borrowed: no reference is added.
  virtual IGVError* piGetLastError() = 0;
  virtual int bZMode(IGVContext* context, _eGV_ZMODE mode) = 0;
  // The table with one host reference added.
  virtual IGVTable* piGetTable(IGVConnectionDescription* connection,
                               IGVDataSourceDescription* description) = 0;
  virtual int bGetTableList(CAny* list, IGVConnectionDescription* connection, unsigned int flags) = 0;
  // The server's description of a table with one host reference, or null.
  virtual IGVDataSourceDescription* piGetTableDesc(const wchar_t* table,
                                                   IGVConnectionDescription* connection) = 0;
  virtual int bZExecuteRequeteSQL(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                                  IGVConnectionDescription* connection, ISQLParserInformation* parser,
                                  unsigned int flags) = 0;
  virtual int bCloseContext(IGVContext* context) = 0;
  virtual int bTransactionBegin(IGVConnectionDescription* connection, const wchar_t* name) = 0;
  virtual int bTransactionCommit(IGVConnectionDescription* connection, const wchar_t* name) = 0;
  virtual int bTransactionRollBack(IGVConnectionDescription* connection, const wchar_t* name) = 0;
  virtual int bSQLBloqueTable(IGVConnectionDescription* connection, const wchar_t* table) = 0;
  virtual int bSQLBloqueRequete(IGVConnectionDescription* connection, ISQLParserInformation* parser) = 0;
  virtual int bSQLFormatColonne(IGVConnectionDescription* connection, CAny* types) = 0;
  virtual int bZConnexionDiagnose(CAny* report, IGVConnectionDescription* connection, const wchar_t* text,
                                  unsigned int flags) = 0;
  virtual int bGetProviderList(CAny* list) = 0;
  virtual int bTableExists(int* exists, const wchar_t* table, IGVConnectionDescription* connection) = 0;
  virtual int bGetLinkList(CAny* list, const wchar_t* table, IGVDataSourceDescription* description,
                           IGVConnectionDescription* connection, unsigned int flags) = 0;
  virtual int bGetListeSource(CAny* list, int kind) = 0;
  virtual int bSetQueryParameters(IGVContext* context, IGVConnectionDescription* connection,
                                  IGVQueryParametersValue* values) = 0;
  virtual int bSetVMAndRerAdav(IRerAdav* libraryShop, IVMData* vmData) = 0;
  virtual int bFiltreAuto(IGVContext* context, IGVConnectionDescription* connection, int kind,
                          const wchar_t* table, IGVDataSourceDescription* description,
                          const wchar_t* linkedTable, IGVDataSourceDescription* linkedDescription) = 0;
  virtual int SetNextLogicalName(IGVContext* context, const wchar_t* name) = 0;
  virtual int bZExecuteRequeteSQLEx(IGVTable** result, IGVContext* context, const wchar_t* queryName,
                                    IGVConnectionDescription* connection, ISQLParserInformation* parser,
                                    unsigned int flags, const IGVQueryExecution* execution) = 0;
  virtual int bFreeDataSource(IGVContext* context, const wchar_t* queryName,
                              IGVConnectionDescription* connection) = 0;
  virtual int bValidConnection(IGVConnectionDescription* connection) = 0;
  virtual int bSetZB(IZBForGV* zb) = 0;
  virtual int bSupprimeFichier(IGVContext* context, IGVConnectionDescription* connection, const wchar_t* table,
                               IGVDataSourceDescription* description) = 0;
  virtual int bGetDatabaseList(CXYString<wchar_t>* list, IGVConnectionDescription* connection,
                               unsigned int flags) = 0;

 protected:
  ~IGVDriver() = default;
};
