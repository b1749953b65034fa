// `vxhost compute`: the main job. Opens a recording, sets the chosen
// channel up with the extension's function as the setup dialog would,
// computes every block through selector 8 and writes CSV or EDF+, with a
// summary a person can read. The stages live in compute/; this file parses
// the command line and lines them up.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/options.h"
#include "commands/reading_options.h"
#include "pipeline/block_line.h"
#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"
#include "pipeline/compute_request.h"
#include "pipeline/file_batch.h"
#include "pipeline/job_files.h"
#include "pipeline/job_plan.h"
#include "readings/calibration_checks.h"
#include "readings/where.h"
#include "recordings/text_numbers.h"
#include "sinks/csv_sink.h"
#include "sinks/edf_sink.h"
#include "sinks/plot_sink.h"
#include "sinks/setup_sink.h"
#include "sinks/summary_sink.h"

namespace vxhost {
namespace {

// This text and the two after it are shared by two CommandLine objects: the one in Parse that
// carries the options, and the bare one in ComputeCommand through which failures are reported.
const char kSynopsis[] =
    "usage: vxhost compute RECORDING... --channel N|LABEL READINGS [--channel N|LABEL READINGS]...\n"
    "                      (-o OUT | --out-dir DIR [--format edf|bdf|csv] [-j N])\n"
    "                      [--output absorbance|transmittance] [--decimals D] [--by annotations|S|blocks]\n"
    "                      [--summary FILE.csv|FILE.json] [--plot FILE.png|FILE.svg|FILE.pdf [--plot-size SIZE]]\n"
    "                      [--save-setup FILE] [--fill-gaps] [--overwrite] [--bundle DIR] [--trace] [--threads N]\n"
    "                      [--csv-separator SEP] [--csv-decimal POINT] [--rate R]\n"
    "  READINGS: (--zero READING | --zero-from WHERE) (--hundred READING | --hundred-from WHERE),\n"
    "            or --setup FILE once for every channel\n";

const char kDetails[] =
    "\n"
    "Computes absorbance (A = 2 - log10(%T)) or %T from the chosen signals of each RECORDING\n"
    "(EDF, EDF+, BDF, GDF or CSV) with the Absorbance extension, block by block, writes the\n"
    "result and prints a summary per step: samples, mean, standard deviation, minimum and\n"
    "maximum output, samples without a value, and the absorbance of the mean %T (what a\n"
    "photometer shows). On a terminal, a progress line shows on standard error while it works.\n"
    "\n"
    "A reading is typed (--zero 0.05) or taken from the data as the mean of the signal over\n"
    "WHERE, as the setup dialog takes it from a range: START:END in seconds of recording time,\n"
    "gaps included, as `vxhost info` shows the blocks (--zero-from 0:10), or annotation:TEXT,\n"
    "every stretch annotated with TEXT (--hundred-from 'annotation:Blank, 100 %T'). Either\n"
    "way the host judges it as the setup dialog's OK does.\n";

// The endings described here are the ones KindOf accepts, and --format in JobOptions lists the
// same three. A format added to one has to be added to the others and to FileSinks.
const char kEpilogue[] =
    "\n"
    "  OUT.csv  comment lines that say what it holds, then one row per sample: time (s),\n"
    "           block, the source value in its units and the output value; NaN where a\n"
    "           sample has no value (the absorbance of %T <= 0). vxhost reads it back.\n"
    "  OUT.edf  EDF+, written in one pass, every sample and annotation at the recording's\n"
    "           own time: EDF+D where the recording has gaps (continuous with --fill-gaps).\n"
    "           From EDF or BDF every signal of the recording, digital value for digital\n"
    "           value at its own rate, with its annotations whole; beside them the computed\n"
    "           one, labelled after its source (\"Photometer A\", \"Photometer %T\") in AU\n"
    "           or %T, its range what the recording's levels can give, limited to a digital\n"
    "           step of half a unit of the last decimal (values above it are limited and\n"
    "           marked BAD_above_range). Its digital minimum means no value, marked\n"
    "           BAD_no_value. From CSV, signals get ranges rounded\n"
    "           outward to EDF's 8-character fields, in another SI prefix where that keeps\n"
    "           more of them (V as uV); each one's range and digital step are printed\n"
    "  OUT.bdf  the same as BDF+, with 24-bit samples (a BDF recording needs them)\n"
    "\n"
    "With several recordings, --out-dir names the folder for the results, each named after its\n"
    "recording with -absorbance or -transmittance added, and -j N computes N at once in\n"
    "separate processes; each recording gets one summary line, and a failed one does not stop\n"
    "the others.\n"
    "\n"
    "A calibration the host does not accept stops the job, with its reason, before anything\n"
    "is written. Results appear only when complete, and replace an existing file only with\n"
    "--overwrite; none may be a recording or the setup file read. Exit status: 0 done, 1\n"
    "failed (any recording), 2 wrong use. vxhost/recordings/README.md describes the formats.\n";

// Decided once by KindOf from the output's name. Run uses it when printing the source's notices
// and FileSinks to choose the sink; EDF and BDF share EdfSink and differ by a flag.
enum class OutputKind { kCsv, kEdf, kBdf };

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole command line: the job each recording gets, and how the
// recordings are run.
struct CommandRequest {
  ComputeRequest job;  // all but the recording (and, with --out-dir, the output)
  std::vector<std::string> recordings;
  std::string outDir, format;  // --out-dir, --format
  int jobs = 0;                // -j; 0: as many as keep the cores busy
};

// The options of the output, the steps and the run.
std::vector<Option> JobOptions(CommandRequest& c) {
  // The handlers built below keep references into `c`, so it must stay alive and in place until
  // parsing is over; Parse holds it as a local for that time.
  ComputeRequest& r = c.job;
  std::vector<Option> options = OutputOptions(r);
  std::vector<Option> more = {
      {"--by", "STEPS",
       "the summary's steps: annotations (each annotated stretch of the\n"
       "recording's own), S (every S seconds), blocks; default: block groups",
       [&](const std::string& v) {
         // The number is parsed only to check it: r.by keeps the text as typed, so "60" stays
         // "60". Zero and negative steps are refused here.
         double seconds = 0;
         if (v != "annotations" && v != "blocks" && v != "groups" && !(ParseFiniteNumber(v, &seconds) && seconds > 0))
           throw UsageError("--by '" + v + "': choose annotations, blocks, or a step in seconds (60)");
         r.by = v;
       }},
      {"--summary", "FILE", "also write the summary's table for programs, as FILE.csv or FILE.json",
       [&](const std::string& v) {
         SummaryFormat format;
         if (!SummaryFormatOf(v, &format))
           throw UsageError("--summary '" + v + "': the name must end in .csv or .json, which says what to write");
         r.summaryFile = v;
       }},
      {"--plot", "FILE",
       "also draw the computed signal over the whole recording: FILE.png,\n"
       "FILE.svg or FILE.pdf (with --out-dir: the folder for one plot each)",
       [&](const std::string& v) { r.plotFile = v; }},
      {"--plot-format", "FORMAT", "with --plot DIR: png (default), svg or pdf",
       [&](const std::string& v) { r.plotFormat = v; }},
      {"--plot-size", "SIZE",
       "the plot's size: pixels for PNG (1600x900, default 1000x420), a page\n"
       "in mm or in for SVG and PDF (11x8.5in, default 297x210mm)",
       [&](const std::string& v) { r.plotSize = v; }},
      {"--save-setup", "FILE", "also write the settings as a setup file (channels 1, 2, ... in order)",
       [&](const std::string& v) { r.saveSetup = v; }},
      {"--bundle", "DIR", "the extension bundle (default: the one beside this program)",
       [&](const std::string& v) { r.bundle = v; }},
      {"--trace", nullptr, "print every message delivered to the extension on standard error",
       [&](const std::string&) { r.trace = true; }},
      {"--threads", "N",
       "1 runs every stage on one thread, block after block; 2 or more (default 3)\n"
       "read and write on threads of their own while the extension computes",
       [&](const std::string& v) {
         // The upper limit is checked on the 64-bit value, before the cast to int, so a huge
         // number is refused instead of being cut down to a small one.
         int64_t n;
         if (!ParseInteger(v, &n) || n < 1 || n > 64) throw UsageError("--threads '" + v + "': give 1 to 64");
         r.threads = static_cast<int>(n);
       }},
      {"--overwrite", nullptr, "replace results and the --save-setup file where they exist",
       [&](const std::string&) { r.overwrite = true; }},
      {"--fill-gaps", nullptr,
       "EDF+ and BDF+ results of a recording with gaps: continuous, the gaps\n"
       "filled with samples without a value and marked BAD_gap (for readers\n"
       "that do not understand EDF+D), instead of EDF+D",
       [&](const std::string&) { r.fillGaps = true; }},
      {"--out-dir", "DIR", "the folder for the results of several recordings (it must exist)",
       [&](const std::string& v) { c.outDir = v; }},
      {"--format", "FORMAT", "with --out-dir: edf, bdf or csv (default: bdf for BDF recordings, else edf)",
       [&](const std::string& v) {
         if (v != "edf" && v != "bdf" && v != "csv") throw UsageError("--format '" + v + "': choose edf, bdf or csv");
         c.format = v;
       }},
      {"-j", "N",
       "compute N recordings at once, in separate processes (default: as many\nas keep the cores busy, by the cores "
       "each job uses)",
       [&](const std::string& v) {
         // 0 is refused, since CommandRequest uses it to mean that -j was not given.
         int64_t n;
         if (!ParseInteger(v, &n) || n < 1 || n > 256) throw UsageError("-j '" + v + "': give 1 to 256 jobs at once");
         c.jobs = static_cast<int>(n);
       }},
      {"-o", "OUT", "the result of one recording; its name's ending says what to write:", [&](const std::string& v) {
         r.output = v;
       }}};
  for (Option& o : more) options.push_back(std::move(o));
  return options;
}

// What no recording could make right: refused before anything is opened.
void CheckRequest(const CommandRequest& c) {
  const ComputeRequest& r = c.job;
  // Has to come first: the next message quotes c.recordings[0], which does not exist in an empty
  // list.
  if (c.recordings.empty()) throw UsageError("give the recording to compute");
  // Needed even with --setup: the readings may come from the file, but the signals come from the
  // --channel options alone.
  if (r.channels.empty())
    throw UsageError("give the channel to compute with --channel N (`vxhost info " + c.recordings[0] + "` lists them)");
  if (!r.output.empty() && !c.outDir.empty())
    throw UsageError("give -o OUT for one recording or --out-dir DIR, not both");
  if (c.recordings.size() > 1 && c.outDir.empty())
    throw UsageError("with several recordings, give --out-dir DIR for their results (each named after its recording)");
  if (r.output.empty() && c.outDir.empty()) throw UsageError("give the output file with -o OUT (.csv or .edf)");
  if (!c.format.empty() && c.outDir.empty())
    throw UsageError("--format goes with --out-dir; with -o, OUT's ending says it");
  CheckPlotOptions(r, !c.outDir.empty());
  if (c.recordings.size() > 1 && !r.saveSetup.empty())
    throw UsageError("--save-setup saves one recording's settings; give it in a run on one recording");
  // True once one channel carries a typed or a data-taken reading. It matters only beside --setup,
  // where a single reading on any channel is already a conflict.
  bool anyReading = false;
  for (const ChannelRequest& ch : r.channels)
    anyReading |= !ch.zero.empty() || !ch.hundred.empty() || !ch.zeroFrom.empty() || !ch.hundredFrom.empty();
  if (!r.setup.empty() && anyReading)
    throw UsageError("give either the readings (--zero, --hundred, --zero-from, --hundred-from) or --setup, not both");
  if (!r.setup.empty() && (r.modeGiven || r.decimalsGiven))
    throw UsageError("--output and --decimals belong to the readings; a setup file brings its own");
  // Without a setup file each channel needs both ends of its scale, each typed or taken from the
  // data: `--channel 1 --zero 0.05` is refused for lack of the 100 %T reading, and adding
  // --hundred-from 0:10 completes it.
  if (r.setup.empty())
    for (const ChannelRequest& ch : r.channels)
      if ((ch.zero.empty() && ch.zeroFrom.empty()) || (ch.hundred.empty() && ch.hundredFrom.empty()))
        throw UsageError("--channel " + ch.signal +
                         ": give the readings for 0 %T and 100 %T (--zero or --zero-from, and --hundred or "
                         "--hundred-from), or --setup FILE");
}

// Builds the full option list around a fresh request, lets the command line fill it and then
// checks it. When help was asked for, the request comes back unchecked and perhaps empty, so the
// caller must look at *helpShown before using it.
CommandRequest Parse(const std::vector<std::string>& args, bool* helpShown) {
  CommandRequest c;
  std::vector<Option> options = ReadingOptions(c.job);
  for (Option& o : JobOptions(c)) options.push_back(std::move(o));
  for (Option& o : CsvDialectOptions(&c.job.csv)) options.push_back(std::move(o));
  const CommandLine line{"compute",
                         kSynopsis,
                         kDetails,
                         kEpilogue,
                         std::move(options),
                         [&](const std::string& operand) { c.recordings.push_back(operand); },
                         /*opensRecordings=*/true};
  *helpShown = !ParseCommandLine(line, args);
  if (!*helpShown) CheckRequest(c);
  return c;
}

// Compares a lower-case copy, so "Run.EDF" counts as EDF, while the error quotes the name as
// typed. Anything but the three endings throws.
OutputKind KindOf(const std::string& path) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const char* s) {
    size_t n = std::strlen(s);
    // Needs a character before the ending, so a bare ".csv" is no match; the size test also keeps
    // the subtraction from wrapping below zero.
    return lower.size() > n && lower.compare(lower.size() - n, n, s) == 0;
  };
  if (ends(".csv")) return OutputKind::kCsv;
  if (ends(".edf")) return OutputKind::kEdf;
  if (ends(".bdf")) return OutputKind::kBdf;
  throw RecordingError(path + ": the output's name must end in .csv, .edf or .bdf, which says what to write");
}

// The recording's signals that the --channel options name, checked against
// what the store holds.
std::vector<long> FindSignals(const ComputeRequest& request) {
  // Checked before FindSignal is called, so too many channels are refused without a signal being
  // looked up.
  if (request.channels.size() > static_cast<size_t>(kMaxChannels))
    throw RecordingError(request.recording + ": " + std::to_string(request.channels.size()) +
                         " --channel options; the host's store holds the computed channels of one run, " +
                         std::to_string(kMaxChannels) + " at most");
  std::vector<long> numbers;
  // One holder serves all the lookups, so whatever FindSignal puts there for one channel is on
  // hand for the next.
  std::unique_ptr<FileRecording> labels;
  for (const ChannelRequest& c : request.channels)
    numbers.push_back(FindSignal(request.recording, c.signal, &labels, request.csv));
  return numbers;
}

// One summary table per computed channel, each signal labelled as the EDF+
// result labels it, after its source.
std::vector<StepTable> StepTables(const BlockSource& source, const BlockComputation& computation,
                                  const std::vector<Stretch>& steps) {
  std::vector<StepTable> tables;
  // The labels already in use: first the recording's own signal titles, then each computed label
  // as it is made.
  std::vector<std::string> labels;
  for (const SignalInfo& s : source.recording().signals()) labels.push_back(s.title);
  for (size_t k = 0; k < source.channelCount(); ++k) {
    const ComputedOutput& output = computation.output(k);
    StepTable table;
    table.signal = ComputedLabel(source.channelInfo(k).title, output.unit, labels);
    // Added so that the next computed channel is labelled with this one in view, for instance when
    // two --channel options name the same signal.
    labels.push_back(table.signal);
    table.unit = output.unit;
    table.decimals = output.decimals;
    table.calibration = Calibration{output.offset, output.scale};
    table.steps = steps;
    tables.push_back(std::move(table));
  }
  return tables;
}

// What computed channel k's plot shows; its y range is the channel's
// display range where the setup file gives one.
PlotDescription Plot(const ComputeRequest& request, const BlockSource& source, BlockComputation& computation,
                     const SummarySink& summary, size_t k) {
  // Draws on the summary for the label and the steps, so `summary` has to hold its tables before
  // this is called; the plot and the summary then use the same names and stretches.
  const ComputedOutput& output = computation.output(k);
  PlotDescription plot;
  plot.title = BaseName(request.recording) + ": " + summary.table(k).signal + ", the " + output.name + " of '" +
               source.channelInfo(k).title + "'";
  plot.absorbance = output.absorbance;
  plot.decimals = output.decimals;
  plot.caption = PlotCaption(request.recording, source, k, output);
  plot.groups = GroupSteps(source.recording().blocks(), source.signalInfo().sampleRate);
  for (const Stretch& s : summary.table(k).steps) plot.steps.push_back(PlotStep{s});
  const auto range = computation.host().displayRange(static_cast<int16_t>(BlockComputation::kChannel + k));
  // A display range in another unit, say %T for an absorbance output, would not fit the values
  // drawn, so it is ignored and yRange is left as it was made.
  if (range && range->unit == output.unit) plot.yRange = std::make_pair(range->low, range->high);
  return plot;
}

// The files the job writes: the result, the setup, one plot per channel.
// Made only once the job is known to run, since making one creates it.
std::vector<std::unique_ptr<BlockSink>> FileSinks(const ComputeRequest& request, OutputKind kind,
                                                  const BlockSource& source, BlockComputation& computation,
                                                  const SummarySink& summary) {
  // The result comes first, then the setup, then the plots by channel; PassAndCommit passes on,
  // commits and lists the sinks in this order.
  std::vector<std::unique_ptr<BlockSink>> files;
  if (kind == OutputKind::kCsv)
    files.push_back(std::make_unique<CsvSink>(request.output, request, source, computation));
  else
    files.push_back(std::make_unique<EdfSink>(request.output, request, kind == OutputKind::kBdf, source, computation));
  if (!request.saveSetup.empty())
    files.push_back(std::make_unique<SetupSink>(request.saveSetup, request.overwrite, computation));
  // The name is tested in the loop's condition, so without --plot no plot sink is made. PlotFileOf
  // gets k with the name, since each channel has a plot of its own.
  for (size_t k = 0; k < source.channelCount() && !request.plotFile.empty(); ++k)
    files.push_back(std::make_unique<PlotSink>(PlotFileOf(request.plotFile, k), request, source, k,
                                               Plot(request, source, computation, summary, k), summary));
  return files;
}

// Every block through the extension into every sink; then the files are
// put in place. Answers the sinks that wrote a file, in order.
std::vector<const BlockSink*> PassAndCommit(BlockSource& source, BlockComputation& computation, int threads,
                                            const std::vector<std::unique_ptr<BlockSink>>& files) {
  std::vector<BlockSink*> sinks;
  for (auto& f : files) sinks.push_back(f.get());
  LineOptions line;
  // Only 1 against more than 1 counts here: --threads 2 and --threads 64 set the same options.
  line.pipelined = threads > 1;
  LineTimes times;
  line.times = &times;
  PassBlocks(source, computation, sinks, line);
  // For whoever tunes the stages (bench/ reads it): whether the main
  // thread, which calls the extension, ever waits for the others.
  if (line.pipelined && std::getenv("VXHOST_STAGE_TIMES")) {
    // Percent of the whole pass, 0.5 s of 2 s being 25; a pass measured as 0 s gives 0 instead of
    // dividing by zero.
    auto share = [&](double s) { return times.seconds > 0 ? 100 * s / times.seconds : 0.0; };
    std::fprintf(stderr,
                 "vxhost compute: stage times: the main thread's pass %.3f s, waiting %.3f s (%.1f %%) for the reader "
                 "and %.3f s (%.1f %%) for the sinks\n",
                 times.seconds, times.waitedForSource, share(times.waitedForSource), times.waitedForSinks,
                 share(times.waitedForSinks));
  }
  // Reached only when every block has passed: an exception from PassBlocks leaves before any file
  // is committed. Commits go in order, so one that throws keeps the later ones from being
  // committed.
  for (auto& f : files) f->commit();
  // A sink with an empty path took part in the pass but has no file to name, so it is left out of
  // the list.
  std::vector<const BlockSink*> wrote;
  for (auto& f : files)
    if (!f->path().empty()) wrote.push_back(f.get());
  return wrote;
}

// The job: its stages in order. Throws RecordingError or HostError, which
// name the file.
int Run(const ComputeRequest& request) {
  const OutputKind kind = KindOf(request.output);
  // The file check comes before the recording is opened as a source and well before FileSinks
  // creates a file, so a job refused here has written no results.
  CheckJobFiles(request);
  BlockSource source(request.recording, FindSignals(request), request.csv);
  source.printNotices(kind != OutputKind::kCsv);
  const std::vector<TimedAnnotation> annotations = RecordingAnnotations(source.recording());
  const std::vector<Stretch> steps = SummarySteps(request, source, annotations);
  BlockComputation computation(request, source);
  std::vector<ChannelReadings> readings = ResolveReadings(request, source, computation, annotations);
  std::string refusal;
  // setUp has to succeed before ConfirmSetUp runs, and either can fill `refusal`. ConfirmSetUp
  // gets `readings` by pointer, so it may change them; the summary below is therefore made after
  // it.
  if (!computation.setUp(readings, &refusal) || !ConfirmSetUp(request, source, computation, &readings, &refusal)) {
    std::fprintf(stderr, "vxhost compute: %s\n", refusal.c_str());
    return kExitFailed;
  }
  // Built before the other sinks because the plots take their labels and steps from its tables.
  auto summary =
      std::make_unique<SummarySink>(request, source, computation, StepTables(source, computation, steps), readings);
  // The reference stays valid after the pointer is moved into `files`: a move hands over ownership
  // and leaves the object where it is.
  SummarySink& printed = *summary;
  // Declared after the source and the computation, so the sinks are destroyed before the objects
  // they were given references to.
  std::vector<std::unique_ptr<BlockSink>> files = FileSinks(request, kind, source, computation, printed);
  // Last in the list, so its commit follows those of the result, the setup and the plots.
  files.push_back(std::move(summary));
  // The argument is evaluated first: the whole pass and all commits are done before print starts,
  // so a job that fails on the way prints no summary.
  printed.print(stdout, PassAndCommit(source, computation, request.threads, files));
  return 0;
}

// Handles one recording in this process and several through RunBatch. An ignored signal stays
// ignored in child processes, so the setting below holds for the batch's jobs as well.
int ComputeCommand(const std::vector<std::string>& args) {
  // A file size limit then fails a write, which names the output, instead
  // of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine line{"compute", kSynopsis, kDetails, kEpilogue, {}, nullptr};
  return RunReportingFailures(line, [&] {
    bool helpShown = false;
    // Parsing happens inside the guarded call, so that a UsageError from it is reported by the
    // same route as the job's own failures.
    const CommandRequest command = Parse(args, &helpShown);
    if (helpShown) return 0;
    // Made even for one recording, because CheckBatch below looks at it whenever --out-dir is
    // given.
    const BatchRequest batch{command.job, command.recordings, command.outDir, command.format, command.jobs};
    if (!command.outDir.empty()) {
      // What no run over these recordings could do is wrong use, refused
      // before anything runs. A setup file's mode names the results; one
      // that cannot be read is its jobs' failure, named there.
      OutputMode mode = command.job.mode;
      // On failure `mode` keeps the value from the command line, and CheckBatch goes on with that.
      try {
        mode = BatchOutputMode(command.job);
      } catch (const HostError&) {
      }
      CheckBatch(batch, mode);
    }
    // A plot's module or font that is missing stops the command here, with
    // what loading it says; the plot loads them itself, on its own thread.
    if (!command.job.plotFile.empty() && !PlotDrawingInstalled()) CheckPlotFonts();
    if (command.recordings.size() > 1) return RunBatch(batch);
    ComputeRequest request = command.job;
    request.recording = command.recordings.front();
    // One recording with --out-dir runs here without a batch. `output` is empty until this point,
    // as CheckRequest refuses -o beside --out-dir, so the name is made from the recording's.
    if (!command.outDir.empty()) {
      // Unlike the attempt above, a HostError from reading the setup file's mode is not caught
      // here and ends the command.
      request.output = BatchOutputName(request.recording, command.outDir, command.format, BatchOutputMode(request));
      // With --out-dir, plotFile names a folder until now; it becomes a file name made from the
      // output, which must therefore be set first.
      if (!request.plotFile.empty())
        request.plotFile = BatchPlotName(request.output, request.plotFile, request.plotFormat);
    }
    return Run(request);
  });
}

}  // namespace
}  // namespace vxhost

VXHOST_COMMAND("compute", "compute absorbance or %T from a recording with the extension", vxhost::ComputeCommand);
