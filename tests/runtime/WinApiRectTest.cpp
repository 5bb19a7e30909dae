// Rectangles with the Windows rules: right and bottom exclusive.
#include <gtest/gtest.h>

#include <climits>

#include "runtime/WinApiRect.h"

namespace {

::testing::AssertionResult Is(const tagRECT& rect, LONG left, LONG top, LONG right, LONG bottom) {
  if (rect.left == left && rect.top == top && rect.right == right && rect.bottom == bottom)
    return ::testing::AssertionSuccess();
  // Reports the actual edges, since a bare comparison would only say that the rectangles differ.
  return ::testing::AssertionFailure() << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", "
                                       << rect.bottom << "}";
}

TEST(RectTest, EmptinessAndPoints) {
  tagRECT rect;
  ASSERT_TRUE(SetRect(&rect, 1, 2, 5, 6));
  EXPECT_FALSE(IsRectEmpty(&rect));
  // The top left corner belongs to the rectangle. With right 5 and bottom 6 the last point inside
  // is {4, 5}.
  EXPECT_TRUE(PtInRect(&rect, {1, 2}));
  EXPECT_TRUE(PtInRect(&rect, {4, 5}));
  EXPECT_FALSE(PtInRect(&rect, {5, 5}));
  EXPECT_FALSE(PtInRect(&rect, {4, 6}));
  EXPECT_FALSE(PtInRect(&rect, {0, 3}));

  // No width, no height, left beyond right, and the widest possible rectangle with no height: one
  // empty direction is enough.
  const tagRECT empties[] = {{1, 1, 1, 5}, {1, 5, 4, 5}, {4, 1, 1, 5}, {INT_MIN, 0, INT_MAX, 0}};
  for (const tagRECT& empty : empties) {
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_TRUE(bEmule_IsRectEmpty(&empty));
  }
  // The width is 2^32 - 1, which would wrap to -1 in 32 bits and look empty, so the edges have to
  // be compared and not subtracted.
  const tagRECT huge = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_FALSE(IsRectEmpty(&huge));
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));

  ASSERT_TRUE(SetRectEmpty(&rect));
  EXPECT_TRUE(Is(rect, 0, 0, 0, 0));
  tagRECT copy;
  const tagRECT source = {3, 4, 5, 6};
  ASSERT_TRUE(CopyRect(&copy, &source));
  EXPECT_TRUE(EqualRect(&copy, &source));
  copy.bottom = 7;
  EXPECT_FALSE(EqualRect(&copy, &source));
}

TEST(RectTest, MovesAndGrows) {
  tagRECT rect = {0, 0, 10, 10};
  ASSERT_TRUE(OffsetRect(&rect, 3, -2));
  EXPECT_TRUE(Is(rect, 3, -2, 13, 8));
  ASSERT_TRUE(bEmule_OffsetRect(&rect, -3, 2));
  EXPECT_TRUE(Is(rect, 0, 0, 10, 10));
  // Each amount is applied to both sides: 2 moves left to -2 and right to 12, while -1 moves top
  // to 1 and bottom to 9.
  ASSERT_TRUE(InflateRect(&rect, 2, -1));
  EXPECT_TRUE(Is(rect, -2, 1, 12, 9));
  // Signed overflow is undefined in C++, so the wrapped edge asked for here cannot come from a
  // plain signed addition.
  tagRECT edge = {0, 0, INT_MAX, 1};
  ASSERT_TRUE(OffsetRect(&edge, 1, 0));  // wraps as on Windows
  EXPECT_TRUE(Is(edge, 1, 0, INT_MIN, 1));
}

// One row for the tests of two rectangles: the operands, the return value and the rectangle that
// must be stored, which is all zero where the result is 0.
struct SPairCase {
  tagRECT a;
  tagRECT b;
  BOOL result;
  tagRECT expected;
};

TEST(RectTest, Intersection) {
  const SPairCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, 1, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {0, 0, 0, 0}},  // touching edges do not overlap
      {{0, 0, 10, 10}, {3, 3, 3, 8}, 0, {0, 0, 0, 0}},     // empty input
  };
  for (const SPairCase& test : cases) {
    // Filled with nines so that a zero rectangle in the result must have been written by the call.
    tagRECT out = {9, 9, 9, 9};
    EXPECT_EQ(IntersectRect(&out, &test.a, &test.b), test.result);
    EXPECT_TRUE(EqualRect(&out, &test.expected));
    tagRECT again = {9, 9, 9, 9};
    // The operands are swapped here, so this checks the second function and that the order does
    // not matter.
    EXPECT_EQ(bEmule_IntersectRect(&again, &test.b, &test.a), test.result);
    EXPECT_TRUE(EqualRect(&again, &test.expected));
  }
}

TEST(RectTest, Union) {
  // An empty operand is left out instead of merged. In the third row the smallest and largest
  // edges would give {1, 1, 9, 20}, but {9, 9, 9, 20} has no width, so the first rectangle comes
  // back alone.
  const SPairCase cases[] = {
      {{0, 0, 2, 2}, {5, 5, 6, 8}, 1, {0, 0, 6, 8}},
      {{0, 0, 0, 0}, {5, 5, 6, 8}, 1, {5, 5, 6, 8}},
      {{1, 1, 3, 3}, {9, 9, 9, 20}, 1, {1, 1, 3, 3}},
      {{1, 1, 1, 3}, {9, 9, 9, 20}, 0, {0, 0, 0, 0}},
  };
  for (const SPairCase& test : cases) {
    tagRECT out = {9, 9, 9, 9};
    EXPECT_EQ(UnionRect(&out, &test.a, &test.b), test.result);
    EXPECT_TRUE(EqualRect(&out, &test.expected));
  }
}

TEST(RectTest, Subtraction) {
  // The result has to be one rectangle, so something is cut only if b spans a in one direction and
  // reaches one of its edges in the other. In the first row b covers the full height and the left
  // edge, and left moves from 0 to 4. Otherwise a comes back whole, still with result 1; 0 means
  // that nothing is left.
  const SPairCase cases[] = {
      {{0, 0, 10, 10}, {-5, -5, 4, 15}, 1, {4, 0, 10, 10}},   // a left strip of the full height
      {{0, 0, 10, 10}, {6, 0, 10, 10}, 1, {0, 0, 6, 10}},     // a right strip
      {{0, 0, 10, 10}, {0, -1, 10, 3}, 1, {0, 3, 10, 10}},    // a top strip
      {{0, 0, 10, 10}, {-1, 8, 11, 12}, 1, {0, 0, 10, 8}},    // a bottom strip
      {{0, 0, 10, 10}, {2, 2, 4, 4}, 1, {0, 0, 10, 10}},      // a hole: unchanged
      {{0, 0, 10, 10}, {3, 0, 5, 10}, 1, {0, 0, 10, 10}},     // a middle band: unchanged
      {{0, 0, 10, 10}, {20, 20, 30, 30}, 1, {0, 0, 10, 10}},  // apart
      {{0, 0, 10, 10}, {-1, -1, 11, 11}, 0, {0, 0, 0, 0}},    // covered
      {{0, 0, 0, 10}, {20, 20, 30, 30}, 0, {0, 0, 0, 0}},     // empty
  };
  for (const SPairCase& test : cases) {
    tagRECT out = {9, 9, 9, 9};
    EXPECT_EQ(SubtractRect(&out, &test.a, &test.b), test.result);
    EXPECT_TRUE(Is(out, test.expected.left, test.expected.top, test.expected.right, test.expected.bottom));
  }
}

}  // namespace
