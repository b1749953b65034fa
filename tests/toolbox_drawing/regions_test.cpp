// Region algebra checked against the rectangle lists it must produce, null
// and degenerate input, and regions drawn into pixels.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_port.h"
#include "toolbox/tbhost.h"

namespace {

using tbtest::Rows;
using tbtest::TestPort;

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

std::vector<Rect> RectsOf(RgnHandle rgn) {
  std::vector<Rect> out(size_t(TBGetRegionRects(rgn, nullptr, 0)));
  TBGetRegionRects(rgn, out.data(), SInt32(out.size()));
  return out;
}

// Regions a test makes, released at its end.
class Regions : public ::testing::Test {
 protected:
  RgnHandle Make(std::initializer_list<Rect> rects) {
    RgnHandle rgn = NewRgn();
    RgnHandle piece = NewRgn();
    for (const Rect& r : rects) {
      RectRgn(piece, &r);
      UnionRgn(rgn, piece, rgn);
    }
    DisposeRgn(piece);
    made_.push_back(rgn);
    return rgn;
  }
  ~Regions() override {
    for (RgnHandle r : made_) DisposeRgn(r);
  }

 private:
  std::vector<RgnHandle> made_;
};

TEST_F(Regions, AlgebraGivesTheExpectedBands) {
  enum class Op { kUnion, kSect, kDiff, kXor };
  struct Case {
    const char* name;
    Op op;
    std::vector<Rect> a, b, expected;
  } cases[] = {
      {"union of overlapping squares",
       Op::kUnion,
       {R(0, 0, 10, 10)},
       {R(5, 5, 15, 15)},
       {R(0, 0, 5, 10), R(5, 0, 10, 15), R(10, 5, 15, 15)}},
      {"union of side-by-side rects merges", Op::kUnion, {R(0, 0, 10, 10)}, {R(0, 10, 10, 20)}, {R(0, 0, 10, 20)}},
      {"sect", Op::kSect, {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, {R(5, 5, 10, 10)}},
      {"sect of disjoint rects", Op::kSect, {R(0, 0, 10, 10)}, {R(20, 20, 30, 30)}, {}},
      {"diff punches a hole",
       Op::kDiff,
       {R(0, 0, 10, 10)},
       {R(3, 3, 6, 6)},
       {R(0, 0, 3, 10), R(3, 0, 6, 3), R(3, 6, 6, 10), R(6, 0, 10, 10)}},
      {"xor of overlapping squares",
       Op::kXor,
       {R(0, 0, 10, 10)},
       {R(5, 5, 15, 15)},
       {R(0, 0, 5, 10), R(5, 0, 10, 5), R(5, 10, 10, 15), R(10, 5, 15, 15)}},
      {"xor of equal rects is empty", Op::kXor, {R(2, 2, 8, 8)}, {R(2, 2, 8, 8)}, {}},
      {"xor with empty", Op::kXor, {R(2, 2, 8, 8)}, {}, {R(2, 2, 8, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result goes to a third region, to the first source and to the
    // second source in turn: the algebra must not read what it has written.
    for (int target = 0; target < 3; ++target) {
      RgnHandle a = NewRgn(), b = NewRgn(), dst = NewRgn();
      RgnHandle piece = NewRgn();
      for (const Rect& r : c.a) RectRgn(piece, &r), UnionRgn(a, piece, a);
      for (const Rect& r : c.b) RectRgn(piece, &r), UnionRgn(b, piece, b);
      RgnHandle out = target == 0 ? dst : target == 1 ? a : b;
      switch (c.op) {
        case Op::kUnion:
          UnionRgn(a, b, out);
          break;
        case Op::kSect:
          SectRgn(a, b, out);
          break;
        case Op::kDiff:
          DiffRgn(a, b, out);
          break;
        case Op::kXor:
          XorRgn(a, b, out);
          break;
      }
      EXPECT_EQ(RectsOf(out), c.expected) << "target " << target;
      EXPECT_EQ(EmptyRgn(out), c.expected.empty());
      for (RgnHandle r : {a, b, dst, piece}) DisposeRgn(r);
    }
  }
}

TEST_F(Regions, TheDragHighlightDifference) {
  // The range drag highlights only what changed between the old and the new
  // rectangle: a = new, b = old, a = a xor b.
  RgnHandle a = Make({}), b = Make({});
  const Rect now = R(10, 60, 110, 81), before = R(10, 60, 110, 71);
  RectRgn(a, &now);
  RectRgn(b, &before);
  XorRgn(a, b, a);
  EXPECT_EQ(RectsOf(a), (std::vector<Rect>{R(10, 71, 110, 81)}));
  // From nothing (an empty old rectangle) the whole new one changes.
  const Rect none = R(0, 0, 0, 0);
  RectRgn(a, &now);
  RectRgn(b, &none);
  XorRgn(a, b, a);
  EXPECT_EQ(RectsOf(a), (std::vector<Rect>{now}));
}

TEST_F(Regions, DegenerateRectsAndNullRegions) {
  RgnHandle rgn = Make({R(0, 0, 4, 4)});
  const Rect degenerate[] = {R(5, 5, 5, 9), R(5, 5, 9, 5), R(9, 9, 5, 5)};
  for (const Rect& r : degenerate) {
    RectRgn(rgn, &r);
    EXPECT_TRUE(EmptyRgn(rgn));
    Rect bounds = R(1, 1, 1, 1);
    GetRegionBounds(rgn, &bounds);
    EXPECT_EQ(bounds, R(0, 0, 0, 0));
  }
  // What a failed NewRgn gives is accepted everywhere and changes nothing.
  RgnHandle none = nullptr;
  const Rect r = R(0, 0, 5, 5);
  RectRgn(none, &r);
  SetRectRgn(none, 0, 0, 5, 5);
  UnionRgn(none, rgn, rgn);
  SectRgn(rgn, none, none);
  XorRgn(none, none, none);
  DiffRgn(rgn, none, rgn);
  OffsetRgn(none, 3, 3);
  InsetRgn(none, 1, 1);
  CopyRgn(none, rgn);
  DisposeRgn(none);
  EXPECT_TRUE(EmptyRgn(none));
  EXPECT_FALSE(PtInRgn(Point{1, 1}, none));
  EXPECT_EQ(TBGetRegionRects(none, nullptr, 0), 0);
  Rect bounds;
  GetRegionBounds(none, &bounds);
  EXPECT_EQ(bounds, R(0, 0, 0, 0));
  TestPort port(4, 4);
  PaintRgn(none);
  FrameRgn(none);
  InvertRgn(none);
  EraseRgn(none);
  EXPECT_EQ(port.CountNot(tbtest::kWhite), 0);
}

TEST_F(Regions, RequestedFailuresOfNewRgn) {
  TBFailNext(kTBFailNewRgn, 2);
  EXPECT_EQ(NewRgn(), nullptr);
  // Ports still get their own clip regions while callers' NewRgn fails.
  {
    TestPort port(4, 4);
    const Rect r = R(1, 1, 3, 3);
    ClipRect(&r);
    const Rect all = R(0, 0, 4, 4);
    PaintRect(&all);
    EXPECT_EQ(port.CountNot(tbtest::kWhite), 4);
  }
  EXPECT_EQ(NewRgn(), nullptr);
  RgnHandle after = NewRgn();
  EXPECT_NE(after, nullptr);
  DisposeRgn(after);
  TBFailNext(kTBFailNewRgn, 5);
  TBFailNext(kTBFailNewRgn, 0);  // cancelled
  after = NewRgn();
  EXPECT_NE(after, nullptr);
  DisposeRgn(after);
}

TEST_F(Regions, HugeCoordinatesDoNotWrap) {
  RgnHandle rgn = Make({R(-32767, -32767, 32767, 32767)});
  Rect bounds;
  GetRegionBounds(rgn, &bounds);
  EXPECT_EQ(bounds, R(-32767, -32767, 32767, 32767));
  OffsetRgn(rgn, 32767, 32767);
  GetRegionBounds(rgn, &bounds);
  EXPECT_EQ(bounds, R(0, 0, 32767, 32767));  // far edge beyond 16 bits, reported saturated
  EXPECT_TRUE(PtInRgn(Point{32767, 32767}, rgn));
  EXPECT_FALSE(PtInRgn(Point{-1, 0}, rgn));
  OffsetRgn(rgn, -32767, -32767);
  GetRegionBounds(rgn, &bounds);
  EXPECT_EQ(bounds, R(-32767, -32767, 32767, 32767));  // kept exactly while beyond
}

TEST_F(Regions, QueriesCopyAndInset) {
  RgnHandle ell = Make({R(0, 0, 2, 6), R(2, 0, 6, 2)});  // an L
  EXPECT_TRUE(PtInRgn(Point{1, 5}, ell));
  EXPECT_TRUE(PtInRgn(Point{5, 1}, ell));
  EXPECT_FALSE(PtInRgn(Point{5, 5}, ell));
  EXPECT_FALSE(IsRegionRectangular(ell));
  const Rect touching = R(1, 1, 3, 3), outside = R(3, 3, 6, 6);
  EXPECT_TRUE(RectInRgn(&touching, ell));
  EXPECT_FALSE(RectInRgn(&outside, ell));
  RgnHandle copy = Make({});
  CopyRgn(ell, copy);
  EXPECT_TRUE(EqualRgn(copy, ell));
  OffsetRgn(copy, 1, 0);
  EXPECT_FALSE(EqualRgn(copy, ell));

  RgnHandle square = Make({R(0, 0, 10, 10)});
  InsetRgn(square, 2, 3);
  EXPECT_EQ(RectsOf(square), (std::vector<Rect>{R(3, 2, 7, 8)}));
  InsetRgn(square, -2, -3);
  EXPECT_EQ(RectsOf(square), (std::vector<Rect>{R(0, 0, 10, 10)}));
  InsetRgn(square, 5, 0);
  EXPECT_TRUE(EmptyRgn(square));
  // Insetting keeps the pixels whose whole 3 x 3 neighbourhood is inside:
  // an L with arms 3 wide keeps a thin L; one with arms 2 wide keeps nothing.
  RgnHandle thick = Make({R(0, 0, 3, 8), R(3, 0, 8, 3)});
  InsetRgn(thick, 1, 1);
  EXPECT_EQ(RectsOf(thick), (std::vector<Rect>{R(1, 1, 2, 7), R(2, 1, 7, 2)}));
  InsetRgn(ell, 1, 1);
  EXPECT_TRUE(EmptyRgn(ell));
}

TEST(RegionPixels, PaintFrameInvertEraseFollowTheRegion) {
  TestPort port(8, 8);
  RgnHandle ell = NewRgn(), piece = NewRgn();
  SetRectRgn(ell, 1, 1, 7, 4);
  SetRectRgn(piece, 1, 4, 4, 7);
  UnionRgn(ell, piece, ell);
  PaintRgn(ell);
  EXPECT_EQ(port.Picture(),
            Rows({"........", ".######.", ".######.", ".######.", ".###....", ".###....", ".###....", "........"}));
  InvertRgn(ell);
  EXPECT_EQ(port.CountNot(tbtest::kWhite), 0);

  FrameRgn(ell);  // one pixel inside every edge of the L
  EXPECT_EQ(port.Picture(),
            Rows({"........", ".######.", ".#....#.", ".#.####.", ".#.#....", ".#.#....", ".###....", "........"}));
  port.Fill(tbtest::kRed);
  const RGBColor blue = tbtest::Rgb(tbtest::kBlue);
  RGBBackColor(&blue);
  EraseRgn(ell);
  EXPECT_EQ(port.At(1, 1), tbtest::kBlue);
  EXPECT_EQ(port.At(2, 6), tbtest::kBlue);
  EXPECT_EQ(port.At(4, 4), tbtest::kRed);
  DisposeRgn(ell);
  DisposeRgn(piece);
}

}  // namespace
