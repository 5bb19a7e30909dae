#include "model/GVKeyShare.h"

#include <ov/IGVItemDescription.h>

#include "driver/GVDeclaredType.h"

namespace {

// The longest text of a type the server keeps in bytes of its own: an
// IPv6 address written in full with an IPv4 tail, a UUID with its dashes,
// a dotted IPv4 address.
int LongestOwnBytesText(const wchar_t* declared) {
  if (g_bDeclaredAs(declared, L"inet6")) return 45;
  if (g_bDeclaredAs(declared, L"uuid")) return 36;
  if (g_bDeclaredAs(declared, L"inet4")) return 15;
  return 0;
}

}  // namespace

int g_nKeyShare(IGVItemDescription* item) {
  if (item == nullptr) return 0;
  const int dimension = item->nGetDimension() > 0 ? item->nGetDimension() : 1;
  switch (item->eGVGetItemType()) {
    case GV_IT_UNICODE:
      return item->nGetLogicalSize(-1) * 2;
    case GV_IT_BINAIRE:
      return item->nGetItemSize() * dimension;
    case GV_IT_MEMOTEXTE:
    case GV_IT_MEMOUNICODE: {
      const int longest = LongestOwnBytesText(g_pszDeclaredType(item));
      if (longest > 0) return longest * (item->eGVGetItemType() == GV_IT_MEMOUNICODE ? 2 : 1);
      return item->nGetLogicalSize(-1);
    }
    default:
      return item->nGetLogicalSize(-1);
  }
}
