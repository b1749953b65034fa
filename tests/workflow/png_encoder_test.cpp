// The plot's PNG writer, read back by libpng: every pixel as it was, whether
// the rows are compressed in one piece or several, on pictures that
// compress to nothing, that do not compress at all, and too small to split.
#include "sinks/png_encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/png_image.h"

namespace vxhost {
namespace {

// cairo's RGB24 memory: 0x00RRGGBB per pixel, rows `stride` bytes apart,
// the padding and the unused top byte filled with what must not show.
struct Picture {
  int width, height, stride;
  std::vector<uint32_t> words;
  Picture(int w, int h)
      : width(w), height(h), stride(4 * (w + 3)), words(static_cast<size_t>(h) * (w + 3), 0xFFABCDEFu) {}
  void set(int x, int y, uint32_t rgb) { words[static_cast<size_t>(y) * (width + 3) + x] = 0xAB000000u | rgb; }
  uint32_t at(int x, int y) const { return words[static_cast<size_t>(y) * (width + 3) + x] & 0xFFFFFFu; }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(words.data()); }
};

tbtest::RgbImage ReadBack(const std::string& png) {
  char name[] = "/tmp/vxpng-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
  ::close(fd);
  tbtest::RgbImage image;
  std::string error;
  EXPECT_TRUE(tbtest::ReadPng(name, &image, &error)) << error;
  ::unlink(name);
  return image;
}

TEST(PngEncoder, EveryPixelReadsBackInOnePieceOrSeveral) {
  std::mt19937 noise(7);
  const struct {
    const char* what;
    int width, height;
    int kind;  // 0 flat with lines, 1 noise
  } cases[] = {
      {"one pixel", 1, 1, 1},
      {"fewer rows than two pieces hold", 640, 31, 0},
      {"rows not a multiple of the pieces", 7, 101, 1},
      {"a plot's size, flat with lines", 1000, 420, 0},
      {"a plot's size, noise", 1000, 420, 1},
      {"rows wider than zlib's window", 12000, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        p.set(x, y, c.kind == 1 ? noise() & 0xFFFFFF : (x % 97 == 0 || y % 13 == 0) ? 0x1F4E79 : 0xFFFFFF);
    for (int pieces : {1, 4, 9}) {
      SCOPED_TRACE(pieces);
      const std::string png = EncodeRgbPng(p.bytes(), p.width, p.height, p.stride, pieces);
      ASSERT_FALSE(png.empty());
      const tbtest::RgbImage image = ReadBack(png);
      ASSERT_EQ(image.width, c.width);
      ASSERT_EQ(image.height, c.height);
      int wrong = 0;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) wrong += image.At(x, y) != p.at(x, y);
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(PngEncoder, PiecesCostLittleSpace) {
  Picture p(1000, 420);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.set(x, y, (x + 3 * y) % 211 == 0 ? 0x1F4E79 : 0xFFFFFF);
  const size_t one = EncodeRgbPng(p.bytes(), p.width, p.height, p.stride, 1).size();
  const size_t four = EncodeRgbPng(p.bytes(), p.width, p.height, p.stride, 4).size();
  EXPECT_LT(four, one + one / 50) << one << " bytes in one piece, " << four << " in four";
}

}  // namespace
}  // namespace vxhost
