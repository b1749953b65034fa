// Offscreen worlds read with the platform's own calls, their refusals, and
// ports saved as PNG files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "support/png_image.h"
#include "support/test_port.h"
#include "toolbox/tbhost.h"

namespace {

using namespace tbtest;

// Arguments run top, left, bottom, right. Taking int and casting here lets callers pass plain
// literals, since brace initialisation refuses a narrowing conversion from a non-constant int.
Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

TEST(GWorlds, PixelsAreARGBBytesReachableThroughThePixMap) {
  GWorldPtr world = nullptr;
  const Rect bounds = R(10, 20, 14, 26);  // local coordinates start at (20, 10)
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort;
  GDHandle savedDevice;
  // The port and device are saved first so that they can be put back before the world is disposed
  // of, which keeps a dead world from being current.
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);  // a GWorld is a port: no cast
  Rect portBounds;
  GetPortBounds(world, &portBounds);
  EXPECT_EQ(portBounds, bounds);
  PixMapHandle pm = GetGWorldPixMap(world);
  ASSERT_TRUE(LockPixels(pm));
  EXPECT_EQ(GetPixDepth(pm), 32);
  // The bounds are 26 - 20 = 6 pixels wide at 4 bytes a pixel, so a row takes 24 bytes with no
  // padding.
  EXPECT_EQ(GetPixRowBytes(pm), 6 * 4);
  const OSType format = (*pm)->pixelFormat;  // a packed field: read, not bound
  EXPECT_EQ(format, OSType(k32ARGBPixelFormat));
  const uint8_t* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(base[i], 0xFF);  // starts opaque white
  // Three different values with empty low bytes show the channel order: 0x8000, 0x4000 and 0x2000
  // must arrive as bytes 0x80, 0x40 and 0x20 after the alpha byte.
  const RGBColor c = {0x8000, 0x4000, 0x2000};
  RGBForeColor(&c);
  const Rect corner = R(10, 20, 11, 21);
  PaintRect(&corner);
  const Rect last = R(13, 25, 14, 26);
  ForeColor(blackColor);
  PaintRect(&last);
  EXPECT_EQ(base[0], 0xFF);
  EXPECT_EQ(base[1], 0x80);
  EXPECT_EQ(base[2], 0x40);
  EXPECT_EQ(base[3], 0x20);
  // Local (25, 13) is column 25 - 20 = 5 of row 13 - 10 = 3, so its offset is 3 * 24 + 5 * 4 = 92,
  // the last four of the 96 bytes.
  const uint8_t* lastPixel = base + 3 * GetPixRowBytes(pm) + 5 * 4;
  EXPECT_EQ(lastPixel[1] | lastPixel[2] | lastPixel[3], 0);
  UnlockPixels(pm);
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
}

TEST(GWorlds, RefusedRequests) {
  struct Case {
    SInt16 depth;
    Rect bounds;
    QDErr expected;
  } cases[] = {
      {8, R(0, 0, 10, 10), cDepthErr},   {16, R(0, 0, 10, 10), cDepthErr},
      {32, R(0, 0, 0, 10), paramErr},    {32, R(10, 10, 0, 0), paramErr},
      {32, R(0, 0, 10, 4096), paramErr}, {32, R(-32768, 0, 32767, 10), paramErr},
      {0, R(0, 0, 1, 1), noErr},         {k32ARGBPixelFormat, R(0, 0, 2, 4095), noErr},
  };
  for (const Case& c : cases) {
    // The pointer starts as a non-null dummy, so finding null after a refusal proves that
    // NewGWorld cleared it rather than left it untouched.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    EXPECT_EQ(NewGWorld(&world, c.depth, &c.bounds, nullptr, nullptr, 0), c.expected)
        << c.depth << " " << c.bounds.right;
    if (c.expected != noErr) {
      EXPECT_EQ(world, nullptr);
    }
    // On a refusal this passes null, which also checks that DisposeGWorld accepts it.
    DisposeGWorld(c.expected == noErr ? world : nullptr);
  }
  EXPECT_EQ(NewGWorld(nullptr, 32, &cases[0].bounds, nullptr, nullptr, 0), paramErr);
  // The pixel-map calls take what a failed NewGWorld leaves.
  PixMapHandle none = GetGWorldPixMap(nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(LockPixels(none));
  EXPECT_EQ(GetPixBaseAddr(none), nullptr);
  EXPECT_EQ(GetPixRowBytes(none), 0);
  EXPECT_EQ(GetPixDepth(none), 0);
  UnlockPixels(none);
}

TEST(GWorlds, DisposingTheCurrentWorldLeavesNoPort) {
  GWorldPtr world = nullptr;
  const Rect bounds = R(0, 0, 4, 4);
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, GetMainDevice());
  DisposeGWorld(world);
  // A dummy value again: only a real write by GetGWorld can turn it into the expected null. The
  // device set along with the world must outlast the disposal.
  CGrafPtr port = reinterpret_cast<CGrafPtr>(1);
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(device, GetMainDevice());
  PaintRect(&bounds);  // no port: nothing happens
  // A world and a window's or the screen's port share one type; only a
  // world is disposed of.
  CGrafPtr screen = TBGetScreenPort();
  DisposeGWorld(screen);
  EXPECT_NE(GetPixBaseAddr(GetPortPixMap(screen)), nullptr);
  SetPort(screen);
  ForeColor(blackColor);
  const Rect dot = R(0, 0, 1, 1);
  PaintRect(&dot);
  // Byte 1 is the red component. The screen's pixels start at an address that must still be
  // writable after the DisposeGWorld call above, and black ink leaves 0 there.
  EXPECT_EQ(GetPixBaseAddr(GetPortPixMap(screen))[1], 0);
  SetPort(nullptr);
}

std::string TempPath(const char* name) { return std::string(TBDRAW_OUTPUT_DIR) + "/" + name; }

TEST(PortPng, SavedPixelsReadBackAsDrawn) {
  TestPort port(5, 3);
  ForeColor(redColor);
  const Rect r = R(0, 1, 2, 3);
  PaintRect(&r);
  ForeColor(blueColor);
  // One pen's worth at the bottom right corner of the 5 x 3 port, so a lost last row or column in
  // the saved file would show.
  MoveTo(4, 2);
  Line(0, 0);
  const std::string path = TempPath("port_png_roundtrip.png");
  ASSERT_EQ(TBSavePortPNG(port.port(), path.c_str()), noErr);
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(path, &image, &error)) << error;
  ASSERT_EQ(image.width, 5);
  ASSERT_EQ(image.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.At(x, y), port.At(x, y)) << x << "," << y;
  EXPECT_EQ(image.At(1, 0), kRed);
  EXPECT_EQ(image.At(4, 2), kBlue);
  // The fatal asserts above return early, so a file that could not be read back stays on disk for
  // inspection.
  unlink(path.c_str());
}

// A null port or a null path is a parameter error, while a path in a folder that does not exist
// gets as far as the file system and comes back as an I/O error.
TEST(PortPng, FailuresAreReported) {
  TestPort port(2, 2);
  EXPECT_EQ(TBSavePortPNG(nullptr, "/tmp/x.png"), paramErr);
  EXPECT_EQ(TBSavePortPNG(port.port(), nullptr), paramErr);
  EXPECT_EQ(TBSavePortPNG(port.port(), "/nonexistent-folder/x.png"), ioErr);
}

}  // namespace
