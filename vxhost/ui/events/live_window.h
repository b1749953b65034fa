// The live window: the screen shown in a window on the desktop, with the
// mouse and keyboard as input (vxhost/window, a module of its own,
// lib/vxhost_window.so, so that the host's core and its headless tests never
// need a display, and no other command loads SDL2). Loading the module
// registers its factory.
#pragma once

#include <memory>
#include <string>

#include "ui/events/input_source.h"

namespace vxhost {

class DialogHost;

// Opens the window (sized to the toolbox's screen, which it shows) and
// answers the source of its input; nullptr with *why set when no window can
// be opened (no display). Real time drives the clock while it runs.
using LiveWindowFactory = std::unique_ptr<InputSource> (*)(DialogHost& dialogs, const std::string& title,
                                                           std::string* why);
bool RegisterLiveWindow(LiveWindowFactory factory);
// The factory, the module loaded first if need be (from ../lib beside the
// program); nullptr with *why set when it cannot be loaded.
LiveWindowFactory LiveWindow(std::string* why);

}  // namespace vxhost
