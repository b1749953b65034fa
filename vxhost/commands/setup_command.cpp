// `vxhost setup`: the extension's setup dialog for one signal of a
// recording, run by a script or by a person in a live window, with the host
// selection the preview shows; on OK the channel's new settings are
// printed and, when asked, saved as a setup file that `vxhost compute
// --setup` reads.
//
// As in compute, the store holds the chosen signal alone, as its channel 1,
// so the setup file names channel 1.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host_text.h"
#include "commands/command.h"
#include "commands/options.h"
#include "commands/setup_selection.h"
#include "core/units.h"
#include "pipeline/job_files.h"
#include "recordings/file_recording.h"
#include "recordings/one_signal.h"
#include "recordings/output_file.h"
#include "recordings/text_numbers.h"
#include "toolbox/tbhost.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/events/live_window.h"
#include "ui/script/script_source.h"

namespace vxhost {
namespace {

const char kSynopsis[] =
    "usage: vxhost setup RECORDING --channel N [--select START:END] [--setup FILE]\n"
    "                    (--script FILE | --window) [--save-setup FILE] [--overwrite] [--bundle DIR]\n"
    "                    [--trace] [--csv-separator SEP] [--csv-decimal POINT] [--rate R]\n";

const char kDetails[] =
    "\n"
    "Runs the extension's setup dialog for signal N of RECORDING (EDF, EDF+, BDF, GDF or CSV), as\n"
    "the host does when a person sets a channel up: the dialog previews the selection, takes the\n"
    "readings for 0 %T and 100 %T, the output and its decimals. A script (vxhost/README.md,\n"
    "\"Scripts\") or a person in a live window works the dialog. On OK the channel's new settings\n"
    "are printed; on Cancel nothing is written.\n";

const char kEpilogue[] =
    "\n"
    "In the live window the command key is Ctrl (or the Super key); closing the window cancels.\n"
    "Exit status: 0 after OK or Cancel; 1 when the script fails or ends with the dialog open, or\n"
    "the extension shows no dialog; 2 wrong use.\n";

constexpr int16_t kStoreChannel = 1;

// Filled by the option handlers and then read by the rest of the command. An empty string means
// the option was not given, and channel 0 means the same, because the --channel handler refuses
// numbers below 1.
struct Request {
  std::string recording, select, setup, script, saveSetup;
  std::string bundle = VX_DEFAULT_BUNDLE;
  long channel = 0;
  bool window = false, trace = false, overwrite = false;
  uint64_t scriptTicks = kDefaultScriptTicks;  // the most dialog time the script may take
  CsvDialect csv;
};

// The option table, filling r.
CommandLine SetupCommandLine(Request& r) {
  // The handlers capture r by reference, so the Request must live at least as long as the
  // CommandLine built here. They check single values; rules that involve several options wait for
  // CheckRequest.
  CommandLine line{
      "setup",
      kSynopsis,
      kDetails,
      kEpilogue,
      {{"--channel", "N", "the recording's signal N (1-based, as `vxhost info` lists them)",
        [&](const std::string& v) {
          int64_t n;
          // The order of the test matters: n has no value until ParseInteger succeeds, and the ||
          // keeps it from being read before that.
          if (!ParseInteger(v, &n) || n < 1)
            throw UsageError("--channel '" + v + "' is not a channel number (1, 2, ...)");
          r.channel = static_cast<long>(n);
        }},
       {"--select", "START:END",
        "the host selection the dialog previews, in seconds of recording time as\n"
        "`vxhost info` shows the blocks (START = END: a point); default: none",
        [&](const std::string& v) { r.select = v; }},
       {"--setup", "FILE", "load the channel's settings from a setup file first (its channel 1)",
        [&](const std::string& v) { r.setup = v; }},
       {"--script", "FILE", "work the dialog with the actions of a script",
        [&](const std::string& v) { r.script = v; }},
       {"--script-time-limit", "SECONDS",
        "the most dialog time the script may take, its waits included (default\n"
        "3600: an hour of the virtual clock, which a run passes in far less)",
        [&](const std::string& v) {
          int64_t seconds;
          // The upper bound of 2^40 seconds keeps the multiplication by 60 below far inside 64
          // bits.
          if (!ParseInteger(v, &seconds) || seconds < 1 || seconds > int64_t{1} << 40)
            throw UsageError("--script-time-limit '" + v + "': give a whole number of seconds, 1 or more");
          // The limit is kept in ticks, 60 to the second, to be compared with ScriptTicks: 10
          // seconds become 600.
          r.scriptTicks = static_cast<uint64_t>(seconds) * 60;
        }},
       {"--window", nullptr, "show the dialog in a window and let a person work it",
        [&](const std::string&) { r.window = true; }},
       {"--save-setup", "FILE", "on OK, write the settings as a setup file (as channel 1)",
        [&](const std::string& v) { r.saveSetup = v; }},
       {"--overwrite", nullptr, "replace the --save-setup file and the script's snapshots where they exist",
        [&](const std::string&) { r.overwrite = true; }},
       {"--bundle", "DIR", "the extension bundle (default: the one this build made)",
        [&](const std::string& v) { r.bundle = v; }},
       {"--trace", nullptr,
        "print every message delivered to the extension, and the window's help,\n"
        "on standard error",
        [&](const std::string&) { r.trace = true; }}},
      [&](const std::string& operand) {
        if (!r.recording.empty()) throw UsageError("a second recording '" + operand + "'; give one");
        r.recording = operand;
      },
      /*opensRecordings=*/true};
  // The shared CSV options write through the pointer into r.csv, so they too depend on r staying
  // where it is.
  for (Option& o : CsvDialectOptions(&r.csv)) line.options.push_back(std::move(o));
  return line;
}

// Runs after the whole command line is parsed, since options may come in either order and an
// absent one can be noticed only at the end. Run relies on these rules, among them that a script
// exists whenever there is no window.
void CheckRequest(const Request& r) {
  if (r.recording.empty()) throw UsageError("give the recording whose signal the dialog sets up");
  if (r.channel == 0)
    throw UsageError("give the channel with --channel N (`vxhost info " + r.recording + "` lists them)");
  // True when both or neither are given. With both, empty() is false and !window is false, so they
  // are equal and it throws; with a script alone they differ and it passes.
  if (r.script.empty() == !r.window) throw UsageError("give either --script FILE or --window: who works the dialog");
}

// The entry is a Pascal string, its length in the first byte, held in a 12-byte field. The length
// is capped at 11, so a count of 200 still reads no further than the field, and the copy carries
// the corrected count.
std::string EntryText(const unsigned char* entry) {
  unsigned char p[256];
  p[0] = std::min<unsigned char>(entry[0], 11);
  std::memcpy(p + 1, entry + 1, p[0]);
  return PStrToUtf8(p);
}

// Six significant digits, for reading rather than for loading back: 0.123456789 prints as
// 0.123457.
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The settings as compute uses them, and the host's verdict on them.
void PrintSettings(Host& host, const LocalDataType& s, const SignalInfo& signal) {
  // Any mode other than transmittance counts as absorbance, so a mode that was never set to either
  // is shown as absorbance.
  const bool absorbance = s.outputMode != kOutputTransmittance;
  const std::string unit = signal.unit.empty() ? "" : " " + signal.unit;
  std::printf("output       %s (%s), %d decimals\n", absorbance ? "absorbance" : "transmittance",
              absorbance ? "A" : "%T", s.conversion.UDecPlaces);
  std::printf("0 %%T         %s\n", EntryText(s.conversion.TextEntry[0]).c_str());
  std::printf("100 %%T       %s\n", EntryText(s.conversion.TextEntry[2]).c_str());
  // EvaluateConversion gets a copy because the channel's settings are const here; the scale and
  // offset printed below are those of the judged copy, not of s.
  UnitConversion judged = s.conversion;
  const int16_t code = EvaluateConversion(judged, host.sourceUnits(kStoreChannel, 1));
  // The verdict is looked up in the extension's own string list at the base plus the code. If that
  // gives an empty string, the next statement words it here, with the code when refused.
  std::string verdict = host.extensionString(kCalibrationTextList, static_cast<int16_t>(kCalibrationTextBase + code));
  if (verdict.empty())
    verdict = code == kConversionAccepted ? "accepted" : "refused (code " + std::to_string(code) + ")";
  std::printf("calibration  %s\n", verdict.c_str());
  // The line is printed only for an accepted calibration. The sign is printed apart from the
  // absolute value, so scale 50 and offset -25 read "50 x reading - 25" and not "+ -25".
  if (code == kConversionAccepted)
    std::printf("             %%T = %s x reading%s %s %s\n", Number(judged.UScale).c_str(), unit.c_str(),
                judged.UOffset < 0 ? "-" : "+", Number(std::fabs(judged.UOffset)).c_str());
  if (const std::optional<DisplayRange> range = host.displayRange(kStoreChannel))
    std::printf("display range %s .. %s %s\n", Number(range->low).c_str(), Number(range->high).c_str(),
                range->unit.c_str());
  else
    std::printf("display range not set (OK in the output view sets it from the preview's scale)\n");
}

// Attaches who works the dialog: the script, or a person in a live window
// titled with what is set up.
std::unique_ptr<InputSource> AttachInput(const Request& request, DialogHost& dialogs, ScriptedSource* scripted,
                                         const std::string& what) {
  // In a script run the caller already owns the source, so null is returned and the source is only
  // attached. The virtual clock lets the script's waits pass without real waiting, and it is
  // switched on before attaching.
  if (!request.window) {
    TBUseVirtualClock(true);
    scripted->attach();
    return nullptr;
  }
  // One string takes the reason of both failures below: no live window in this build or system, or
  // one that could not be opened.
  std::string why;
  const LiveWindowFactory open = LiveWindow(&why);
  if (!open) throw HostError("the live window is not to be had (" + why + "); use --script");
  std::unique_ptr<InputSource> live = open(dialogs, "vxhost setup: " + what, &why);
  if (!live) throw HostError("cannot open the live window: " + why);
  // A person needs real time, so the virtual clock is turned off before the source is attached.
  // The caller holds the returned source while the dialog runs.
  TBUseVirtualClock(false);
  live->attach();
  return live;
}

// The files the run reads and writes, judged before anything else is read:
// the setup file and the script's snapshots are never an input, nor each
// other, and replace a file only with --overwrite.
void CheckFiles(const Request& request, const Script* script) {
  // Paths are gathered with the words a person knows them by, so that CheckJobFiles can name both
  // sides of a clash. Options that were not given are left out rather than entered as empty paths.
  JobFiles files;
  files.inputs.push_back({"the recording", request.recording, ""});
  if (!request.setup.empty()) files.inputs.push_back({"the setup file", request.setup, ""});
  if (script) files.inputs.push_back({"the script", request.script, ""});
  if (!request.saveSetup.empty()) files.outputs.push_back({"--save-setup", request.saveSetup, ""});
  if (script)
    for (const ScriptAction& a : script->actions)
      if (a.kind == ActionKind::kSnapshot)
        files.outputs.push_back({"the snapshot of " + script->file + " line " + std::to_string(a.line), a.text, ""});
  CheckJobFiles(files, request.overwrite);
}

// The script, read and checked whole, its dialog time among the rest; null
// for the live window.
std::unique_ptr<ScriptedSource> ReadScriptOf(const Request& request) {
  if (request.script.empty()) return nullptr;
  Script script = ReadScript(request.script);
  // The time is added up in advance, so a script that is too long is refused before the dialog
  // exists. With a limit of 60 s, which is 3600 ticks, a script of 3660 ticks is refused as 61 s.
  if (ScriptTicks(script) > request.scriptTicks)
    throw ScriptError(request.script + ": the script's waits and the second between each two actions add up to " +
                      std::to_string(ScriptTicks(script) / 60) + " s of dialog time, more than its limit of " +
                      std::to_string(request.scriptTicks / 60) +
                      " s; shorten it, or raise the limit with --script-time-limit SECONDS");
  // The script is moved into the source, so anything that needs it later, such as CheckFiles, has
  // to ask the source for it.
  return std::make_unique<ScriptedSource>(std::move(script), request.scriptTicks);
}

// A run whose input ended before the dialog closed: a script that failed or
// ran out (with what the dialog last said, which tells why OK did not come),
// or a window that was closed, which cancels.
int ReportEndedInput(const SetupDialogRun& run, const std::string& what, const std::string& dialogSaid) {
  // Closing the window is a person's choice to cancel, so it goes to standard output and ends with
  // 0; the other endings go to standard error and fail.
  if (run.ended == SetupDialogRun::Ended::kWindowClosed) {
    std::printf("%s: cancelled (the window was closed); nothing written\n", what.c_str());
    return 0;
  }
  std::string said;
  // The last message is added only when the script ran out, and only if there was one; a script
  // that failed has its reason in endedText already.
  if (run.ended == SetupDialogRun::Ended::kScriptEnded && !dialogSaid.empty())
    said = "\nthe dialog's last message: \"" + dialogSaid + "\"";
  std::fprintf(stderr, "vxhost setup: %s%s\nnothing written\n", run.endedText.c_str(), said.c_str());
  return kExitFailed;
}

// The host's selection from --select, said before the dialog opens when
// the preview cannot show it.
void Select(Host& host, const std::string& select, double sampleRate) {
  std::vector<BlockLayout> blocks;
  // Block numbers in the host start at 1 and lastBlock is included. The layouts are collected in
  // that order, which the search in SelectionTicks depends on.
  for (int16_t b = 1; b <= host.lastBlock(); ++b) blocks.push_back(host.blockLayout(b));
  const TickRange ticks = SelectionTicks(select, blocks);
  const std::string notice = SelectionNotice(select, ticks, sampleRate);
  if (!notice.empty()) std::fprintf(stderr, "vxhost setup: notice: %s\n", notice.c_str());
  // The selection is set even after a notice, because typed readings still work with it.
  host.setSelection(ticks.start, ticks.end);
}

int Run(const Request& request) {
  // The whole script is checked before anything opens.
  std::unique_ptr<ScriptedSource> scripted = ReadScriptOf(request);
  // Stands before OpenRecording, so a clash of files or a missing --overwrite ends the run before
  // the recording or the bundle is opened.
  CheckFiles(request, scripted ? &scripted->script() : nullptr);

  OpenOptions options;
  // The option counts signals from 1 and the reader from 0: --channel 3 becomes 2.
  options.chosenSignal = static_cast<size_t>(request.channel - 1);
  options.csv = request.csv;
  std::unique_ptr<FileRecording> recording = OpenRecording(request.recording, options);
  for (const std::string& n : recording->notices())
    std::fprintf(stderr, "%s: notice: %s\n", request.recording.c_str(), n.c_str());
  // The position in signals() need not equal the number in the file, so it is found by comparing
  // file numbers. The chosen signal has to be among those opened for the search to end.
  size_t source = 0;
  while (recording->fileSignalNumber(source) != static_cast<size_t>(request.channel)) ++source;
  const SignalInfo signal = recording->signals()[source];

  HostOptions hostOptions;
  hostOptions.traceMessages = request.trace;
  Host host(hostOptions);
  host.loadBundle(request.bundle);
  // The recording stays owned by this function and is declared before host, so it is destroyed
  // after the host and the view given to it.
  host.attachRecording(std::make_unique<OneSignal>(*recording, source));
  // The selection is turned into ticks using the host's blocks, so it has to follow
  // attachRecording.
  if (!request.select.empty()) Select(host, request.select, signal.sampleRate);
  if (!request.setup.empty()) host.loadSetup(request.setup);
  // Made before the dialog, so that OK never loses its file.
  std::unique_ptr<PendingOutput> setupOutput;
  if (!request.saveSetup.empty()) setupOutput = std::make_unique<PendingOutput>(request.saveSetup, request.overwrite);

  DialogHost& dialogs = host.dialogs();
  dialogs.fitScreenToDialog = true;
  const std::string what =
      request.recording + ", signal " + std::to_string(request.channel) + " '" + signal.title + "'";
  // The window title gets the file name without its directories, while messages use the path as
  // typed: /data/a.edf is titled "a.edf, signal 3 ...".
  const std::string shortWhat = std::filesystem::path(request.recording).filename().string() + ", signal " +
                                std::to_string(request.channel) + " '" + signal.title + "'";
  const std::unique_ptr<InputSource> live = AttachInput(request, dialogs, scripted.get(), shortWhat);

  const SetupDialogRun run = host.runSetupDialog(kStoreChannel);
  // An input that ended early is handled first, since neither OK nor Cancel was reached and the
  // answers asked for below would not describe a finished dialog.
  if (run.ended != SetupDialogRun::Ended::kNo) return ReportEndedInput(run, what, dialogs.boxedText);
  if (!run.dialogShown) {
    std::fprintf(stderr,
                 "vxhost setup: %s: the extension offers no setup dialog (selector 9 answered %d without "
                 "opening one); nothing written\n",
                 what.c_str(), run.result);
    return kExitFailed;
  }
  // A script may close the dialog before its last line. That is worth a notice but is no failure,
  // and the run goes on to the OK or Cancel result.
  if (scripted)
    if (const ScriptAction* rest = scripted->firstNotRun())
      std::fprintf(stderr, "%snotice: the dialog closed before this line; it and the lines after it did not run\n",
                   scripted->script().where(*rest).c_str());
  if (!run.confirmed()) {
    std::printf("%s: cancelled; nothing written\n", what.c_str());
    return 0;
  }
  const LocalDataType* settings = host.channelSettings(kStoreChannel);
  // OK alone does not prove that the extension stored anything, so missing settings end the run as
  // failed, before PrintSettings would dereference them.
  if (!settings) {
    std::fprintf(stderr,
                 "vxhost setup: %s: OK was pressed, but the extension left the channel without settings "
                 "(selector 9 answered %d); nothing written\n",
                 what.c_str(), run.result);
    return kExitFailed;
  }
  std::printf("%s: set up\n", what.c_str());
  PrintSettings(host, *settings, signal);
  if (setupOutput) {
    // The text is written, then committed, and the success line comes after both, so a failure
    // thrown by either is not preceded by "wrote". The earlier returns leave without reaching
    // write or commit.
    setupOutput->write(host.setupText());
    setupOutput->commit();
    std::printf("wrote %s (setup of channel 1)\n", request.saveSetup.c_str());
  }
  return 0;
}

int SetupCommand(const std::vector<std::string>& args) {
  // Declared before line, whose handlers hold references into it, and filled while
  // ParseCommandLine runs.
  Request request;
  const CommandLine line = SetupCommandLine(request);
  return RunReportingFailures(line, [&] {
    if (!ParseCommandLine(line, args)) return 0;
    CheckRequest(request);
    // A ScriptError is turned into a HostError to add that nothing was opened, which fits because
    // Run reads and checks the script as its first step.
    try {
      return Run(request);
    } catch (const ScriptError& e) {
      throw HostError(std::string(e.what()) + "\nnothing opened");
    }
  });
}

}  // namespace
}  // namespace vxhost

// The function is visible by this name only in this translation unit, because it lies in an
// unnamed namespace.
VXHOST_COMMAND("setup", "run the extension's setup dialog on a recording, by a script or in a window",
               vxhost::SetupCommand);
