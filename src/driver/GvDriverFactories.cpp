// The driver's default factories: the objects of every layer that the back
// end may specialise, each made with new (std::nothrow) so that a factory
// documented as answering null does so when memory runs out.
#include <new>

#include "access/GVDataAccess.h"
#include "access/GVIDAuto.h"
#include "access/GVTable.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVDataSourceDescription.h"
#include "model/GVItemDescription.h"
#include "sql/GVCommand.h"
#include "sql/GVParameter.h"

CGVConvertVariant* CGVDriver::pclAllocVariant(CGVError* error, CGVConnectionDescription* connection) {
  CGVError* reported = error != nullptr ? error : m_pclError;
  auto* value = new (std::nothrow) CGVConvertVariant(reported, connection);
  // Its callers answer 0 on null: the reason is said here.
  if (value == nullptr) g_SetErrorNoMemory(reported);
  return value;
}

// Row identities of the server's own kind are never made: a row is known by
// its values.
CGVConvertVariant* CGVDriver::pclAllocVariantRowID(CGVError*, CGVConnectionDescription*) { return nullptr; }

CGVDataSourceDescription* CGVDriver::pclAllocDataSourceDescription(CGVConnectionDescription* connection,
                                                                   CGVError* error) const {
  return new (std::nothrow) CGVDataSourceDescription(connection, error);
}

CGVContext* CGVDriver::pclAllocContext() { return new (std::nothrow) CGVContext(); }

CGVDataAccess* CGVDriver::pclAllocDataAccess(IGVDataSourceDescription* description,
                                             CGVConnectionDescription* connection, CGVError* error) const {
  if (connection == nullptr || error == nullptr) return nullptr;
  return new (std::nothrow) CGVDataAccess(description, connection, error);
}

// The statement, the connection description and the SQL-function driver
// speak one server's dialect: only the back end's driver makes them (its
// overrides), and these bases answer null.
CGVStatement* CGVDriver::pclAllocStatement(CGVDataAccess*, CGVConnectionDescription*, CGVError*) const {
  return nullptr;
}

CGVColumn* CGVDriver::pclAllocColumn(CGVError* error, IGVItemDescription* item) {
  if (item == nullptr) return nullptr;
  const int type = item->eGVGetItemType();
  if (type <= 0 || type == 8 || type >= 32) return nullptr;
  auto* column = new (std::nothrow) CGVSQLColumn(error, item);
  if (column == nullptr) g_SetErrorNoMemory(error);
  return column;
}

CGVCommand* CGVDriver::pclAllocCommand(CGVError* error, CGVConnectionDescription* connection) {
  return new (std::nothrow) CGVCommand(error, connection);
}

CGVError* CGVDriver::pclAllocError() { return new (std::nothrow) CGVError(); }

CGVIDAuto* CGVDriver::pclAllocIDAuto() { return new (std::nothrow) CGVIDAuto(); }

CGVParameter* CGVDriver::pclAllocParameter(CGVConvertVariant* value, unsigned long offset, unsigned int kind,
                                           const wchar_t* name) {
  return new (std::nothrow) CGVParameter(value, offset, kind, name);
}

CGVItemDescription* CGVDriver::pclAllocItemDescription() { return new (std::nothrow) CGVItemDescription(); }

// The back end's (see pclAllocStatement).
CGVConnectionDescription* CGVDriver::_pclAllocConnectionDescription(const wchar_t*,
                                                                    IGVConnectionDescription*) {
  return nullptr;
}

CGVTable* CGVDriver::_pclAllocTable(const wchar_t* key, IGVDataSourceDescription* description,
                                    CGVConnectionDescription* connection, CGVError* error) {
  return new (std::nothrow) CGVTable(key, description, connection, error);
}

// The back end's (see pclAllocStatement).
CGVDriverSQL* CGVDriver::_pclAllocDriverSQL(CGVError*) { return nullptr; }

CGVCommand* pclAllocCommand(CGVError* error, CGVConnectionDescription* connection) {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocCommand(error, connection) : nullptr;
}

// A value made for a column is bound to it: its item's host type (`type`
// when not 0) and size, its descriptions. Without a column the value is a
// bare value of the host type. A value the column cannot take is deleted:
// null.
CGVConvertVariant* CGVDriver::pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                                      CGVColumn* column, unsigned short type) {
  CGVConvertVariant* value = pclAllocVariant(error, connection);
  if (value == nullptr) return nullptr;
  if (column == nullptr) {
    value->InitTypeVariantAny(type, 0);
  } else if (!column->bInitVariant_NV_Any(error, value, type)) {
    delete value;
    return nullptr;
  }
  return value;
}

// The same for the host value's own type, which then goes into the value;
// a value that cannot take it is deleted: null.
CGVConvertVariant* CGVDriver::pclGetNewVariant_NV_Any(CGVError* error, CGVConnectionDescription* connection,
                                                      CGVColumn* column, const CAny* source) {
  // A column gives its item's type; a bare value takes the host value's.
  const unsigned short type = column == nullptr && source != nullptr ? source->nGetTypeCode() : 0;
  CGVConvertVariant* value = pclGetNewVariant_NV_Any(error, connection, column, type);
  if (value == nullptr) return nullptr;
  if (source != nullptr && !value->bSetValue(source)) {
    delete value;
    return nullptr;
  }
  return value;
}

CGVParameter* CGVDriver::pclAllocParameter_col(CGVColumn* column, CGVConvertVariant* value,
                                               unsigned long offset, unsigned int kind, const wchar_t* name) {
  CGVParameter* parameter = pclAllocParameter(value, offset, kind, name);
  if (parameter != nullptr) parameter->SetColum(column);
  return parameter;
}
