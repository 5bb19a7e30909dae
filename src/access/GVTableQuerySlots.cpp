// The table's slots for key searches, filters, saved positions, the next
// operation and host queries. The two filters and the host query first make
// sure that the host's SQL engine is recent enough (once per driver). Null
// host pointers are passed on as GVTableSlots.cpp says.
#include <ov/IGVContext.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/SQLParserInformation.h>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "access/GVTableCommon.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/HeldRef.h"

using namespace gvtable;

// ---- Searches ----

// The host's fourth and seventh arguments are the data access's `read` and
// `forward`, in the host's order.
int CGVTable::bZRecherche(IGVContext* context, const wchar_t* item, const CAny* value, int generic, int read,
                          eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, int forward, unsigned int flags) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZRecherche(item, value, generic, read, lock, granted, forward, flags);
  });
}

int CGVTable::bZAnnuleRecherche(IGVContext* context, const wchar_t* item) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZAnnuleRecherche(item); });
}

int CGVTable::bEvalZTrouve(IGVContext* context, const wchar_t* item, int* found, int* other) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bEvalZTrouve(item, found, other);
  });
}

int CGVTable::bSetNextOperation(IGVContext* context, eGV_OPERATION operation) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bSetNextOperation(operation); });
}

// ---- Filters: the SQL-engine check first ----

int CGVTable::bZFiltre(IGVContext* context, ISQLParserInformation* parse, wchar_t* item) {
  if (!_bCheckedSQLEngine(parse)) return 0;
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZFiltre(parse, item); });
}

int CGVTable::bZFiltre(IGVContext* context, const wchar_t* item, const CAny* from, int fromIncluded, const CAny* to,
                       int toIncluded, ISQLParserInformation* parse) {
  if (!_bCheckedSQLEngine(parse)) return 0;
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZFiltre(item, from, fromIncluded, to, toIncluded, parse);
  });
}

// The host's flags are not passed on.
int CGVTable::bZActiveFiltre(IGVContext* context, const wchar_t* item, unsigned int) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZActiveFiltre(item); });
}

int CGVTable::bZDesactiveFiltre(IGVContext* context, const wchar_t* item, unsigned int) {
  return _Forward<int>(context, kForwardNoneIsDone,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZDesactiveFiltre(item); });
}

// ---- Saved positions ----

int CGVTable::bZSauvePosition(IGVContext* context, const wchar_t* item, int* position, unsigned int kind) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZSauvePosition(position, item, static_cast<eGVPOSITION>(kind));
  });
}

int CGVTable::bZRetourPosition(IGVContext* context, int position, wchar_t* item, int keep, unsigned int kind) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZRetourPosition(position, item, keep, static_cast<eGVPOSITION>(kind));
  });
}

int CGVTable::bZLiberePosition(IGVContext* context, int position) {
  return _Forward<int>(context, kForwardNoneIsDone,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZLiberePosition(position); });
}

int CGVTable::bCompareTablePosition(IGVContext* context, int first, int second, int* same) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bCompareTablePosition(first, second, same);
  });
}

// ---- Host queries ----

// The query runs in the context's data access (made for it when missing);
// the table's own error object is not reset. A query that fails goes with
// its data access, unless the host only prepared it; one that yields rows
// makes its result's description the table's.
int CGVTable::bExecuteQuery(int* result, IGVContext* context, const wchar_t* text, ISQLParserInformation* parse,
                            unsigned int mode, const IGVQueryExecution* execution) {
  if (!_bCheckedSQLEngine(parse)) return 0;
  return _OnContext(context, [&] {
    if (result == nullptr) return _nBadArgument(context, kSiteBadArgument);
    int created = 0;
    CHeldRef<CGVDataAccess> dataAccess(_pclGetDataAccess(context, &created));
    if (!dataAccess) return 0;
    dataAccess->pclGetErrorNoRef()->Reset();
    const int ran = dataAccess->bExecuteQuery(result, text, parse, mode, execution) ? 1 : 0;
    if (!ran) {
      CGVError* error = pclGetError();
      if (error != nullptr) error->Copy(dataAccess->pclGetErrorNoRef());
      if (!dataAccess->bZPrepareRequeteCalled()) _RemoveDataAccess(context, dataAccess.get());
      return 0;
    }
    if (!dataAccess->bZPrepareRequeteCalled() && *result != 0) {
      IGVDataSourceDescription* described = dataAccess->piGetDataSourceDescriptionForZB();
      if (described != nullptr) {
        if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
        m_piDescription = described;
      }
    }
    return ran;
  });
}

// The check runs as a host call under the process-wide lock, before any
// error object is reset; a refusal leaves user error 16 on the table's.
bool CGVTable::_bCheckedSQLEngine(ISQLParserInformation* parse) {
  return g_TableEntry(this, false, [&] {
    if (m_pclDriver == nullptr) return false;
    CGVHostCall call;
    return _bCheckSQLEngine(parse);
  });
}
