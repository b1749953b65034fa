// `vxhost info`: what a recording holds, as the host's store would take it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "recordings/edf_reader.h"
#include "recordings/edf_recover.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "steps/steps.h"

namespace vxhost {
namespace {

// It is one string with its own line end, because it is printed as it stands, both with a usage
// error and at the top of the help.
const char kSynopsis[] =
    "usage: vxhost info RECORDING [--channel N] [--csv-separator SEP] [--csv-decimal POINT] [--rate R]\n";

const char kDetails[] =
    "\n"
    "Prints what RECORDING (EDF, EDF+, BDF, GDF or CSV) holds as the host's store takes it in:\n"
    "its format and start, the signals (channels) with their titles, units, rates, physical\n"
    "ranges and input ranges, and the blocks with their groups, starts, durations and samples\n"
    "(and input ranges where they change from block to block), and the annotations on the same\n"
    "time base (the texts that `vxhost compute ... annotation:TEXT` names). A block has one\n"
    "time base, so only the signals at the rate of signal N (default 1) come in; the others are\n"
    "named in the notices, as is anything the reader repaired. vxhost/recordings/README.md\n"
    "describes the formats.\n";

std::string Num(double v) { return GeneralNumber(v); }

std::string Range(double low, double high) { return Num(low) + " .. " + Num(high); }

// The recording's signals, each with its input range when that is the same
// in every block; answers the signals whose range changes from block to
// block, which the block table lists instead.
std::vector<size_t> PrintSignals(const FileRecording& rec) {
  const std::vector<BlockInfo>& blocks = rec.blocks();
  const std::vector<SignalInfo>& signals = rec.signals();
  // Holds indexes into `signals`, in ascending order. Comparing each block with the first is
  // enough: if none differs from block 0, they all agree with one another. Ranges of -5 .. 5, -5
  // .. 5 and -10 .. 10 over three blocks make the signal a varying one at the third.
  std::vector<size_t> varying;
  for (size_t k = 0; k < signals.size(); ++k)
    for (const BlockInfo& b : blocks)
      if (b.rangeLow[k] != blocks[0].rangeLow[k] || b.rangeHigh[k] != blocks[0].rangeHigh[k]) {
        varying.push_back(k);
        // Stops at the first difference, so that a signal enters the list once however often its
        // range changes. PrintBlocks would otherwise print its range several times in a row.
        break;
      }
  std::printf("\n%8s  %-24s %-10s %10s %20s %20s\n", "signal", "title", "unit", "rate (/s)", "physical range",
              "input range");
  for (size_t k = 0; k < signals.size(); ++k) {
    const SignalInfo& s = signals[k];
    const bool varies = std::find(varying.begin(), varying.end(), k) != varying.end();
    // The number shown is the signal's number in the file, not k + 1. The two part ways when
    // signals at another rate were left out, and the file's number is the one a user can give to
    // --channel.
    std::printf("%8zu  %-24s %-10s %10s %20s %20s\n", rec.fileSignalNumber(k), s.title.c_str(),
                s.unit.empty() ? "(none)" : s.unit.c_str(), Num(s.sampleRate).c_str(),
                Range(s.physicalMin, s.physicalMax).c_str(),
                varies ? "per block" : Range(blocks[0].rangeLow[k], blocks[0].rangeHigh[k]).c_str());
  }
  return varying;
}

// `varying` is the answer of PrintSignals: indexes into rec.signals() that also index each block's
// rangeLow and rangeHigh. When it is empty, the last column and its heading both disappear.
void PrintBlocks(const FileRecording& rec, const std::vector<size_t>& varying) {
  const std::vector<BlockInfo>& blocks = rec.blocks();
  // The first signal's rate serves every block, since only signals at one rate are taken in. The
  // recording must therefore hold at least one signal.
  const double rate = rec.signals()[0].sampleRate;
  std::printf("\n%6s %6s %14s %14s %10s%s\n", "block", "group", "start (s)", "duration (s)", "samples",
              varying.empty() ? "" : "  input ranges");
  for (size_t b = 0; b < blocks.size(); ++b) {
    const BlockInfo& info = blocks[b];
    std::string ranges;
    for (size_t k : varying) {
      // Tested before anything is appended, so the first range gets the two spaces that match the
      // heading's gap and later ones get a comma. With several signals a row ends like "  1: -5 ..
      // 5, 3: -10 .. 10"; with a single signal the number is left out.
      ranges += ranges.empty() ? "  " : ", ";
      if (rec.signals().size() > 1) ranges += std::to_string(rec.fileSignalNumber(k)) + ": ";
      ranges += Range(info.rangeLow[k], info.rangeHigh[k]);
    }
    // Blocks are numbered from 1 here. The rate is a double, so the division keeps fractions: 2500
    // samples at 1000/s print as 2.5000.
    std::printf("%6zu %6d %14.4f %14.4f %10d%s\n", b + 1, info.group, info.startSeconds, info.length / rate,
                info.length, ranges.c_str());
  }
}

// The recording's own annotations, on the blocks' time base, as `vxhost
// compute --zero-from annotation:TEXT` and --by annotations use them.
void PrintAnnotations(const FileRecording& rec) {
  const std::vector<TimedAnnotation> notes = RecordingAnnotations(rec);
  if (notes.empty()) return;
  // Caps the rows, not the count in the heading. With 53 annotations the table shows 50 and ends
  // with "(3 more)"; with exactly 50 there is no closing row.
  constexpr size_t kShown = 50;
  std::printf("\n%s\n%14s %14s  %s\n",
              CountOf(static_cast<long long>(notes.size()), "annotation", "annotations").c_str(), "onset (s)",
              "duration (s)", "text");
  for (size_t i = 0; i < notes.size() && i < kShown; ++i)
    std::printf("%14.4f %14s  %s\n", notes[i].onsetSeconds,
                notes[i].durationSeconds > 0 ? Num(notes[i].durationSeconds).c_str() : "-", notes[i].text.c_str());
  if (notes.size() > kShown) std::printf("%14s %14s  (%zu more)\n", "...", "", notes.size() - kShown);
}

// Opens the recording before printing anything, so a file that cannot be opened leaves standard
// output empty and its error passes up to RunReportingFailures.
void PrintRecording(const std::string& path, const OpenOptions& options) {
  auto rec = OpenRecording(path, options);
  const std::vector<BlockInfo>& blocks = rec->blocks();
  const std::vector<SignalInfo>& signals = rec->signals();
  // Summed in 64 bits, because block lengths that each fit an int may not fit one together.
  int64_t samples = 0;
  for (const BlockInfo& b : blocks) samples += b.length;
  const double rate = signals[0].sampleRate;
  // Takes the last block's group number as the count of groups, which relies on groups being
  // numbered upward from 1 in block order.
  const int groups = blocks.empty() ? 0 : blocks.back().group;
  std::printf("%s: %s, started %s\n", path.c_str(), rec->formatName().c_str(),
              rec->startDateTime().empty() ? "(unknown)" : rec->startDateTime().c_str());
  // The first number counts the signals taken in, the second those in the file, as in "3 of 8
  // signals at 250/s". The seconds come from samples alone, so gaps between blocks do not count:
  // 90000 samples at 250/s are 360 s.
  std::printf("%zu of %s at %s/s; %s in %s; %s per signal (%s s recorded)\n", signals.size(),
              CountOf(static_cast<long long>(rec->fileSignalCount()), "signal", "signals").c_str(), Num(rate).c_str(),
              CountOf(static_cast<long long>(blocks.size()), "block", "blocks").c_str(),
              CountOf(groups, "group", "groups").c_str(), CountOf(samples, "sample", "samples").c_str(),
              Num(static_cast<double>(samples) / rate).c_str());
  // The argument is evaluated before the call, which puts the signal table above the block table.
  PrintBlocks(*rec, PrintSignals(*rec));
  PrintAnnotations(*rec);
  if (!rec->notices().empty()) {
    std::printf("\nnotices:\n");
    for (const std::string& n : rec->notices()) std::printf("  %s\n", n.c_str());
  }
  // The reader is tested first, so the end of the file is inspected only for a recording that has
  // an EDF reader.
  if (rec->edfReader() && InspectEdfEnd(path).needsRecovery())
    std::printf(
        "\nThe recording was not closed: strict readers (EDFlib) refuse it as it is. Run `vxhost recover %s`\n"
        "to write its record count and drop a torn last record.\n",
        path.c_str());
}

// The option and operand lambdas write to these locals by reference while ParseCommandLine runs,
// so the values are complete only after it returns. A repeated --channel replaces the earlier one.
int InfoCommand(const std::vector<std::string>& args) {
  std::string path;
  int64_t channel = 1;
  OpenOptions options;
  CommandLine line{"info",
                   kSynopsis,
                   kDetails,
                   nullptr,
                   {{"--channel", "N", "the signal whose rate the blocks follow (default 1)",
                     [&](const std::string& v) {
                       // Numbers below 1 must be refused here: the later step to a zero-based
                       // size_t would turn 0 into a huge index.
                       if (!ParseInteger(v, &channel) || channel < 1)
                         throw UsageError("--channel '" + v + "' is not a channel number (1, 2, ...)");
                     }}},
                   [&](const std::string& operand) {
                     if (!path.empty()) throw UsageError("a second recording '" + operand + "'; give one");
                     path = operand;
                   },
                   /*opensRecordings=*/true};
  // These options keep a pointer to options.csv, so `options` has to live as long as `line` is in
  // use.
  for (Option& o : CsvDialectOptions(&options.csv)) line.options.push_back(std::move(o));
  return RunReportingFailures(line, [&] {
    // Help ends the command with status 0, ahead of the check for a path, so `vxhost info --help`
    // needs no recording.
    if (!ParseCommandLine(line, args)) return 0;
    if (path.empty()) throw UsageError("give the recording");
    options.chosenSignal = static_cast<size_t>(channel - 1);
    PrintRecording(path, options);
    return 0;
  });
}

}  // namespace
}  // namespace vxhost

VXHOST_COMMAND("info", "print the channels, blocks, rates, units and ranges of a recording", vxhost::InfoCommand);
