// The Event Manager's clock and mouse, fed by the host.
#include <chrono>

#include "toolbox/events.h"
#include "hostcontrol/main_thread.h"
#include "toolbox/quickdraw.h"
#include "toolbox/tbhost.h"

namespace {

struct InputState {
  Point mouse{0, 0};  // global
  bool buttonDown = false;
  bool virtualClock = false;
  UInt32 virtualTicks = 0;
};

InputState& State() {
  tb::CheckMainThread("Event Manager");
  static InputState state;
  return state;
}

const std::chrono::steady_clock::time_point gStart = std::chrono::steady_clock::now();

UInt32 RealTicks() {
  const auto elapsed = std::chrono::steady_clock::now() - gStart;
  return UInt32(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 60 /
                1000000);
}

}  // namespace

TB_EXTERN_C_BEGIN

UInt32 TickCount(void) {
  const InputState& s = State();
  return s.virtualClock ? s.virtualTicks : RealTicks();
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  *mouseLoc = State().mouse;
  GlobalToLocal(mouseLoc);
}

Boolean Button(void) { return State().buttonDown; }
Boolean StillDown(void) { return State().buttonDown; }
Boolean WaitMouseUp(void) { return State().buttonDown; }

void TBSetMouseLocation(Point globalLocation) { State().mouse = globalLocation; }
void TBSetButtonState(Boolean down) { State().buttonDown = down != 0; }

void TBUseVirtualClock(Boolean on) {
  InputState& s = State();
  // Switching on starts the virtual clock where real time is, so that
  // TickCount never jumps backwards for a caller waiting on it.
  if (on && !s.virtualClock) s.virtualTicks = RealTicks();
  s.virtualClock = on != 0;
}

void TBSetTickCount(UInt32 ticks) { State().virtualTicks = ticks; }
void TBAdvanceTicks(UInt32 ticks) { State().virtualTicks += ticks; }

TB_EXTERN_C_END
