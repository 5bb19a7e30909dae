// The table's slots that write: creation and drop of the table, add,
// modify, delete and delete all, and the memos given for the next write.
#include <ov/IGVContext.h>

#include "access/GVDataAccess.h"
#include "access/GVTable.h"
#include "access/GVTableCommon.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/HeldRef.h"

using namespace gvtable;

// Runs the table's writing operations by handing each one to the data access kept for the calling
// context. Creation and drop share one template, which opens the connection, obtains the data
// access, runs the given work on it, and settles which error object reports a failure and whether
// the data access stays. Adds, modifications, deletions and memo settings go through _Forward
// instead, and the adds and modifications also pass through AnsweredWrite, which turns warnings
// into an answer of 0.
template <class Work>
int CGVTable::_nCreateOrDrop(IGVContext* context, bool drop, Work&& work) {
  CGVError* error = m_pclDriver != nullptr ? pclGetError() : nullptr;
  if (error != nullptr) error->Reset();
  return _OnContext(context, [&] {
    // A missing driver leaves error null, so the call is refused here, before any data access is
    // asked for.
    if (m_pclConnection == nullptr || error == nullptr || !m_pclConnection->bOpenCreate(error)) {
      _SetContextLastGVError(context, error);
      return 0;
    }
    int created = 0;
    CHeldRef<CGVDataAccess> dataAccess(_pclGetDataAccess(context, &created));
    if (!dataAccess) return 0;
    // Cleared first, so that what is copied after a failure comes from this work and not from an
    // earlier one.
    dataAccess->pclGetErrorNoRef()->Reset();
    const int done = work(dataAccess.get()) ? 1 : 0;
    // Must come before the removal below. A failed creation on a data access that existed already
    // is not copied: its error stays in that data access, which is kept.
    if (!done && (drop || created)) error->Copy(dataAccess->pclGetErrorNoRef());
    // A drop removes the data access whether it succeeded or not. A creation removes it only when
    // it failed and this same call had made it, so a failure never discards one that was in use
    // before.
    if (drop || (!done && created)) _RemoveDataAccess(context, dataAccess.get());
    return done;
  });
}

// ---- Creation and drop ----

int CGVTable::bZCreationSiInexistant(IGVContext* context, eGV_ACCESS access, const wchar_t* password) {
  return _nCreateOrDrop(context, false, [&](CGVDataAccess* dataAccess) {
    return dataAccess->bZCreationSiInexistant(access, password);
  });
}

int CGVTable::bZCreation(IGVContext* context, const wchar_t* password) {
  return _nCreateOrDrop(context, false,
                        [&](CGVDataAccess* dataAccess) { return dataAccess->bZCreation(password, 1); });
}

int CGVTable::bSupprimeFichier(IGVContext* context) {
  return _nCreateOrDrop(context, true, [&](CGVDataAccess* dataAccess) { return dataAccess->bSupprimeFichier(); });
}

// ---- Writes ----

namespace {

// An add or modification that the server carried out with warnings (it
// stored a value as another) answers 0 with its warning-level error, once
// its work is done: the row is written as the server holds it.
template <class Write>
int AnsweredWrite(CGVDataAccess* dataAccess, Write&& write) {
  // The result is dropped on purpose: this call clears warnings left by an earlier operation,
  // which would otherwise make a clean write answer 0.
  dataAccess->bTakeWriteWarnings();
  const int done = write() ? 1 : 0;
  // Asked after the write has run. A write that returns 1 answers 1 without warnings and 0 with
  // them, so a 0 alone does not tell the caller that the row was not written.
  return dataAccess->bTakeWriteWarnings() ? 0 : done;
}

}  // namespace

int CGVTable::bZAjoute(IGVContext* context, unsigned int flags, eGV_LOCKTYPE lock) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return AnsweredWrite(dataAccess, [&] { return dataAccess->bZAjoute(flags, lock); });
  });
}

int CGVTable::bZEcrit(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return AnsweredWrite(dataAccess, [&] { return dataAccess->bZEcrit(record, flags, lock); });
  });
}

int CGVTable::bZModifie(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    return AnsweredWrite(dataAccess, [&] { return dataAccess->bZModifie(record, flags, lock); });
  });
}

// Deletions skip AnsweredWrite, so the data access's own result is returned as it is.
int CGVTable::bZSupprime(IGVContext* context, long record, eGV_LOCKTYPE lock) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZSupprime(record, lock); });
}

int CGVTable::bSupprimeTout(IGVContext* context) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) { return dataAccess->bSupprimeTout(); });
}

// ---- Memos for the next write ----

int CGVTable::bSetBLOB(IGVContext* context, unsigned int memo, const CAny* value) {
  return _Forward<int>(context, kForwardPlain, [&](CGVDataAccess* dataAccess) {
    // Tested inside the forwarded work, so a null value is reported only once _Forward has reached
    // the data access.
    if (value == nullptr) return _nBadArgument(context, kSiteBadArgument);
    return dataAccess->bSetBLOB(memo, value);
  });
}

int CGVTable::bZAttacheMemo(IGVContext* context, unsigned int memo, const wchar_t* file) {
  return _Forward<int>(context, kForwardPlain,
                       [&](CGVDataAccess* dataAccess) { return dataAccess->bZAttacheMemo(memo, file); });
}
