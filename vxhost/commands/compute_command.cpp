// `vxhost compute`: the main job. Opens a recording, sets the chosen
// channel up with the extension's function as the setup dialog would,
// computes every block through selector 8 and writes CSV or EDF+, with a
// summary a person can read.
//
// The store gets the chosen signal alone, as its channel 1: the extension
// reads the channel's own recorded data, the store holds at most 32
// channels, and a long recording then streams one signal's blocks. The
// other signals at its rate go into the EDF+ output straight from the
// recording. Setup files saved here therefore name channel 1.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recordings/csv_result_writer.h"
#include "recordings/edf_plus_writer.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "recordings/progress_line.h"
#include "recordings/result_summary.h"
#include "recordings/text_numbers.h"
#include "commands/command.h"
#include "commands/options.h"
#include "src/host.h"

namespace vxhost {
namespace {

const char kSynopsis[] =
    "usage: vxhost compute RECORDING --channel N (--zero READING --hundred READING | --setup FILE)\n"
    "                      [--output absorbance|transmittance] [--decimals D] [--save-setup FILE]\n"
    "                      [--bundle DIR] [--trace] -o OUT\n";

const char kDetails[] =
    "\n"
    "Computes absorbance (A = 2 - log10(%T)) or %T from signal N of RECORDING (EDF, EDF+, BDF,\n"
    "GDF or CSV) with the Absorbance extension, block by block, writes OUT and prints a summary\n"
    "per block: samples, mean, minimum and maximum output, and samples without a value. On a\n"
    "terminal, a progress line shows on standard error while it works.\n";

const char kEpilogue[] =
    "\n"
    "  OUT.csv  one row per sample: time (s), block, the source value in its units and the\n"
    "           output value; NaN where a sample has no value (the absorbance of %T <= 0)\n"
    "  OUT.edf  continuous EDF+: the recording's signals at signal N's rate and the computed\n"
    "           one (Absorbance, A, -0.2 .. 3, or Transmittance, %T, -20 .. 120). Each block\n"
    "           group starts with an annotation of its original time; samples without a value\n"
    "           are the digital minimum and are listed as \"No value\" annotations; values\n"
    "           beyond a signal's range are limited to it (the count is printed)\n"
    "\n"
    "A calibration the host does not accept stops the job, with its reason, before anything\n"
    "is written. OUT and the setup file appear only when complete. Exit status: 0 done, 1 failed,\n"
    "2 wrong use. vxhost/recordings/README.md describes the formats.\n";

// The most a reference reading's entry holds.
constexpr size_t kMaxReadingLength = 10;

constexpr int16_t kStoreChannel = 1;

struct Request {
  std::string recording;
  long channel = 0;
  std::string zero, hundred, setup, saveSetup, output;
  bool haveZero = false, haveHundred = false;
  OutputMode mode = kOutputAbsorbance;
  bool modeGiven = false;
  int decimals = 3;
  bool decimalsGiven = false;
  std::string bundle = VX_DEFAULT_BUNDLE;
  bool trace = false;
};

enum class OutputKind { kCsv, kEdf };

Request Parse(const std::vector<std::string>& args, bool* helpShown) {
  Request r;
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
  throw RecordingError(path + ": the output's name must end in .csv or .edf, which says what to write");
}

// One signal of a recording, as the store's only channel. Does not own it.
class OneSignal final : public Recording {
 public:
  OneSignal(Recording& base, size_t signal) : base_(base), signal_(signal) {
    signals_.push_back(base.signals()[signal]);
    for (const BlockInfo& b : base.blocks()) {
      BlockInfo one = b;
      one.rangeLow = {b.rangeLow[signal]};
      one.rangeHigh = {b.rangeHigh[signal]};
      blocks_.push_back(std::move(one));
    }
  }
  const std::string& path() const override { return base_.path(); }
  std::string startDateTime() const override { return base_.startDateTime(); }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  void readBlock(size_t block, size_t signal, float* out) override { base_.readBlock(block, signal_, out); }
  const std::vector<std::string>& notices() const override { return base_.notices(); }

 private:
  Recording& base_;
  size_t signal_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
};

struct Stretch {
  int64_t first;   // sample of the output file
  int64_t length;
};

// Up to 4 decimals, without trailing zeros: 0.5, 43200, -0.2.
std::string ShortNumber(double s) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4f", s);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

// The job itself; throws RecordingError or HostError, which name the file.
int Run(const Request& request) {
  const OutputKind kind = KindOf(request.output);
  OpenOptions options;
  options.chosenSignal = static_cast<size_t>(request.channel - 1);
  std::unique_ptr<FileRecording> recording = OpenRecording(request.recording, options);
  for (const std::string& n : recording->notices())
    std::fprintf(stderr, "%s: notice: %s\n", request.recording.c_str(), n.c_str());
  size_t source = 0;
  while (recording->fileSignalNumber(source) != static_cast<size_t>(request.channel)) ++source;
  const SignalInfo sourceInfo = recording->signals()[source];

  HostOptions hostOptions;
  hostOptions.traceMessages = request.trace;
  Host host(hostOptions);
  host.loadBundle(request.bundle);
  host.attachRecording(std::make_unique<OneSignal>(*recording, source));

  if (!request.setup.empty()) {
    host.loadSetup(request.setup);
    if (!host.hasFunction(kStoreChannel))
      throw HostError(request.setup + ": sets up no channel 1 with the function; save one with --save-setup");
  } else {
    ChannelSetup setup;
    setup.zeroReading = request.zero;
    setup.fullReading = request.hundred;
    setup.mode = request.mode;
    setup.decimals = static_cast<int16_t>(request.decimals);
    const int16_t code = host.setUpChannel(kStoreChannel, setup);
    if (code != kConversionAccepted) {
      std::string text = host.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
      if (text.empty()) text = "the host does not accept the calibration (code " + std::to_string(code) + ")";
      std::fprintf(stderr, "vxhost compute: %s, signal %ld '%s'%s, --zero '%s' --hundred '%s': %s\n",
                   request.recording.c_str(), request.channel, sourceInfo.title.c_str(),
                   sourceInfo.unit.empty() ? " (no unit)" : (" (" + sourceInfo.unit + ")").c_str(),
                   request.zero.c_str(), request.hundred.c_str(), text.c_str());
      return kExitFailed;
    }
  }
  // Only a job that can run creates its files.
  PendingOutput output(request.output);
  std::unique_ptr<PendingOutput> setupOutput;
  if (!request.saveSetup.empty()) setupOutput = std::make_unique<PendingOutput>(request.saveSetup);
  const LocalDataType* settings = host.channelSettings(kStoreChannel);
  const bool absorbance = !settings || settings->outputMode != kOutputTransmittance;
  const int decimals = settings ? std::clamp<int>(settings->conversion.UDecPlaces, 0, 9) : request.decimals;
  const char* outputName = absorbance ? "absorbance" : "transmittance";
  const char* outputUnit = absorbance ? "A" : "%T";

  const std::vector<BlockInfo>& blocks = recording->blocks();
  const int blockCount = host.lastBlock();
  int64_t totalSamples = 0;
  for (const BlockInfo& b : blocks) totalSamples += b.length;
  const double rate = sourceInfo.sampleRate;

  std::vector<BlockResult> results;
  std::vector<float> sourceValues(kMaxBlockLength);
  std::vector<Stretch> noValue;
  std::vector<int64_t> groupFirstSample;   // output sample where each group starts
  FILE* scratch = nullptr;
  struct ScratchCloser { FILE*& f; ~ScratchCloser() { if (f) std::fclose(f); } } scratchCloser{scratch};
  std::unique_ptr<CsvResultWriter> csv;
  if (kind == OutputKind::kCsv)
    csv = std::make_unique<CsvResultWriter>(output.temporaryPath(), sourceInfo.title, sourceInfo.unit, outputName,
                                            outputUnit, decimals);
  else
    scratch = OpenScratchFile(request.output);

  {
    ProgressLine progress(stderr, "computing", blockCount, totalSamples);
    int64_t done = 0;
    for (int16_t b = 1; b <= blockCount; ++b) {
      const BlockInfo& info = blocks[static_cast<size_t>(b - 1)];
      const std::vector<double> values = host.computedValues(kStoreChannel, b);
      BlockResult r;
      r.block = b;
      r.group = info.group;
      r.startSeconds = info.startSeconds;
      r.add(values.data(), values.size());
      results.push_back(r);
      if (groupFirstSample.size() < static_cast<size_t>(info.group)) groupFirstSample.push_back(done);
      if (csv) {
        recording->readBlock(static_cast<size_t>(b - 1), source, sourceValues.data());
        csv->writeBlock(b, info.startSeconds, rate, sourceValues.data(), values.data(), values.size());
      } else {
        std::vector<float> asFloat(values.begin(), values.end());
        if (std::fwrite(asFloat.data(), sizeof(float), asFloat.size(), scratch) != asFloat.size())
          throw RecordingError(request.output + ": cannot write the scratch file beside it (is the disk full?)");
        for (size_t i = 0; i < values.size(); ++i) {
          if (!std::isnan(values[i])) continue;
          const int64_t at = done + static_cast<int64_t>(i);
          if (!noValue.empty() && noValue.back().first + noValue.back().length == at)
            ++noValue.back().length;
          else
            noValue.push_back(Stretch{at, 1});
        }
      }
      done += static_cast<int64_t>(values.size());
      progress.update(b, done);
    }
  }

  std::string wrote;
  if (csv) {
    csv->close();
    wrote = "CSV, " + CountOf(totalSamples, "row", "rows");
  } else {
    // Every signal at the chosen rate goes into the file beside the result.
    std::vector<EdfOutputSignal> signals;
    for (const SignalInfo& s : recording->signals())
      signals.push_back(EdfOutputSignal{s.title, s.unit, std::min(s.physicalMin, s.physicalMax),
                                        std::max(s.physicalMin, s.physicalMax)});
    signals.push_back(absorbance ? EdfOutputSignal{"Absorbance", "A", -0.2, 3.0}
                                 : EdfOutputSignal{"Transmittance", "%T", -20.0, 120.0});
    const int64_t groups = static_cast<int64_t>(groupFirstSample.size());
    EdfRecordPlan plan;
    std::string why;
    // One annotation per group start and per stretch without a value, and
    // one for the padding of the last record.
    if (!PlanEdfRecords(rate, signals.size(), totalSamples, groups + static_cast<int64_t>(noValue.size()) + 1, &plan,
                        &why))
      throw RecordingError(request.output + ": cannot be written as EDF+: " + why + "; write CSV instead");
    const std::string note = std::string(outputName) + " of " + sourceInfo.title;
    EdfPlusWriter edf(output.temporaryPath(), signals, plan, recording->startDateTime(), note);
    for (int64_t g = 0; g < groups; ++g) {
      const BlockInfo* first = nullptr;
      for (const BlockInfo& b : blocks)
        if (b.group == g + 1) { first = &b; break; }
      edf.annotate(static_cast<double>(groupFirstSample[g]) / rate, -1,
                   "Group " + std::to_string(g + 1) + " recorded at +" + ShortNumber(first->startSeconds) + " s");
    }
    for (const Stretch& s : noValue)
      edf.annotate(static_cast<double>(s.first) / rate, static_cast<double>(s.length) / rate, "No value");

    std::rewind(scratch);
    const size_t n = recording->signals().size();
    std::vector<std::vector<float>> columns(n + 1, std::vector<float>(kMaxBlockLength));
    std::vector<const float*> pointers;
    for (auto& c : columns) pointers.push_back(c.data());
    std::vector<size_t> copied;
    std::vector<float*> copiedColumns;
    for (size_t k = 0; k < n; ++k) {
      copied.push_back(k);
      copiedColumns.push_back(columns[k].data());
    }
    ProgressLine progress(stderr, "writing", blockCount, totalSamples);
    int64_t done = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const size_t length = static_cast<size_t>(blocks[b].length);
      recording->readBlockSignals(b, copied, copiedColumns.data());
      if (std::fread(columns[n].data(), sizeof(float), length, scratch) != length)
        throw RecordingError(request.output + ": cannot read back the scratch file beside it");
      edf.append(pointers, length);
      done += static_cast<int64_t>(length);
      progress.update(static_cast<int>(b + 1), done);
    }
    const int64_t padding = edf.paddingSamples();
    if (padding > 0)
      edf.annotate(static_cast<double>(totalSamples) / rate, static_cast<double>(padding) / rate,
                   "Padding, not recorded");
    edf.close();
    wrote = "EDF+, " + std::to_string(signals.size()) + " signals, records of " + ShortNumber(plan.recordSeconds()) +
            " s, " + CountOf(groups + static_cast<int64_t>(noValue.size()) + (padding > 0), "annotation", "annotations");
    for (size_t k = 0; k < signals.size(); ++k)
      if (edf.limitedSamples(k) > 0)
        wrote += "; " + std::to_string(edf.limitedSamples(k)) + " values of " + signals[k].label + " beyond " +
                 ShortNumber(signals[k].physicalMin) + " .. " + ShortNumber(signals[k].physicalMax) +
                 (signals[k].unit.empty() ? "" : " " + signals[k].unit) + " limited to that range";
  }
  if (setupOutput) host.saveSetup(setupOutput->temporaryPath());
  output.commit();
  if (setupOutput) setupOutput->commit();

  std::printf("%s: signal %ld '%s'%s at %g/s, %s in %s\n", request.recording.c_str(), request.channel,
              sourceInfo.title.c_str(), sourceInfo.unit.empty() ? "" : (" (" + sourceInfo.unit + ")").c_str(), rate,
              CountOf(blockCount, "block", "blocks").c_str(),
              CountOf(results.empty() ? 0 : results.back().group, "group", "groups").c_str());
  if (request.setup.empty())
    std::printf("calibration: 0 %%T = %s, 100 %%T = %s; output %s (%s), %d decimals\n", request.zero.c_str(),
                request.hundred.c_str(), outputName, outputUnit, decimals);
  else
    std::printf("calibration: from %s; output %s (%s), %d decimals\n", request.setup.c_str(), outputName, outputUnit,
                decimals);
  PrintResultTable(stdout, results, decimals);
  std::printf("wrote %s (%s)\n", request.output.c_str(), wrote.c_str());
  if (setupOutput) std::printf("wrote %s (setup of channel 1)\n", request.saveSetup.c_str());
  return 0;
}

int ComputeCommand(const std::vector<std::string>& args) {
  Request request;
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
