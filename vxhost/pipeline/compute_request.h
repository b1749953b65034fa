// What a `vxhost compute` run was asked to do, as its command line gives it.
// Parsing makes it; every stage of the job then takes it const. What the
// job works out from it (the signals' numbers, the readings taken from the
// data) the stages hand on to each other as their results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"
#include "recordings/file_recording.h"

namespace vxhost {

// One --channel and the reading options that follow it.
struct ChannelRequest {
  std::string signal;                 // as given: a number (1-based) or a signal's label
  std::string zero, hundred;          // typed readings, or ""
  std::string zeroFrom, hundredFrom;  // WHERE the readings are taken from instead, or ""
};

// One computed channel's readings once the job has resolved them: the
// entries' texts, typed or the means taken from the data, where each came
// from, and the summary's line for each.
struct ChannelReadings {
  std::string zero, hundred;          // as the dialog's entries would hold them
  std::string zeroFrom, hundredFrom;  // the WHERE they were taken over, or "" for typed
  std::vector<std::string> lines;     // "0 %T   = 0.050 V, the mean of ..."
  // Readings taken from the data: each mean before its entry's text was
  // written, and the samples averaged (0 for a typed reading).
  double zeroMean = 0, hundredMean = 0;
  int64_t zeroSamples = 0, hundredSamples = 0;
};

struct ComputeRequest {
  std::string recording;
  std::vector<ChannelRequest> channels;  // in the order given
  std::string by;                        // summary steps: "" (block groups), "annotations", "blocks" or seconds
  std::string summaryFile;               // --summary, or ""
  std::string plotFile;                  // --plot, or ""
  std::string plotFormat;                // --plot-format (for a folder of plots), or ""
  std::string plotSize;                  // --plot-size as given, or "" for the format's default
  std::string setup;                     // a setup file instead of the readings
  std::string saveSetup;                 // where to save the settings, or ""
  std::string output;                    // the result; its ending says what to write
  bool overwrite = false;                // replace existing outputs
  // EDF+ results of a recording with gaps: continuous, the gaps filled
  // with samples without a value, instead of EDF+D.
  bool fillGaps = false;
  // How to read the recording where it is a spreadsheet's CSV.
  CsvDialect csv;
  OutputMode mode = kOutputAbsorbance;
  bool modeGiven = false;
  int decimals = 3;
  bool decimalsGiven = false;
  std::string bundle = DefaultBundlePath();
  bool trace = false;
  // 1: every stage on the main thread in turn; more: reading and writing on
  // threads of their own beside the computation.
  int threads = 3;
};

}  // namespace vxhost
