// The data access as a host query: the query set up (its text, parse
// information and mode), prepared, run, and made ready for the host's
// browse; the description of its result merged with the one the host
// knows; the host's view of that description; the next operation; single
// values of internal commands.
#include <ov/IGVItemDescription.h>
#include <ov/GVItemType.h>
#include <ov/SQLParserInformation.h>

#include <cwchar>
#include <cwctype>

#include "access/GVDataAccess.h"
#include "access/GVRecordCache.h"
#include "access/GVStatement.h"
#include "access/GVTable.h"
#include "access/GVTableCache.h"
#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "model/GVColumn.h"
#include "model/GVItemDescription.h"
#include "model/GVRecord.h"
#include "runtime/STR.h"
#include "runtime/STRCodePage.h"
#include "runtime/TStringConcat.h"
#include "runtime/UserErrors.h"
#include "model/GVDataSourceDescription.h"
#include "sql/GVFilter.h"
#include "sql/SQLParserInfo.h"

BOOL CGVDataAccess::bSetFiltreAuto(int /*on*/, const wchar_t* /*item*/, const wchar_t* /*linked*/, IGVDataSourceDescription* /*description*/) { return TRUE; }
void CGVDataAccess::SetFiltreAuto(int /*on*/) {}
BOOL CGVDataAccess::bZPrepareRequeteCalled() const {
  return m_bQuery && m_pclParserInfo != nullptr && m_pclParserInfo->bZPrepareRequeteCalled();
}
BOOL CGVDataAccess::bQueryResultsetLimited() const {
  return m_bQuery && !bRequeteSansCorrection() && m_pclParserInfo != nullptr &&
         m_pclParserInfo->bQueryResultsetLimited(m_pclConnection);
}

// What the host is given as the description of this data access: the
// table's own, or for a query a clone whose items without key become keys
// with duplicates, so that the host may browse on any of them; the clone is
// made once and kept.
IGVDataSourceDescription* CGVDataAccess::piGetDataSourceDescriptionForZB() {
  if (m_piDescription == nullptr) return nullptr;
  if (!m_bQuery) {
    m_piDescription->ExternalAddRef();
    return m_piDescription;
  }
  if (m_pclHostClone == nullptr) {
    // A query's description is the driver's own, told by its slot table
    // as every description is: a host's is never taken for one.
    CGVDataSourceDescription* own = CGVDataSourceDescription::g_pclOwn(m_piDescription);
    CGVDataSourceDescription* clone = own != nullptr ? own->pclGetCloneDataSourceDescription(1) : nullptr;
    if (clone == nullptr) return nullptr;
    clone->ExternalAddRef();
    m_pclHostClone = clone;
  }
  m_pclHostClone->ExternalAddRef();
  return m_pclHostClone;
}

namespace {

// Sites of this file's reports (class 3).
constexpr int kSiteNextOperation = 21;
constexpr int kSiteNotCarried = 26;
constexpr int kSitePrepareNotOffered = 31;
constexpr unsigned kMessageIncompleteCache = 25667;

const wchar_t* Text(const wchar_t* text) { return text != nullptr ? text : L""; }

// " JOIN " (any case) at a position above 0 of the text.
bool bHasJoinAfterStart(const wchar_t* text) {
  static const wchar_t kJoin[] = L" JOIN ";
  if (text == nullptr || *text == 0) return false;
  for (const wchar_t* at = text + 1; *at != 0; ++at) {
    size_t i = 0;
    while (kJoin[i] != 0 && at[i] != 0 && towupper(static_cast<wint_t>(at[i])) == static_cast<wint_t>(kJoin[i])) ++i;
    if (kJoin[i] == 0) return true;
  }
  return false;
}

}  // namespace

// ---- Answers about the query ----

BOOL CGVDataAccess::bSourceIsQueryOnMultipleTables() const {
  return m_bQuery && m_pclParserInfo != nullptr && m_pclParserInfo->nGetFichierFromNbr() > 1;
}

eGVQUERYTYPE CGVDataAccess::eSourceQueryType() const {
  return m_pclParserInfo != nullptr ? eConvertTypeQuery(m_pclParserInfo->nGetQueryType()) : GV_QUERYTYPE_NONE;
}

BOOL CGVDataAccess::bSameQuery(ISQLParserInformation* information) const {
  if (m_pclParserInfo == nullptr || information == nullptr) return FALSE;
  const wchar_t* kept = m_pclParserInfo->pszGetRequete();
  const wchar_t* given = information->pszGetQueryText();
  return kept != nullptr && given != nullptr && wcscmp(kept, given) == 0;
}

// A query's answer is kept: its browse asks for it at every move and every
// out-of-file check.
const wchar_t* CGVDataAccess::_pszGetDefaultParseItem() const {
  if (m_pszDefaultParseItem != nullptr) return m_pszDefaultParseItem;
  const wchar_t* name = _pszFindDefaultParseItem();
  if (m_bQuery && m_piDescription != nullptr) m_pszDefaultParseItem = name;
  return name;
}

const wchar_t* CGVDataAccess::_pszFindDefaultParseItem() const {
  if (m_pclParserInfo != nullptr) {
    if (IInfoOrderBy* order = m_pclParserInfo->piEnumRubriqueClauseOrder(1)) {
      if (IInfoRubrique* output = m_pclParserInfo->piGetRubriqueOUT(order->nGetOutputIndex())) {
        const wchar_t* name = output->pszGetOutputName();
        if (name != nullptr && *name != 0) return name;
      }
    }
  }
  if (CGVDataSourceDescription* own = m_bQuery ? CGVDataSourceDescription::g_pclOwn(m_piDescription) : nullptr) {
    // A query's description is the driver's own: its best item is read
    // without taking and giving back a reference at every read.
    IGVItemDescription* best = own->piGetBestParseItemNoRef();
    return best != nullptr ? Text(best->pszGetName()) : L"";
  }
  return pszGetBestParseItemName();
}

// ---- Setting a query up ----

BOOL CGVDataAccess::_bSetQuery(int isQuery, const wchar_t* name, ISQLParserInformation* information,
                               eGV_QUERYMODE mode) {
  m_bQuery = isQuery ? TRUE : FALSE;
  _ForgetDefaultParseItem();
  _ResetDataAccess();
  if (isQuery && information != nullptr) {
    const int codePage = m_pclConnection->nGetConnectionCodePage();
    const wchar_t* text = information->pszGetQueryText();
    if ((mode & GV_QUERYMODE_UNCORRECTED) != 0 && codePage != -2 && codePage != 65001 && text != nullptr &&
        !bAnsiCompatible(text, static_cast<UINT>(codePage))) {
      // A text sent as written must go whole in the session's code page.
      wchar_t page[16];
      swprintf(page, 16, L"%d", codePage);
      _CXErrorModule76 report;
      CGVError::g_SetUserError(&report, kDebugClassDataAccess, kSiteNotCarried, kUserErrorNotCarried,
                               name != nullptr ? name : L"", page, Text(m_pclConnection->pszGetConnectionName()),
                               Text(m_pclConnection->pszGetDefaultDataBase()), Text(m_pclConnection->pszGetDataBase()));
      m_pclError->AddError(GV_ERRORTYPE_GENERAL, &report, m_pclConnection);
      m_pclError->AddDebugMessageNoFormatFirst(text);
      return FALSE;
    }
    IGVQueryParametersValue* values = m_pclTable != nullptr ? m_pclTable->piGetQueryBindVariableNoRef() : nullptr;
    m_pclParserInfo = new (std::nothrow) CSQLParserInfo(m_pclError, information, values, 0);
    if (m_pclParserInfo == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return FALSE;
    }
    m_pclParserInfo->AddRef();
  } else if (isQuery) {
    mode |= GV_QUERYMODE_UNCORRECTED;
  }
  m_eQueryMode = mode;
  if ((mode & GV_QUERYMODE_UNCORRECTED) == 0 && information != nullptr) {
    // " JOIN " anywhere after the first character, in any case.
    if (bHasJoinAfterStart(information->pszGetQueryText())) m_eQueryMode |= GV_QUERYMODE_JOIN;
  }
  if (!isQuery) m_eQueryMode = 0;
  if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
  m_pclExecutionStatement = nullptr;
  return TRUE;
}

BOOL CGVDataAccess::_bInitQuery(CGVCommand** out, CTString* itemOut, const wchar_t* name, eGV_QUERYMODE mode,
                                const wchar_t* text, ISQLParserInformation* information,
                                const IGVQueryExecution*) {
  if (!_bSetQuery(1, name, information, mode)) return FALSE;
  CGVDataSourceDescription* description = _pclAllocDataSource(m_pclConnection, m_pclError);
  if (description == nullptr) return FALSE;
  description->SetLogicalName(name);
  description->SetDBName(name);
  _SetDataSource(description);

  const int kind = information != nullptr ? information->eGetQueryKind() : 0;
  if (bRequeteSansCorrection() || (kind != SQLQUERY_SELECT && kind != SQLQUERY_SELECT_OTHER)) {
    CGVCommand* command = pclAllocCommand(m_pclError);
    if (command == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return FALSE;
    }
    command->AddRef();
    command->SetQueryType(static_cast<eTYPEREQUETE>(kind));
    const BOOL built = m_pclParserInfo != nullptr
                           ? command->bFormatCondition(m_pclParserInfo, nullptr, 1, static_cast<int>(m_eQueryMode))
                           : command->bSetInternalQuery(text != nullptr ? text : L"");
    if (!built) {
      command->nRelease();
      return FALSE;
    }
    *out = command;
    return TRUE;
  }

  // A SELECT with parse information, corrected: its rows are read at once
  // along the best browse item (execution options are not read: the
  // default item serves).
  const BOOL completed = description->bCompleteDescription(m_pclParserInfo);
  _ForgetDefaultParseItem();
  if (!completed || !_bInitCurrentRecord()) return FALSE;
  const GV_WRITEPARSEFLAGS flags = GV_WPF_DEFAULT_ITEM;
  m_bOpened = TRUE;
  m_csQueryBrowseItem.Set(pszGetBestParseItemName());
  eGV_LOCKTYPE granted{};
  const BOOL read = bZLitxxx(m_csQueryBrowseItem.pszGet(), GV_PARSE_FIRST, 1, static_cast<eGV_LOCKTYPE>(1),
                             &granted, flags);
  if (read) {
    CGVItemDescription* item = description->pclGVGetItemNoRef(m_csQueryBrowseItem.pszGet(), 2);
    if (item != nullptr && item->nGetExpressionKind() != 0 &&
        STR_nCompareW(item->pszGetName(), m_csQueryBrowseItem.pszGet(), 1) != 0) {
      CTString text(m_csQueryBrowseItem.pszGet());
      m_csQueryBrowseItem.Set(item->pszGetName());
      _bChangeStatementKey(item->pszGetName(), text.pszGet(), nullptr);
    }
  }
  CGVItemDescription* item = description->pclGVGetItemNoRef(m_csQueryBrowseItem.pszGet(), 2);
  itemOut->Set(item != nullptr ? item->pszGetName() : m_csQueryBrowseItem.pszGet());
  m_bQueryFirstRead = TRUE;
  return read;
}

// The run read the query's first row along its default item; the host's
// first read asks for that row again. The statement still holds it when
// it stands on the first row of a first window, placed by no search and
// with no row deleted: the read then takes the row from there instead of
// sending the same SELECT a second time. Anything else runs it again.
BOOL CGVDataAccess::_bQueryRunAtHand(CGVStatement* statement) {
  const BOOL firstRead = m_bQueryFirstReadMove;
  m_bQueryFirstReadMove = FALSE;
  return firstRead && m_bQuery && !bRequeteSansCorrection() && statement == m_pclCurrentStatement &&
         statement->bParseStarted() && !statement->bEndReached() && statement->bWindowStartsAtFirstRow() &&
         !statement->bFetchingNextBlock() && statement->eGetRowsAtHand() == CGVStatement::kRowsFromStart &&
         !statement->bExistRechercheObject() && !statement->bInvertFetch() && statement->nGetDeletedRows() == 0 &&
         statement->nGetCurrentRecord() == 0;
}

// ---- Running it ----

BOOL CGVDataAccess::bExecuteQuery(int* hasResult, const wchar_t* name, ISQLParserInformation* information,
                                  eGV_QUERYMODE mode, const IGVQueryExecution* execution) {
  return _bExecuteQuery(hasResult, name, mode, nullptr, information, execution);
}

BOOL CGVDataAccess::_bExecuteQuery(int* hasResult, const wchar_t* name, eGV_QUERYMODE mode, const wchar_t* text,
                                   ISQLParserInformation* information, const IGVQueryExecution* execution) {
  *hasResult = 0;
  const bool prepared = (mode & GV_QUERYMODE_PREPARE) == 0 && bZPrepareRequeteCalled();
  if (!m_pclConnection->bOpen(m_pclError)) return FALSE;
  CGVCommand* command = nullptr;
  CTString item;
  if (prepared) {
    _RAZPrepare();
  } else if (!_bInitQuery(&command, &item, name, mode, text, information, execution)) {
    if (command != nullptr) command->nRelease();
    return FALSE;
  }
  BOOL result;
  if (bRequeteSansCorrection() || item.nTaille() == 0) {
    CGVStatement* statement = nullptr;
    result = _bExecuteQuery(&statement, command, item.pszGet(), prepared ? 1 : 0, mode);
    if (result) {
      result = _bInitQueryParse(hasResult, statement, item.pszGet(), mode);
      statement->nRelease();
    }
  } else {
    CGVDataSourceDescription* description = CGVDataSourceDescription::g_pclOwn(m_piDescription);
    *hasResult = description != nullptr && description->nGetNumItems() > 0 ? 1 : 0;
    result = TRUE;
  }
  if (command != nullptr) command->nRelease();
  return result;
}

BOOL CGVDataAccess::_bExecuteQuery(CGVStatement** out, CGVCommand* command, const wchar_t* item, int prepared,
                                   eGV_QUERYMODE /*mode*/) {
  *out = nullptr;
  CGVStatement* statement;
  if (bRequeteSansCorrection() || item == nullptr || *item == 0) {
    statement = _pclGetQueryStatement();
  } else {
    statement = _pclGetNewItemStatement(item, GV_PARSE_FIRST, 0);
  }
  if (statement == nullptr) return FALSE;
  BOOL result;
  if (bRequeteAPreparer()) {
    statement->AddRef();
    if (m_pclExecutionStatement != nullptr) m_pclExecutionStatement->nRelease();
    m_pclExecutionStatement = statement;
    result = statement->bPrepare(command, 1);
    // The server-side prepare is not offered: the refusal says so.
    if (!result && m_pclError->eGetErrorType() == GV_ERRORTYPE_NONE)
      _ReportUserError(GV_ERRORTYPE_NOTSUPPORTED, kSitePrepareNotOffered, kUserErrorNotAvailable, nullptr);
  } else {
    const GV_WRITEPARSEFLAGS flags =
        (m_eQueryMode & GV_QUERYMODE_NO_CACHE) != 0 ? (GV_WPF_NO_RECORD_CACHE | GV_WPF_NO_CACHE_NO_UNIQUE) : 0;
    result = prepared ? statement->bExecutePreparedQuery(flags, 1)
                      : statement->bExecuteDirectNewCommand(command, flags, GV_ST_PREPARE_DIRECT);
  }
  if (!result) {
    statement->nRelease();
    return FALSE;
  }
  *out = statement;
  return TRUE;
}

BOOL CGVDataAccess::_bInitQueryParse(int* hasResult, CGVStatement* statement, const wchar_t* item,
                                     eGV_QUERYMODE /*mode*/) {
  CGVDataSourceDescription* description = CGVDataSourceDescription::g_pclOwn(m_piDescription);
  if (bRequeteAPreparer() || !bZPrepareRequeteCalled()) {
    const BOOL structured = description != nullptr && statement->bGetQueryStructure(description);
    _ForgetDefaultParseItem();
    if (!structured) return FALSE;
    if (description->nGetNumItems() > 0) {
      *hasResult = 1;
      _SetImportedDataSourceDesc(description);
      const bool asWritten = bRequeteSansCorrection() != 0;
      if (!asWritten) {
        CGVDataSourceDescription* clone = description->pclGetCloneDataSourceDescription(0);
        if (clone == nullptr) return FALSE;
        _SetDataSource(clone);
        description = clone;
        const BOOL completed = asWritten || description->bCompleteDescription(m_pclParserInfo);
        _ForgetDefaultParseItem();
        if (!completed) return FALSE;
      }
      if (!_bInitCurrentRecord()) return FALSE;
      statement->SetCurrentRecord(m_pclRecord);
      m_bCompatible = TRUE;
      if (asWritten && m_pclRecord != nullptr) {
        // Every column of the result is an output of the command.
        CGVCommand* command = statement->pclGetCommandNoRef();
        for (int i = 0; command != nullptr && i < m_pclRecord->nGetColumnCount(); ++i) {
          CGVColumn* column = m_pclRecord->pclGetColumnNoRef(i);
          if (column != nullptr && !column->bIsComposedKey()) command->AddDefine(column);
        }
      }
    } else {
      *hasResult = 0;
    }
    if (bRequeteAPreparer()) return TRUE;
  } else {
    *hasResult = description != nullptr && description->nGetNumItems() > 0 ? 1 : 0;
  }
  if (((item != nullptr && *item != 0) || bRequeteSansCorrection()) && *hasResult) {
    m_bOpened = TRUE;
    return _bInitParcoursRequete(statement);
  }
  statement->Close();
  return TRUE;
}

BOOL CGVDataAccess::_bInitParcoursRequete(CGVStatement* statement) {
  m_pclCurrentStatement = statement;
  statement->SetParseStarted();
  BOOL result = TRUE;
  if (bRequeteSansCorrection()) {
    const wchar_t* best = pszGetBestParseItemName();
    if (best != nullptr && wcscmp(best, statement->pszGetItemName()) != 0 &&
        !_bChangeStatementKey(best, statement->pszGetItemName(), statement)) {
      m_bQueryFirstRead = TRUE;
      return FALSE;
    }
    // Its rows are kept whole in a new table cache that this statement fills.
    statement->EnableCache(1);
    result = _bCreateNewTableCache(statement) && m_pclTableCache->bSetStatementParse(statement);
  }
  m_bQueryFirstRead = TRUE;
  return result;
}

// ---- The description of the result ----

BOOL CGVDataAccess::bInitImportedDataSourceDesc(CGVStatement* statement) {
  CGVDataSourceDescription* imported = _pclAllocDataSource(m_pclConnection, m_pclError);
  if (imported == nullptr) return FALSE;
  imported->ExternalAddRef();
  imported->SetLogicalName(pszGetLogicalName());
  imported->SetDBName(pszGetLogicalName());
  const BOOL read = statement->bGetQueryStructure(imported);
  if (read) _SetImportedDataSourceDesc(imported);
  imported->nExternalRelease();
  return read;
}

// The imported description (the server's) corrects the one the host
// knows: items it cannot update become non-updatable, and for a query the
// items of expressions take the result's types.
void CGVDataAccess::_SetImportedDataSourceDesc(CGVDataSourceDescription* imported) {
  // Items of a query may take the imported names below.
  _ForgetDefaultParseItem();
  if (imported != nullptr) imported->ExternalAddRef();
  if (m_pclImported != nullptr) m_pclImported->nExternalRelease();
  m_pclImported = imported;
  if (imported == nullptr || m_piDescription == nullptr || m_piDescription == imported) return;
  if (!m_bQuery) {
    // A table's description is the host's own, any implementation of the
    // interface: its items are reached through their slots only.
    for (int n = 0; n < imported->nGetNumItems(); ++n) {
      CGVItemDescription* source = imported->pclGetItem(n);
      if (source == nullptr || source->bUpdatable()) continue;
      IGVItemDescription* item = m_piDescription->piGVGetItem(source->pszGetName());
      if (item == nullptr) continue;
      item->SetUpdatable(0);
      item->nExternalRelease();
    }
    if (m_pclRecord != nullptr) _bInitCurrentRecord();
    return;
  }
  // A query's description is the driver's own (made from its result).
  CGVDataSourceDescription* description = CGVDataSourceDescription::g_pclOwn(m_piDescription);
  if (description == nullptr) return;
  bool changed = false;
  const int count = imported->nGetNumItems();
  for (int n = 0; n < count; ++n) {
    CGVItemDescription* source = imported->pclGetItem(n);
    if (source == nullptr) continue;
    CGVItemDescription* item = description->pclGVGetItemNoRef(source->pszGetName(), 0);
    if (item == nullptr && n < description->nGetNumItems()) {
      item = description->pclGetItem(n);
      if (item != nullptr) item->bSetName(source->pszGetName());
      if (m_pclRecord != nullptr) {
        if (CGVColumn* column = m_pclRecord->pclGetColumnNoRef(n)) column->bFormatName();
      }
    }
    if (item == nullptr) continue;
    if (!source->bUpdatable()) item->SetUpdatable(0);
    if (item->nGetExpressionKind() == 0 || (item->bMemo() != 0) != (source->bMemo() != 0)) continue;
    if (!item->bTypeMatch(source, true, true)) {
      if (item->bChangeType(source, 0)) changed = true;
    } else if (!item->bTypeMatch(source, false, true)) {
      changed = true;
    }
    if (source->eGVGetItemType() == GV_IT_MEMOBINAIRE) {
      const int type = item->eGVGetItemType();
      if (type == GV_IT_TEXTE || type == GV_IT_MEMOTEXTE) item->bChangeTypeMemo(GV_IT_MEMOTEXTE);
      if (type == GV_IT_UNICODE || type == GV_IT_MEMOUNICODE) item->bChangeTypeMemo(GV_IT_MEMOUNICODE);
    }
  }
  _ForgetDefaultParseItem();
  if (m_pclRecord == nullptr) return;
  if (changed && !_bUpdateChangedTypeInCurrentRecord()) return;
  _bInitCurrentRecord();
}

BOOL CGVDataAccess::_bUpdateChangedTypeInCurrentRecord() {
  CGVDataSourceDescription* description = CGVDataSourceDescription::g_pclOwn(m_piDescription);
  if (description == nullptr || m_pclRecord == nullptr) return FALSE;
  description->UpdateRecordSize();
  if (!m_pclRecord->bUpdateChangedTypeInCurrentRecord(description)) return FALSE;
  if (m_pclRecordSaves != nullptr) m_pclRecordSaves->SupprimeTout();
  m_nAddedRecordSave = -1;
  unsigned cursor = 0;
  void* value = nullptr;
  BOOL result = TRUE;
  while (result && m_clStatements.bParseTable(&cursor, 0, &value, nullptr))
    result = static_cast<CGVStatement*>(value)->bUpdateChangedTypeInCurrentRecord();
  if (!result) m_clStatements.StopParsing();
  return result;
}

// ---- The next operation and single values ----

BOOL CGVDataAccess::bSetNextOperation(eGV_OPERATION operation) {
  m_eNextOperation = operation;
  const int kind = static_cast<int>(operation);
  // Operations 1 and 3 need every row of the table cache at hand: a
  // complete cache, or a filling statement that has read every row (its
  // cache is then taken as the complete one, without a read).
  bool full = m_pclTableCache == nullptr || m_pclTableCache->pclGetFullCacheNoRef() != nullptr;
  if (!full && m_pclTableCache->pclGetStatementParseNoRef() != nullptr && m_pclTableCache->bCacheCompleted())
    full = m_pclTableCache->pclGetFullCache() != nullptr;
  if (full || (kind != 1 && kind != 2 && kind != 3)) return TRUE;
  if (kind == 2) return FALSE;
  if (m_pclError->eGetErrorLevel() == GV_ERRORLEVEL_WARNING) {
    _ReportUserError(GV_ERRORTYPE_GENERAL, kSiteNextOperation, kUserErrorIncompleteCache, nullptr,
                     pszGetLogicalName());
  } else {
    m_pclError->AddUserMessageFirst(kMessageIncompleteCache, pszGetLogicalName(), L"");
  }
  return FALSE;
}

BOOL CGVDataAccess::_bGetRequestedValue(CAny* value, CGVCommand* command) {
  CHeldRef<CGVStatement> statement(_pclGetDefaultStatement());
  if (!statement) return FALSE;
  BOOL result = statement->bExecuteDirectNewCommand(command, 0, GV_ST_PREPARE_DIRECT);
  if (result) result = statement->bGetResultValue(value, 0);
  statement->ResetStatement();
  return result;
}

// ---- Where a query's browse takes its rows ----

// A query whose rows go to the table cache, at a first or last read: with
// the cache, the statement browses it unless the rows are still to be read
// from the server along the query's own browse; without one, a new cache is
// made and fed from this statement when its rows at hand are the whole
// result, else the statement runs again.
BOOL CGVDataAccess::_bChooseQueryRowsSource(CGVStatement* statement, const wchar_t* item,
                                            GV_WRITEPARSEFLAGS flags, int* reexecute) {
  if (*reexecute != 0 || (flags & GV_WPF_TABLE_CACHE) == 0) {
    if (!_bCreateNewTableCache(statement)) return FALSE;
    *reexecute = 1;
    return TRUE;
  }
  if (m_pclTableCache != nullptr) {
    const bool complete = m_pclTableCache->bCacheCompleted() != 0;
    const bool defaultItem = (flags & GV_WPF_DEFAULT_ITEM) != 0;
    const bool ownItem = m_csQueryBrowseItem.nTaille() > 0 && STR_nCompareW(m_csQueryBrowseItem.pszGet(), item, 1) == 0;
    if ((defaultItem && bRequeteSansCorrection()) || (!complete && (ownItem || defaultItem))) return TRUE;
    return statement->bOpenUsingTableCache();
  }
  if (!_bCreateNewTableCache(statement)) return FALSE;
  const CGVCommand* command = statement->pclGetCommandNoRef();
  const bool limited = command != nullptr && command->llGetRowLimit() > 0;
  if (statement->bCacheEnabled() && !statement->bFilterChanged() && !statement->bExistRechercheObject() &&
      statement->eParseNeedUpdate() == GV_PARSENEEDUPDATE_NONE && !limited) {
    m_pclTableCache->bSetStatementParse(statement);
  } else {
    *reexecute = 1;
  }
  return TRUE;
}
