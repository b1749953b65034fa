// The public Host: what the commands and the stages above the core ask of
// the host, each answered from the state behind it.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

#include "core/host_state.h"
#include "toolbox/resources.h"
#include "ui/dialogs/dialog_host.h"

namespace vxhost {

// ---- Host ---------------------------------------------------------------------------

Host::Host(HostOptions options) : state_(std::make_unique<HostState>(options)) {}
// Defined here because host.h only declares HostState, and destroying the unique_ptr needs the
// complete type.
Host::~Host() = default;
DialogHost& Host::dialogs() { return state_->dialogs(); }

std::string DefaultHostResources() {
  const std::string root = ProgramRoot();
  if (root.empty()) return VX_HOST_RESOURCES;
  // With an error_code the file test does not throw; a path that cannot be examined counts as
  // absent and the built-in path is used.
  std::error_code error;
  const std::filesystem::path beside = std::filesystem::path(root) / "share" / "vxhost" / "vxhost.rsrc";
  return std::filesystem::is_regular_file(beside, error) ? beside.string() : VX_HOST_RESOURCES;
}

std::string DefaultBundlePath() {
  const std::string root = ProgramRoot();
  if (root.empty()) return VX_DEFAULT_BUNDLE;
  std::error_code error;
  const std::filesystem::path built = std::filesystem::path(root) / "Absorbance.bundle";
  const std::filesystem::path installed = std::filesystem::path(root) / "lib" / "absorbance" / "Absorbance.bundle";
  // When both folders exist, the one beside the program's bin folder wins over the installed one.
  if (std::filesystem::is_directory(built, error)) return built.string();
  if (std::filesystem::is_directory(installed, error)) return installed.string();
  return built.string();
}

void Host::loadBundle(const std::string& path) { state_->load(path); }
// A Host counts as loaded once it has the extension's entry point; the other methods here use this
// test before they need the extension.
bool Host::loaded() const { return state_->main1 != nullptr; }
const std::string& Host::bundlePath() const { return state_->bundlePath; }
int16_t Host::extensionId() const { return state_->extensionId; }
const std::string& Host::extensionName() const { return state_->extensionName; }

// GetIndString searches from the current resource file, so the extension's file is made current
// for the read and the earlier one put back afterwards. The text starts out empty, which is what a
// missing entry leaves.
std::string HostState::extensionString(int16_t listId, int16_t index) const {
  const int16_t before = CurResFile();
  UseResFile(resourceFile);
  Str255 text{};
  GetIndString(text, listId, index);
  UseResFile(before);
  return PStrToUtf8(text);
}

std::string Host::extensionString(int16_t listId, int16_t index) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; its strings cannot be read");
  return state_->extensionString(listId, index);
}

int32_t Host::callExtension(int16_t selector, void* params) { return state_->call(selector, params); }

void Host::attachRecording(std::unique_ptr<Recording> recording) {
  // The store takes the recording first, so the refresh that each channel gets below already finds
  // the new units. If attach throws, no channel is told anything and none loses its computed
  // samples.
  state_->store.attach(std::move(recording));
  // The units have changed for every channel.
  if (loaded())
    for (auto& [channel, f] : state_->functions) state_->settingsChanged(channel);
}

const Recording* Host::recording() const { return state_->store.recording(); }
int16_t Host::channelCount() const { return state_->store.channelCount(); }
int16_t Host::lastBlock() const { return state_->store.lastBlock(); }

BlockLayout Host::blockLayout(int16_t block) const {
  if (!state_->store.validBlock(block))
    throw HostError("block " + std::to_string(block) + " does not exist; the store holds blocks 1 to " +
                    std::to_string(state_->store.lastBlock()));
  return state_->store.layout(block);
}

ChannelUnits Host::sourceUnits(int16_t channel, int16_t block) const {
  if (!state_->store.validChannel(channel) || !state_->store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) + " is not in the store");
  return state_->store.sourceUnits(channel, block);
}

std::string Host::readingText(int16_t channel, double mean, size_t limit) const {
  // The units themselves are not used. Block 1 has to be valid as well as the channel.
  sourceUnits(channel, 1);  // refuses a channel the store does not have
  return FormatReadingText(mean, limit);
}

std::vector<float> Host::recordedSamples(int16_t channel, int16_t block) {
  if (!state_->store.validChannel(channel) || !state_->store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) + " is not in the store");
  // The caller gets a copy, which stays good after the store drops the block.
  return state_->store.recorded(channel, block).data;
}

void Host::dropSamples() { state_->store.dropUnlocked(); }
int Host::residentBlockCount() const { return state_->store.residentCount(); }

namespace {
// kSelectionValid sets a real selection apart from the zeroed record that clearSelections leaves,
// even when both ticks are 0.
SelectionRecord MakeSelection(int32_t startTick, int32_t endTick, int16_t channel) {
  SelectionRecord s{};
  s.flags = kSelectionValid;
  s.channel = channel;
  s.startTick = startTick;
  s.endTick = endTick;
  return s;
}
}  // namespace

void Host::setSelection(int32_t startTick, int32_t endTick, int16_t channel) {
  state_->primarySelection = MakeSelection(startTick, endTick, channel);
  state_->primaryInEffect = true;
}

// The primary selection is kept; only the flag decides which of the two is in effect.
void Host::setAltSelection(int32_t startTick, int32_t endTick, int16_t channel) {
  state_->altSelection = MakeSelection(startTick, endTick, channel);
  state_->primaryInEffect = false;
}

// Both records lose their valid flag, and the primary is in effect again, though empty.
void Host::clearSelections() {
  state_->primarySelection = SelectionRecord{};
  state_->altSelection = SelectionRecord{};
  state_->primaryInEffect = true;
}

namespace {
constexpr size_t kReadingLimit = 10;  // a 12-byte reference entry as the extension writes it

// The entry must have 12 bytes. The whole of it is cleared first, so a shorter text leaves nothing
// of a longer one behind: "100%T" gives a length byte of 5, five characters and six zero bytes.
// The limit of 11 covers the length byte and ten characters.
void SetEntry(unsigned char* entry, const std::string& text) {
  std::memset(entry, 0, 12);
  Utf8ToPStr(text, entry, kReadingLimit + 1);
}
}  // namespace

// Everything that can refuse the setup comes before ensureInstance, so a refused reading or
// calibration makes no instance and sends no message.
int16_t Host::setUpChannel(int16_t channel, const ChannelSetup& setup) {
  HostState& s = *state_;
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before setting a channel up");
  if (!s.store.validChannel(channel))
    throw HostError("channel " + std::to_string(channel) + " does not exist; the store has channels 1 to " +
                    std::to_string(s.store.channelCount()));
  for (const auto* reading : {&setup.zeroReading, &setup.fullReading}) {
    unsigned char probe[256];
    Utf8ToPStr(*reading, probe, sizeof probe);
    // The length is taken from the converted text, since a UTF-8 string can have more bytes than
    // characters. The probe has room for 255 characters, so an overlong reading shows up here
    // instead of being cut to fit.
    if (probe[0] > kReadingLimit)
      throw HostError("channel " + std::to_string(channel) + ": the reading \"" + *reading + "\" is longer than " +
                      std::to_string(kReadingLimit) + " characters, the most a reference entry holds");
  }

  // The dialog's working copy: the channel's conversion, or a new record's.
  UnitConversion conversion{};
  if (const LocalDataType* settings = s.settingsOf(channel)) {
    // A copy by value: the extension's own record is not edited here, and the change reaches it
    // only through the broadcast below.
    conversion = settings->conversion;
  } else {
    Utf8ToPStr("\xC2\xA0%T", conversion.UnitName, sizeof conversion.UnitName);  // no-break space, %T
    // Entries 1 and 3 are the output values that belong to the readings in entries 0 and 2. A
    // channel that already has settings keeps its own values there.
    SetEntry(conversion.TextEntry[1], "0%T");
    SetEntry(conversion.TextEntry[3], "100%T");
  }
  // The two readings and the decimals are replaced in either case, whether the record is new or
  // the channel's own.
  SetEntry(conversion.TextEntry[0], setup.zeroReading);
  SetEntry(conversion.TextEntry[2], setup.fullReading);
  conversion.UDecPlaces = setup.decimals;

  const int16_t code = EvaluateConversion(conversion, s.store.sourceUnits(channel, 1), &s.store);
  // Two equal readings, for example, come back as code 8 from here, with the channel left as it
  // was.
  if (code != kConversionAccepted) return code;

  // The dialog's two broadcasts, each delivered and followed by notification 100.
  s.ensureInstance(channel);
  // Notes from an earlier setup no longer describe these readings. Because they are cleared here,
  // noteReadingSources has to be called after setUpChannel, not before.
  if (ChannelFunction* f = s.function(channel)) {
    f->zeroFrom.clear();
    f->hundredFrom.clear();
    f->loadedReadings.reset();
  }
  // The output mode fits in the message's value, while the calibration is sent as a block of data;
  // hence the two different broadcasts.
  s.messages.broadcastValue(s.messages.idFor(kChangeUnitsMessage, s.extensionId), channel,
                            static_cast<int16_t>(setup.mode));
  s.messages.broadcastData(static_cast<int16_t>(s.messages.idFor(kChangeConversionMessage, s.extensionId)), channel,
                           &conversion);
  return code;
}

SetupDialogRun Host::runSetupDialog(int16_t channel) {
  HostState& s = *state_;
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before setting a channel up");
  if (!s.store.validChannel(channel))
    throw HostError("channel " + std::to_string(channel) + " does not exist; the store has channels 1 to " +
                    std::to_string(s.store.channelCount()));
  DialogHost& dialogs = s.dialogs();
  // The instance is made before the dialog runs, so a channel whose dialog is cancelled still has
  // the function afterwards, possibly without settings.
  RunSetupDialogParams params{s.ensureInstance(channel), channel};
  struct InSetup {
    DialogHost& d;
    InSetup(DialogHost& host, int16_t channel) : d(host) { d.channelInSetup = channel; }
    // Channels start at 1, so 0 stands for no channel in setup. The destructor resets it even when
    // the selector call throws.
    ~InSetup() { d.channelInSetup = 0; }
  } inSetup(dialogs, channel);
  SetupDialogRun run;
  run.result = s.call(kSelRunSetupDialog, &params);
  run.dialogShown = dialogs.dialogShown();
  run.lastItemHit = dialogs.lastItemHit;
  // Set when the input ended before the dialog closed. Otherwise run.ended stays kNo, which
  // confirmed() requires along with item 1.
  if (const auto& ended = dialogs.endOfInput()) {
    // A new reason for ended input needs its own case here; without one, run.ended would stay kNo
    // and confirmed() could take the run for a finished one.
    switch (ended->why) {
      case InputEnded::Why::kScriptEnded:
        run.ended = SetupDialogRun::Ended::kScriptEnded;
        break;
      case InputEnded::Why::kScriptFailed:
        run.ended = SetupDialogRun::Ended::kScriptFailed;
        break;
      case InputEnded::Why::kWindowClosed:
        run.ended = SetupDialogRun::Ended::kWindowClosed;
        break;
      case InputEnded::Why::kNoInput:
        run.ended = SetupDialogRun::Ended::kNoInput;
        break;
    }
    run.endedText = ended->what();
  }
  return run;
}

bool Host::hasFunction(int16_t channel) const { return state_->function(channel) != nullptr; }

void Host::noteReadingSources(int16_t channel, const std::string& zeroFrom, const std::string& hundredFrom) {
  ChannelFunction* f = state_->function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  f->zeroFrom = zeroFrom;
  f->hundredFrom = hundredFrom;
}

// The pointer leads into the channel's own entry; the next accepted setUpChannel resets what it
// points to.
const SetupReadings* Host::loadedReadings(int16_t channel) const {
  const ChannelFunction* f = state_->function(channel);
  return f && f->loadedReadings ? &*f->loadedReadings : nullptr;
}

const LocalDataType* Host::channelSettings(int16_t channel) const { return state_->settingsOf(channel); }

std::vector<float> Host::computedSamples(int16_t channel, int16_t block) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  return state_->compute(channel, block);
}

std::vector<float> Host::takeComputedSamples(int16_t channel, int16_t block, std::vector<float> zeros) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  // Passing false for keep makes the store give up its copy, and moving zeros lets runComputeBlock
  // write into the caller's memory when the length fits.
  return state_->compute(channel, block, false, std::move(zeros));
}

namespace {
void CheckOffer(const Store& store, int16_t channel, int16_t block, size_t count) {
  if (!store.validChannel(channel) || !store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the store has no such channel or block to offer samples of");
  // The count must match exactly because runComputeBlock takes the output's length, and the end it
  // gives the extension, from the source array.
  if (count != static_cast<size_t>(store.layout(block).length))
    throw HostError("block " + std::to_string(block) + " holds " + std::to_string(store.layout(block).length) +
                    " samples; " + std::to_string(count) + " were offered");
}
}  // namespace

void Host::offerRecordedSamples(int16_t channel, int16_t block, std::vector<float> values) {
  // Checked while values still holds the samples; after the move below its size would mean
  // nothing.
  CheckOffer(state_->store, channel, block, values.size());
  state_->store.offer(channel, block, std::move(values));
}

void Host::offerStoredSamples(int16_t channel, int16_t block, std::vector<float> samples) {
  CheckOffer(state_->store, channel, block, samples.size());
  state_->store.offerStored(channel, block, std::move(samples));
}

// Divide a value by this to get a stored sample. For an input range of -5 to 10 the full scale is
// 10, so the value 10 becomes kFullScale and -5 becomes half of it, negative.
double Host::storedUnitScale(int16_t channel, int16_t block) const {
  const Store& store = state_->store;
  if (!store.validChannel(channel) || !store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the store has no such channel or block");
  return store.unitScale(channel, block);
}

OutputScaling Host::outputScaling(int16_t channel) {
  // The state's method uses the looked-up function without a test, so the check has to be made
  // here.
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  return state_->outputScaling(channel);
}

// Works on a local sample record that never enters the store, so nothing computed earlier is
// replaced. Selector 12 is not asked, and the answer has as many values as were given, whatever
// the block's own length.
std::vector<double> Host::computedValuesOf(int16_t channel, int16_t block, std::vector<float> values) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  ChannelFunction* f = state_->function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  if (!state_->store.validBlock(block)) throw HostError("block " + std::to_string(block) + " does not exist");
  Store::Samples source;
  source.data = std::move(values);
  state_->store.toStoredValues(channel, block, &source.data);
  // Taken last, once the values are in place and converted; a pointer taken before the move would
  // not lead to them.
  source.master = source.data.data();
  return state_->outputValues(channel, state_->runComputeBlock(*f, channel, block, source));
}

UnitConversion Host::outputConversion(int16_t channel) {
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  return state_->outputConversion(channel);
}

std::vector<double> Host::computedValues(int16_t channel, int16_t block) {
  // The samples are computed before outputValues runs, so its unguarded lookup is reached only
  // after computedSamples has refused a missing bundle or function.
  return state_->outputValues(channel, computedSamples(channel, block));
}

void Host::deliverMessage(int16_t channel, uint16_t kind, uint16_t payloadFormat, int16_t value, const void* payload,
                          size_t payloadSize) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before sending messages");
  // The state's deliver returns silently for such a channel; the throw here lets the caller know
  // that nothing was sent.
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) +
                    " does not use the function; it has no instance to "
                    "deliver to");
  // The final true asks for the refresh, so each message sent this way also drops the channel's
  // computed samples.
  state_->deliver(channel, kind, payloadFormat, value, payload, static_cast<int32_t>(payloadSize), true);
}

const std::vector<std::string>& Host::errorMessages() const { return state_->errorLog; }
const std::vector<std::string>& Host::misbehaviourReports() const { return state_->misbehaviourLog; }
const std::vector<std::string>& Host::messageTrace() const { return state_->traceLog; }

// The log methods above hand out references to these same vectors, so a caller still holding one
// sees it become empty; copy the texts first if they are needed later.
void Host::clearLogs() {
  state_->errorLog.clear();
  state_->misbehaviourLog.clear();
  state_->traceLog.clear();
}

MemoryCounts Host::memoryCounts() const { return state_->memory.counts(); }
std::vector<MessageKindInfo> Host::messageKinds() const { return state_->messages.registrations(); }
const std::string& Host::functionName() const { return state_->functionName; }

}  // namespace vxhost
