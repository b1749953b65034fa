// The host: loading a bundle and running its life cycle, every call into the
// extension with the checks that follow it, and the channels that use the
// extension's function.
#include "core/host.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "ui/dialogs/dialog_host.h"
#include "core/host_state.h"
#include "toolbox/resources.h"

namespace vxhost {

namespace fs = std::filesystem;

// ---- The active host ----------------------------------------------------------

namespace {
HostState* gActiveHost = nullptr;

// Bundles loaded by live hosts, by the real path of their code: an
// extension has one static state, so one host at a time may drive it.
std::set<std::string>& LoadedBundles() {
  static std::set<std::string> loaded;
  return loaded;
}

int16_t NextExtensionId() {
  static int16_t next = 100;
  return next++;
}

std::string Hex32(int64_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}
}  // namespace

HostState* ActiveHost() { return gActiveHost; }

ActiveScope::ActiveScope(HostState* host)
    : previous_(gActiveHost), previousDialogs_(SetActiveDialogHost(host ? host->dialogHost.get() : nullptr)) {
  gActiveHost = host;
}
ActiveScope::~ActiveScope() {
  gActiveHost = previous_;
  SetActiveDialogHost(previousDialogs_);
}

// ---- Logs -----------------------------------------------------------------------

HostState::HostState(HostOptions o)
    : options(o), dialogHost(std::make_unique<DialogHost>(*this, options.hostResources)) {}

HostState::~HostState() { unload(); }

void HostState::diagnostic(const std::string& line) const {
  if (options.diagnostics) {
    std::fprintf(options.diagnostics, "%s\n", line.c_str());
    std::fflush(options.diagnostics);
  }
}

void HostState::report(const std::string& entry, const std::string& why) {
  const std::string line = "extension misbehaving: " + entry + ": " + why;
  misbehaviourLog.push_back(line);
  diagnostic(line);
}

void HostState::showError(const std::string& utf8) {
  // The extension's own texts may already start with its name.
  const std::string prefix = extensionName + ": ";
  const std::string line = utf8.compare(0, prefix.size(), prefix) == 0 ? utf8 : prefix + utf8;
  errorLog.push_back(line);
  diagnostic(line);
}

void HostState::trace(const std::string& line) {
  if (!options.traceMessages) return;
  traceLog.push_back("vxhost: " + line);
  diagnostic("vxhost: " + line);
}

// ---- Calls into the extension ---------------------------------------------------

void HostState::checkMainThread(const char* what) const {
  if (std::this_thread::get_id() == mainThread) return;
  // A host that calls its extension from two threads breaks the extension's
  // one promise it relies on; there is no safe way on.
  std::fprintf(stderr, "vxhost: %s ran on a thread other than the host's main thread; stopping\n", what);
  std::abort();
}

int32_t HostState::call(int16_t selector, void* params) {
  checkMainThread("Main1");
  if (!main1) throw HostError("vxhost: no bundle is loaded; load one before calling the extension");
  ActiveScope scope(this);
  const bool outer = callDepth == 0;
  const uint64_t serial = memory.nextSerial();
  const std::set<Handle> lockedBefore = outer ? memory.lockedHandles() : std::set<Handle>();
  const size_t reportsBefore = misbehaviourLog.size();
  int16_t resourcesBefore = 0;
  if (outer) {
    pendingFailure.clear();
    dialogHost->clearRun();
    // The extension's own file is current while it runs: its catch-all reads
    // its message without HostBeginResources.
    resourcesBefore = CurResFile();
    UseResFile(resourceFile);
  }
  ++callDepth;
  int32_t result = 0;
  try {
    result = main1(selector, params, &ServiceTable());
  } catch (const std::exception& e) {
    report("Main1", "selector " + std::to_string(selector) + " let an exception out: " + e.what());
  } catch (...) {
    report("Main1", "selector " + std::to_string(selector) + " let an exception out");
  }
  --callDepth;
  if (!outer) return result;

  const std::string after = " when selector " + std::to_string(selector) + " returned";
  std::set<Handle> kept;
  if (selector == kSelNewInstance && result) kept.insert(reinterpret_cast<Handle>(static_cast<intptr_t>(result)));
  for (const auto& [channel, f] : functions) {
    kept.insert(f.instance);
    if (memory.owns(f.instance) && memory.handleSize(f.instance) >= static_cast<int32_t>(sizeof(ChannelInstance))) {
      const auto* instance = reinterpret_cast<const ChannelInstance*>(*f.instance);
      kept.insert(instance->settingsHandle);
    }
  }
  for (const std::string& leak : memory.unreportedLeaks(serial, kept))
    report("memory", leak + " allocated during selector " + std::to_string(selector) + " was never disposed");
  for (Handle h : memory.lockedHandles()) {
    if (lockedBefore.count(h)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(h));
    report("HostLockHandle", std::string("handle ") + text + " was left locked" + after);
  }
  for (const std::string& lock : store.heldLocks())
    report("store", lock + " still locked" + after + "; a lock must be released in the call that took it");
  if (!savedResourceFiles.empty()) {
    report("HostBeginResources", std::to_string(savedResourceFiles.size()) +
                                     " without HostEndResources" + after + "; the host restored the resources");
    savedResourceFiles.clear();
  }
  if (busyDepth) {
    report("HostBeginBusy", "without HostEndBusy" + after);
    busyDepth = 0;
  }
  dialogHost->checkAfterCall(after);
  UseResFile(resourcesBefore);
  if (options.misbehaviour == MisbehaviourPolicy::kFatal && misbehaviourLog.size() > reportsBefore)
    throw MisbehaviourError(misbehaviourLog[reportsBefore]);
  return result;
}

// ---- Loading ----------------------------------------------------------------------

void HostState::load(const std::string& path) {
  if (main1) throw BundleError(path + ": this host has loaded " + bundlePath + " already; use another host");
  const fs::path folder = fs::path(path).lexically_normal();
  const fs::path named = folder.filename().empty() ? folder.parent_path() : folder;
  std::error_code ec;
  if (!fs::exists(named, ec)) throw BundleError(path + ": no such bundle; give the path of a NAME.bundle folder");
  if (!fs::is_directory(named, ec)) throw BundleError(path + " is not a bundle: it is a file, not a NAME.bundle folder");
  const std::string folderName = named.filename().string();
  const std::string suffix = ".bundle";
  if (folderName.size() <= suffix.size() || folderName.compare(folderName.size() - suffix.size(), suffix.size(), suffix))
    throw BundleError(path + " is not a bundle: its name must end in .bundle");
  const std::string name = folderName.substr(0, folderName.size() - suffix.size());
  const fs::path code = named / "Contents" / "Linux" / (name + ".so");
  const fs::path resources = named / "Contents" / "Resources" / (name + ".rsrc");
  if (!fs::is_regular_file(code, ec))
    throw BundleError(path + " is not a bundle: Contents/Linux/" + name + ".so is missing");
  if (!fs::is_regular_file(resources, ec))
    throw BundleError(path + " is not a bundle: Contents/Resources/" + name + ".rsrc is missing");
  const std::string realCode = fs::canonical(code, ec).string();
  if (LoadedBundles().count(realCode))
    throw BundleError(path + ": another host in this process has this bundle loaded; an extension has one "
                             "static state, so only one host may drive it at a time");

  // Each step undoes the ones before it when a later one fails.
  struct Unwind {
    HostState& host;
    bool armed = true;
    ~Unwind() {
      if (armed) host.unload();
    }
  } unwind{*this};

  library = dlopen(code.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    throw BundleError(path + ": the code Contents/Linux/" + name + ".so cannot be loaded: " + (why ? why : "?"));
  }
  LoadedBundles().insert(realCode);
  bundlePath = path;
  loadedCodePath = realCode;
  void* entry = dlsym(library, VX_MAIN_ENTRY_NAME);
  if (!entry)
    throw BundleError(path + ": the code Contents/Linux/" + name + ".so has no " VX_MAIN_ENTRY_NAME
                             " entry point; it is not an extension");
  const int16_t before = CurResFile();
  resourceFile = TBOpenResourceFile(resources.c_str());
  if (resourceFile < 1)
    throw BundleError(path + ": the resources cannot be read: " + TBResourceErrorText());
  UseResFile(before);
  main1 = reinterpret_cast<Main1Proc>(entry);
  extensionName = name;

  extensionId = NextExtensionId();
  SetExtensionIdParams id{extensionId};
  call(kSelSetExtensionId, &id);
  const int32_t version = call(kSelGetInterfaceVersion, nullptr);
  if (version != kInterfaceVersion)
    throw BundleError(path + ": the extension speaks interface version " + std::to_string(version) + " (" +
                      Hex32(version) + "); this host speaks " + std::to_string(kInterfaceVersion) + " (" +
                      Hex32(kInterfaceVersion) + ")");
  if (call(kSelIsAvailable, nullptr) == 0)
    throw BundleError(path + ": the extension says it is not available (selector 2 answered 0)");
  call(kSelHook3, nullptr);
  call(kSelRegisterMessages, nullptr);

  // The function's own name; the instance is not read for it.
  Str255 functionText{};
  GetFunctionNameParams nameParams{nullptr, functionText};
  call(kSelGetFunctionName, &nameParams);
  functionName = PStrToUtf8(functionText);
  if (functionName.empty()) functionName = extensionName;
  unwind.armed = false;
}

void HostState::unload() {
  if (main1) {
    for (auto& [channel, f] : functions) {
      if (memory.owns(f.instance)) {
        const auto* instance = reinterpret_cast<const ChannelInstance*>(*f.instance);
        if (instance->settingsHandle && memory.owns(instance->settingsHandle))
          memory.disposeHandle(instance->settingsHandle, "host");
        memory.disposeHandle(f.instance, "host");
      }
    }
  }
  functions.clear();
  dialogHost->releaseAll();
  if (resourceFile >= 1) CloseResFile(resourceFile);
  resourceFile = -1;
  if (library) {
    dlclose(library);
    LoadedBundles().erase(loadedCodePath);
  }
  library = nullptr;
  main1 = nullptr;
  messages.clear();
  memory.releaseAll();
  extensionId = 0;
  bundlePath.clear();
  extensionName.clear();
  functionName.clear();
  loadedCodePath.clear();
}

// ---- Channels with the function ---------------------------------------------------

ChannelFunction* HostState::function(int16_t channel) {
  auto it = functions.find(channel);
  return it == functions.end() ? nullptr : &it->second;
}

Handle HostState::ensureInstance(int16_t channel) {
  if (ChannelFunction* f = function(channel)) return f->instance;
  NewInstanceParams params{};
  params.channel = channel;
  const int32_t result = call(kSelNewInstance, &params);
  Handle instance = reinterpret_cast<Handle>(static_cast<intptr_t>(result));
  if (!instance)
    throw HostError("channel " + std::to_string(channel) + ": the extension could not make its instance (selector 6 "
                    "answered 0; see its message)");
  if (!memory.owns(instance) || memory.handleSize(instance) < static_cast<int32_t>(sizeof(ChannelInstance))) {
    report("selector 6", "the answer is not a handle of at least 8 bytes that the host gave");
    throw HostError("channel " + std::to_string(channel) + ": the extension answered selector 6 with an unusable handle");
  }
  ChannelFunction& f = functions[channel];
  f.instance = instance;
  f.rangeUpper = kFullScale;
  f.rangeLower = -kFullScale;
  GetOutputUnitsParams units{};
  units.instance = instance;
  call(kSelGetOutputUnits, &units);
  f.outputUnits = units.units;
  return instance;
}

void HostState::disposeChannel(int16_t channel) {
  ChannelFunction* f = function(channel);
  if (!f) return;
  if (memory.owns(f->instance)) {
    const auto* instance = reinterpret_cast<const ChannelInstance*>(*f->instance);
    if (instance->settingsHandle && memory.owns(instance->settingsHandle))
      memory.disposeHandle(instance->settingsHandle, "host");
    memory.disposeHandle(f->instance, "host");
  }
  store.dropComputed(channel);
  functions.erase(channel);
}

LocalDataType* HostState::settingsOf(int16_t channel) {
  ChannelFunction* f = function(channel);
  if (!f || !memory.owns(f->instance)) return nullptr;
  const auto* instance = reinterpret_cast<const ChannelInstance*>(*f->instance);
  Handle settings = instance->settingsHandle;
  if (!settings || !memory.owns(settings) || memory.handleSize(settings) < static_cast<int32_t>(sizeof(LocalDataType)))
    return nullptr;
  return reinterpret_cast<LocalDataType*>(*settings);
}

void HostState::deliver(int16_t channel, uint16_t kind, uint16_t format, int16_t value, const void* payload,
                        int32_t size, bool notify) {
  ChannelFunction* f = function(channel);
  if (!f) return;
  // The extension only reads the payload; it gets the host's own copy.
  std::vector<unsigned char> copy(static_cast<size_t>(std::max(0, size)));
  if (size > 0) std::memcpy(copy.data(), payload, copy.size());
  MessageRecord record{};
  record.payloadFormat = format;
  record.messageKind = kind;
  record.messageValue = value;
  record.payload = payload ? copy.data() : nullptr;

  if (options.traceMessages) {
    // Looked up, not asked for: a trace gives no kind an id.
    const std::optional<uint16_t> id = messages.idOf(static_cast<int16_t>(kind));
    std::string name = messages.nameOfKind(static_cast<int16_t>(kind));
    std::string line = "message " + (name.empty() ? std::string("(no name)") : "\"" + name + "\"") + " (kind " +
                       std::to_string(kind) + (id ? ", id " + std::to_string(*id) : std::string(", no id")) +
                       ") to channel " + std::to_string(channel);
    if (!payload) {
      line += ": value " + std::to_string(value);
    } else {
      line += ": format " + std::to_string(format) + ", " + std::to_string(size) + " bytes";
      const std::string description = messages.describe(static_cast<int16_t>(kind), copy.data(), size);
      if (!description.empty()) line += ": " + description;
    }
    trace(line);
  }

  HandleMessageParams params{f->instance, &record};
  call(kSelHandleMessage, &params);

  // What the host keeps for a setup file: well-formed messages of kinds the
  // extension registered. The conversion kind carries a block, never a value.
  f = function(channel);
  if (f && messages.kindRegistered(static_cast<int16_t>(kind))) {
    if (!payload && kind != kChangeConversionMessage) {
      f->lastValues[static_cast<int16_t>(kind)] = value;
    } else if (kind == kChangeConversionMessage && format == kPayloadMessageBlock &&
               size == static_cast<int32_t>(sizeof(VXSetUnitConvertPtr3)) && value == size) {
      VXSetUnitConvertPtr3 block;
      std::memcpy(&block, copy.data(), sizeof block);
      f->lastConversion = ToDiskRecord(block);
      f->hasConversion = true;
    } else if (kind == kChangeConversionMessage && format == kPayloadDiskRecord &&
               size == static_cast<int32_t>(sizeof(VXDiskSetUnitConvertRec)) && value == size) {
      std::memcpy(&f->lastConversion, copy.data(), sizeof f->lastConversion);
      f->hasConversion = true;
    }
  }
  if (notify) settingsChanged(channel);
}

void HostState::settingsChanged(int16_t channel) {
  ChannelFunction* f = function(channel);
  if (!f) return;
  store.dropComputed(channel);
  HandleNotificationParams params{};
  params.instance = f->instance;
  params.code = kNotifyRefreshCoefficients;
  call(kSelHandleNotification, &params);
}

std::vector<float> HostState::compute(int16_t channel, int16_t block) {
  ChannelFunction* f = function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  if (!store.validBlock(block))
    throw HostError("block " + std::to_string(block) + " does not exist; the store holds blocks 1 to " +
                    std::to_string(store.lastBlock()));
  if (Store::Samples* done = store.find(SampleFamily::kComputed, channel, block)) return done->data;

  // Marked while its selectors run, so that a computation asking for its own
  // computed samples is refused instead of starting itself again.
  struct Computing {
    std::set<std::pair<int16_t, int16_t>>& set;
    std::pair<int16_t, int16_t> key;
    Computing(std::set<std::pair<int16_t, int16_t>>& s, int16_t channel, int16_t block)
        : set(s), key(channel, block) {
      set.insert(key);
    }
    ~Computing() { set.erase(key); }
  } marked(computing, channel, block);

  IsSourceValidParams question{};
  question.instance = f->instance;
  question.block = block;
  if (call(kSelIsSourceValid, &question) == 0)
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the extension cannot compute the block (selector 12 answered no: the channel has no "
                    "settings yet, or its source has no data there)");

  Store::Samples& source = store.recorded(channel, block);
  std::vector<float> out = runComputeBlock(*f, channel, block, source);
  // Offered samples have served their purpose; the store may drop them now.
  source.offered = false;
  return store.putComputed(channel, block, std::move(out)).data;
}

std::vector<float> HostState::runComputeBlock(ChannelFunction& f, int16_t channel, int16_t block,
                                              Store::Samples& source) {
  struct HostLock {
    Store::Samples& s;
    explicit HostLock(Store::Samples& x) : s(x) { ++s.hostLocks; }
    ~HostLock() { --s.hostLocks; }
  } hold(source);
  std::vector<float> out(source.data.size(), 0.0f);
  float* destination = out.data();
  ComputeBlockParams params{};
  params.instance = f.instance;
  params.source = &source.master;
  params.destination = &destination;
  params.channel = channel;
  params.block = block;
  params.first = 0;
  params.end = static_cast<SInt16>(out.size());
  // An outermost call starts with no failure; a nested one may follow one.
  const bool outer = callDepth == 0;
  const std::string failureBefore = pendingFailure;
  call(kSelComputeBlock, &params);
  if (outer ? !pendingFailure.empty() : pendingFailure != failureBefore)
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    " could not be computed: " + pendingFailure);
  return out;
}

void ToOutputValues(const float* samples, size_t n, const OutputScaling& scaling, double* out) {
  const double unitScale = scaling.unitScale;
  if (scaling.on) {
    for (size_t i = 0; i < n; ++i) out[i] = scaling.offset + scaling.scale * (static_cast<double>(samples[i]) * unitScale);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(samples[i]) * unitScale;
  }
}

UnitConversion HostState::outputConversion(int16_t channel) {
  UnitConversion conversion{};
  GetOutputConversionParams params{};
  params.instance = function(channel)->instance;
  params.request = 1;
  params.conversion = &conversion;
  call(kSelGetOutputConversion, &params);
  return conversion;
}

OutputScaling HostState::outputScaling(int16_t channel) {
  const UnitConversion conversion = outputConversion(channel);
  OutputScaling scaling;
  scaling.unitScale = function(channel)->outputUnits.unitScale;
  scaling.on = conversion.UCvtOn != 0;
  scaling.offset = conversion.UOffset;
  scaling.scale = conversion.UScale;
  return scaling;
}

std::vector<double> HostState::outputValues(int16_t channel, const std::vector<float>& samples) {
  std::vector<double> values(samples.size());
  ToOutputValues(samples.data(), samples.size(), outputScaling(channel), values.data());
  return values;
}

// ---- Host ---------------------------------------------------------------------------

Host::Host(HostOptions options) : state_(std::make_unique<HostState>(options)) {}
Host::~Host() = default;
DialogHost& Host::dialogs() { return state_->dialogs(); }

std::string DefaultHostResources() {
  const std::string root = ProgramRoot();
  if (root.empty()) return VX_HOST_RESOURCES;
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
  if (std::filesystem::is_directory(built, error)) return built.string();
  if (std::filesystem::is_directory(installed, error)) return installed.string();
  return built.string();
}

void Host::loadBundle(const std::string& path) { state_->load(path); }
bool Host::loaded() const { return state_->main1 != nullptr; }
const std::string& Host::bundlePath() const { return state_->bundlePath; }
int16_t Host::extensionId() const { return state_->extensionId; }
const std::string& Host::extensionName() const { return state_->extensionName; }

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
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    " is not in the store");
  return state_->store.sourceUnits(channel, block);
}

std::string Host::readingText(int16_t channel, double mean, size_t limit) const {
  sourceUnits(channel, 1);  // refuses a channel the store does not have
  return FormatReadingText(mean, limit);
}

std::vector<float> Host::recordedSamples(int16_t channel, int16_t block) {
  if (!state_->store.validChannel(channel) || !state_->store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    " is not in the store");
  return state_->store.recorded(channel, block).data;
}

void Host::dropSamples() { state_->store.dropUnlocked(); }
int Host::residentBlockCount() const { return state_->store.residentCount(); }

namespace {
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

void Host::setAltSelection(int32_t startTick, int32_t endTick, int16_t channel) {
  state_->altSelection = MakeSelection(startTick, endTick, channel);
  state_->primaryInEffect = false;
}

void Host::clearSelections() {
  state_->primarySelection = SelectionRecord{};
  state_->altSelection = SelectionRecord{};
  state_->primaryInEffect = true;
}

namespace {
constexpr size_t kReadingLimit = 10;  // a 12-byte reference entry as the extension writes it

void SetEntry(unsigned char* entry, const std::string& text) {
  std::memset(entry, 0, 12);
  Utf8ToPStr(text, entry, kReadingLimit + 1);
}
}  // namespace

int16_t Host::setUpChannel(int16_t channel, const ChannelSetup& setup) {
  HostState& s = *state_;
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before setting a channel up");
  if (!s.store.validChannel(channel))
    throw HostError("channel " + std::to_string(channel) + " does not exist; the store has channels 1 to " +
                    std::to_string(s.store.channelCount()));
  for (const auto* reading : {&setup.zeroReading, &setup.fullReading}) {
    unsigned char probe[256];
    Utf8ToPStr(*reading, probe, sizeof probe);
    if (probe[0] > kReadingLimit)
      throw HostError("channel " + std::to_string(channel) + ": the reading \"" + *reading + "\" is longer than " +
                      std::to_string(kReadingLimit) + " characters, the most a reference entry holds");
  }

  // The dialog's working copy: the channel's conversion, or a new record's.
  UnitConversion conversion{};
  if (const LocalDataType* settings = s.settingsOf(channel)) {
    conversion = settings->conversion;
  } else {
    Utf8ToPStr("\xC2\xA0%T", conversion.UnitName, sizeof conversion.UnitName);  // no-break space, %T
    SetEntry(conversion.TextEntry[1], "0%T");
    SetEntry(conversion.TextEntry[3], "100%T");
  }
  SetEntry(conversion.TextEntry[0], setup.zeroReading);
  SetEntry(conversion.TextEntry[2], setup.fullReading);
  conversion.UDecPlaces = setup.decimals;

  const int16_t code = EvaluateConversion(conversion, s.store.sourceUnits(channel, 1), &s.store);
  if (code != kConversionAccepted) return code;

  // The dialog's two broadcasts, each delivered and followed by notification 100.
  s.ensureInstance(channel);
  if (ChannelFunction* f = s.function(channel)) {
    f->zeroFrom.clear();
    f->hundredFrom.clear();
    f->loadedReadings.reset();
  }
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
  RunSetupDialogParams params{s.ensureInstance(channel), channel};
  struct InSetup {
    DialogHost& d;
    InSetup(DialogHost& host, int16_t channel) : d(host) { d.channelInSetup = channel; }
    ~InSetup() { d.channelInSetup = 0; }
  } inSetup(dialogs, channel);
  SetupDialogRun run;
  run.result = s.call(kSelRunSetupDialog, &params);
  run.dialogShown = dialogs.dialogShown();
  run.lastItemHit = dialogs.lastItemHit;
  if (const auto& ended = dialogs.endOfInput()) {
    switch (ended->why) {
      case InputEnded::Why::kScriptEnded: run.ended = SetupDialogRun::Ended::kScriptEnded; break;
      case InputEnded::Why::kScriptFailed: run.ended = SetupDialogRun::Ended::kScriptFailed; break;
      case InputEnded::Why::kWindowClosed: run.ended = SetupDialogRun::Ended::kWindowClosed; break;
      case InputEnded::Why::kNoInput: run.ended = SetupDialogRun::Ended::kNoInput; break;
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

const SetupReadings* Host::loadedReadings(int16_t channel) const {
  const ChannelFunction* f = state_->function(channel);
  return f && f->loadedReadings ? &*f->loadedReadings : nullptr;
}

const LocalDataType* Host::channelSettings(int16_t channel) const { return state_->settingsOf(channel); }

std::vector<float> Host::computedSamples(int16_t channel, int16_t block) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  return state_->compute(channel, block);
}

namespace {
void CheckOffer(const Store& store, int16_t channel, int16_t block, size_t count) {
  if (!store.validChannel(channel) || !store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the store has no such channel or block to offer samples of");
  if (count != static_cast<size_t>(store.layout(block).length))
    throw HostError("block " + std::to_string(block) + " holds " + std::to_string(store.layout(block).length) +
                    " samples; " + std::to_string(count) + " were offered");
}
}  // namespace

void Host::offerRecordedSamples(int16_t channel, int16_t block, std::vector<float> values) {
  CheckOffer(state_->store, channel, block, values.size());
  state_->store.offer(channel, block, std::move(values));
}

void Host::offerStoredSamples(int16_t channel, int16_t block, std::vector<float> samples) {
  CheckOffer(state_->store, channel, block, samples.size());
  state_->store.offerStored(channel, block, std::move(samples));
}

double Host::storedUnitScale(int16_t channel, int16_t block) const {
  const Store& store = state_->store;
  if (!store.validChannel(channel) || !store.validBlock(block))
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the store has no such channel or block");
  return store.unitScale(channel, block);
}

OutputScaling Host::outputScaling(int16_t channel) {
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  return state_->outputScaling(channel);
}

std::vector<double> Host::computedValuesOf(int16_t channel, int16_t block, std::vector<float> values) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before computing");
  ChannelFunction* f = state_->function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  if (!state_->store.validBlock(block)) throw HostError("block " + std::to_string(block) + " does not exist");
  Store::Samples source;
  source.data = std::move(values);
  state_->store.toStoredValues(channel, block, &source.data);
  source.master = source.data.data();
  return state_->outputValues(channel, state_->runComputeBlock(*f, channel, block, source));
}

UnitConversion Host::outputConversion(int16_t channel) {
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  return state_->outputConversion(channel);
}

std::vector<double> Host::computedValues(int16_t channel, int16_t block) {
  return state_->outputValues(channel, computedSamples(channel, block));
}

void Host::deliverMessage(int16_t channel, uint16_t kind, uint16_t payloadFormat, int16_t value,
                          const void* payload, size_t payloadSize) {
  if (!loaded()) throw HostError("vxhost: no bundle is loaded; load one before sending messages");
  if (!state_->function(channel))
    throw HostError("channel " + std::to_string(channel) + " does not use the function; it has no instance to "
                    "deliver to");
  state_->deliver(channel, kind, payloadFormat, value, payload, static_cast<int32_t>(payloadSize), true);
}

const std::vector<std::string>& Host::errorMessages() const { return state_->errorLog; }
const std::vector<std::string>& Host::misbehaviourReports() const { return state_->misbehaviourLog; }
const std::vector<std::string>& Host::messageTrace() const { return state_->traceLog; }

void Host::clearLogs() {
  state_->errorLog.clear();
  state_->misbehaviourLog.clear();
  state_->traceLog.clear();
}

MemoryCounts Host::memoryCounts() const { return state_->memory.counts(); }
std::vector<MessageKindInfo> Host::messageKinds() const { return state_->messages.registrations(); }
const std::string& Host::functionName() const { return state_->functionName; }

}  // namespace vxhost
