#include "sql/GVCommand.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumn.h"
#include "model/GVItemType.h"
#include "model/GVRecord.h"
#include "model/GVServerTextTerms.h"
#include "runtime/STR.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"
#include "sql/ColumnNullValueExcluded.h"
#include "sql/GVDefine.h"
#include "sql/HeldValue.h"
#include "sql/LikeFormatting.h"
#include "sql/SQLParserInfo.h"
#include "sql/SQLTextScanner.h"
#include "sql/escapement.h"

namespace {

constexpr int kSiteNoMemory = 10;
constexpr size_t kTextStep = 1024;

size_t Length(const wchar_t* text, unsigned long n) {
  if (text == nullptr) return 0;
  return n == static_cast<unsigned long>(-1) ? wcslen(text) : n;
}

bool IsNarrowText(unsigned type) {
  return type == 17 || type == 18 || type == 19 || type == 21 || type == 22 || type == 23 || type == 134;
}
bool IsWideText(unsigned type) { return type == 16 || type == 20 || type == 81 || type == 110; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Whether a text starts with the letters of SELECT (after blanks): 1, with
// *after on the character that follows them; 0 when its first word is
// another one; -1 when it starts otherwise (a comment, a parenthesis), for
// the scanner to tell.
int FirstWordSelect(const wchar_t* text, const wchar_t** after) {
  const wchar_t* at = text;
  while (IsBlank(*at)) ++at;
  if (SQLAsciiUpper(*at) < L'A' || SQLAsciiUpper(*at) > L'Z') return -1;
  const wchar_t* const select = L"SELECT";
  for (int n = 0; select[n] != 0; ++n)
    if (SQLAsciiUpper(at[n]) != select[n]) return 0;
  *after = at + 6;
  return 1;
}

// The top-level tokens of a text, the first of which must be the word
// SELECT. A text whose first word is another one (an INSERT with its
// values, an UPDATE) is told apart without scanning it whole.
bool StartsWithSelect(const wchar_t* text, std::vector<STSQLToken>* tokens) {
  const wchar_t* after = nullptr;
  if (FirstWordSelect(text, &after) == 0) return false;
  SQLScanTokens(text, wcslen(text), tokens);
  return !tokens->empty() && SQLTokensMatch(text, *tokens, 0, L"SELECT", nullptr);
}

// Whether the text's first word is SELECT and neither TOP nor LIMIT appears
// anywhere in it, in any case: it then has neither clause and needs no
// scan. Anything else is left to the scanner.
// Whether TOP or LIMIT appears, in any case, in the text from `p` (whole,
// before `end`; up to its terminator when `end` is null).
bool NamesTopOrLimit(const wchar_t* p, const wchar_t* end) {
  for (; end != nullptr ? p < end : *p != 0; ++p) {
    // Only T and L (either case: they differ from t and l by bit 0x20
    // alone) can start either word.
    const wchar_t folded = static_cast<wchar_t>(*p | 0x20);
    if (folded != L't' && folded != L'l') continue;
    // (Up to a terminator, a character after it is never read: it differs
    // from every letter.)
    const size_t left = end != nullptr ? static_cast<size_t>(end - p) : 5;
    const wchar_t c = SQLAsciiUpper(*p);
    if (c == L'T' && left >= 3 && SQLAsciiUpper(p[1]) == L'O' && SQLAsciiUpper(p[2]) == L'P') return true;
    if (c == L'L' && left >= 5 && SQLAsciiUpper(p[1]) == L'I' && SQLAsciiUpper(p[2]) == L'M' &&
        SQLAsciiUpper(p[3]) == L'I' && SQLAsciiUpper(p[4]) == L'T')
      return true;
  }
  return false;
}

bool PlainSelect(const wchar_t* text) {
  const wchar_t* after = nullptr;
  if (FirstWordSelect(text, &after) != 1 || !IsBlank(*after)) return false;
  return !NamesTopOrLimit(after, nullptr);
}

// Writes a number's decimal digits at out[n], a minus sign before them
// when it is negative (room for 21 and a terminator); the new length.
template <class Char>
size_t AppendDecimal(Char* out, size_t n, int64_t value) {
  Char digits[24];
  size_t count = 0;
  uint64_t rest = static_cast<uint64_t>(value);
  if (value < 0) {
    out[n++] = '-';
    rest = 0 - rest;
  }
  do {
    digits[count++] = static_cast<Char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count > 0) out[n++] = digits[--count];
  out[n] = 0;
  return n;
}

// The start of the last `keyword` outside parentheses (and not at the
// text's start) among the text's tokens, up to `start` when it is 0 or
// more; -1 when none.
long ClauseStart(const wchar_t* text, const std::vector<STSQLToken>& tokens, const wchar_t* keyword,
                 long start) {
  long found = -1;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].nDepth != 0 || tokens[i].nStart == 0) continue;
    if (start >= 0 && static_cast<long>(tokens[i].nStart) > start) break;
    if (SQLTokensMatch(text, tokens, i, keyword, nullptr)) found = static_cast<long>(tokens[i].nStart);
  }
  return found;
}

uint64_t NextSerial() {
  static std::atomic<uint64_t> s_nLast{0};
  return s_nLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CGVCommand::CGVCommand(CGVError* error, CGVConnectionDescription* connection)
    : m_pclError(error),
      m_pclCnx(connection),
      m_nSerial(NextSerial()),
      m_clSQL(CTStringConcatAW::kWideMode, -1, kTextStep),
      m_clAdditionalSelect(CTStringConcatAW::kWideMode, -1, kTextStep),
      m_clFormated(CTStringConcatAW::kWideMode, -1, kTextStep),
      m_clDump(CTStringConcatAW::kWideMode, -1, kTextStep) {
  if (m_pclError != nullptr) m_pclError->AddRef();
  if (m_pclCnx != nullptr) {
    m_pclCnx->AddRef();
    m_nFormatOptions = m_pclCnx->eGetDataSource() == GV_DATASOURCE_MARIADB ? 1 : 0;
  }
}

CGVCommand::~CGVCommand() {
  m_tabDefines.SupprimeTout();
  m_tabParameters.SupprimeTout();
  delete m_pclNullSelection;
  if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
  if (m_pclError != nullptr) m_pclError->nRelease();
  if (m_pclCnx != nullptr) m_pclCnx->nRelease();
}

void CGVCommand::_ReportNoMemory() {
  if (m_pclError != nullptr)
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kUserErrorNoMemory, kDebugClassCommand, kSiteNoMemory,
                         m_pclCnx);
}

void CGVCommand::_SyncCodePage() {
  const int codePage = m_pclCnx != nullptr ? m_pclCnx->nGetConnectionCodePage() : -1;
  m_clSQL.m_nDefaultCodePage = codePage;
  m_clFormated.m_nDefaultCodePage = codePage;
}

// ---- Text ----

BOOL CGVCommand::bComplete(const wchar_t* text, unsigned long n) {
  const size_t length = Length(text, n);
  m_clSQL.Add(text, static_cast<long>(length));
  if (m_bUncorrected && m_clFormated.nGetLength() != 0) m_clFormated.Add(text, static_cast<long>(length));
  return TRUE;
}

BOOL CGVCommand::bCompleteWithNumber(int value) {
  m_clSQL.AddNumber(value, 0);
  return TRUE;
}

BOOL CGVCommand::bSetInternalQuery(const wchar_t* text, unsigned long n) {
  bComplete(text, n);
  m_nBindDefineFlags = 3;
  return TRUE;
}

void CGVCommand::_CompleteFormatedSQL(const wchar_t* text, long n) { m_clFormated.Add(text, n); }

void CGVCommand::Insert(unsigned long position, const wchar_t* text) {
  const size_t length = Length(text, static_cast<unsigned long>(-1));
  if (length == 0) return;
  m_clSQL.Insert(text, static_cast<long>(length), static_cast<long>(position));
  if (m_bUncorrected && m_clFormated.nGetLength() != 0)
    m_clFormated.Insert(text, static_cast<long>(length), static_cast<long>(position));
  _OffsetParameter(position, length);
}

void CGVCommand::Replace(unsigned long position, unsigned long n, const wchar_t* text) {
  const size_t textLength = Length(text, static_cast<unsigned long>(-1));
  const size_t before = m_clSQL.nGetLength();
  if (position > before) return;
  m_clSQL.Remplace(static_cast<long>(position), static_cast<long>(n), text, static_cast<long>(textLength));
  const size_t after = m_clSQL.nGetLength();
  // Parameters inside the replaced range stay at its start; the later ones
  // follow the change of length.
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    const unsigned long offset = parameter->nGetPosition();
    if (offset < position) continue;
    if (offset < position + n && offset > position + textLength) {
      parameter->SetPosition(position + textLength);
    } else {
      parameter->SetPosition(static_cast<unsigned long>(static_cast<long long>(offset) +
                                                        static_cast<long long>(after) -
                                                        static_cast<long long>(before)));
    }
  }
}

void CGVCommand::_OffsetParameter(unsigned long position, unsigned long shift) {
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    if (parameter->nGetPosition() >= position) parameter->SetPosition(parameter->nGetPosition() + shift);
  }
}

void CGVCommand::Tronque(unsigned long length) {
  m_clSQL.Tronque(static_cast<long>(length));
  for (int i = m_tabParameters.nGetNbElement() - 1; i >= 0; --i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    if (parameter->nGetPosition() < length) break;
    m_tabParameters.SupprimeDernier(1);
    parameter->nRelease();
  }
}

void CGVCommand::CutBack(unsigned long length, int parameterCount) {
  m_clSQL.Tronque(static_cast<long>(length));
  while (m_tabParameters.nGetNbElement() > parameterCount && m_tabParameters.nGetNbElement() > 0) {
    CGVParameter* parameter = m_tabParameters.tGetAt(m_tabParameters.nGetNbElement() - 1);
    m_tabParameters.SupprimeDernier(1);
    parameter->nRelease();
  }
}

void CGVCommand::ResetFormatedSQL() {
  m_clFormated.Tronque(0);
  // Every member of the place leaves its initial value only once the
  // place is kept.
  if (m_stLiteral.kept) m_stLiteral = SLiteralPlace();
}

void CGVCommand::ParameterValuesChanged() {
  if (m_stLiteral.kept && m_clFormated.nGetLength() != 0) {
    m_stLiteral.valuesChanged = true;
    return;
  }
  ResetFormatedSQL();
}

void CGVCommand::ResetCommand(int keepParameters) {
  m_tabDefines.SupprimeTout();
  m_clSQL.Tronque(0);
  ResetFormatedSQL();
  if (!keepParameters) m_tabParameters.SupprimeTout();
  m_llRowLimit = -1;
  m_llStartOffset = -1;
}

void CGVCommand::ResetAsNew() {
  m_nSerial = NextSerial();
  m_bUncorrected = 0;
  m_eQueryType = GV_QUERYTYPE_NONE;
  if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
  m_pclParserInfo = nullptr;
  m_tabParameters.SupprimeTout();
  m_bAddParameters = 1;
  m_nFormatOptions = m_pclCnx != nullptr && m_pclCnx->eGetDataSource() == GV_DATASOURCE_MARIADB ? 1 : 0;
  m_nBindDefineFlags = 3;
  m_tabDefines.SupprimeTout();
  m_llRowLimit = -1;
  m_llStartOffset = -1;
  if (m_stLiteral.kept) m_stLiteral = SLiteralPlace();
  m_piComputedColumn = nullptr;
  delete m_pclNullSelection;
  m_pclNullSelection = nullptr;
  m_bInverted = 0;
  // The texts empty, in the form and code pages they were made with.
  for (CTStringConcatAW* text : {&m_clSQL, &m_clAdditionalSelect, &m_clFormated, &m_clDump}) {
    text->SetStrCte(L"", 0);
    text->m_nCodePage = CTStringConcatAW::kWideMode;
    text->m_nDefaultCodePage = -1;
  }
}

const char* CGVCommand::pszGetOriginalSQLA() {
  _SyncCodePage();
  return m_clSQL.pszGetA();
}

CTStringConcatAW* CGVCommand::pclGetFormatedSQL(ePARAMTYPECONV mask) {
  if (m_stLiteral.valuesChanged) {
    m_stLiteral.valuesChanged = false;
    const int rewritten = _nRewriteLiteral(mask);
    if (rewritten <= 0) ResetFormatedSQL();
    // The literal that cannot be written fails a new build the same way.
    if (rewritten < 0) return nullptr;
  }
  if (m_clFormated.nGetLength() == 0 && !_bBuildFormatedSQL(mask)) return nullptr;
  return &m_clFormated;
}

bool CGVCommand::_bFormatedIsOriginal() {
  if (m_tabParameters.nGetNbElement() != 0 || m_clFormated.nGetLength() != 0) return false;
  // The build then copies the text and changes only a SELECT's row limit
  // or TOP (_RemplaceTopParLimit): none on another server's command, on an
  // uncorrected one, or on a text whose first word is another one.
  const wchar_t* after = nullptr;
  return m_pclCnx == nullptr || m_pclCnx->eGetDataSource() != GV_DATASOURCE_MARIADB || m_bUncorrected ||
         FirstWordSelect(m_clSQL.pszGetW(), &after) == 0;
}

const wchar_t* CGVCommand::pszGetFormatedSQLW(ePARAMTYPECONV mask) {
  if (_bFormatedIsOriginal()) return m_clSQL.pszGetW();
  CTStringConcatAW* text = pclGetFormatedSQL(mask);
  return text != nullptr ? text->pszGetW() : nullptr;
}

const char* CGVCommand::pszGetFormatedSQLA(ePARAMTYPECONV mask) {
  CTStringConcatAW* text = pclGetFormatedSQL(mask);
  if (text == nullptr) return nullptr;
  _SyncCodePage();
  return text->pszGetA();
}

BOOL CGVCommand::bAddReturning(const wchar_t* columns) {
  bComplete(L" RETURNING ");
  return bComplete(columns);
}

BOOL CGVCommand::bAddRecordLock() {
  if (m_pclCnx == nullptr) return TRUE;
  const wchar_t* hint = m_pclCnx->pszGetNoLockHint();
  if (hint != nullptr && hint[0] != 0) {
    bComplete(L" ");
    bComplete(hint);
  }
  return TRUE;
}

void CGVCommand::_GetMotifVariableDebut(wchar_t* buffer, unsigned int size) {
  if (buffer != nullptr && size > 0) wcsncpy(buffer, L"{", size), buffer[size - 1] = 0;
}

void CGVCommand::_GetMotifVariableFin(wchar_t* buffer, unsigned int size) {
  if (buffer != nullptr && size > 0) wcsncpy(buffer, L"}", size), buffer[size - 1] = 0;
}

// ---- Select list and definitions ----

BOOL CGVCommand::_bAddColumnInSelect(const wchar_t* name) {
  if (m_tabDefines.nGetNbElement() > 0) bComplete(L",");
  return bComplete(name);
}

BOOL CGVCommand::_bAppendDefine(CGVDefine* define) {
  if (define == nullptr) {
    _ReportNoMemory();
    return FALSE;
  }
  define->AddRef();
  if (!m_tabDefines.Ajoute(&define)) {
    define->nRelease();
    _ReportNoMemory();
    return FALSE;
  }
  return TRUE;
}

BOOL CGVCommand::AddDefine(CGVColumn* column) { return _bAppendDefine(new (std::nothrow) CGVDefine(column)); }

BOOL CGVCommand::AddDefine(const wchar_t* name, CGVConvertVariant* value) {
  return _bAppendDefine(new (std::nothrow) CGVDefine(name, value));
}

BOOL CGVCommand::bAddSelectColumn(CGVColumn* column, int byName) {
  _bAddColumnInSelect(column->pszGetFormatedSelectName(byName));
  return AddDefine(column);
}

BOOL CGVCommand::bAddSelectColumns(CGVRecord* record, int byName) {
  for (int i = 0; i < record->nGetColumnCount(); ++i) {
    CGVColumn* column = record->pclGetColumnNoRef(i);
    if (column->bMustDefine(m_nBindDefineFlags) && !bAddSelectColumn(column, byName)) return FALSE;
  }
  // After the columns, the terms that give the server's whole value of a
  // column it prints less finely (g_nServerTextTerm), in their order; they
  // define nothing.
  for (int n = 0; n < record->nGetServerTextCount(); ++n) {
    if (g_nServerTextTerm(record, n) < 0) continue;
    const std::wstring term =
        g_ServerTextTerm(record, n, record->pclGetServerTextColumnNoRef(n)->pszGetFormatedSelectName(byName));
    bComplete(L",");
    if (!bComplete(term.c_str())) return FALSE;
  }
  return TRUE;
}

BOOL CGVCommand::bAddSelectAdditionnalColumn(const wchar_t* name, CGVConvertVariant* value) {
  _bAddColumnInSelect(name);
  return AddDefine(name, value);
}

BOOL CGVCommand::bAddSelectAdditionnalColumn(const wchar_t* name, unsigned short hostType) {
  if (s_pclDriver == nullptr) return FALSE;
  CGVConvertVariant* value = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, nullptr, hostType);
  if (value == nullptr) return FALSE;
  value->AddRef();
  const BOOL added = bAddSelectAdditionnalColumn(name, value);
  value->nRelease();
  return added;
}

BOOL CGVCommand::bAddSelectAdditionalColumnInQueryFormat(const wchar_t* name, CGVConvertVariant* value) {
  if (m_clAdditionalSelect.nGetLength() != 0) m_clAdditionalSelect.Add(L",", 1);
  m_clAdditionalSelect.Add(name, static_cast<long>(Length(name, static_cast<unsigned long>(-1))));
  return AddDefine(name, value);
}

// ---- Parameters ----

BOOL CGVCommand::bAddParameter(CGVParameter* parameter) {
  parameter->AddRef();
  if (!m_tabParameters.Ajoute(&parameter)) {
    parameter->nRelease();
    _ReportNoMemory();
    return FALSE;
  }
  return TRUE;
}

BOOL CGVCommand::bAddParameter(CGVConvertVariant* value, eOPEXPRESSION op, unsigned int kind, CGVColumn* column,
                               const wchar_t* name, wchar_t likeEscape,
                               CGVParameter::eGVPARAMETERINOUT direction) {
  if (s_pclDriver == nullptr) return FALSE;
  if (op != OPEXP_NONE && (kind & CGVParameter::KIND_GIVEN_VALUE) == 0) kind |= CGVParameter::KIND_COMPARISON;
  CGVParameter* parameter = s_pclDriver->pclAllocParameter(value, m_clSQL.nGetLength(), kind, name);
  if (parameter == nullptr) {
    _ReportNoMemory();
    return FALSE;
  }
  parameter->AddRef();
  parameter->SetComparison(op);
  parameter->SetLikeEscape(likeEscape);
  parameter->SetDirection(direction);
  if (column != nullptr) parameter->SetColum(column);
  const BOOL added = bAddParameter(parameter);
  parameter->nRelease();
  return added;
}

BOOL CGVCommand::bAddParameter(const CAny* value, eOPEXPRESSION op, unsigned int kind, CGVColumn* column,
                               wchar_t likeEscape, CGVParameter::eGVPARAMETERINOUT direction) {
  if (s_pclDriver == nullptr) return FALSE;
  CGVConvertVariant* holder = s_pclDriver->pclGetNewVariant_NV_Any(m_pclError, m_pclCnx, column, value);
  if (holder == nullptr) return FALSE;
  holder->AddRef();
  const BOOL added = bAddParameter(holder, op, kind, column, nullptr, likeEscape, direction);
  holder->nRelease();
  return added;
}

BOOL CGVCommand::bAddParameterReturn(CGVConvertVariant* value) {
  return bAddParameter(value, static_cast<eOPEXPRESSION>(-1), 0, nullptr, nullptr, 0, CGVParameter::PARAM_RETURN);
}

CGVConvertVariant* CGVCommand::_vpclAllocVariant() {
  return s_pclDriver != nullptr ? s_pclDriver->pclAllocVariant(m_pclError, m_pclCnx) : nullptr;
}

CGVParameter* CGVCommand::pclGetParameterByNameNoRef(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    const wchar_t* own = parameter->pszGetName();
    if (own != nullptr && own[0] != 0 && STR_nCompareW(own, name, 3) == 0) return parameter;
  }
  return nullptr;
}

int CGVCommand::nGetUserParamIndice(const CGVParameter* parameter) const {
  for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
    const CGVParameter* own = m_tabParameters.tGetAt(i);
    if (own->pszGetName() != nullptr && own->pszGetName()[0] != 0 &&
        own->nGetPosition() == parameter->nGetPosition())
      return i;
  }
  return -1;
}

// A user parameter is a named bind variable of the host query; one marked
// not to be refreshed (a cursor parameter) keeps its value.
BOOL CGVCommand::_bRefreshUserParameter(CGVParameter* parameter, IGVQueryParametersValue* values) {
  if (parameter->nGetKind() & CGVParameter::KIND_NO_REFRESH) return TRUE;
  const wchar_t* name = parameter->pszGetName();
  if (name == nullptr || name[0] == 0) return TRUE;
  CAny* value = values->pGetValue(name, 0);
  if (value == nullptr || value->nGetTypeCode() == 0) return TRUE;
  CGVConvertVariant* holder = parameter->pclGetValueNoRef();
  if (holder == nullptr) return TRUE;
  const unsigned held = holder->nGetKSType();
  const unsigned given = value->nGetTypeCode();
  if (held != given && !(IsNarrowText(held) && IsNarrowText(given)) && !(IsWideText(held) && IsWideText(given)))
    holder->InitTypeVariantAny(static_cast<unsigned short>(given), 0);
  return holder->bSetValue(value);
}

BOOL CGVCommand::bUpdateParametersValues() {
  if (m_tabParameters.nGetNbElement() == 0 || m_pclParserInfo == nullptr) return TRUE;
  IGVQueryParametersValue* values = m_pclParserInfo->piGetUserBindVariable();
  if (values == nullptr) return TRUE;
  BOOL result = TRUE;
  for (int i = 0; i < m_tabParameters.nGetNbElement() && result; ++i)
    result = _bRefreshUserParameter(m_tabParameters.tGetAt(i), values);
  values->nExternalRelease();
  return result;
}

// ---- Query kind ----

eGVQUERYTYPE eConvertTypeQuery(int type) {
  switch (type) {
    case TYPEREQUETE_SELECT:
    case TYPEREQUETE_SELECT2:
      return GV_QUERYTYPE_SELECT;
    case TYPEREQUETE_UPDATE:
      return GV_QUERYTYPE_UPDATE;
    case TYPEREQUETE_INSERT:
      return GV_QUERYTYPE_INSERT;
    case TYPEREQUETE_DELETE:
      return GV_QUERYTYPE_DELETE;
    default:
      return GV_QUERYTYPE_UNKNOWN;
  }
}

void CGVCommand::SetQueryType(eTYPEREQUETE type) {
  switch (type) {
    case TYPEREQUETE_CREATE:
      m_eQueryType = GV_QUERYTYPE_CREATE;
      break;
    case TYPEREQUETE_DROPTABLE:
      m_eQueryType = GV_QUERYTYPE_DROPTABLE;
      break;
    default:
      m_eQueryType = eConvertTypeQuery(type);
  }
}

void CGVCommand::_SetSQLParserInfo(CSQLParserInfo* info) {
  if (info != nullptr) info->AddRef();
  if (m_pclParserInfo != nullptr) m_pclParserInfo->nRelease();
  m_pclParserInfo = info;
  if (info == nullptr) return;
  if (!m_bUncorrected) {
    if (m_eQueryType == GV_QUERYTYPE_NONE) m_eQueryType = eConvertTypeQuery(info->nGetQueryType());
  } else {
    const wchar_t* text = info->pszGetRequete();
    if (text != nullptr && s_bIsQuerySet(text)) m_eQueryType = GV_QUERYTYPE_SET;
  }
}

// ---- Merging ----

BOOL CGVCommand::bAdd(CGVCommand* other, eADDMMODE mode) {
  const unsigned long base = m_clSQL.nGetLength();
  if (!bComplete(other->pszGetOriginalSQL())) return FALSE;
  BOOL result = TRUE;
  for (int i = 0; i < other->m_tabParameters.nGetNbElement(); ++i) {
    CGVParameter* parameter = other->m_tabParameters.tGetAt(i);
    if (mode == GV_ADDMODE_COPY) {
      CGVParameter* clone = parameter->pclGetClone();
      if (clone == nullptr) {
        _ReportNoMemory();
        return FALSE;
      }
      clone->AddRef();
      clone->SetPosition(base + parameter->nGetPosition());
      if (!bAddParameter(clone)) result = FALSE;
      clone->nRelease();
    } else {
      parameter->SetPosition(base + parameter->nGetPosition());
      if (!bAddParameter(parameter)) result = FALSE;
    }
  }
  for (int i = 0; i < other->m_tabDefines.nGetNbElement(); ++i) {
    CGVDefine* define = other->m_tabDefines.tGetAt(i);
    define->AddRef();
    if (!m_tabDefines.Ajoute(&define)) {
      define->nRelease();
      result = FALSE;
    }
  }
  return result;
}

// ---- The formatted text ----

void CGVCommand::_AddSpaceBetween(wchar_t next) {
  const size_t length = m_clFormated.nGetLength();
  if (length == 0 || next == L' ') return;
  if (!s_bEspaceSQL(m_clFormated.cGetCharW(static_cast<long>(length - 1)))) m_clFormated.Add(L" ", 1);
}

namespace {

// An integer's literal: digits, a minus sign before them.
bool IntegerLiteral(const wchar_t* text, size_t n) {
  size_t i = n > 0 && text[0] == L'-' ? 1 : 0;
  if (i == n) return false;
  for (; i < n; ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}

}  // namespace

BOOL CGVCommand::_bBuildFormatedSQL(ePARAMTYPECONV mask) {
  ResetFormatedSQL();
  const wchar_t* text = m_clSQL.pszGetW();
  const unsigned long length = m_clSQL.nGetLength();
  const int64_t rowLimit = m_llRowLimit;
  unsigned long position = 0;
  unsigned long literalStart = 0;
  unsigned long literalEnd = 0;
  BOOL result = TRUE;
  for (int i = 0; i < m_tabParameters.nGetNbElement() && result; ++i) {
    CGVParameter* parameter = m_tabParameters.tGetAt(i);
    unsigned long offset = parameter->nGetPosition();
    if (offset > length) offset = length;
    if (offset < position) offset = position;
    _AddSpaceBetween(text[position]);
    m_clFormated.Add(text + position, static_cast<long>(offset - position));
    literalStart = static_cast<unsigned long>(m_clFormated.nGetLength());
    result = _bAddParameterFormated(parameter, mask, &offset);
    literalEnd = static_cast<unsigned long>(m_clFormated.nGetLength());
    text = m_clSQL.pszGetW();
    position = offset > length ? length : offset;
  }
  if (!result) {
    // Never hand out a partial text: the command stays not built.
    m_clFormated.Tronque(0);
    return FALSE;
  }
  if (position < length) {
    _AddSpaceBetween(text[position]);
    m_clFormated.Add(text + position, static_cast<long>(length - position));
  }
  // Whether the text around one integer literal can be kept: a plain
  // SELECT before its LIMIT clause is added. The one scan for TOP and
  // LIMIT also tells the LIMIT clause whether the text needs the scanner.
  const bool one = m_tabParameters.nGetNbElement() == 1 && literalStart < literalEnd;
  const bool literal =
      one && IntegerLiteral(m_clFormated.pszGetW() + literalStart, literalEnd - literalStart);
  const bool like = one && (m_tabParameters.tGetAt(0)->nGetKind() & CGVParameter::KIND_LIKE) != 0;
  const bool limited = m_pclCnx != nullptr && m_pclCnx->eGetDataSource() == GV_DATASOURCE_MARIADB;
  const bool plain = (literal || (limited && !m_bUncorrected)) && PlainSelect(m_clFormated.pszGetW());
  if (limited) _RemplaceTopParLimit(plain);
  if ((literal || like) && plain && m_llRowLimit == rowLimit) _KeepLiteralPlace(literalStart, literalEnd);
  return TRUE;
}

// The text around an integer literal does not depend on its digits: the
// space written after a parameter follows its last character (a digit
// either way), and a plain SELECT (neither TOP nor LIMIT in it; digits
// bring neither) gets the same LIMIT clause for the same row window. The
// same around a LIKE parameter's literal (with the ESCAPE clause it may
// take) that ends with the same character and names neither TOP nor LIMIT
// (the text before it ends with a space, the literal with a quote: no word
// runs across either end).
void CGVCommand::_KeepLiteralPlace(unsigned long start, unsigned long end) {
  const CGVParameter* parameter = m_tabParameters.tGetAt(0);
  const wchar_t* text = m_clFormated.pszGetW();
  const unsigned long length = static_cast<unsigned long>(m_clFormated.nGetLength());
  const bool like = (parameter->nGetKind() & CGVParameter::KIND_LIKE) != 0;
  if (m_bUncorrected || start >= end || end > length || text == nullptr ||
      (parameter->nGetKind() & CGVParameter::KIND_FILE) != 0 ||
      (parameter->pszGetName() != nullptr && parameter->pszGetName()[0] != 0) ||
      (like && (start == 0 || text[start - 1] != L' ' || text[end - 1] != L'\'')))
    return;
  m_stLiteral.kept = true;
  m_stLiteral.like = like;
  m_stLiteral.start = start;
  m_stLiteral.end = end;
  m_stLiteral.parameter = parameter;
  m_stLiteral.position = parameter->nGetPosition();
  m_stLiteral.sourceLength = m_clSQL.nGetLength();
  m_stLiteral.rowLimit = m_llRowLimit;
  m_stLiteral.startOffset = m_llStartOffset;
  m_stLiteral.tail.assign(text + end, length - end);
}

// The text around the literal in single bytes, when it is ASCII: made on
// the first rewrite only (most commands are never written again). The text
// before the literal is where every rewrite leaves it, and the text after
// it is the one kept.
void CGVCommand::_KeepLiteralPlaceAscii() {
  SLiteralPlace& place = m_stLiteral;
  place.asciiChecked = true;
  const wchar_t* text = m_clFormated.pszGetW();
  if (text == nullptr || m_clFormated.nGetLength() < place.start) return;
  wchar_t seen = 0;
  for (unsigned long i = 0; i < place.start; ++i) seen |= text[i];
  for (const wchar_t c : place.tail) seen |= c;
  if (seen >= 0x80) return;
  place.asciiText.assign(text, text + place.start);
  place.asciiTail.assign(place.tail.begin(), place.tail.end());
  place.asciiKept = true;
}

CGVParameter* CGVCommand::_pclKeptLiteralParameter() const {
  const SLiteralPlace& place = m_stLiteral;
  CGVParameter* parameter = m_tabParameters.nGetNbElement() == 1 ? m_tabParameters.tGetAt(0) : nullptr;
  if (!place.kept || m_bUncorrected || parameter == nullptr || parameter != place.parameter ||
      parameter->nGetPosition() != place.position || m_clSQL.nGetLength() != place.sourceLength ||
      m_llRowLimit != place.rowLimit || m_llStartOffset != place.startOffset ||
      m_clFormated.nGetLength() != place.end + place.tail.size())
    return nullptr;
  return parameter;
}

const char* CGVCommand::pszGetRewrittenSQLAscii() {
  if (!m_stLiteral.valuesChanged || m_stLiteral.like) return nullptr;
  const CGVParameter* parameter = _pclKeptLiteralParameter();
  if (parameter != nullptr && !m_stLiteral.asciiChecked) _KeepLiteralPlaceAscii();
  if (!m_stLiteral.asciiKept) return nullptr;
  int64_t whole = 0;
  if (parameter == nullptr || !_bGetIntegerLiteralValue(parameter, &whole)) return nullptr;
  // The same bytes as the wide text _nRewriteLiteral writes, narrowed: the
  // text before the literal stays where it is.
  char digits[24];
  const size_t n = AppendDecimal(digits, 0, whole);
  std::string& text = m_stLiteral.asciiText;
  const std::string& tail = m_stLiteral.asciiTail;
  text.resize(m_stLiteral.start + n + tail.size());
  char* at = text.data() + m_stLiteral.start;
  std::memcpy(at, digits, n);
  std::memcpy(at + n, tail.data(), tail.size());
  return text.c_str();
}

int CGVCommand::_nRewriteLiteral(ePARAMTYPECONV mask) {
  const SLiteralPlace& place = m_stLiteral;
  CGVParameter* parameter = _pclKeptLiteralParameter();
  if (parameter == nullptr) return 0;
  m_clFormated.Tronque(static_cast<long>(place.start));
  unsigned long offset = place.position;
  if (!_bAddIntegerLiteral(parameter) && !_bAddParameterFormated(parameter, mask, &offset)) return -1;
  const unsigned long end = static_cast<unsigned long>(m_clFormated.nGetLength());
  if (end <= place.start || offset != place.position) return 0;
  const wchar_t* literal = m_clFormated.pszGetW() + place.start;
  if (place.like
          ? literal[end - place.start - 1] != L'\'' || NamesTopOrLimit(literal, literal + (end - place.start))
          : !IntegerLiteral(literal, end - place.start))
    return 0;
  m_clFormated.Add(place.tail.c_str(), static_cast<long>(place.tail.size()));
  m_stLiteral.end = end;
  return 1;
}

BOOL CGVCommand::_bAddIntegerLiteral(const CGVParameter* parameter) {
  int64_t whole = 0;
  if (!_bGetIntegerLiteralValue(parameter, &whole)) return FALSE;
  wchar_t digits[24];
  m_clFormated.Add(digits, static_cast<long>(AppendDecimal(digits, 0, whole)));
  return TRUE;
}

BOOL CGVCommand::_bGetIntegerLiteralValue(const CGVParameter* parameter, int64_t* whole) const {
  // A plain parameter whose value is a signed integer of 64 bits at most,
  // of the very type its column takes (or for no column type): the
  // connection's literal of it casts nothing and is its decimal digits.
  CGVConvertVariant* holder = parameter->pclGetValueNoRef();
  if (m_pclCnx == nullptr || holder == nullptr ||
      (parameter->nGetKind() & (CGVParameter::KIND_FILE | CGVParameter::KIND_LIKE)) != 0 ||
      (parameter->pszGetName() != nullptr && parameter->pszGetName()[0] != 0))
    return FALSE;
  // A copy only of a value not held where it can be read.
  std::optional<CAny> copy;
  const CAny* value = g_pclHeldValue(holder);
  if (value == nullptr) {
    if (!holder->bGetValue(&copy.emplace())) return FALSE;
    value = &*copy;
  }
  const int type = value->nGetTypeCode();
  if (value->bIsNull() || (type != KSTYPE_I1 && type != KSTYPE_I2 && type != KSTYPE_I4 && type != KSTYPE_I8))
    return FALSE;
  int databaseType = 0, hostSideType = 0;
  parameter->bGetKSTypeInfo(&databaseType, &hostSideType);
  return (databaseType == 0 || ConverteItemToKSType(databaseType) == type) &&
         value->nGetINT_64(whole) == ANY_OK;
}

BOOL CGVCommand::_bAddParameterFormated(CGVParameter* parameter, ePARAMTYPECONV mask, unsigned long* position) {
  BOOL loaded = TRUE;
  if (parameter->nGetKind() & CGVParameter::KIND_FILE) loaded = parameter->bLoadFile(m_pclError);
  int databaseType = 0, hostSideType = 0;
  parameter->bGetKSTypeInfo(&databaseType, &hostSideType);
  if (!loaded) return FALSE;
  if (parameter->nGetKind() & CGVParameter::KIND_LIKE)
    return _bAddParameterFormatedLike(parameter, databaseType, hostSideType, mask, position);
  return _bAddParameterFormated(parameter, databaseType, hostSideType, mask, position);
}

namespace {

// Whether an item holds a date, a time or a duration: the values whose
// literal can be refused.
bool IsTemporalItem(int type) {
  return type == GV_IT_DATE6 || type == GV_IT_DATE8 || type == GV_IT_HEURE || type == GV_IT_DATETIME ||
         type == GV_IT_TIMELENGHT;
}

// The grow step of the builder of one value's literal, near the literal's
// length: a short literal then takes a small buffer (no page-sized block
// per value) and a long one still few reallocations (a text's literal is
// at most a few characters per byte of the value; the step never exceeds
// the command's own).

size_t LiteralStep(const CAny& value) {
  size_t size = 0;
  if (value.m_clIntern.nGetUtilDataSize(&size) >= 100) return kTextStep;
  return size < (kTextStep - 32) / 2 ? std::max<size_t>(64, 2 * size + 32) : kTextStep;
}

}  // namespace

BOOL CGVCommand::_bAppendLiteral(const CAny* value, const CGVParameter* parameter, int databaseType,
                                 int hostSideType) {
  if (m_pclCnx == nullptr) return FALSE;
  CTStringConcatAW literal(CTStringConcatAW::kWideMode, m_pclCnx->nGetConnectionCodePage(), LiteralStep(*value));
  const auto itemType = static_cast<eGV_ITEMTYPE>(databaseType);
  const auto itemType2 = static_cast<eGV_ITEMTYPE>(hostSideType);
  const CGVColumn* column = parameter->pclGetColumnNoRef();
  BOOL written = FALSE;
  // A comparison with the value a row was read with finds that row by its
  // own value on the server, which the item holds less finely (a value
  // written keeps the host's).
  const CGVRecord* record = column != nullptr ? column->pclGetRecordNoRef() : nullptr;
  std::wstring room;
  const wchar_t* own = record != nullptr && (parameter->nGetKind() & CGVParameter::KIND_COMPARISON) != 0
                           ? record->pszGetServerLiteral(column, *value, &room)
                           : nullptr;
  if (own != nullptr) {
    m_clFormated.Add(own, static_cast<long>(room.size()));
    return TRUE;
  }
  if (column != nullptr) {
    written = m_pclCnx->bConvertItemValueToString(m_pclError, &literal, value, column->piGetDescribedItemNoRef(),
                                                  itemType, itemType2, 0);
  } else {
    // Only a date, time or duration can be refused naming its parameter:
    // the number is looked up for those alone.
    const int t = value->nGetTypeCode();
    const bool temporal = t == KSTYPE_DATEW || t == KSTYPE_TIMEW || t == KSTYPE_DATETIME || t == KSTYPE_DATEA ||
                          t == KSTYPE_TIMEA || t == KSTYPE_DUREE || IsTemporalItem(databaseType) ||
                          IsTemporalItem(hostSideType);
    unsigned number = 1;
    while (temporal && number <= static_cast<unsigned>(m_tabParameters.nGetNbElement()) &&
           m_tabParameters.tGetAt(static_cast<int>(number - 1)) != parameter)
      ++number;
    written = m_pclCnx->bConvertParameterValueToString(m_pclError, &literal, value, number, itemType, itemType2);
  }
  if (!written) return FALSE;
  m_clFormated.Add(literal.pszGetW(), static_cast<long>(literal.nGetLength()));
  return TRUE;
}

BOOL CGVCommand::_bAddParameterFormated(CGVParameter* parameter, int databaseType, int hostSideType,
                                        ePARAMTYPECONV, unsigned long*) {
  CGVConvertVariant* holder = parameter->pclGetValueNoRef();
  if (holder == nullptr) return FALSE;
  if (parameter->pszGetName() != nullptr && parameter->pszGetName()[0] != 0 && m_pclParserInfo != nullptr) {
    IGVQueryParametersValue* values = m_pclParserInfo->piGetUserBindVariable();
    if (values != nullptr) {
      _bRefreshUserParameter(parameter, values);
      values->nExternalRelease();
    }
  }
  CAny value;
  if (!holder->bGetValue(&value)) return FALSE;
  if (hostSideType == 0) hostSideType = holder->eGVGetItemTypeValue();
  return _bAppendLiteral(&value, parameter, databaseType, hostSideType);
}

BOOL CGVCommand::_bAddParameterFormatedLike(CGVParameter* parameter, int databaseType, int hostSideType,
                                            ePARAMTYPECONV, unsigned long* position) {
  CGVConvertVariant* holder = parameter->pclGetValueNoRef();
  if (holder == nullptr) return FALSE;
  CAny value;
  if (!holder->bGetValue(&value)) return FALSE;
  const UINT codePage = static_cast<UINT>(m_pclCnx != nullptr ? m_pclCnx->nGetConnectionCodePage() : 65001);
  BOOL wide = FALSE;
  if (!bPrepareLikeValue(&value, parameter->cGetLikeEscape(), codePage, m_pclError, &wide)) return FALSE;
  const int itemType = hostSideType != 0 ? hostSideType : (wide ? 29 : 2);
  return vbAddEscapedLikeValue(parameter, &value, databaseType, itemType, position);
}

BOOL CGVCommand::vbAddEscapedLikeValue(CGVParameter* parameter, const CAny* value, int databaseType, int itemType,
                                       unsigned long* position) {
  const BOOL result = _bAppendLiteral(value, parameter, databaseType, itemType);
  // The ESCAPE clause is judged on the whole prepared pattern (NULs inside
  // it included): its literal may be written in hexadecimal.
  CAny copy(*value);
  CXYString<wchar_t> pattern;
  const bool read = copy.__nFillString(&pattern, nullptr) < 100 && pattern.pszGet() != nullptr;
  vAddEscapeLikeIfNeeded(parameter,
                         read ? std::wstring_view(pattern.pszGet(), static_cast<size_t>(pattern.nGetLongueur()))
                              : std::wstring_view(),
                         position);
  return result;
}

void CGVCommand::vAddEscapeLikeIfNeeded(CGVParameter* parameter, std::wstring_view literal, unsigned long* position) {
  const wchar_t* text = m_clSQL.pszGetW();
  const unsigned long length = m_clSQL.nGetLength();
  const unsigned long after = (position != nullptr && *position < length) ? *position : length;
  CTString clause;
  GetLikeEscapeClause(&clause, literal, parameter->cGetLikeEscape(), text + after);
  const wchar_t* clauseText = clause.pszGet();
  if (clauseText != nullptr && clauseText[0] != 0) m_clFormated.Add(clauseText, static_cast<long>(wcslen(clauseText)));
}

void CGVCommand::_RemplaceTopParLimit(bool plain) {
  if (m_bUncorrected) return;
  const wchar_t* text = m_clFormated.pszGetW();
  std::vector<STSQLToken> tokens;
  if (!plain && !StartsWithSelect(text, &tokens)) return;
  int64_t limit = m_llRowLimit;
  // SELECT TOP n: the count moves into the LIMIT clause.
  if (!plain && tokens.size() >= 3 && SQLTokensMatch(text, tokens, 1, L"TOP", nullptr) &&
      tokens[2].eKind == SQLTOKEN_WORD && text[tokens[2].nStart] >= L'0' && text[tokens[2].nStart] <= L'9') {
    int64_t count = 0;
    size_t n = 0;
    for (; n < tokens[2].nLength; ++n) {
      const wchar_t c = text[tokens[2].nStart + n];
      if (c < L'0' || c > L'9') break;
      if (count < (INT64_MAX - 9) / 10) count = count * 10 + (c - L'0');
    }
    if (n == tokens[2].nLength) {
      m_clFormated.Coupe(static_cast<long>(tokens[1].nStart),
                         static_cast<long>(tokens[2].nStart + tokens[2].nLength - tokens[1].nStart));
      m_llRowLimit = -1;
      limit = count;
      text = m_clFormated.pszGetW();
      tokens.clear();
      SQLScanTokens(text, wcslen(text), &tokens);
    }
  } else if (limit < 0) {
    return;
  }
  if (limit < 1) return;
  // A text that limits its own rows keeps its LIMIT and gets no second one.
  if (!plain && ClauseStart(text, tokens, L"LIMIT", -1) > 0) return;
  wchar_t clause[64] = L" LIMIT ";
  size_t n = 7;
  if (m_llStartOffset > 0) {
    n = AppendDecimal(clause, n, m_llStartOffset);
    clause[n++] = L',';
    clause[n++] = L' ';
  }
  n = AppendDecimal(clause, n, limit);
  m_clFormated.Add(clause, static_cast<long>(n));
}

// ---- Dump ----

const wchar_t* CGVCommand::pszGetCommandDump() {
  if (m_clDump.nGetLength() != 0) return m_clDump.pszGetW();
  CGVDriver* driver = s_pclDriver;
  if (driver == nullptr) return m_clDump.pszGetW();
  try {
    driver->InitQueryDumpRessources();
    auto add = [this](const wchar_t* text) {
      if (text != nullptr) m_clDump.Add(text, static_cast<long>(wcslen(text)));
    };
    add(driver->pszGetDumpLabel(GV_DUMPLABEL_QUERYTEXT));
    add(m_clSQL.pszGetW());
    add(L"\r\n");
    add(driver->pszGetDumpLabel(GV_DUMPLABEL_PARAMCOUNT));
    add(L"=");
    m_clDump.AddNumber(m_tabParameters.nGetNbElement(), 0);
    add(L"\r\n");
    for (int i = 0; i < m_tabParameters.nGetNbElement(); ++i) {
      CGVParameter* parameter = m_tabParameters.tGetAt(i);
      add(driver->pszGetDumpLabel(GV_DUMPLABEL_PARAM));
      add(L" ");
      m_clDump.AddNumber(i, 0);
      add(L" :\t");
      if (parameter->nGetKind() & CGVParameter::KIND_NO_REFRESH) {
        add(L" = <cursor parameter>\r\n");
        continue;
      }
      CGVConvertVariant* holder = parameter->pclGetValueNoRef();
      const unsigned type = holder != nullptr ? holder->nGetKSType() : 0;
      add(driver->pszGetDumpLabel(GV_DUMPLABEL_HOSTTYPE));
      m_clDump.AddNumber(static_cast<int>(type), 0);
      add(L" = <");
      if (type == KSTYPE_BUFFER) {
        add(L"Buffer, size = ");
        m_clDump.AddNumber(static_cast<long>(holder->nGetSize()), 0);
      } else {
        CAny value;
        const wchar_t* text = nullptr;
        if (holder != nullptr && holder->bGetValue(&value) && !value.bIsNull()) value.__nCastToString(&text, nullptr);
        add(text != nullptr ? text : driver->pszGetDumpLabel(GV_DUMPLABEL_VALUENOTCONVERTIBLE));
      }
      add(L">\r\n");
    }
  } catch (...) {
    // The text built so far is the dump.
  }
  return m_clDump.pszGetW();
}

// ---- Static helpers ----

int CGVCommand::KSType2eParamType(unsigned short type) {
  switch (type) {
    case KSTYPE_BOOL:
      return GV_PARAMCONV_BOOLEAN;
    case KSTYPE_UI1:
    case KSTYPE_UI2:
    case KSTYPE_UI4:
    case KSTYPE_UI8:
    case KSTYPE_I1:
    case KSTYPE_I2:
    case KSTYPE_I4:
    case KSTYPE_I8:
    case KSTYPE_UIX:
      return GV_PARAMCONV_INTEGER;
    case KSTYPE_CY:
    case KSTYPE_DECIMAL:
      return GV_PARAMCONV_CURRENCY;
    case KSTYPE_R4:
    case KSTYPE_R8:
      return GV_PARAMCONV_REAL;
    case KSTYPE_DSTRW:
    case KSTYPE_CARA:
    case KSTYPE_PSTRA:
    case KSTYPE_DSTRA:
    case KSTYPE_CARW:
    case KSTYPE_PSTRW:
      return GV_PARAMCONV_TEXT;
    case KSTYPE_DATEW:
    case KSTYPE_TIMEW:
    case KSTYPE_DATETIME:
    case KSTYPE_DUREE:
    case KSTYPE_DATEA:
    case KSTYPE_TIMEA:
      return GV_PARAMCONV_DATE;
    case KSTYPE_BIN:
    case KSTYPE_BUFFER:
      return GV_PARAMCONV_BINARY;
    default:
      return GV_PARAMCONV_NONE;
  }
}

BOOL CGVCommand::s_bSeparateur(wchar_t c) {
  return wcschr(L"!%()*+,-/=", c) != nullptr && c != 0 ? TRUE : s_bEspaceSQL(c);
}

long CGVCommand::s_nGetPosSuiteRequete(const wchar_t* text, const wchar_t* word) {
  if (text == nullptr || word == nullptr) return -1;
  long i = 0;
  while (s_bEspaceSQL(text[i])) ++i;
  for (size_t n = 0; word[n] != 0; ++n) {
    if (SQLAsciiUpper(text[i + static_cast<long>(n)]) != SQLAsciiUpper(word[n])) return -1;
  }
  return i;
}

BOOL CGVCommand::s_bSuiteRequeteCommenceParMot(const wchar_t* text, const wchar_t* word) {
  const long start = s_nGetPosSuiteRequete(text, word);
  if (start == -1) return FALSE;
  const wchar_t after = text[start + static_cast<long>(wcslen(word))];
  return after == 0 || s_bSeparateur(after);
}

BOOL CGVCommand::s_bGetItemNameAndPos(CTString* name, unsigned long* start, unsigned long* end, const wchar_t* text,
                                      unsigned long position) {
  *start = static_cast<unsigned long>(-1);
  *end = static_cast<unsigned long>(-1);
  if (text == nullptr) return FALSE;
  const size_t length = wcslen(text);
  size_t i = position;
  while (i < length && s_bSeparateur(text[i])) ++i;
  if (i >= length) return FALSE;
  size_t first = i, last;
  if (text[i] == L'[' || text[i] == L'"') {
    const wchar_t close = text[i] == L'[' ? L']' : L'"';
    size_t j = i + 1;
    while (j < length && text[j] != close) ++j;
    if (j >= length) return FALSE;
    last = j;
    first = i + 1;
    if (last == first) return FALSE;
    name->Set(text + first, last - first);
    *start = static_cast<unsigned long>(i);
  } else {
    size_t j = i;
    while (j < length && !s_bSeparateur(text[j])) ++j;
    if (j >= length) return FALSE;
    last = j - 1;
    name->Set(text + first, j - first);
    *start = static_cast<unsigned long>(first);
  }
  *end = static_cast<unsigned long>(last);
  return TRUE;
}

long CGVCommand::s_nGetClauseStart(CGVConnectionDescription*, const wchar_t* text, const wchar_t* keyword,
                                   long start) {
  if (text == nullptr || text[0] == 0 || keyword == nullptr || keyword[0] == 0) return -1;
  std::vector<STSQLToken> tokens;
  SQLScanTokens(text, wcslen(text), &tokens);
  return ClauseStart(text, tokens, keyword, start);
}

BOOL CGVCommand::s_bQueryResultsetLimited(CGVConnectionDescription* connection, const wchar_t* text) {
  if (text == nullptr || text[0] == 0) return FALSE;
  std::vector<STSQLToken> tokens;
  if (!StartsWithSelect(text, &tokens)) return FALSE;
  if (s_nGetClauseStart(connection, text, L"LIMIT", -1) > 0) return TRUE;
  return tokens.size() >= 3 && SQLTokensMatch(text, tokens, 1, L"TOP", nullptr) ? TRUE : FALSE;
}

BOOL CGVCommand::s_bRequeteTerminePar(const wchar_t* text, const wchar_t* suffix) {
  if (text == nullptr || suffix == nullptr) return FALSE;
  std::vector<STSQLToken> tokens, words;
  SQLScanTokens(text, wcslen(text), &tokens);
  while (!tokens.empty() && tokens.back().eKind == SQLTOKEN_SYMBOL && text[tokens.back().nStart] == L';')
    tokens.pop_back();
  SQLScanTokens(suffix, wcslen(suffix), &words);
  if (words.empty() || words.size() >= tokens.size()) return FALSE;
  const size_t first = tokens.size() - words.size();
  return tokens[first].nDepth == 0 && SQLTokensMatch(text, tokens, first, suffix, nullptr) ? TRUE : FALSE;
}

BOOL CGVCommand::s_bIsQuerySet(const wchar_t* text) {
  if (text == nullptr) return FALSE;
  size_t i = 0;
  while (s_bEspaceSQL(text[i])) ++i;
  if (SQLAsciiUpper(text[i]) != L'S' || SQLAsciiUpper(text[i + 1]) != L'E' || SQLAsciiUpper(text[i + 2]) != L'T')
    return FALSE;
  i += 3;
  if (text[i] == 0) return TRUE;
  if (!s_bEspaceSQL(text[i])) return FALSE;
  while (s_bEspaceSQL(text[i])) ++i;
  // The name.
  while (text[i] != 0 && !s_bEspaceSQL(text[i]) && text[i] != L'=') ++i;
  while (s_bEspaceSQL(text[i])) ++i;
  // "=" and the value, each optionally surrounded by white space, then an
  // optional ";".
  if (text[i] == 0) return TRUE;
  if (text[i] != L'=') return FALSE;
  ++i;
  while (s_bEspaceSQL(text[i])) ++i;
  while (text[i] != 0 && !s_bEspaceSQL(text[i]) && text[i] != L';') ++i;
  while (s_bEspaceSQL(text[i])) ++i;
  if (text[i] == L';') ++i;
  while (s_bEspaceSQL(text[i])) ++i;
  return text[i] == 0 ? TRUE : FALSE;
}
