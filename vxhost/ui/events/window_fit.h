// Where the live window shows the toolbox's screen and where a mouse
// position lies on it: numbers in and out, apart from SDL, so that the
// picture and the mouse go through one transform.
//
// Three sizes meet: the screen's picture (toolbox pixels), the window as
// the desktop measures it (the coordinates of mouse events) and its
// drawable (output pixels; on a high-density display twice the window's or
// more). The picture is drawn at an integer scale (the display's density)
// and centred on a plain margin; in a window too small for it, it is
// scaled evenly down to fit.
#pragma once

namespace vxhost {

struct Size {
  int width = 0, height = 0;
};

struct WindowFit {
  double scale = 1;                                 // output pixels per screen pixel
  int left = 0, top = 0;                            // the picture's top-left corner, in output pixels
  int width = 0, height = 0;                        // the picture's size, in output pixels
  double pixelsPerPointX = 1, pixelsPerPointY = 1;  // drawable over window

  // The screen pixel under window coordinates (x, y), as mouse events
  // give them; outside the picture it lies outside the screen.
  void toScreen(int x, int y, int* h, int* v) const;
};

// The fit of a picture in a window of `window` coordinates whose drawable
// is `drawable`, at `density` output pixels per screen pixel where it fits.
WindowFit FitPicture(Size picture, Size window, Size drawable, int density);

// The integer density of a display: the drawable's pixels per window
// coordinate where the platform says so (high-density windows), otherwise
// `hinted` (a scaling factor the person set, as SDL's X11 hint), rounded;
// at least 1.
int DensityOf(Size window, Size drawable, double hinted);

// Where a window showing `picture` at *density window coordinates per
// screen pixel opens in the usable part of a display (its top-left corner
// at left, top), leaving `frame` above it for the title bar: centred where
// there is room, never off its top-left corner. The density is lowered
// until the window fits, down to 1 (*density says the one chosen); a
// display too small even then gets a window as large as it holds.
struct Placement {
  int x = 0, y = 0;
  Size size;
};
Placement PlaceWindow(Size picture, int left, int top, Size usable, int frame, int* density);

}  // namespace vxhost
