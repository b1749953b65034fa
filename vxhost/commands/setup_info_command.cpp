// `vxhost setup-info`: what a setup file holds, in words, without loading
// a bundle: each channel's output, decimals, readings with the unit they
// were taken in and where they came from, and the calibration line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "core/host.h"
#include "core/setup_readings.h"
#include "recordings/text_numbers.h"

namespace vxhost {
namespace {

const char kSynopsis[] = "usage: vxhost setup-info FILE\n";

const char kDetails[] =
    "\n"
    "Prints what a setup file (as `vxhost compute --save-setup` writes it) holds: for each\n"
    "channel, the output and its decimals, the readings for 0 %T and 100 %T with the unit of\n"
    "the source they were made on and where they came from (typed, a stretch of recording\n"
    "time or an annotation), the calibration the host built from them, and the display range\n"
    "the setup dialog's OK in the output view set, where the file keeps one. A file whose\n"
    "readable text no longer agrees with its records is refused, naming the field.\n";

// An empty origin is treated like "typed", so a channel without a stated origin reads as typed;
// other text is taken as the place a mean was read from.
std::string From(const std::string& from) {
  return from.empty() || from == "typed" ? "typed" : "the mean over " + from;
}

int SetupInfoCommand(const std::vector<std::string>& args) {
  std::string path;
  const CommandLine line{"setup-info", kSynopsis, kDetails, nullptr, {}, [&](const std::string& operand) {
                           if (!path.empty()) throw UsageError("a second file '" + operand + "'; give one");
                           path = operand;
                         }};
  return RunReportingFailures(line, [&] {
    if (!ParseCommandLine(line, args)) return 0;
    if (path.empty()) throw UsageError("give the setup file");
    // Binary mode hands over the bytes as stored; on platforms where text mode translates line
    // ends, the content could otherwise change before it is parsed.
    std::ifstream in(path, std::ios::binary);
    // Checked apart from the parsing, so that a mistyped name is reported as such and not as a
    // faulty setup.
    if (!in) throw SetupFileError(path + ": cannot be opened; check the name");
    std::ostringstream text;
    text << in.rdbuf();
    // The whole file is described before the first line is printed, so a file refused by an
    // exception here leaves no partial listing.
    const std::vector<SetupReadings> channels = DescribeSetupFile(text.str(), path);
    std::printf("%s: a setup of %s\n", path.c_str(),
                CountOf(static_cast<long long>(channels.size()), "channel", "channels").c_str());
    for (const SetupReadings& c : channels) {
      // The mode is optional. Without one this is false, so the channel is listed as absorbance
      // with a remark that the file gives no output.
      const bool transmittance = c.mode && *c.mode == kOutputTransmittance;
      std::printf("\nchannel %d: output %s (%s), %d decimals%s\n", c.channel,
                  transmittance ? "transmittance" : "absorbance", transmittance ? "%T" : "A", c.decimals,
                  c.mode ? "" : " (the file gives no output; the extension's default)");
      // Keeps two cases apart that would both look blank: a source known to have no unit, and a
      // file that does not record the unit.
      const std::string unit = c.unitKnown ? (c.unit.empty() ? "(no unit)" : c.unit) : "(not recorded in the file)";
      std::printf("  source unit  %s\n", unit.c_str());
      std::printf("  0 %%T         %-12s %s\n", c.zero.c_str(), From(c.zeroFrom).c_str());
      std::printf("  100 %%T       %-12s %s\n", c.hundred.c_str(), From(c.hundredFrom).c_str());
      // The calibration is a straight line. With offset -25 and scale 50, a reading of 0.5 gives 0
      // %T and one of 2.5 gives 100 %T.
      std::printf("  calibration  %%T = %.9g + %.9g x reading\n", c.offset, c.scale);
      if (c.displayRange)
        std::printf("  display range %.9g .. %.9g %s\n", c.displayRange->low, c.displayRange->high,
                    c.displayRange->unit.c_str());
    }
    return 0;
  });
}

}  // namespace
}  // namespace vxhost

VXHOST_COMMAND("setup-info", "print what a setup file holds, in words", vxhost::SetupInfoCommand);
