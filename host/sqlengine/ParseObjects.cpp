/*
 * Holds what a parsed query is made of and answers the host's questions about it. The query owns
 * its structure and filter trees, and expression nodes own their operands, so releasing the query
 * releases whole trees except for parts still held elsewhere. Table names are resolved against the
 * FROM list first and the catalog after it, and descriptions go out with a reference for the
 * caller. The live-object count and the engine identifier are shared by all queries and are
 * atomic.
 */
#include "ParseObjects.h"

#include <ovhost/CallSlot.h>

#include <algorithm>
#include <cwchar>

#include "hostvalues/Any.h"

namespace ovhost::sqlengine {

namespace {

std::atomic<long> g_live{0};
std::atomic<unsigned> g_engineIdentifier{kStandInEngineIdentifier};

// Hands out a host description with a reference for the caller (slot 5).
template <typename T>
T* Referenced(T* description) {
  if (description != nullptr) ovhost::CallSlot<int>(description, 5);
  return description;
}

bool SameName(const std::wstring& a, const std::wstring& b) { return SQLCatalog::Lower(a) == SQLCatalog::Lower(b); }

}  // namespace

LiveCount::LiveCount() { ++g_live; }
// Copies are counted as well, since each copy's destructor counts down.
LiveCount::LiveCount(const LiveCount&) { ++g_live; }
LiveCount::~LiveCount() { --g_live; }

// ---- Expression nodes ----

int ExpressionNode::nAddRef() { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

int ExpressionNode::nRelease() {
  // fetch_sub gives the value before, hence the 1 taken off. acq_rel lets the thread that deletes
  // see what other holders wrote before their release.
  int left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

ExpressionNode::~ExpressionNode() {
  // This node holds one reference on each operand; an operand still held elsewhere survives.
  for (ExpressionNode* operand : operands) operand->nRelease();
  if (parameters != nullptr) parameters->nExternalRelease();
}

IExpOpExpression* ExpressionNode::piGetLeft() { return operands.empty() ? nullptr : operands[0]->Share(); }

IExpOpExpression* ExpressionNode::piGetRight() { return operands.size() < 2 ? nullptr : operands[1]->Share(); }

CAny* ExpressionNode::pGetValue() {
  // A parameter is looked up by name on each call, so a value set after parsing is seen; other
  // nodes answer the value they own.
  if (kind == OPEXP_PARAMETER) return parameters != nullptr ? parameters->pGetValue(itemName.c_str(), 0) : nullptr;
  return value.get();
}

IExpOpExpression* ExpressionNode::piGetNextOperand(int* cursor) {
  if (cursor == nullptr || *cursor < 0 || static_cast<size_t>(*cursor) >= operands.size()) return nullptr;
  // The cursor starts at 0 and moves on by one per operand: with two operands it goes 0, 1, 2, and
  // the third call returns null and leaves it at 2.
  return operands[static_cast<size_t>((*cursor)++)]->Share();
}

// ---- Parts of a query ----

OutputItem::~OutputItem() {
  if (tree != nullptr) tree->nRelease();
}

int FromEntry::nRelease() {
  int left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

Insertion::~Insertion() {
  if (value != nullptr) value->nRelease();
  if (target != nullptr) target->nRelease();
}

Assignment::~Assignment() {
  if (value != nullptr) value->nRelease();
  if (target != nullptr) target->nRelease();
}

int JoinList::nRelease() {
  int left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

JoinList::~JoinList() {
  for (ExpressionNode* join : joins) join->nRelease();
}

IExpOpExpression* JoinList::piGetJoin(int n) {
  if (n < 0 || static_cast<size_t>(n) >= joins.size()) return nullptr;
  return joins[static_cast<size_t>(n)]->Share();
}

QueryStructure::~QueryStructure() {
  for (OutputItem* item : items.entries) item->nRelease();
  for (FromEntry* entry : from.entries) entry->nRelease();
  for (OrderByEntry* entry : orderBy.entries) entry->nRelease();
  // Groups, assignments and insertions have this structure as their only owner and are deleted
  // outright; the parts above are counted and may outlive it.
  for (GroupEntry* entry : groups.entries) delete entry;
  for (Assignment* entry : assignments.entries) delete entry;
  for (Insertion* entry : insertions.entries) delete entry;
  if (joins != nullptr) joins->nRelease();
}

IInfoJoinList* QueryStructure::piGetJoinList() {
  if (joins == nullptr) return nullptr;
  joins->AddRef();
  return joins;
}

// ---- The parse information ----

ParsedQuery::ParsedQuery() = default;

ParsedQuery::~ParsedQuery() {
  structure.reset();
  if (whereTree != nullptr) whereTree->nRelease();
  if (havingTree != nullptr) havingTree->nRelease();
  if (parameters != nullptr) parameters->nExternalRelease();
}

void ParsedQuery::SealValueTable() {
  // The table points into the vectors, so it has to be sealed again after either one grows:
  // growing may move the entries.
  valueTable.nValues = static_cast<uint32_t>(valueEntries.size());
  valueTable.pValues = valueEntries.empty() ? nullptr : valueEntries.data();
  valueTable.nItems = static_cast<uint32_t>(itemEntries.size());
  valueTable.pItems = itemEntries.empty() ? nullptr : itemEntries.data();
}

int ParsedQuery::bGetEngineIdentifier(int, int, unsigned* pnIdentifier) {
  unsigned identifier = g_engineIdentifier.load();
  // Identifier 0 counts as none set, and the caller's variable is then left alone.
  if (identifier == 0 || pnIdentifier == nullptr) return 0;
  *pnIdentifier = identifier;
  return 1;
}

const SQLCatalogTable* ParsedQuery::ResolveTable(const std::wstring& name) const {
  if (structure != nullptr) {
    for (FromEntry* entry : structure->from.entries) {
      // An alias and the table's own name both match: after "FROM client c", "C" and "CLIENT" find
      // the same entry. A match ends the search even when its catalog table is null.
      if (SameName(entry->alias, name) || SameName(entry->tableName, name)) return entry->catalogTable;
    }
  }
  if (name.empty()) return catalog.FindTable(conditionTable);
  return catalog.FindTable(name);
}

IGVItemDescription* ParsedQuery::piGetItemDescription(IInfoRubrique* item) {
  // The cast is unchecked, so a non-null item must be one of this engine's own.
  auto* output = static_cast<OutputItem*>(item);
  if (output == nullptr || output->expressionKind != 0 || output->catalogItem == nullptr) return nullptr;
  return Referenced(output->catalogItem->description);
}

IGVItemDescription* ParsedQuery::piGetTableItemDescription(const wchar_t* table, const wchar_t* item) {
  if (item == nullptr) return nullptr;
  std::vector<const SQLCatalogTable*> tables;
  if (table != nullptr && *table != 0) {
    tables.push_back(ResolveTable(table));
  } else if (structure != nullptr) {
    // Without a table name the FROM list is searched in order, and the first table that has the
    // item wins.
    for (FromEntry* entry : structure->from.entries) tables.push_back(entry->catalogTable);
  } else {
    tables.push_back(ResolveTable(std::wstring()));
  }
  for (const SQLCatalogTable* candidate : tables) {
    if (candidate == nullptr) continue;
    for (const SQLCatalogItem& catalogItem : candidate->items) {
      if (SameName(catalogItem.name, item)) return Referenced(catalogItem.description);
    }
  }
  return nullptr;
}

IGVDataSourceDescription* ParsedQuery::piGetFromDescription(IInfoFrom* from) {
  auto* entry = static_cast<FromEntry*>(from);
  if (entry == nullptr || entry->catalogTable == nullptr) return nullptr;
  return Referenced(entry->catalogTable->description);
}

IGVDataSourceDescription* ParsedQuery::piGetTableDescription(const wchar_t* table) {
  if (table == nullptr) return nullptr;
  const SQLCatalogTable* found = ResolveTable(table);
  return found != nullptr ? Referenced(found->description) : nullptr;
}

void ParsedQuery::vGetDBTableName(const wchar_t* logicalName, wchar_t* buffer) {
  if (buffer == nullptr) return;
  // Set first, so each early return below leaves an empty string.
  buffer[0] = 0;
  if (logicalName == nullptr) return;
  const SQLCatalogTable* found = catalog.FindTable(logicalName);
  if (found == nullptr || found->physicalName.empty()) return;
  // "buffer" must have room for SQLENGINE_TABLE_NAME_SIZE characters; a longer name is cut to
  // leave one for the closing null.
  size_t length = std::min<size_t>(found->physicalName.size(), SQLENGINE_TABLE_NAME_SIZE - 1);
  std::wmemcpy(buffer, found->physicalName.data(), length);
  buffer[length] = 0;
}

}  // namespace ovhost::sqlengine

namespace ovhost {

long LiveSQLEngineObjects() { return sqlengine::g_live.load(); }

// Storing 0 makes bGetEngineIdentifier answer 0 for every query.
void SetSQLEngineIdentifier(unsigned identifier) { sqlengine::g_engineIdentifier.store(identifier); }

}  // namespace ovhost
