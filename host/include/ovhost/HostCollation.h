// The stand-in host's database-engine interface (IZBForGV) and its
// collation object, for the driver's Unicode keys.
//
// The collation maps a text through the locale information's maps (case to
// upper case, accents removed, blanks and punctuation removed, as the flags
// ask), then writes the mapped characters as UTF-16 whose units are moved so
// that unit order is code-point order: U+E000 to U+FFFF become 0xD800 to
// 0xF7FF and the surrogates 0xF800 to 0xFFFF. A zero unit ends the units when
// there is room for it. Thread-safe: no state.
#pragma once

#include <ov/ZBForGV.h>

#include <ovhost/HostVm.h>

namespace ovhost {

// The engine interface; `withCollation` false gives one that has no
// collation object.
OVHOST_API IZBForGV* ZBForGV(bool withCollation = true);

}  // namespace ovhost
