#include "src/events/live_window.h"

namespace vxhost {

namespace {
LiveWindowFactory& Registered() {
  static LiveWindowFactory factory = nullptr;
  return factory;
}
}  // namespace

bool RegisterLiveWindow(LiveWindowFactory factory) {
  Registered() = factory;
  return true;
}

LiveWindowFactory LiveWindow() { return Registered(); }

}  // namespace vxhost
