// The live view of a recording: a window that scrolls the last seconds of
// the computed channel's source and of the computed channel (the ring, as
// selector 15 computes it), in recording time, with a status line. A drag
// across it selects a stretch; S (or the button) opens the setup dialog
// over it, and the view scrolls on when the dialog closes. It lives in the
// live window's module (lib/vxhost_window.so), like the dialog's window,
// so that no other command loads SDL2; loading the module registers it.
#pragma once

#include <memory>
#include <string>

#include "live/recorder.h"

namespace vxhost {

class DialogHost;

// Opens the window and answers the controller that keeps it; the view
// listens to the recorder's ring. nullptr with *why set when no window can
// be opened.
using LiveViewFactory = std::unique_ptr<RecordController> (*)(Recorder& recorder, DialogHost& dialogs,
                                                              const std::string& title, std::string* why);
bool RegisterLiveView(LiveViewFactory factory);
// The factory, the module loaded first if need be; nullptr with *why set.
LiveViewFactory LiveView(std::string* why);

}  // namespace vxhost
