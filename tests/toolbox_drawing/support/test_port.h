// A small offscreen port made current for one test, read back through the
// platform's own pixel-map calls, and drawn as a text picture so that
// expected pixels can be written out by hand.
#ifndef TBDRAW_SUPPORT_TEST_PORT_H
#define TBDRAW_SUPPORT_TEST_PORT_H

#include <stdint.h>

#include <ostream>
#include <string>

#include "toolbox/qdoffscreen.h"
#include "toolbox/quickdraw.h"

namespace tbtest {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                   kCyan = 0x00FFFF, kMagenta = 0xFF00FF, kYellow = 0xFFFF00;

class TestPort {
 public:
  // A width x height port whose top-left pixel has local coordinates
  // (left, top), current until the object goes.
  TestPort(int width, int height, int left = 0, int top = 0);
  ~TestPort();
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  CGrafPtr port() const { return world_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0xRRGGBB of the pixel at buffer column x, row y.
  uint32_t At(int x, int y) const;
  uint8_t Alpha(int x, int y) const;
  void Fill(uint32_t rgb);
  // One line per row: '#' black, '.' white, R G B C M Y for the pure
  // colours, '?' anything else.
  std::string Picture() const;
  // The bounding box {top, left, bottom, right} of pixels that differ from
  // `background`, in buffer coordinates; all zero when there are none.
  Rect InkBounds(uint32_t background = kWhite) const;
  int CountNot(uint32_t rgb) const;

 private:
  GWorldPtr world_ = nullptr;
  int width_, height_;
};

RGBColor Rgb(uint32_t rgb);
std::string Rows(std::initializer_list<const char*> rows);

}  // namespace tbtest

// Rects compare and print in test expectations.
inline bool operator==(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
void PrintTo(const Rect& r, std::ostream* os);

#endif
