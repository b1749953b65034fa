// What a bundle's resource file must hold for the host to work with it:
// string list 3600 (the function's name, the preview's status texts, a
// calibration text for each of the host's conversion codes), string list
// 2015 (the message of the extension's catch-all handler) and dialog 3610
// (the setup dialog, with every item its code uses).
#pragma once

#include <string>
#include <vector>

#include "core/host.h"

namespace vxhost {

// One line per thing that is missing or incomplete, naming it; empty when
// everything is there. The host must have the bundle loaded.
std::vector<std::string> MissingResources(Host& host);

}  // namespace vxhost
