// `vxhost info`: what a recording holds, as the host's store would take it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "src/command.h"

namespace vxhost {
namespace {

const char kUsage[] =
    "usage: vxhost info RECORDING [--channel N]\n"
    "\n"
    "Prints the signals (channels), blocks, rates, durations, units and input ranges of RECORDING\n"
    "(EDF, EDF+, BDF, GDF or CSV). Only the signals at the rate of signal N (default 1) come in;\n"
    "the others are named in the notices.\n";

// %g keeps six significant digits and drops trailing zeros: 250.0 prints as 250, 1234567 as
// 1.23457e+06.
std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Answers 0 when the recording or the help was printed, 2 for a mistake in the arguments and 1
// when opening or reading fails. Arguments are taken in order, so a mistake before --help is
// reported instead of the help.
int InfoCommand(const std::vector<std::string>& args) {
  std::string path;
  int64_t channel = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--channel" || a.rfind("--channel=", 0) == 0) {
      // Both spellings end up in v: "--channel 3" takes the next argument and moves i past it,
      // "--channel=3" drops the ten characters of "--channel=". With no argument left, v is empty.
      std::string v = a == "--channel" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(10);
      if (!ParseInteger(v, &channel) || channel < 1) {
        std::fprintf(stderr, "vxhost info: --channel '%s' is not a channel number (1, 2, ...)\n\n%s", v.c_str(), kUsage);
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vxhost info: unknown option %s\n\n%s", a.c_str(), kUsage);
      return 2;
    } else if (path.empty()) {
      path = a;
    } else {
      std::fprintf(stderr, "vxhost info: a second recording '%s'; give one\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "vxhost info: give the recording\n\n%s", kUsage);
    return 2;
  }
  try {
    OpenOptions options;
    // From the number a person types to a 0-based index: --channel 1 becomes 0. The check above
    // keeps channel at 1 or more, so this does not go below zero.
    options.chosenSignal = static_cast<size_t>(channel - 1);
    auto rec = OpenRecording(path, options);
    const std::vector<BlockInfo>& blocks = rec->blocks();
    const std::vector<SignalInfo>& signals = rec->signals();
    // 64 bits wide, since the sum over many blocks can pass what one block's int length holds.
    int64_t samples = 0;
    for (const BlockInfo& b : blocks) samples += b.length;
    // One rate serves the whole listing, because only signals at the chosen signal's rate are
    // kept.
    const double rate = signals[0].sampleRate;
    // The last block's group number stands for the count, which relies on groups being numbered
    // upward from 1 in block order.
    const int groups = blocks.empty() ? 0 : blocks.back().group;
    std::printf("%s: %s, started %s\n", path.c_str(), rec->formatName().c_str(),
                rec->startDateTime().empty() ? "(unknown)" : rec->startDateTime().c_str());
    std::printf("%zu of %zu signals at %s/s; %zu blocks in %d groups; %lld samples per signal (%s s recorded)\n",
                signals.size(), rec->fileSignalCount(), Num(rate).c_str(), blocks.size(), groups,
                static_cast<long long>(samples), Num(samples / rate).c_str());
    std::printf("\n%8s  %-24s %-10s %10s %24s\n", "signal", "title", "unit", "rate (/s)", "physical range");
    for (size_t k = 0; k < signals.size(); ++k) {
      const SignalInfo& s = signals[k];
      std::printf("%8zu  %-24s %-10s %10s %24s\n", rec->fileSignalNumber(k), s.title.c_str(),
                  s.unit.empty() ? "(none)" : s.unit.c_str(), Num(s.sampleRate).c_str(),
                  (Num(s.physicalMin) + " .. " + Num(s.physicalMax)).c_str());
    }
    // Input ranges are listed per block only where they differ from the
    // first block's.
    bool rangesVary = false;
    // Whole vectors are compared, so one signal differing in one block is enough. Without blocks
    // the body never runs and blocks[0] is not touched.
    for (const BlockInfo& b : blocks)
      rangesVary |= b.rangeLow != blocks[0].rangeLow || b.rangeHigh != blocks[0].rangeHigh;
    std::printf("\n%6s %6s %14s %14s %10s%s\n", "block", "group", "start (s)", "duration (s)", "samples",
                rangesVary ? "  input ranges" : "");
    for (size_t b = 0; b < blocks.size(); ++b) {
      const BlockInfo& info = blocks[b];
      std::string ranges;
      if (rangesVary)
        for (size_t k = 0; k < signals.size(); ++k)
          ranges += (k ? ", " : "  ") + Num(info.rangeLow[k]) + " .. " + Num(info.rangeHigh[k]);
      // Blocks are shown from 1. Duration comes from the sample count: 1000 samples at 250/s print
      // as 4.0000.
      std::printf("%6zu %6d %14.4f %14.4f %10d%s\n", b + 1, info.group, info.startSeconds, info.length / rate,
                  info.length, ranges.c_str());
    }
    if (!rangesVary && !blocks.empty()) {
      std::string ranges;
      for (size_t k = 0; k < signals.size(); ++k)
        ranges += (k ? ", " : "") + Num(blocks[0].rangeLow[k]) + " .. " + Num(blocks[0].rangeHigh[k]);
      std::printf("input ranges in every block: %s\n", ranges.c_str());
    }
    if (!rec->notices().empty()) {
      std::printf("\nnotices:\n");
      for (const std::string& n : rec->notices()) std::printf("  %s\n", n.c_str());
    }
    return 0;
  } catch (const RecordingError& e) {
    std::fprintf(stderr, "vxhost info: %s\n", e.what());
  } catch (const std::runtime_error& e) {
    // RecordingError derives from std::runtime_error, so its handler has to stand first; this one
    // takes the other runtime errors. Exceptions of other kinds pass through.
    std::fprintf(stderr, "vxhost info: %s\n", e.what());
  }
  return 1;
}

}  // namespace
}  // namespace vxhost

// InfoCommand is in an unnamed namespace, so vxhost::InfoCommand can be named only in this file
// and the registration has to stay here.
VXHOST_COMMAND("info", "print the channels, blocks, rates, units and ranges of a recording", vxhost::InfoCommand);
