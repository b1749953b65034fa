// The live window on SDL2: shows the toolbox's screen and turns the mouse
// and the keyboard into input steps. Linked into the vxhost program only,
// which registers it; the host's core and its tests never see SDL.
//
// Keys: the command key is Ctrl or the Super (Windows) key, option is Alt,
// shift is Shift. Return, Enter, Escape, Tab, Backspace, Delete, the arrows,
// Home and End are the platform's named keys; other characters arrive as
// typed text, converted to MacRoman. Closing the window cancels the dialog.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>

#include "ui/dialogs/dialog_host.h"
#include "ui/events/live_window.h"
#include "ui/script/keys.h"
#include "toolbox/qdoffscreen.h"
#include "toolbox/tbhost.h"

namespace vxhost {
namespace {

constexpr Uint32 kFrameMilliseconds = 16;  // the screen is shown anew at most this often
constexpr int kWaitMilliseconds = 8;       // how long a poll waits for input before time passes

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
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_TAB: return "tab";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_DELETE: return "delete";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    default: return nullptr;
  }
}

SDL_SystemCursor SystemCursorOf(int16_t kind) {
  switch (kind) {
    case kTextCursor: return SDL_SYSTEM_CURSOR_IBEAM;
    case kCrosshairCursor: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case kZoomInCursor:
    case kZoomOutCursor: return SDL_SYSTEM_CURSOR_HAND;
    case kShiftCursor: return SDL_SYSTEM_CURSOR_SIZENS;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

class SdlWindow final : public InputSource {
 public:
  SdlWindow(DialogHost& dialogs, SDL_Window* window, SDL_Renderer* renderer)
      : dialogs_(dialogs), window_(window), renderer_(renderer) {
    for (int k = 0; k <= kLastCursorKind; ++k) cursors_[k] = SDL_CreateSystemCursor(SystemCursorOf(static_cast<int16_t>(k)));
    dialogs_.cursorChanged = [this](int16_t kind) {
      if (kind >= 0 && kind <= kLastCursorKind && cursors_[kind]) SDL_SetCursor(cursors_[kind]);
    };
    SDL_StartTextInput();
  }
  ~SdlWindow() override {
    detach();
    dialogs_.cursorChanged = nullptr;
    for (SDL_Cursor* c : cursors_)
      if (c) SDL_FreeCursor(c);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool next(EventRecord* step) override {
    showScreen(false);
    if (pending_.empty()) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, kWaitMilliseconds)) take(e);
      while (pending_.empty() && SDL_PollEvent(&e)) take(e);
    }
    if (pending_.empty()) return false;
    *step = pending_.front();
    pending_.pop_front();
    return true;
  }

 private:
  void showScreen(bool now) {
    const Uint32 t = SDL_GetTicks();
    if (!now && t - lastFrame_ < kFrameMilliseconds) return;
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
      SDL_SetWindowSize(window_, w, h);
      width_ = w, height_ = h;
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, GetPixBaseAddr(map), GetPixRowBytes(map));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void push(EventKind what, UInt32 message, int x, int y, EventModifiers modifiers) {
    EventRecord e{};
    e.what = what;
    e.message = message;
    e.where = Point{static_cast<SInt16>(y), static_cast<SInt16>(x)};
    e.modifiers = modifiers;
    pending_.push_back(e);
  }

  void key(EventKind what, const KeyStroke& k) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    push(what, k.message(), x, y, static_cast<EventModifiers>(k.modifiers | (buttonDown_ ? 0 : btnState)));
  }

  void take(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw InputEnded(InputEnded::Why::kWindowClosed, "the window was closed");
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          throw InputEnded(InputEnded::Why::kWindowClosed, "the window was closed");
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) showScreen(true);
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
      case SDL_KEYUP: {
        KeyStroke k;
        const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
        if (const char* name = NamedKeyOf(e.key.keysym.sym)) {
          NamedKey(name, &k);
        } else if ((mod & (KMOD_CTRL | KMOD_GUI)) && e.key.keysym.sym > 0x20 && e.key.keysym.sym < 0x7F) {
          // With the command key held no text arrives: the key itself.
          k.character = static_cast<uint8_t>(e.key.keysym.sym);
        } else {
          break;  // a character: it comes as text
        }
        k.modifiers = static_cast<EventModifiers>(ModifiersOf(mod, buttonDown_) & ~btnState);
        key(e.type == SDL_KEYUP ? keyUp : e.key.repeat ? autoKey : keyDown, k);
        break;
      }
      case SDL_TEXTINPUT: {
        // A character MacRoman lacks is left out.
        std::string bytes;
        Utf8ToMacRoman(e.text.text, &bytes, nullptr, true);
        for (char c : bytes) {
          KeyStroke k;
          k.character = static_cast<uint8_t>(c);
          k.modifiers = static_cast<EventModifiers>(ModifiersOf(SDL_GetModState(), buttonDown_) & (shiftKey | optionKey | alphaLock));
          key(keyDown, k);
          key(keyUp, k);
        }
        break;
      }
      default:
        break;
    }
  }

  DialogHost& dialogs_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursors_[kLastCursorKind + 1] = {};
  int width_ = 0, height_ = 0;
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
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        r.right - r.left, r.bottom - r.top, 0);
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
