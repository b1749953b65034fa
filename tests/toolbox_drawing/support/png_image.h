// RGB images read from and written to PNG files, for the reference sheet.
#ifndef TBDRAW_SUPPORT_PNG_IMAGE_H
#define TBDRAW_SUPPORT_PNG_IMAGE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace tbtest {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  void Set(int x, int y, uint32_t c) {
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
  }
};

// Reads an 8-bit RGB or RGBA PNG; false with `error` set otherwise.
bool ReadPng(const std::string& path, RgbImage* out, std::string* error);
bool WritePng(const std::string& path, const RgbImage& image);

}  // namespace tbtest

#endif
