// Drawing into a given port on behalf of a manager (TextEdit, the Dialog
// Manager) without disturbing the caller: the current port, that port's
// drawing state and its clip come back as they were, also when a callback
// inside throws.
#ifndef TOOLBOX_QUICKDRAW_DRAW_GUARD_H
#define TOOLBOX_QUICKDRAW_DRAW_GUARD_H

#include <optional>

#include "appearance/theme_look.h"
#include "quickdraw/port.h"
#include "regions/region.h"

namespace tb {

class DrawGuard {
 public:
  // Makes `port` current; `clip`, when given, is intersected with the
  // port's clip for the guard's life.
  explicit DrawGuard(GrafPtr port, const Rect* clip = nullptr) : saved_(CurrentPort()) {
    SetPort(port);
    state_.emplace();
    pixman_region32_copy(savedClip_.get(), &port->clip->region);
    if (clip) {
      ScratchRegion box;
      SetRegionToRect(box.get(), *clip);
      pixman_region32_intersect(&port->clip->region, &port->clip->region, box.get());
    }
    port_ = port;
  }
  ~DrawGuard() {
    pixman_region32_copy(&port_->clip->region, savedClip_.get());
    state_.reset();
    SetPort(PortIsLive(saved_) ? saved_ : nullptr);
  }
  DrawGuard(const DrawGuard&) = delete;
  DrawGuard& operator=(const DrawGuard&) = delete;

 private:
  GrafPtr saved_;
  GrafPtr port_ = nullptr;
  std::optional<PortStateGuard> state_;
  ScratchRegion savedClip_;
};

}  // namespace tb

#endif
