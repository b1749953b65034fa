// The live window: the screen shown in a window on the desktop, with the
// mouse and keyboard as input (vxhost/window, a library of its own, so that
// the host's core and its headless tests never need a display). A program
// that links it gets the factory registered; without it, none.
#pragma once

#include <memory>
#include <string>

#include "src/events/input_source.h"

namespace vxhost {

class DialogHost;

// Opens the window (sized to the toolbox's screen, which it shows) and
// answers the source of its input; nullptr with *why set when no window can
// be opened (no display). Real time drives the clock while it runs.
using LiveWindowFactory = std::unique_ptr<InputSource> (*)(DialogHost& dialogs, const std::string& title,
                                                           std::string* why);
bool RegisterLiveWindow(LiveWindowFactory factory);
LiveWindowFactory LiveWindow();

}  // namespace vxhost
