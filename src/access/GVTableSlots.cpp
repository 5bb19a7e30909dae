// The table's slots that reach the calling context's data access: the
// forwards, opening and closing, the locking mode and rebuilding indexes
// (searches, filters, positions and host queries: GVTableQuerySlots.cpp).
//
// A null host pointer that the data access reads on every path is refused
// here (user error 44). One that some path never reaches is passed on: the
// data access answers its own error first and refuses the null where it
// would read it.
#include <ov/IGVContext.h>
#include <ov/SQLParserInformation.h>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "access/GVTableCommon.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVContext.h"
#include "driver/GVError.h"
#include "driver/GVHostCall.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "runtime/UserErrors.h"

using namespace gvtable;

namespace {

// The direction comes from the host as a bare number, so it can lie outside the enumeration. The
// test relies on the valid directions being consecutive, 0 to 3: -1 and 4 are both refused.
bool bValidDirection(eGV_PARSEDIRECTION direction) {
  return direction >= GV_PARSE_FIRST && direction <= GV_PARSE_PREVIOUS;
}

}  // namespace

// ---- Plain forwards ----

int CGVTable::bIsOpened(IGVContext* context) {
  // Does not go through _Forward, because asking must not disturb anything: no error object is
  // reset, and a context without a data access simply gives 0 instead of raising an error.
  return g_TableEntry(this, 0, [&] {
    // _pclFindDataAccess takes the lock for the lookup only and returns a counted reference, which
    // the holder gives back on every way out.
    CHeldRef<CGVDataAccess> dataAccess(_pclFindDataAccess(context));
    return dataAccess && dataAccess->bIsOpened() ? 1 : 0;
  });
}

int CGVTable::bNbEnrNeedParse(IGVContext* context, int* needParse, const wchar_t* item) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    // The null test sits inside the forwarded work, so a missing data access is reported before a
    // bad argument. The other slots that check a pointer or a direction keep the same order.
    if (needParse == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bNbEnrNeedParse(needParse, item);
  });
}

int CGVTable::bZRaye(IGVContext* context, long record, eGV_LOCKTYPE lock) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZRaye(record, lock); });
}

int CGVTable::bZLibere(IGVContext* context) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) { return dataAccess->bZLibere(); });
}

int CGVTable::bZLit(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZLit(record, lock, granted); });
}

int CGVTable::bZLitxxx(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, int n,
                       eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, unsigned int flags) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    // Only the direction is checked here; n, the item and the granted pointer go on as the host
    // gave them.
    if (!bValidDirection(direction)) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bZLitxxx(item, direction, n, lock, granted, flags);
  });
}

int CGVTable::bSkipRecord(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, long n,
                          int unused, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, unsigned int flags) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    // Same check as in bZLitxxx, but n is a long here and an int there, so the two slots cannot
    // share one forwarding call without narrowing it.
    if (!bValidDirection(direction)) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bSkipRecord(item, direction, n, unused, lock, granted, flags);
  });
}

int CGVTable::bZBloqueFichier(IGVContext* context, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZBloqueFichier(lock, granted); });
}

int CGVTable::bZDebloqueFichier(IGVContext* context) {
  // Unlocking with no data access is an error here, unlike bZFerme, which answers 1 when it finds
  // none.
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZDebloqueFichier(); });
}

int CGVTable::bZBloqueNumEnr(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZBloqueNumEnr(record, lock, granted); });
}

int CGVTable::bZDebloqueNumEnr(IGVContext* context, long record) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZDebloqueNumEnr(record); });
}

int CGVTable::bZEnDehors(IGVContext* context, const wchar_t* item, int* outside) {
  // With kForwardNoWait the data access is used without a reference of its own. That holds only as
  // long as the process-wide lock is kept throughout the work, so a call that could let the lock
  // go in between must not use this mode.
  return _Forward<int>(context, kForwardNoWait,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZEndehors(item, outside); });
}

long long CGVTable::llGetRecNum(IGVContext* context) {
  // kForwardNoReset leaves the errors of the previous operation readable after this call, and a
  // missing data access is raised at its own site. The result type is long long because
  // _Forward<int> would cut a record number above 2147483647.
  return _Forward<long long>(context, kForwardNoReset,
                             [&](CGVDataAccess* dataAccess) { return dataAccess->llGetRecNum(); });
}

int CGVTable::bGetRecNumState(IGVContext* context, long record, unsigned int* state) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bGetRecNumState(record, state); });
}

int CGVTable::bZVersion(IGVContext* context, int* version) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    if (version == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bZVersion(version);
  });
}

int CGVTable::bZNbEnr(IGVContext* context, long* count, unsigned int options, unsigned int flags) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    if (count == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bZNbEnr(count, options, flags);
  });
}

int CGVTable::bZPositionCourante(IGVContext* context, const wchar_t* item, int* position,
                                 eGV_PRECISION precision, unsigned int) {
  // The host's last argument is not passed on, while bZPositionne does forward its flags. The data
  // access also takes the position pointer before the item, the reverse of the host's order.
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    if (position == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bZPositionCourante(position, item, precision);
  });
}

int CGVTable::bZPositionne(IGVContext* context, const wchar_t* item, unsigned int position, eGV_PRECISION precision,
                           unsigned int flags) {
  // The position is unsigned and is not range-checked here; its meaning depends on the precision
  // passed along with it.
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZPositionne(item, position, precision, flags);
  });
}

int CGVTable::bGetBLOB(IGVContext* context, unsigned int item, CAny* value) {
  // The memo was read with its row (a file attached to it is read from
  // the disk): the server is not asked.
  return _Forward<int>(context, kForwardNoWait, [&](CGVDataAccess* dataAccess) {
    if (value == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bGetBLOB(item, value);
  });
}

int CGVTable::bGetRecord(IGVContext* context, CGVZBRecord** record) {
  // Takes the same uncounted path as bGetBLOB, so the same condition applies: the lock must be
  // held until the work returns.
  return _Forward<int>(context, kForwardNoWait, [&](CGVDataAccess* dataAccess) {
    if (record == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bGetRecord(record);
  });
}

int CGVTable::bSetRecord(IGVContext* context, CGVZBRecord* record) {
  // Unlike bGetRecord, this holds a counted reference on the data access while the work runs.
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    if (record == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bSetRecord(record);
  });
}

int CGVTable::bExtraitMemo(IGVContext* context, unsigned int item, const wchar_t* path) {
  // Before any read nothing is written, and no file named.
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bExtraitMemo(item, path); });
}

int CGVTable::bZChangeCle(IGVContext* context, const wchar_t* item, unsigned int flags) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZChangeCle(item, flags); });
}

int CGVTable::bZConstruitValCle(IGVContext* context, CAny* key, const wchar_t* item, unsigned int flags,
                                CAny** components) {
  // Not offered, whatever the arguments: the key is never read.
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZConstruitValCle(key, item, flags, components);
  });
}

// ---- Opening, closing, locking mode, indexes ----

int CGVTable::bZOuvre(IGVContext* context, eGV_ACCESS access, const wchar_t* password) {
  // Without a driver the error stays null, but then _OnContext answers 0 before the work below
  // runs.
  CGVError* error = m_pclDriver != nullptr ? pclGetError() : nullptr;
  if (error != nullptr) error->Reset();
  return _OnContext(context, [&] {
    // The connection has to be open before a data access is made, so a failure here leaves nothing
    // to take out again. The table's error, which bOpen was given, is handed to the context, where
    // the host reads it.
    if (m_pclConnection == nullptr || error == nullptr || !m_pclConnection->bOpen(error)) {
      _SetContextLastGVError(context, error);
      return 0;
    }
    int created;
    CHeldRef<CGVDataAccess> dataAccess(_pclGetDataAccess(context, &created));
    if (!dataAccess) return 0;
    dataAccess->pclGetErrorNoRef()->Reset();
    const int opened = dataAccess->bZOuvre(access, password) ? 1 : 0;
    // A data access made for this open goes again; one that was open
    // before stays, its error in the context's error object only.
    if (!opened && created) {
      // The reason is copied to the table's error first, because the data access that carries it
      // is about to leave the registries. The local holder keeps the object itself valid until the
      // return.
      error->Copy(dataAccess->pclGetErrorNoRef());
      _RemoveDataAccess(context, dataAccess.get());
    }
    return opened;
  });
}

int CGVTable::bZFerme(IGVContext* context) {
  return _OnContext(context, [&] {
    CHeldRef<CGVDataAccess> dataAccess(_pclFindDataAccess(context));
    // Having nothing to close counts as done, so a second close in the same context answers 1.
    // This way out leaves the query bind variable as it is.
    if (!dataAccess) return 1;
    dataAccess->pclGetErrorNoRef()->Reset();
    const int closed = dataAccess->bZFerme() ? 1 : 0;
    CGVError* error = pclGetError();
    if (!closed && error != nullptr) error->Copy(dataAccess->pclGetErrorNoRef());
    // Runs whether or not the close succeeded: a failed close is reported once, and the next one
    // finds no data access and answers 1. The removal also clears the process-wide memo, so that
    // later lookups cannot return this data access.
    _RemoveDataAccess(context, dataAccess.get());
    SetQueryBindVariable(nullptr);
    return closed;
  });
}

int CGVTable::bZMode(IGVContext* context, _eGV_ZMODE mode) {
  // The mode is kept by the driver context under the table's logical name, not by a data access,
  // so it can be set before the table is opened. The context is made when it does not exist yet.
  return _OnContext(context, [&] {
    int created;
    CHeldRef<CGVContext> driverContext(m_pclDriver->pclGetContext(context, &created));
    if (!driverContext) return 1;
    return driverContext->bZMode(pszGetLogicalName(), mode) ? 1 : 0;
  });
}

int CGVTable::bZReindexe(IGVContext* context, unsigned int flags, IGaugeControl* gauge) {
  return _OnContext(context, [&] {
    int created;
    // Needs no earlier open, since a missing data access is made here. It stays registered
    // whatever the answer, so a later bZOuvre finds it with created at 0 and does not remove it if
    // that open fails.
    CHeldRef<CGVDataAccess> dataAccess(_pclGetDataAccess(context, &created));
    if (!dataAccess) return 0;
    return dataAccess->bZReindexe(flags, gauge) ? 1 : 0;
  });
}

// ---- The table cache ----

int CGVTable::bFreeCache(IGVContext* context) {
  // Asking to free the cache in a context without a data access is an error, not a silent success.
  // The counted reference keeps the data access alive while it lets its cache go.
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) { return dataAccess->bFreeCache(); });
}
