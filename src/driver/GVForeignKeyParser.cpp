/*
 * Scans the text of a CREATE TABLE statement for foreign key clauses, and translates their rules
 * between text, enum and code. g_ParseForeignKeys moves a CReader from one "CONSTRAINT" to the
 * next and lets ReadForeignKey try the clause that follows. A failed try may leave the reader
 * anywhere further on, so the caller puts it back before searching again.
 */
#include "driver/GVForeignKeyParser.h"

#include <cwchar>
#include <cwctype>

namespace {

// A cursor over text it does not own: the text must be non-null and outlive the reader. bKeyword
// and bChar leave the position alone when they fail, whereas bIdentifier and bColumnList may have
// moved it.
class CReader {
 public:
  explicit CReader(const wchar_t* text) : m_pszText(text), m_nLength(wcslen(text)) {}

  size_t nPos() const { return m_nPos; }
  void SetPos(size_t pos) { m_nPos = pos; }
  bool bEnd() const { return m_nPos >= m_nLength; }

  void SkipBlanks() {
    while (!bEnd() && (m_pszText[m_nPos] == L' ' || m_pszText[m_nPos] == L'\t' || m_pszText[m_nPos] == L'\r' ||
                       m_pszText[m_nPos] == L'\n'))
      ++m_nPos;
  }

  // The keyword (ignoring case) followed by something that cannot continue
  // a word; the reader moves past it.
  bool bKeyword(const wchar_t* word) {
    const size_t n = wcslen(word);
    if (m_nPos + n > m_nLength) return false;
    for (size_t i = 0; i < n; ++i)
      if (towupper(m_pszText[m_nPos + i]) != towupper(word[i])) return false;
    // Without this check "NO" would match the start of "NOT". The end of the text also counts as
    // the end of a word.
    if (m_nPos + n < m_nLength && (iswalnum(m_pszText[m_nPos + n]) || m_pszText[m_nPos + n] == L'_')) return false;
    m_nPos += n;
    return true;
  }

  bool bChar(wchar_t ch) {
    if (bEnd() || m_pszText[m_nPos] != ch) return false;
    ++m_nPos;
    return true;
  }

  // An identifier between backquotes, doubled backquotes read as one.
  bool bIdentifier(std::wstring* name) {
    if (!bChar(L'`')) return false;
    name->clear();
    while (!bEnd()) {
      const wchar_t ch = m_pszText[m_nPos++];
      // A backquote is closing unless another follows directly: `a``b` gives the name a`b. One
      // that is the last character of the text closes the name too.
      if (ch != L'`') {
        name->push_back(ch);
      } else if (!bEnd() && m_pszText[m_nPos] == L'`') {
        name->push_back(L'`');
        ++m_nPos;
      } else {
        return true;
      }
    }
    // The text ended before a closing backquote.
    return false;
  }

  // "(" identifiers separated by "," ")", blanks allowed between them.
  bool bColumnList(std::vector<std::wstring>* columns) {
    columns->clear();
    SkipBlanks();
    if (!bChar(L'(')) return false;
    for (;;) {
      SkipBlanks();
      std::wstring name;
      // At least one identifier is required, so "()" is refused, and so is a comma right before
      // the closing parenthesis.
      if (!bIdentifier(&name)) return false;
      columns->push_back(name);
      SkipBlanks();
      if (bChar(L')')) return true;
      if (!bChar(L',')) return false;
    }
  }

  // The rule after ON DELETE or ON UPDATE.
  eSQLForeignKeysRules eRule() {
    SkipBlanks();
    if (bKeyword(L"CASCADE")) return GV_FK_CASCADE;
    if (bKeyword(L"RESTRICT")) return GV_FK_RESTRICT;
    const size_t start = m_nPos;
    if (bKeyword(L"SET")) {
      SkipBlanks();
      if (bKeyword(L"NULL")) return GV_FK_SET_NULL;
      if (bKeyword(L"DEFAULT")) return GV_FK_SET_DEFAULT;
    } else if (bKeyword(L"NO")) {
      SkipBlanks();
      if (bKeyword(L"ACTION")) return GV_FK_NO_ACTION;
    }
    // "SET" or "NO" may have been consumed without a known second word, so the cursor returns to
    // the start of the rule. An unknown rule counts as RESTRICT and does not make the clause fail.
    m_nPos = start;
    return GV_FK_RESTRICT;
  }

  // The next "CONSTRAINT" (exact case) at or after the position; false when
  // there is none.
  bool bFindConstraint() {
    const wchar_t* found = wcsstr(m_pszText + m_nPos, L"CONSTRAINT");
    if (found == nullptr) return false;
    // Stepping over the word makes each search start further on, which guarantees that the loop in
    // g_ParseForeignKeys ends.
    m_nPos = static_cast<size_t>(found - m_pszText) + wcslen(L"CONSTRAINT");
    return true;
  }

 private:
  const wchar_t* m_pszText;
  size_t m_nLength;
  size_t m_nPos = 0;
};

// The clause after "CONSTRAINT"; false when it is not a well-formed foreign
// key.
bool ReadForeignKey(CReader& reader, STGVForeignKey* key) {
  reader.SkipBlanks();
  if (!reader.bIdentifier(&key->m_clName)) return false;
  reader.SkipBlanks();
  if (!reader.bKeyword(L"FOREIGN")) return false;
  reader.SkipBlanks();
  if (!reader.bKeyword(L"KEY")) return false;
  if (!reader.bColumnList(&key->m_clColumns)) return false;
  reader.SkipBlanks();
  if (!reader.bKeyword(L"REFERENCES")) return false;
  reader.SkipBlanks();
  std::wstring table;
  if (!reader.bIdentifier(&table)) return false;
  key->m_clReferencedDatabase.clear();
  key->m_clReferencedName = table;
  // What was read as the table turns out to be the database when a dot follows directly:
  // `shop`.`item` gives database shop, name item and table shop.item.
  if (reader.bChar(L'.')) {
    std::wstring name;
    if (!reader.bIdentifier(&name)) return false;
    key->m_clReferencedDatabase = table;
    key->m_clReferencedName = name;
    table += L'.';
    table += name;
  }
  key->m_clReferencedTable = table;
  if (!reader.bColumnList(&key->m_clReferencedColumns)) return false;
  // The rules, in either order, each at most once.
  bool deleteRead = false;
  bool updateRead = false;
  for (;;) {
    // Taken before the blanks, so that whatever is not a rule is left unread right after the last
    // accepted part. A second ON DELETE also ends the loop this way, and the first rule stands.
    const size_t before = reader.nPos();
    reader.SkipBlanks();
    if (!reader.bKeyword(L"ON")) {
      reader.SetPos(before);
      break;
    }
    reader.SkipBlanks();
    if (!deleteRead && reader.bKeyword(L"DELETE")) {
      key->m_eOnDelete = reader.eRule();
      deleteRead = true;
    } else if (!updateRead && reader.bKeyword(L"UPDATE")) {
      key->m_eOnUpdate = reader.eRule();
      updateRead = true;
    } else {
      reader.SetPos(before);
      break;
    }
  }
  return true;
}

}  // namespace

std::vector<STGVForeignKey> g_ParseForeignKeys(const wchar_t* createTable) {
  std::vector<STGVForeignKey> keys;
  if (createTable == nullptr) return keys;
  CReader reader(createTable);
  while (reader.bFindConstraint()) {
    const size_t after = reader.nPos();
    STGVForeignKey key;
    if (ReadForeignKey(reader, &key)) {
      keys.push_back(std::move(key));
    } else {
      // Back to just after the keyword, since the failed try may have run past the next
      // "CONSTRAINT"; an unclosed backquote, for instance, reads on to the end of the text.
      reader.SetPos(after);
    }
  }
  return keys;
}

// Stricter than CReader::eRule: "set null" is recognised, but two spaces between the words give
// GV_FK_OTHER, as does a null text.
eSQLForeignKeysRules g_eTextToForeignKeyRule(const wchar_t* text) {
  std::wstring upper = text != nullptr ? text : L"";
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
  if (upper == L"NO ACTION") return GV_FK_NO_ACTION;
  if (upper == L"RESTRICT") return GV_FK_RESTRICT;
  if (upper == L"SET NULL") return GV_FK_SET_NULL;
  if (upper == L"SET DEFAULT") return GV_FK_SET_DEFAULT;
  if (upper == L"CASCADE") return GV_FK_CASCADE;
  return GV_FK_OTHER;
}

// Two rules share "2023", so a code cannot always be turned back into its rule. The results are
// string literals, which the caller must not free.
const wchar_t* g_pszForeignKeyRuleCode(eSQLForeignKeysRules rule) {
  switch (rule) {
    case GV_FK_CASCADE:
      return L"2022";
    case GV_FK_RESTRICT:
      return L"2021";
    case GV_FK_SET_NULL:
    case GV_FK_SET_DEFAULT:
      return L"2023";
    case GV_FK_NO_ACTION:
      return L"2020";
    case GV_FK_OTHER:
      break;
  }
  return L"";
}
