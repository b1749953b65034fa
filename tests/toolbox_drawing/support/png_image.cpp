/*
 * Reads and writes PNG files through libpng, holding pixels as tightly packed rows of 3 bytes
 * each. Both functions open the file, create the libpng structures and set one setjmp point; a
 * later libpng error jumps back there, where the structures and the file are released and false is
 * returned.
 */
#include "support/png_image.h"

#include <png.h>
#include <stdio.h>

namespace tbtest {

bool ReadPng(const std::string& path, RgbImage* out, std::string* error) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": cannot be opened";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The order matters: png_jmpbuf needs a valid png. The file and both pointers are set before
  // setjmp and unchanged after it, so they can still be released after a jump.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    *error = path + ": not a readable PNG file";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_byte type = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA)) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    *error = path + ": expected an 8-bit RGB image";
    return false;
  }
  // Rows in the buffer have 3 bytes per pixel; RGBA rows with 4 would run past them.
  if (type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_strip_alpha(png);
  out->width = int(png_get_image_width(png, info));
  out->height = int(png_get_image_height(png, info));
  out->rgb.assign(size_t(out->width) * out->height * 3, 0);
  for (int y = 0; y < out->height; ++y) png_read_row(png, &out->rgb[size_t(y) * out->width * 3], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  return true;
}

bool WritePng(const std::string& path, const RgbImage& image) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) png_write_row(png, &image.rgb[size_t(y) * image.width * 3]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at fclose, so its failure counts as a failed write.
  return fclose(file) == 0;
}

}  // namespace tbtest
