// The library's one error record.
//
// A CXError holds a level (XEL_NOERROR = no error), a user error of a module
// with its formatted user message, support (debug) texts, a system error,
// where the host was when it failed, typed information items (at most one of
// each type) and, when errors pile up, a list of sub-errors that it owns.
// Every message it shows is a numbered module message (runtime/accesdllres.h);
// the user errors raised by number come from the module's error-definition
// table (the module information record, runtime/ModuleInfo.h).
//
// Texts are separately allocated wide buffers from the memory wrappers; an
// unset text is a null slot and every getter answers an empty text for it.
// Every change of a text goes through the five virtual string operations, so
// that a derived class could allocate elsewhere.
//
// On the heap an error is shared through its COVUnknown count and freed by
// the last dwRelease; on the stack or inside another object it dies with its
// scope. Sub-errors belong to their parent and die with it.
//
// Failures: a text that cannot be allocated stays unset (a concatenation
// that cannot grow keeps the old text) and the operation goes on; nothing
// throws. A module message that cannot be loaded, or that formats to
// nothing, becomes a debug text naming its number.
//
// Concurrency: an error belongs to the operation that fills it. Only its own
// count and the counts of the objects its items hold change atomically.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "runtime/ModuleInfo.h"
#include "runtime/OVUnknown.h"
#include "runtime/Tableau.h"
#include "runtime/WinTypes.h"

class CTString;

enum eERRORLEVEL : int {
  XEL_NOERROR = 1,  // setting it resets the whole error
  XEL_WARNING = 2,  // the milder grade of the error-definition table
  XEL_ERROR = 3,
};

// Types of the information items and the kind of value each holds.
enum eERRORINFOTYPE : int {
  EIT_NONE = 0,
  EIT_SRCFILE = 1,                // text
  EIT_DSTFILE = 2,                // text
  EIT_USERNAME = 3,               // text
  EIT_HELPFILE = 4,               // text
  EIT_PATHOVD = 5,                // text
  EIT_LOGICALTABLENAME = 6,       // text
  EIT_ITEMNAME = 7,               // text
  EIT_PATHFIC = 8,                // text
  EIT_PATHNDX = 9,                // text
  EIT_PATHMMO = 10,               // text
  EIT_LINKNAME = 11,              // text
  EIT_RECNUM = 12,                // 64-bit integer
  EIT_ODBCCODE = 13,              // text
  EIT_ODBCDESCRIPTION = 14,       // text
  EIT_BASECODE = 15,              // 32-bit integer: the server's error number
  EIT_NATIVECODE = 16,            // 32-bit integer: the user error number
  EIT_ADOCODE = 17,               // 32-bit integer
  EIT_BASEMESSAGE = 18,           // text
  EIT_NATIVEMESSAGE = 19,         // text
  EIT_ADOMESSAGE = 20,            // text
  EIT_DATAACCESS = 21,            // COVUnknown object; one reference held
  EIT_INFOCLIENT = 22,            // text
  EIT_INFOSERVEUR = 23,           // text
  EIT_PILEKS = 24,                // text: the host's call stack
  EIT_DATEHEURE = 25,             // text
  EIT_LOCKINFO = 26,              // text
  EIT_CORRIGE_ETAT = 27,          // text
  EIT_INFOCS = 28,                // text
  EIT_POINTER = 29,               // raw pointer, not owned, never dumped
  EIT_XINFO = 30,                 // 32-bit flag word
  EIT_COMPOSANT = 31,             // text
  EIT_SERVEURCS = 32,             // text
  EIT_PILEC = 33,                 // text
  EIT_ZLOCKTIME = 36,             // 64-bit integer
  EIT_ZCNXID = 37,                // 32-bit integer
  EIT_EXCEPTIONDOTNET = 38,       // IXErrorForeignObject; one reference held
  EIT_POSITION_ERREUR = 39,       // text
  EIT_EXCEPTION_CLASS_NAME = 40,  // text
  EIT_TYPE_OVFILE = 41,           // 32-bit integer
  EIT_IDCODE = 42,                // 32-bit integer
  EIT_EXCEPTIONJAVA = 43,         // IXErrorForeignObject; one reference held
  EIT_LAST = 43,
};

// Sections of the text dump (StringDump), combined as bits.
enum eXERROR_INFO : uint32_t {
  XEI_MODULE = 0x1,
  XEI_VMCONTEXT = 0x2,
  XEI_LEVEL = 0x4,
  XEI_USERCODE = 0x8,
  XEI_USERCODE55 = 0x10,
  XEI_SYSTEMCODE = 0x20,
  XEI_SYSTEMMESSAGE = 0x40,
  XEI_USERMESSAGE = 0x80,
  XEI_DEBUGMESSAGE = 0x100,
  XEI_INFO = 0x200,
  XEI_DETAILID = 0x400,
  XEI_SUBERRORS = 0x800,
  XEI_ALL = 0xFFF,
  XEI_NOUSERCAPTION = 0x40000000,  // no caption line before the user message
  XEI_SKIPEMPTY = 0x80000000,      // no line that only says a section is empty
};

// The host's exception objects (items 38 and 43): counted through their
// second operation and released through their third.
class IXErrorForeignObject {
 public:
  virtual long QueryInterface(const void* interfaceId, void** object) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

 protected:
  ~IXErrorForeignObject() = default;
};

class CXError : public COVUnknown {
 public:
  // One information item. The value is the text or object pointer, or the
  // integer itself for the integer types.
  struct _stERRORINFO {
    eERRORINFOTYPE eType;
    union {
      void* pValue;
      wchar_t* pszValue;
      uint32_t dwValue;
      int64_t llValue;
    };
  };

  // Each constructor starts from a reset error (level XEL_NOERROR) with the
  // module number of `info` (or the one given).
  explicit CXError(const _stMyModuleInfo* info);
  // ... then SetUserErrorList(info, id, arguments).
  CXError(const _stMyModuleInfo* info, unsigned id, ...);
  CXError(const _stMyModuleInfo* info, unsigned id, va_list args);
  // ... then SetUserErrorList(info, id, arguments) and AddDebugMessageNoFormat(debug).
  CXError(const _stMyModuleInfo* info, const wchar_t* debug, unsigned id, ...);
  CXError(const _stMyModuleInfo* info, const wchar_t* debug, unsigned id, va_list args);
  // ... then LightCopy(source) when `light` is non-zero (the source is left
  // reset), else Copy(source).
  CXError(const _stMyModuleInfo* info, CXError* source, int light);
  CXError(const _stMyModuleInfo* info, CXError& source, int light);
  CXError(unsigned moduleNumber, CXError* source, int light);
  CXError(const _stMyModuleInfo* info, const CXError& source);
  // A deep copy with module number 0.
  CXError(const CXError& source);
  CXError& operator=(const CXError&) = delete;
  ~CXError() override;

  // ---- Texts and codes ----
  // Appends CR LF (when a user message exists) and the text; a null text
  // counts as empty.
  void AddUserMessage(const wchar_t* text);
  // The same, ignoring a null or empty text.
  void AddUserMessageNoFormat(const wchar_t* text);
  // Puts the text and CR LF in front of the user message (the text alone
  // when none exists).
  void AddUserMessageFirst(const wchar_t* text);
  // Debug message: a null or empty text is ignored; else appended after CR
  // LF, or put in front followed by CR LF.
  void AddDebugMessageNoFormat(const wchar_t* text);
  void AddDebugMessageFirst(const wchar_t* text);
  // Formats with the Windows conversion rules (%s a wide text) and appends
  // as AddDebugMessageNoFormat.
  void AddDebugMessagePrintf(const wchar_t* format, ...);

  // Message `id` of the module formatted with the arguments, appended to
  // (or put in front of) the user message; `id` is recorded in the
  // message-id list (at its end, or at its head); the module name and
  // version of `info` are stored when none is set yet.
  void AddUserMessage(const _stMyModuleInfo* info, unsigned id, ...);
  void AddUserMessageList(const _stMyModuleInfo* info, unsigned id, va_list args);
  void AddUserMessageFirst(const _stMyModuleInfo* info, unsigned id, ...);
  void AddUserMessageListFirst(const _stMyModuleInfo* info, unsigned id, va_list args);
  // Message `id` formatted and appended to the debug message; the first form
  // does nothing for id 0xFFFFFFFF.
  void AddDebugMessage(const _stMyModuleInfo* info, unsigned id, ...);
  void AddDebugMessageList(const _stMyModuleInfo* info, unsigned id, va_list args);

  // System error. The code-less forms set code 0.
  void SetSystemErrorMessage(const _stMyModuleInfo* info, unsigned id, ...);
  void SetSystemErrorMessage(const wchar_t* text);
  // A null text clears the system message.
  void SetSystemErrorMessage(unsigned code, const wchar_t* text);
  void SetSystemErrorMessagePrintf(unsigned code, const wchar_t* format, ...);
  void SetSystemErrorMessagePrintf(const wchar_t* format, ...);
  // The UTF-8 text converted; a null or empty text gives an empty message.
  void SetSystemErrorMessageA(const char* text);
  // Code 0 clears the system message; any other code takes the text of the
  // current errno (the library's lock-conflict codes 0x80000000 to
  // 0x80000002 that of EAGAIN). Further arguments are not read.
  void SetSystemErrorParam(unsigned code, ...);
  void SetSystemError(unsigned code, const wchar_t* text);
  // The host-name resolver's text for its current error.
  void SetSystemErrorForGetHostBy(unsigned code);

  // The syntax number is stored only when the name could be.
  void SetFunctionName(const wchar_t* name, unsigned char syntax);
  // Caption and object name; when both are stored also line, thread, item
  // 41 (file type) and item 42 (id code).
  void SetVMContext(const wchar_t* caption, const wchar_t* object, unsigned fileType, unsigned idCode,
                    unsigned short line, unsigned short thread);
  void SetVMContext_OBSOLETE(const wchar_t* caption, unsigned short line, unsigned short thread);
  void SetVMContext_OBSOLETE(const wchar_t* object);
  void SetDetailId(unsigned detailId) { m_nDetailId = detailId; }
  void SetUserErrorCode(unsigned code) { m_nUserErrorCode = code; }
  void SetUserErrorCode55(unsigned code) { m_nUserErrorCode55 = code; }
  void InitModName(const wchar_t* name);
  void InitModVersion(const wchar_t* version);
  // Module file name and version of `info`; without `force` only when no
  // module name is set yet.
  void InitModInfo(const _stMyModuleInfo* info, int force);

  // Never null: an empty text for an unset one.
  const wchar_t* pszGetUserMessage() const { return _pszOrEmpty(m_pszUserMessage); }
  const wchar_t* pszGetDebugMessage() const { return _pszOrEmpty(m_pszDebugMessage); }
  const wchar_t* pszGetSystemErrorMessage() const { return _pszOrEmpty(m_pszSystemMessage); }
  const wchar_t* pszGetFunctionName() const { return _pszOrEmpty(m_pszFunctionName); }
  const wchar_t* pszGetModName() const { return _pszOrEmpty(m_pszModName); }
  const wchar_t* pszGetModVersion() const { return _pszOrEmpty(m_pszModVersion); }
  const wchar_t* pszGetTraitmentCaption() const { return _pszOrEmpty(m_pszTraitmentCaption); }
  const wchar_t* pszGetObjectName() const { return _pszOrEmpty(m_pszObjectName); }

  eERRORLEVEL eGetErrorLevel() const { return m_eLevel; }
  unsigned nGetUserErrorCode() const { return m_nUserErrorCode; }
  unsigned nGetUserErrorCode55() const { return m_nUserErrorCode55; }
  DWORD dwGetSystemErrorCode() const { return m_dwSystemErrorCode; }
  unsigned nGetDetailId() const { return m_nDetailId; }
  unsigned char nGetFunctionSyntax() const { return m_byFunctionSyntax; }
  unsigned short wGetTraitmentLine() const { return m_wTraitmentLine; }
  unsigned short wGetTraitmentThread() const { return m_wTraitmentThread; }
  unsigned nGetModuleNumber() const { return m_nModuleNumber; }

  // The module messages put into the user message, in message order.
  int nNumErrorId() const { return m_tabErrorId.nGetNbElement(); }
  // 0 <= i < nNumErrorId().
  unsigned nGetErrorId(unsigned i) const { return m_tabErrorId.pGetTableau()[i]; }

  // Level XEL_NOERROR resets the whole error (RAZ); an unchanged level does
  // nothing; any other value is stored.
  void SetErrorLevel(eERRORLEVEL level);
  void TraceDump() {}

  // ---- Information items ----
  // `value` points to the integer for the integer types and is the text or
  // object pointer otherwise; null adds and changes nothing. An item of the
  // type already present takes the new value in place. Types 0, 34, 35 and
  // above 43 are never stored. Texts are copied; item 21 holds one
  // reference on its object (the same object again changes nothing), items
  // 38 and 43 one through the object's AddRef.
  void AddInfo(eERRORINFOTYPE type, const void* value);
  // The first item of the type, read as GetInfo does; 0 when absent.
  int bGetInfo(eERRORINFOTYPE type, const void** out) const;
  // Item `index` (0 <= index < nNumInfo()). Types 12 and 36 write their
  // 64-bit value to the address that *out holds; the 32-bit types (15, 16,
  // 17, 30, 37, 41, 42) store their value, zero-extended, in *out itself;
  // the others store their pointer in *out. *type is 0 (nothing written)
  // for a type that is never stored.
  void GetInfo(unsigned index, eERRORINFOTYPE* type, const void** out) const;
  int bHasInfo(eERRORINFOTYPE type) const;
  int __bGetInfoIndice(eERRORINFOTYPE type, int* index) const;
  int nNumInfo() const { return m_tabInfo.nGetNbElement(); }
  // Frees the first item of the type and removes it.
  void DeleteInfo(eERRORINFOTYPE type);
  // Item 42, 0xFFFFFFFF when absent; item 41, 0 when absent.
  DWORD dwGetIdCode() const;
  DWORD dwGetTypeOVFile() const;
  // Item 30 shares a bit with `mask`.
  int __bGetXInfo(int mask) const;
  void __SetXInfo(int bits, int set);
  // Appends the item's dump line to `out` (with an empty value for an unset
  // text; nothing for the types that are not dumped).
  void DumpInfo(eERRORINFOTYPE type, const void* value, CTString* out) const;

  // ---- Sub-errors ----
  // A deep copy of `error` is appended; the first sub-error's user message
  // is appended to this error's.
  void AddSubError(CXError* error) { __AddSubError(error, 0, 0); }
  // The same, moving `error`'s contents (it is left reset).
  void AddSubErrorLight(CXError* error) { __AddSubError(error, 1, 0); }
  // The same two without touching this error's user message.
  void AddSubErrorNoUserMessage(CXError* error) { __AddSubError(error, 0, 1); }
  void AddSubErrorLightNoUserMessage(CXError* error) { __AddSubError(error, 1, 1); }
  // Null outside 0 to nGetNbSubError() - 1.
  CXError* pclGetSubError(int i) const;
  int nGetNbSubError() const;
  void DeleteAllSubError() { __DeleteAllSubError(); }

  // ---- Copies and resets ----
  // Deep copy (nothing when the source is this error); sub-errors of the
  // source are appended behind this error's own. The module number stays.
  void Copy(const CXError* source);
  void Copy(const CXError& source) { Copy(&source); }
  // Moves everything from the source, which is left reset.
  void LightCopy(CXError* source);
  // Back to no error: texts, ids, items and sub-errors freed, codes 0, level
  // XEL_NOERROR. The module number stays; __RAZALL clears it too.
  void RAZ();
  void __RAZALL();
  void RAZUserMessage();

  // ---- User errors of a module (the error-definition table of `info`) ----
  // Becomes user error `id`: module name and version of `info`; the message
  // of the id's row formatted with the arguments put first in the user
  // message; detail id and level from the row. An id without a row gives
  // level XEL_ERROR and a debug text naming it, the code unchanged.
  void ChangeUserErrorList(const _stMyModuleInfo* info, unsigned id, va_list args);
  void ChangeUserError(const _stMyModuleInfo* info, unsigned id, ...);
  // RAZ, then ChangeUserErrorList.
  void SetUserErrorList(const _stMyModuleInfo* info, unsigned id, va_list args);
  void SetUserError(const _stMyModuleInfo* info, unsigned id, ...);
  // As ChangeUserErrorList with a ready text in place of the formatted
  // message; no message number is recorded.
  void ChangeUserErrorMessage(const _stMyModuleInfo* info, unsigned id, const wchar_t* text);
  void SetUserErrorMessage(const _stMyModuleInfo* info, unsigned id, const wchar_t* text);
  // SetUserError, then the raising site's debug line with its class and
  // site numbers (also for an id without a row).
  void SetUserErrorIE(int classNumber, int siteNumber, const _stMyModuleInfo* info, unsigned id, ...);
  // The message number of the id's row; 0 when there is none.
  static unsigned nGetRessourceIdFromUserErrorCode(const _stMyModuleInfo* info, unsigned id);
  // A generic failure kind as a user error: 0 reset; 1, 101, 105, 107 user
  // errors 65, 61, 60, 63 with a and b; 104, 106 user errors 66, 64 with a
  // and b as decimal texts; 100 the out-of-memory error. Any other kind
  // changes nothing.
  void SetAnyError(const _stMyModuleInfo* info, int kind, int a, int b);
  // Reset, then message 25193 of this library in front of the user message,
  // system error 12 (ENOMEM) and level XEL_ERROR.
  void SetErrorNoMemory();

  // ---- Dump ----
  // Appends the report of the selected sections to `out`.
  void StringDump(CTString& out, eXERROR_INFO flags) const;
  CTString StringDump(eXERROR_INFO flags) const;

  // ---- Text slots ----
  // Each returns the slot's buffer, null on failure. A null text counts as
  // empty.
  // Allocates a copy (the old buffer, if any, is not freed).
  virtual wchar_t* __vpszAllocString(wchar_t** slot, const wchar_t* text);
  // Resizes the slot's buffer to the text and copies it; nothing when the
  // text is the slot's own buffer.
  virtual wchar_t* __vpszReallocString(wchar_t** slot, const wchar_t* text);
  // Resizes the slot's buffer to length + 1 characters.
  virtual wchar_t* __vpszReallocString(wchar_t** slot, unsigned long length);
  // Appends the text, or allocates a copy when the slot is unset.
  virtual wchar_t* __vpszConcatString(wchar_t** slot, const wchar_t* text);
  virtual void __vDeleteString(wchar_t** slot);
  // Appends a new error of this error's module number holding a deep copy
  // (light: the moved contents) of `error`; unless `noUserMessage`, the first
  // sub-error's user message is appended to this error's.
  virtual void __AddSubError(CXError* error, int light, int noUserMessage);
  // Deletes every sub-error and the list.
  virtual void __DeleteAllSubError();
  virtual void vCopy(const CXError* source) { Copy(source); }

 private:
  static const wchar_t* _pszOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }
  void _Init(unsigned moduleNumber);
  // Text, CR LF, then the slot's old text (the text alone when unset).
  void __AddFirst(wchar_t** slot, const wchar_t* text);
  // Appends CR LF (when the slot is set) and the text.
  void _Append(wchar_t** slot, const wchar_t* text);
  // Message `id` of `info` formatted into `out`; 0 with the debug text of a
  // message that cannot be loaded or formats to nothing written into
  // `failure` (128 characters).
  static int _bFormatModuleMessage(const _stMyModuleInfo* info, unsigned id, va_list args, CTString* out,
                                   wchar_t* failure);
  void _AddUserMessageList(const _stMyModuleInfo* info, unsigned id, va_list args, int first);
  // The core of ChangeUserErrorList (args given) and ChangeUserErrorMessage
  // (text given).
  void _ChangeUserError(const _stMyModuleInfo* info, unsigned id, va_list* args, const wchar_t* text);
  void __SetSystemError(unsigned code);
  // System error `code` with the text of error number `errorNumber`.
  void _SetSystemErrorText(unsigned code, int errorNumber);
  // System error `code` with a UTF-8 text (null: empty).
  void _SetSystemErrorUtf8(unsigned code, const char* text);
  void _SetSystemErrorPrintf(unsigned code, const wchar_t* format, va_list args);
  void __FreeInfoStructureMembers(_stERRORINFO* item);
  void __FreeInfo();
  void __Copy(const CXError* source);
  void _DumpSections(CTString& out, eXERROR_INFO flags) const;
  // The dump line of an item into `out`; 0 when the type has none.
  static int __DumpInfo(eERRORINFOTYPE type, const void* value, int skipEmptyText, CTString* out);

  eERRORLEVEL m_eLevel = XEL_NOERROR;
  unsigned m_nUserErrorCode = 0;
  wchar_t* m_pszUserMessage = nullptr;
  wchar_t* m_pszDebugMessage = nullptr;
  wchar_t* m_pszFunctionName = nullptr;
  wchar_t* m_pszModName = nullptr;
  wchar_t* m_pszModVersion = nullptr;
  unsigned char m_byFunctionSyntax = 0;
  unsigned m_nDetailId = 0;
  CTTableau<unsigned int> m_tabErrorId{1, 30};
  CTTableau<_stERRORINFO> m_tabInfo{1, 30};
  DWORD m_dwSystemErrorCode = 0;
  wchar_t* m_pszSystemMessage = nullptr;
  wchar_t* m_pszTraitmentCaption = nullptr;
  unsigned short m_wTraitmentLine = 0;
  unsigned short m_wTraitmentThread = 0;
  CTTableau<CXError*>* m_ptabSubError = nullptr;
  wchar_t* m_pszObjectName = nullptr;
  unsigned m_nModuleNumber = 0;
  unsigned m_nUserErrorCode55 = 0;
};
