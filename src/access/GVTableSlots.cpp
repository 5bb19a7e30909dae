// The table's slots that reach the calling context's data access: the
// forwards, opening and closing, the locking mode, rebuilding indexes, and
// the filters and queries behind the SQL-engine check.
//
// TO BE COMPLETED with the data access class: until it exists no data access
// can be made (the driver's factory answers null), so every forward answers
// as for a context without one, and what each passes on is said in its
// slot's comment.
#include <ov/IGVContext.h>
#include <ov/SQLParserInformation.h>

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

// The lookups' reference, given back through the data access's counting.
struct CDataAccessRelease {
  void operator()(CGVDataAccess* dataAccess) const { CRefTraits<CGVDataAccess>::Release(dataAccess); }
};
using CHeldDataAccess = CHeldRef<CGVDataAccess, CDataAccessRelease>;

[[maybe_unused]] bool bValidDirection(eGV_PARSEDIRECTION direction) {
  return direction >= GV_PARSE_FIRST && direction <= GV_PARSE_PREVIOUS;
}

}  // namespace

template <class Result, class Work>
Result CGVTable::_Forward(IGVContext* context, unsigned how, Work&& work) {
  return g_TableEntry(this, Result(0), [&]() -> Result {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    const bool reset = (how & kForwardNoReset) == 0;
    CGVError* error = pclGetError();
    if (reset && error != nullptr) error->Reset();
    CHeldDataAccess dataAccess(_pclFindDataAccess(context));
    if (!dataAccess) {
      if (context != nullptr && (how & kForwardNoneIsDone) != 0) return 1;
      if (reset)
        _AddNoDataAccess(kSiteNoDataAccess, false);
      else
        _AddNoDataAccess(kSiteRecNumNoDataAccess, true);
      return 0;
    }
    return work(dataAccess.get());
  });
}

// ---- Plain forwards ----

int CGVTable::bIsOpened(IGVContext* context) {
  return g_TableEntry(this, 0, [&] {
    CHeldDataAccess dataAccess(_pclFindDataAccess(context));
    return dataAccess ? 1 : 0;
  });
}

int CGVTable::bNbEnrNeedParse(IGVContext* context, int*, const wchar_t*) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bNbEnrNeedParse */ });
}

int CGVTable::bZRaye(IGVContext* context, long, eGV_LOCKTYPE) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZRaye */ });
}

int CGVTable::bZLibere(IGVContext* context) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZLibere */ });
}

int CGVTable::bZLit(IGVContext* context, long, eGV_LOCKTYPE, eGV_LOCKTYPE*) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZLit */ });
}

int CGVTable::bZLitxxx(IGVContext* context, const wchar_t*, eGV_PARSEDIRECTION, int, eGV_LOCKTYPE, eGV_LOCKTYPE*, unsigned int) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZLitxxx */ });
}

int CGVTable::bSkipRecord(IGVContext* context, const wchar_t*, eGV_PARSEDIRECTION, long, int, eGV_LOCKTYPE, eGV_LOCKTYPE*, unsigned int) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bSkipRecord */ });
}

int CGVTable::bZBloqueFichier(IGVContext* context, eGV_LOCKTYPE, eGV_LOCKTYPE*) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZBloqueFichier */ });
}

int CGVTable::bZDebloqueFichier(IGVContext* context) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZDebloqueFichier */ });
}

int CGVTable::bZBloqueNumEnr(IGVContext* context, long, eGV_LOCKTYPE, eGV_LOCKTYPE*) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZBloqueNumEnr */ });
}

int CGVTable::bZDebloqueNumEnr(IGVContext* context, long) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZDebloqueNumEnr */ });
}

int CGVTable::bZEnDehors(IGVContext* context, const wchar_t*, int*) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZEndehors */ });
}

long long CGVTable::llGetRecNum(IGVContext* context) {
  return _Forward<long long>(context, kForwardNoReset,
                             [](CGVDataAccess*) { return 0; /* llGetRecNum */ });
}

int CGVTable::bGetRecNumState(IGVContext* context, long, unsigned int*) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bGetRecNumState */ });
}

int CGVTable::bZVersion(IGVContext* context, int*) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZVersion */ });
}

int CGVTable::bZNbEnr(IGVContext* context, long*, unsigned int, unsigned int) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZNbEnr */ });
}

int CGVTable::bZPositionCourante(IGVContext* context, const wchar_t*, int*, eGV_PRECISION, unsigned) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZPositionCourante */ });
}

int CGVTable::bZPositionne(IGVContext* context, const wchar_t*, unsigned int, eGV_PRECISION, unsigned int) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZPositionne */ });
}

int CGVTable::bGetBLOB(IGVContext* context, unsigned int, CAny*) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bGetBLOB */ });
}

int CGVTable::bGetRecord(IGVContext* context, CGVZBRecord**) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bGetRecord */ });
}

int CGVTable::bSetRecord(IGVContext* context, CGVZBRecord*) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bSetRecord */ });
}

int CGVTable::bExtraitMemo(IGVContext* context, unsigned int, const wchar_t*) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bExtraitMemo */ });
}

int CGVTable::bZChangeCle(IGVContext* context, const wchar_t*, unsigned int) {
  return _Forward<int>(context, kForwardPlain,
                       [](CGVDataAccess*) { return 0; /* bZChangeCle */ });
}

int CGVTable::bZConstruitValCle(IGVContext* context, CAny*, const wchar_t*, unsigned int, CAny**) {
  return _Forward<int>(context, kForwardPlain, [](CGVDataAccess*) { return 0; /* bZConstruitValCle */ });
}

// ---- Opening, closing, locking mode, indexes ----

int CGVTable::bZOuvre(IGVContext* context, eGV_ACCESS access, const wchar_t* password) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    CGVError* error = pclGetError();
    if (error != nullptr) error->Reset();
    if (context == nullptr) {
      _AddNoDataAccess(kSiteNoDataAccess, false);
      return 0;
    }
    if (m_pclConnection == nullptr || error == nullptr || !m_pclConnection->bOpen(error)) {
      _SetContextLastGVError(context, error);
      return 0;
    }
    int created;
    CHeldDataAccess dataAccess(_pclGetDataAccess(context, &created));
    (void)access;
    (void)password;
    if (!dataAccess) return 0;
    _RemoveDataAccess(context, dataAccess.get());
    return 0;
  });
}

int CGVTable::bZFerme(IGVContext* context) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    if (context == nullptr) {
      _AddNoDataAccess(kSiteNoDataAccess, false);
      return 0;
    }
    CHeldDataAccess dataAccess(_pclFindDataAccess(context));
    if (!dataAccess) return 1;
    _RemoveDataAccess(context, dataAccess.get());
    SetQueryBindVariable(nullptr);
    return 0;
  });
}

int CGVTable::bZMode(IGVContext* context, _eGV_ZMODE mode) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    if (context == nullptr) {
      _AddNoDataAccess(kSiteNoDataAccess, false);
      return 0;
    }
    int created;
    CHeldRef<CGVContext> driverContext(m_pclDriver->pclGetContext(context, &created));
    if (!driverContext) return 1;
    return driverContext->bZMode(pszGetLogicalName(), mode) ? 1 : 0;
  });
}

int CGVTable::bZReindexe(IGVContext* context, unsigned int flags, IGaugeControl* gauge) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    if (context == nullptr) {
      _AddNoDataAccess(kSiteNoDataAccess, false);
      return 0;
    }
    int created;
    CHeldDataAccess dataAccess(_pclGetDataAccess(context, &created));
    (void)flags;
    (void)gauge;
    return dataAccess ? 1 : 0;
  });
}

// ---- The filters and queries: the SQL-engine check first ----

int CGVTable::_nCheckedNotYetAvailable(IGVContext* context, ISQLParserInformation* parse) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVHostCall call;
    if (!_bCheckSQLEngine(parse)) return 0;
    CGVError* error = pclGetError();
    if (error != nullptr) error->Reset();
    return _nNotSupported(context, kSiteNotYetAvailable);
  });
}

// TO BE COMPLETED with the data access's filters: forwards to its bZFiltre.
int CGVTable::bZFiltre(IGVContext* context, ISQLParserInformation* parse, wchar_t*) {
  return _nCheckedNotYetAvailable(context, parse);
}

// TO BE COMPLETED with the data access's filters: forwards to its bZFiltre
// with the six values.
int CGVTable::bZFiltre(IGVContext* context, const wchar_t*, const CAny*, int, const CAny*, int,
                       ISQLParserInformation* parse) {
  return _nCheckedNotYetAvailable(context, parse);
}

// TO BE COMPLETED with the data access's host queries: the query runs in the
// context's data access, and a result set becomes the table's description.
int CGVTable::bExecuteQuery(int*, IGVContext* context, const wchar_t*, ISQLParserInformation* parse, unsigned int,
                            const IGVQueryExecution*) {
  return _nCheckedNotYetAvailable(context, parse);
}

// ---- The operations of the data access's next issue ----
// TO BE COMPLETED with the data access's creation, writes, searches,
// filters, positions, memo writes, table cache and deletions: until then
// each answers user error 8 (error type 7) on the table's and the context's
// error objects.

int CGVTable::_nNotYetAvailable(IGVContext* context) {
  return g_TableEntry(this, 0, [&] {
    if (m_pclDriver == nullptr) return 0;
    CGVError* error = pclGetError();
    if (error != nullptr) error->Reset();
    return _nNotSupported(context, kSiteNotYetAvailable);
  });
}

int CGVTable::bZCreationSiInexistant(IGVContext* context, eGV_ACCESS, const wchar_t*) {
  return _nNotYetAvailable(context);
}
int CGVTable::bZCreation(IGVContext* context, const wchar_t*) { return _nNotYetAvailable(context); }
int CGVTable::bZAjoute(IGVContext* context, unsigned int, eGV_LOCKTYPE) { return _nNotYetAvailable(context); }
int CGVTable::bZEcrit(IGVContext* context, long, unsigned int, eGV_LOCKTYPE) { return _nNotYetAvailable(context); }
int CGVTable::bZSupprime(IGVContext* context, long, eGV_LOCKTYPE) { return _nNotYetAvailable(context); }
int CGVTable::bZModifie(IGVContext* context, long, unsigned int, eGV_LOCKTYPE) {
  return _nNotYetAvailable(context);
}
int CGVTable::bZRecherche(IGVContext* context, const wchar_t*, const CAny*, int, int, eGV_LOCKTYPE, eGV_LOCKTYPE*,
                          int, unsigned int) {
  return _nNotYetAvailable(context);
}
int CGVTable::bEvalZTrouve(IGVContext* context, const wchar_t*, int*, int*) { return _nNotYetAvailable(context); }
int CGVTable::bSetNextOperation(IGVContext* context, eGV_OPERATION) { return _nNotYetAvailable(context); }
int CGVTable::bZActiveFiltre(IGVContext* context, const wchar_t*, unsigned int) { return _nNotYetAvailable(context); }
int CGVTable::bZDesactiveFiltre(IGVContext* context, const wchar_t*, unsigned int) {
  return _nNotYetAvailable(context);
}
int CGVTable::bZRetourPosition(IGVContext* context, int, wchar_t*, int, unsigned int) {
  return _nNotYetAvailable(context);
}
int CGVTable::bZLiberePosition(IGVContext* context, int) { return _nNotYetAvailable(context); }
int CGVTable::bZSauvePosition(IGVContext* context, const wchar_t*, int*, unsigned int) {
  return _nNotYetAvailable(context);
}
int CGVTable::bSetBLOB(IGVContext* context, unsigned int, const CAny*) { return _nNotYetAvailable(context); }
int CGVTable::bZAttacheMemo(IGVContext* context, unsigned int, const wchar_t*) { return _nNotYetAvailable(context); }
int CGVTable::bZAnnuleRecherche(IGVContext* context, const wchar_t*) { return _nNotYetAvailable(context); }
int CGVTable::bFreeCache(IGVContext* context) { return _nNotYetAvailable(context); }
int CGVTable::bCompareTablePosition(IGVContext* context, int, int, int*) { return _nNotYetAvailable(context); }
int CGVTable::bSupprimeTout(IGVContext* context) { return _nNotYetAvailable(context); }
int CGVTable::bSupprimeFichier(IGVContext* context) { return _nNotYetAvailable(context); }
