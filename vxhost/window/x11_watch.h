// Keeps a window closed any way from ending the program: destroyed by
// another client (`xdotool windowclose`), its connection closed (`xkill`, the
// X server gone), SDL's own requests on it failing afterwards. Xlib's
// default handlers print an X error and exit; these say instead that the
// window is gone, and the dialog ends as Cancel does. On video drivers
// other than X11 it watches nothing.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace vxhost {

class X11Watch {
 public:
  // Watches `window` from now until the object ends; one at a time.
  explicit X11Watch(SDL_Window* window);
  ~X11Watch();
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // What SDL passes on of the window system's events (SDL_SYSWMEVENT):
  // a DestroyNotify of the window means it is gone.
  void take(const SDL_SysWMmsg* message);
  // Whether the window is gone, its connection with it or not.
  bool windowGone() const { return windowGone_ || connectionLost_; }
  // Whether the connection itself is closed: nothing may be asked of SDL's
  // display any more, not even to destroy what it made.
  bool connectionLost() const { return connectionLost_; }
  // Has the server answer every request made so far, while the watch's
  // handlers take the errors (before SDL closes the display with its own).
  void sync();

 private:
#if defined(SDL_VIDEO_DRIVER_X11)
  static int OnError(Display* display, XErrorEvent* error);
  static int OnConnectionError(Display* display);
  static void OnConnectionErrorExit(Display* display, void* watch);

  Display* display_ = nullptr;
  Window window_ = 0;
  int (*previousOnError_)(Display*, XErrorEvent*) = nullptr;
  int (*previousOnConnectionError_)(Display*) = nullptr;
#endif
  bool windowGone_ = false;
  bool connectionLost_ = false;
};

}  // namespace vxhost
