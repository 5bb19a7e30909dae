/*
 * Runs SQL text on a connection and gives access to the result's columns and current row, while
 * derived classes do the actual sending and fetching. A wide statement is reset, checked against
 * the connection's code page, has its parameters spliced in as literals, and is then passed
 * through the _bExecuteDirect overloads until it reaches the one taking bytes. Values are read
 * through one conversion variant that is kept for the statement's life and shared by the reading
 * methods. Column descriptions are built on demand and dropped by bReset, so pointers taken from
 * them end with the result. Failures are gathered on one error object, which bReset itself leaves
 * untouched.
 */
#include "access/GVStatementSQL.h"

#include <ov/TabValParser.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "driver/GVConnectionDescription.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "hostvalues/AnyTypes.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumnSQL.h"
#include "model/GVVariant.h"
#include "runtime/GestionMultilangue.h"
#include "runtime/STRCp1252.h"
#include "runtime/TStringConcat.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"
#include "runtime/WideUtf8.h"
#include "runtime/XYString.h"

namespace {

// Debug sites of the statement layer.
constexpr int kSiteColumnAbove = 1;
constexpr int kSiteColumnNegative = 2;
constexpr int kSiteNoCurrentRow = 3;
constexpr int kSiteNotCarried = 4;
constexpr int kSiteNulInRow = 5;

constexpr unsigned kMessageConnectionNames = 28588;

// The most of a statement's text that goes into its error.
constexpr long kQueryDumpLimit = 5000;
// The characters of a refused statement that name it in its error.
constexpr long kStatementHeadLength = 20;

// A UTF-8 session's short statement is encoded on the stack; a character
// takes at most 4 bytes (a pair of UTF-16 units 4 together).
constexpr size_t kShortUtf8Text = 2048;
constexpr size_t kUtf8BytesPerCharacter = 4;

// The connection's names may be null; they pass through here before they become message arguments.
const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

// `length` characters of wide text held by a host value of a wide text
// type, with its own copy.
void SetWideText(CAny* value, unsigned short type, const wchar_t* text, size_t length) {
  // The type is set before the content. The size passed is in bytes without a terminator, so 3
  // characters are passed as 3 * sizeof(wchar_t).
  value->__SetType(type, 0);
  value->pclGetIntern()->SetValue(text, static_cast<intptr_t>(length * sizeof(wchar_t)));
}

}  // namespace

// Incremented before use, so the first statement gets number 1.
std::atomic<int> CGVStatementSQL::m_gnStmtGenerator{0};

// Both pointers are used at once and without a test, so neither may be null.
CGVStatementSQL::CGVStatementSQL(CGVConnectionDescription* connection, CGVError* error)
    : m_pclError(error), m_pclCnx(connection), m_nStmtNumber(++m_gnStmtGenerator) {
  m_pclError->AddRef();
  m_pclCnx->AddRef();
}

// The variant was made with the error object and the connection, so it goes first and they go
// last. Virtual calls made from here would reach only this class's versions, so a derived class
// has to close its own result in its own destructor.
CGVStatementSQL::~CGVStatementSQL() {
  if (m_pclVariant != nullptr) m_pclVariant->nRelease();
  _FreeTabGVColumn();
  m_pclCnx->nRelease();
  m_pclError->nRelease();
}

// ---- Slots the back end fills ----

BOOL CGVStatementSQL::bPrepareSQL(CTStringConcatAW*) { return FALSE; }
// Like the other base slots that answer FALSE, this adds no error and leaves its arguments alone.
// A caller that gets FALSE from one of them finds nothing new on the error object.
BOOL CGVStatementSQL::bExecutePreparedQuery(GV_WRITEPARSEFLAGS) { return FALSE; }
BOOL CGVStatementSQL::bGetAffected_rows(unsigned long*) { return FALSE; }
BOOL CGVStatementSQL::bFetch(unsigned int) { return FALSE; }
BOOL CGVStatementSQL::bDataSeek(long) { return FALSE; }
BOOL CGVStatementSQL::bGetValue(CGVConvertVariant*, unsigned int, unsigned int) { return FALSE; }
BOOL CGVStatementSQL::_bInitTabGVColumn() { return FALSE; }
BOOL CGVStatementSQL::_bExecuteDirect(const char*, CTabValParser*, GV_WRITEPARSEFLAGS) { return FALSE; }

// Called first by bReset, while the counts and column descriptions of the old result are still in
// place for an override to use.
BOOL CGVStatementSQL::_bCloseParse() {
  m_bResultOpen = FALSE;
  return TRUE;
}

// ---- Execution ----

BOOL CGVStatementSQL::_bCheckTextCarried(const wchar_t* text) {
  // Only code page 1252 is scanned; a null text or any other code page passes without a look at
  // the characters.
  const int codePage = m_pclCnx->nGetConnectionCodePage();
  if (text == nullptr || codePage != 1252) return TRUE;
  // The session is the server's latin1 (see _bExecuteDirect).
  const wchar_t* c = text;
  // Required by the test function, but its value is not used here; the encoding itself happens in
  // the wide _bExecuteDirect.
  unsigned char byte = 0;
  while (*c != 0 && STR_bIsServerLatin1(*c, byte)) ++c;
  // Reaching the terminator means every character was accepted. Otherwise c stays on the first
  // refused one, which the debug line reports.
  if (*c == 0) return TRUE;
  CTString head;
  head.Set(text, static_cast<int>(std::min<size_t>(std::wcslen(text), kStatementHeadLength)));
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteNotCarried, m_pclCnx, kUserErrorNotCarried,
                       head.pszGet(), codePage, OrEmpty(m_pclCnx->pszGetLogicalConnectionName()),
                       OrEmpty(m_pclCnx->pszGetDefaultDataBaseEx()), OrEmpty(m_pclCnx->pszGetDataBase()));
  wchar_t line[128];
  // Positions are reported from 1: if the third character is refused, c - text is 2 and the line
  // says position 3.
  std::swprintf(line, sizeof line / sizeof line[0], L"Character U+%04X at position %ld has no byte in code page %d.",
                static_cast<unsigned>(*c), static_cast<long>(c - text) + 1, codePage);
  m_pclError->AddDebugMessageNoFormat(line);
  return FALSE;
}

// The reset comes first, so even a refused text leaves no earlier result open. The splice walks
// the original text once, copying the stretch before each marker and then the parameter's literal,
// which needs the markers in ascending order. With "a=? and b=?" and markers at 2 and 10 of length
// 1, it adds "a=", the first literal, " and b=" and the second literal, ending at position 11, the
// whole length.
BOOL CGVStatementSQL::bExecuteDirect(const wchar_t* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags) {
  if (!bReset()) return FALSE;
  if (!_bCheckTextCarried(text)) return FALSE;
  if (parameters == nullptr) return _bExecuteDirect(text, parameters, flags);
  // A Latin-1 session's text is built wide and encoded once, whole, as the
  // server's latin1 (see _bExecuteDirect); the others in their code page.
  const int codePage = m_pclCnx->nGetConnectionCodePage();
  CTStringConcatAW builder(codePage == 1252 ? CTStringConcatAW::kWideMode : codePage, m_pclCnx->nGetHostCodePage());
  const size_t total = text != nullptr ? std::wcslen(text) : 0;
  uint64_t position = 0;
  // Position is the first character not yet copied. It never exceeds total, because each round
  // caps it there, and the clamp below relies on that to have a valid range.
  for (unsigned i = 0; i < parameters->nValues; ++i) {
    // Declared inside the loop because value may point to it: a file's content has to last until
    // its literal is added, and is destroyed before the next parameter is loaded.
    CAny loaded;
    const CAny* value = nullptr;
    uint64_t start = 0;
    uint64_t length = 0;
    if (!_bGetParameter(parameters, i, &loaded, &value, &start, &length)) return FALSE;
    // A marker outside the text or before the previous one is taken where
    // the text allows, so nothing is read outside it.
    start = std::clamp<uint64_t>(start, position, total);
    if (start > position) builder.Add(text + position, static_cast<long>(start - position));
    position = std::min<uint64_t>(start + length, total);
    if (!_bAddParameter(&builder, i, value)) return FALSE;
  }
  // Copies what follows the last marker, or the whole text when there are no parameters.
  if (position < total) builder.Add(text + position, static_cast<long>(total - position));
  return _bExecuteDirect(&builder, parameters, flags);
}

BOOL CGVStatementSQL::bExecuteDirect(const char* text, GV_WRITEPARSEFLAGS flags) {
  bReset();
  return _bExecuteDirect(text, nullptr, flags);
}

// Decided by code page alone; the text is not examined, so the caller has to know that it is pure
// ASCII.
bool CGVStatementSQL::bSendsAsciiAsItself() const {
  const int codePage = m_pclCnx->nGetConnectionCodePage();
  return codePage == 65001 || codePage == 1252;
}

BOOL CGVStatementSQL::_bGetParameter(const CTabValParser* parameters, unsigned int index, CAny* loaded,
                                     const CAny** value, uint64_t* start, uint64_t* length) {
  // The index is not checked here; the caller keeps it below nValues.
  const STTabValParserValue& entry = parameters->pValues[index];
  *start = entry.nPosition;
  *length = entry.nLength;
  if ((entry.nOptions & TABVALPARSER_FILE) == 0) {
    *value = entry.pValue;
    // An ordinary parameter's value is borrowed from the table, and loaded stays unused.
    return TRUE;
  }
  // The file name is read from a copy, so the parameter's own value stays as it was. A cast result
  // of 100 or more counts as failed, and the load is then tried with an empty name.
  CAny path(*entry.pValue);
  const wchar_t* name = nullptr;
  if (path.__nCastToString(&name, nullptr) >= 100 || name == nullptr) name = L"";
  const int binary = (entry.nOptions & TABVALPARSER_FILE_TEXT) != 0 ? 0 : 1;
  if (!CGVVariant::gbLoadFile(loaded, name, m_pclError, binary)) return FALSE;
  *value = loaded;
  return TRUE;
}

// The literal is first built on its own in the connection's code page, then appended in whatever
// form the target builder holds. If the conversion fails, nothing is appended. The index counts
// from 0, while the conversion is given the number from 1.
BOOL CGVStatementSQL::_bAddParameter(CTStringConcatAW* text, unsigned int index, const CAny* value) {
  CTStringConcatAW literal(m_pclCnx->nGetConnectionCodePage(), m_pclCnx->nGetHostCodePage());
  const BOOL formatted = m_pclCnx->bConvertParameterValueToString(m_pclError, &literal, value, index + 1);
  if (!formatted) return FALSE;
  // A 1252 connection takes this branch, since bExecuteDirect gives it a wide builder. When both
  // builders share a code page, the bytes are appended as they are, with their length and code
  // page, and no round trip through wide text is made.
  if (text->bWideMode() || text->m_nCodePage != literal.m_nCodePage) {
    const wchar_t* wide = literal.pszGetW();
    text->Add(wide, static_cast<long>(std::wcslen(wide)));
  } else {
    text->Add(literal.m_clAnsi.m_pszBuffer, static_cast<long>(literal.m_clAnsi.m_nLength),
              static_cast<unsigned>(literal.m_nCodePage));
  }
  return formatted;
}

// The builder's mode picks the overload. Both calls are virtual, so a derived class's versions are
// the ones that run.
BOOL CGVStatementSQL::_bExecuteDirect(CTStringConcatAW* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags) {
  if (text->bWideMode()) return _bExecuteDirect(text->pszGetW(), parameters, flags);
  return _bExecuteDirect(text->pszGetA(), parameters, flags);
}

BOOL CGVStatementSQL::_bExecuteDirect(const wchar_t* text, CTabValParser* parameters, GV_WRITEPARSEFLAGS flags) {
  const int codePage = m_pclCnx->nGetConnectionCodePage();
  if (codePage == CTStringConcatAW::kWideMode) return FALSE;
  // A null text is passed on as null, not as an empty statement, so the byte overload decides what
  // it means.
  if (text == nullptr) return _bExecuteDirect(static_cast<const char*>(nullptr), parameters, flags);
  if (codePage == 1252) {
    // The server's latin1, not the host's Windows-1252: the five bytes that
    // the code page leaves unassigned carry the C1 controls of their value
    // (_bCheckTextCarried let only such texts through).
    std::string latin1;
    // One byte is produced for each wide character, so this size is exact.
    latin1.reserve(std::wcslen(text));
    for (const wchar_t* c = text; *c != 0; ++c) {
      unsigned char byte = '?';
      STR_bIsServerLatin1(*c, byte);
      latin1.push_back(static_cast<char>(byte));
    }
    return _bExecuteDirect(latin1.c_str(), parameters, flags);
  }
  const size_t length = std::wcslen(text);
  // 2048 / 4 is 512, so at most 511 characters come this way: 511 * 4 is 2044 bytes, which leaves
  // room for the terminator.
  if (codePage == 65001 && length < kShortUtf8Text / kUtf8BytesPerCharacter) {
    // A short text is encoded into the stack: its longest UTF-8 form fits
    // there. A text of Unicode scalar values (the usual one, the empty one
    // too) in one pass; any other by the general conversion, and a text it
    // turned down takes the general path below and is turned down there.
    char shortText[kShortUtf8Text];
    const long encoded = WideScalarsToUtf8(text, length, shortText);
    // Zero is a valid answer, for the empty text; only a negative one means the text needs the
    // general conversion.
    if (encoded >= 0) {
      shortText[encoded] = 0;
      return _bExecuteDirect(shortText, parameters, flags);
    }
    // The length passed leaves out the terminator, so none is written, and one byte is held back
    // to add it afterwards. Zero means failure here.
    const int written = WideCharToMultiByte(65001, 0, text, static_cast<int>(length), shortText,
                                            static_cast<int>(sizeof shortText - 1), nullptr, nullptr);
    if (written > 0) {
      shortText[written] = 0;
      return _bExecuteDirect(shortText, parameters, flags);
    }
  }
  CTStringConcatAW bytes(codePage, codePage);
  bytes.Add(text, static_cast<long>(length));
  return _bExecuteDirect(bytes.pszGetA(), parameters, flags);
}

// A fetch also succeeds at the end of the rows, so m_bNoCurrentRow is what tells an empty result
// from a row to read. The value is taken before the closing reset, which ends the result on
// success and failure alike.
BOOL CGVStatementSQL::bGetRequestedValue(CAny* value, int column, const wchar_t* text) {
  BOOL result = bExecuteDirect(text, nullptr, 0);
  if (result) result = bFetch(0);
  if (result && !m_bNoCurrentRow) result = bGetValue(value, static_cast<unsigned>(column), 0);
  bReset();
  return result;
}

// The result is closed before the fields describing it are cleared. The row count becomes -1 here,
// whereas a new statement starts at 0. The variant and the statement number are kept.
BOOL CGVStatementSQL::bReset() {
  _bCloseParse();
  m_llRowCount = -1;
  m_llCurrentRow = -1;
  m_nColumnCount = 0;
  _FreeTabGVColumn();
  m_bNoCurrentRow = TRUE;
  m_llLongestValuesTotal = 0;
  return TRUE;
}

// The null pointer makes the next column request build the descriptions again, and makes a second
// call harmless.
void CGVStatementSQL::_FreeTabGVColumn() {
  delete[] m_pclTabColumn;
  m_pclTabColumn = nullptr;
}

// ---- Columns ----

BOOL CGVStatementSQL::bGetColumnNbr(int* count, unsigned int) {
  *count = m_nColumnCount;
  return TRUE;
}

// The range is checked before anything is built, so a statement without columns never asks for
// descriptions; with a count of 0, even column 0 is reported as above the range. The pointer
// returned is into the statement's own array and is valid until the next reset.
CGVColumnSQL* CGVStatementSQL::pclGetGVColumnSQL(int n) {
  if (n >= m_nColumnCount) {
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteColumnAbove, m_pclCnx,
                         kUserErrorColumnAbove, n, m_nColumnCount);
    return nullptr;
  }
  if (n < 0) {
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteColumnNegative, m_pclCnx,
                         kUserErrorColumnNegative, n);
    return nullptr;
  }
  if (m_pclTabColumn == nullptr && !_bInitTabGVColumn()) return nullptr;
  // Covers a build that reported success but left no array.
  if (m_pclTabColumn == nullptr) return nullptr;
  return &m_pclTabColumn[n];
}

// Number 3 reads index 2, and number 0 becomes -1 and is reported as negative. Larger numbers than
// INT_MAX are stopped before the cast, which could otherwise turn them negative and report the
// wrong error.
CGVColumnSQL* CGVStatementSQL::pclGetNumberedColumn(unsigned int number) {
  if (number > static_cast<unsigned>(INT_MAX)) {
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteColumnAbove, m_pclCnx,
                         kUserErrorColumnAbove, number, m_nColumnCount);
    return nullptr;
  }
  return pclGetGVColumnSQL(static_cast<int>(number) - 1);
}

// The text belongs to the column description, so a caller that needs it after a reset has to copy
// it, as bGetColumnName does.
const wchar_t* CGVStatementSQL::_pszGetColumnName(unsigned int n) {
  const CGVColumnSQL* column = pclGetGVColumnSQL(static_cast<int>(n));
  return column != nullptr ? column->m_csName.pszGet() : nullptr;
}

unsigned CGVStatementSQL::_eGetColumnType(unsigned int n) {
  const CGVColumnSQL* column = pclGetGVColumnSQL(static_cast<int>(n));
  return column != nullptr ? column->m_nNativeType : 0;
}

BOOL CGVStatementSQL::bGetColumnName(CAny* value, unsigned int n, unsigned int) {
  const wchar_t* name = _pszGetColumnName(n);
  if (name == nullptr) return FALSE;
  SetWideText(value, KSTYPE_PSTRW, name, std::wcslen(name));
  return TRUE;
}

BOOL CGVStatementSQL::bGetColumnList(CAny* value, unsigned int) {
  if (m_nColumnCount < 1) return TRUE;
  CXYStringConcat<wchar_t> list(256);
  for (int i = 0; i < m_nColumnCount; ++i) {
    const wchar_t* name = _pszGetColumnName(static_cast<unsigned>(i));
    if (name == nullptr) return FALSE;
    if (i > 0) list.Add(L"\r\n", 2);
    list.Add(name, static_cast<long>(std::wcslen(name)));
    // The value is set again after each name, so if a later name fails it holds those gathered so
    // far. For columns id and name it is first "id", then "id", CR LF, "name", 8 characters.
    SetWideText(value, KSTYPE_DSTRW, list.m_pszBuffer, list.m_nLength);
  }
  return TRUE;
}

// ---- Rows and values ----

BOOL CGVStatementSQL::bGetValue(CAny* value, unsigned int column, unsigned int options) {
  return _bGetValueAs(value, KSTYPE_DSTRW, column, options);
}

BOOL CGVStatementSQL::bGetBLOBValue(CAny* value, unsigned int column, unsigned int options) {
  return _bGetValueAs(value, KSTYPE_BIN, column, options);
}

// The variant is shared, so its target type is set before every read; the type left by an earlier
// call cannot be relied on. The virtual bGetValue then fills it, and bTakeValue passes the result
// to the host value.
BOOL CGVStatementSQL::_bGetValueAs(CAny* value, unsigned short type, unsigned int column, unsigned int options) {
  CGVConvertVariant* variant = _pclGetVariant();
  if (variant == nullptr) return FALSE;
  variant->InitTypeVariantAny(type, 0);
  if (!bGetValue(variant, column, options)) return FALSE;
  return variant->bTakeValue(value);
}

BOOL CGVStatementSQL::bGetRow(CXYStringConcat<wchar_t>* text, const wchar_t* separator, int maxColumns,
                              unsigned int options) {
  // Checked before the text is touched, so without a current row the caller's buffer keeps its old
  // content.
  if (m_bNoCurrentRow) {
    m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteNoCurrentRow, m_pclCnx,
                         kUserErrorNoCurrentRecord, L"");
    return FALSE;
  }
  text->m_nLength = 0;
  int n = m_nColumnCount;
  // Of 5 columns, a maximum of 2 gives 2, while 9 or 0 gives all 5.
  if (maxColumns > 0) n = std::min(maxColumns, m_nColumnCount);
  CGVConvertVariant* variant = _pclGetVariant();
  if (variant == nullptr) return FALSE;
  variant->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  if (n == 0) return TRUE;
  const size_t separatorLength = separator != nullptr ? std::wcslen(separator) : 0;
  CAny cell;
  BOOL result = bGetValue(variant, 0, options);
  // Each round starts with column i already in the variant and reads the next one at its end, so a
  // failed read stops the loop before its value is used.
  for (int i = 0; result; ++i) {
    // A NULL adds no text but keeps its separator, so the values a, NULL, c with ";" give "a;;c"
    // and columns keep their places.
    if (!variant->bIsNull() && variant->bGetValue(&cell) && !cell.bIsNull()) {
      CXYString<wchar_t> piece;
      if (cell.__nFillString(&piece, nullptr) < 100 && piece.nGetLongueur() > 0) {
        const size_t length = static_cast<size_t>(piece.nGetLongueur());
        // The row is a C string: a value holding a NUL would end it early.
        if (std::wmemchr(piece.pszGet(), 0, length) != nullptr) {
          _AddNulInRow(i);
          return FALSE;
        }
        text->Add(piece.pszGet(), static_cast<long>(length));
      }
    }
    // Leaving before the separator is added keeps one from trailing after the last column.
    if (i + 1 >= n) break;
    if (separatorLength > 0) text->Add(separator, static_cast<long>(separatorLength));
    result = bGetValue(variant, static_cast<unsigned>(i + 1), options);
  }
  // When a later read fails, the text still holds the earlier columns, so callers must check the
  // result before using it.
  return result;
}

void CGVStatementSQL::_AddNulInRow(int column) {
  m_pclError->AddError(GV_ERRORTYPE_GENERAL, kDebugClassStatement, kSiteNulInRow, m_pclCnx, kUserErrorBadValue);
  wchar_t line[160];
  std::swprintf(line, sizeof line / sizeof line[0],
                L"Column %d holds a NUL character, which the row's text cannot carry: read the value itself.",
                column + 1);
  m_pclError->AddDebugMessageNoFormat(line);
}

// The row is gathered in a local builder, so the value is written once, with the finished text or
// with an empty one.
BOOL CGVStatementSQL::bGetRow(CAny* value, const wchar_t* separator, int maxColumns, unsigned int options) {
  CXYStringConcat<wchar_t> text(1024);
  const BOOL result = bGetRow(&text, separator, maxColumns, options);
  // A refused row leaves the value empty, never the part read before the
  // refusal.
  const size_t length = result ? text.m_nLength : 0;
  SetWideText(value, KSTYPE_PSTRW, length > 0 ? text.m_pszBuffer : L"", length);
  return result;
}

// ---- Errors ----

BOOL CGVStatementSQL::bGetStmtLastError(IGVError** error) {
  *error = m_pclError;
  // The pointer is lent without a new reference, so it must not outlive the statement unless the
  // caller adds one.
  return TRUE;
}

void CGVStatementSQL::ResetLastError() {
  if (m_pclError != nullptr) m_pclError->Reset();
}

BOOL CGVStatementSQL::_bInitLastError(unsigned int classNumber, unsigned int site) {
  return m_pclCnx->bInitError(m_pclError, classNumber, site);
}

// The server's error is fetched first, so the debug texts that follow are added to that error.
void CGVStatementSQL::_InitExecuteError(unsigned int classNumber, unsigned int site, const wchar_t* text, long length,
                                        unsigned int) {
  _bInitLastError(classNumber, site);
  _DumpQueryInError(text, length);
}

// A negative length means the text is null-terminated and gets measured; a longer text than the
// limit is cut, so 7000 characters become 5000.
void CGVStatementSQL::_DumpQueryInError(const wchar_t* text, long length) {
  if (text == nullptr) text = L"";
  if (length < 0) length = static_cast<long>(std::wcslen(text));
  CXYStringConcat<wchar_t> query(256);
  query.Add(text, std::min(length, kQueryDumpLimit));
  m_pclError->AddDebugMessage(kMessageConnectionNames, OrEmpty(m_pclCnx->pszGetDataBaseForErrors()),
                              OrEmpty(m_pclCnx->pszGetDefaultDataBaseForErrors()),
                              OrEmpty(m_pclCnx->pszGetUserNameForErrors()));
  // The builder's buffer is used only once it holds something; an empty query is passed as an
  // empty literal.
  m_pclError->AddDebugMessageNoFormat(query.m_nLength > 0 ? query.m_pszBuffer : L"");
}

// The limit counts bytes here, before widening, so text with multi-byte characters can be cut to
// fewer than 5000 characters. The wide overload then applies the same limit again.
void CGVStatementSQL::_DumpQueryInError(const char* text, long length) {
  if (text == nullptr) text = "";
  if (length < 0) length = static_cast<long>(std::strlen(text));
  CTStringConcatAW wide(CTStringConcatAW::kWideMode, m_pclCnx->nGetHostCodePage());
  wide.Add(text, std::min(length, kQueryDumpLimit), CTStringConcatAW::kDefaultCodePage);
  _DumpQueryInError(&wide);
}

void CGVStatementSQL::_DumpQueryInError(CTStringConcatAW* text) {
  const wchar_t* wide = text->pszGetW();
  _DumpQueryInError(wide, static_cast<long>(std::wcslen(wide)));
}

// ---- The conversion variant ----

CGVConvertVariant* CGVStatementSQL::_pclGetVariant() {
  if (m_pclVariant != nullptr) return m_pclVariant;
  // With no driver the answer is null and no error is added, unlike a failed allocation, which is
  // recorded as out of memory.
  if (s_pclDriver == nullptr) return nullptr;
  m_pclVariant = s_pclDriver->pclAllocVariant(m_pclError, m_pclCnx);
  if (m_pclVariant == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  // This is the statement's own reference, given back in the destructor; bReset does not release
  // it.
  m_pclVariant->AddRef();
  return m_pclVariant;
}
