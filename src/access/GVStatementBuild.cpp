// The statement's SQL texts: SELECT over a table or a parsed query, its
// ORDER BY completed until rows are unique, COUNT, INSERT, UPDATE, DELETE,
// DELETE of every row, CREATE TABLE and DROP TABLE, and the condition that
// identifies the row last read.
#include <ov/GVItemType.h>
#include <ov/IGVDataSourceDescription.h>
#include <ov/IGVItemDescription.h>
#include <ov/SQLParserInformation.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access/GVDataAccess.h"
#include "access/GVStatement.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVColumnCapacity.h"
#include "model/GVColumnDomain.h"
#include "model/GVHostTypeGroups.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "model/GVRecordId.h"
#include "model/GVRecordMemo.h"
#include "model/GVRecordValue.h"
#include "model/GVZBRecord.h"
#include "runtime/SQLWhiteSpace.h"
#include "runtime/TStringConcat.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/Tstring.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/ColumnList.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVExpression.h"
#include "sql/GVParameter.h"
#include "sql/GVRecherche.h"
#include "sql/HeldValue.h"
#include "sql/SQLParserInfo.h"
#include "sql/SQLTextScanner.h"

namespace {

// Sites of the statement's debug lines.
constexpr int kSiteWriteOnJoin = 2;
constexpr int kSiteDeleteAllOnQuery = 3;
constexpr int kSiteNothingRead = 4;
constexpr int kSiteSubQuery = 6;
constexpr int kSiteUnknownItem = 9;
constexpr int kSiteValueTooLong = 13;
constexpr int kSiteValueOutOfDomain = 23;
constexpr int kSiteValueForGenerated = 25;
constexpr int kSiteValueNotHeld = 33;

// A key item's NULL rule: from interface version 9 its own constraint,
// before it no NULL for a primary key or an automatic identifier.
bool Nullable(IGVItemDescription* item) {
  if (item->nGetVersion() >= 9) return item->vbConstraintNullAllowed() != 0;
  const int type = item->eGVGetItemType();
  return !(item->bPrimary() || type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4);
}

bool IsAutoIdType(int type) { return type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4; }

// Whether a date default's text (YYYYMMDD first) names a real day.
bool DateTextValid(const wchar_t* text) {
  if (text == nullptr) return false;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    digits[i] = text[i] - L'0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  const int day = digits[6] * 10 + digits[7];
  if (month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) last = 29;
  return day <= last;
}

}  // namespace

// ---- What the statement knows of its source ----

// Without a data access (a statement made on its own) the record tells
// what its source is.
BOOL CGVStatement::_bIsQuery() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->bIsQuery();
  return m_pclCurrentRecord != nullptr && m_pclCurrentRecord->bSourceIsQuery();
}

CSQLParserInfo* CGVStatement::_pclGetParserInfo() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->pclGetParserInfoNoRef();
  return m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetSourceQueryNoRef() : nullptr;
}

// The data access's query mode says whether the query goes to the server
// as written; on its own, a query without parse information does.
BOOL CGVStatement::_bQueryAsWritten() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->bRequeteSansCorrection();
  return _bIsQuery() && _pclGetParserInfo() == nullptr;
}

const wchar_t* CGVStatement::_pszGetLogicalName() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->pszGetLogicalName();
  if (m_pclCurrentRecord != nullptr) {
    const wchar_t* name = m_pclCurrentRecord->pszGetTableName();
    if (name != nullptr && name[0] != 0) return name;
  }
  return m_piDescription != nullptr ? m_piDescription->pszGetLogicalName() : L"";
}

BOOL CGVStatement::_bGetFormatedTableName(CTString* out) {
  if (m_pclDataAccess != nullptr) {
    out->Set(m_pclDataAccess->pszGetFormattedTableName());
    return out->nTaille() != 0;
  }
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  if (connection == nullptr || m_piDescription == nullptr) return FALSE;
  return connection->bFormatTableName(m_pclError, m_piDescription->pszGetDBTableName(), out);
}

CGVCommand* CGVStatement::_pclNewCommand() {
  CGVCommand* command = m_pclDataAccess != nullptr ? m_pclDataAccess->pclAllocCommand(m_pclError)
                                                   : ::pclAllocCommand(m_pclError, pclGetConnectionNoRef());
  if (command == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  command->AddRef();
  return command;
}

void CGVStatement::_AddUserError(eGV_ERRORTYPE type, unsigned userError, int site, const wchar_t* item,
                                 const wchar_t* argument) {
  if (m_pclError == nullptr) return;
  m_pclError->AddError(type, kDebugClassCursor, site, pclGetConnectionNoRef(), userError,
                       argument != nullptr ? argument : L"");
  m_pclError->SetInfoNames(_pszGetLogicalName(), item != nullptr ? item : L"");
}

IGVItemDescription* CGVStatement::_pclGetItem(const wchar_t* name) const {
  if (m_piDescription == nullptr || name == nullptr) return nullptr;
  IGVItemDescription* item = m_piDescription->piGVGetItem(name);
  // The description hands out a reference; the statement keeps none.
  if (item != nullptr) item->nExternalRelease();
  return item;
}

const wchar_t* CGVStatement::pszGetTableName() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->pszGetDBTableName();
  return m_piDescription != nullptr ? m_piDescription->pszGetDBTableName() : L"";
}

CGVConnectionDescription* CGVStatement::pclGetConnectionNoRef() const {
  if (m_pclDataAccess != nullptr) return m_pclDataAccess->pclGetConnectionNoRef();
  return m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetConnectionNoRef() : nullptr;
}

unsigned int CGVStatement::nGetBindDefineFlag() const {
  return m_pclCommand != nullptr ? m_pclCommand->nGetBindDefineFlags() : 0;
}

eGVQUERYTYPE CGVStatement::eGetQueryType() const {
  if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr) return GV_QUERYTYPE_SELECT;
  return m_pclCommand->eGetQueryType();
}

BOOL CGVStatement::bInvertFetch() const {
  if (m_pclTableCacheIndex != nullptr || m_pclCommand == nullptr) return FALSE;
  return m_pclCommand->bIsInverted();
}

void CGVStatement::_SetQuery(CGVCommand* command) {
  ResetQuery();
  if (command != nullptr) command->AddRef();
  if (m_pclCommand != nullptr) m_pclCommand->nRelease();
  m_pclCommand = command;
}

void CGVStatement::SetDataSource(IGVDataSourceDescription* description) {
  if (description == m_piDescription) return;
  if (description != nullptr) description->ExternalAddRef();
  if (m_piDescription != nullptr) m_piDescription->nExternalRelease();
  m_piDescription = description;
}

// ---- Dispatch ----

BOOL CGVStatement::bBuildQuery(eGVQUERYTYPE kind, CGVCommand* command, GV_WRITEPARSEFLAGS flags) {
  // Setting the query closes the statement and drops its last query first;
  // a write's build that gets as far as its start sets it there, once.
  const bool startSetsQuery =
      command != nullptr && m_pclCurrentRecord != nullptr &&
      (kind == GV_QUERYTYPE_INSERT || kind == GV_QUERYTYPE_UPDATE || kind == GV_QUERYTYPE_DELETE);
  if (!startSetsQuery) _SetQuery(command);
  if (command != nullptr) command->SetQueryTypeDirect(kind);
  switch (kind) {
    case GV_QUERYTYPE_SELECT: return bBuildQuerySELECT(command, flags, nullptr, 1, nullptr);
    case GV_QUERYTYPE_UPDATE: return bBuildQueryUPDATE(command, flags);
    case GV_QUERYTYPE_INSERT: return bBuildQueryINSERT(command, flags);
    case GV_QUERYTYPE_DELETE: return bBuildQueryDELETE(command, flags);
    case GV_QUERYTYPE_DELETEALL: return bBuildQueryDELETEALL(command);
    case GV_QUERYTYPE_CREATE: return bBuildQueryCREATE(command);
    case GV_QUERYTYPE_DROPTABLE: return bBuildQueryDROPTABLE(command);
    default: return FALSE;
  }
}

// ---- SELECT ----

BOOL CGVStatement::_bAddDistinct(GV_WRITEPARSEFLAGS flags) const {
  if (!(flags & GV_WPF_DISTINCT) || m_piDescription == nullptr) return FALSE;
  IGVItemDescription* best = m_piDescription->piGetBestParseItemDesc();
  if (best == nullptr) return FALSE;
  const bool identifies = best->bPrimary() || (best->bUnique() && !Nullable(best));
  best->nExternalRelease();
  return identifies ? FALSE : TRUE;
}

BOOL CGVStatement::bBuildQuerySELECT(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                     int ascending, CGVCommand* condition) {
  if (command == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  _SetQuery(command);
  command->SetBindDefineFlags(2);
  if (command->eGetQueryType() == GV_QUERYTYPE_NONE) command->SetQueryTypeDirect(GV_QUERYTYPE_SELECT);
  if (_bIsQuery()) {
    for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i)
      if (!command->AddDefine(m_pclCurrentRecord->pclGetColumnNoRef(i))) return FALSE;
    return _bBuildQuerySELECTFromQuery(_pclGetParserInfo(), flags, itemName, ascending, condition, TRUE, FALSE);
  }
  // Only a command still empty takes a SELECT of a kept shape, or gives
  // its own as the next one's.
  const bool empty = command->bIsEmpty() && command->nGetParameterNbr() == 0 && command->nGetDefineNbr() == 0 &&
                     (command->pclGetNullSelectionNoRef() == nullptr ||
                      command->pclGetNullSelectionNoRef()->nGetCount() == 0);
  if (empty && _bSelectFromShape(command, flags, itemName, ascending, condition)) {
    _NoteKeySearchRun(command, condition);
    return TRUE;
  }
  command->bComplete(L"SELECT ");
  if (_bAddDistinct(flags)) command->bComplete(L"DISTINCT ");
  if (!command->bAddSelectColumns(m_pclCurrentRecord, 0)) return FALSE;
  if (!_bBuildQuerySELECTFromTable(flags, itemName, ascending, condition, TRUE)) return FALSE;
  if (empty) {
    _KeepSelectShape(command, flags, itemName, ascending, condition);
    _NoteKeySearchRun(command, condition);
  }
  return TRUE;
}

BOOL CGVStatement::_bBuildQuerySELECTFromTable(GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending,
                                               CGVCommand* condition, BOOL withOrderBy) {
  CTString table;
  if (!_bGetFormatedTableName(&table)) return FALSE;
  m_pclCommand->bComplete(L" FROM ");
  m_pclCommand->bComplete(table.pszGet());
  // A window of a browse names the key's index: however many rows it asks
  // for, the server reads the index range from the window's bound on, where
  // its cost model would otherwise read and sort the whole table.
  // Where it names none, the server chooses, but never an index that holds
  // a prefix of a column whose collation weighs characters apart: its
  // range there loses rows the same statement finds without it.
  CTString index;
  CTString hint;
  if (withOrderBy && !(flags & GV_WPF_DEFAULT_ITEM) && _bGetBrowseIndex(itemName, &index) &&
      pclGetConnectionNoRef()->bAddIndexHint(index.pszGet(), &hint))
    m_pclCommand->bComplete(hint.pszGet());
  else if (pclGetConnectionNoRef()->bAddIgnoredIndexes(_vGetLossyIndexes(), &hint))
    m_pclCommand->bComplete(hint.pszGet());
  m_pclCommand->bAddRecordLock();
  unsigned long conditionAt = m_pclCommand->nGetOriginalLength();
  if (condition != nullptr && !condition->bIsEmpty()) {
    m_pclCommand->bComplete(L" WHERE ");
    conditionAt = m_pclCommand->nGetOriginalLength();
    if (!m_pclCommand->bAdd(condition, GV_ADDMODE_COPY)) return FALSE;
    if (!m_pclCommand->bCopyColumnValuesNullSelected(condition->pclGetNullSelectionNoRef())) return FALSE;
  }
  _NoteConditionPlace(conditionAt, m_pclCommand->nGetOriginalLength());
  if (!withOrderBy) return TRUE;
  return _bFormatOrderBy(nullptr, flags, itemName, ascending, 0);
}

BOOL CGVStatement::_bBuildQuerySELECTFromQuery(CSQLParserInfo* info, GV_WRITEPARSEFLAGS flags,
                                               const wchar_t* itemName, int ascending, CGVCommand* condition,
                                               BOOL withOrderBy, BOOL asSubQuery) {
  if (m_pclCommand->eGetQueryType() == GV_QUERYTYPE_NONE) m_pclCommand->SetQueryTypeDirect(GV_QUERYTYPE_SELECT);
  const BOOL asWritten = _bQueryAsWritten();
  const BOOL noCondition = condition == nullptr || condition->bIsEmpty();
  const int mode = asWritten ? 0x4 : 0;
  if (!asSubQuery && !asWritten) {
    if (!m_pclCommand->bFormatCondition(info, condition, 0, mode)) return FALSE;
    if (withOrderBy && !_bFormatOrderBy(info, flags, itemName, ascending, 0)) return FALSE;
    return m_pclCommand->bFormatEndOfQuery();
  }
  if (!asSubQuery && noCondition) {
    return m_pclCommand->bFormatCondition(info, nullptr, withOrderBy ? 1 : 0, mode);
  }
  if (!asSubQuery) {
    if (!pclGetConnectionNoRef()->bSupportSubQuery() || m_pclCommand->eGetQueryType() != GV_QUERYTYPE_SELECT) {
      _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorNoSubQuery, kSiteSubQuery, m_csItemName.pszGet(),
                    _pszGetLogicalName());
      return FALSE;
    }
    m_pclCommand->bComplete(_bAddDistinct(flags) ? L"SELECT DISTINCT * FROM " : L"SELECT * FROM ");
  }
  m_pclCommand->bComplete(L" (");
  const wchar_t* text = info != nullptr ? info->pszGetRequete() : nullptr;
  const int limited = text != nullptr && CGVCommand::s_bQueryResultsetLimited(pclGetConnectionNoRef(), text);
  if (!m_pclCommand->bFormatCondition(info, nullptr, limited, mode)) return FALSE;
  if (!m_pclCommand->bFormatEndOfQuery()) return FALSE;
  m_pclCommand->bComplete(L")");
  if (!noCondition) {
    m_pclCommand->bComplete(L" WHERE ");
    if (!m_pclCommand->bAdd(condition, GV_ADDMODE_COPY)) return FALSE;
  }
  return TRUE;
}

// ---- SELECT shapes ----
//
// A browse or a search runs a new SELECT over the table from each end it
// moves to; from one to the next usually only the values of its condition
// change. The statement keeps the pieces of the last SELECT it built: the
// text before and after the condition (the select list, the table, the
// ORDER BY), the select list's definitions and the order's direction, with
// everything those pieces were built from. A SELECT asked with all of that
// unchanged is put together from the pieces and the new condition, which
// gives the command that building it anew gives; anything else is built
// anew and becomes the kept shape.

namespace {

bool SameNullSelection(const CColumnNullValueExcluded* set, const std::vector<std::pair<const CGVColumn*, BOOL>>& kept) {
  const int n = set != nullptr ? set->nGetCount() : 0;
  if (static_cast<size_t>(n) != kept.size()) return false;
  for (int i = 0; i < n; ++i)
    if (set->pclGetColumn(i) != kept[static_cast<size_t>(i)].first ||
        set->bGetFlag(i) != kept[static_cast<size_t>(i)].second)
      return false;
  return true;
}

bool SameColumns(CGVRecord* record, const std::vector<const CGVColumn*>& kept) {
  if (static_cast<size_t>(record->nGetColumnCount()) != kept.size()) return false;
  for (int i = 0; i < record->nGetColumnCount(); ++i)
    if (record->pclGetColumnNoRef(i) != kept[static_cast<size_t>(i)]) return false;
  return true;
}

}  // namespace

struct CGVStatement::SBuildShapes {
  struct SelectShape {
    bool valid = false;
    // What the pieces were built from.
    GV_WRITEPARSEFLAGS flags = 0;
    std::wstring item;
    int ascending = 0;
    int distinct = 0;
    int completionBits = 0;
    CGVRecord* record = nullptr;  // counted
    std::vector<const CGVColumn*> columns;
    IGVDataSourceDescription* description = nullptr;  // counted (external)
    CGVConnectionDescription* connection = nullptr;   // counted
    CGVConnectionDescription* commandConnection = nullptr;  // counted
    std::wstring table;
    bool withCondition = false;
    std::wstring condition;
    std::vector<std::pair<const CGVColumn*, BOOL>> nulls;
    // The pieces.
    CGVCommand* head = nullptr;  // counted: the text before the condition and the definitions
    std::wstring tail;
    int inverted = 0;
  };
  SelectShape select;
  // The INSERT (or UPDATE) last built: the text between its values for
  // the columns it wrote, on the record and table it was built for (an
  // UPDATE's up to its condition).
  struct InsertShape {
    bool valid = false;
    CGVRecord* record = nullptr;  // counted
    std::vector<const CGVColumn*> columns;
    std::vector<const CGVColumn*> written;
    std::wstring start;                // the command's text before the column list
    std::vector<std::wstring> pieces;  // before each value, and after the last
  };
  InsertShape insert;
  InsertShape update;
  InsertShape* Written(eGVQUERYTYPE kind) { return kind == GV_QUERYTYPE_INSERT ? &insert : &update; }
  // Puts the values of an INSERT or UPDATE of the kept shape together on
  // `command`, which holds its start: 1 done, 0 not of the kept shape
  // (nothing written), -1 a value that could not be added, -2 (literals
  // only) a value whose literal could not be written at once: the command
  // is then left part-built, to be started again with parameters.
  // With `literals`, each value goes into the text as the literal that
  // formatting the text would write for its parameter, and the command
  // holds no parameter; without, each value is a parameter.
  static int InsertFromShape(CGVStatement* statement, CGVCommand* command, eGVQUERYTYPE kind,
                             GV_WRITEPARSEFLAGS flags, bool literals);
  // Writes at the end of `command` (of `text` when not null) the literal
  // that formatting the command's text writes for a parameter of `column`
  // holding `value`: the value as the parameter's holder (bound to the
  // column) gives it back, then the connection's literal of the column's
  // types. FALSE when a step fails (its error on the command's error
  // object).
  BOOL AppendLiteral(CGVCommand* command, CGVColumn* column, const CAny* value, std::wstring* text = nullptr);
  // The values of a write with literals, put together before they go to
  // the command at once (kept for the next).
  std::wstring values;
  // Which columns of the record the write in progress writes (by index).
  std::vector<unsigned char> writes;
  // The values of the plain columns a write with literals read (by
  // index), kept for the next: a value read over one of its own type keeps
  // its storage (a text its buffer). A memo's value is never kept (it has
  // no bound on its size).
  std::unique_ptr<CAny[]> read;
  size_t readCount = 0;
  // The builder of one literal, kept for the next (emptied before each),
  // with the code page it was made for.
  std::unique_ptr<CTStringConcatAW> literal;
  int literalCodePage = 0;
  // Keeps the shape of the values just written on `command`, whose start
  // was `startLength` characters long.
  static void KeepInsert(CGVStatement* statement, CGVCommand* command, eGVQUERYTYPE kind,
                         unsigned long startLength);
  // The condition on the table's integer key (never NULL, unique) that the
  // key search would write, from the key's value in the current record or
  // (`original`) in the original record: 1 written, -1 failed (part
  // written), 0 when the key is no such key or holds no value (nothing
  // written).
  static int IntegerKeyCondition(CGVStatement* statement, CGVCommand* command, BOOL withWhere, bool original);
  // An UPDATE's condition after its values: the row last read, one row at
  // most when it may match several; an integer key's value goes into it at
  // once as its literal.
  static BOOL UpdateCondition(CGVStatement* statement, CGVCommand* command) {
    BOOL limitOne = FALSE;
    SBuildShapes* shapes = statement->m_pBuildShapes;
    if (shapes != nullptr) shapes->keyLiteral = true;
    const BOOL written = statement->_bAddWHERELatestRead(command, TRUE, nullptr, &limitOne);
    if (shapes != nullptr) {
      shapes->keyLiteral = false;
      shapes->PutPending(command);
    }
    if (!written) return FALSE;
    if (limitOne) command->bComplete(L" LIMIT 1");
    return TRUE;
  }
  // Set while an UPDATE's condition is written: an integer key's value is
  // written as its literal (the text formatting gives is the same).
  bool keyLiteral = false;
  // Set by an UPDATE put together from the kept shape with literals until
  // its condition is written: its values, not yet on the command. An
  // integer key's condition joins them and the whole goes to the command
  // in one piece; before anything else is written on the command they go
  // there as they are (PutPending).
  std::wstring* pending = nullptr;
  void PutPending(CGVCommand* command) {
    if (pending == nullptr) return;
    command->bComplete(pending->c_str(), static_cast<unsigned long>(pending->size()));
    pending = nullptr;
  }
  // Where the SELECT under construction holds its condition.
  unsigned long conditionAt = 0;
  unsigned long conditionEnd = 0;
  // The SELECT of a key search last built from the kept shape: its
  // command, and the search with the serial of the trees its condition was
  // written from.
  struct KeySearchRun {
    CGVCommand* command = nullptr;    // counted
    CGVRecherche* search = nullptr;   // counted
    unsigned int serial = 0;
  };
  KeySearchRun keySearch;
  static void Clear(KeySearchRun* run) {
    if (run->command != nullptr) run->command->nRelease();
    run->command = nullptr;
    if (run->search != nullptr) run->search->nRelease();
    run->search = nullptr;
  }
  // The name of the integer key in the condition of a row written last,
  // as its command's connection formatted it.
  struct KeyName {
    CGVColumn* column = nullptr;                      // counted
    CGVConnectionDescription* connection = nullptr;   // counted
    std::wstring text;
    // " WHERE " and the name, then "=": the condition up to the value.
    std::wstring where;
  };
  KeyName keyName;

  static void Clear(SelectShape* shape) {
    shape->valid = false;
    if (shape->record != nullptr) shape->record->nRelease();
    shape->record = nullptr;
    if (shape->description != nullptr) shape->description->nExternalRelease();
    shape->description = nullptr;
    if (shape->connection != nullptr) shape->connection->nRelease();
    shape->connection = nullptr;
    if (shape->commandConnection != nullptr) shape->commandConnection->nRelease();
    shape->commandConnection = nullptr;
    if (shape->head != nullptr) shape->head->nRelease();
    shape->head = nullptr;
  }
  static void Clear(InsertShape* shape) {
    shape->valid = false;
    if (shape->record != nullptr) shape->record->nRelease();
    shape->record = nullptr;
  }
  ~SBuildShapes() {
    Clear(&keySearch);
    Clear(&select);
    Clear(&insert);
    Clear(&update);
    if (keyName.column != nullptr) keyName.column->nRelease();
    if (keyName.connection != nullptr) keyName.connection->nRelease();
  }
};

namespace {

// An identifier that the driver computes for the row written, set while its
// value is added.
bool NeedsNewAutoId(CGVColumn* column, unsigned int flags) {
  return column->bIsIdAuto() && !(flags & (GV_WPF_RECREATE | GV_WPF_KEEP_AUTO_ID)) &&
         ((flags & GV_WPF_NEW_AUTO_ID) || !column->bIsAutoIncrementOnDataBase());
}

// Formatting a text puts a space between a parameter's literal and the
// text after it when neither side has one: the same for a literal written
// at once (`last` the literal's last character).
void CompleteAfterLiteral(std::wstring* values, wchar_t last, const std::wstring& text) {
  if (text.empty()) return;
  if (text[0] != L' ' && !s_bEspaceSQL(last)) *values += L' ';
  *values += text;
}

}  // namespace

BOOL CGVStatement::SBuildShapes::AppendLiteral(CGVCommand* command, CGVColumn* column, const CAny* value,
                                               std::wstring* text) {
  CGVConnectionDescription* connection = command->pclGetCnxNoRef();
  if (connection == nullptr || s_pclDriver == nullptr) return FALSE;
  CGVError* error = command->pclGetErrorNoRef();
  // A holder of any value copies a value of its own type in and out
  // unchanged, and NULL has one literal whatever its type: a value already
  // of the column's host type, or NULL, needs no holder.
  const int itemType = column->eGVGetItemType();
  const unsigned short type = value->nGetTypeCode();
  const bool direct =
      itemType != 0 && (value->bIsNull() || (type != KSTYPE_VIDE && type == column->eGetKSType()));
  const auto databaseType = static_cast<eGV_ITEMTYPE>(column->eGVGetItemTypeOnDatabase());
  if (direct) {
    // A literal the connection writes from the value alone goes in at
    // once.
    wchar_t plain[CGVConnectionDescription::kPlainLiteralMost];
    const size_t n = connection->nPlainLiteral(value, databaseType, 0, plain);
    if (n != 0) {
      if (text != nullptr) {
        text->append(plain, n);
      } else {
        command->bComplete(plain, static_cast<unsigned long>(n));
      }
      return TRUE;
    }
    // A wide text the connection quotes without its literal builder goes
    // straight into the values.
    if (text != nullptr && connection->bAppendTextLiteral(value, databaseType, text)) return TRUE;
  }
  CGVConvertVariant* holder = nullptr;
  std::optional<CAny> held;  // the holder's value, only when one is made
  BOOL done = TRUE;
  int hostSideType = itemType;
  if (!direct) {
    holder = s_pclDriver->pclGetNewVariant_NV_Any(error, connection, column, value);
    if (holder == nullptr) return FALSE;
    holder->AddRef();
    done = holder->bGetValue(&held.emplace());
    if (hostSideType == 0) hostSideType = holder->eGVGetItemTypeValue();
    value = &*held;
  }
  const int codePage = static_cast<int>(connection->nGetConnectionCodePage());
  if (done && (literal == nullptr || literalCodePage != codePage)) {
    literal.reset(new (std::nothrow) CTStringConcatAW(CTStringConcatAW::kWideMode, codePage));
    literalCodePage = codePage;
    done = literal != nullptr;
  }
  if (done) {
    literal->Tronque(0);
    done = connection->bConvertItemValueToString(error, literal.get(), value, column->piGetDescribedItemNoRef(),
                                                 databaseType, static_cast<eGV_ITEMTYPE>(hostSideType), 0);
  }
  if (done && text != nullptr) {
    text->append(literal->pszGetW(), static_cast<size_t>(literal->nGetLength()));
  } else if (done) {
    command->bComplete(literal->pszGetW(), static_cast<unsigned long>(literal->nGetLength()));
  }
  if (holder != nullptr) holder->nRelease();
  return done;
}

int CGVStatement::SBuildShapes::InsertFromShape(CGVStatement* statement, CGVCommand* command,
                                                eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags, bool literals) {
  SBuildShapes* shapes = statement->m_pBuildShapes;
  if (shapes == nullptr) return 0;
  const InsertShape& shape = *shapes->Written(kind);
  CGVRecord* record = statement->m_pclCurrentRecord;
  const unsigned long startLength = command->nGetOriginalLength();
  if (!shape.valid || shape.record != record || !SameColumns(record, shape.columns) ||
      command->nGetParameterNbr() != 0 || shape.start.size() != startLength ||
      (startLength != 0 && std::wmemcmp(shape.start.data(), command->pszGetOriginalSQL(), startLength) != 0))
    return 0;
  // The columns to write, in order, must be the kept ones. Which they are
  // is asked once: writing a column's value changes no other column's
  // answer. The columns before the first composite key's (`end` of them)
  // are the ones written or brought in line.
  std::vector<unsigned char>& writes = shapes->writes;
  writes.assign(static_cast<size_t>(record->nGetColumnCount()), 0);
  size_t k = 0;
  int end = 0;
  for (; end < record->nGetColumnCount(); ++end) {
    const int i = end;
    CGVColumn* column = record->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    if (!statement->_bNeedToUpdate(column, kind, flags)) continue;
    writes[static_cast<size_t>(i)] = 1;
    if (k >= shape.written.size() || shape.written[k] != column) return 0;
    // An identifier the driver computes is set while its value is added:
    // the parameter way only.
    if (NeedsNewAutoId(column, flags)) literals = false;
    ++k;
  }
  if (k != shape.written.size() || k == 0) return 0;
  // Literals written at once are the formatted text's only where the text
  // between two values is not empty (the space formatting may put after a
  // literal depends on the text that follows it) and a connection writes
  // them.
  for (size_t p = 1; literals && p + 1 < shape.pieces.size(); ++p)
    if (shape.pieces[p].empty()) literals = false;
  if (command->pclGetCnxNoRef() == nullptr) literals = false;
  const auto columns = static_cast<size_t>(record->nGetColumnCount());
  if (literals && shapes->readCount < columns) {
    shapes->read.reset(new (std::nothrow) CAny[columns]);
    shapes->readCount = shapes->read != nullptr ? columns : 0;
    if (shapes->read == nullptr) literals = false;
  }
  // The same steps as the general build, each value at once in place.
  // Literals and the text between them are put together first and go to
  // the command in one piece: the text after the start is theirs alone.
  CGVZBRecord* bytes = record->pclGetGVZBRecord();
  // Each item's defined mark follows the value written. Right after the
  // data access checked the record, a plain item's mark is already that
  // (the check made NULL each item without a value, a date's empty value
  // included): only a memo's is brought in line. Literals only read the
  // record; the parameter way may set an identifier.
  const bool checked = literals && bytes != nullptr && statement->m_pclDataAccess != nullptr &&
                       statement->m_pclDataAccess->pclCheckedRecordNoRef() == record;
  const auto sync = [bytes, checked](CGVColumn* column, bool memo, const CAny* value) {
    if (bytes != nullptr && !(checked && !memo)) column->SyncItemValueDefined(value);
  };
  std::wstring& values = shapes->values;
  values.clear();
  // The last character of the command's text with `values` after it.
  const auto last = [command, &values]() -> wchar_t {
    if (!values.empty()) return values.back();
    const unsigned long length = command->nGetOriginalLength();
    return length != 0 ? command->pszGetOriginalSQL()[length - 1] : 0;
  };
  k = 0;
  for (int i = 0; i < end; ++i) {
    CGVColumn* column = record->pclGetColumnNoRef(i);
    const bool memo = column->bIsMemo() != 0;
    if (writes[static_cast<size_t>(i)] == 0) {
      sync(column, memo, nullptr);
      continue;
    }
    const std::wstring& piece = shape.pieces[k];
    if (!literals) {
      command->bComplete(piece.c_str(), static_cast<unsigned long>(piece.size()));
      if (!statement->_bAddColumnValue(command, column, kind, flags)) return -1;
      ++k;
      sync(column, memo, nullptr);
      continue;
    }
    if (k == 0) {
      values += piece;
    } else {
      CompleteAfterLiteral(&values, last(), piece);
    }
    // A memo held as a host value is read where it stands; any other
    // memo into a value of its own for this write.
    std::optional<CAny> memoValue;
    const CAny* value = memo ? column->pclGetHeldMemoValue() : nullptr;
    if (value == nullptr) {
      CAny* into = memo ? &memoValue.emplace() : &shapes->read[static_cast<size_t>(i)];
      if (!column->bGetCurrentValue(into, 0)) return -1;
      value = into;
    }
    if (!statement->_bValueFitsColumn(column, *value)) return -1;
    if (!shapes->AppendLiteral(command, column, value, &values)) return -2;
    ++k;
    sync(column, memo, value);
  }
  if (k != shape.written.size()) return -1;
  const std::wstring& tail = shape.pieces.back();
  if (literals) {
    // An UPDATE's tail is empty: its condition follows, from " WHERE ",
    // where formatting puts no space either; the values wait for it.
    CompleteAfterLiteral(&values, last(), tail);
    if (kind == GV_QUERYTYPE_UPDATE) {
      shapes->pending = &values;
    } else {
      command->bComplete(values.c_str(), static_cast<unsigned long>(values.size()));
    }
  } else {
    command->bComplete(tail.c_str(), static_cast<unsigned long>(tail.size()));
  }
  return 1;
}

void CGVStatement::SBuildShapes::KeepInsert(CGVStatement* statement, CGVCommand* command, eGVQUERYTYPE kind,
                                           unsigned long startLength) {
  if (statement->m_pBuildShapes == nullptr) {
    statement->m_pBuildShapes = new (std::nothrow) SBuildShapes();
    return;
  }
  InsertShape& shape = *statement->m_pBuildShapes->Written(kind);
  Clear(&shape);
  const std::wstring text(command->pszGetOriginalSQL(), command->nGetOriginalLength());
  const int n = command->nGetParameterNbr();
  if (n == 0 || startLength > text.size()) return;
  shape.written.clear();
  shape.pieces.clear();
  unsigned long at = startLength;
  for (int i = 0; i < n; ++i) {
    CGVParameter* parameter = command->pclGetParameterNoRef(static_cast<unsigned>(i));
    const unsigned long position = parameter->nGetPosition();
    if (parameter->pclGetColumnNoRef() == nullptr || position < at || position > text.size()) return;
    shape.written.push_back(parameter->pclGetColumnNoRef());
    shape.pieces.push_back(text.substr(at, position - at));
    at = position;
  }
  shape.pieces.push_back(text.substr(at));
  shape.start = text.substr(0, startLength);
  CGVRecord* record = statement->m_pclCurrentRecord;
  shape.record = record;
  record->AddRef();
  shape.columns.clear();
  for (int i = 0; i < record->nGetColumnCount(); ++i) shape.columns.push_back(record->pclGetColumnNoRef(i));
  shape.valid = true;
}

void CGVStatement::_FreeBuildShapes() {
  delete m_pBuildShapes;
  m_pBuildShapes = nullptr;
}

void CGVStatement::_NoteConditionPlace(unsigned long at, unsigned long end) {
  if (m_pBuildShapes == nullptr) return;
  m_pBuildShapes->conditionAt = at;
  m_pBuildShapes->conditionEnd = end;
}


BOOL CGVStatement::_bSameSelectShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                     int ascending, bool withCondition) {
  if (m_pBuildShapes == nullptr || !m_pBuildShapes->select.valid) return FALSE;
  const SBuildShapes::SelectShape& shape = m_pBuildShapes->select;
  if (shape.flags != flags || shape.ascending != (ascending != 0 ? 1 : 0) ||
      shape.completionBits != m_nCompletionBits || shape.record != m_pclCurrentRecord ||
      shape.description != m_piDescription || shape.connection != pclGetConnectionNoRef() ||
      shape.commandConnection != command->pclGetCnxNoRef() || shape.withCondition != withCondition ||
      std::wcscmp(shape.item.c_str(), itemName != nullptr ? itemName : L"") != 0)
    return FALSE;
  if (!SameColumns(m_pclCurrentRecord, shape.columns)) return FALSE;
  if ((flags & GV_WPF_DISTINCT) != 0 && shape.distinct != (_bAddDistinct(flags) ? 1 : 0)) return FALSE;
  // The data access's formatted name is compared where it stands (the kept
  // names hold no NUL: they were taken from such texts).
  if (m_pclDataAccess != nullptr) {
    const wchar_t* name = m_pclDataAccess->pszGetFormattedTableName();
    return name != nullptr && name[0] != 0 && std::wcscmp(shape.table.c_str(), name) == 0;
  }
  CTString table;
  return _bGetFormatedTableName(&table) && shape.table == table.pszGet();
}

BOOL CGVStatement::_bSelectFromShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                     int ascending, CGVCommand* condition) {
  const bool withCondition = condition != nullptr && !condition->bIsEmpty();
  if (!_bSameSelectShape(command, flags, itemName, ascending, withCondition)) return FALSE;
  const SBuildShapes::SelectShape& shape = m_pBuildShapes->select;
  if (withCondition && (wcscmp(shape.condition.c_str(), condition->pszGetOriginalSQL()) != 0 ||
                        !SameNullSelection(condition->pclGetNullSelectionNoRef(), shape.nulls)))
    return FALSE;
  // A piece that cannot be added leaves the command empty again, for the
  // SELECT to be built anew.
  auto emptied = [command] {
    command->ResetCommand(0);
    command->bCopyColumnValuesNullSelected(nullptr);
    return FALSE;
  };
  if (!command->bAdd(shape.head, GV_ADDMODE_SHARE)) return emptied();
  if (withCondition) {
    if (!command->bAdd(condition, GV_ADDMODE_COPY)) return emptied();
    if (!command->bCopyColumnValuesNullSelected(condition->pclGetNullSelectionNoRef())) return emptied();
  }
  command->bComplete(shape.tail.c_str(), static_cast<unsigned long>(shape.tail.size()));
  command->SetInverted(shape.inverted);
  return TRUE;
}

void CGVStatement::_KeepSelectShape(CGVCommand* command, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                    int ascending, CGVCommand* condition) {
  if (m_pBuildShapes == nullptr) {
    // The first SELECT only notes where its condition went: the shape is
    // kept from the second one on (a statement that builds once pays
    // nothing).
    m_pBuildShapes = new (std::nothrow) SBuildShapes();
    return;
  }
  SBuildShapes::SelectShape& shape = m_pBuildShapes->select;
  SBuildShapes::Clear(&m_pBuildShapes->keySearch);
  SBuildShapes::Clear(&shape);
  const unsigned long at = m_pBuildShapes->conditionAt;
  const unsigned long end = m_pBuildShapes->conditionEnd;
  const unsigned long length = command->nGetOriginalLength();
  const bool withCondition = condition != nullptr && !condition->bIsEmpty();
  if (at > end || end > length || (!withCondition && at != end)) return;
  // The head: the select list's definitions made as the build made them,
  // and the text before the condition.
  CGVCommand* head = new (std::nothrow) CGVCommand(nullptr, nullptr);
  if (head == nullptr) return;
  head->AddRef();
  // Held until the shape keeps it: the build of its text may throw.
  CHeldRef<CGVCommand> held(head);
  head->SetBindDefineFlags(command->nGetBindDefineFlags());
  const std::wstring text(command->pszGetOriginalSQL(), length);
  const std::wstring before = text.substr(0, at);
  const BOOL defined = head->bAddSelectColumns(m_pclCurrentRecord, 0);
  if (!defined || head->nGetDefineNbr() != command->nGetDefineNbr() - (withCondition ? condition->nGetDefineNbr() : 0))
    return;
  head->Tronque(0);
  // Its text is the whole of `before` as it stands in the command.
  head->bComplete(before.c_str(), static_cast<unsigned long>(before.size()));
  CTString table;
  if (!_bGetFormatedTableName(&table)) return;
  shape.head = held.Detach();
  shape.tail = text.substr(end);
  shape.inverted = command->bIsInverted();
  shape.flags = flags;
  shape.item = itemName != nullptr ? itemName : L"";
  shape.ascending = ascending != 0 ? 1 : 0;
  shape.distinct = _bAddDistinct(flags) ? 1 : 0;
  shape.completionBits = m_nCompletionBits;
  shape.record = m_pclCurrentRecord;
  shape.record->AddRef();
  shape.columns.clear();
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i)
    shape.columns.push_back(m_pclCurrentRecord->pclGetColumnNoRef(i));
  shape.description = m_piDescription;
  if (shape.description != nullptr) shape.description->ExternalAddRef();
  shape.connection = pclGetConnectionNoRef();
  if (shape.connection != nullptr) shape.connection->AddRef();
  shape.commandConnection = command->pclGetCnxNoRef();
  if (shape.commandConnection != nullptr) shape.commandConnection->AddRef();
  shape.table = table.pszGet();
  shape.withCondition = withCondition;
  shape.condition = withCondition ? condition->pszGetOriginalSQL() : L"";
  shape.nulls.clear();
  const CColumnNullValueExcluded* nulls = withCondition ? condition->pclGetNullSelectionNoRef() : nullptr;
  for (int i = 0; nulls != nullptr && i < nulls->nGetCount(); ++i)
    shape.nulls.emplace_back(nulls->pclGetColumn(i), nulls->bGetFlag(i));
  shape.valid = true;
}

// ---- A key search run again ----
//
// A search set again on the same integer key with another value, or for
// the beginning of another text on the same text key, keeps its trees
// (CGVRecherche) and writes the same condition but for its value. Its
// SELECT from the kept shape is then the command the statement ran last
// with another value in its one parameter: the statement runs that command
// again with the new value, as its condition would write it (for a prefix,
// its LIKE pattern; the literal, and the ESCAPE clause the pattern may
// need, are written from it as for any command).

namespace {

// The column of the search's current match when its condition writes the
// same text for any value but its one parameter's (see above); `like` tells
// a prefix's LIKE parameter.
CGVColumn* RunAgainColumn(const CGVRecherche* search, CGVRecord* record, bool* like) {
  *like = false;
  if (CGVColumn* column = search->pclGetIntegerKeyMatchNoRef(record)) return column;
  *like = true;
  return search->pclGetPrefixMatchNoRef(record);
}

}  // namespace

void CGVStatement::_NoteKeySearchRun(CGVCommand* command, CGVCommand* condition) {
  if (m_pBuildShapes == nullptr) return;
  SBuildShapes::KeySearchRun& run = m_pBuildShapes->keySearch;
  SBuildShapes::Clear(&run);
  if (!m_pBuildShapes->select.valid || condition == nullptr || m_pclSearch == nullptr || bExistFilter() ||
      condition->nGetParameterNbr() != 1 || command->nGetParameterNbr() != 1 || m_pclSearch->nGetNbParameter() != 1)
    return;
  bool like = false;
  CGVColumn* column = RunAgainColumn(m_pclSearch, m_pclCurrentRecord, &like);
  CGVParameter* own = command->pclGetParameterNoRef(0);
  CGVParameter* searchs = m_pclSearch->pclGetParameterNoRef(0);
  // The condition is the one the search wrote: its parameter is the
  // search's, whose value the command's copy shares.
  if (column == nullptr || condition->pclGetParameterNoRef(0) != searchs ||
      own->pclGetValueNoRef() == nullptr || own->pclGetValueNoRef() != searchs->pclGetValueNoRef() ||
      own->pclGetColumnNoRef() != column || ((own->nGetKind() & CGVParameter::KIND_LIKE) != 0) != like)
    return;
  run.command = command;
  command->AddRef();
  run.search = m_pclSearch;
  m_pclSearch->AddRef();
  run.serial = m_pclSearch->nGetTreesSerial();
}

CGVCommand* CGVStatement::pclGetKeySearchAgain(GV_WRITEPARSEFLAGS flags, const wchar_t* itemName, int ascending) {
  if (m_pBuildShapes == nullptr) return nullptr;
  const SBuildShapes::KeySearchRun& run = m_pBuildShapes->keySearch;
  CGVCommand* command = run.command;
  // Held by the statement and the run alone: nothing else sees it change.
  if (command == nullptr || command != m_pclCommand || command->nGetRefCount() != 2 || m_bFetchingNextBlock ||
      m_pclSearch == nullptr || run.search != m_pclSearch || m_pclSearch->nGetTreesSerial() != run.serial ||
      bExistFilter() || _bIsQuery() || command->nGetParameterNbr() != 1 || m_pclSearch->nGetNbParameter() != 1)
    return nullptr;
  bool like = false;
  CGVColumn* column = RunAgainColumn(m_pclSearch, m_pclCurrentRecord, &like);
  if (column == nullptr || !_bSameSelectShape(command, flags, itemName, ascending, true)) return nullptr;
  // The value is held by the command's parameter and the search's alone
  // (no clone of the search, no saved position shares them).
  CGVParameter* own = command->pclGetParameterNoRef(0);
  CGVParameter* searchs = m_pclSearch->pclGetParameterNoRef(0);
  CGVConvertVariant* previous = own->pclGetValueNoRef();
  if (own->nGetRefCount() != 1 || searchs->nGetRefCount() != 1 || previous == nullptr ||
      searchs->pclGetValueNoRef() != previous || previous->nGetRefCount() != 2 ||
      own->pclGetColumnNoRef() != column || ((own->nGetKind() & CGVParameter::KIND_LIKE) != 0) != like)
    return nullptr;
  CGVExpression* leaf = m_pclSearch->pclGetCurrentNoRef();
  // The leaf's own holder, never the one the two share (it would have a
  // third reference): read where it stands.
  std::optional<CAny> copy;
  const CAny* held = g_pclHeldValue(leaf->pclGetValueNoRef());
  if (held == nullptr && !leaf->pclGetValueNoRef()->bGetValue(&copy.emplace())) return nullptr;
  const CAny& value = held != nullptr ? *held : *copy;
  // The holder the two share made again for the leaf's value, or a new one.
  // (The value is already of the column's type: only a lack of memory
  // fails either.) A prefix's holder then takes its LIKE pattern, which
  // empties it first: it is only made again when of another kind.
  if (like ? !leaf->bIsParameterHolder(previous) : !leaf->bRefillParameterValue(previous, value)) {
    CGVConvertVariant* holder = leaf->pclNewParameterValue(value);
    if (holder == nullptr) return nullptr;
    holder->AddRef();
    own->SetValueHolder(holder);
    searchs->SetValueHolder(holder);
    holder->nRelease();
  }
  if (like && !leaf->bSetLikePattern(own->pclGetValueNoRef(), value)) return nullptr;
  // As a new build starts: the statement closed, the command's text built
  // again on request, no row window yet.
  Close();
  m_bFetched = 0;
  command->ParameterValuesChanged();
  command->SetRowLimit(-1);
  command->SetStartOffset(-1);
  command->AddRef();
  return command;
}

// ---- ORDER BY ----

BOOL CGVStatement::_bFormatOrderBy(CSQLParserInfo* info, GV_WRITEPARSEFLAGS flags, const wchar_t* itemName,
                                   int ascending, int byName) {
  CTString name(itemName != nullptr ? itemName : L"");
  if (info != nullptr && name.nTaille() == 0 && !(flags & GV_WPF_DEFAULT_ITEM)) name.Set(m_csItemName.pszGet());
  if (info != nullptr && !ascending) {
    const wchar_t* text = info->pszGetRequete();
    if (text != nullptr && CGVCommand::s_bQueryResultsetLimited(pclGetConnectionNoRef(), text)) ascending = 1;
  }
  if (name.nTaille() == 0 || (flags & GV_WPF_DEFAULT_ITEM)) {
    if (info != nullptr && (flags & GV_WPF_DEFAULT_ITEM) && !_bQueryAsWritten()) {
      if (!m_pclCommand->bFormatORDERBY(byName, ascending)) return FALSE;
      if (!_FormatORDERBYList(nullptr, ascending, info, byName, flags)) return FALSE;
      m_pclCommand->SetInverted(ascending ? 0 : 1);
      return TRUE;
    }
    m_pclCommand->SetInverted(0);
    return TRUE;
  }
  IGVItemDescription* item = _pclGetItem(name.pszGet());
  if (item == nullptr) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorUnknownBrowseItem, kSiteUnknownItem, name.pszGet(),
                  name.pszGet());
    return FALSE;
  }
  // A key sorted descending is read in its own order: the SQL order is the
  // opposite of the asked direction, and the rows still come in the
  // browse's direction, so the fetch is inverted only when the browse
  // itself goes backward.
  const int browseAscending = ascending;
  if (info == nullptr && item->bIsKey() && item->bGetDescendant(-1)) ascending = ascending ? 0 : 1;
  CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(item);
  if (column != nullptr && column->bIsMemo() && !pclGetConnectionNoRef()->bSupportOrderByMemo()) column = nullptr;
  if (!_FormatORDERBYList(column, ascending, info, byName, flags)) return FALSE;
  m_pclCommand->SetInverted(browseAscending ? 0 : 1);
  return TRUE;
}

namespace {

struct OrderEntry {
  CGVColumn* column;
  int ascending;
};

}  // namespace

BOOL CGVStatement::_FormatORDERBYList(CGVColumn* browse, int ascending, CSQLParserInfo* info, int byName,
                                      GV_WRITEPARSEFLAGS flags) {
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  const bool canSortMemos = connection != nullptr && connection->bSupportOrderByMemo();
  const bool queryAsWritten = _bQueryAsWritten() != 0;
  // The query's own ORDER BY entries, when it keeps them.
  int ownEntries = 0;
  if (info != nullptr && !queryAsWritten) {
    for (IInfoOrderBy* entry = info->piEnumRubriqueClauseOrder(1); entry != nullptr;
         entry = info->piEnumRubriqueClauseOrder(0))
      ++ownEntries;
  }
  CGVRefArray<CGVColumn> listed{10};
  std::vector<OrderEntry> entries;
  bool unique = false;
  // Without a condition that leaves NULLs out, the window holds the NULLs
  // of every column: a composite unique key with a nullable part does not
  // tell its rows apart, whatever values the record at hand holds.
  const CColumnNullValueExcluded everyNull;
  const CColumnNullValueExcluded* selection = m_pclCommand->pclGetNullSelectionNoRef();
  auto add = [&](CGVColumn* column, int up) -> bool {
    for (const OrderEntry& e : entries) {
      if (wcscmp(e.column->pszGetSourceName(), column->pszGetSourceName()) == 0 &&
          wcscmp(e.column->pszGetOriginalName(), column->pszGetOriginalName()) == 0)
        return true;
    }
    if (column->bIsMemo() && !canSortMemos && (!_bIsQuery() || column->eGetTypeColonne() == 0)) return true;
    if (!listed.Ajoute(&column)) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return false;
    }
    column->AddRef();
    entries.push_back({column, up});
    if ((column->bUnique() && !column->bIsComposedKey() &&
         (column->bUniqueNotNull() || !m_pclCommand->bColumnValuesNullSelected(column))) ||
        m_pclCurrentRecord->bComposedKeyUniqueNotNullAdded(&listed, listed.nGetNbElement(),
                                                            selection != nullptr ? selection : &everyNull))
      unique = true;
    return true;
  };
  if (browse != nullptr) {
    if (browse->bIsComposedKey()) {
      CGVRefArray<CGVColumn>* components = browse->pclGetTabComponent();
      for (int i = 0; components != nullptr && i < components->nGetNbElement(); ++i) {
        int up = ascending;
        if (info == nullptr && browse->bGetDescendantComponent(static_cast<unsigned>(i + 1)) &&
            !browse->piGetItemNoRef()->bGetDescendant(-1))
          up = up ? 0 : 1;
        if (!add(components->tGetAt(i), up)) return FALSE;
      }
    } else if (!add(browse, ascending)) {
      return FALSE;
    }
  }
  const int bit = ascending ? 1 : 2;
  // The columns that complete the order follow the key's index as it is
  // read: one that sorts its column descending holds them ascending after
  // it, so that they go the other way from the column.
  const int completion =
      info == nullptr && browse != nullptr && !browse->bIsComposedKey() && browse->bIndexDescending()
          ? !ascending
          : ascending;
  const bool completes = !(flags & GV_WPF_NO_CACHE_NO_UNIQUE) && (m_nCompletionBits & bit) && !unique;
  if (completes && info == nullptr && browse != nullptr) {
    // A table's browse: in the order of the index the key names, so that
    // the window reads that index's range.
    for (const CGVRecord::SGVOrderPart& part : m_pclCurrentRecord->GetBrowseCompletion(browse).parts) {
      if (unique) break;
      if (part.column->bIsComposedKey() || (!canSortMemos && part.column->bIsMemo())) continue;
      if (!add(part.column, part.turned ? !ascending : ascending)) return FALSE;
    }
  } else if (completes) {
    for (int i = 0; !unique && i < m_pclCurrentRecord->nGetColumnOrderCount(); ++i) {
      CGVColumn* column = m_pclCurrentRecord->pclGetColumnOrderNoRef(i);
      if (column == browse || column->bIsComposedKey()) continue;
      if (info != nullptr && !queryAsWritten && ownEntries > 0 &&
          info->piGetRubriqueClauseOrder(column->pszGetName(), column->pszGetOriginalName(),
                                         column->pszGetAliasNomTable()) != nullptr)
        continue;
      if (!canSortMemos && column->bIsMemo()) continue;
      if (info != nullptr && queryAsWritten) continue;
      if (!add(column, completion)) return FALSE;
    }
  }
  if (entries.empty()) return TRUE;
  CTString limit;
  if (_bIsQuery()) {
    const wchar_t* text = m_pclCommand->pszGetOriginalSQL();
    const long at = CGVCommand::s_nGetClauseStart(connection, text, L"LIMIT", -1);
    if (at > 0) {
      limit.Set(text + at);
      m_pclCommand->Tronque(static_cast<unsigned long>(at));
    }
  }
  const bool ownOrder = info != nullptr && !queryAsWritten && ownEntries > 0;
  if (browse != nullptr || !ownOrder)
    m_pclCommand->bComplete(L" ORDER BY ");
  else
    m_pclCommand->bComplete(L",");
  const int maxEntries = connection != nullptr ? connection->nGetOrderByMaxExpressionNbr() : 0;
  int written = 0;
  for (const OrderEntry& entry : entries) {
    if (maxEntries > 0 && written >= maxEntries - ownEntries) break;
    if (written > 0) m_pclCommand->bComplete(L",");
    CTString text;
    int up = entry.ascending;
    _FormatItemORDERBY(entry.column, info, byName, &text, &up);
    m_pclCommand->bComplete(text.pszGet());
    if (!up) m_pclCommand->bComplete(L" DESC");
    ++written;
  }
  if (limit.nTaille() > 3) {
    m_pclCommand->bComplete(L" ");
    m_pclCommand->bComplete(limit.pszGet());
  }
  return TRUE;
}

bool CGVStatement::_bOrdersAsText(const CGVColumn* column) const {
  // An ENUM or SET key orders by member, as the server sorts the column
  // (its bounds are written by member); an INET6 or UUID key by the bytes
  // of its type, as its bounds compare it: each reads its index.
  return !_bIsQuery() && g_bIsMemoTextType(column->eGVGetItemType()) && !column->bSortsApartFromText();
}

void CGVStatement::_FormatItemORDERBY(const CGVColumn* column, CSQLParserInfo* info, int byName, CTString* out,
                                      int* ascending) {
  CGVColumn* writable = const_cast<CGVColumn*>(column);
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  if (_bOrdersAsText(column)) {
    // A text memo whose members the driver does not know (an ENUM or SET
    // the description gives no declared type for) orders by its text, as
    // its bound compares it. (For a TEXT column the order is the one its
    // name gives.)
    out->Set(L"CONCAT(", writable->pszGetFormatedSelectName(0), L")", nullptr);
  } else if (byName) {
    out->Set(column->pszGetFormatedName());
  } else if (connection != nullptr && connection->bOrderByIndiceAllowed()) {
    out->Vide();
    out->AddI4(writable->nGetPhysicalIndice() + 1);
  } else {
    out->Set(writable->pszGetFormatedSelectName(0));
  }
  if (info != nullptr && !_bQueryAsWritten() && ascending != nullptr) {
    IInfoOrderBy* own =
        info->piGetRubriqueClauseOrder(column->pszGetName(), column->pszGetOriginalName(),
                                       writable->pszGetAliasNomTable());
    if (own != nullptr && own->eGetSensTri() != 0) *ascending = *ascending ? 0 : 1;
  }
}

// ---- Filter and search ----

BOOL CGVStatement::bGetClauseWHERE(CGVCommand* command) {
  if (!bExistFilter() && !bExistRechercheObject()) return TRUE;
  const CHeldRef<CGVRecherche> search(pclGetRecherche());
  if (!search) return FALSE;
  return search->bGetSQL(command, bExistFilter() ? m_pclFilter : nullptr, m_pclCurrentRecord);
}

// ---- The row last read ----

BOOL CGVStatement::_bAddWHERELatestRead(CGVCommand* command, BOOL withWhere, CGVRefArray<CGVColumn>* columns,
                                        BOOL* limitOne) {
  if (limitOne != nullptr) *limitOne = FALSE;
  CGVRecordValue* original =
      m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetOriginalRecordValue() : nullptr;
  if (original == nullptr || !m_pclCurrentRecord->bRecordRead()) {
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorNoCurrentRecord, kSiteNothingRead, m_csItemName.pszGet(),
                  _pszGetLogicalName());
    return FALSE;
  }
  CGVZBRecord* current = m_pclCurrentRecord->pclGetGVZBRecord();
  CGVZBRecord* read = original->pclGetGVZBRecord();
  if (current == nullptr || read == nullptr) return FALSE;
  if (read->nGetBlockLength() != current->nGetBlockLength()) return FALSE;
  // An integer key is read where it stands in the original record.
  if (columns == nullptr) {
    const int key = SBuildShapes::IntegerKeyCondition(this, command, withWhere, true);
    if (key != 0) return key > 0;
  }
  // Any other condition is written from the values as they were read: the
  // current bytes are swapped for the original's for the time of the call
  // and put back on every path.
  // A small block is kept on the stack.
  const size_t length = current->nGetBlockLength();
  uint8_t local[512];
  std::vector<uint8_t> large;
  if (length > sizeof local) large.resize(length);
  uint8_t* kept = length > sizeof local ? large.data() : local;
  if (length != 0) std::memcpy(kept, current->pbyGetNullValuesFlags(), length);
  struct Restore {
    CGVZBRecord* record;
    const uint8_t* bytes;
    size_t length;
    ~Restore() {
      if (length != 0) std::memcpy(record->pbyGetNullValuesFlags(), bytes, length);
    }
  } restore{current, kept, length};
  if (length != 0) std::memcpy(current->pbyGetNullValuesFlags(), read->pbyGetNullValuesFlags(), length);
  // A memo's value is not in the block: each memo column reads the
  // original row's value for the time of the call too, and gets its own
  // back on every path. A memo key part, and every memo of a row without a
  // unique key, is then compared as it was read.
  CGVRefArray<CGVColumn>* memos = m_pclCurrentRecord->pclGetTabColumnMemo();
  const int memoCount = memos->nGetNbElement();
  if (memoCount == 0) return _bAddWHERECurrentRecord(command, withWhere, columns, limitOne);
  struct SLent {
    CGVColumn* column;
    CGVConvertVariant* value;
    CTString file;
  };
  struct SLentMemos {
    std::vector<SLent> lent;
    // The NULL values lent for slots the original row leaves empty (one
    // reference each).
    std::vector<CGVConvertVariant*> made;
    ~SLentMemos() {
      for (auto it = lent.rbegin(); it != lent.rend(); ++it) it->column->SwapMemoValue(&it->value, &it->file);
      for (CGVConvertVariant* value : made) value->nRelease();
    }
  } swapped;
  swapped.lent.reserve(static_cast<size_t>(memoCount));
  const CGVRecordMemo* readMemos = original->pclGetTabMemoValue();
  const CGVColumn* unheld = nullptr;
  for (int i = 0; i < memoCount; ++i) {
    CGVColumn* column = memos->tGetAt(i);
    CGVConvertVariant* value = readMemos != nullptr ? readMemos->pclGetValueNoRef(i) : nullptr;
    if (value == column->pclGetGVValue()) continue;
    // A slot the row left empty is a NULL, unless the row marks the item
    // present: the value it was read with is then not held.
    if (value == nullptr || value->eGetVarType() == GV_VARTYPE_UNREAD) {
      if (value != nullptr || read->bItemValueDefined(column->piGetItemNoRef(), 0)) {
        if (unheld == nullptr) unheld = column;
        continue;
      }
      value = column->pclGetVariantClone();
      if (value == nullptr) {
        CGVDriver::g_SetErrorNoMemory(m_pclError);
        return FALSE;
      }
      value->AddRef();
      value->SetNull();
      swapped.made.push_back(value);
    }
    swapped.lent.push_back(SLent{column, value, CTString()});
    SLent& lent = swapped.lent.back();
    column->SwapMemoValue(&lent.value, &lent.file);
  }
  if (unheld != nullptr && _bConditionCompares(unheld)) {
    const wchar_t* name = unheld->pszGetName();
    _AddUserError(GV_ERRORTYPE_GENERAL, kUserErrorRowValueNotHeld, kSiteValueNotHeld, name, name);
    return FALSE;
  }
  return _bAddWHERECurrentRecord(command, withWhere, columns, limitOne);
}

bool CGVStatement::_bConditionCompares(const CGVColumn* column) {
  if (!_bRecordHasUniqueValue()) return true;
  CGVColumn* best = _pclUnsafeGetBestColumn();
  CGVColumn* key = best != nullptr && best->bUnique() && !best->bIsComposedKey() && best->bValueDefined()
                       ? best
                       : m_pclCurrentRecord->pclGetUniqueKeyNotNullNoRef();
  if (key == column) return true;
  return key != nullptr && key->bIsComposedKey() && key->bIsComposedKeyComponent(column);
}

BOOL CGVStatement::_bRecordHasUniqueValue() {
  CGVColumn* best = _pclUnsafeGetBestColumn();
  if (best != nullptr && best->bUnique() && !best->bIsComposedKey() && best->bValueDefined()) return TRUE;
  CGVColumn* unique = m_pclCurrentRecord->pclGetUniqueKeyNotNullNoRef();
  if (unique == nullptr) return FALSE;
  if (!unique->bIsComposedKey()) return TRUE;
  // A composite unique key identifies a row only when no component is
  // NULL: a unique index lets several rows share a key with a NULL.
  CGVRefArray<CGVColumn>* components = unique->pclGetTabComponent();
  for (int i = 0; components != nullptr && i < components->nGetNbElement(); ++i)
    if (!components->tGetAt(i)->bValueDefined()) return FALSE;
  return TRUE;
}

namespace {

// Whether the server's `=` on a text column takes other texts for a value
// (another case or accent, trailing spaces under PAD SPACE): every
// collation but a NO PAD binary one. An ENUM, a SET or a type of its own
// bytes (INET6, UUID) compares by member or by value, which tells its
// values apart already; a column of no known collation is no text.
bool TextEqualityIsLoose(CGVColumn* column) {
  const CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
  const wchar_t* collation = imported != nullptr ? imported->pszGetCollation() : nullptr;
  if (collation == nullptr || collation[0] == 0 || std::wcscmp(collation, L"binary") == 0) return false;
  const size_t length = std::wcslen(collation);
  constexpr wchar_t kExact[] = L"_nopad_bin";
  constexpr size_t kExactLength = sizeof kExact / sizeof kExact[0] - 1;
  if (length >= kExactLength && std::wcscmp(collation + length - kExactLength, kExact) == 0) return false;
  return !column->bSortsApartFromText();
}

}  // namespace

BOOL CGVStatement::_bAddWHEREEveryColumn(CGVCommand* condition) {
  bool first = true;
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey() || column->eGetTypeColonne() != 0) continue;
    // A column the server computes follows from the others; the record's
    // value of it is stale between a write and its read back.
    CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
    if (imported != nullptr && imported->vbIsComputedColumnAll()) continue;
    CAny value;
    if (!column->bGetCurrentValue(&value, 0)) return FALSE;
    if (!first) condition->bComplete(L" AND ");
    first = false;
    if (value.bIsNull()) {
      condition->bComplete(column->pszGetFormatedName());
      condition->bComplete(L" IS NULL");
      continue;
    }
    const bool loose = TextEqualityIsLoose(column);
    // A memo's text has no index of its whole value to read by the plain
    // comparison: it goes once, in the exact one.
    if (!loose || !column->bIsMemo()) {
      condition->bComplete(column->pszGetFormatedName());
      condition->bComplete(L" <=> ");
      // A comparison: the row's own value on the server where it is finer
      // than its item.
      if (!condition->bAddParameter(&value, OPEXP_EQUAL, 0, column, 0, CGVParameter::PARAM_IN)) return FALSE;
      if (!loose) continue;
      condition->bComplete(L" AND ");
    }
    // Both texts as code points, whatever the column's and the session's
    // character sets: 'x' finds neither 'X' nor 'x '.
    condition->bComplete(L"CONVERT(");
    condition->bComplete(column->pszGetFormatedName());
    condition->bComplete(L" USING utf8mb4) COLLATE utf8mb4_nopad_bin = CONVERT(");
    if (!condition->bAddParameter(&value, OPEXP_EQUAL, 0, column, 0, CGVParameter::PARAM_IN)) return FALSE;
    condition->bComplete(L" USING utf8mb4) COLLATE utf8mb4_nopad_bin");
  }
  if (first) condition->bComplete(L"1=1");
  return TRUE;
}

namespace {

bool IsIntegerItemType(int type) {
  return type == GV_IT_I1 || type == GV_IT_I2 || type == GV_IT_I4 || type == GV_IT_I8 || type == GV_IT_UI1 ||
         type == GV_IT_UI2 || type == GV_IT_UI4 || type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4;
}

// The row of a table identified by a unique integer item that is never
// NULL, holding a value: the key search writes its condition as
// `item`=value, and so is it written here at once up to the value, which
// `value` gets (1; 0 when the column is not such a key, nothing written).
// The text goes at the end of `into` when it is not null, else on the
// command.
int WriteIntegerKeyCondition(CGVCommand* command, BOOL withWhere, CGVColumn* key, bool original, CAny* value,
                             std::wstring* keptName, std::wstring* keptWhere, CGVColumn** keptColumn,
                             CGVConnectionDescription** keptConnection, std::wstring* into) {
  if (key == nullptr || !key->bUnique() || key->bIsComposedKey() || !key->bUniqueNotNull() ||
      key->bSourceIsQuery() || !IsIntegerItemType(key->eGVGetItemType()))
    return 0;
  // A memo item is asked whether it holds a value before it is read (in
  // the current record only: its value is the column's).
  const bool memo = key->bIsMemo() != 0;
  if (memo && (original || !key->bValueDefined())) return 0;
  const int op = CGVExpression::Convert_eGVOperator_To_eOPEXPRESSION(GV_OP_EQ);
  if (command->eGetFormatExpressionColonne(3, key->eGVGetItemType(), op, nullptr) != 0) return 0;
  // An item of the original record reads as the same item of the current
  // record holding the original's bytes and mark.
  const BOOL read = original ? key->bGetOriginalValue(value, 0) : key->bGetCurrentValue(value, 0);
  if (!read || value->bIsNull()) return 0;
  // Whether any other key holds a value (bValueDefined) is told from the
  // value just read, as the column's SyncItemValueDefined tells it: an item
  // the record leaves undefined reads as NULL, and besides only a date's
  // empty value (without an attached file) stands for NULL.
  const wchar_t* attached = key->pszGetAttachedFile();
  if (!memo && (attached == nullptr || attached[0] == 0) && key->bNullOrEquivalent(value)) return 0;
  // The key's formatted name depends on the key and the command's
  // connection alone: kept from the last condition on the same pair.
  CGVConnectionDescription* connection = command->pclGetCnxNoRef();
  const bool keep = keptName != nullptr && connection != nullptr;
  const auto put = [command, into](const std::wstring& text) {
    if (into != nullptr) {
      *into += text;
    } else {
      command->bComplete(text.c_str(), static_cast<unsigned long>(text.size()));
    }
  };
  std::wstring fresh;
  const std::wstring* name = &fresh;
  if (keep && *keptColumn == key && *keptConnection == connection) {
    if (withWhere) {
      put(*keptWhere);
      return 1;
    }
    name = keptName;
  } else {
    const wchar_t* own = key->pszGetOriginalName();
    if (own == nullptr || own[0] == 0) own = key->pszGetName();
    CTString formatted;
    command->FormatExpressionItemName(&formatted, 3, op, nullptr, key->piGetItemNoRef(), nullptr, own);
    fresh = formatted.pszGet() != nullptr ? formatted.pszGet() : L"";
    if (keep) {
      key->AddRef();
      connection->AddRef();
      if (*keptColumn != nullptr) (*keptColumn)->nRelease();
      if (*keptConnection != nullptr) (*keptConnection)->nRelease();
      *keptColumn = key;
      *keptConnection = connection;
      *keptName = fresh;
      *keptWhere = L" WHERE " + fresh + L"=";
    }
  }
  put((withWhere ? L" WHERE " : L"") + *name + L"=");
  return 1;
}

}  // namespace

int CGVStatement::SBuildShapes::IntegerKeyCondition(CGVStatement* statement, CGVCommand* command,
                                                    BOOL withWhere, bool original) {
  SBuildShapes* shapes = statement->m_pBuildShapes;
  KeyName* kept = shapes != nullptr ? &shapes->keyName : nullptr;
  CGVColumn* key = statement->_pclUnsafeGetBestColumn();
  // Values waiting for the condition take it at their end, literal and all.
  std::wstring* into = shapes != nullptr && shapes->keyLiteral ? shapes->pending : nullptr;
  CAny value;
  if (WriteIntegerKeyCondition(command, withWhere, key, original, &value,
                               kept != nullptr ? &kept->text : nullptr,
                               kept != nullptr ? &kept->where : nullptr,
                               kept != nullptr ? &kept->column : nullptr,
                               kept != nullptr ? &kept->connection : nullptr, into) == 0) {
    if (shapes != nullptr) shapes->PutPending(command);
    return 0;
  }
  // The value as its literal at once when asked; when that fails, as a
  // parameter, whose formatting then fails the same way.
  if (shapes != nullptr && shapes->keyLiteral && shapes->AppendLiteral(command, key, &value, into)) return 1;
  if (shapes != nullptr) shapes->PutPending(command);
  const auto op = static_cast<eOPEXPRESSION>(CGVExpression::Convert_eGVOperator_To_eOPEXPRESSION(GV_OP_EQ));
  return command->bAddParameter(&value, op, 0, key, 0, CGVParameter::PARAM_IN) ? 1 : -1;
}

BOOL CGVStatement::_bAddWHERECurrentRecord(CGVCommand* command, BOOL withWhere, CGVRefArray<CGVColumn>* columns,
                                           BOOL* limitOne) {
  if (columns == nullptr) {
    const int key = SBuildShapes::IntegerKeyCondition(this, command, withWhere, false);
    if (key != 0) return key > 0;
  }
  CHeldRef<CGVCommand> condition(_pclNewCommand());
  if (condition.get() == nullptr) return FALSE;
  if (_bRecordHasUniqueValue()) {
    CGVRecherche* created = pclAllocRecherche(m_pclError);
    if (created == nullptr) return FALSE;
    created->AddRef();
    CHeldRef<CGVRecherche> search(created);
    CGVColumn* best = _pclUnsafeGetBestColumn();
    IGVItemDescription* item = best != nullptr ? best->piGetItemNoRef() : nullptr;
    if (!search->bRechercheEnreg(m_pclCurrentRecord, item, 0, 1, columns)) return FALSE;
    if (!search->bGetSQL(condition.get(), nullptr, m_pclCurrentRecord)) return FALSE;
  }
  // A condition that selects every row never serves: without a unique key
  // with a value (or when the key search wrote nothing), every column read
  // is compared with the row, NULL-safe, and a write changes one row at
  // most.
  if (condition->bIsEmpty()) {
    condition->ResetCommand(0);
    if (!_bAddWHEREEveryColumn(condition.get())) return FALSE;
    if (limitOne != nullptr) *limitOne = TRUE;
  }
  if (withWhere) command->bComplete(L" WHERE ");
  // The condition is this call's own: its parameters move over as they are.
  return command->bAdd(condition.get(), GV_ADDMODE_SHARE);
}

// ---- Writes ----

BOOL CGVStatement::_bBuildQueryStart(CGVCommand* command, eGVQUERYTYPE kind) {
  command->ResetCommand(0);
  _SetQuery(command);
  switch (kind) {
    case GV_QUERYTYPE_INSERT: command->bComplete(L"INSERT INTO "); break;
    case GV_QUERYTYPE_DELETE: command->bComplete(L"DELETE FROM "); break;
    case GV_QUERYTYPE_UPDATE: command->bComplete(L"UPDATE "); break;
    default: return FALSE;
  }
  command->SetQueryTypeDirect(kind);
  if (!_bIsQuery() && m_pclDataAccess != nullptr) {
    // The data access keeps its table's formatted name: used in place.
    const wchar_t* name = m_pclDataAccess->pszGetFormattedTableName();
    if (name == nullptr || name[0] == 0) return FALSE;
    command->bComplete(name);
    return TRUE;
  }
  CTString table;
  if (!_bIsQuery()) {
    if (!_bGetFormatedTableName(&table)) return FALSE;
  } else {
    CSQLParserInfo* info = _pclGetParserInfo();
    const bool severalTables = m_pclDataAccess != nullptr ? m_pclDataAccess->bSourceIsQueryOnMultipleTables() != 0
                                                          : info != nullptr && info->nGetFichierFromNbr() > 1;
    if (severalTables) {
      _AddUserError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kSiteWriteOnJoin, m_csItemName.pszGet(),
                    _pszGetLogicalName());
      return FALSE;
    }
    IGVItemDescription* item = m_piDescription != nullptr ? m_piDescription->piGVGetItem(0) : nullptr;
    const wchar_t* source = item != nullptr ? item->pszGetSourceName() : nullptr;
    const BOOL formatted =
        source != nullptr && pclGetConnectionNoRef()->bFormatTableName(m_pclError, source, &table);
    if (item != nullptr) item->nExternalRelease();
    if (!formatted) return FALSE;
  }
  command->bComplete(table.pszGet());
  return TRUE;
}

BOOL CGVStatement::_bNeedToUpdate(CGVColumn* column, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags) {
  if (column->eGetTypeColonne() != 0) return FALSE;
  if (!column->bIsIdAuto()) {
    if (!column->bUpdatable()) return FALSE;
    return kind == GV_QUERYTYPE_INSERT || column->bValueModified();
  }
  if (kind != GV_QUERYTYPE_INSERT && !column->bValueModified()) return FALSE;
  return (flags & (GV_WPF_RECREATE | GV_WPF_NEW_AUTO_ID | GV_WPF_KEEP_AUTO_ID)) != 0 ||
         !column->bIsAutoIncrementOnDataBase();
}

BOOL CGVStatement::_bBuildColumnList(CColumnList* list, CGVCommand* values, eGVQUERYTYPE kind,
                                     GV_WRITEPARSEFLAGS flags) {
  CGVZBRecord* record = m_pclCurrentRecord->pclGetGVZBRecord();
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    if (_bNeedToUpdate(column, kind, flags)) {
      list->AddColumn(_bIsQuery() ? column->pszGetFormatedOriginalName() : column->pszGetFormatedName());
      if (list->nGetCount() > 1) values->bComplete(L", ");
      if (kind == GV_QUERYTYPE_UPDATE) {
        values->bComplete(_bIsQuery() ? column->pszGetFormatedOriginalName() : column->pszGetFormatedName());
        values->bComplete(L" = ");
      }
      if (!_bAddColumnValue(values, column, kind, flags)) return FALSE;
    }
    if (record != nullptr) column->SyncItemValueDefined(nullptr);
  }
  if (kind == GV_QUERYTYPE_INSERT && list->nGetCount() == 0) {
    for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
      CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
      if (column->bIsComposedKey()) break;
      if (!column->bUpdatable() || column->bIsIdAuto()) continue;
      list->AddColumn(_bIsQuery() ? column->pszGetFormatedOriginalName() : column->pszGetFormatedName());
      return _bAddColumnValue(values, column, kind, flags);
    }
  }
  return TRUE;
}

BOOL CGVStatement::_bAddColumnValue(CGVCommand* command, CGVColumn* column, eGVQUERYTYPE, unsigned int flags) {
  if (NeedsNewAutoId(column, flags) && !_bSetNewAutoId(column)) return FALSE;
  CAny value;
  if (!column->bGetCurrentValue(&value, 0) || !_bValueFitsColumn(column, value)) return FALSE;
  return command->bAddParameter(&value, OPEXP_NONE, 0, column, 0, CGVParameter::PARAM_IN);
}

BOOL CGVStatement::_bValueFitsColumn(CGVColumn* column, const CAny& value) {
  const CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
  if (imported == nullptr) return TRUE;
  const STColumnCapacity& capacity = imported->stGetCapacity();
  uint64_t length = 0;
  if (g_bValueFitsColumn(value, capacity, &length)) return _bValueInColumnDomain(column, *imported, value);
  const wchar_t* unit = capacity.m_eUnit == STColumnCapacity::eUnit::kCharacters ? L" characters" : L" bytes";
  CTString measured;
  CTString limit;
  measured.printf(L"%llu%s", static_cast<unsigned long long>(length), unit);
  limit.printf(L"%llu%s", static_cast<unsigned long long>(capacity.m_nLimit), unit);
  const wchar_t* name = column->pszGetName();
  if (m_pclError == nullptr) return FALSE;
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassCursor, kSiteValueTooLong, pclGetConnectionNoRef(),
                       kUserErrorValueTooLong, name != nullptr ? name : L"", measured.pszGet(), limit.pszGet());
  m_pclError->SetInfoNames(_pszGetLogicalName(), name != nullptr ? name : L"");
  return FALSE;
}

BOOL CGVStatement::_bValueInColumnDomain(CGVColumn* column, const CGVItemDescription& imported, const CAny& value) {
  const STColumnDomain& domain = imported.stGetDomain();
  if (!domain.bLimited() || value.bIsNull()) return TRUE;
  const unsigned type = value.nGetTypeCode();
  // A text is judged as it stands (the server reads a number from it as
  // well); any other value by the literal the server is sent: a number's
  // digits, a date-time's text between quotes. Bytes are the server's to
  // read.
  std::wstring text;
  if (g_bIsWideTextType(type) || g_bIsAnsiTextType(type)) {
    CAny copy(value);
    CXYString<wchar_t> characters;
    if (copy.__nFillString(&characters, nullptr) >= 100) return TRUE;
    if (characters.pszGet() != nullptr) text.assign(characters.pszGet(), static_cast<size_t>(characters.nGetLongueur()));
  } else if (type == KSTYPE_BIN || type == KSTYPE_BUFFER || type == KSTYPE_MEMOIMG || type == KSTYPE_VIDE) {
    return TRUE;
  } else {
    CGVConnectionDescription* connection = pclGetConnectionNoRef();
    if (connection == nullptr) return TRUE;
    CTStringConcatAW literal(CTStringConcatAW::kWideMode, static_cast<int>(connection->nGetConnectionCodePage()));
    if (!connection->bConvertItemValueToString(m_pclError, &literal, &value, column->piGetDescribedItemNoRef(),
                                               GV_IT_EMPTY, GV_IT_EMPTY, 0))
      return FALSE;
    text.assign(literal.pszGetW(), static_cast<size_t>(literal.nGetLength()));
    if (text == L"NULL") return TRUE;
    const size_t open = text.find(L'\'');
    const size_t close = text.rfind(L'\'');
    if (open != std::wstring::npos && close > open) text = text.substr(open + 1, close - open - 1);
  }
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  // MariaDB 11.5 and later keep a TIMESTAMP up to 2106.
  const bool wideTimestamp = connection != nullptr && (connection->nGetServerMajor() > 11 ||
                                                       (connection->nGetServerMajor() == 11 &&
                                                        connection->nGetServerMinor() >= 5));
  std::wstring holds;
  if (g_bColumnDomainHolds(domain, imported.pszGetDeclaredType(), text.c_str(), text.size(), wideTimestamp, &holds))
    return TRUE;
  if (m_pclError == nullptr) return FALSE;
  const wchar_t* name = column->pszGetName();
  const wchar_t* declared = imported.pszGetDeclaredType();
  // The declared type names what holds it ("mediumint(9): whole numbers
  // from ...").
  const std::wstring what = std::wstring(declared != nullptr ? declared : L"") + L": " + holds;
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassCursor, kSiteValueOutOfDomain, connection,
                       kUserErrorValueOutOfDomain, name != nullptr ? name : L"", text.c_str(), what.c_str());
  m_pclError->SetInfoNames(_pszGetLogicalName(), name != nullptr ? name : L"");
  return FALSE;
}

// A new automatic identifier that the driver computes: the data access's.
BOOL CGVStatement::_bSetNewAutoId(CGVColumn*) {
  if (m_pclDataAccess == nullptr) {
    _ReportNotAvailable(47);
    return FALSE;
  }
  return m_pclDataAccess->bSetNewAutoId();
}

BOOL CGVStatement::_bNoValueForGenerated() {
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) break;
    CGVItemDescription* imported = column->piGetImportedItemDescNoRef();
    // The value as read (or as the last write left it) goes nowhere and
    // changes nothing: only one the host set differs from it.
    if (imported == nullptr || !imported->vbIsComputedColumnAll() || !column->bValueModified()) continue;
    const wchar_t* name = column->pszGetName();
    if (m_pclError == nullptr) return FALSE;
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassCursor, kSiteValueForGenerated,
                         pclGetConnectionNoRef(), kUserErrorValueForGenerated, name != nullptr ? name : L"");
    m_pclError->SetInfoNames(_pszGetLogicalName(), name != nullptr ? name : L"");
    return FALSE;
  }
  return TRUE;
}

BOOL CGVStatement::_bBuildQueryInsertUpdate(CGVCommand* command, eGVQUERYTYPE kind, GV_WRITEPARSEFLAGS flags) {
  if (command == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  // The server would drop such a value (under a lenient SQL mode with a
  // mere warning) and the write would answer as if it were stored.
  if (!_bNoValueForGenerated()) return FALSE;
  if (!_bBuildQueryStart(command, kind)) return FALSE;
  const unsigned long startLength = command->nGetOriginalLength();
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  const bool returning =
      kind == GV_QUERYTYPE_INSERT && connection != nullptr && connection->bSupportInsertReturning();
  // An INSERT or UPDATE of the same columns as the last one: its values
  // are put together from the kept pieces around the new values.
  int fromShape = SBuildShapes::InsertFromShape(this, command, kind, flags, true);
  if (fromShape == -2) {
    // A literal could not be written at once: the values go as parameters,
    // whose formatting meets the same failure where the general build does.
    if (!_bBuildQueryStart(command, kind)) return FALSE;
    fromShape = SBuildShapes::InsertFromShape(this, command, kind, flags, false);
  }
  if (fromShape < 0) {
    command->ResetCommand(0);
    return FALSE;
  }
  if (fromShape > 0 && kind == GV_QUERYTYPE_INSERT)
    return returning ? _bAddClauseReturning(kind, static_cast<int>(flags)) : TRUE;
  if (fromShape > 0) return SBuildShapes::UpdateCondition(this, command);
  CHeldRef<CGVCommand> values(_pclNewCommand());
  if (values.get() == nullptr) return FALSE;
  CColumnList list;
  if (!_bBuildColumnList(&list, values.get(), kind, flags)) {
    command->ResetCommand(0);
    return FALSE;
  }
  if (list.nGetCount() == 0) {
    if (kind == GV_QUERYTYPE_INSERT) {
      command->bComplete(L"VALUES ( DEFAULT )");
    } else {
      // Nothing changed: an empty command, which runs nothing.
      command->ResetCommand(0);
      return TRUE;
    }
  } else if (kind == GV_QUERYTYPE_INSERT) {
    command->bComplete(L" (");
    command->bComplete(list.pszGet());
    command->bComplete(L") VALUES ( ");
    // The values are this build's own: their parameters move over as they
    // are.
    if (!command->bAdd(values.get(), GV_ADDMODE_SHARE)) return FALSE;
    command->bComplete(L" )");
    SBuildShapes::KeepInsert(this, command, kind, startLength);
  } else {
    command->bComplete(L" SET ");
    if (!command->bAdd(values.get(), GV_ADDMODE_SHARE)) return FALSE;
    SBuildShapes::KeepInsert(this, command, kind, startLength);
    return SBuildShapes::UpdateCondition(this, command);
  }
  if (returning) return _bAddClauseReturning(kind, static_cast<int>(flags));
  return TRUE;
}

BOOL CGVStatement::bBuildQueryINSERT(CGVCommand* command, GV_WRITEPARSEFLAGS flags) {
  return _bBuildQueryInsertUpdate(command, GV_QUERYTYPE_INSERT, flags);
}

BOOL CGVStatement::bBuildQueryUPDATE(CGVCommand* command, GV_WRITEPARSEFLAGS flags) {
  return _bBuildQueryInsertUpdate(command, GV_QUERYTYPE_UPDATE, flags);
}

BOOL CGVStatement::bBuildQueryDELETE(CGVCommand* command, GV_WRITEPARSEFLAGS) {
  if (command == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  if (!_bBuildQueryStart(command, GV_QUERYTYPE_DELETE)) return FALSE;
  BOOL limitOne = FALSE;
  if (!_bAddWHERELatestRead(command, TRUE, nullptr, &limitOne)) return FALSE;
  if (limitOne) command->bComplete(L" LIMIT 1");
  return TRUE;
}

BOOL CGVStatement::bBuildQueryDELETEALL(CGVCommand* command) {
  if (command == nullptr) return FALSE;
  if (_bIsQuery()) {
    _AddUserError(GV_ERRORTYPE_NOTSUPPORTED, kUserErrorNotAvailable, kSiteDeleteAllOnQuery,
                  m_csItemName.pszGet(), _pszGetLogicalName());
    return FALSE;
  }
  command->ResetCommand(0);
  _SetQuery(command);
  command->SetQueryTypeDirect(GV_QUERYTYPE_DELETEALL);
  CTString table;
  if (!_bGetFormatedTableName(&table)) return FALSE;
  command->bComplete(L"DELETE FROM ");
  command->bComplete(table.pszGet());
  return TRUE;
}

BOOL CGVStatement::bBuildQueryDROPTABLE(CGVCommand* command) {
  if (command == nullptr) return FALSE;
  command->ResetCommand(0);
  _SetQuery(command);
  command->SetQueryTypeDirect(GV_QUERYTYPE_DROPTABLE);
  CTString table;
  if (!_bGetFormatedTableName(&table)) return FALSE;
  command->bComplete(L"DROP TABLE ");
  command->bComplete(table.pszGet());
  return TRUE;
}

// ---- COUNT ----

BOOL CGVStatement::_bBuildQueryCOUNT(CGVCommand* command, unsigned int, int noCondition) {
  if (command == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  CHeldRef<CGVCommand> condition(noCondition ? nullptr : _pclNewCommand());
  if (!noCondition && (condition.get() == nullptr || !bGetClauseWHERE(condition.get()))) return FALSE;
  command->ResetCommand(0);
  _SetQuery(command);
  command->SetQueryTypeDirect(GV_QUERYTYPE_SELECT);
  command->bComplete(L"SELECT ");
  if (!command->bAddSelectAdditionnalColumn(L"COUNT(*) AS OVGVLAYER_NBENR", KSTYPE_I8)) return FALSE;
  if (!_bIsQuery()) return _bBuildQuerySELECTFromTable(0, nullptr, 1, condition.get(), FALSE);
  command->bComplete(L" FROM ");
  return _bBuildQuerySELECTFromQuery(_pclGetParserInfo(), 0, nullptr, 1, condition.get(), FALSE, TRUE);
}

// ---- CREATE TABLE ----

BOOL CGVStatement::bBuildQueryCREATE(CGVCommand* command) {
  if (command == nullptr || m_pclCurrentRecord == nullptr) return FALSE;
  command->ResetCommand(0);
  _SetQuery(command);
  command->SetQueryTypeDirect(GV_QUERYTYPE_CREATE);
  CTString table;
  if (!_bGetFormatedTableName(&table)) return FALSE;
  command->bComplete(L"CREATE TABLE ");
  command->bComplete(table.pszGet());
  command->bComplete(L"( ");
  BOOL built = TRUE;
  bool first = true;
  for (int i = 0; i < m_pclCurrentRecord->nGetColumnCount(); ++i) {
    CGVColumn* column = m_pclCurrentRecord->pclGetColumnNoRef(i);
    if (column->bIsComposedKey()) continue;
    if (!first) command->bComplete(L", ");
    first = false;
    CXYStringConcat<wchar_t> definition(256);
    if (!_bBuildSubQueryCREATEColumn(column, &definition)) {
      built = FALSE;
      break;
    }
    command->bComplete(definition.m_nLength != 0 ? definition.m_pszBuffer : L"");
  }
  command->bComplete(L" )");
  return built;
}

BOOL CGVStatement::_bBuildSubQueryCREATEColumn(CGVColumn* column, CXYStringConcat<wchar_t>* out) {
  out->Add(column->pszGetFormatedName());
  auto piece = [&](const CXYString<wchar_t>& text) {
    if (text.bEstVide()) return;
    out->Add(L" ");
    out->Add(text.pszGet());
  };
  int omitType = 0;
  CXYString<wchar_t> expression;
  if (!_vbGetNativeColExpression(column, &expression, &omitType)) return FALSE;
  if (!omitType) {
    CXYString<wchar_t> type;
    if (!_vbGetNativeDataType(column, &type)) return FALSE;
    piece(type);
  }
  CXYString<wchar_t> defaultText;
  if (!_vbGetNativeDefault(column, &defaultText)) return FALSE;
  piece(defaultText);
  piece(expression);
  CXYString<wchar_t> constraint;
  if (!_vbGetNativeConstraint(column, &constraint)) return FALSE;
  piece(constraint);
  return TRUE;
}

BOOL CGVStatement::_vbGetNativeDataType(CGVColumn* column, CXYString<wchar_t>* text) {
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  return connection != nullptr && connection->bGetMatchingSQLType(m_pclError, column->piGetItemNoRef(), text);
}

BOOL CGVStatement::_vbGetNativeDefault(CGVColumn* column, CXYString<wchar_t>* text) {
  text->Set(L"");
  IGVItemDescription* item = column->piGetItemNoRef();
  const wchar_t* expression = nullptr;
  int kind = 0;
  if (item->vbGetDefaultExpression(0, &expression, &kind) && expression != nullptr && expression[0] != 0) {
    text->nAffecteMultiple(2, L"DEFAULT ", expression);
    return TRUE;
  }
  const int type = item->eGVGetItemType();
  CAny* given = item->pclGetDefaultValue(0);
  if (given == nullptr || given->wGetType() == 0 || given->bIsNull() || IsAutoIdType(type) || type == GV_IT_MEMOTEXTE ||
      type == GV_IT_MEMOBINAIRE || type == GV_IT_MEMOUNICODE)
    return TRUE;
  CAny value = *given;
  if (type == 10 || type == GV_IT_DATE8 || type == GV_IT_DATETIME) {
    // A default day that does not exist (31 February) gives no DEFAULT.
    CAny asText = value;
    const wchar_t* digits = nullptr;
    if (asText.__nCastToString(&digits, nullptr) != 0 || !DateTextValid(digits)) return TRUE;
  }
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  if (connection == nullptr) return FALSE;
  CTStringConcatAW literal(CTStringConcatAW::kWideMode, connection->nGetConnectionCodePage());
  // The column made for a duration holds its digits as a number (a TIME
  // text would be no default of it).
  auto literalType = static_cast<eGV_ITEMTYPE>(type);
  int64_t durationDigits = 0;
  if (value.nGetTypeCode() == KSTYPE_DUREE && value.nGetINT_64(&durationDigits) == ANY_OK) {
    value.SetI8(durationDigits);
    literalType = GV_IT_I8;
  }
  if (!connection->bConvertValueToString(m_pclError, &literal, &value, literalType, literalType, 1, 1)) return FALSE;
  text->nAffecteMultiple(2, L"DEFAULT ", literal.pszGetW());
  return TRUE;
}

BOOL CGVStatement::_vbGetNativeColExpression(CGVColumn* column, CXYString<wchar_t>* text, int* omitType) {
  text->Set(L"");
  if (omitType != nullptr) *omitType = 0;
  IGVItemDescription* item = column->piGetItemNoRef();
  const wchar_t* expression = item->vpszGetComputedColumnExpression();
  if (expression == nullptr || expression[0] == 0) return TRUE;
  text->nAffecteMultiple(3, L"AS (", expression, item->vbComputedColumnPersist() ? L") STORED" : L")");
  return TRUE;
}

BOOL CGVStatement::_vbGetNativeConstraint(CGVColumn* column, CXYString<wchar_t>* text) {
  text->Set(L"");
  IGVItemDescription* item = column->piGetItemNoRef();
  if (item->bPrimary() || IsAutoIdType(item->eGVGetItemType())) {
    text->Set(L" PRIMARY KEY ");
  } else if (item->bUnique()) {
    text->Set(L" UNIQUE ");
  }
  CGVConnectionDescription* connection = pclGetConnectionNoRef();
  if (m_piDescription != nullptr && m_piDescription->nGetVersion() >= 6 && m_piDescription->bGetNullSupported() &&
      connection != nullptr && connection->vbNotNullSupported(item) && !column->bIsNullable())
    text->nConcat(L" NOT NULL ");
  return TRUE;
}

BOOL CGVStatement::_bAddClauseReturning(eGVQUERYTYPE, int) {
  CGVColumn* id = m_pclCurrentRecord != nullptr ? m_pclCurrentRecord->pclGetColumnIDAutoNoRef() : nullptr;
  if (id == nullptr || m_pclCommand == nullptr) return TRUE;
  return m_pclCommand->bAddReturning(id->pszGetFormatedName());
}

BOOL CGVStatement::bQueryCREATE_AutoCorrectVarcharMax(CXYStringConcat<wchar_t>* out, const wchar_t* text,
                                                      const wchar_t* typeName, int maxLength,
                                                      const wchar_t* replacement) {
  if (out == nullptr || text == nullptr || typeName == nullptr || typeName[0] == 0) return FALSE;
  // The type name is matched as a whole word followed by "(", never inside
  // a literal, a quoted name or a comment.
  std::vector<STSQLToken> tokens;
  SQLScanTokens(text, wcslen(text), &tokens);
  size_t cut = 0;
  bool replaced = false;
  for (size_t i = 0; i + 3 < tokens.size(); ++i) {
    const STSQLToken& word = tokens[i];
    size_t next = 0;
    if (word.eKind != SQLTOKEN_WORD || !SQLTokensMatch(text, tokens, i, typeName, &next) || next != i + 1) continue;
    const STSQLToken& open = tokens[i + 1];
    const STSQLToken& digits = tokens[i + 2];
    const STSQLToken& close = tokens[i + 3];
    if (open.eKind != SQLTOKEN_SYMBOL || text[open.nStart] != L'(' || open.nStart != word.nStart + word.nLength ||
        digits.eKind != SQLTOKEN_WORD || close.eKind != SQLTOKEN_SYMBOL || text[close.nStart] != L')')
      continue;
    long long number = 0;
    bool numeric = true;
    for (size_t k = digits.nStart; k < digits.nStart + digits.nLength; ++k) {
      if (text[k] < L'0' || text[k] > L'9') {
        numeric = false;
        break;
      }
      if (number <= 1000000000000LL) number = number * 10 + (text[k] - L'0');
    }
    if (!numeric || number <= maxLength) continue;
    out->Add(text + cut, static_cast<long>(word.nStart - cut));
    out->Add(replacement != nullptr ? replacement : L"");
    cut = close.nStart + close.nLength;
    replaced = true;
    i += 3;
  }
  if (!replaced) {
    out->m_nLength = 0;
    return FALSE;
  }
  out->Add(text + cut);
  return TRUE;
}
