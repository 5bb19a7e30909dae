// The stand-in host's answer for one computed output item of a parsed
// query: an IInfoRubrique whose answers a test sets, with an optional
// expression tree (ExpressionRoot) of a given kind.
//
// Counting follows the host's rules: the output item carries its count
// right after its table pointer and starts at 1 (the host's own); the tree
// starts at 1 too and every piGetTree hands out one more reference. Tests
// read the counts to check that the driver gave back what it took.
#pragma once

#include <ov/SQLParserInformation.h>

#include <string>

namespace ovhost {

class ExpressionRoot final : public IExpOpExpression {
 public:
  explicit ExpressionRoot(int kind) : kind(kind) {}

  int kind;
  int references = 1;

  int nAddRef() override { return ++references; }
  int nRelease() override { return --references; }
  int eGetKind() override { return kind; }
  IExpOpExpression* piGetLeft() override { return nullptr; }
  IExpOpExpression* piGetRight() override { return nullptr; }
  const wchar_t* pszGetItemName() override { return L""; }
  CAny* pGetValue() override { return nullptr; }
  STSQLTextPosition stGetTokenPosition() override { return {0, 0}; }
  const wchar_t* pszGetTableName() override { return nullptr; }
  STSQLTextPosition stGetPosition() override { return {0, 0}; }
  int bOuterJoin() override { return 0; }
  int eGetZBType() override { return 0; }
  wchar_t cGetLikeEscape() override { return 0; }
  IExpOpExpression* piGetNextOperand(int*) override { return nullptr; }
};

class ComputedOutputItem final : public IInfoRubrique {
 public:
  std::wstring outputName = L"Expr";
  int expressionKind = 1;
  int size = 0;
  int engineType = 0;
  ExpressionRoot* tree = nullptr;  // not owned

  int nRelease() override { return --m_nSQLEngineRefCount; }
  const wchar_t* pszGetTableAlias() override { return L""; }
  const wchar_t* pszGetOutputName() override { return outputName.c_str(); }
  const wchar_t* pszGetItemName() override { return L""; }
  const wchar_t* pszGetOrderByText() override { return outputName.c_str(); }
  int nGetExpressionKind() override { return expressionKind; }
  int nGetSize() override { return size; }
  int eGetZBType() override { return engineType; }
  IExpOpExpression* piGetTree() override {
    if (tree == nullptr) return nullptr;
    tree->nAddRef();
    return tree;
  }
  STSQLTextPosition stGetPosition() override { return {0, 0}; }
  const wchar_t* pszGetTableName() override { return L""; }
  int bHasTable() override { return 0; }
};

}  // namespace ovhost
