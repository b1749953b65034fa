// What a `vxhost compute` run was asked to do, as its command line gives it.
// Every stage of the job reads it; none changes it.
#pragma once

#include <string>

#include "src/host.h"

namespace vxhost {

struct ComputeRequest {
  std::string recording;
  long channel = 0;              // the recording's signal, 1-based as `vxhost info` lists them
  std::string zero, hundred;     // the typed readings for 0 %T and 100 %T
  bool haveZero = false, haveHundred = false;
  std::string setup;             // a setup file instead of the readings
  std::string saveSetup;         // where to save the settings, or ""
  std::string output;            // the result; its ending says what to write
  bool overwrite = false;        // replace existing outputs
  OutputMode mode = kOutputAbsorbance;
  bool modeGiven = false;
  int decimals = 3;
  bool decimalsGiven = false;
  std::string bundle = DefaultBundlePath();
  bool trace = false;
};

}  // namespace vxhost
