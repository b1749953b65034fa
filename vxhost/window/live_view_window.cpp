// The live view of a recording on SDL2: a window of its own that shows
// the view's picture (live_view_drawing.h) at up to 40 frames a second and
// takes the mouse and the keyboard between the recording's drains, so that
// an input is seen within a frame. A drag across the traces selects a
// stretch; S or the button opens the setup dialog over it, in the live
// window the dialogs use. While the dialog is open the view takes no input
// (a modal dialog's windows behind it do not), and the recording goes on
// into its buffer; the view catches up when the dialog closes.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "live/live_view.h"
#include "recordings/text_numbers.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/events/live_window.h"
#include "window/live_view_drawing.h"

namespace vxhost {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 40;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The window an event is for, or 0 for one that is for none.
Uint32 WindowOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    default:
      return 0;
  }
}

// While the dialog runs, its window takes the input: the view's events
// are dropped before they reach the queue.
int DropViewEvents(void* view, SDL_Event* e) {
  const Uint32 id = *static_cast<Uint32*>(view);
  return WindowOf(*e) == id ? 0 : 1;
}

class LiveViewWindow final : public RecordController {
 public:
  LiveViewWindow(Recorder& recorder, DialogHost& dialogs, SDL_Window* window, SDL_Renderer* renderer,
                 SDL_Texture* texture)
      : recorder_(recorder),
        dialogs_(dialogs),
        window_(window),
        renderer_(renderer),
        texture_(texture),
        id_(SDL_GetWindowID(window)),
        started_(Clock::now()) {
    dialogs_.fitScreenToDialog = true;
    const int columns = canvas_.columns();
    source_.setGeometry(columns, canvas_.columnSeconds());
    computed_.setGeometry(columns, canvas_.columnSeconds());
    const SourceLayout& l = recorder.layout();
    rate_ = l.rate(l.chosen);
    titles_.source = l.signals[l.chosen].label;
    titles_.sourceUnit = l.signals[l.chosen].unit;
    recorder.setRingListener([this](const Recorder::RingStretch& s) { take(s); });
  }

  ~LiveViewWindow() override {
    recorder_.setRingListener(nullptr);
    const double seconds = Since(started_);
    std::fprintf(stderr,
                 "vxhost record: live view: %lld frames in %.1f s, %.1f a second; drawing %.2f ms a frame; an input "
                 "shown within %u ms at most\n",
                 static_cast<long long>(frames_), seconds,
                 static_cast<double>(frames_) / std::max(seconds - paused_, 1e-9),
                 frames_ ? drawing_ / static_cast<double>(frames_) * 1e3 : 0.0, static_cast<unsigned>(latest_));
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void step(Recorder& recorder) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // From the input's arrival to the frame that shows it.
      if (!unshown_ && e.type >= SDL_KEYDOWN && e.type <= SDL_MOUSEWHEEL) unshown_ = e.common.timestamp;
      handle(recorder, e);
    }
    if (Since(lastFrame_) >= kFrameSeconds) show(recorder);
  }

 private:
  void take(const Recorder::RingStretch& s) {
    const double* values = nullptr;
    converted_.resize(s.n);
    ToOutputValues(s.computed, s.n, s.scaling, converted_.data());
    values = converted_.data();
    for (size_t i = 0; i < s.n; ++i) {
      const double t = s.firstSecond + static_cast<double>(i) / rate_;
      source_.add(t, static_cast<double>(s.raw[i]) * s.unitScale);
      computed_.add(t, values[i]);
    }
  }

  void handle(Recorder& recorder, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        recorder.requestStop("the window was closed");
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) recorder.requestStop("the window was closed");
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        if (canvas_.onButton(e.button.x, e.button.y)) {
          buttonPressed_ = true;
        } else if (canvas_.inPanels(e.button.x, e.button.y)) {
          dragging_ = true;
          dragX_ = e.button.x;
          selected_ = false;
          s0_ = s1_ = second(e.button.x);
        }
        break;
      case SDL_MOUSEMOTION:
        if (dragging_) {
          s1_ = second(e.motion.x);
          selected_ = std::abs(e.motion.x - dragX_) >= 2;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && buttonPressed_) {
          buttonPressed_ = false;
          if (canvas_.onButton(e.button.x, e.button.y)) setup(recorder);
        }
        if (e.button.button == SDL_BUTTON_LEFT && dragging_) {
          dragging_ = false;
          s1_ = second(e.button.x);
          selected_ = std::abs(e.button.x - dragX_) >= 2;
          if (selected_)
            std::fprintf(stderr, "vxhost record: selected %s to %s s\n", ShortNumber(std::min(s0_, s1_)).c_str(),
                         ShortNumber(std::max(s0_, s1_)).c_str());
        }
        break;
      // The dialog opens when the key is released, as a button acts on its
      // release: the key's own events then stay with the view.
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_s && !e.key.repeat) keyPressed_ = true;
        break;
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_s && keyPressed_) {
          keyPressed_ = false;
          setup(recorder);
        }
        break;
      default:
        break;
    }
  }

  // Recording seconds under column x; the view's left part shows the time
  // before the start at first.
  double second(int x) const {
    return std::max(0.0, canvas_.secondAt(x, std::max(source_.newest(), computed_.newest())));
  }

  void show(Recorder& recorder) {
    const auto begin = Clock::now();
    lastFrame_ = begin;
    const RecorderStatus s = recorder.status();
    ViewStatus status;
    status.seconds = s.seconds;
    status.samples = s.samples;
    status.noValue = s.noValue;
    status.fill = s.fill;
    status.note = note_;
    const LocalDataType* settings = recorder.host().channelSettings(Recorder::kChannel);
    const bool absorbance = !settings || settings->outputMode != kOutputTransmittance;
    titles_.computed = titles_.source + (absorbance ? " absorbance" : " transmittance");
    titles_.computedUnit = absorbance ? "A" : "%T";
    canvas_.draw(source_, computed_, titles_, status, selected_, std::min(s0_, s1_), std::max(s0_, s1_));
    SDL_UpdateTexture(texture_, nullptr, canvas_.pixels(), canvas_.rowBytes());
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    drawing_ += Since(begin);
    ++frames_;
    if (unshown_) latest_ = std::max(latest_, SDL_GetTicks() - unshown_);
    unshown_ = 0;
  }

  // The setup dialog over the selection, in the dialogs' live window.
  void setup(Recorder& recorder) {
    dragging_ = false;
    note_.clear();
    if (selected_) {
      const double end = std::min(std::max(s0_, s1_), recorder.completeSeconds());
      try {
        recorder.select(std::min(std::min(s0_, s1_), end), end);
      } catch (const HostError& e) {
        note_ = e.what();
        return;
      }
    } else {
      recorder.host().clearSelections();
    }
    std::string why;
    const LiveWindowFactory open = LiveWindow(&why);
    std::unique_ptr<InputSource> input = open ? open(dialogs_, "vxhost record: setup", &why) : nullptr;
    if (!input) {
      note_ = "the setup dialog's window cannot be opened: " + why;
      return;
    }
    const auto opened = Clock::now();
    const double from = recorder.status().arrivedSeconds;
    SDL_SetEventFilter(DropViewEvents, &id_);
    SDL_FilterEvents(DropViewEvents, &id_);
    TBUseVirtualClock(false);
    input->attach();
    const SetupDialogRun run = recorder.runSetupDialog();
    input->detach();
    input.reset();
    SDL_SetEventFilter(nullptr, nullptr);
    paused_ += Since(opened);
    unshown_ = 0;  // the dialog's time is no latency of the view
    const std::string when =
        "the dialog open from " + ShortNumber(from) + " to " + ShortNumber(recorder.status().arrivedSeconds) + " s";
    note_ = (run.confirmed() ? "set up anew (" : "setup cancelled, nothing changed (") + when + ")";
    std::fprintf(stderr, "vxhost record: %s\n", note_.c_str());
  }

  Recorder& recorder_;
  DialogHost& dialogs_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  Uint32 id_;
  ViewCanvas canvas_;
  ViewTrace source_, computed_;
  ViewTitles titles_;
  std::vector<double> converted_;
  double rate_ = 1;
  bool dragging_ = false, selected_ = false, buttonPressed_ = false, keyPressed_ = false;
  int dragX_ = 0;
  double s0_ = 0, s1_ = 0;
  std::string note_;
  Clock::time_point started_, lastFrame_{};
  int64_t frames_ = 0;
  double drawing_ = 0, paused_ = 0;
  Uint32 unshown_ = 0, latest_ = 0;  // SDL ticks
};

std::unique_ptr<RecordController> OpenLiveView(Recorder& recorder, DialogHost& dialogs, const std::string& title,
                                               std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        ViewCanvas::kWidth, ViewCanvas::kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB32, SDL_TEXTUREACCESS_STREAMING,
                                                      ViewCanvas::kWidth, ViewCanvas::kHeight)
                                  : nullptr;
  if (!texture) {
    *why = SDL_GetError();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<LiveViewWindow>(recorder, dialogs, window, renderer, texture);
}

const bool kRegistered = RegisterLiveView(&OpenLiveView);

}  // namespace
}  // namespace vxhost
