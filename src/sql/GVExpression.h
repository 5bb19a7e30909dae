// A condition tree: the WHERE condition of a key search, a filter or a
// browse continuation.
//
// Leaves compare one column with one value; inner nodes join conditions
// with AND, OR and NOT. A tree writes itself into a command as SQL text with
// parameters, folding away what is always true or always false and adding
// parentheses only where precedence needs them. Writing changes operators
// in place (folding, simplifications), so a tree is rebuilt or cloned
// before it is written again with other values.
//
// Ownership: counted by CInterf. A node holds one internal reference on its
// operands, its column, its value and its error object, and owns its
// NULL-selection record.
#pragma once

#include <string>

#include "driver/Interf.h"
#include "runtime/WinTypes.h"

class CAny;
class CColumnNullValueExcluded;
class CGVColumn;
class CGVCommand;
class CGVConnectionDescription;
class CGVConvertVariant;
class CGVError;
class CGVRecherche;
class CGVRecord;
class CSQLParserInfo;
class ISQLParserInformation;

enum eGVOperator : int {
  GV_OP_NONE = 0,
  GV_OP_OR = 1,
  GV_OP_AND = 2,
  GV_OP_NOT = 3,
  GV_OP_EQ = 4,
  GV_OP_GT = 5,
  GV_OP_LT = 6,
  GV_OP_GE = 7,
  GV_OP_LE = 8,
  GV_OP_PARSED = 9,
  GV_OP_FALSE = 10,
  GV_OP_TRUE = 11,
  GV_OP_NE = 12,
  GV_OP_ISNULL = 13,
  GV_OP_ISNOTNULL = 14,
};

class CGVExpression : public CInterf {
 public:
  enum : unsigned int {
    FLAG_GENERIC = 0x1,            // a text value is a prefix, a partial date a range
    FLAG_NULL_WITH_EMPTY = 0x40,   // = and >= also select NULL when the value can stand for it
    FLAG_NULL_NEVER = 0x80,        // never select NULL
    FLAG_GENERIC_IF_FILLED = 0x100, // with FLAG_GENERIC on a text column: only for a non-empty value
    // The value was read from a record that keeps NULL apart (a browse
    // continuation): a zero or an empty text is that value, not a NULL.
    FLAG_VALUE_NOT_NULL = 0x200,
    // < and > place rows along a key's order (the rows before and after a
    // record or a search's value): an ENUM or SET compares by member
    // number, as the key's ORDER BY sorts it
    FLAG_KEY_ORDER = 0x400,
    // The value is the host's (a search's or a bound's), not read from a
    // record: it is written as it is, even where it equals a value the
    // current row holds less finely than the server (GVCommand).
    FLAG_GIVEN_VALUE = 0x800,
    // The comparison was turned around for a column the key sorts
    // descending (its < reads the rows after the value): a value that has
    // no place among the column's values and stands before every one in
    // the key's order stands above them there
    FLAG_DESCENDING = 0x1000
  };

  // One internal reference on the error object (may be null).
  explicit CGVExpression(CGVError* error);
  ~CGVExpression() override;

  // ---- Overridable operations, in slot order ----
  // A new empty node on the same error object; null without memory.
  virtual CGVExpression* pclAllocExpression();
  // Writes a leaf (see bGetSQL); *folded 1 when nothing was written.
  virtual BOOL _bGetSQLFromValue(CGVCommand* command, CGVRecherche* search, int* folded);

  // ---- Builders: a new node without a reference, or null ----
  CGVExpression* pclAllocExpression(eGVOperator op, CGVExpression* left, CGVExpression* right, unsigned int flags);
  CGVExpression* pclAllocExpression(eGVOperator op, CGVColumn* column, CGVConvertVariant* value,
                                    unsigned int flags);
  // The node of a condition that the host's SQL engine parsed (operator 9),
  // holding its own parse information of the condition alone.
  CGVExpression* pclAllocExpression(ISQLParserInformation* condition, unsigned int flags);
  // op(this, other) with this node's flags.
  CGVExpression* pclAddOperation(eGVOperator op, CGVExpression* other);
  // A deep copy; leaves share their column and value.
  CGVExpression* pclClone();
  // Replaces the child `old` (left first) by `replacement`.
  void Insert(CGVExpression* old, CGVExpression* replacement);

  // Writes the condition into the command's original text. `parent` is the
  // operator of the node above (0 at the top). *folded is 1 when the node
  // vanished from the text (it then wrote nothing and added no parameter);
  // its operator then tells what it stood for (10 false, 11 true, anything
  // else neutral). 1 on success.
  BOOL bGetSQL(CGVCommand* command, eGVOperator parent, CGVRecherche* search, int* folded, CGVRecord* record);
  // Turns an equality tree into the condition of the rows after (op 5) or
  // before (op 6) it; the node that now stands for the leaf is returned.
  CGVExpression* pclTransformEqualTo(CGVRecord* record, CGVExpression* parent, eGVOperator op);
  // Whether the condition can select rows whose value in the column is NULL.
  BOOL bColumnValuesNullSelected(CGVColumn* column);

  eGVOperator eGetOperator() const { return m_eOperator; }
  CGVExpression* pclGetLeftNoRef() const { return m_pclLeft; }
  CGVExpression* pclGetRightNoRef() const { return m_pclRight; }
  CGVColumn* pclGetColumnNoRef() const { return m_pclColumn; }
  CGVConvertVariant* pclGetValueNoRef() const { return m_pclValue; }
  unsigned int nGetFlags() const { return m_nFlags; }
  // Adds `flag` to this node and every node below it.
  void AddFlagToTree(unsigned int flag);
  BOOL bIsGenerique() const { return (m_nFlags & FLAG_GENERIC) != 0; }
  // Turns > into >= and < into <=; the operator before the change.
  eGVOperator InfoSupToInfEqualSupEqual();
  // A leaf takes `value` (one reference) in place of its own value.
  void ReplaceValue(CGVConvertVariant* value);
  // Takes the column name `from` formatted last, when `from` is a leaf on
  // the same column: a tree built again for another value writes it as
  // the one it replaces did.
  void TakeFormattedName(const CGVExpression& from);
  // A new holder of `value` as a parameter written for this leaf holds it
  // (made as a value of the leaf's column; no reference taken); null when
  // it cannot be made.
  CGVConvertVariant* pclNewParameterValue(const CAny& value) const;
  // A holder pclNewParameterValue of this leaf made, made to hold `value`
  // as a new one would; false when it is no such holder or the value cannot
  // be set (the holder is then to be dropped).
  BOOL bRefillParameterValue(CGVConvertVariant* holder, const CAny& value) const;
  // The LIKE pattern of `value` (the leaf's value as its column holds it)
  // into a holder pclNewParameterValue made, as a generic = or <> writes
  // it: the text escaped, then a % for a prefix. The holder is emptied of
  // its descriptions and value first: what it held before does not
  // matter. 0 without memory.
  BOOL bSetLikePattern(CGVConvertVariant* holder, const CAny& value) const;
  // Whether `holder` is of the kind pclNewParameterValue makes (the
  // driver's own, for this leaf's error collector and its column's
  // connection), whatever it holds.
  BOOL bIsParameterHolder(CGVConvertVariant* holder) const;
  // A leaf of a generic = on a text column whose value writes one LIKE
  // parameter (neither NULL nor, on 8-bit text, empty): its text, its
  // NULL selection and its one parameter are the same for any such value.
  BOOL bWritesLikeParameter() const;
  // The same for a holder made by the driver's pclGetNewVariant_NV_Any for
  // `error`, the column's connection and the column.
  static BOOL g_bRefillColumnValue(CGVConvertVariant* holder, CGVColumn* column, CGVError* error,
                                   const CAny& value);
  // Whether `holder` is of the kind the driver's pclGetNewVariant_NV_Any
  // makes for `error`, the column's connection and the column.
  static BOOL g_bColumnHolder(CGVConvertVariant* holder, CGVColumn* column, CGVError* error);

  static const wchar_t* s_pszDumpOp(int op);
  static int Convert_eGVOperator_To_eOPEXPRESSION(int op);
  static eGVOperator s_eInvertOperator(eGVOperator op);
  // Whether a generic search on the column seeks its leading bytes: a
  // binary item, not a BIT (which holds a number, sought whole).
  static bool s_bSeeksLeadingBytes(CGVColumn* column);
  // Whether the rows before a generic search's text `value` on the column
  // hold rows equal to it that do not begin with it: its collation weighs
  // characters apart (the sharp s equals 'ss'), or the text ends with a
  // space, which the = of a PAD SPACE collation ignores ('ab' equals 'ab '
  // and does not begin with it). Never on a column sorted apart from its
  // text (ENUM, SET, INET6), whose own order places the value.
  static bool s_bBeforeTakesEqual(CGVColumn* column, const CAny& value);
  // Whether `value` compared by `op` holds for every row of a column of the
  // value's host type (booleans and texts only).
  static BOOL s_bExpressionTrue(eGVOperator op, CGVConnectionDescription* connection, const CAny* value);
  // The direction (1 descending) of the column in the ORDER BY of the
  // record's query; 0 for a table or a column the query does not sort on.
  static int s_eGetSensTriColonne(CGVRecord* record, CGVColumn* column);
  // The range lower <= x < upper of the values that begin with a partial
  // date, time or date-time text (`type` the column's item type): a time
  // text for a time column, a date for GV_IT_DATE8, else a date-time. 0
  // for an empty or unreadable text or a bound that does not exist.
  static BOOL s_bGetBorneRechercheDateMin(int type, const CAny* value, CAny* out);
  static BOOL s_bGetBorneRechercheDateMax(int type, const CAny* value, CAny* out);
  static BOOL s_bGetBorneRechercheDateGenerique(int type, const CAny* value, CAny* min, CAny* max);
  // The record of which columns' NULL rows the last write selects; null
  // before a write.
  CColumnNullValueExcluded* pclGetNullSelectionNoRef() const { return m_pclNullSelection; }

 private:
  BOOL _bIsLeaf() const { return m_pclColumn != nullptr; }
  BOOL _bNullsFirst() const;
  void _Process();
  BOOL _bSetNullSelection(BOOL selected);
  CColumnNullValueExcluded* _pclNullSelection();
  void _Write(CGVCommand* command, const wchar_t* text);
  // GVExpressionParsed.cpp: the parsed condition, and the leaf's column as
  // a WHERE item of the command.
  BOOL _bWriteParsed(CGVCommand* command, eGVOperator parent, CGVRecherche* search, CGVRecord* record);
  std::wstring _FormatItemName(CGVCommand* command) const;
  BOOL _bWriteNull(CGVCommand* command, const wchar_t* name, int* folded);
  // Whether the leaf places rows before a NULL in a key's order (< NULL
  // with NULLs first, > NULL with them last), which holds for no row.
  bool _bBeforeTheNulls() const;
  // `name` compared so that no row holds (`k<NULL`, `k>NULL` for a leaf of
  // >, `k IN (NULL,NULL)` on a key sorted by member): written beside the
  // key's NULLs, it keeps the server from taking the key for a constant,
  // and the window is read as the index's range in its order.
  void _WriteNoRow(CGVCommand* command, const wchar_t* name);
  // Whether the leaf's value writes as the empty text.
  bool _bWritesEmptyText() const;
  BOOL _bWriteText(CGVCommand* command, const wchar_t* name, BOOL includeNull);
  BOOL _bWriteParameter(CGVCommand* command, const wchar_t* name, BOOL like, BOOL includeNull);
  // `name` `op` (" LIKE " or " NOT LIKE ") the pattern of `value`, with its
  // ESCAPE clause.
  BOOL _bWriteLike(CGVCommand* command, const wchar_t* name, const wchar_t* op, const CAny& value);
  // Nonzero when the command compares the leaf's item as text (a time):
  // its value then goes as text, not through the column.
  int _nValueConversion(CGVCommand* command) const;
  // A generic = on a text: its LIKE (see GVExpression.cpp).
  BOOL _bWritePrefix(CGVCommand* command, const wchar_t* name, BOOL includeNull);
  // pclTransformEqualTo's rows before a prefix where they hold rows equal
  // to it (s_bBeforeTakesEqual; this leaf, a LIKE, kept in them).
  CGVExpression* _pclBeforeWeighedApart(CGVExpression* parent);
  BOOL _bWriteDate(CGVCommand* command, const wchar_t* name, BOOL includeNull);
  BOOL _bWriteMembers(CGVCommand* command, const wchar_t* name, const CAny& value, BOOL includeNull, int* folded,
                      bool* written);
  BOOL _bWriteBeforeEveryValue(CGVCommand* command, const wchar_t* name, BOOL includeNull, int* folded);
  BOOL _bWriteNullsAlone(CGVCommand* command, const wchar_t* name, BOOL includeNull, int* folded);
  bool _bRowHoldsEnumError(const wchar_t* text, size_t length) const;
  BOOL _bWriteEmptyMember(CGVCommand* command, const wchar_t* name, const CAny& value, BOOL includeNull,
                          bool* written);
  BOOL _bWriteBound(CGVCommand* command, const wchar_t* name, const wchar_t* op, const CAny& bound);
  unsigned int _nGivenKind() const;
  // A generic leaf on a binary column: the range of the values that begin
  // with its bytes (see GVExpression.cpp). *folded as for _bWriteNull.
  BOOL _bWriteBinaryPrefix(CGVCommand* command, const wchar_t* name, BOOL includeNull, int* folded);
  void _Fold(CGVCommand* command, unsigned long length, int parameters, int* folded);

  CGVError* m_pclError = nullptr;
  eGVOperator m_eOperator = GV_OP_NONE;
  CGVExpression* m_pclLeft = nullptr;
  CGVExpression* m_pclRight = nullptr;
  CGVColumn* m_pclColumn = nullptr;
  CGVConvertVariant* m_pclValue = nullptr;
  unsigned int m_nFlags = 0;
  CColumnNullValueExcluded* m_pclNullSelection = nullptr;
  CSQLParserInfo* m_pclParserInfo = nullptr;
  // A leaf's column name as the last write formatted it, with the
  // connection (one reference) and operator it was formatted for.
  mutable std::wstring m_strFormattedName;
  mutable CGVConnectionDescription* m_pclNameConnection = nullptr;
  mutable eGVOperator m_eNameOperator = GV_OP_NONE;
};
