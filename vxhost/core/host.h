// The reference host's public API: load an extension bundle, give it a store
// of recorded data, set channels up with its function and compute them, keep
// their settings in setup files, and report what the extension did wrong.
//
// One Host serves one bundle. Everything runs on the calling thread; a Host
// is not safe to use from two threads at once. Every call into the extension
// (Main1 and the procedures it registered) goes through a Host, which makes
// itself the host that the service table's entries serve for the duration of
// the call.
//
// Errors a person must see are thrown as HostError (or a subclass); their
// text names the file or bundle, what is wrong and, where it helps, what to
// do. A Host never changes or loses what it already holds when an operation
// fails with such an error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/program_root.h"
#include "recordings/recording.h"
#include "vxabi/entry.h"
#include "vxabi/records.h"

#ifndef VX_HOST_RESOURCES
#define VX_HOST_RESOURCES "vxhost.rsrc"
#endif
// The bundle this build made, by its path in the build folder; tests use
// it. Programs use DefaultBundlePath(), which follows the program when its
// folder is moved or installed.
#ifndef VX_DEFAULT_BUNDLE
#define VX_DEFAULT_BUNDLE "Absorbance.bundle"
#endif

namespace vxhost {

// Where the bundle lies relative to the running program, so that a copied
// build folder and a moved install prefix keep working: beside bin/ in a
// build folder (<dir>/Absorbance.bundle) or under lib/ in an installed tree
// (<prefix>/lib/absorbance/Absorbance.bundle). The first that exists, else
// the build folder's place (whose absence loadBundle then names).
std::string DefaultBundlePath();
// The host's own resource file the same way: <dir>/share/vxhost/vxhost.rsrc
// beside bin/, in a build folder and an installed tree alike; else the build
// folder's, by the path this build gave it.
std::string DefaultHostResources();

// ---- Errors ---------------------------------------------------------------

// A bundle that cannot be loaded: names the path and the step that failed.
class BundleError : public HostError {
 public:
  using HostError::HostError;
};
// A setup file that cannot be read or written: names the file and the field.
class SetupFileError : public HostError {
 public:
  using HostError::HostError;
};
// Raised after the extension's call has returned when the policy is kFatal
// and the call misbehaved; the text is the first report of that call.
class MisbehaviourError : public HostError {
 public:
  using HostError::HostError;
};

// ---- Options --------------------------------------------------------------

enum class MisbehaviourPolicy {
  kReport,  // write "extension misbehaving: <entry>: <why>" and go on
  kFatal,   // the same, then the Host operation that made the call throws MisbehaviourError
};

// Fresh handle and pointer blocks are filled with this byte when
// HostOptions::fillNewMemory is on, so reads of unwritten bytes show.
constexpr uint8_t kFreshMemoryByte = 0xA5;

struct HostOptions {
  MisbehaviourPolicy misbehaviour = MisbehaviourPolicy::kReport;
  bool fillNewMemory = false;  // false: new blocks are cleared to 0
  bool traceMessages = false;  // print every delivered message (see messageTrace())
  // Print every selector the host calls, with its arguments, to diagnostics
  // (not kept: a recording calls the ring's selector many times a second).
  bool traceSelectors = false;
  // Where error messages, misbehaviour reports and the trace are written as
  // they happen; nullptr keeps them only in the logs below. Not owned.
  FILE* diagnostics = stderr;
  // How many sample arrays (one channel's recorded or computed samples in
  // one block) the store keeps loaded; beyond that the least recently used
  // one that nobody has locked is dropped, so a long recording streams in
  // flat memory. Dropped samples are read or computed again when needed.
  int residentBlocks = 16;
  // The host's own resource file (the icons it draws for the extension).
  std::string hostResources = DefaultHostResources();
};

// ---- Store ----------------------------------------------------------------

// Stored samples are normalized: a channel's input range in a block (the
// symmetric full scale R = max(|low|, |high|)) maps onto +-kFullScale, and
// the block's unitScale = R / kFullScale turns a stored sample back into the
// channel's units. kFullScale and the channel limit kMaxChannels are the
// binary interface's (vxabi/records.h, vxabi/entry.h).

struct BlockLayout {
  int16_t block = 0;        // 1-based; 0 never names a block
  int16_t group = 0;        // 1-based run of blocks recorded without a break
  int32_t length = 0;       // samples per channel, 1 .. kMaxBlockLength
  int32_t startTick = 0;    // tick of the first sample; ticks are sample positions
  double startSeconds = 0;  // since the recording's start
  double sampleRate = 0;    // samples per second
};

// ---- Channels with the extension's function --------------------------------

// What the setup dialog holds when the user presses OK.
struct ChannelSetup {
  // Source readings, as typed: text in the source's units, with or without
  // the unit name, as HostFormatValue writes them. At most 10 characters.
  std::string zeroReading;              // stands for 0 %T (TextEntry[0])
  std::string fullReading;              // stands for 100 %T (TextEntry[2])
  OutputMode mode = kOutputAbsorbance;  // kOutputTransmittance or kOutputAbsorbance
  int16_t decimals = 2;                 // UDecPlaces of the calibration and the output
};

// What a run of the extension's setup dialog came to.
struct SetupDialogRun {
  int32_t result = 0;        // selector 9's answer: 1 after OK with settings
  bool dialogShown = false;  // the extension made a dialog at all
  int16_t lastItemHit = 0;   // what the last HostModalDialog stored: 1 OK, 2 Cancel
  // Why the input ended before the dialog closed, if it did; the dialog
  // was then cancelled.
  enum class Ended { kNo, kScriptEnded, kScriptFailed, kWindowClosed, kNoInput } ended = Ended::kNo;
  std::string endedText;  // "FILE:LINE: ..." for a script
  bool confirmed() const { return ended == Ended::kNo && lastItemHit == 1; }
};

// Codes of HostEvaluateConversion. Entry kCalibrationTextBase + code of the
// extension's string list 3600 (resources/Absorbance.rsrc) holds the text
// for each; keep the two in step.
enum ConversionCode : int16_t {
  kConversionAccepted = 0,
  kZeroReadingMissing = 1,
  kFullReadingMissing = 2,
  kBothReadingsMissing = 3,
  kZeroReadingNotANumber = 4,
  kFullReadingNotANumber = 5,
  kZeroReadingOtherUnit = 6,
  kFullReadingOtherUnit = 7,
  kReadingsEqual = 8,
  kReferenceValueNotANumber = 9,
  kReferenceValuesEqual = 10,
  kLineNotFinite = 11,
};
constexpr int16_t kCalibrationTextList = 3600;
constexpr int16_t kCalibrationTextBase = 8;

// ---- Logs -----------------------------------------------------------------

// A message kind as the extension registered it.
struct MessageKindInfo {
  uint16_t id = 0;  // the host's identifier for (kind, extension)
  int16_t kind = 0;
  std::string name;           // "" when no name was registered
  bool hasSwapper = false;    // a byte-order procedure
  bool hasDescriber = false;  // a description procedure
};

struct MemoryCounts {
  int32_t handles = 0;   // live handles the extension allocated (kept ones included)
  int32_t pointers = 0;  // live pointers
  int64_t bytes = 0;     // their sizes together
};

// Values in a channel's units turned into the store's samples, as every
// read of recorded samples turns them: sample = value / unitScale, where
// unitScale is the channel's in the block (Host::storedUnitScale). A pure
// function, so that a reading thread can do it before it hands samples over.
void ToStoredSamples(float* values, size_t n, double unitScale);
// The same of n values into stored, which may be values.
void ToStoredSamples(const float* values, size_t n, double unitScale, float* stored);
// The unitScale of a channel whose input range in a block is low .. high:
// the symmetric full scale max(|low|, |high|) over kFullScale.
double UnitScaleOfRange(double low, double high);

// How computed samples become output values (absorbance or %T): UOffset +
// UScale x sample x unitScale of the output units, or sample x unitScale
// when the conversion is off. NaN stays NaN.
struct OutputScaling {
  double unitScale = 1;
  bool on = false;
  double offset = 0, scale = 1;
};
void ToOutputValues(const float* samples, size_t n, const OutputScaling& scaling, double* out);

// A channel's display range in its output's units, low end first.
struct DisplayRange {
  double low = 0, high = 0;
  std::string unit;  // "A" or "%T"
};

class HostState;
class DialogHost;      // ui/dialogs/dialog_host.h  // everything behind a Host; see host_state.h
struct SetupReadings;  // see setup_readings.h

class Host {
 public:
  explicit Host(HostOptions options = {});
  // Unloads the bundle: disposes the instances and settings the host keeps,
  // closes the extension's resource file and the library.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // -- Bundle and life cycle --

  // Loads a bundle folder (NAME.bundle with Contents/Linux/NAME.so and
  // Contents/Resources/NAME.rsrc), finds Main1 and runs selectors 0 (with an
  // identifier of this host's own), 1 (refuses any version but 65539), 2
  // (refuses an extension that is not available), 3 and 4. Throws
  // BundleError naming the path and the step; on failure nothing stays
  // loaded. A Host loads one bundle once.
  void loadBundle(const std::string& path = DefaultBundlePath());
  bool loaded() const;
  const std::string& bundlePath() const;
  int16_t extensionId() const;
  // The host's name for the extension (the bundle's name, "Absorbance").
  const std::string& extensionName() const;
  // Entry index of the extension's string list listId, read with its
  // resources current, as UTF-8; "" when there is no such entry.
  std::string extensionString(int16_t listId, int16_t index);
  // One Main1 call with the host's table, followed by the misbehaviour
  // checks (leaks, locks still held, resources left current). For tests and
  // tools that drive selectors themselves.
  int32_t callExtension(int16_t selector, void* params);

  // -- Store --

  // Takes the recording's layout (signals become channels 1.., blocks become
  // blocks 1..) and replaces what the store held; samples are read on
  // demand. Throws HostError naming the file when the layout cannot be kept
  // (too many signals, a block too long, an unusable input range); then the
  // store keeps what it had. Channels set up with the function keep their
  // setup but lose their computed samples.
  void attachRecording(std::unique_ptr<Recording> recording);
  const Recording* recording() const;
  int16_t channelCount() const;
  int16_t lastBlock() const;                     // 0 when the store is empty
  BlockLayout blockLayout(int16_t block) const;  // throws HostError when there is no such block
  // The units of the channel's recorded data in a block (unitScale at 42).
  ChannelUnits sourceUnits(int16_t channel, int16_t block) const;
  // A mean of the channel's values as the text of a reading's entry of at
  // most `limit` characters, at full precision (FormatReadingText); "" when
  // it does not fit. Throws HostError for a channel the store lacks.
  std::string readingText(int16_t channel, double mean, size_t limit) const;
  // Stored (normalized) samples of a channel in a block, read on demand.
  std::vector<float> recordedSamples(int16_t channel, int16_t block);
  // Hands the store recorded samples of a channel in a block that were read
  // elsewhere (by a reading thread), in the channel's units as
  // Recording::readBlock gives them, so that computing the block reads
  // nothing. They stay loaded until the block has been computed. Throws
  // HostError for a channel or block out of range or a wrong length.
  void offerRecordedSamples(int16_t channel, int16_t block, std::vector<float> values);
  // The same with samples already in the store's units (ToStoredSamples with
  // storedUnitScale), so that the calling thread does no work per sample.
  void offerStoredSamples(int16_t channel, int16_t block, std::vector<float> samples);
  // The unitScale that turns the channel's values in the block into stored
  // samples. Throws HostError for a channel or block out of range.
  double storedUnitScale(int16_t channel, int16_t block) const;
  // A recording still being made has added blocks (it adds each as it
  // starts): the store takes their layout, so that the units of block -1
  // are the newest block's. Throws HostError when a block cannot be kept.
  void recordingGrew();
  // Drops every loaded block that nobody has locked.
  void dropSamples();
  int residentBlockCount() const;

  // -- Selections (the extension reads them through the selection entries) --

  // Sets the primary selection (ticks; endTick not included) and makes it the
  // one in effect. startTick == endTick is a single point.
  void setSelection(int32_t startTick, int32_t endTick, int16_t channel = 0);
  // Sets the alternative selection and makes it the one in effect.
  void setAltSelection(int32_t startTick, int32_t endTick, int16_t channel = 0);
  void clearSelections();

  // -- Channels with the function --

  // What the setup dialog does on OK, without the dialog: builds the
  // calibration from the channel's current settings (or the defaults of a
  // new record) with the two readings, has it judged by
  // HostEvaluateConversion against the source's units in block 1, and
  // answers the code. Only on code 0 (the dialog's OK is disabled otherwise)
  // it creates the channel's instance when it has none (selector 6) and
  // broadcasts the output mode (kind 8195) and the calibration (kind 8199)
  // as the dialog does; each is delivered as selector 10 and followed by
  // notification 100. On any other code nothing changes. The caller shows extensionString(3600, 8 + code).
  // Throws HostError for a channel out of range, readings longer than 10
  // characters or no bundle loaded.
  int16_t setUpChannel(int16_t channel, const ChannelSetup& setup);
  bool hasFunction(int16_t channel) const;
  // The extension's setup dialog for the channel: creates the channel's
  // instance when it has none (selector 6), then asks selector 9, which runs
  // the dialog inside the call on the input sources attached to the
  // toolbox (a script, a live window). Throws HostError for a channel out
  // of range or no bundle loaded.
  SetupDialogRun runSetupDialog(int16_t channel);
  // Notes where the channel's readings came from ("annotation:Blank",
  // "60:70 s"; "" for typed), for the setup files saved afterwards. A new
  // setUpChannel forgets them.
  void noteReadingSources(int16_t channel, const std::string& zeroFrom, const std::string& hundredFrom);
  // What the setup file that last set the channel up says of it in words
  // (the source unit it was made on, where its readings came from), or
  // nullptr when none did.
  const SetupReadings* loadedReadings(int16_t channel) const;
  // The extension's settings record of the channel, or nullptr when it has
  // none yet. Valid until the next call into the extension.
  const LocalDataType* channelSettings(int16_t channel) const;
  // Asks selector 12 for the block, then computes it with selector 8 (the
  // channel's own recorded samples as source), keeps the result until the
  // channel's settings or units change and answers the output samples.
  // Throws HostError when the channel has no function or selector 12 says the
  // source cannot be computed in the block.
  std::vector<float> computedSamples(int16_t channel, int16_t block);
  // The same for a caller that asks once for each block (a compute job's
  // pass): the store keeps no copy, and the samples are not copied out.
  // They are written in `zeros` where it holds as many samples as the
  // block, every one 0: a caller that clears the memory of spent blocks on
  // another thread spares the extension's thread clearing fresh memory.
  std::vector<float> takeComputedSamples(int16_t channel, int16_t block, std::vector<float> zeros = {});
  // Selector 8 on samples that are not the store's: `values`, in the
  // channel's units, computed as samples of `block` would be (its units,
  // the channel's settings), through the output conversion. Nothing is kept.
  // For a computed signal's bounds before a job writes anything.
  std::vector<double> computedValuesOf(int16_t channel, int16_t block, std::vector<float> values);
  // The channel's output conversion (selector 13, request 1).
  UnitConversion outputConversion(int16_t channel);
  // The computed samples turned into absorbance or %T through the output
  // conversion: UOffset + UScale x sample x unitScale of the output units.
  // NaN stays NaN.
  std::vector<double> computedValues(int16_t channel, int16_t block);
  // That conversion as numbers, asked of the extension now (selector 13),
  // for ToOutputValues on another thread.
  OutputScaling outputScaling(int16_t channel);
  // The display range of a channel with the function, in its output's
  // units, once something set it: the setup dialog's OK in the output view
  // (HostSetChannelRange) or a setup file; nullopt until then, when views
  // fit their values. Setup files keep it as "display_range".
  std::optional<DisplayRange> displayRange(int16_t channel);
  // Selector 15: the channel's ring positions after `start` up to `end`
  // (wrapping at `length`) computed into its row of computedRows from the
  // rows of recorded (raw) data, indexed by channel - 1; the host's rows,
  // kRingRows of each, null where a channel has none. The extension uses
  // the coefficients of its last refresh. Throws HostError when the channel
  // has no function or the positions lie outside the ring.
  void computeRing(int16_t channel, int16_t start, int16_t end, int16_t length, float* const* rawRows,
                   float* const* computedRows);

  // Delivers a message to the channel's instance as selector 10, as the
  // message system does (and traces it). The payload is copied; a kind the
  // extension does not know, or a payload of the wrong size, goes through
  // all the same: the extension decides.
  void deliverMessage(int16_t channel, uint16_t kind, uint16_t payloadFormat, int16_t value, const void* payload,
                      size_t payloadSize);

  // -- Setup files (JSON, readable by a person) --

  // Writes every channel with the function: its function's name and the
  // last message of each kind; the calibration as a 126-byte disk record.
  // Throws SetupFileError naming the file when it cannot be written.
  void saveSetup(const std::string& path) const;
  std::string setupText() const;
  // Reads a setup file and applies it. The whole file is checked first (JSON,
  // block sizes and byte orders, function names, channels in range); on any
  // error SetupFileError names the file, the field and what is wrong and
  // nothing changes.
  void loadSetup(const std::string& path);
  void loadSetupText(const std::string& text, const std::string& nameForErrors);

  // -- Logs --

  // Texts of HostShowErrorMessage as UTF-8, prefixed with the extension's
  // name ("Absorbance: ..."), in order.
  const std::vector<std::string>& errorMessages() const;
  // "extension misbehaving: <entry>: <why>", in order.
  const std::vector<std::string>& misbehaviourReports() const;
  // One line per delivered message, when traceMessages is on.
  const std::vector<std::string>& messageTrace() const;
  void clearLogs();
  MemoryCounts memoryCounts() const;
  // The message kinds the loaded extension registered, by identifier.
  std::vector<MessageKindInfo> messageKinds() const;
  // The extension's function name (selector 7).
  const std::string& functionName() const;

  // The dialogs the host keeps for the extension (ui/dialogs/dialog_host.h),
  // for the commands that attach an input source and show the dialog.
  DialogHost& dialogs();
  // Everything behind the Host, for the core's own tests (core/host_state.h).
  HostState& state() { return *state_; }

 private:
  std::unique_ptr<HostState> state_;
};

}  // namespace vxhost
