// A small white offscreen port, current for the length of a test, and its
// pixels as 0xRRGGBB.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "toolbox/qdoffscreen.h"
#include "toolbox/quickdraw.h"

namespace vxhost_test {

class TestPort {
 public:
  TestPort(int16_t width, int16_t height) {
    Rect bounds{0, 0, height, width};
    GetPort(&previous_);
    EXPECT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  ~TestPort() {
    SetPort(previous_);
    DisposeGWorld(world_);
  }
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  uint32_t at(int h, int v) const {
    PixMapHandle map = GetGWorldPixMap(world_);
    const auto* p = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map)) + v * GetPixRowBytes(map) + h * 4;
    return (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
  void set(int h, int v, uint32_t rgb) {
    PixMapHandle map = GetGWorldPixMap(world_);
    auto* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(map)) + v * GetPixRowBytes(map) + h * 4;
    p[1] = uint8_t(rgb >> 16), p[2] = uint8_t(rgb >> 8), p[3] = uint8_t(rgb);
  }
  // How many pixels of the rectangle are not white.
  int inkIn(const Rect& r) const {
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) n += at(h, v) != 0xFFFFFF;
    return n;
  }
  GWorldPtr world() const { return world_; }

 private:
  GrafPtr previous_ = nullptr;
  GWorldPtr world_ = nullptr;
};

}  // namespace vxhost_test
