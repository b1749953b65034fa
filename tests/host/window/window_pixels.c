/* What a window shows, for the live window's tests: the colour of each point
 * asked (window coordinates, RRGGBB one per line), its size, or the whole of
 * it as a PNG to look at.
 * usage: window_pixels WINDOW-ID size
 *        window_pixels WINDOW-ID at X Y [X Y ...]
 *        window_pixels WINDOW-ID png FILE */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads a window's contents from the X server and prints its size, prints the colours of chosen
   points, or saves a PNG. main opens the display and takes the size from the window's attributes;
   the other two modes then work on one image of the whole window. Both the points and SavePng get
   their colours through Rgb, so they agree whatever the pixel layout. */
static unsigned long Rgb(XImage* image, int x, int y) {
  const unsigned long p = XGetPixel(image, x, y);
  /* Dividing by the mask scales a channel of any width and position to 0 to 255 without a shift.
     With the mask 0xF800, 0x7800 gives 15 * 255 / 31 = 123. The mask must not be zero. */
  const unsigned long r = (p & image->red_mask) * 255 / image->red_mask;
  const unsigned long g = (p & image->green_mask) * 255 / image->green_mask;
  const unsigned long b = (p & image->blue_mask) * 255 / image->blue_mask;
  return r << 16 | g << 8 | b;
}

static int SavePng(XImage* image, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  /* libpng reports an error by jumping back to this point, so it must be set before the first
     write. */
  if (setjmp(png_jmpbuf(png))) {
    fclose(f);
    return 1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_bytep row = malloc((size_t)image->width * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long c = Rgb(image, x, y);
      /* The casts keep the low eight bits: 0x12AB34 gives 0x12, 0xAB and 0x34. */
      row[3 * x] = (png_byte)(c >> 16);
      row[3 * x + 1] = (png_byte)(c >> 8);
      row[3 * x + 2] = (png_byte)c;
    }
    png_write_row(png, row);
  }
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  free(row);
  /* Buffered bytes may fail to reach the disk as late as the close, so its result counts. */
  return fclose(f) != 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_pixels WINDOW-ID (size | at X Y ... | png FILE)\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "window_pixels: cannot open the display\n");
    return 1;
  }
  /* Base 0 takes the id in decimal or as 0x hexadecimal. */
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a)) return 1;
  if (strcmp(argv[2], "size") == 0) {
    Window child;
    int x = 0, y = 0;
    /* The window's own corner, expressed in the root window's coordinates, is its position on the
       screen. */
    XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child);
    printf("%d %d %d %d\n", a.width, a.height, x, y);
    return 0;
  }
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "window_pixels: cannot read the window\n");
    return 1;
  }
  int status = 0;
  if (strcmp(argv[2], "png") == 0 && argc == 4) {
    status = SavePng(image, argv[3]);
  } else if (strcmp(argv[2], "at") == 0) {
    /* Points are taken in pairs; a last X without a Y is passed over. */
    for (int i = 3; i + 1 < argc; i += 2) {
      const int x = atoi(argv[i]), y = atoi(argv[i + 1]);
      /* A point outside still gets its line, so the output stays in step with the points asked. */
      if (x < 0 || y < 0 || x >= a.width || y >= a.height)
        printf("outside\n");
      else
        printf("%06lx\n", Rgb(image, x, y));
    }
  } else {
    status = 2;
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return status;
}
