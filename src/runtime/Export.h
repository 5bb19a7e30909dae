// Marks a function that the host looks up by name in the built library. The
// version script names the same functions; everything else stays hidden.
#pragma once

#define OV_EXPORT __attribute__((visibility("default")))
