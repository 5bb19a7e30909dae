// A table as the host holds it: one logical table or one host query, whose
// record functions the host calls with its own context as the first
// argument of nearly every call (the driver keeps the state of each
// context's use of the table apart).
//
// The host calls these operations by slot; the order below is final (slots
// 0 to 4 are IGVVersion's, 65 to 78 are reserved). The integer results are
// 1 for success and 0 for failure unless a comment says otherwise; after a
// 0 the host reads piGetLastError(context). Record numbers and counts are
// the host's `long` (64-bit on Linux, 32-bit on Windows).
#pragma once

#include <ov/GVParseDirection.h>
#include <ov/IGVError.h>
#include <ov/IGVVersion.h>

class CAny;
class CGVZBRecord;
class IGaugeControl;
class IGVContext;
class IGVDataSourceDescription;
class ISQLParserInformation;

// The host's values, passed through: the access mode of an open, the lock
// type of a read or write (and the one granted), the next operation the
// host announces, the precision of a proportional position, the locking
// mode.
enum eGV_ACCESS : int;
enum eGV_LOCKTYPE : int;
enum eGV_OPERATION : int;
enum eGV_PRECISION : int;
enum _eGV_ZMODE : int;

class IGVTable : public IGVVersion {
 public:
  // The host's count of its references (slots 5 and 6); the release that
  // leaves only the driver's registry holding the table removes it.
  virtual void ExternalAddRef() = 0;
  virtual int nExternalRelease() = 0;
  // The error of the context's last operation, borrowed.
  virtual IGVError* piGetLastError(IGVContext* context) = 0;
  virtual int bIsOpened(IGVContext* context) = 0;
  // The description with one host reference, or null.
  virtual IGVDataSourceDescription* piGetDataSourceDescription() = 0;
  virtual int bNbEnrNeedParse(IGVContext* context, int* needParse, const wchar_t* item) = 0;
  virtual void FreeMemory(IGVContext* context, void** memory) = 0;
  virtual int bZReindexe(IGVContext* context, unsigned int flags, IGaugeControl* gauge) = 0;
  virtual int bZCreationSiInexistant(IGVContext* context, eGV_ACCESS access, const wchar_t* password) = 0;
  virtual int bZCreation(IGVContext* context, const wchar_t* password) = 0;
  virtual int bZOuvre(IGVContext* context, eGV_ACCESS access, const wchar_t* password) = 0;
  virtual int bZMode(IGVContext* context, _eGV_ZMODE mode) = 0;
  virtual int bZFerme(IGVContext* context) = 0;
  virtual int bZAjoute(IGVContext* context, unsigned int flags, eGV_LOCKTYPE lock) = 0;
  virtual int bZEcrit(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) = 0;
  virtual int bZRaye(IGVContext* context, long record, eGV_LOCKTYPE lock) = 0;
  virtual int bZSupprime(IGVContext* context, long record, eGV_LOCKTYPE lock) = 0;
  virtual int bZModifie(IGVContext* context, long record, unsigned int flags, eGV_LOCKTYPE lock) = 0;
  virtual int bZRecherche(IGVContext* context, const wchar_t* item, const CAny* value, int generic,
                          int forward, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, int n,
                          unsigned int flags) = 0;
  virtual int bZLibere(IGVContext* context) = 0;
  virtual int bZLit(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) = 0;
  virtual int bZLitxxx(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, int n,
                       eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, unsigned int flags) = 0;
  virtual int bSkipRecord(IGVContext* context, const wchar_t* item, eGV_PARSEDIRECTION direction, long n,
                          int unused, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted, unsigned int flags) = 0;
  virtual int bZBloqueFichier(IGVContext* context, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) = 0;
  virtual int bZDebloqueFichier(IGVContext* context) = 0;
  virtual int bZBloqueNumEnr(IGVContext* context, long record, eGV_LOCKTYPE lock, eGV_LOCKTYPE* granted) = 0;
  virtual int bZDebloqueNumEnr(IGVContext* context, long record) = 0;
  virtual int bZEnDehors(IGVContext* context, const wchar_t* item, int* outside) = 0;
  virtual int bEvalZTrouve(IGVContext* context, const wchar_t* item, int* found, int* unused) = 0;
  virtual int bSetNextOperation(IGVContext* context, eGV_OPERATION operation) = 0;
  virtual long long llGetRecNum(IGVContext* context) = 0;
  virtual int bGetRecNumState(IGVContext* context, long record, unsigned int* state) = 0;
  // A filter parsed by the host, and a filter by item between two values.
  virtual int bZFiltre(IGVContext* context, ISQLParserInformation* parse, wchar_t* item) = 0;
  virtual int bZFiltre(IGVContext* context, const wchar_t* item, const CAny* from, int fromIncluded,
                       const CAny* to, int toIncluded, ISQLParserInformation* parse) = 0;
  virtual int bZActiveFiltre(IGVContext* context, const wchar_t* item, unsigned int flags) = 0;
  virtual int bZDesactiveFiltre(IGVContext* context, const wchar_t* item, unsigned int flags) = 0;
  virtual int bZRetourPosition(IGVContext* context, int position, wchar_t* item, int keep,
                               unsigned int flags) = 0;
  virtual int bZLiberePosition(IGVContext* context, int position) = 0;
  virtual int bZSauvePosition(IGVContext* context, const wchar_t* item, int* position, unsigned int kind) = 0;
  virtual int bZVersion(IGVContext* context, int* version) = 0;
  virtual int bZNbEnr(IGVContext* context, long* count, unsigned int options, unsigned int flags) = 0;
  virtual int bZPositionCourante(IGVContext* context, const wchar_t* item, int* position,
                                 eGV_PRECISION precision, unsigned int flags) = 0;
  virtual int bZPositionne(IGVContext* context, const wchar_t* item, unsigned int position,
                           eGV_PRECISION precision, unsigned int flags) = 0;
  virtual int bGetBLOB(IGVContext* context, unsigned int item, CAny* value) = 0;
  virtual int bSetBLOB(IGVContext* context, unsigned int item, const CAny* value) = 0;
  // The current record in the host's layout (the record itself, which the
  // next read fills) with one reference for the host on the record's
  // external count. The host gives it back by lowering that count and, when
  // both counts are then 0, calling the record's deleting destructor; the
  // record outlives the table's close while the host holds it.
  virtual int bGetRecord(IGVContext* context, CGVZBRecord** record) = 0;
  // The current record takes the host's record (same layout); on an open
  // table with a current record the host's reference on it is given back,
  // whatever the answer.
  virtual int bSetRecord(IGVContext* context, CGVZBRecord* record) = 0;
  virtual int bZAttacheMemo(IGVContext* context, unsigned int item, const wchar_t* path) = 0;
  virtual int bExtraitMemo(IGVContext* context, unsigned int item, const wchar_t* path) = 0;
  virtual int bZAnnuleRecherche(IGVContext* context, const wchar_t* item) = 0;
  virtual int bZChangeCle(IGVContext* context, const wchar_t* item, unsigned int flags) = 0;
  virtual int bZConstruitValCle(IGVContext* context, CAny* key, const wchar_t* item, unsigned int flags,
                                CAny** components) = 0;
  virtual int bZInterditModif(IGVContext* context) = 0;
  virtual int bZFinInterditModif(IGVContext* context) = 0;
  virtual int bCalculateKeyValue(IGVContext* context, const wchar_t* item, void** key, const void* value,
                                 unsigned int* size, unsigned short type, int flags) = 0;
  virtual int bFreeCache(IGVContext* context) = 0;
  virtual int bCompareTablePosition(IGVContext* context, int first, int second, int* order) = 0;
  virtual int bTableVirtualMoveSupported() = 0;
  virtual int bTableVirtualMove(IGVContext* context, const wchar_t* item, long* moved, unsigned int flags,
                                int n) = 0;
  virtual int bSupprimeTout(IGVContext* context) = 0;
  // Reserved slots 65 to 78: they do nothing.
  virtual void EmptySlot579() = 0;
  virtual void EmptySlot580() = 0;
  virtual void EmptySlot582() = 0;
  virtual void EmptySlot583() = 0;
  virtual void EmptySlot584() = 0;
  virtual void EmptySlot585() = 0;
  virtual void EmptySlot586() = 0;
  virtual void EmptySlot587() = 0;
  virtual void EmptySlot589() = 0;
  virtual void EmptySlot590() = 0;
  virtual void EmptySlot591() = 0;
  virtual void EmptySlot592() = 0;
  virtual void EmptySlot593() = 0;
  virtual void EmptySlot594() = 0;

 protected:
  // The host never deletes a table; it releases it.
  ~IGVTable() = default;
};
