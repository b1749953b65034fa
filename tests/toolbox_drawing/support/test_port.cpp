/*
 * Gives a drawing test a 32-bit offscreen world and turns its pixels into colours, text rows,
 * boxes and counts. Construction makes the port current, so drawing calls that follow land in it.
 * The queries all read through PixelAddress, which counts from the buffer's top-left whatever the
 * port's local origin is.
 */
#include "support/test_port.h"

#include <gtest/gtest.h>

namespace tbtest {

TestPort::TestPort(int width, int height, int left, int top) : width_(width), height_(height) {
  // Size 40 x 20 at left 5, top 3 gives bounds {3, 5, 23, 45}.
  const Rect bounds{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
  const QDErr err = NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
  EXPECT_EQ(err, noErr);
  SetGWorld(port(), nullptr);
}

TestPort::~TestPort() {
  DisposeGWorld(world_);
  // Leaves no current port, even if another TestPort is alive; that one must be made current again
  // before drawing.
  SetPort(nullptr);
}

// Pixels are four bytes each, and the row stride comes from the pixel map because rows may be
// padded. Nothing checks x and y, so callers must keep them inside the buffer.
static const uint8_t* PixelAddress(CGrafPtr port, int x, int y) {
  PixMapHandle pm = GetPortPixMap(port);
  LockPixels(pm);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
  return base + y * GetPixRowBytes(pm) + x * 4;
}

uint32_t TestPort::At(int x, int y) const {
  const uint8_t* p = PixelAddress(port(), x, y);
  // Byte 0 is alpha and is left out, so results compare directly with constants such as kRed.
  return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint8_t TestPort::Alpha(int x, int y) const { return PixelAddress(port(), x, y)[0]; }

// Paints through the current port, so this port must be current and its clip open. The foreground
// ends up black, not what it was before.
void TestPort::Fill(uint32_t rgb) {
  const RGBColor c = Rgb(rgb);
  RGBForeColor(&c);
  Rect all;
  GetPortBounds(port(), &all);
  PaintRect(&all);
  ForeColor(blackColor);
}

std::string TestPort::Picture() const {
  std::string out;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      switch (At(x, y)) {
        case kBlack:
          out += '#';
          break;
        case kWhite:
          out += '.';
          break;
        case kRed:
          out += 'R';
          break;
        case kGreen:
          out += 'G';
          break;
        case kBlue:
          out += 'B';
          break;
        case kCyan:
          out += 'C';
          break;
        case kMagenta:
          out += 'M';
          break;
        case kYellow:
          out += 'Y';
          break;
        default:
          out += '?';
          break;
      }
    }
    out += '\n';
  }
  return out;
}

Rect TestPort::InkBounds(uint32_t background) const {
  int top = height_, left = width_, bottom = 0, right = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (At(x, y) != background) {
        if (y < top) top = y;
        if (x < left) left = x;
        if (y + 1 > bottom) bottom = y + 1;
        if (x + 1 > right) right = x + 1;
      }
  // Any differing pixel makes bottom at least 1, so 0 means none was found.
  if (bottom == 0) return Rect{0, 0, 0, 0};
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

int TestPort::CountNot(uint32_t rgb) const {
  int n = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) n += At(x, y) != rgb;
  return n;
}

RGBColor Rgb(uint32_t rgb) {
  // Multiplying by 0x101 repeats the byte, stretching 8 bits over the full 16: 0x80 becomes 0x8080
  // and 0xFF becomes 0xFFFF.
  return RGBColor{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                  UInt16((rgb & 0xFF) * 0x101)};
}

// Ends each row with a newline, the last one too, to match Picture().
std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

}  // namespace tbtest

// Rects print readably in failure messages.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{t " << r.top << ", l " << r.left << ", b " << r.bottom << ", r " << r.right << "}";
}
