#include "mariadb/MySQLDataSourceDescription.h"

#include <cwchar>
#include <new>
#include <set>
#include <string>

#include "access/GVStatementSQL.h"
#include "driver/GVError.h"
#include "driver/GvDriver.h"
#include "driver/HeldRef.h"
#include "driver/LibraryEntry.h"
#include "hostvalues/Any.h"
#include "mariadb/MySQLConnection.h"
#include "mariadb/MySQLTemporalText.h"
#include "mariadb/MySQLText.h"
#include "model/GVCnvVariant.h"
#include "model/GVColumnDomain.h"
#include "runtime/TStringConcatAW.h"
#include "runtime/UserErrors.h"
#include "runtime/XYString.h"

namespace {

constexpr unsigned short kKeyPrimary = GV_KEY_PRIMARY | GV_KEY_ASCENDING;      // 0x8800
constexpr unsigned short kKeyUnique = GV_KEY_UNIQUE | GV_KEY_ASCENDING;        // 0x4800
constexpr unsigned short kKeyDuplicates = GV_KEY_DUPLICATES | GV_KEY_ASCENDING;  // 0x2800

constexpr unsigned kUTF8 = 65001;

// The description's site of a table name that names no table (its class's
// sites 1 to 4 are the base's).
constexpr int kSiteUnsplitName = 5;

// Client-library column flags.
constexpr unsigned kFieldPrimaryKey = 0x2;
constexpr unsigned kFieldMultipleKey = 0x8;
constexpr unsigned kFieldUniqueKey = 0x4000;

// Positions in the column rows; from the nullable text on one lower
// without the collation.
enum : unsigned {
  kColumnName = 0,
  kColumnType = 1,
  kColumnCollation = 2,
  kColumnNullable = 3,
  kColumnKey = 4,
  kColumnDefault = 5,
  kColumnExtra = 6,
  kColumnGeneration = 7,
  kColumnSortLength = 8,
};

// Positions in the index rows.
enum : unsigned {
  kIndexNonUnique = 1,
  kIndexName = 2,
  kIndexColumn = 4,
  kIndexCollation = 5,
  kIndexSubPart = 7,
  kIndexType = 10
};

bool Equals(const wchar_t* text, const wchar_t* expected) {
  return text != nullptr && std::wcscmp(text, expected) == 0;
}

bool Contains(const wchar_t* text, const wchar_t* part) {
  return text != nullptr && std::wcsstr(text, part) != nullptr;
}

const wchar_t* TextOrNull(const std::wstring& text, bool isNull) { return isNull ? nullptr : text.c_str(); }

}  // namespace

CMySQLDataSourceDescription::CMySQLDataSourceDescription(CGVConnectionDescription* connection, CGVError* error)
    : CGVDataSourceDescription(connection, error) {
  // Its lists and their slots are the base class's.
  _RegisterOwnClass();
}

CMySQLDataSourceDescription::~CMySQLDataSourceDescription() = default;

// ---- Key types ----

unsigned short CMySQLDataSourceDescription::_nKeyType(const wchar_t* text) {
  if (MySQLStartsWithNoCase(text, L"PRI")) return kKeyPrimary;
  if (MySQLStartsWithNoCase(text, L"UNI")) return kKeyUnique;
  return 0;
}

unsigned short CMySQLDataSourceDescription::_nKeyType(unsigned int flags) {
  if ((flags & kFieldPrimaryKey) != 0) return kKeyPrimary;
  if ((flags & kFieldUniqueKey) != 0) return kKeyUnique;
  if ((flags & kFieldMultipleKey) != 0) return kKeyDuplicates;
  return 0;
}

// ---- Queries ----

eMySQLColumnRows CMySQLDataSourceDescription::eGetColumnRows() const {
  const auto* connection = dynamic_cast<const CMySQLConnection*>(m_pclConnection);
  if (connection == nullptr) return eMySQLColumnRows::kShowFullColumns;
  return MySQLColumnRowsOfServer(connection->bServerIsMariaDB() != 0, connection->nGetServerMajor(),
                                 connection->nGetServerMinor(), connection->nGetServerRevision());
}

namespace {

// Appends `text` to `sql` as an SQL text literal written by the connection,
// so that no name can end it whatever the session's SQL mode.
bool AddTextLiteral(CGVConnectionDescription* connection, CGVError* error, CXYStringConcat<wchar_t>* sql,
                    const wchar_t* text) {
  CAny value;
  value.__SetType(KSTYPE_DSTRW, 0);
  CXYString<wchar_t> string(text);
  value.m_clIntern.SetValue(&string);
  // The host's string allocator answers a failure by leaving the text
  // empty: a name cut to nothing would look for another schema.
  size_t held = 0;
  if (value.m_clIntern.nGetSTRLEN(&held) != ANY_OK || held != std::wcslen(text)) {
    CGVDriver::g_SetErrorNoMemory(error);
    return false;
  }
  CTStringConcatAW literal(connection->nGetConnectionCodePage(), connection->nGetConnectionCodePage());
  if (!connection->bConvertValueToString(error, &literal, &value, GV_IT_EMPTY, GV_IT_EMPTY, 0, 0)) return false;
  sql->Add(literal.pszGetW());
  return true;
}

}  // namespace

bool CMySQLDataSourceDescription::_bGetQueryShowColumns(CXYStringConcat<wchar_t>* sql) {
  return bGetColumnQuery(sql, eGetColumnRows());
}

bool CMySQLDataSourceDescription::bGetColumnQuery(CXYStringConcat<wchar_t>* sql, eMySQLColumnRows form) {
  const auto* connection = dynamic_cast<const CMySQLConnection*>(m_pclConnection);
  const bool fullNames =
      connection != nullptr &&
      MySQLCollationsHaveFullNames(connection->bServerIsMariaDB() != 0, connection->nGetServerMajor(),
                                   connection->nGetServerMinor(), connection->nGetServerRevision());
  return bGetColumnQuery(sql, form, fullNames);
}

bool CMySQLDataSourceDescription::bGetColumnQuery(CXYStringConcat<wchar_t>* sql, eMySQLColumnRows form,
                                                  bool fullCollationNames) {
  CTString formatted;
  if (!m_pclConnection->bFormatTableName(m_pclError, m_clDBName.pszGet(), &formatted)) return false;
  // The database and the table the name stands for, as the server keeps
  // them (without quotes): a name given with its database is read there.
  CTString database;
  CTString table;
  if (!m_pclConnection->bSplitTableName(m_clDBName.pszGet(), &database, &table)) {
    _AddError(kSiteUnsplitName, kUserErrorTableNotFound, m_clName.pszGet(), nullptr);
    return false;
  }
  if (MySQLColumnRowsHaveGeneration(form)) {
    // The table's own order: the rows of INFORMATION_SCHEMA come in no
    // promised order, and an item's physical index is its row number. Each
    // column's collation comes with the weight bytes it may give one
    // character (its sort length, CGVItemDescription::SetCollationSortLength),
    // found by the full name the column carries where the server lists its
    // collations by a short one too. (Joined, not asked per column: a
    // subquery over those tables fills them again for every row, a second
    // a table.)
    sql->Add(
        L"SELECT c.COLUMN_NAME, c.COLUMN_TYPE, c.COLLATION_NAME, c.IS_NULLABLE, c.COLUMN_KEY, "
        L"c.COLUMN_DEFAULT, c.EXTRA, c.GENERATION_EXPRESSION, ");
    if (fullCollationNames)
      sql->Add(
          L"k.SORTLEN FROM INFORMATION_SCHEMA.COLUMNS c LEFT JOIN "
          L"INFORMATION_SCHEMA.COLLATION_CHARACTER_SET_APPLICABILITY a "
          L"ON a.FULL_COLLATION_NAME = c.COLLATION_NAME "
          L"LEFT JOIN INFORMATION_SCHEMA.COLLATIONS k ON k.COLLATION_NAME = a.COLLATION_NAME");
    else
      sql->Add(
          L"(SELECT k.SORTLEN FROM INFORMATION_SCHEMA.COLLATIONS k "
          L"WHERE k.COLLATION_NAME = c.COLLATION_NAME) FROM INFORMATION_SCHEMA.COLUMNS c");
    sql->Add(L" WHERE c.TABLE_SCHEMA = ");
    if (database.nTaille() == 0) database.Set(m_pclConnection->pszGetDefaultDataBaseEx());
    if (database.nTaille() != 0) {
      if (!AddTextLiteral(m_pclConnection, m_pclError, sql, database.pszGet())) return false;
    } else {
      sql->Add(L"DATABASE()");
    }
    sql->Add(L" AND c.TABLE_NAME = ");
    if (!AddTextLiteral(m_pclConnection, m_pclError, sql, table.pszGet())) return false;
    sql->Add(L" ORDER BY c.ORDINAL_POSITION");
    return true;
  }
  sql->Add(form == eMySQLColumnRows::kShowFullColumns ? L"SHOW FULL COLUMNS FROM " : L"SHOW COLUMNS FROM ");
  sql->Add(formatted.pszGet());
  return true;
}

bool CMySQLDataSourceDescription::_bGetQueryShowIndex(CXYStringConcat<wchar_t>* sql) {
  CTString formatted;
  if (!m_pclConnection->bFormatTableName(m_pclError, m_clDBName.pszGet(), &formatted)) return false;
  sql->Add(L"SHOW INDEX FROM ");
  sql->Add(formatted.pszGet());
  return true;
}

// ---- Reading the rows ----

CGVConvertVariant* CMySQLDataSourceDescription::_pclAllocTextValue() {
  CGVConvertVariant* value = s_pclDriver != nullptr ? s_pclDriver->pclAllocVariant(m_pclError, m_pclConnection) : nullptr;
  if (value == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return nullptr;
  }
  value->AddRef();
  value->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  return value;
}

bool CMySQLDataSourceDescription::_bReadText(CGVStatementSQL* statement, CGVConvertVariant* value,
                                             unsigned column, std::wstring* text, bool* isNull) {
  text->clear();
  *isNull = true;
  value->InitTypeVariantAny(KSTYPE_DSTRW, 0);
  if (!statement->bGetValue(value, column, 0)) return false;
  if (value->bIsNull()) return true;
  *isNull = false;
  CAny read;
  if (!value->bGetValue(&read)) return false;
  if (read.bIsNull()) return true;
  const wchar_t* characters = nullptr;
  if (read.__nCastToString(&characters, nullptr) != 0 || characters == nullptr) return false;
  *text = characters;
  return true;
}

bool CMySQLDataSourceDescription::_bInitItemFromQueryShowColumns(CGVStatementSQL* statement, int) {
  return bInitItemsFromRows(statement, eGetColumnRows());
}

bool CMySQLDataSourceDescription::bInitItemsFromRows(CGVStatementSQL* statement, eMySQLColumnRows form) {
  const CHeldRef<CGVConvertVariant> value(_pclAllocTextValue());
  if (!value) return false;
  const bool collation = MySQLColumnRowsHaveCollation(form);
  const bool generation = MySQLColumnRowsHaveGeneration(form);
  const unsigned shift = collation ? 0 : 1;
  bool result = true;
  int row = 0;
  int autoKeys = 0;
  while (result) {
    if (!statement->bFetch(0)) {
      result = false;
      break;
    }
    if (statement->bNoCurrentRow()) break;
    enum { kName, kType, kCollation, kNullable, kKey, kDefault, kExtra, kGeneration, kSortLength, kCount };
    std::wstring texts[kCount];
    bool nulls[kCount] = {};
    for (int i = 0; i < kCount; ++i) nulls[i] = true;
    auto read = [&](int which, unsigned position) {
      return _bReadText(statement, value.get(), position, &texts[which], &nulls[which]);
    };
    result = read(kName, kColumnName) && read(kType, kColumnType) &&
             (!collation || read(kCollation, kColumnCollation)) && read(kNullable, kColumnNullable - shift) &&
             read(kKey, kColumnKey - shift) && read(kDefault, kColumnDefault - shift) &&
             read(kExtra, kColumnExtra - shift) &&
             (!generation || (read(kGeneration, kColumnGeneration) && read(kSortLength, kColumnSortLength)));
    if (!result) break;
    STMySQLColumnRow columnRow;
    columnRow.m_pszName = TextOrNull(texts[kName], nulls[kName]);
    columnRow.m_pszType = TextOrNull(texts[kType], nulls[kType]);
    columnRow.m_pszCollation = TextOrNull(texts[kCollation], nulls[kCollation]);
    columnRow.m_pszNullable = TextOrNull(texts[kNullable], nulls[kNullable]);
    columnRow.m_pszKey = TextOrNull(texts[kKey], nulls[kKey]);
    columnRow.m_pszDefault = TextOrNull(texts[kDefault], nulls[kDefault]);
    columnRow.m_pszExtra = TextOrNull(texts[kExtra], nulls[kExtra]);
    columnRow.m_pszGeneration = TextOrNull(texts[kGeneration], nulls[kGeneration]);
    columnRow.m_pszSortLength = TextOrNull(texts[kSortLength], nulls[kSortLength]);
    result = bAddColumnItem(columnRow, form, row, &autoKeys);
    ++row;
  }
  return result;
}

bool CMySQLDataSourceDescription::_bInitKeysFromQueryShowIndex(CGVStatementSQL* statement) {
  CHeldRef<CGVConvertVariant> value(_pclAllocTextValue());
  if (!value) return false;
  // The rows are kept until all are read: an index with an expression part
  // is known only at its end.
  struct Texts {
    std::wstring nonUnique, name, column, collation, subPart, type;
    bool columnNull = false, subPartNull = true, typeNull = true;
  };
  std::vector<Texts> texts;
  bool result = true;
  while (result) {
    if (!statement->bFetch(0)) {
      result = false;
      break;
    }
    if (statement->bNoCurrentRow()) break;
    Texts row;
    bool isNull = false;
    result = _bReadText(statement, value.get(), kIndexNonUnique, &row.nonUnique, &isNull) &&
             _bReadText(statement, value.get(), kIndexName, &row.name, &isNull) &&
             _bReadText(statement, value.get(), kIndexColumn, &row.column, &row.columnNull) &&
             _bReadText(statement, value.get(), kIndexCollation, &row.collation, &isNull) &&
             _bReadText(statement, value.get(), kIndexSubPart, &row.subPart, &row.subPartNull) &&
             _bReadText(statement, value.get(), kIndexType, &row.type, &row.typeNull);
    if (result) texts.push_back(std::move(row));
  }
  value.Reset();
  std::vector<STMySQLIndexRow> rows;
  rows.reserve(texts.size());
  for (const Texts& row : texts)
    rows.push_back({row.nonUnique.c_str(), row.name.c_str(), row.columnNull ? nullptr : row.column.c_str(),
                    row.subPartNull ? nullptr : row.subPart.c_str(), row.typeNull ? nullptr : row.type.c_str(),
                    row.collation.c_str()});
  // The rows read before a failed read still give their keys.
  const bool built = bInitKeysFromIndexRows(rows);
  return result && built;
}

// ---- Items ----

bool CMySQLDataSourceDescription::bAddColumnItem(const STMySQLColumnRow& columnRow, eMySQLColumnRows form, int row,
                                                 int* autoKeys) {
  eGV_ITEMTYPE type = GV_IT_MEMOTEXTE;
  unsigned size = 8;
  unsigned integerDigits = 0;
  unsigned decimals = 0;
  m_pclConnection->bSQLTypeNameToGVType(m_pclError, &type, &size, &integerDigits, &decimals, columnRow.m_pszType,
                                        columnRow.m_pszCollation);
  unsigned short keyFlags = 0;
  int keyIndice = -1;
  if (_nKeyType(columnRow.m_pszKey) == kKeyPrimary && Contains(columnRow.m_pszExtra, L"auto_increment")) {
    if (size == 4 && type != GV_IT_UI4) {
      type = GV_IT_IDAUTO4;
    } else {
      // The 64-bit identifier, whose size the element keeps, except for an
      // unsigned INT: its values go beyond the 32-bit identifier, so it is
      // held in 8 bytes.
      if (type == GV_IT_UI4) size = 8;
      type = GV_IT_IDAUTO;
    }
    keyFlags = kKeyPrimary;
    keyIndice = (*autoKeys)++;
  }
  CGVItemDescription* made = new (std::nothrow) CGVItemDescription();
  if (made == nullptr) {
    CGVDriver::g_SetErrorNoMemory(m_pclError);
    return false;
  }
  made->AddRef();  // the reader's, while the item is built and placed
  const CHeldRef<CGVItemDescription> item(made);
  item->bInit(columnRow.m_pszName, m_clDBName.pszGet(), columnRow.m_pszName, 1, static_cast<int>(size), type, row,
              keyIndice, keyFlags, static_cast<int>(integerDigits), static_cast<int>(decimals), nullptr, nullptr);
  if (!Equals(columnRow.m_pszNullable, L"YES")) item->SetNullable(false);
  // The declared type: what the item type cannot tell (a YEAR column's
  // date item takes the year alone).
  if (columnRow.m_pszType != nullptr) item->SetDBType(columnRow.m_pszType);
  item->SetCapacity(MySQLColumnCapacity(columnRow.m_pszType, columnRow.m_pszCollation));
  item->SetPrefixPastBmp(MySQLCollationPrefixPastBmp(columnRow.m_pszCollation));
  item->SetCollationSortLength(MySQLCollationSortLength(columnRow.m_pszSortLength));
  item->SetCollationContracts(MySQLCollationContracts(columnRow.m_pszCollation));
  item->SetDomain(g_stColumnDomainOf(columnRow.m_pszType));
  if (columnRow.m_pszCollation != nullptr) item->SetCollation(columnRow.m_pszCollation);
  switch (MySQLGeneratedKind(columnRow.m_pszExtra)) {
    case eMySQLGenerated::kStored: item->SetComputedColumnExpression(columnRow.m_pszGeneration, true); break;
    case eMySQLGenerated::kVirtual: item->SetComputedColumnExpression(columnRow.m_pszGeneration, false); break;
    case eMySQLGenerated::kNone: break;
  }
  _SetColumnDefault(item.get(), columnRow, form);
  return _AddItem(item.get());
}

void CMySQLDataSourceDescription::_SetColumnDefault(CGVItemDescription* item, const STMySQLColumnRow& columnRow,
                                                    eMySQLColumnRows form) {
  const STMySQLDefault read =
      MySQLReadColumnDefault(form, columnRow.m_pszDefault, columnRow.m_pszExtra, MySQLTypeIsBit(columnRow.m_pszType),
                             MySQLTypeIsTemporal(columnRow.m_pszType));
  switch (read.m_eKind) {
    case eMySQLDefaultKind::kNull: break;  // bInit's NULL default
    case eMySQLDefaultKind::kExpression: item->SetDefaultExpression(read.m_sText.c_str()); break;
    case eMySQLDefaultKind::kValue:
    case eMySQLDefaultKind::kBits: {
      // A DECIMAL too wide for the host's decimals is held as a double: a
      // default with more digits than a double keeps stays the literal it is.
      const bool real = item->eGVGetItemType() == GV_IT_R8 || item->eGVGetItemType() == GV_IT_R4;
      if (read.m_eKind == eMySQLDefaultKind::kValue && real && MySQLTypeIsDecimal(columnRow.m_pszType) &&
          !MySQLDecimalFitsDouble(read.m_sText.c_str())) {
        item->SetDefaultExpression(read.m_sText.c_str());
        break;
      }
      // A value the host cannot hold (a fraction finer than milliseconds)
      // keeps its literal: as the server wrote it, or for a date or time
      // (digits and separators only) between quotes.
      if (_bSetDefaultValue(item, read, columnRow.m_pszType)) break;
      if (form == eMySQLColumnRows::kInformationSchemaQuoted) {
        item->SetDefaultExpression(columnRow.m_pszDefault);
      } else if (MySQLTemporalFieldType(columnRow.m_pszType) != 0 &&
                 read.m_sText.find_first_of(L"'\\") == std::wstring::npos) {
        item->SetDefaultExpression((L"'" + read.m_sText + L"'").c_str());
      }
      break;
    }
  }
}

bool CMySQLDataSourceDescription::_bSetDefaultValue(CGVItemDescription* item, const STMySQLDefault& read,
                                                    const wchar_t* declaration) {
  if (s_pclDriver == nullptr) return false;
  // A default that is no value of the item's type leaves the NULL default;
  // that refusal is no error of the description.
  CGVError* scratch = s_pclDriver->pclAllocError();
  if (scratch == nullptr) return false;
  scratch->AddRef();
  bool result = false;
  CGVConvertVariant* value = s_pclDriver->pclAllocVariant(scratch, m_pclConnection);
  if (value != nullptr) {
    value->AddRef();
    value->InitTypeVariantAny(item->eGetItemKSType(), 0);
    value->SetItemDesc(item, item);
    BOOL set = FALSE;
    const bool binary = item->eGVGetItemType() == GV_IT_BINAIRE || item->eGVGetItemType() == GV_IT_MEMOBINAIRE;
    if (read.m_eKind == eMySQLDefaultKind::kBits && binary) {
      // The server's bytes of a BIT(n) value: big-endian, as many as n needs.
      const int width = item->eGVGetItemType() == GV_IT_BINAIRE ? item->nGetItemSize() - 2 : 8;
      unsigned char bytes[8] = {};
      const int count = width < 1 ? 1 : width > 8 ? 8 : width;
      for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(read.m_nBits >> (8 * (count - 1 - i)));
      set = value->bSetValue(bytes, static_cast<unsigned long>(count));
    } else if (read.m_eKind == eMySQLDefaultKind::kBits) {
      const std::wstring number = std::to_wstring(read.m_nBits);
      set = value->bSetValueDB(number.c_str(), static_cast<unsigned long>(number.size()));
    } else if (const unsigned fieldType = MySQLTemporalFieldType(declaration); fieldType != 0) {
      // The server writes a date or time default as it sends such a value;
      // one finer than the item keeps its literal (a value read is read to
      // the millisecond, a default written from the item would be cut).
      const CMySQLText text(read.m_sText.c_str(), kUTF8);
      set = !g_bMySQLFinerThanMillisecond(text.pszGet(), text.nLength()) &&
            g_bMySQLSetTemporal(value, fieldType, text.pszGet(), text.nLength(), kUTF8);
    } else {
      set = value->bSetValueDB(read.m_sText.c_str(), static_cast<unsigned long>(read.m_sText.size()));
    }
    CAny converted;
    if (set && value->bGetValue(&converted)) {
      item->SetDefaultValue(&converted, -1);
      result = true;
    }
    value->nRelease();
  }
  scratch->nRelease();
  return result;
}

// ---- Keys ----

bool CMySQLDataSourceDescription::bInitKeysFromIndexRows(const std::vector<STMySQLIndexRow>& rows) {
  std::set<std::wstring> expressionIndexes;
  for (const STMySQLIndexRow& row : rows)
    if (row.m_pszColumnName == nullptr && row.m_pszIndexName != nullptr) expressionIndexes.insert(row.m_pszIndexName);
  CGVItemDescription* pending = nullptr;
  bool result = true;
  bool seen = false;
  std::wstring previousIndex;
  std::wstring previousColumn;
  unsigned short previousFlags = 0;
  for (const STMySQLIndexRow& row : rows) {
    const wchar_t* name = row.m_pszIndexName != nullptr ? row.m_pszIndexName : L"";
    if (expressionIndexes.count(name) != 0) continue;
    const bool unique = Equals(row.m_pszNonUnique, L"0");
    unsigned short flags = unique ? kKeyUnique : kKeyDuplicates;
    if (unique && std::wcscmp(name, L"PRIMARY") == 0) flags |= GV_KEY_PRIMARY;
    // The index sorts the column descending ("D"; "A" ascending, NULL
    // unsorted): a key of it alone is descending, a part of a composite
    // key descending among its parts.
    if (Equals(row.m_pszCollation, L"D"))
      flags = static_cast<unsigned short>((flags & ~GV_KEY_ASCENDING) | GV_KEY_DESCENDING);
    if (seen) {
      result = previousIndex != name
                   ? _bAddKeyDescription(&pending, previousColumn.c_str(), previousFlags)
                   : _bInitKeyDescription(&pending, previousIndex.c_str(), previousColumn.c_str(), previousFlags);
      if (!result) break;
    }
    previousIndex = name;
    previousColumn = row.m_pszColumnName;
    previousFlags = flags;
    seen = true;
  }
  if (!seen) return result;
  // A failed step keeps its answer; the pending index is ended either way.
  const bool last = _bAddKeyDescription(&pending, previousColumn.c_str(), previousFlags);
  _NoteKeyIndexes(rows, expressionIndexes);
  return result && last;
}

void CMySQLDataSourceDescription::_NoteKeyIndexes(const std::vector<STMySQLIndexRow>& rows,
                                                  const std::set<std::wstring>& skipped) {
  // Each index as its name and its columns, in the rows' order; one with a
  // prefix part or of another kind than a B-tree holds no order of its
  // columns' values.
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> indexes;
  std::set<std::wstring> unordered;
  for (const STMySQLIndexRow& row : rows) {
    const std::wstring name = row.m_pszIndexName != nullptr ? row.m_pszIndexName : L"";
    if (skipped.count(name) != 0 || row.m_pszColumnName == nullptr) continue;
    if (row.m_pszSubPart != nullptr || (row.m_pszIndexType != nullptr && !Equals(row.m_pszIndexType, L"BTREE")))
      unordered.insert(name);
    if (row.m_pszSubPart != nullptr) {
      CGVItemDescription* cut = pclGVGetItemNoRef(row.m_pszColumnName, GV_LOOKUP_PLAIN);
      if (cut != nullptr && (cut->bCollationWeighsApart() || cut->bCollationContracts()))
        cut->AddLossyIndex(name.c_str());
    }
    if (indexes.empty() || indexes.back().first != name) indexes.push_back({name, {}});
    indexes.back().second.push_back(row.m_pszColumnName);
  }
  std::set<std::wstring> unique;
  for (const STMySQLIndexRow& row : rows)
    if (row.m_pszIndexName != nullptr && Equals(row.m_pszNonUnique, L"0")) unique.insert(row.m_pszIndexName);
  for (const auto& [name, columns] : indexes) {
    const bool ordered = unordered.count(name) == 0;
    if (columns.size() == 1) {
      CGVItemDescription* column = pclGVGetItemNoRef(columns[0].c_str(), GV_LOOKUP_PLAIN);
      if (ordered && column != nullptr && !column->bIsComposedKey() && column->pszGetIndexName()[0] == 0)
        column->SetIndexName(name.c_str());
      continue;
    }
    // A composite item took its index's name when it was made.
    for (int i = 0; i < nGetNumItems() && !ordered; ++i) {
      CGVItemDescription* item = pclGetItem(i);
      if (item != nullptr && item->bIsComposedKey() && name == item->pszGetIndexName()) item->SetIndexName(L"");
    }
  }
  // A column without an index of its own is read along the first index it
  // leads: that index holds the column's order, its further parts after it.
  for (const auto& [name, columns] : indexes) {
    if (columns.size() < 2 || unordered.count(name) != 0) continue;
    CGVItemDescription* column = pclGVGetItemNoRef(columns[0].c_str(), GV_LOOKUP_PLAIN);
    if (column != nullptr && !column->bIsComposedKey() && column->pszGetIndexName()[0] == 0)
      column->SetIndexName(name.c_str());
  }
  // The index the server keeps the rows by: the primary key, else the
  // first unique index of NOT NULL whole columns (the server lists it
  // first).
  SetClusterIndexName(L"");
  for (const auto& [name, columns] : indexes) {
    if (unique.count(name) == 0 || unordered.count(name) != 0) continue;
    bool notNull = true;
    for (const std::wstring& part : columns) {
      const CGVItemDescription* column = pclGVGetItemNoRef(part.c_str(), GV_LOOKUP_PLAIN);
      notNull = notNull && column != nullptr && !column->bNullable();
    }
    if (!notNull && name != L"PRIMARY") continue;
    if (notNull) SetClusterIndexName(name.c_str());
    break;
  }
}

bool CMySQLDataSourceDescription::_bInitKeyDescription(CGVItemDescription** pending, const wchar_t* indexName,
                                                       const wchar_t* column, unsigned short keyFlags) {
  if (*pending == nullptr) {
    CGVItemDescription* composite = new (std::nothrow) CGVItemDescription();
    if (composite == nullptr) {
      CGVDriver::g_SetErrorNoMemory(m_pclError);
      return false;
    }
    composite->AddRef();  // the reader's, until the index ends
    // The key is ascending as a whole; each part has its own direction.
    const auto flags =
        static_cast<unsigned short>((keyFlags & ~GV_KEY_DESCENDING) | GV_KEY_ASCENDING | GV_KEY_COMPOSED);
    composite->bInit(indexName, m_clName.pszGet(), indexName, 1, 0, GV_IT_BINAIRE, -1, nGetNumKeys(), flags,
                     0, 0, nullptr, nullptr);
    // (The item may be renamed where a column has the index's name; the
    // index keeps its own.)
    composite->SetIndexName(indexName);
    *pending = composite;
  }
  if ((keyFlags & GV_KEY_PRIMARY) != 0) {
    // A column of a primary key of several columns is not unique on its
    // own, even when the server marks it automatic and primary.
    CGVItemDescription* item = pclGVGetItemNoRef(column, GV_LOOKUP_PLAIN);
    if (item != nullptr && item->bPrimary()) item->bSetKey(item->nGetKeyIndice(), kKeyDuplicates);
  }
  if (!_bAddItemComponent(*pending, column)) return false;
  if ((keyFlags & GV_KEY_DESCENDING) != 0)
    (*pending)->SetComponentSensTri((*pending)->nGetNumComponents(), 1);
  return true;
}

bool CMySQLDataSourceDescription::_bAddKeyDescription(CGVItemDescription** pending, const wchar_t* column,
                                                      unsigned short keyFlags) {
  if (*pending == nullptr) {
    _bSetKeyType(column, keyFlags);
    return true;
  }
  CGVItemDescription* composite = *pending;
  *pending = nullptr;
  bool result = _bInitKeyDescription(&composite, nullptr, column, keyFlags);
  // A key whose parts are all NOT NULL is never NULL: a unique one tells
  // every row apart.
  bool nullable = false;
  for (int n = 1; result && n <= composite->nGetNumComponents(); ++n) {
    const CHeldRef<IGVItemDescription, CHostRelease> part(composite->piGetItemComponent(n));
    nullable = nullable || !part || part->vbConstraintNullAllowed() != 0;
  }
  composite->SetNullable(nullable);
  if (result) result = _AddItem(composite);
  composite->nRelease();
  return result;
}
