// The original text of a command with each parameter shown as ?, the form
// in which condition texts are compared and prepared with placeholders.
#pragma once

#include <string>

#include "sql/GVCommand.h"
#include "sql/GVParameter.h"

inline std::wstring TextWithMarks(CGVCommand* command) {
  const std::wstring original = command->pszGetOriginalSQL();
  std::wstring shown;
  size_t from = 0;
  for (int i = 0; i < command->nGetParameterNbr(); ++i) {
    const size_t at = command->pclGetParameterNoRef(static_cast<unsigned>(i))->nGetPosition();
    shown += original.substr(from, at - from) + L"?";
    from = at;
  }
  return shown + original.substr(from);
}
