// What the two files of the command's query rewriting (GVCommandClauses.cpp,
// the clauses; GVCommandExpressions.cpp, the expressions inside them) share.
// Nothing else includes it.
#pragma once

#include <ov/IGVItemDescription.h>
#include <ov/SQLParserInformation.h>

#include "runtime/STR.h"

namespace gvcommand {

// Same name for the host: case and accents ignored.
inline bool SameName(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  return STR_nCompareW(a, b, 3) == 0;
}

inline bool Empty(const wchar_t* text) { return text == nullptr || text[0] == 0; }

// Releases an item description the host handed out.
inline void ReleaseDescription(IGVItemDescription** description) {
  if (*description != nullptr) (*description)->nExternalRelease();
  *description = nullptr;
}

// An expression's place: the whole expression, else its own token.
inline STSQLTextPosition PositionOf(IExpOpExpression* e) {
  const int kind = e->eGetKind();
  if (kind != 1 && kind != 3) {
    const STSQLTextPosition whole = e->stGetPosition();
    if (whole.nStart != 0 || whole.nEnd != 0) return whole;
  }
  return e->stGetTokenPosition();
}

}  // namespace gvcommand
