// Reads the foreign keys out of the text of a table's CREATE TABLE
// statement as the server shows it (SHOW CREATE TABLE).
//
// A foreign key is a clause
//   CONSTRAINT `name` FOREIGN KEY (`a`, `b`) REFERENCES `table` (`x`, `y`)
//     [ON DELETE rule] [ON UPDATE rule]
// where each name is an identifier between backquotes (a backquote inside
// doubled) and the referenced table may be qualified by its database
// (`db`.`table`). Keywords are read ignoring case, blanks are spaces, tabs
// and line breaks. A constraint of any other form (CHECK, UNIQUE, a
// malformed clause) is skipped and the reading goes on with the next
// "CONSTRAINT"; nothing in the text can stop the reading of the clauses
// after it.
#pragma once

#include <string>
#include <vector>

#include "driver/GVDriverSQL.h"

struct STGVForeignKey {
  std::wstring m_clName;
  std::vector<std::wstring> m_clColumns;            // of the table, in order
  std::wstring m_clReferencedTable;                 // "db.table" when qualified
  // The parts of the referenced table as the server names them: its
  // database (empty when the text gives none: the table's own) and its
  // name.
  std::wstring m_clReferencedDatabase;
  std::wstring m_clReferencedName;
  std::vector<std::wstring> m_clReferencedColumns;  // in order
  eSQLForeignKeysRules m_eOnDelete = GV_FK_RESTRICT;  // RESTRICT when no clause
  eSQLForeignKeysRules m_eOnUpdate = GV_FK_RESTRICT;
};

// The foreign keys of the text, in their order; none for a null text.
std::vector<STGVForeignKey> g_ParseForeignKeys(const wchar_t* createTable);

// The rule of a rule text: the text in upper case compared exactly with
// "NO ACTION", "RESTRICT", "SET NULL", "SET DEFAULT" and "CASCADE";
// GV_FK_OTHER for anything else.
eSQLForeignKeysRules g_eTextToForeignKeyRule(const wchar_t* text);

// The code by which the host's analysis model knows a rule: "2022"
// CASCADE, "2021" RESTRICT, "2023" SET NULL and SET DEFAULT, "2020" NO
// ACTION; empty for GV_FK_OTHER.
const wchar_t* g_pszForeignKeyRuleCode(eSQLForeignKeysRules rule);
