// `vxhost record`: the host recording live, as a data-recording application
// does. A source (a replayed recording, the simulated photometer, text
// lines on standard input or a serial port) is read on a thread of its own;
// the host keeps selector 15's ring rows, computes each completed record
// with selector 8 and writes it to an EDF+ file that survives a crash.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "commands/reading_options.h"
#include "commands/record_script.h"
#include "live/live_source.h"
#include "live/live_view.h"
#include "live/recorder.h"
#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"
#include "pipeline/job_plan.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "recordings/text_numbers.h"
#include "steps/steps.h"

namespace vxhost {
namespace {

// Parse and RecordCommand each build a CommandLine from this text and the two after it, so keeping
// them as shared constants holds the two in step.
const char kSynopsis[] =
    "usage: vxhost record --from SOURCE [--speed X] [--duration S] --channel N|LABEL READINGS -o OUT.edf\n"
    "                     [--fill-gaps] [--script FILE | --window] [--trace] [--overwrite] [--bundle DIR]\n"
    "  SOURCE:   RECORDING (replayed), sim [--seed N], - (lines on standard input) or\n"
    "            serial:DEVICE[:BAUD], the last two with --rate R [--range LOW:HIGH] [--unit U]\n"
    "  READINGS: (--zero READING | --zero-from WHERE) (--hundred READING | --hundred-from WHERE),\n"
    "            or --setup FILE\n";

const char kDetails[] =
    "\n"
    "Records live, as a data-recording application does: the source is read on a thread of its\n"
    "own into a buffer of at least 60 s, the host keeps ring buffers of the latest samples and\n"
    "has the extension compute them (selector 15) at least 20 times a second, and each data\n"
    "record, once complete, is computed with selector 8 and written to OUT. A replayed\n"
    "recording (EDF, EDF+, BDF, GDF or CSV) plays at its own rate times --speed, its gaps as\n"
    "pauses; `sim` is a simulated photometer (100 samples/s: dark, blank, then samples of 50,\n"
    "10 and 1 %T, over and over); lines carry one sample each, the channels separated by\n"
    "commas or tabs (a first line without numbers names them). --zero-from and --hundred-from\n"
    "take their readings from a replayed recording before it plays.\n";

const char kEpilogue[] =
    "\n"
    "  OUT.edf  EDF+ (OUT.bdf: BDF+, which a BDF source needs), written record by record: every\n"
    "           signal of the source level for level, the computed one after them, the source's\n"
    "           annotations and the host's own (the start, each setup, each pause). A source\n"
    "           with pauses gives EDF+D. While recording the header's record count is -1; a\n"
    "           clean stop writes it. After a crash the file holds every complete record;\n"
    "           `vxhost recover OUT.edf` makes it whole for strict readers.\n"
    "\n"
    "The recording ends with the source, after --duration S seconds, on Ctrl+C, at a script's\n"
    "`stop` or when the window is closed. A script (vxhost/README.md, \"vxhost record\") has the\n"
    "verbs at T, select START:END, setup (the dialog's actions follow) and stop. An overrun\n"
    "(the buffer full) stops the recording and says how many samples were lost. Exit status: 0\n"
    "recorded, 1 failed (overrun, bad input, a script or a write that failed), 2 wrong use.\n";

// Holds what the command line asked for. The channel, readings and output sit in compute's own
// request type, so that ReadingOptions, OutputOptions and ResolveReadings work on it unchanged.
struct RecordRequest {
  ComputeRequest readings;  // the channel, its readings or setup file, output and decimals
  std::string from, script;
  SourceOptions source;
  // These tell an option that was typed from one left at its default, which the value alone
  // cannot: `--speed 1` with lines on standard input is refused although 1 is the default speed.
  bool speedGiven = false, rateGiven = false, seedGiven = false, rangeGiven = false;
  // 0 stands for no limit given; it cannot be typed, because PositiveNumber refuses it.
  double duration = 0;
  bool window = false, fillGaps = false;
};

// Zero is refused along with negative numbers. `option` is there just to name the culprit in the
// message.
double PositiveNumber(const std::string& option, const std::string& v) {
  double x = 0;
  if (!ParseFiniteNumber(v, &x) || x <= 0) throw UsageError(option + " '" + v + "': give a number above 0");
  return x;
}

// The actions capture `q` by reference and write into it while the command line is parsed, so the
// request must outlive the options and must not be moved in between.
std::vector<Option> SourceOptionsOf(RecordRequest& q) {
  return {
      {"--from", "SOURCE", "what to record: a recording to replay, sim, - or serial:DEVICE[:BAUD]",
       [&](const std::string& v) { q.from = v; }},
      {"--speed", "X", "a replay or the simulation at X times real time (default 1)",
       [&](const std::string& v) {
         q.source.speed = PositiveNumber("--speed", v);
         q.speedGiven = true;
       }},
      {"--duration", "S", "stop after S seconds of recording time",
       [&](const std::string& v) { q.duration = PositiveNumber("--duration", v); }},
      {"--seed", "N", "the simulation's noise (default 1)",
       [&](const std::string& v) {
         // The seed is read as a signed number so that a negative one can be refused; the cast to
         // unsigned after the check therefore keeps its value.
         int64_t n;
         if (!ParseInteger(v, &n) || n < 0) throw UsageError("--seed '" + v + "': give a whole number, 0 or more");
         q.source.seed = static_cast<uint64_t>(n);
         q.seedGiven = true;
       }},
      {"--rate", "R", "lines: samples per second of every channel",
       [&](const std::string& v) {
         q.source.rate = PositiveNumber("--rate", v);
         q.rateGiven = true;
       }},
      {"--range", "LOW:HIGH", "lines: the range of the values, which the file's levels hold\n(default -10:10)",
       [&](const std::string& v) {
         // The search starts at the second character, so a value that begins with its colon, such
         // as `:5`, finds none and is refused. `-10:10` splits at index 3 into -10 and 10.
         const size_t colon = v.find(':', v.empty() ? 0 : 1);
         double low = 0, high = 0;
         // The bounds go to locals first and reach the request once both have parsed. Equal bounds
         // are refused too, since they would leave a range of no width.
         if (colon == std::string::npos || !ParseFiniteNumber(v.substr(0, colon), &low) ||
             !ParseFiniteNumber(v.substr(colon + 1), &high) || !(low < high))
           throw UsageError("--range '" + v + "': give LOW:HIGH with LOW below HIGH (-10:10)");
         q.source.rangeLow = low;
         q.source.rangeHigh = high;
         q.rangeGiven = true;
       }},
      {"--unit", "U", "lines: the values' unit (default V)", [&](const std::string& v) { q.source.unit = v; }},
      {"--fill-gaps", nullptr,
       "a replay's pauses become records marked as not recorded, so that the file\n"
       "is continuous (each pause must last whole records); without it, EDF+D",
       [&](const std::string&) { q.fillGaps = true; }},
  };
}

// The actions that use `r` write straight into q.readings, since `r` is a reference to it; as with
// SourceOptionsOf, `q` must stay in place until parsing is over.
std::vector<Option> RunOptionsOf(RecordRequest& q) {
  ComputeRequest& r = q.readings;
  return {
      {"-o", "OUT", "the file to record into, OUT.edf or OUT.bdf", [&](const std::string& v) { r.output = v; }},
      {"--script", "FILE", "the recording host's verbs and the setup dialog's actions",
       [&](const std::string& v) { q.script = v; }},
      {"--window", nullptr, "show the recording live in a window; a drag selects, S sets up",
       [&](const std::string&) { q.window = true; }},
      {"--trace", nullptr,
       "name every selector the host calls, with its arguments, and every message\n"
       "delivered, on standard error",
       [&](const std::string&) { r.trace = true; }},
      {"--overwrite", nullptr, "replace OUT where it exists", [&](const std::string&) { r.overwrite = true; }},
      {"--bundle", "DIR", "the extension bundle (default: the one beside this program)",
       [&](const std::string& v) { r.bundle = v; }},
  };
}

bool EndsWith(const std::string& s, const char* tail) {
  std::string lower = s;
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative, hence the detour through unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t n = std::strlen(tail);
  return lower.size() > n && lower.compare(lower.size() - n, n, tail) == 0;
}

// Judges the options against one another before any file or device is opened. Later code leans on
// it: Run, ResolvedSetup and OpenSource take channels[0] without looking, and Controller assumes
// that a script and a window do not come together.
void CheckRequest(const RecordRequest& q) {
  const ComputeRequest& r = q.readings;
  if (q.from.empty()) throw UsageError("give what to record with --from SOURCE (a recording, sim, - or serial:DEVICE)");
  // Exactly one channel passes; both none and two are refused.
  if (r.channels.size() != 1) throw UsageError("give the channel to compute with --channel N (once)");
  if (r.output.empty()) throw UsageError("give the file to record into with -o OUT.edf");
  if (!EndsWith(r.output, ".edf") && !EndsWith(r.output, ".bdf"))
    throw UsageError("-o " + r.output + ": the name must end in .edf or .bdf, which says what to write");
  if (!q.script.empty() && q.window) throw UsageError("give --script FILE or --window, not both");
  const ChannelRequest& ch = r.channels[0];
  const bool anyReading = !ch.zero.empty() || !ch.hundred.empty() || !ch.zeroFrom.empty() || !ch.hundredFrom.empty();
  if (!r.setup.empty() && anyReading) throw UsageError("give either the readings or --setup, not both");
  // Values equal to the defaults are refused as well, because the test is on whether the options
  // were typed.
  if (!r.setup.empty() && (r.modeGiven || r.decimalsGiven))
    throw UsageError("--output and --decimals belong to the readings; a setup file brings its own");
  // Zero and hundred are judged separately, and each may be typed or taken from the recording, so
  // `--zero` together with `--hundred-from` is a valid pair.
  if (r.setup.empty() && ((ch.zero.empty() && ch.zeroFrom.empty()) || (ch.hundred.empty() && ch.hundredFrom.empty())))
    throw UsageError("--channel " + ch.signal + ": give the readings for 0 %T and 100 %T, or --setup FILE");
  // rfind with position 0 can match at the start alone, so this is a prefix test. `lines` is
  // narrower than `live`: the simulation is live but has a rate of its own, so `--from sim --rate
  // 100` is refused below.
  const bool lines = q.from == "-" || q.from.rfind("serial:", 0) == 0;
  const bool live = NamesLiveSource(q.from);
  if (lines && !q.rateGiven)
    throw UsageError("--from " + q.from + ": give the lines' rate with --rate R (samples per second)");
  if (!lines && (q.rateGiven || q.rangeGiven))
    throw UsageError("--rate and --range go with lines (--from - or serial:)");
  if (lines && q.speedGiven) throw UsageError("--speed goes with a replay or sim; lines come when they come");
  if (q.seedGiven && q.from != "sim") throw UsageError("--seed goes with --from sim");
  // This and the next check keep the replay-only options away from live sources; ResolvedSetup
  // relies on it when it opens q.from as a recording.
  if (q.fillGaps && live) throw UsageError("--fill-gaps goes with a replayed recording; a live source does not pause");
  if (live && (!ch.zeroFrom.empty() || !ch.hundredFrom.empty()))
    throw UsageError(
        "--zero-from and --hundred-from take readings from a replayed recording; for a live source, "
        "type them, or take them mid-recording with a script's select and setup");
}

// Gathers four groups of options, runs them over the arguments and then checks the result as a
// whole. The options write into the local `q`, which is complete once ParseCommandLine returns.
RecordRequest Parse(const std::vector<std::string>& args, bool* helpShown) {
  RecordRequest q;
  std::vector<Option> options = SourceOptionsOf(q);
  for (Option& o : ReadingOptions(q.readings)) options.push_back(std::move(o));
  for (Option& o : OutputOptions(q.readings)) options.push_back(std::move(o));
  for (Option& o : RunOptionsOf(q)) options.push_back(std::move(o));
  const CommandLine line{"record", kSynopsis, kDetails, kEpilogue, std::move(options), nullptr};
  *helpShown = !ParseCommandLine(line, args);
  // After help the request may be empty, and checking it would turn a plain request for help into
  // a usage error.
  if (!*helpShown) CheckRequest(q);
  return q;
}

// The files the recording names: OUT is none of the inputs, and replaces a
// file only with --overwrite; a BDF source needs a BDF output.
void CheckFiles(const RecordRequest& q) {
  const ComputeRequest& r = q.readings;
  // The loop goes over pointers so that the message can tell by address which input clashed with
  // the output. An input that was not given is an empty string and is skipped.
  for (const std::string* input : {&q.from, &r.setup, &q.script})
    if (!input->empty() && SameFile(*input, r.output))
      throw RecordingError(r.output + ": is also " +
                           (input == &q.from    ? "the source"
                            : input == &r.setup ? "the setup "
                                                  "file"
                                                : "the script") +
                           "; record into another file");
  CheckOutputPath(r.output, r.overwrite);
}

// The readings to set the channel up with: typed, or taken from the
// replayed recording as compute takes them.
ChannelSetup ResolvedSetup(const RecordRequest& q, long signal, std::vector<std::string>* lines) {
  // CheckRequest has made sure that there is exactly one channel. `lines` is filled just when
  // readings are taken from the recording and otherwise stays as the caller passed it.
  const ChannelRequest& ch = q.readings.channels[0];
  ChannelSetup setup;
  setup.zeroReading = ch.zero;
  setup.fullReading = ch.hundred;
  setup.mode = q.readings.mode;
  setup.decimals = static_cast<int16_t>(q.readings.decimals);
  // With both readings typed there is nothing to look up. A setup file also leaves here, with
  // empty readings, which SetUp then does not use.
  if (ch.zeroFrom.empty() && ch.hundredFrom.empty()) return setup;
  // Compute's code finds its recording in the request, while record keeps it in q.from, so a copy
  // is completed and the caller's request stays untouched.
  ComputeRequest request = q.readings;
  request.recording = q.from;
  BlockSource source(q.from, signal);
  BlockComputation computation(request, source);
  const std::vector<ChannelReadings> readings =
      ResolveReadings(request, source, computation, RecordingAnnotations(source.recording()));
  // Both readings are replaced even if one of them was typed: the request carries the typed one
  // into ResolveReadings, which answers for the whole channel.
  setup.zeroReading = readings.at(0).zero;
  setup.fullReading = readings.at(0).hundred;
  *lines = readings.at(0).lines;
  return setup;
}

// The chosen signal of a source: a number (1-based) or a label.
size_t ChosenSignal(const SourceLayout& layout, const std::string& spec) {
  // A number is tried first, so a signal labelled "3" cannot be chosen by that label. The result
  // counts from 0: of four signals, `4` gives index 3 and `5` is an error.
  int64_t n = 0;
  if (ParseInteger(spec, &n)) {
    if (n < 1 || static_cast<size_t>(n) > layout.signals.size())
      throw HostError(layout.name + ": --channel " + spec + ": it has signals 1 to " +
                      std::to_string(layout.signals.size()));
    return static_cast<size_t>(n - 1);
  }
  std::string labels;
  for (size_t k = 0; k < layout.signals.size(); ++k) {
    // Labels must match exactly, letter case included, and the first of several equal labels wins.
    if (layout.signals[k].label == spec) return k;
    // Collects the labels passed over, as 'A', 'B', for the message in case none of them matches.
    labels += (labels.empty() ? "'" : ", '") + layout.signals[k].label + "'";
  }
  throw HostError(layout.name + ": --channel " + spec + ": no signal is labelled so; its signals are " + labels);
}

// Opens the source with its signal chosen, by one of two routes. A replay has its signal looked up
// in the file beforehand and passed in the options; a live source shows its signals once open, so
// the choice follows. `*signal` counts from 1 on both routes, the layout from 0.
std::unique_ptr<LiveSource> OpenSource(const RecordRequest& q, long* signal) {
  SourceOptions options = q.source;
  options.bdf = EndsWith(q.readings.output, ".bdf");
  const std::string& spec = q.readings.channels[0].signal;
  if (!NamesLiveSource(q.from)) {
    std::unique_ptr<FileRecording> opened;
    *signal = FindSignal(q.from, spec, &opened);
    // FindSignal counts from 1, so signal 3 becomes index 2.
    options.chosen = static_cast<size_t>(*signal - 1);
  }
  std::unique_ptr<LiveSource> source = OpenLiveSource(q.from, options);
  if (NamesLiveSource(q.from)) {
    source->choose(ChosenSignal(source->layout(), spec));
    *signal = static_cast<long>(source->layout().chosen + 1);
  }
  // The source's format is known from its layout, hence the check after opening. The other
  // direction passes: an EDF source may be recorded into a .bdf file.
  if (source->layout().bdf && !options.bdf)
    throw RecordingError(q.readings.output +
                         ": the source is BDF, whose 24-bit samples EDF's 16 bits cannot hold; "
                         "record into a .bdf file (BDF+) instead");
  return source;
}

// Sets the channel up; false with the refusal a person reads.
bool SetUp(Recorder& recorder, const RecordRequest& q, const ChannelSetup& setup, std::string* refusal) {
  // The two ways of failing differ: a setup file without the function on the channel throws, while
  // readings the extension refuses come back as false with a text, so that Run can end with a
  // plain message.
  Host& host = recorder.host();
  // A setup file takes precedence and `setup` is then ignored; CheckRequest has already refused
  // readings beside it.
  if (!q.readings.setup.empty()) {
    host.loadSetup(q.readings.setup);
    if (!host.hasFunction(Recorder::kChannel))
      throw HostError(q.readings.setup + ": sets up no channel 1 with the function; save one with --save-setup");
    return true;
  }
  const int16_t code = host.setUpChannel(Recorder::kChannel, setup);
  if (code == kConversionAccepted) return true;
  // The extension keeps its refusal texts in a string list, in which the code counts on from a
  // base index: code 2 is found at kCalibrationTextBase + 2. A code without a text gets the
  // general message below.
  std::string text = host.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
  if (text.empty()) text = "the host does not accept the calibration (code " + std::to_string(code) + ")";
  *refusal = "--zero '" + setup.zeroReading + "' --hundred '" + setup.fullReading + "': " + text;
  return false;
}

// The wording serves both the recorder's options and the final report, so it must read well after
// "recorded 10 s".
std::string SourceText(const RecordRequest& q) {
  if (q.from == "sim") return "from the simulated photometer (seed " + std::to_string(q.source.seed) + ")";
  if (q.from == "-") return "from standard input at " + GeneralNumber(q.source.rate) + "/s";
  // The simulation and standard input have returned above, so what is left begins with `serial:`;
  // substr(7) drops those seven characters and leaves the device and any baud rate.
  if (NamesLiveSource(q.from)) return "from " + q.from.substr(7) + " at " + GeneralNumber(q.source.rate) + "/s";
  return "replayed from " + q.from + (q.source.speed == 1 ? "" : " at " + GeneralNumber(q.source.speed) + " x");
}

// The first Ctrl+C stops the recording cleanly (once a modal dialog has
// closed, if one is open); a second one ends the program at once, the file
// as a killed recording leaves it.
void InterruptRecording(int signal) {
  // SIGINT and SIGTERM share this handler and its flag, so one of each also counts as a first and
  // a second signal.
  if (Recorder::Interrupted()) {
    // The default action must be back before the signal is raised again, or the raise would lead
    // into this handler once more. Where the system blocks a signal during its handler, the raised
    // one takes effect when this returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  Recorder::Interrupt();
}

// A null result means that nothing steers the recording, and run() is then given a null pointer.
// The script is moved out of the caller's object, which must not be used afterwards.
std::unique_ptr<RecordController> Controller(const RecordRequest& q, RecordScript* script, Recorder& recorder) {
  if (script) return std::make_unique<ScriptController>(std::move(*script));
  if (!q.window) return nullptr;
  std::string why;
  const LiveViewFactory open = LiveView(&why);
  // Two failures are told apart: no live view can be had at all, or there is one and its window
  // did not open.
  if (!open) throw HostError("the live view is not to be had (" + why + "); record without --window");
  std::unique_ptr<RecordController> view = open(recorder, recorder.host().dialogs(), "vxhost record: " + q.from, &why);
  if (!view) throw HostError("cannot open the live view: " + why);
  return view;
}

int Report(const RecordRequest& q, Recorder& recorder, const RecordingEnd& end) {
  const RecorderStatus s = recorder.status();
  // The length is worked out from the sample count and the computed channel's rate: 1000 samples
  // at 100 per second are 10 s.
  const double rate = recorder.layout().rate(recorder.layout().chosen);
  std::printf("recorded %s s %s: %s of %s (%s)\n", ShortNumber(static_cast<double>(s.samples) / rate).c_str(),
              SourceText(q).c_str(), CountOf(s.samples, "sample", "samples").c_str(),
              recorder.layout().signals[recorder.layout().chosen].label.c_str(),
              end.failed() ? "stopped" : end.text.c_str());
  std::printf("wrote %s: %s\n", q.readings.output.c_str(), recorder.file().describe().c_str());
  // Standard output may be buffered and standard error is not, so without the flush the failure
  // could show up ahead of the two lines above where both go to one place.
  std::fflush(stdout);
  if (end.failed()) std::fprintf(stderr, "vxhost record: %s\n", end.text.c_str());
  return end.failed() ? kExitFailed : 0;
}

// The order matters: paths and script are checked before the source is opened, and the channel is
// set up before the output file is, so a wrong script or a refused reading ends the command
// without starting a recording.
int Run(const RecordRequest& q) {
  CheckFiles(q);
  std::unique_ptr<RecordScript> script;
  if (!q.script.empty()) script = std::make_unique<RecordScript>(ReadRecordScript(q.script));
  long signal = 0;
  std::unique_ptr<LiveSource> source = OpenSource(q, &signal);
  std::vector<std::string> lines;
  const ChannelSetup setup = ResolvedSetup(q, signal, &lines);
  HostOptions hostOptions;
  hostOptions.traceMessages = q.readings.trace;
  hostOptions.traceSelectors = q.readings.trace;
  // Declared before the recorder, which works with it, so that it is destroyed after it; the
  // controller comes later still and goes first.
  Host host(hostOptions);
  host.loadBundle(q.readings.bundle);
  RecorderOptions options;
  options.output = q.readings.output;
  options.overwrite = q.readings.overwrite;
  // The same test as in OpenSource, so that the source and the file agree on the sample format.
  options.bdf = EndsWith(q.readings.output, ".bdf");
  options.duration = q.duration;
  options.fillGaps = q.fillGaps;
  options.sourceText = SourceText(q);
  const ChannelRequest& ch = q.readings.channels[0];
  // Says where a reading came from. The setup file is asked about first, because with one the
  // `where` texts are empty too and would pass for typed readings.
  auto from = [&](const std::string& where) {
    return !q.readings.setup.empty() ? std::string("setup file")
           : where.empty()           ? std::string("typed")
                                     : "the mean over " + where;
  };
  options.zeroFrom = from(ch.zeroFrom);
  options.hundredFrom = from(ch.hundredFrom);
  Recorder recorder(std::move(source), host, options);
  std::string refusal;
  // A refusal returns before openFile, and before the lines about the readings are printed.
  if (!SetUp(recorder, q, setup, &refusal)) {
    std::fprintf(stderr, "vxhost record: %s\n", refusal.c_str());
    return kExitFailed;
  }
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
  recorder.openFile();
  std::unique_ptr<RecordController> controller = Controller(q, script.get(), recorder);
  // The handlers are in place just for the run: before it, an interrupt ends the program in the
  // usual way, and the default action is restored once run() returns.
  std::signal(SIGINT, InterruptRecording);
  std::signal(SIGTERM, InterruptRecording);
  const RecordingEnd end = recorder.run(controller.get());
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  return Report(q, recorder, end);
}

// Exceptions from parsing and running are left to RunReportingFailures. The CommandLine here
// carries no options, since Parse builds its own with the full set.
int RecordCommand(const std::vector<std::string>& args) {
  // A file size limit then fails a write, which stops the recording with
  // its message, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine line{"record", kSynopsis, kDetails, kEpilogue, {}, nullptr};
  return RunReportingFailures(line, [&] {
    bool helpShown = false;
    const RecordRequest q = Parse(args, &helpShown);
    if (helpShown) return 0;
    try {
      return Run(q);
    } catch (const ScriptError& e) {
      // ReadRecordScript throws before Run opens the source or the output, which is what makes the
      // added sentence true. Rethrowing as HostError keeps the script's file and line in the
      // message.
      throw HostError(std::string(e.what()) + "\nnothing recorded");
    }
  });
}

}  // namespace
}  // namespace vxhost

// This stands outside the namespaces and so names the function in full; members of the unnamed
// namespace can still be reached through vxhost:: within the same file.
VXHOST_COMMAND("record", "record live from a replayed recording, the simulation, standard input or a serial port",
               vxhost::RecordCommand);
