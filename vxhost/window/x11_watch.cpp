#include "window/x11_watch.h"

namespace vxhost {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {
// Xlib's handlers are the process's, not a display's: the one watch there is.
X11Watch* gWatch = nullptr;
}  // namespace

X11Watch::X11Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  gWatch = this;
  previousOnError_ = XSetErrorHandler(&X11Watch::OnError);
  previousOnConnectionError_ = XSetIOErrorHandler(&X11Watch::OnConnectionError);
  XSetIOErrorExitHandler(display_, &X11Watch::OnConnectionErrorExit, this);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

X11Watch::~X11Watch() {
  if (!display_) return;
  // SDL sets its own handlers back when it closes the display: those stay.
  const auto onError = XSetErrorHandler(previousOnError_);
  if (onError != &X11Watch::OnError) XSetErrorHandler(onError);
  const auto onConnectionError = XSetIOErrorHandler(previousOnConnectionError_);
  if (onConnectionError != &X11Watch::OnConnectionError) XSetIOErrorHandler(onConnectionError);
  gWatch = nullptr;
}

void X11Watch::take(const SDL_SysWMmsg* message) {
  if (!display_ || !message || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = message->msg.x11.event;
  if (e.type == DestroyNotify && e.xdestroywindow.window == window_) windowGone_ = true;
}

void X11Watch::sync() {
  if (display_ && !connectionLost_) XSync(display_, False);
}

int X11Watch::OnError(Display* display, XErrorEvent* error) {
  X11Watch* w = gWatch;
  if (!w) return 0;
  // A request on the window after another client destroyed it, on SDL's
  // connection or its second one (which wakes a wait): the window is gone.
  // Once it is, every error is of that.
  const bool onWindow =
      error->resourceid == w->window_ && (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (onWindow) w->windowGone_ = true;
  if (w->windowGone_) return 0;
  return w->previousOnError_ ? w->previousOnError_(display, error) : 0;
}

// Called when the connection breaks, before the exit handler: nothing to
// print, the command says the window was closed.
int X11Watch::OnConnectionError(Display* display) {
  if (gWatch && display == gWatch->display_) gWatch->connectionLost_ = true;
  return 0;
}

// Xlib's own exit handler ends the process; returning instead leaves the
// display marked broken, and every later request on it does nothing.
void X11Watch::OnConnectionErrorExit(Display*, void* watch) { static_cast<X11Watch*>(watch)->connectionLost_ = true; }

#else

X11Watch::X11Watch(SDL_Window*) {}
X11Watch::~X11Watch() = default;
void X11Watch::take(const SDL_SysWMmsg*) {}
void X11Watch::sync() {}

#endif

}  // namespace vxhost
