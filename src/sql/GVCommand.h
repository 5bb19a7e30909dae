// One SQL command being built for one connection.
//
// Its users append SQL text and parameters piece by piece (the statements'
// SELECT, INSERT, UPDATE, DELETE and COUNT, the WHERE conditions of the
// condition trees), or have it rewrite a query the host's SQL engine parsed.
// The command keeps two texts: the original text, in which a parameter is
// only a position, and the formatted text, built on request with every
// parameter written in as a literal of the connection and the row limit as
// a LIMIT clause. The formatted text is what goes to the server.
//
// A formatted text is either complete or absent: a build that fails leaves
// it empty (not built), so a later request builds it again and never hands
// out a partial text.
//
// Ownership: counted by CInterf. The command holds one internal reference
// on its error object, its connection, each parameter and definition and
// its parse information.
//
// Concurrency: one thread at a time, under the process-wide lock of the
// caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/Interf.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/Tableau.h"
#include "runtime/WinTypes.h"
#include "sql/GVDefine.h"
#include "sql/GVParameter.h"

class CAny;
class CColumnNullValueExcluded;
class CGVColumn;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVError;
class CGVRecord;
class CSQLParserInfo;
class CTabValParser;
class CTString;
class IExpOpExpression;
class IGVDataSourceDescription;
class IGVItemDescription;
class IInfoFrom;
class IInfoRubrique;
class ISQLParserInformation;
struct CGVSqlElt;

// The kind of statement a command holds.
enum eGVQUERYTYPE : int {
  GV_QUERYTYPE_NONE = 0,
  GV_QUERYTYPE_SELECT = 1,
  GV_QUERYTYPE_UPDATE = 2,
  GV_QUERYTYPE_INSERT = 3,
  GV_QUERYTYPE_DELETE = 4,
  GV_QUERYTYPE_DELETEALL = 5,
  GV_QUERYTYPE_CREATE = 6,
  GV_QUERYTYPE_UNKNOWN = 8,
  GV_QUERYTYPE_DROPTABLE = 9,
  GV_QUERYTYPE_SET = 10,
};

// The host's query type, as its parse information reports it.
enum eTYPEREQUETE : int {
  TYPEREQUETE_NONE = 0,
  TYPEREQUETE_SELECT = 1,
  TYPEREQUETE_SELECT2 = 2,
  TYPEREQUETE_UPDATE = 3,
  TYPEREQUETE_INSERT = 4,
  TYPEREQUETE_DELETE = 5,
  TYPEREQUETE_CREATE = 6,
  TYPEREQUETE_DROPTABLE = 7,
};

// The command's kind of a host query type: both SELECT kinds are SELECT,
// UPDATE, INSERT and DELETE are themselves, any other type (none, CREATE,
// DROP TABLE, an unknown one) is GV_QUERYTYPE_UNKNOWN.
eGVQUERYTYPE eConvertTypeQuery(int type);

// Which parameter kinds the caller wants converted to text. Every parameter
// is written as a literal whatever the mask; it only travels along.
enum ePARAMTYPECONV : int {
  GV_PARAMCONV_NONE = 0,
  GV_PARAMCONV_INTEGER = 1,
  GV_PARAMCONV_REAL = 2,
  GV_PARAMCONV_TEXT = 4,
  GV_PARAMCONV_DATE = 8,
  GV_PARAMCONV_BINARY = 16,
  GV_PARAMCONV_BOOLEAN = 32,
  GV_PARAMCONV_CURRENCY = 64,
  GV_PARAMCONV_ALL = -1,
};

// How bAdd takes the other command's parameters: copies, or the same
// objects (whose offsets then change).
enum eADDMMODE : int {
  GV_ADDMODE_SHARE = 0,
  GV_ADDMODE_COPY = 1,
};

class CGVCommand : public CInterf {
 public:
  // One internal reference on each (either may be null).
  CGVCommand(CGVError* error, CGVConnectionDescription* connection);
  ~CGVCommand() override;

  // ---- Overridable operations, in slot order ----
  virtual BOOL bNeedToReplaceStar() { return TRUE; }
  virtual BOOL bIsEmpty() { return m_clSQL.nGetLength() == 0; }
  virtual int nGetParameterNbr() { return m_tabParameters.nGetNbElement(); }
  // Releases the definitions, empties both texts, releases the parameters
  // unless `keepParameters`, and resets the row limit and start offset. The
  // query kind, the uncorrected flag, the parse information, the NULL
  // selection and the dump stay.
  virtual void ResetCommand(int keepParameters);
  // Back to what a command just made on the same error object and
  // connection holds, its texts' buffers kept for the next text: every
  // member below is reset to its initial value (a member added there is
  // added here too).
  void ResetAsNew();
  // A number no command of the process had before it, taken when it is made
  // and when it is made as new: tells a command built anew from the one it
  // replaced even where it took the same address.
  uint64_t nGetSerial() const { return m_nSerial; }
  // Appends the parse object's text with its constants as parameters.
  virtual BOOL bComplete(ISQLParserInformation* info);
  // Appends the other command's text, parameters and definitions.
  virtual BOOL bAdd(CGVCommand* other, eADDMMODE mode);
  // A new parameter at the end of the original text.
  virtual BOOL bAddParameter(CGVConvertVariant* value, eOPEXPRESSION op, unsigned int kind, CGVColumn* column,
                             const wchar_t* name, wchar_t likeEscape, CGVParameter::eGVPARAMETERINOUT direction);
  virtual BOOL bAddSelectColumns(CGVRecord* record, int byName);
  virtual BOOL bAddSelectColumn(CGVColumn* column, int byName);
  // Writes the table-qualified name of a date or time item converted to the
  // text the host compares (the connection's conversion expression).
  virtual BOOL _bFormatAndConvertItemInClause(CTString* out, const wchar_t* table, const wchar_t* item,
                                              IGVItemDescription* description);
  // 2 when an item of this type must be converted to text at this place
  // of a clause (`kind`, an eSQLELT) under the operator `op`; else 0.
  virtual int eGetFormatExpressionColonne(int kind, int itemType, int op, IExpOpExpression* expression);
  // Writes one parameter as a literal into the formatted text; `position`
  // (the parameter's offset in the original text) may move forward.
  virtual BOOL _bAddParameterFormated(CGVParameter* parameter, ePARAMTYPECONV mask, unsigned long* position);
  virtual BOOL _bAddParameterFormated(CGVParameter* parameter, int databaseType, int hostSideType,
                                      ePARAMTYPECONV mask, unsigned long* position);
  virtual BOOL _bAddParameterFormatedLike(CGVParameter* parameter, int databaseType, int hostSideType,
                                          ePARAMTYPECONV mask, unsigned long* position);
  virtual void vAddEscapeLike(int) {}
  virtual BOOL vbAddEscapedLikeValue(CGVParameter* parameter, const CAny* value, int databaseType, int itemType,
                                     unsigned long* position);
  virtual void vAddEscapeLikeIfNeeded(CGVParameter* parameter, std::wstring_view literal, unsigned long* position);
  virtual BOOL _bBuildFormatedSQL(ePARAMTYPECONV mask);
  // The host's clause formatting hooks: what the server's dialect changes
  // in a parsed query's names, operators, arguments and constants.
  virtual void _FormatItemNameInWHEREClause(CTString* out, IGVItemDescription* description, const wchar_t* table,
                                            const wchar_t* item, int op);
  virtual void _FormatRubriqueAlias(CSQLParserInfo* info, IInfoRubrique* item, CTString* out, BOOL withTable,
                                    int kind);
  virtual BOOL _vbFormatExpressionOperatorEntreOperande(IExpOpExpression*, unsigned long*) { return TRUE; }
  virtual BOOL _vbSkipOperande(IExpOpExpression*, int) { return FALSE; }
  virtual void _vConvertirFonction(IExpOpExpression*) {}
  // Text around a function's argument; none on this server.
  virtual void _FormatExpressionArgument(IExpOpExpression*, IExpOpExpression*, int, BOOL) {}
  virtual BOOL _FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent, IGVItemDescription* description,
                                        int itemType, CGVConvertVariant* value);
  virtual void _FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                         IGVItemDescription* description, const wchar_t* table,
                                         const wchar_t* item);
  // A replacement for a function's name; none on this server.
  virtual BOOL _FormatExpressionOperator(IExpOpExpression*, CTString*) { return FALSE; }
  // "{" and "}", the marks around a variable name in a query text.
  virtual void _GetMotifVariableDebut(wchar_t* buffer, unsigned int size);
  virtual void _GetMotifVariableFin(wchar_t* buffer, unsigned int size);
  virtual void _FormatTableClauseFROM(CTString* out, CSQLParserInfo* info, IInfoFrom* from,
                                      IGVDataSourceDescription* description);
  virtual void _FormatTableAliasClauseFROM(CTString* out, IInfoFrom* from);
  // Whether a constant of the host's text becomes a parameter.
  virtual BOOL _bShouldAddParameter(int kind);

  // ---- Text ----
  // n characters (-1: up to the terminator); also to the formatted text
  // when the command is uncorrected and that text is built. Always 1.
  BOOL bComplete(const wchar_t* text, unsigned long n = static_cast<unsigned long>(-1));
  BOOL bCompleteWithNumber(int value);
  BOOL bSetInternalQuery(const wchar_t* text, unsigned long n = static_cast<unsigned long>(-1));
  void _CompleteFormatedSQL(const wchar_t* text, long n);
  void Insert(unsigned long position, const wchar_t* text);
  void Replace(unsigned long position, unsigned long n, const wchar_t* text);
  void _OffsetParameter(unsigned long position, unsigned long shift);
  void Tronque(unsigned long length);
  // Cuts the original text at the length and releases the parameters from
  // index `parameterCount` on (a parameter that ends the kept text stays).
  void CutBack(unsigned long length, int parameterCount);
  void ResetFormatedSQL();
  // The values of the parameters changed, nothing else: the formatted text
  // is built again on request. A command of one parameter whose literal is
  // an integer then has the new literal written in place of the old one
  // (the text around it is what a new build writes); any other is built
  // anew.
  void ParameterValuesChanged();
  const wchar_t* pszGetOriginalSQL() { return m_clSQL.pszGetW(); }
  unsigned long nGetOriginalLength() const { return m_clSQL.nGetLength(); }
  const char* pszGetOriginalSQLA();
  // The formatted text, built when absent; null when it cannot be built.
  CTStringConcatAW* pclGetFormatedSQL(ePARAMTYPECONV mask);
  const wchar_t* pszGetFormatedSQL(ePARAMTYPECONV mask) { return pszGetFormatedSQLW(mask); }
  // The same text; a command without parameters whose build would copy
  // its original text unchanged hands that out, building nothing.
  const wchar_t* pszGetFormatedSQLW(ePARAMTYPECONV mask);
  const char* pszGetFormatedSQLA(ePARAMTYPECONV mask);
  // After ParameterValuesChanged, on a command whose kept literal can take
  // the parameter's new integer and whose text around it is ASCII: the
  // formatted text with the new literal, one byte a character, the text a
  // session whose code page writes ASCII as itself is sent. The wide
  // formatted text is left to be written on request. Null otherwise (the
  // text then comes from pszGetFormatedSQLW).
  const char* pszGetRewrittenSQLAscii();
  BOOL bAddReturning(const wchar_t* columns);
  BOOL bAddRecordLock();
  BOOL bFormatEndOfQuery();
  const wchar_t* pszGetCommandDump();

  // ---- NULL selection of the condition written into the text ----
  // The column's flag; true when the command has no record of it.
  BOOL bColumnValuesNullSelected(const CGVColumn* column) const;
  // Appends the entries of the set (created on first need); a null set
  // empties the command's. 0 when the set cannot be created.
  BOOL bCopyColumnValuesNullSelected(const CColumnNullValueExcluded* set);
  // Combines the set into the command's with the operator (1 OR, 2 AND;
  // CColumnNullValueExcluded's rules), the command's made empty first when
  // a set is given and it has none; nothing to do without either. 0 when
  // the command's set cannot be made.
  BOOL bCombineColumnValuesNullSelected(int op, const CColumnNullValueExcluded* set);
  // The command's empty set made when it has none; 0, with user error 12
  // on the command's error object, when it cannot be.
  BOOL _bInitColumnNullValueExcluded();

  // ---- Select list and definitions ----
  BOOL _bAddColumnInSelect(const wchar_t* name);
  BOOL bAddSelectAdditionnalColumn(const wchar_t* name, CGVConvertVariant* value);
  BOOL bAddSelectAdditionnalColumn(const wchar_t* name, unsigned short hostType);
  BOOL bAddSelectAdditionalColumnInQueryFormat(const wchar_t* name, CGVConvertVariant* value);
  BOOL AddDefine(CGVColumn* column);
  BOOL AddDefine(const wchar_t* name, CGVConvertVariant* value);
  int nGetDefineNbr() const { return m_tabDefines.nGetNbElement(); }
  CGVDefine* pclGetDefineNoRef(int n) const { return m_tabDefines.tGetAt(n); }
  const wchar_t* pszGetAdditionalSelect() { return m_clAdditionalSelect.pszGetW(); }

  // ---- Parameters ----
  BOOL bAddParameter(CGVParameter* parameter);
  BOOL bAddParameter(const CAny* value, eOPEXPRESSION op, unsigned int kind, CGVColumn* column, wchar_t likeEscape,
                     CGVParameter::eGVPARAMETERINOUT direction);
  BOOL bAddParameterReturn(CGVConvertVariant* value);
  CGVConvertVariant* _vpclAllocVariant();
  CGVParameter* pclGetParameterNoRef(unsigned int n) const { return m_tabParameters.tGetAt(static_cast<int>(n)); }
  CGVParameter* pclGetParameterByNameNoRef(const wchar_t* name) const;
  int nGetUserParamIndice(const CGVParameter* parameter) const;
  BOOL bUpdateParametersValues();

  // ---- Query kind ----
  void SetQueryType(eTYPEREQUETE type);
  eGVQUERYTYPE eGetQueryType() const { return m_eQueryType; }
  void SetQueryTypeDirect(eGVQUERYTYPE type) { m_eQueryType = type; }
  void _SetSQLParserInfo(CSQLParserInfo* info);
  CSQLParserInfo* pclGetSQLParserInfoNoRef() const { return m_pclParserInfo; }
  void SetUncorrected(int uncorrected) { m_bUncorrected = uncorrected; }
  int bIsUncorrected() const { return m_bUncorrected; }

  // ---- What the statement sets ----
  // Which columns the select list defines (CGVColumn::bMustDefine).
  void SetBindDefineFlags(unsigned int flags) { m_nBindDefineFlags = flags; }
  unsigned int nGetBindDefineFlags() const { return m_nBindDefineFlags; }
  // The rows of the result come in the reverse of the browse order.
  void SetInverted(int inverted) { m_bInverted = inverted; }
  int bIsInverted() const { return m_bInverted; }
  CColumnNullValueExcluded* pclGetNullSelectionNoRef() const { return m_pclNullSelection; }

  // ---- Row window ----
  void SetRowLimit(int64_t limit) { m_llRowLimit = limit; }
  int64_t llGetRowLimit() const { return m_llRowLimit; }
  void SetStartOffset(int64_t offset) { m_llStartOffset = offset; }
  int64_t llGetStartOffset() const { return m_llStartOffset; }

  CGVError* pclGetErrorNoRef() const { return m_pclError; }
  CGVConnectionDescription* pclGetCnxNoRef() const { return m_pclCnx; }

  // ---- A query parsed by the host (GVCommandClauses.cpp) ----
  // Rewrites the parsed query into the original text: server names,
  // constants as parameters, a filter command merged into WHERE (null or
  // empty: none), the ORDER BY dropped when `bOrderBy` is 0. `mode` is the
  // data access's query mode: 1 or bit 0x4 keep the host's text (only the
  // host's clause table and the ORDER BY are handled). 1 on success; on
  // failure the text written so far stays.
  BOOL bFormatCondition(CSQLParserInfo* info, CGVCommand* filter, int bOrderBy, int mode);
  // Writes one clause's expression tree (`kind`, an eSQLELT), merging a
  // filter command for WHERE; *position is the next character of `text`.
  BOOL bAddTreeExpression(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* text,
                          IExpOpExpression* parent, IExpOpExpression* tree, int kind, unsigned long* position,
                          CGVCommand* filter);
  BOOL bFormatSubExpression(CSQLParserInfo* info, const wchar_t* text, IExpOpExpression* parent,
                            IExpOpExpression* tree, int kind);
  // Writes a filter condition the host parsed (its own text and tree).
  BOOL bAddFilterExpression(CSQLParserInfo* info);
  // Appends the query's ORDER BY entries from its keyword on, with their
  // directions kept (`bKeep`) or reversed; entries by their own text with
  // `bOwnText`. Stops after a unique item that cannot be NULL.
  BOOL bFormatORDERBY(int bOwnText, int bKeep);
  BOOL bFormatExpressionColonneCalculee(CSQLParserInfo* info, const wchar_t* outputName, int kind);
  BOOL bFormatExpressionColonneCalculee(CSQLParserInfo* info, IInfoRubrique* item, IExpOpExpression* parent,
                                        int kind, CTString* text, unsigned long offset);
  static BOOL s_bFormatExpressionColonneCalculee(CTString* text, CSQLParserInfo* info, const wchar_t* outputName,
                                                 int kind, CGVError* error, CGVConnectionDescription* connection);
  // An item reference of a clause: formatted table and item names, or the
  // connection's text conversion of a date or time item where needed.
  void FormatExpressionItemName(CTString* out, int kind, int op, IExpOpExpression* expression,
                                IGVItemDescription* description, const wchar_t* table, const wchar_t* item);
  // Adapts a constant to the item it is compared with (partial dates
  // completed, the server's type); 1 unless the value cannot be read.
  BOOL FormatExpressionLiteral(int kind, int op, IExpOpExpression* parent, IGVItemDescription* description,
                               int itemType, CGVConvertVariant* value);

  // ---- Static helpers ----
  static int KSType2eParamType(unsigned short hostType);
  static BOOL s_bSeparateur(wchar_t c);
  static long s_nGetPosSuiteRequete(const wchar_t* text, const wchar_t* word);
  static BOOL s_bSuiteRequeteCommencePar(const wchar_t* text, const wchar_t* word) {
    return s_nGetPosSuiteRequete(text, word) != -1;
  }
  static BOOL s_bSuiteRequeteCommenceParMot(const wchar_t* text, const wchar_t* word);
  static BOOL s_bGetItemNameAndPos(CTString* name, unsigned long* start, unsigned long* end, const wchar_t* text,
                                   unsigned long position);
  // Where `keyword` (one or more words, any case, any white space or
  // comments between them) starts at the top level of `text`: outside
  // literals, quoted identifiers, comments and parentheses, and not inside
  // a longer word. The last such start at or before `start` (-1: the whole
  // text) and after position 0; -1 when none.
  static long s_nGetClauseStart(CGVConnectionDescription* connection, const wchar_t* text, const wchar_t* keyword,
                                long start);
  // Whether a SELECT text already limits its rows (a top-level LIMIT, or
  // TOP right after SELECT).
  static BOOL s_bQueryResultsetLimited(CGVConnectionDescription* connection, const wchar_t* text);
  // Whether the last top-level words of the text are those of `suffix`
  // (any case and spacing; trailing ";", white space and comments ignored).
  static BOOL s_bRequeteTerminePar(const wchar_t* text, const wchar_t* suffix);
  static BOOL s_bIsQuerySet(const wchar_t* text);

 private:
  void _AddSpaceBetween(wchar_t next);
  // plain: the formatted text is a SELECT without TOP or LIMIT anywhere
  // (PlainSelect); false sends it to the scanner.
  void _RemplaceTopParLimit(bool plain);
  BOOL _bRefreshUserParameter(CGVParameter* parameter, IGVQueryParametersValue* values);
  // `record`: the value is a record's (bConvertRecordValueToString).
  BOOL _bAppendLiteral(const CAny* value, int databaseType, int hostSideType, bool record = false);
  // Notes where the one parameter's literal lies in the formatted text just
  // built, when ParameterValuesChanged can write another in its place.
  void _KeepLiteralPlace(unsigned long start, unsigned long end);
  void _KeepLiteralPlaceAscii();
  // The formatted text with the parameter's new literal in place of the old
  // one: 1 written, 0 to be built anew, -1 the literal cannot be written.
  int _nRewriteLiteral(ePARAMTYPECONV mask);
  // Whether the kept literal's place still fits the command (the same one
  // parameter, source text, row window and formatted text); the parameter.
  CGVParameter* _pclKeptLiteralParameter() const;
  // Writes the literal of a parameter holding an integer that its column
  // takes as it is, without the connection's general conversion (the same
  // text); 0 and nothing written for any other parameter.
  BOOL _bAddIntegerLiteral(const CGVParameter* parameter);
  // The integer such a parameter holds; 0 for any other parameter.
  BOOL _bGetIntegerLiteralValue(const CGVParameter* parameter, int64_t* whole) const;
  void _SyncCodePage();
  // Whether the formatted text, not built yet, would be the original text
  // as it stands (no parameter, no row limit or TOP to rewrite).
  bool _bFormatedIsOriginal();
  void _ReportNoMemory();
  // Holds the new definition with a reference; 0 (reported) when it is
  // null or cannot be added.
  BOOL _bAppendDefine(CGVDefine* define);

  // ---- Clause formatting (GVCommandClauses.cpp) ----
  BOOL _bAddClause(const CTabValParser* table, const wchar_t* text, ISQLParserInformation* info, BOOL bWhere);
  void _CopyText(const wchar_t* text, unsigned long* position, unsigned long upTo);
  BOOL _bFormatElement(CSQLParserInfo* info, const wchar_t* text, unsigned long* position, const CGVSqlElt& element,
                       CGVCommand* filter, int bOrderBy);
  BOOL _bExpressionToSQL(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* text, IExpOpExpression* parent,
                         IExpOpExpression* expression, int kind, unsigned long* position,
                         IGVItemDescription** description, int itemType, int index);
  BOOL _bDoExpressionArgument(const wchar_t* text, IExpOpExpression* parent, IExpOpExpression* expression,
                              unsigned long* position, BOOL before);
  BOOL _bDoExpressionLiteral(CSQLParserInfo* info, const wchar_t* text, IExpOpExpression* parent,
                             IExpOpExpression* expression, int kind, unsigned long* position,
                             IGVItemDescription* description, int itemType);
  BOOL _bDoExpressionColonne(CSQLParserInfo* info, CSQLParserInfo* info2, const wchar_t* text,
                             IExpOpExpression* parent, IExpOpExpression* expression, int kind,
                             unsigned long* position, IGVItemDescription** description);
  BOOL _bFormatExpressionItemName(CSQLParserInfo* info, CSQLParserInfo* info2, IExpOpExpression* parent,
                                  IExpOpExpression* expression, int kind, CTString* name,
                                  IGVItemDescription** description, unsigned long outputLength);
  BOOL _bExpressionDateEmpty(const wchar_t* text, IExpOpExpression* expression, IGVItemDescription* description,
                             unsigned long* position, unsigned long start, unsigned long startLength,
                             int startParameters);
  int _eTypeParameter(int kind, IExpOpExpression* parent, int index, int itemType, IGVItemDescription** description);
  void _TypeRetour(int kind, IGVItemDescription** description);
  BOOL _bFormatExpressionColonneCalculee(CSQLParserInfo* info, IInfoRubrique* item, IExpOpExpression* parent,
                                         int kind);
  BOOL _bFormatSELECTList(CSQLParserInfo* info, const wchar_t* text, unsigned long* position);
  void _bFormatAlias(unsigned long* position, const wchar_t* text);
  BOOL _bAddFromClause(CSQLParserInfo* info, const wchar_t* text, unsigned long* position, unsigned long start);
  BOOL _bAddJoinClause(CSQLParserInfo* info, const wchar_t* text, unsigned long* position, unsigned long start);
  BOOL _bFormatGROUPBY(CSQLParserInfo* info, const wchar_t* text, unsigned long* position);
  BOOL _bFormatORDERBY(CSQLParserInfo* info, const wchar_t* text, unsigned long* position, int bWriteClause,
                       int bKeep, int bOwnText, int bStopAtUnique, int* bUniqueFound);
  BOOL _bAddItemInORDERBY(CSQLParserInfo* info, int index, int bOwnText, int* bUnique);
  BOOL _bFormatINSERTUPDATEList(CSQLParserInfo* info, const wchar_t* text, unsigned long* position);
  void _bGetClausePos(unsigned long* start, unsigned long* stop, CSQLParserInfo* info, int kind);
  unsigned long _nGetClauseStart(CSQLParserInfo* info, int kind);
  unsigned long _nGetClauseStop(CSQLParserInfo* info, int kind);
  // The qualifier a table or alias is written with: a real FROM alias stays;
  // a table that the FROM clause names under a real alias takes that alias;
  // otherwise the table's database name.
  CTString _GetQualifier(CSQLParserInfo* info, const wchar_t* tableOrAlias);

  CGVError* m_pclError = nullptr;
  CGVConnectionDescription* m_pclCnx = nullptr;
  uint64_t m_nSerial;
  int m_bUncorrected = 0;
  eGVQUERYTYPE m_eQueryType = GV_QUERYTYPE_NONE;
  CSQLParserInfo* m_pclParserInfo = nullptr;
  CTStringConcatAW m_clSQL;
  CGVRefArray<CGVParameter> m_tabParameters{50, 30};
  int m_bAddParameters = 1;
  int m_nFormatOptions = 0;
  CTStringConcatAW m_clAdditionalSelect;
  unsigned int m_nBindDefineFlags = 3;
  CGVRefArray<CGVDefine> m_tabDefines{50, 30};
  int64_t m_llRowLimit = -1;
  int64_t m_llStartOffset = -1;
  CTStringConcatAW m_clFormated;
  // Where the literal of the one parameter lies in the formatted text, with
  // what the text around it was built from (ParameterValuesChanged). No
  // member leaves its initial value before `kept` is set: a place not kept
  // needs no reset (ResetFormatedSQL).
  struct SLiteralPlace {
    bool kept = false;
    bool valuesChanged = false;
    bool like = false;  // a LIKE parameter's literal, else an integer's
    unsigned long start = 0;
    unsigned long end = 0;
    const CGVParameter* parameter = nullptr;
    unsigned long position = 0;
    unsigned long sourceLength = 0;
    int64_t rowLimit = -1;
    int64_t startOffset = -1;
    std::wstring tail;  // the formatted text after the literal
    // When every character of the formatted text around the literal is
    // ASCII (asciiKept): the text after the literal, one byte a character,
    // and the last text written, which starts with the text before it.
    // Looked at on the first rewrite in bytes (asciiChecked).
    bool asciiChecked = false;
    bool asciiKept = false;
    std::string asciiTail;
    std::string asciiText;
  };
  SLiteralPlace m_stLiteral;
  CTStringConcatAW m_clDump;
  IInfoRubrique* m_piComputedColumn = nullptr;
  CColumnNullValueExcluded* m_pclNullSelection = nullptr;
  int m_bInverted = 0;
};
