// The driver's view of what the host's SQL engine reports about one parsed
// query or one parsed filter condition.
//
// A snapshot, taken when the parse information is set: the FROM entries,
// the output items, copies of the GROUP BY entries, the ORDER BY entries,
// the UPDATE and INSERT entries and the WHERE and HAVING trees. From it the
// object works out the best browse item and the unique and key items, and
// answers the command builder, the data source description and the data
// access. It parses no SQL text itself and does not follow later changes of
// the host's object.
//
// References held: the error object (internal); the parse information and
// every output item and ORDER BY entry (the host's atomic count, given back
// with slot 2); every FROM entry (slots 0 and 1); the WHERE and HAVING trees
// (slot 1); the bind values (slots 5 and 6). The best, unique, key and
// ORDER BY items are borrowed from the output items.
//
// Concurrency: no lock of its own; callers hold the driver lock.
#pragma once

#include <ov/SQLParserInformation.h>

#include "driver/Interf.h"
#include "runtime/Tableau.h"
#include "runtime/Tstring.h"
#include "runtime/WinTypes.h"
#include "sql/InfoGroupe.h"

class CGVConnectionDescription;
class CGVError;
class CGVRecord;
class IGVItemDescription;
class IGVDataSourceDescription;

template <>
struct CRefTraits<IInfoFrom> {
  static void AddRef(IInfoFrom* object) { object->nAddRef(); }
  static void Release(IInfoFrom* object) { object->nRelease(); }
};
template <>
struct CRefTraits<IInfoRubrique> {
  static void AddRef(IInfoRubrique* object) { SQLEngineAddRef(object); }
  static void Release(IInfoRubrique* object) { object->nRelease(); }
};
template <>
struct CRefTraits<IInfoOrderBy> {
  static void AddRef(IInfoOrderBy* object) { SQLEngineAddRef(object); }
  static void Release(IInfoOrderBy* object) { object->nRelease(); }
};

class CSQLParserInfo : public CInterf {
 public:
  // Takes an internal reference on the error object and Set()s the rest.
  CSQLParserInfo(CGVError* error, ISQLParserInformation* info, IGVQueryParametersValue* values,
                 int bConditionOnly);
  ~CSQLParserInfo() override;

  // Replaces the snapshot (see the class comment); null information empties
  // it.
  void Set(ISQLParserInformation* info, IGVQueryParametersValue* values, int bConditionOnly);

  // ---- Enumerations: 1 restarts, 0 continues; null past the end or
  // before any restart ----
  IInfoFrom* piEnumFichierFrom(int restart);
  IInfoRubrique* piEnumRubriqueOUT(int restart);
  IInfoGroupe* piEnumRubriqueClauseGroupe(int restart);
  IInfoOrderBy* piEnumRubriqueClauseOrder(int restart);
  IInfoAffectation* piEnumRubriqueUpdate(int restart);
  IInfoInsertion* piEnumRubriqueInsert(int restart);

  int nGetFichierFromNbr() const { return m_tabFrom.nGetNbElement(); }
  // Output item n; null outside 0 .. count - 1.
  IInfoRubrique* piGetRubriqueOUT(int n) const;
  int nGetRubriqueOUTNbr() const { return m_tabRubriques.nGetNbElement(); }
  // The first output item whose output name equals `name` (case and accents
  // ignored); null when none.
  IInfoRubrique* piEnumRubriqueOUT(const wchar_t* name);
  // The first GROUP BY copy whose item alias equals a column's name.
  IInfoGroupe* piGetRubriqueClauseGroupe(const wchar_t* columnName);
  // The first ORDER BY entry whose output item has the column's name as its
  // output name, or the column's original name as its item name and a table
  // (its database name when there is one) equal to the column's table alias.
  IInfoOrderBy* piGetRubriqueClauseOrder(const wchar_t* columnName, const wchar_t* originalName,
                                         const wchar_t* tableAlias);

  // The record the query fills (one internal reference; null releases it).
  void SetRecord(CGVRecord* record);
  CGVRecord* pclGetRecordNoRef() const { return m_pclRecord; }
  // The parse information of the query that the kept record comes from;
  // null without a record.
  CSQLParserInfo* pclGetQueryParserInfoNoRef() const;

  // The query text (slot 7); null without parse information.
  const wchar_t* pszGetRequete() const;
  ISQLParserInformation* piGetParserInformationNoRef() const { return m_piParserInfo; }
  // The bind values with a host reference for the caller; null without.
  IGVQueryParametersValue* piGetUserBindVariable() const;
  // Whether the host prepared the query (bind values' slot 8); 0 without.
  int bZPrepareRequeteCalled() const;
  int nGetQueryType() const { return m_nQueryType; }
  // Whether the query text already limits its rows (a top-level LIMIT, or
  // TOP right after SELECT); worked out on the first call and kept until
  // the next Set.
  BOOL bQueryResultsetLimited(CGVConnectionDescription* connection);
  // The database table name of FROM entry n, from the host's description of
  // the entry's table (parse slot 23); empty when n names no entry, when the
  // host has no description or throws.
  CTString csGetFichierFrom_DBTableName(int n) const;

  // Descriptions the host hands out with a reference (the caller releases
  // them, slot 6); null when unknown or when the host throws.
  IGVDataSourceDescription* piGetGVDataSourceDescription(const wchar_t* name) const;
  IGVItemDescription* piGetItemDescription(IInfoRubrique* item) const;

  // The database table name of a logical one (parse slot 33), as a copy the
  // caller owns; empty for a null or empty name, when the host knows none or
  // throws.
  static CTString pszGetPhysicalName(const wchar_t* name, ISQLParserInformation* info);
  CTString pszGetPhysicalName(const wchar_t* name) const { return pszGetPhysicalName(name, m_piParserInfo); }
  // An output item's table: its database name when there is one, else its
  // table name (slot 22) as it is.
  CTString pszGetPhysicalName(IInfoRubrique* item) const;

  // The first output item with that table alias and output name (an empty
  // alias: the output name alone; expressions never match an alias); null
  // when none or when the host throws.
  static IInfoRubrique* g_piGetInfoRubriqueFromAlias(ISQLParserInformation* info, const wchar_t* alias,
                                                     const wchar_t* name);
  IInfoRubrique* piGetInfoRubriqueFromAlias(const wchar_t* alias, const wchar_t* name) const {
    return g_piGetInfoRubriqueFromAlias(m_piParserInfo, alias, name);
  }

  // 1 when a FROM entry's alias equals `name` and differs from its table
  // name; otherwise 0, and *out (when given) receives the description of the
  // entry whose alias is the name, else of the table of that name.
  int bIsTableAlias(const wchar_t* name, IGVDataSourceDescription** out);

  BOOL bRubriqueUnique(IInfoRubrique* item) const;
  BOOL bRubriqueUniqueNotNull(IInfoRubrique* item) const;
  // Whether the output item of a column's name reads a memo: for a plain
  // item the column's own memo flag, for an expression whether its tree
  // reads a memo item.
  BOOL bRubriqueSourceIsMemo(const wchar_t* columnName, BOOL columnIsMemo);
  static BOOL _bRubriqueSourceIsMemo(IExpOpExpression* tree);

  // False with an aggregate output item, a GROUP BY entry, an output item of
  // no table, or " DISTINCT " / " distinct " in the query text.
  BOOL bZOperationAllowed() const;
  static BOOL bQueryContainIdAuto(ISQLParserInformation* info);
  BOOL bQueryContainIdAuto() const { return bQueryContainIdAuto(m_piParserInfo); }

  // Output name of the best item (REQUIRES: a best item) and of the ORDER
  // BY item (null without one).
  const wchar_t* pszGetBestParseItem() const;
  const wchar_t* pszGetOrderByItem() const;
  IInfoRubrique* piGetBestItemNoRef() const { return m_piBestItem; }
  IInfoRubrique* piGetUniqueItemNoRef() const { return m_piUniqueItem; }
  IInfoRubrique* piGetUniqueNotNullItemNoRef() const { return m_piUniqueNotNullItem; }
  IInfoRubrique* piGetKeyItemNoRef() const { return m_piKeyItem; }
  IInfoRubrique* piGetOrderByItemNoRef() const { return m_piOrderByItem; }

  IExpOpExpression* piGetWhereTreeNoRef() const { return m_piWhereTree; }
  IExpOpExpression* piGetHavingTreeNoRef() const { return m_piHavingTree; }

  // True for the aggregate kinds (27 to 31).
  static BOOL s_bIsGroupmentColumn(int kind);
  // True for the kinds of functions (6 to 170, less the operators, items and
  // constants).
  static BOOL s_bIsFunction(int kind);

  // The unique not-NULL test of an item description: primary; or unique
  // and, from interface version 9, NULL not allowed, before it, an automatic
  // identifier.
  static BOOL s_bUniqueNotNull(IGVItemDescription* description);

 private:
  void _Clear();
  void _DetectKey(IInfoRubrique* item, int fromCount);

  CGVError* m_pclError = nullptr;
  ISQLParserInformation* m_piParserInfo = nullptr;
  int m_nQueryType = 0;
  IGVQueryParametersValue* m_piBindValues = nullptr;
  IInfoRubrique* m_piBestItem = nullptr;
  IInfoRubrique* m_piUniqueNotNullItem = nullptr;
  IInfoRubrique* m_piUniqueItem = nullptr;
  IInfoRubrique* m_piKeyItem = nullptr;
  IInfoRubrique* m_piOrderByItem = nullptr;
  CRefArray<IInfoFrom> m_tabFrom{10};
  int m_nFromCursor = -1;
  CRefArray<IInfoRubrique> m_tabRubriques{10};
  int m_nRubriqueCursor = -1;
  int m_bNoTable = 0;
  int m_bAggregate = 0;
  CRefArray<CInfoGroupe> m_tabGroupes{10};
  int m_nGroupeCursor = -1;
  CRefArray<IInfoOrderBy> m_tabOrderBy{10};
  int m_nOrderByCursor = -1;
  CTTableau<IInfoAffectation*> m_tabUpdate{10};
  int m_nUpdateCursor = -1;
  CTTableau<IInfoInsertion*> m_tabInsert{10};
  int m_nInsertCursor = -1;
  IExpOpExpression* m_piWhereTree = nullptr;
  IExpOpExpression* m_piHavingTree = nullptr;
  // bQueryResultsetLimited's answer; -1 until asked.
  int m_nResultsetLimited = -1;
  CGVRecord* m_pclRecord = nullptr;
};
