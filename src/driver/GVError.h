// The driver's error object, shown to the host as IGVError.
//
// It holds an error type (how the host should react) and one embedded error
// record with every detail. The first error reported becomes the main error;
// every later one is appended to it as a sub-error, so the host reads one
// object that tells the whole story. The driver, its contexts and its
// statements own objects of this class and pass them down to every operation
// that can fail; the host reads one after a call that returned 0 and never
// releases it.
//
// Ownership: the driver's objects that share an error object count
// themselves in its holders count (AddRef / nRelease); the release that
// leaves no holder deletes it.
//
// Reports never fail: an allocation that fails inside the error record loses
// only the text concerned.
//
// Concurrency: each host thread has its own (GVThreadError.h), filled during
// that thread's call and read by the host after it returned. Its writes are
// ordered by the process-wide lock, and by its write lock (rclGetWriteLock)
// for the calls on a statement handle that run without that lock (see
// GVDriverSQL.h): the owner's own such calls, and another thread's call on a
// statement that reports into it.
#pragma once

#include <ov/IGVError.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "driver/GVCallLock.h"

#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"
#include "runtime/XErrorModule76.h"

class CGVConnectionDescription;

class CGVError : public IGVError {
 public:
  CGVError();
  CGVError(const CGVError&) = delete;
  CGVError& operator=(const CGVError&) = delete;

  // ---- IGVVersion ----
  int nGetVersion() override { return 1; }
  int nGetCompatSince() override { return 1; }
  int nGetGVVersion() override { return -1; }
  int nGetGVCompatSince() override { return -1; }
  void GVVersion_EmptySlot_3() override {}

  // ---- IGVError ----
  // The full dump of the error record, rebuilt at each call; valid until the
  // next call or Reset.
  const wchar_t* pszGetError() override;
  // 0 when the main error is at level 1 (no error), else its user error code.
  uint32_t dwGetErrorId() override;
  // GV_ERRORTYPE_NONE until the first report.
  eGV_ERRORTYPE eGetErrorType() override { return m_eType; }
  // Information items 6 and 7 of the main error, or null.
  const wchar_t* pszGetLogicalTableName() override;
  const wchar_t* pszGetItemName() override;
  // The record itself, which the caller may change until the next Reset (a
  // pointer kept across a reset is asked for again before a change).
  CXError* pclGetXError() override { return _pclRecord(); }
  eGVERRORLEVEL eGetErrorLevel() override;
  void EmptySlot52() override {}
  void EmptySlot53() override {}
  void EmptySlot54() override {}
  void EmptySlot55() override {}
  void EmptySlot56() override {}

  virtual ~CGVError();
  // Back to no error: the record emptied, the type none, the dump text freed.
  // An object that nothing has written, dumped or handed its record out
  // since it was made or last reset is already in that state and is left as
  // it is (every entry of the driver resets its error objects before it
  // works).
  virtual void Reset() final {
    if (!m_bCleared.load(std::memory_order_relaxed)) _ResetRecord();
  }

  // ---- Holders ----
  void AddRef() { m_nRefCount++; }
  // Drops one holder and returns the count left; the last one deletes the
  // object. At 0 already nothing changes.
  int nRelease();

  // ---- Reports ----
  // The first report stores the type and becomes the main error; later ones
  // are appended as sub-errors and leave the type alone. `connection`, when
  // given, adds its native details to the first report only.
  //
  // A deep copy of `error`.
  void AddError(eGV_ERRORTYPE type, const CXError* error, CGVConnectionDescription* connection);
  // User error `userError` of this module with its arguments, raised at
  // `classNumber`.`siteNumber`: the error code is also stored as item 16, and
  // the raising site's debug line is added.
  void AddError(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                unsigned userError, ...);
  // The same without arguments.
  void AddError(eGV_ERRORTYPE type, unsigned userError, int classNumber, int siteNumber,
                CGVConnectionDescription* connection);
  // User error `userError` as above, with the table and item names of the
  // report as its information (see g_SetInfoNames); `args` holds the
  // message's arguments.
  void AddNamedErrorList(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                         const wchar_t* table, const wchar_t* item, unsigned userError, va_list args);
  // As AddError, but a later report takes the type and becomes the main
  // error, the earlier main error its first sub-error.
  void AddErrorFirst(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                     unsigned userError, ...);
  // A generic failure kind (CXError::SetAnyError) with the table and item
  // names; the first report sets the type GV_ERRORTYPE_GENERAL.
  void SetAnyError(int kind, int a, int b, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                   const wchar_t* table, const wchar_t* item);
  // The server's error `serverCode` with its text, as user error `userError`
  // formatted with the connection's data source, the server code and the
  // table name. The server text extends the user message and is the system
  // message; the code is item 15; the names are items 6 and 7. The first
  // report also gets the connection's native details (unless the object
  // says otherwise), later ones become sub-errors. `connection` is required.
  void _SetDataBaseError(eGV_ERRORTYPE type, CGVConnectionDescription* connection, unsigned userError,
                         unsigned serverCode, const wchar_t* serverMessage, const wchar_t* table,
                         const wchar_t* item);
  // Takes the type and a deep copy of the other object's record; nothing
  // when `other` is this object.
  void Copy(IGVError* other);

  // Levels 1 (which empties the main error but keeps the type), 2 and 3;
  // other values are ignored.
  void SetErrorLevel(eGVERRORLEVEL level);
  // A failed write's classification (duplicate, lock conflict, ...).
  void SetErrorType(eGV_ERRORTYPE type) {
    _MayHold();
    m_eType = type;
  }
  void SetInfoNames(const wchar_t* table, const wchar_t* item) { g_SetInfoNames(_pclRecord(), table, item); }
  // When set, reports add neither the raising site's debug line nor the
  // connection's details: used when the connection to ask is lost.
  void SetNoDetails(BOOL noDetails) { m_bNoDetails = noDetails; }
  BOOL bNoDetails() const { return m_bNoDetails; }
  CGVCallLock& rclGetWriteLock() { return m_clWriteLock; }

  // A non-empty table name becomes item 6, and then a non-empty item name
  // item 7; without a table name no item name is stored.
  static void g_SetInfoNames(CXError* error, const wchar_t* table, const wchar_t* item);
  // The connection's native details, when a connection is given.
  static void g_AddInfoNative(CXError* error, CGVConnectionDescription* connection);
  // Appends the debug line that names this module and the raising site.
  static void g_AddDebugInfo(CXError* error, int classNumber, int siteNumber);
  // What every raising site does to build its report: `error` becomes user
  // error `userError` of this module with the arguments, the code is stored
  // as item 16 and the site's debug line is appended. The report then goes
  // to an error object with the first AddError form.
  static void g_SetUserError(CXError* error, int classNumber, int siteNumber, unsigned userError, ...);

  // ---- The latest error: the last sub-error, else the main error ----
  void AddDebugInfo(int classNumber, int siteNumber) { g_AddDebugInfo(_pclGetLastXError(), classNumber, siteNumber); }
  void SetDataBaseErrorCode(unsigned code);
  void SetDataBaseErrorMessage(const wchar_t* message);
  // Items 15 and 17; 0 when absent.
  DWORD dwGetDataBaseErrorCode() const;
  DWORD dwGetADOErrorCode() const;
  // The system error `code` with the text of the current errno.
  void SetSystemErrorCode(unsigned code);
  DWORD dwGetSystemErrorCode() const { return _pclReadLastXError()->dwGetSystemErrorCode(); }
  const wchar_t* pszGetSystemErrorMessage() const { return _pclReadLastXError()->pszGetSystemErrorMessage(); }
  unsigned nGetUserErrorCode() const { return _pclReadLastXError()->nGetUserErrorCode(); }
  // Message `id` of this module with its arguments; 0xFFFFFFFF adds no debug
  // message.
  void AddDebugMessage(unsigned id, ...);
  void AddUserMessage(unsigned id, ...);
  void AddUserMessageFirst(unsigned id, ...);
  void AddDebugMessageNoFormat(const wchar_t* text) { _pclGetLastXError()->AddDebugMessageNoFormat(text); }
  void AddUserMessageNoFormat(const wchar_t* text) { _pclGetLastXError()->AddUserMessageNoFormat(text); }
  // A null or empty text is ignored; any other goes in front.
  void AddDebugMessageNoFormatFirst(const wchar_t* text) { _pclGetLastXError()->AddDebugMessageFirst(text); }

  // A deep copy of `error` appended to the main error, unless `error` holds
  // no error.
  void AddSubError(const CXError* error);
  // The dump, as pszGetError gives it.
  CTString StringDump() const;

 private:
  // The dump sections the host sees: all of them, no line for an empty one.
  static constexpr uint32_t DUMP_FLAGS = 0x80000fff;

  // Every write of the record, the type or the dump goes through one of
  // these, so that Reset knows there may be something to empty.
  void _MayHold() { m_bCleared.store(false, std::memory_order_relaxed); }
  // The record, for a change.
  CXError* _pclRecord() {
    _MayHold();
    return &m_clError;
  }
  // The full reset.
  void _ResetRecord();
  // The latest error, for a change.
  CXError* _pclGetLastXError();
  // The same, to read.
  const CXError* _pclReadLastXError() const;
  // User error `userError` with its arguments and item 16.
  static void _g_SetUserErrorList(CXError* error, unsigned userError, va_list args);
  // `error` becomes user error `userError` with item 16 and, unless the
  // object says otherwise, the raising site's debug line.
  void _FillUserError(CXError* error, int classNumber, int siteNumber, unsigned userError, va_list args) const;
  // `error` becomes the server's error as _SetDataBaseError describes it,
  // with the user error code as item 16.
  static void _SetDataBaseErrorXError(CXError* error, const wchar_t* dataSource, unsigned userError,
                                      unsigned serverCode, const wchar_t* serverMessage, const wchar_t* table,
                                      const wchar_t* item);
  // The first report: type, user error and the connection's details.
  void _SetError(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                 unsigned userError, va_list args);
  void _AddUserError(eGV_ERRORTYPE type, int classNumber, int siteNumber, CGVConnectionDescription* connection,
                     unsigned userError, va_list args);
  bool _bReported() const { return m_eType != GV_ERRORTYPE_NONE; }

  int32_t m_nRefCount = 0;
  eGV_ERRORTYPE m_eType = GV_ERRORTYPE_NONE;
  _CXErrorModule76 m_clError;
  CTString m_csDump;
  BOOL m_bNoDetails = FALSE;
  CGVCallLock m_clWriteLock;
  // Nothing written, dumped or handed out since the object was made or
  // last reset. Atomic only so that readers asking for the record on two
  // threads at once do not race on it; the record's own writes are ordered
  // as the header says.
  std::atomic<bool> m_bCleared{true};
};
