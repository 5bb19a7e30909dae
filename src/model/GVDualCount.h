// The release rule of the host-facing descriptions, which carry two plain
// counts: the driver's (internal) and the host's (external).
#pragma once

// Drops one from `count`, whose companion count is `other`, and stores what
// is left in `left`. A count already at 0 changes nothing and leaves 0.
// True when both counts are 0 afterwards: the caller then deletes itself.
inline bool g_bDropCount(int* count, int other, int* left) {
  if (*count <= 0) {
    *left = 0;
    return false;
  }
  *left = --*count;
  return *left == 0 && other == 0;
}
