#include "live/live_view.h"

#include "ui/events/live_window.h"

namespace vxhost {

namespace {
LiveViewFactory& Registered() {
  static LiveViewFactory factory = nullptr;
  return factory;
}
}  // namespace

bool RegisterLiveView(LiveViewFactory factory) {
  Registered() = factory;
  return true;
}

LiveViewFactory LiveView(std::string* why) {
  if (Registered()) return Registered();
  // The view shares the dialog window's module: loading that registers both.
  if (!LiveWindow(why)) return nullptr;
  if (!Registered()) *why = "the live window's module registered no live view";
  return Registered();
}

}  // namespace vxhost
