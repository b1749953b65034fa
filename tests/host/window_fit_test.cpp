// The live window's geometry: where the screen's picture is drawn and where
// a mouse position lands on it, as numbers, for every kind of window the
// desktop may give.
#include <gtest/gtest.h>

#include "ui/events/window_fit.h"

using namespace vxhost;

namespace {

// Checks the arithmetic that places a fixed 754 by 476 picture in a window and that window on a
// display. FitPicture gives the scale and margins for a window, and its result's toScreen takes a
// mouse position back to a screen pixel. DensityOf picks the pixel density, and PlaceWindow may
// lower it to make the window fit. The expected numbers are worked out by hand from the picture's
// size.
const Size kScreen{754, 476};

// Positions outside the picture aren't held to its edge: they give negative pixels.
struct Landing {
  int x, y;  // window coordinates
  int h, v;  // the screen pixel
};

TEST(WindowFit, ThePictureAndTheMouseGoThroughOneTransform) {
  // A margin is half of what is left over: (954 - 754) / 2 = 100. The scale drops where the
  // picture doesn't fit: 1508 is wider than 1000, so density 2 gives scale 1. Division rounds
  // down, so at scale 2 the pixel just before the picture is -1 and not 0.
  const struct {
    const char* what;
    Size window, drawable;
    int density;
    double scale;
    int left, top;
    Landing landings[2];
  } cases[] = {
      {"its own size", {754, 476}, {754, 476}, 1, 1, 0, 0, {{0, 0, 0, 0}, {583, 429, 583, 429}}},
      {"resized unevenly: centred, not stretched",
       {954, 574},
       {954, 574},
       1,
       1,
       100,
       49,
       {{100, 49, 0, 0}, {683, 478, 583, 429}}},
      {"a scaling factor of 2: twice the size",
       {1508, 952},
       {1508, 952},
       2,
       2,
       0,
       0,
       {{1167, 859, 583, 429}, {1, 1, 0, 0}}},
      {"scale 2, resized",
       {1800, 1100},
       {1800, 1100},
       2,
       2,
       146,
       74,
       {{146 + 1166, 74 + 858, 583, 429}, {145, 73, -1, -1}}},
      {"high density: points for pixels", {754, 476}, {1508, 952}, 2, 2, 0, 0, {{583, 429, 583, 429}, {0, 0, 0, 0}}},
      {"room for 1 only at density 2",
       {1000, 600},
       {1000, 600},
       2,
       1,
       123,
       62,
       {{123 + 583, 62 + 429, 583, 429}, {0, 0, -123, -62}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowFit fit = FitPicture(kScreen, c.window, c.drawable, c.density);
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.left, c.left);
    EXPECT_EQ(fit.top, c.top);
    EXPECT_EQ(fit.width, static_cast<int>(kScreen.width * c.scale));
    for (const Landing& l : c.landings) {
      int h = 0, v = 0;
      fit.toScreen(l.x, l.y, &h, &v);
      EXPECT_EQ(h, l.h) << "at " << l.x << ", " << l.y;
      EXPECT_EQ(v, l.v) << "at " << l.x << ", " << l.y;
    }
  }
}

TEST(WindowFit, AWindowSmallerThanThePictureShowsItEvenlySmaller) {
  // The tighter side decides: 377 / 754 = 0.5, while 400 / 476 would allow about 0.84. The height
  // becomes 238 and the rest is split above and below.
  const WindowFit fit = FitPicture(kScreen, Size{377, 400}, Size{377, 400}, 1);
  EXPECT_DOUBLE_EQ(fit.scale, 0.5);
  EXPECT_EQ(fit.width, 377);
  EXPECT_EQ(fit.height, 238);
  EXPECT_EQ(fit.top, (400 - 238) / 2);
  int h = 0, v = 0;
  fit.toScreen(100, fit.top + 50, &h, &v);  // every window pixel is two screen pixels
  EXPECT_EQ(h, 200);
  EXPECT_EQ(v, 100);
}

TEST(WindowFit, TheDensityIsTheDrawablesOrElseTheHintRounded) {
  EXPECT_EQ(DensityOf({754, 476}, {1508, 952}, 1), 2);
  // 1508 / 754 = 2 is measured, so the hint of 3 isn't used. Where both sizes are equal, as below,
  // the hint is rounded and held between 1 and 10.
  EXPECT_EQ(DensityOf({754, 476}, {1508, 952}, 3), 2) << "the platform's density wins";
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, 2), 2);
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, 1.6), 2);
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, 1.2), 1);
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, 0), 1);
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, -3), 1);
  EXPECT_EQ(DensityOf({754, 476}, {754, 476}, 1e9), 10);
}

TEST(WindowFit, TheWindowOpensWhereTheDisplayHasRoom) {
  // The window is centred in the usable area below a strip of 32: x is (1280 - 754) / 2 = 263 and
  // y is 32 + (1024 - 32 - 476) / 2 = 290, each plus the display's own left or top. Density 2
  // needs a width of 1508, so on a display 1280 wide it falls to 1. On one too small even then,
  // the window takes the whole area, 640 by 480 - 32 = 448.
  const struct {
    const char* what;
    int left, top;
    Size usable;
    int density;
    int x, y, chosen;
    Size size;
  } cases[] = {
      {"centred", 0, 0, {1280, 1024}, 1, 263, 32 + 258, 1, {754, 476}},
      {"on a second display", 1280, 0, {1920, 1080}, 1, 1280 + 583, 32 + 286, 1, {754, 476}},
      {"below a top panel", 0, 28, {1280, 996}, 1, 263, 28 + 32 + 244, 1, {754, 476}},
      {"at density 2 where it fits", 0, 0, {2560, 1600}, 2, 526, 32 + 308, 2, {1508, 952}},
      {"density 2 lowered to 1", 0, 0, {1280, 1024}, 2, 263, 32 + 258, 1, {754, 476}},
      {"a display too small even at 1", 0, 0, {640, 480}, 1, 0, 32, 1, {640, 448}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // PlaceWindow writes the density it chose back through the pointer, so it works on a copy of
    // the case's value.
    int density = c.density;
    const Placement p = PlaceWindow(kScreen, c.left, c.top, c.usable, 32, &density);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(density, c.chosen);
    EXPECT_EQ(p.size.width, c.size.width);
    EXPECT_EQ(p.size.height, c.size.height);
  }
}

}  // namespace
