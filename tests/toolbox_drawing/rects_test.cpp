// Rectangle and point arithmetic, with the classic edge cases pinned.
#include <gtest/gtest.h>

#include "support/test_port.h"
#include "toolbox/toolutils.h"

namespace {

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}
Point P(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

TEST(Rects, SectRectOverlapTouchAndAlias) {
  struct Case {
    Rect a, b, expected;
    bool overlap;
  } cases[] = {
      {R(0, 0, 10, 10), R(5, 5, 15, 15), R(5, 5, 10, 10), true},
      {R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 0, 0), false},  // sharing an edge is no overlap
      {R(0, 0, 10, 10), R(2, 2, 3, 3), R(2, 2, 3, 3), true},
      {R(0, 0, 10, 10), R(5, 5, 5, 8), R(0, 0, 0, 0), false},    // empty source
      {R(10, 10, 0, 0), R(0, 0, 10, 10), R(0, 0, 0, 0), false},  // inverted source
      {R(-32768, -32768, 32767, 32767), R(1, 2, 3, 4), R(1, 2, 3, 4), true},
  };
  for (const Case& c : cases) {
    Rect out = R(9, 9, 9, 9);
    EXPECT_EQ(SectRect(&c.a, &c.b, &out), c.overlap);
    EXPECT_EQ(out, c.expected);
    Rect alias = c.a;
    EXPECT_EQ(SectRect(&alias, &c.b, &alias), c.overlap);
    EXPECT_EQ(alias, c.expected);
  }
}

TEST(Rects, UnionEqualEmptyAndPointTests) {
  Rect u;
  const Rect a = R(0, 0, 10, 10), b = R(5, -5, 20, 8);
  UnionRect(&a, &b, &u);
  EXPECT_EQ(u, R(0, -5, 20, 10));
  EXPECT_TRUE(EqualRect(&a, &a));
  EXPECT_FALSE(EqualRect(&a, &b));

  const Rect empties[] = {R(0, 0, 0, 10), R(0, 0, 10, 0), R(5, 5, 4, 6), R(5, 5, 6, 4)};
  for (const Rect& e : empties) EXPECT_TRUE(EmptyRect(&e));
  EXPECT_FALSE(EmptyRect(&a));

  // A rectangle holds the points on its top and left edges, not those on
  // its bottom and right edges.
  EXPECT_TRUE(PtInRect(P(0, 0), &a));
  EXPECT_TRUE(PtInRect(P(9, 9), &a));
  EXPECT_FALSE(PtInRect(P(10, 5), &a));
  EXPECT_FALSE(PtInRect(P(5, 10), &a));
  EXPECT_FALSE(PtInRect(P(-1, 5), &a));
  const Rect inverted = R(10, 10, 0, 0);
  EXPECT_FALSE(PtInRect(P(5, 5), &inverted));
}

TEST(Rects, InsetAndOffsetSaturateAndEmpty) {
  Rect r = R(0, 0, 10, 10);
  InsetRect(&r, 2, 3);
  EXPECT_EQ(r, R(3, 2, 7, 8));
  InsetRect(&r, -2, -3);
  EXPECT_EQ(r, R(0, 0, 10, 10));
  InsetRect(&r, 5, 1);  // no width left: the classic empty rectangle
  EXPECT_EQ(r, R(0, 0, 0, 0));

  Rect far = R(32760, 32760, 32767, 32767);
  OffsetRect(&far, 100, 100);  // saturates instead of wrapping to -32768
  EXPECT_EQ(far, R(32767, 32767, 32767, 32767));
  Rect low = R(-32760, -32760, -32750, -32750);
  OffsetRect(&low, -100, 5);
  EXPECT_EQ(low, R(-32755, -32768, -32745, -32768));
}

TEST(Rects, PinRectKeepsThePointInside) {
  const Rect plot = R(20, 10, 120, 310);
  struct Case {
    Point in, out;
  } cases[] = {
      {P(60, 50), P(60, 50)},   {P(5, 50), P(10, 50)},  // left of the plot: its left column
      {P(310, 50), P(309, 50)},                         // on the right edge: the last column inside
      {P(400, 50), P(309, 50)}, {P(60, 0), P(60, 20)}, {P(60, 120), P(60, 119)}, {P(-32768, 32767), P(10, 119)},
  };
  for (const Case& c : cases) {
    const SInt32 packed = PinRect(&plot, c.in);
    EXPECT_EQ(HiWord(packed), c.out.v) << c.in.h << "," << c.in.v;
    EXPECT_EQ(LoWord(packed), c.out.h) << c.in.h << "," << c.in.v;
  }
  // The classic order of the tests: left first, so an empty rectangle pins
  // a point left of it to its left edge and one right of it to left - 1.
  const Rect empty = R(0, 10, 0, 10);
  EXPECT_EQ(LoWord(PinRect(&empty, P(5, 0))), 10);
  EXPECT_EQ(LoWord(PinRect(&empty, P(20, 0))), 9);
  const Rect edge = R(0, -32768, 5, -32768);
  EXPECT_EQ(LoWord(PinRect(&edge, P(0, 0))), -32768);  // right - 1 does not wrap
}

TEST(Rects, Pt2RectSpansTwoPointsInAnyOrder) {
  struct Case {
    Point a, b;
    Rect expected;
  } cases[] = {
      {P(60, 30), P(80, 90), R(30, 60, 90, 80)},
      {P(80, 90), P(60, 30), R(30, 60, 90, 80)},
      {P(80, 30), P(60, 90), R(30, 60, 90, 80)},
      {P(60, 30), P(60, 30), R(30, 60, 30, 60)},  // one point: an empty rectangle at it
      {P(-32768, 32767), P(32767, -32768), R(-32768, -32768, 32767, 32767)},
  };
  for (const Case& c : cases) {
    Rect out;
    Pt2Rect(c.a, c.b, &out);
    EXPECT_EQ(out, c.expected);
  }
  Rect out;
  Pt2Rect(P(60, 30), P(60, 30), &out);
  EXPECT_TRUE(EmptyRect(&out));
}

TEST(Rects, BitOperations) {
  struct Case {
    SInt32 a, b, andResult;
  } cases[] = {
      {0x1234567F, 0xFF, 0x7F},
      {SInt32(0xFFFFFF1E), 0xFF, 0x1E},
      {-1, SInt32(0x80000000), SInt32(0x80000000)},
      {0x0F0F0F0F, 0x00F0F0F0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BitAnd(c.a, c.b), c.andResult);
  EXPECT_EQ(BitOr(0x0F, 0xF0), 0xFF);
  EXPECT_EQ(BitXor(0xFF, 0x0F), 0xF0);
  EXPECT_EQ(BitNot(0), -1);
  EXPECT_EQ(BitShift(1, 4), 16);
  EXPECT_EQ(BitShift(SInt32(0x80000000), -31), 1);  // a logical shift
  EXPECT_EQ(BitShift(1, 33), 2);                    // counts are modulo 32
  EXPECT_EQ(HiWord(SInt32(0xABCD1234)), SInt16(0xABCD));
  EXPECT_EQ(LoWord(SInt32(0xABCD1234)), SInt16(0x1234));
}

}  // namespace
