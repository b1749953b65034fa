// The live window on SDL2: shows the toolbox's screen and turns the mouse
// and the keyboard into input steps. Linked into the vxhost program only,
// which registers it; the host's core and its tests never see SDL.
//
// Keys: the command key is Ctrl or the Super (Windows) key, option is Alt,
// shift is Shift. Return, Enter, Escape, Tab, Backspace, Delete, the arrows,
// Home and End are the platform's named keys; other characters arrive as
// typed text, converted to MacRoman. Closing the window, any way it is
// closed, cancels the dialog.
//
// The screen is drawn at the display's density (the drawable's pixels per
// window coordinate, or SDL's X11 scaling-factor hint where the platform
// tells none), centred on a plain margin of the desktop's colour when the
// window is larger, and every mouse position goes through the same
// transform (ui/events/window_fit.h).
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/events/live_window.h"
#include "ui/events/window_fit.h"
#include "ui/script/keys.h"
#include "window/x11_watch.h"

namespace vxhost {
namespace {

constexpr Uint32 kFrameMilliseconds = 16;  // the screen is shown anew at most this often
constexpr int kWaitMilliseconds = 8;       // how long a poll waits for input before time passes
constexpr int kTitleBarRoom = 32;          // left above a window for the frame a window manager adds
// SDL's name for a scaling factor a person sets for X11 displays (read here
// by the program: this SDL takes it from no platform).
constexpr const char* kScalingFactorHint = "SDL_VIDEO_X11_SCALING_FACTOR";

EventModifiers ModifiersOf(SDL_Keymod mod, bool buttonDown) {
  EventModifiers m = buttonDown ? 0 : btnState;
  if (mod & (KMOD_CTRL | KMOD_GUI)) m |= cmdKey;
  if (mod & KMOD_SHIFT) m |= shiftKey;
  if (mod & KMOD_ALT) m |= optionKey;
  if (mod & KMOD_CAPS) m |= alphaLock;
  return m;
}

const char* NamedKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
      return "return";
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_ESCAPE:
      return "escape";
    case SDLK_TAB:
      return "tab";
    case SDLK_BACKSPACE:
      return "backspace";
    case SDLK_DELETE:
      return "delete";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    case SDLK_HOME:
      return "home";
    case SDLK_END:
      return "end";
    default:
      return nullptr;
  }
}

SDL_SystemCursor SystemCursorOf(int16_t kind) {
  switch (kind) {
    case kTextCursor:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case kCrosshairCursor:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kZoomInCursor:
    case kZoomOutCursor:
      return SDL_SYSTEM_CURSOR_HAND;
    case kShiftCursor:
      return SDL_SYSTEM_CURSOR_SIZENS;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

class SdlWindow final : public InputSource {
 public:
  SdlWindow(DialogHost& dialogs, SDL_Window* window, SDL_Renderer* renderer)
      : dialogs_(dialogs), window_(window), renderer_(renderer), watch_(std::make_unique<X11Watch>(window)) {
    for (int k = 0; k <= kLastCursorKind; ++k)
      cursors_[k] = SDL_CreateSystemCursor(SystemCursorOf(static_cast<int16_t>(k)));
    dialogs_.cursorChanged = [this](int16_t kind) {
      if (kind >= 0 && kind <= kLastCursorKind && cursors_[kind]) SDL_SetCursor(cursors_[kind]);
    };
    SDL_StartTextInput();
  }
  ~SdlWindow() override {
    detach();
    dialogs_.cursorChanged = nullptr;
    // On a closed connection nothing may be asked of the display, not even
    // to free what it made; the process ends soon after.
    const bool lost = watch_->connectionLost();
    if (!lost) {
      for (SDL_Cursor* c : cursors_)
        if (c) SDL_FreeCursor(c);
      if (texture_) SDL_DestroyTexture(texture_);
      SDL_DestroyRenderer(renderer_);
      SDL_DestroyWindow(window_);
      watch_->sync();  // the errors of a window destroyed under us, while the watch takes them
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    watch_.reset();
  }

  bool next(EventRecord* step) override {
    showScreen(false);
    if (pending_.empty()) {
      // Polled rather than waited for: SDL's wait wakes itself through a
      // second connection, which a closed window or server would fail.
      SDL_Event e;
      bool any = false;
      while (pending_.empty() && SDL_PollEvent(&e)) take(e), any = true;
      if (!any) SDL_Delay(kWaitMilliseconds);
    }
    if (watch_->windowGone()) throw InputEnded(InputEnded::Why::kWindowClosed, "the window was closed");
    if (pending_.empty()) return false;
    *step = pending_.front();
    pending_.pop_front();
    return true;
  }

 private:
  void showScreen(bool now) {
    const Uint32 t = SDL_GetTicks();
    if ((!now && t - lastFrame_ < kFrameMilliseconds) || watch_->windowGone()) return;
    lastFrame_ = t;
    TBRenderScreen();
    CGrafPtr screen = TBGetScreenPort();
    PixMapHandle map = GetPortPixMap(screen);
    Rect r;
    GetPortBounds(screen, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w != width_ || h != height_) {
      // The host fits the screen to the dialog once it is made.
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB32, SDL_TEXTUREACCESS_STREAMING, w, h);
      width_ = w, height_ = h;
      openAtScreenSize();
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, GetPixBaseAddr(map), GetPixRowBytes(map));
    // The margin continues the screen's desktop, its top-left pixel.
    const auto* desktop = static_cast<const Uint8*>(static_cast<const void*>(GetPixBaseAddr(map)));
    present(desktop);
  }

  // The picture at the fit the window's sizes give now; the mouse is read
  // through the same fit.
  void present(const Uint8* desktop) {
    Size window, drawable;
    SDL_GetWindowSize(window_, &window.width, &window.height);
    if (SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height) != 0) drawable = window;
    fit_ = FitPicture(Size{width_, height_}, window, drawable, density_);
    // ARGB32 is A, R, G, B in memory whatever the byte order.
    SDL_SetRenderDrawColor(renderer_, desktop[1], desktop[2], desktop[3], 255);
    SDL_RenderClear(renderer_);
    const bool whole = fit_.scale == std::floor(fit_.scale);
    SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect to{fit_.left, fit_.top, fit_.width, fit_.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
  }

  // The window takes the screen's size at the display's density, on the
  // display under the mouse, where it has room, and shows.
  void openAtScreenSize() {
    Size window, drawable;
    SDL_GetWindowSize(window_, &window.width, &window.height);
    if (SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height) != 0) drawable = window;
    const char* hint = SDL_GetHint(kScalingFactorHint);
    const bool highDensity = drawable.width > window.width;
    density_ = DensityOf(window, drawable, hint ? std::strtod(hint, nullptr) : 1);
    // A high-density window is measured in points: the screen's size; on
    // the others the window itself grows by the density.
    int pointsPerPixel = highDensity ? 1 : density_;
    SDL_Rect usable{0, 0, width_ * pointsPerPixel, height_ * pointsPerPixel + kTitleBarRoom};
    SDL_GetDisplayUsableBounds(DisplayUnderMouse(), &usable);
    const Placement p = PlaceWindow(Size{width_, height_}, usable.x, usable.y, Size{usable.w, usable.h}, kTitleBarRoom,
                                    &pointsPerPixel);
    if (!highDensity) density_ = pointsPerPixel;
    SDL_SetWindowMinimumSize(window_, p.size.width, p.size.height);
    SDL_SetWindowSize(window_, p.size.width, p.size.height);
    SDL_SetWindowPosition(window_, p.x, p.y);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }

  int DisplayUnderMouse() const {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point mouse{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&mouse, &bounds)) return i;
    }
    return std::max(0, SDL_GetWindowDisplayIndex(window_));
  }

  // (x, y) in window coordinates, as SDL's mouse events give them.
  void push(EventKind what, UInt32 message, int x, int y, EventModifiers modifiers) {
    int h = 0, v = 0;
    fit_.toScreen(x, y, &h, &v);
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.where = Point{static_cast<SInt16>(v), static_cast<SInt16>(h)};
    e.modifiers = modifiers;
    pending_.push_back(e);
  }

  void key(EventKind what, const KeyStroke& k) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    push(what, k.message(), x, y, static_cast<EventModifiers>(k.modifiers | (buttonDown_ ? 0 : btnState)));
  }

  void takeWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_CLOSE) throw InputEnded(InputEnded::Why::kWindowClosed, "the window was closed");
    if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) showScreen(true);
  }

  void takeKey(const SDL_KeyboardEvent& e) {
    KeyStroke k;
    const SDL_Keymod mod = static_cast<SDL_Keymod>(e.keysym.mod);
    if (const char* name = NamedKeyOf(e.keysym.sym)) {
      NamedKey(name, &k);
    } else if ((mod & (KMOD_CTRL | KMOD_GUI)) && e.keysym.sym > 0x20 && e.keysym.sym < 0x7F) {
      // With the command key held no text arrives: the key itself.
      k.character = static_cast<uint8_t>(e.keysym.sym);
    } else {
      return;  // a character: it comes as text
    }
    k.modifiers = static_cast<EventModifiers>(ModifiersOf(mod, buttonDown_) & ~btnState);
    key(e.type == SDL_KEYUP ? keyUp : e.repeat ? autoKey : keyDown, k);
  }

  void takeText(const SDL_TextInputEvent& e) {
    // A character MacRoman lacks is left out.
    std::string bytes;
    Utf8ToMacRoman(e.text, &bytes, nullptr, true);
    for (char c : bytes) {
      KeyStroke k;
      k.character = static_cast<uint8_t>(c);
      k.modifiers =
          static_cast<EventModifiers>(ModifiersOf(SDL_GetModState(), buttonDown_) & (shiftKey | optionKey | alphaLock));
      key(keyDown, k);
      key(keyUp, k);
    }
  }

  void take(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw InputEnded(InputEnded::Why::kWindowClosed, "the window was closed");
      case SDL_SYSWMEVENT:
        watch_->take(e.syswm.msg);
        break;
      case SDL_WINDOWEVENT:
        takeWindowEvent(e.window);
        break;
      case SDL_MOUSEMOTION:
        push(osEvt, UInt32(mouseMovedMessage) << 24, e.motion.x, e.motion.y, buttonDown_ ? 0 : btnState);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        buttonDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        push(buttonDown_ ? mouseDown : mouseUp, 0, e.button.x, e.button.y, ModifiersOf(SDL_GetModState(), buttonDown_));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        takeKey(e.key);
        break;
      case SDL_TEXTINPUT:
        takeText(e.text);
        break;
      default:
        break;
    }
  }

  DialogHost& dialogs_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::unique_ptr<X11Watch> watch_;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursors_[kLastCursorKind + 1] = {};
  int width_ = 0, height_ = 0;  // the screen's, whose picture the window shows
  int density_ = 1;
  WindowFit fit_;
  Uint32 lastFrame_ = 0;
  bool buttonDown_ = false;
  std::deque<EventRecord> pending_;
};

std::unique_ptr<InputSource> OpenSdlWindow(DialogHost& dialogs, const std::string& title, std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  Rect r;
  GetPortBounds(TBGetScreenPort(), &r);
  // Hidden until the first picture gives its size and the place it goes.
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        r.right - r.left, r.bottom - r.top, flags);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    *why = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<SdlWindow>(dialogs, window, renderer);
}

const bool kRegistered = RegisterLiveWindow(&OpenSdlWindow);

}  // namespace
}  // namespace vxhost
