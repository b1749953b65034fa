// A port's pixels as a PNG file.
#include <png.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "quickdraw/port.h"
#include "toolbox/tbhost.h"

namespace {

// Saves a port's pixels as an 8-bit RGB PNG. TBSavePortPNG opens the file and passes it to
// WriteRows, which repacks each A, R, G, B pixel into three bytes, dropping alpha, and writes row
// by row. A libpng error jumps back to the setjmp test, which frees the PNG structures and returns
// false; the row buffer is built before that point so the return can release it.
bool WriteRows(FILE* file, const tb::Canvas& canvas) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(size_t(canvas.width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(canvas.width), png_uint_32(canvas.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < canvas.height; ++y) {
    const uint8_t* src = canvas.pixels + ptrdiff_t(y) * canvas.stride;
    for (int32_t x = 0; x < canvas.width; ++x) {
      row[size_t(x) * 3 + 0] = src[x * 4 + 1];
      row[size_t(x) * 3 + 1] = src[x * 4 + 2];
      row[size_t(x) * 3 + 2] = src[x * 4 + 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

TB_EXTERN_C_BEGIN

OSStatus TBSavePortPNG(CGrafPtr port, const char* path) {
  if (!port || !path || !port->canvas.pixels) return paramErr;
  FILE* file = fopen(path, "wb");
  if (!file) return ioErr;
  const bool written = WriteRows(file, port->canvas);
  // Closing flushes buffered data, so a write error may first appear here; the file is closed even
  // after a failed write.
  const bool closed = fclose(file) == 0;
  if (written && closed) return noErr;
  unlink(path);
  return ioErr;
}

TB_EXTERN_C_END
