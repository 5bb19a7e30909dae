/*
 * Computes with rectangles whose left and top edges belong to them while right and bottom do not.
 * bEmpty holds the shared rule for emptiness, on which the intersection, union and subtraction
 * build. Their results are worked out in full before being stored, so the destination may be one
 * of the sources. The functions with the bEmule_ prefix just forward to their namesakes.
 */
#include "runtime/WinApiRect.h"

namespace {

// Windows coordinates wrap around; signed overflow must not be undefined.
LONG Wrapped(LONG value, int delta) {
  return static_cast<LONG>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

// Edges in the wrong order count as empty, just like a width or height of zero.
bool bEmpty(const tagRECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

LONG Smaller(LONG a, LONG b) { return a < b ? a : b; }
LONG Larger(LONG a, LONG b) { return a > b ? a : b; }

}  // namespace

BOOL SetRect(tagRECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return 0;
  *rect = {left, top, right, bottom};
  return 1;
}

BOOL SetRectEmpty(tagRECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(tagRECT* destination, const tagRECT* source) {
  if (destination == nullptr || source == nullptr) return 0;
  *destination = *source;
  return 1;
}

BOOL IsRectEmpty(const tagRECT* rect) { return rect == nullptr || bEmpty(*rect); }

BOOL bEmule_IsRectEmpty(const tagRECT* rect) { return IsRectEmpty(rect); }

BOOL EqualRect(const tagRECT* a, const tagRECT* b) {
  if (a == nullptr || b == nullptr) return 0;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const tagRECT* rect, tagPOINT point) {
  if (rect == nullptr) return 0;
  // The rectangle 0, 0, 10, 10 holds the point 9, 9 but not 10, 9, so two rectangles sharing an
  // edge never both claim a point.
  return rect->left <= point.x && point.x < rect->right && rect->top <= point.y && point.y < rect->bottom;
}

BOOL OffsetRect(tagRECT* rect, int dx, int dy) {
  if (rect == nullptr) return 0;
  *rect = {Wrapped(rect->left, dx), Wrapped(rect->top, dy), Wrapped(rect->right, dx), Wrapped(rect->bottom, dy)};
  return 1;
}

BOOL bEmule_OffsetRect(tagRECT* rect, int dx, int dy) { return OffsetRect(rect, dx, dy); }

// Both sides move, so the width changes by twice dx: left 10 and right 20 with dx = 3 become 7 and
// 23. Negative amounts shrink the rectangle and may leave it empty.
BOOL InflateRect(tagRECT* rect, int dx, int dy) {
  if (rect == nullptr) return 0;
  *rect = {Wrapped(rect->left, -dx), Wrapped(rect->top, -dy), Wrapped(rect->right, dx), Wrapped(rect->bottom, dy)};
  return 1;
}

BOOL IntersectRect(tagRECT* destination, const tagRECT* a, const tagRECT* b) {
  if (destination == nullptr) return 0;
  if (a != nullptr && b != nullptr && !bEmpty(*a) && !bEmpty(*b)) {
    // 0, 0, 10, 10 and 5, 5, 15, 15 overlap in 5, 5, 10, 10. Rectangles that merely touch give an
    // empty overlap and so the result 0.
    const tagRECT overlap = {Larger(a->left, b->left), Larger(a->top, b->top), Smaller(a->right, b->right),
                             Smaller(a->bottom, b->bottom)};
    if (!bEmpty(overlap)) {
      *destination = overlap;
      return 1;
    }
  }
  SetRectEmpty(destination);
  return 0;
}

BOOL bEmule_IntersectRect(tagRECT* destination, const tagRECT* a, const tagRECT* b) {
  return IntersectRect(destination, a, b);
}

BOOL UnionRect(tagRECT* destination, const tagRECT* a, const tagRECT* b) {
  if (destination == nullptr || a == nullptr || b == nullptr) return 0;
  // An empty rectangle adds nothing to the union; otherwise one at the origin would stretch the
  // result to 0, 0. For two filled ones the result is their bounding box, gaps included.
  if (bEmpty(*a) && bEmpty(*b)) {
    SetRectEmpty(destination);
    return 0;
  }
  if (bEmpty(*a)) {
    *destination = *b;
  } else if (bEmpty(*b)) {
    *destination = *a;
  } else {
    *destination = {Smaller(a->left, b->left), Smaller(a->top, b->top), Larger(a->right, b->right),
                    Larger(a->bottom, b->bottom)};
  }
  return 1;
}

BOOL SubtractRect(tagRECT* destination, const tagRECT* a, const tagRECT* b) {
  if (destination == nullptr || a == nullptr || b == nullptr || bEmpty(*a)) {
    SetRectEmpty(destination);
    return 0;
  }
  // The answer has to be a single rectangle. When b cuts out a corner, a hole or a middle strip,
  // what remains is not one, and a is returned whole.
  tagRECT rest = *a;
  tagRECT overlap;
  if (IntersectRect(&overlap, a, b)) {
    if (EqualRect(&overlap, a)) {
      SetRectEmpty(destination);
      return 0;
    }
    if (overlap.top == a->top && overlap.bottom == a->bottom) {
      // b spans a's whole height: it can cut a strip off the left or right.
      if (overlap.left == a->left) {
        // Taking 0, 0, 4, 10 from 0, 0, 10, 10 moves the left edge to 4 and leaves 4, 0, 10, 10.
        rest.left = overlap.right;
      } else if (overlap.right == a->right) {
        rest.right = overlap.left;
      }
    } else if (overlap.left == a->left && overlap.right == a->right) {
      // The same for a strip across the whole width, cut off the top or the bottom.
      if (overlap.top == a->top) {
        rest.top = overlap.bottom;
      } else if (overlap.bottom == a->bottom) {
        rest.bottom = overlap.top;
      }
    }
  }
  *destination = rest;
  return 1;
}
