// What the host keeps for the extension's dialogs: the scales it made, the
// cursor, and its own resource file with the icons it draws. One per host;
// reached from the dialog, drawing and scale entries.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/drawing/host_drawing.h"
#include "src/scale/scale_control.h"
#include "vxabi/host_table.h"

namespace vxhost {

class HostState;

class DialogHost {
 public:
  explicit DialogHost(HostState& host) : host_(host) {}
  ~DialogHost();

  // -- Scales: the reference is the control's address, checked on every use.
  VXScaleRef addScale(std::unique_ptr<ScaleControl> scale);
  ScaleControl* scale(VXScaleRef ref) const;
  bool disposeScale(VXScaleRef ref);
  size_t scaleCount() const { return scales_.size(); }

  // -- The cursor the extension last set (0 until then).
  int16_t cursor = 0;

  // -- The host's icon sets (HostDrawIndicator), read once from the host's
  // resource file; nullptr when it has no such set (the reason is written
  // to the diagnostics once).
  const IconSet* iconSet(int16_t id);

  // Reports what a selector left behind (scales never disposed) and
  // releases it; `after` is " when selector N returned".
  void checkAfterCall(const std::string& after);
  void releaseAll();

 private:
  HostState& host_;
  std::map<VXScaleRef, std::unique_ptr<ScaleControl>> scales_;
  int16_t resourceFile_ = -1;  // the host's own, opened on first need
  bool resourceFileTried_ = false;
  std::map<int16_t, std::unique_ptr<IconSet>> iconSets_;  // null: missing or broken
};

}  // namespace vxhost
