/*
 * Computes how a picture is scaled and centred in a window, and turns mouse positions back into
 * picture pixels. FitPicture fills in the transform that toScreen inverts, so picture and mouse
 * agree only while both use the same WindowFit. PlaceWindow takes a density such as DensityOf
 * gives and may lower it.
 */
#include "ui/events/window_fit.h"

#include <algorithm>
#include <cmath>

namespace vxhost {

void WindowFit::toScreen(int x, int y, int* h, int* v) const {
  // Rounding down matters left of and above the picture: at scale 2, px = -1 gives -1, where a
  // plain cast would give 0, a column inside it.
  const double px = x * pixelsPerPointX - left, py = y * pixelsPerPointY - top;
  *h = static_cast<int>(std::floor(px / scale));
  *v = static_cast<int>(std::floor(py / scale));
}

WindowFit FitPicture(Size picture, Size window, Size drawable, int density) {
  WindowFit fit;
  // The default fit has scale 1, so toScreen can still divide by it.
  if (picture.width <= 0 || picture.height <= 0 || drawable.width <= 0 || drawable.height <= 0) return fit;
  // A 640 by 480 picture at density 2 in a 1000 by 800 drawable has room 1.5625, so it gets scale
  // 1 and margins of 180 and 160.
  double scale = std::max(1, density);
  const double room = std::min(static_cast<double>(drawable.width) / picture.width,
                               static_cast<double>(drawable.height) / picture.height);
  // The largest whole scale up to the density that fits; below one, evenly down.
  if (scale > room) scale = room >= 1 ? std::floor(room) : room;
  fit.scale = scale;
  fit.width = static_cast<int>(std::lround(picture.width * scale));
  fit.height = static_cast<int>(std::lround(picture.height * scale));
  fit.left = (drawable.width - fit.width) / 2;
  fit.top = (drawable.height - fit.height) / 2;
  if (window.width > 0 && window.height > 0) {
    fit.pixelsPerPointX = static_cast<double>(drawable.width) / window.width;
    fit.pixelsPerPointY = static_cast<double>(drawable.height) / window.height;
  }
  return fit;
}

int DensityOf(Size window, Size drawable, double hinted) {
  if (window.width > 0 && drawable.width > window.width)
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(drawable.width) / window.width)));
  if (!std::isfinite(hinted) || hinted < 1) return 1;
  return std::min(10, static_cast<int>(std::lround(hinted)));
}

Placement PlaceWindow(Size picture, int left, int top, Size usable, int frame, int* density) {
  int d = std::max(1, *density);
  while (d > 1 && (picture.width * d > usable.width || picture.height * d + frame > usable.height)) --d;
  *density = d;
  Placement p;
  // A screen too small even for one pixel per pixel gets a window it holds;
  // the picture is then scaled down in it.
  p.size = Size{std::min(picture.width * d, std::max(1, usable.width)),
                std::min(picture.height * d, std::max(1, usable.height - frame))};
  p.x = left + std::max(0, (usable.width - p.size.width) / 2);
  p.y = top + frame + std::max(0, (usable.height - frame - p.size.height) / 2);
  return p;
}

}  // namespace vxhost
