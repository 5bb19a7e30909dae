/*
 * Tells whether equal values of a key mean one row, from the item's own flags and, for a composite
 * key, its parts.
 */
#include "model/GVKeyIdentity.h"

#include <ov/GVItemType.h>
#include <ov/IGVItemDescription.h>

namespace {

bool ColumnMayHoldNull(IGVItemDescription* item) {
  if (item->nGetVersion() >= 9) return item->vbConstraintNullAllowed() != 0;
  const int type = item->eGVGetItemType();
  return !(item->bPrimary() || type == GV_IT_IDAUTO || type == GV_IT_IDAUTO4);
}

}  // namespace

bool g_bKeyMayHoldNull(IGVItemDescription* key) {
  if (key == nullptr) return true;
  if (!key->bIsComposedKey()) return ColumnMayHoldNull(key);
  const int count = key->nGetNumComponents();
  // With no components to ask, a composite key counts as nullable, so unique alone doesn't make it
  // identifying.
  bool mayHoldNull = count == 0;
  for (int n = 1; n <= count && !mayHoldNull; ++n) {
    IGVItemDescription* component = key->piGetItemComponent(n);
    mayHoldNull = component == nullptr || ColumnMayHoldNull(component);
    // Released before the loop condition can stop on this component.
    if (component != nullptr) component->nExternalRelease();
  }
  return mayHoldNull;
}

bool g_bKeyIdentifiesRows(IGVItemDescription* key) {
  if (key == nullptr) return false;
  if (key->bPrimary()) return true;
  return key->bUnique() && !g_bKeyMayHoldNull(key);
}
