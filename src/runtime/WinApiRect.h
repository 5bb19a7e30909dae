// Rectangles and points of the Windows API for the Linux build.
//
// Right and bottom are exclusive; a rectangle is empty when it has no width
// or no height (right <= left or bottom <= top). Coordinates wrap around on
// overflow as they do on Windows. A null rectangle makes a function fail (0).
#pragma once

#include "runtime/WinTypes.h"

#ifndef _WIN32
struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct tagPOINT {
  LONG x;
  LONG y;
};
using RECT = tagRECT;
using POINT = tagPOINT;
using LPRECT = tagRECT*;
using LPCRECT = const tagRECT*;

BOOL SetRect(tagRECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(tagRECT* rect);  // all zeros
BOOL CopyRect(tagRECT* destination, const tagRECT* source);
// 1 for an empty or a null rectangle.
BOOL IsRectEmpty(const tagRECT* rect);
BOOL bEmule_IsRectEmpty(const tagRECT* rect);
BOOL EqualRect(const tagRECT* a, const tagRECT* b);
BOOL PtInRect(const tagRECT* rect, tagPOINT point);
BOOL OffsetRect(tagRECT* rect, int dx, int dy);
BOOL bEmule_OffsetRect(tagRECT* rect, int dx, int dy);
// Grows by dx on the left and right, dy at the top and bottom (negative
// values shrink).
BOOL InflateRect(tagRECT* rect, int dx, int dy);
// The overlap of two non-empty rectangles; otherwise all zeros and 0.
BOOL IntersectRect(tagRECT* destination, const tagRECT* a, const tagRECT* b);
BOOL bEmule_IntersectRect(tagRECT* destination, const tagRECT* a, const tagRECT* b);
// The smallest rectangle holding the non-empty ones; both empty: all zeros
// and 0.
BOOL UnionRect(tagRECT* destination, const tagRECT* a, const tagRECT* b);
// a less b when b covers a completely along one axis from one side, so that
// what remains is a rectangle; a unchanged otherwise. All zeros and 0 when
// nothing remains or a is empty.
BOOL SubtractRect(tagRECT* destination, const tagRECT* a, const tagRECT* b);
#endif
