// `vxhost compute`: the main job. Opens a recording, sets the chosen
// channel up with the extension's function as the setup dialog would,
// computes every block through selector 8 and writes CSV or EDF+, with a
// summary a person can read. The stages live in compute/; this file parses
// the command line and lines them up.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "compute/block_computation.h"
#include "compute/block_line.h"
#include "compute/block_source.h"
#include "compute/compute_request.h"
#include "compute/csv_sink.h"
#include "compute/edf_sink.h"
#include "compute/job_files.h"
#include "compute/setup_sink.h"
#include "compute/summary_sink.h"
#include "recordings/text_numbers.h"

namespace vxhost {
namespace {

const char kSynopsis[] =
    "usage: vxhost compute RECORDING --channel N (--zero READING --hundred READING | --setup FILE)\n"
    "                      [--output absorbance|transmittance] [--decimals D] [--save-setup FILE]\n"
    "                      [--bundle DIR] [--trace] [--threads N] [--overwrite] -o OUT\n";

const char kDetails[] =
    "\n"
    "Computes absorbance (A = 2 - log10(%T)) or %T from signal N of RECORDING (EDF, EDF+, BDF,\n"
    "GDF or CSV) with the Absorbance extension, block by block, writes OUT and prints a summary\n"
    "per block: samples, mean, minimum and maximum output, and samples without a value. On a\n"
    "terminal, a progress line shows on standard error while it works.\n";

const char kEpilogue[] =
    "\n"
    "  OUT.csv  comment lines that say what it holds, then one row per sample: time (s),\n"
    "           block, the source value in its units and the output value; NaN where a\n"
    "           sample has no value (the absorbance of %T <= 0). vxhost reads it back.\n"
    "  OUT.edf  continuous EDF+, written in one pass: from EDF or BDF every signal of the\n"
    "  OUT.bdf  recording, digital value for digital value at its own rate, with its\n"
    "           annotations; beside it the computed one (Absorbance, A, or Transmittance,\n"
    "           %T), its range what the recording's levels can give, limited to a digital\n"
    "           step of half a unit of the last decimal (values above it are limited and\n"
    "           marked BAD_above_range). Its digital minimum means no value, marked\n"
    "           BAD_no_value. Each block group starts with an annotation of its original\n"
    "           time. From CSV, signals get ranges rounded outward to EDF's 8-character\n"
    "           fields, in another SI prefix where that keeps more of them (V as uV); each\n"
    "           one's range and digital step are printed. .bdf writes BDF+ (24 bits), which\n"
    "           a BDF recording needs\n"
    "\n"
    "A calibration the host does not accept stops the job, with its reason, before anything\n"
    "is written. OUT and the setup file appear only when complete, and replace an existing\n"
    "file only with --overwrite; neither may be the recording or the setup file read. Exit\n"
    "status: 0 done, 1 failed, 2 wrong use. vxhost/recordings/README.md describes the formats.\n";

// The most a reference reading's entry holds.
constexpr size_t kMaxReadingLength = 10;

enum class OutputKind { kCsv, kEdf, kBdf };

ComputeRequest Parse(const std::vector<std::string>& args, bool* helpShown) {
  ComputeRequest r;
  bool haveChannel = false;
  auto reading = [](const char* name, std::string* field, bool* given) {
    return [=](const std::string& v) {
      if (v.size() > kMaxReadingLength)
        throw UsageError(std::string(name) + " '" + v + "' is longer than " + std::to_string(kMaxReadingLength) +
                         " characters, the most a reading's entry holds");
      *field = v;
      *given = true;
    };
  };
  const CommandLine line{
      "compute", kSynopsis, kDetails, kEpilogue,
      {{"--channel", "N", "the recording's signal N (1-based, as `vxhost info` lists them)",
        [&](const std::string& v) {
          int64_t n;
          if (!ParseInteger(v, &n) || n < 1) throw UsageError("--channel '" + v + "' is not a channel number (1, 2, ...)");
          r.channel = static_cast<long>(n);
          haveChannel = true;
        }},
       {"--zero", "READING",
        "the source reading that stands for 0 %T, as typed in the setup dialog:\n"
        "a number in the signal's units, with or without the unit name, at most\n"
        "10 characters",
        reading("--zero", &r.zero, &r.haveZero)},
       {"--hundred", "READING", "the source reading that stands for 100 %T",
        reading("--hundred", &r.hundred, &r.haveHundred)},
       {"--setup", "FILE",
        "the settings from a setup file instead (its channel 1, as --save-setup\n"
        "writes it); the file brings its own output and decimals",
        [&](const std::string& v) { r.setup = v; }},
       {"--output", "MODE", "absorbance (default) or transmittance",
        [&](const std::string& v) {
          if (v == "absorbance") r.mode = kOutputAbsorbance;
          else if (v == "transmittance") r.mode = kOutputTransmittance;
          else throw UsageError("--output '" + v + "': choose absorbance or transmittance");
          r.modeGiven = true;
        }},
       {"--decimals", "D", "decimal places of the output, 0 to 9 (default 3)",
        [&](const std::string& v) {
          int64_t d;
          if (!ParseInteger(v, &d) || d < 0 || d > 9) throw UsageError("--decimals '" + v + "': give 0 to 9 decimal places");
          r.decimals = static_cast<int>(d);
          r.decimalsGiven = true;
        }},
       {"--save-setup", "FILE", "also write the settings as a setup file (as channel 1)",
        [&](const std::string& v) { r.saveSetup = v; }},
       {"--bundle", "DIR", "the extension bundle (default: the one this build made)",
        [&](const std::string& v) { r.bundle = v; }},
       {"--trace", nullptr, "print every message delivered to the extension on standard error",
        [&](const std::string&) { r.trace = true; }},
       {"--threads", "N",
        "1 runs every stage on one thread, block after block; 2 or more (default 3)\n"
        "read and write on threads of their own while the extension computes",
        [&](const std::string& v) {
          int64_t n;
          if (!ParseInteger(v, &n) || n < 1 || n > 64) throw UsageError("--threads '" + v + "': give 1 to 64");
          r.threads = static_cast<int>(n);
        }},
       {"--overwrite", nullptr, "replace OUT and the --save-setup file where they exist",
        [&](const std::string&) { r.overwrite = true; }},
       {"-o", "OUT", "the result; its name's ending says what to write:",
        [&](const std::string& v) { r.output = v; }}},
      [&](const std::string& operand) {
        if (!r.recording.empty()) throw UsageError("a second recording '" + operand + "'; give one");
        r.recording = operand;
      }};
  *helpShown = !ParseCommandLine(line, args);
  if (*helpShown) return r;
  if (r.recording.empty()) throw UsageError("give the recording to compute");
  if (!haveChannel) throw UsageError("give the channel to compute with --channel N (`vxhost info " + r.recording + "` lists them)");
  if (r.output.empty()) throw UsageError("give the output file with -o OUT (.csv or .edf)");
  if (!r.setup.empty() && (r.haveZero || r.haveHundred))
    throw UsageError("give either the two readings (--zero, --hundred) or --setup, not both");
  if (!r.setup.empty() && (r.modeGiven || r.decimalsGiven))
    throw UsageError("--output and --decimals belong to the readings; a setup file brings its own");
  if (r.setup.empty() && !(r.haveZero && r.haveHundred))
    throw UsageError("give the readings for 0 %T and 100 %T (--zero and --hundred), or --setup FILE");
  return r;
}

OutputKind KindOf(const std::string& path) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* s) {
    size_t n = std::strlen(s);
    return lower.size() > n && lower.compare(lower.size() - n, n, s) == 0;
  };
  if (ends(".csv")) return OutputKind::kCsv;
  if (ends(".edf")) return OutputKind::kEdf;
  if (ends(".bdf")) return OutputKind::kBdf;
  throw RecordingError(path + ": the output's name must end in .csv, .edf or .bdf, which says what to write");
}

// The job: its stages in order. Throws RecordingError or HostError, which
// name the file.
int Run(const ComputeRequest& request) {
  const OutputKind kind = KindOf(request.output);
  CheckJobFiles(request);
  BlockSource source(request.recording, request.channel);
  source.printNotices(kind != OutputKind::kCsv);
  BlockComputation computation(request, source);
  std::string refusal;
  if (!computation.setUp(&refusal)) {
    std::fprintf(stderr, "vxhost compute: %s\n", refusal.c_str());
    return kExitFailed;
  }
  // Only a job that can run creates its files.
  std::vector<std::unique_ptr<BlockSink>> files;
  if (kind == OutputKind::kCsv)
    files.push_back(std::make_unique<CsvSink>(request.output, request, source, computation.output()));
  else
    files.push_back(std::make_unique<EdfSink>(request.output, request.overwrite, kind == OutputKind::kBdf, source,
                                              computation));
  if (!request.saveSetup.empty())
    files.push_back(std::make_unique<SetupSink>(request.saveSetup, request.overwrite, computation));
  SummarySink summary(request, source, computation.output());

  std::vector<BlockSink*> sinks;
  for (auto& f : files) sinks.push_back(f.get());
  sinks.push_back(&summary);
  LineOptions line;
  line.pipelined = request.threads > 1;
  PassBlocks(source, computation, sinks, line);
  for (auto& f : files) f->commit();

  std::vector<const BlockSink*> wrote;
  for (auto& f : files) wrote.push_back(f.get());
  summary.print(stdout, wrote);
  return 0;
}

int ComputeCommand(const std::vector<std::string>& args) {
  // A file size limit then fails a write, which names the output, instead
  // of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  ComputeRequest request;
  try {
    bool helpShown = false;
    request = Parse(args, &helpShown);
    if (helpShown) return 0;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vxhost compute: %s\n\n%s`vxhost compute --help` describes every option.\n", e.what(),
                 kSynopsis);
    return kExitUsage;
  }
  try {
    return Run(request);
  } catch (const RecordingError& e) {
    std::fprintf(stderr, "vxhost compute: %s\n", e.what());
  } catch (const HostError& e) {
    std::fprintf(stderr, "vxhost compute: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vxhost compute: out of memory\n");
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vxhost compute: %s\n", e.what());
  }
  return kExitFailed;
}

}  // namespace
}  // namespace vxhost

VXHOST_COMMAND("compute", "compute absorbance or %T from a recording with the extension", vxhost::ComputeCommand);
