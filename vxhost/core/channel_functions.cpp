// The channels that use the extension's function: their instances and
// settings, the messages delivered to them, and their blocks computed
// through selector 8.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "core/host_state.h"

namespace vxhost {

// ---- Channels with the function ---------------------------------------------------

ChannelFunction* HostState::function(int16_t channel) {
  // A plain lookup that answers nullptr for a channel without the function; find rather than
  // operator[] is used so that asking never creates an entry.
  auto it = functions.find(channel);
  return it == functions.end() ? nullptr : &it->second;
}

// Answers the channel's existing instance, or makes one through selector 6 and enters the channel
// in functions. Calling it again for the same channel asks the extension nothing.
Handle HostState::ensureInstance(int16_t channel) {
  if (ChannelFunction* f = function(channel)) return f->instance;
  NewInstanceParams params{};
  params.channel = channel;
  const int32_t result = call(kSelNewInstance, &params);
  Handle instance = reinterpret_cast<Handle>(static_cast<intptr_t>(result));
  if (!instance)
    throw HostError("channel " + std::to_string(channel) +
                    ": the extension could not make its instance (selector 6 "
                    "answered 0; see its message)");
  // The answer must be one of the host's own handles and large enough for a ChannelInstance,
  // because settingsOf and disposeChannel later read the block through that type.
  if (!memory.owns(instance) || memory.handleSize(instance) < static_cast<int32_t>(sizeof(ChannelInstance))) {
    report("selector 6", "the answer is not a handle of at least 8 bytes that the host gave");
    throw HostError("channel " + std::to_string(channel) +
                    ": the extension answered selector 6 with an unusable handle");
  }
  // The entry is made only after the checks, so a failed selector 6 leaves the channel without the
  // function.
  ChannelFunction& f = functions[channel];
  f.instance = instance;
  // The full stored range is only a starting value: displayRange answers nothing until rangeSet is
  // true, which is not touched here.
  f.rangeUpper = kFullScale;
  f.rangeLower = -kFullScale;
  // The output units are asked for once and kept; outputScaling takes its unitScale from this
  // copy.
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
    // The settings handle is stored inside the instance's block, so it has to be read and disposed
    // before the instance goes.
    const auto* instance = reinterpret_cast<const ChannelInstance*>(*f->instance);
    if (instance->settingsHandle && memory.owns(instance->settingsHandle))
      memory.disposeHandle(instance->settingsHandle, "host");
    memory.disposeHandle(f->instance, "host");
  }
  store.dropComputed(channel);
  functions.erase(channel);
}

// The answer points into the settings handle's own block and is not a copy. It is nullptr when the
// channel has no function, has no settings yet, or its block is too small for a whole record.
LocalDataType* HostState::settingsOf(int16_t channel) {
  ChannelFunction* f = function(channel);
  if (!f || !memory.owns(f->instance)) return nullptr;
  const auto* instance = reinterpret_cast<const ChannelInstance*>(*f->instance);
  Handle settings = instance->settingsHandle;
  if (!settings || !memory.owns(settings) || memory.handleSize(settings) < static_cast<int32_t>(sizeof(LocalDataType)))
    return nullptr;
  return reinterpret_cast<LocalDataType*>(*settings);
}

// Passes one message to the channel's instance through selector 10, then keeps what a setup file
// will need, then refreshes the channel when notify is set. A channel without the function is
// passed over silently.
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
  // The channel is looked up afresh after the call because the extension has run in between; a
  // channel that lost its function meanwhile has nothing to keep.
  if (f && messages.kindRegistered(static_cast<int16_t>(kind))) {
    if (!payload && kind != kChangeConversionMessage) {
      // One value is kept for each kind, so a later message of the same kind replaces the earlier
      // one.
      f->lastValues[static_cast<int16_t>(kind)] = value;
    } else if (kind == kChangeConversionMessage && format == kPayloadMessageBlock &&
               size == static_cast<int32_t>(sizeof(VXSetUnitConvertPtr3)) && value == size) {
      // The block in memory form is turned into a disk record, so lastConversion has a single form
      // whichever way the calibration arrived.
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
  // Comes last, so the refresh runs after the extension has taken the message. With notify false,
  // computed samples made under the old settings stay in the store until settingsChanged is
  // called.
  if (notify) settingsChanged(channel);
}

// Drops the channel's computed samples, then has the extension refresh its coefficients. Both are
// needed: without the drop, compute would go on answering samples made with the old settings.
void HostState::settingsChanged(int16_t channel) {
  ChannelFunction* f = function(channel);
  if (!f) return;
  store.dropComputed(channel);
  HandleNotificationParams params{};
  params.instance = f->instance;
  params.code = kNotifyRefreshCoefficients;
  call(kSelHandleNotification, &params);
}

// Answers the block's computed samples, from the store when it has them and otherwise through
// selectors 12 and 8. With keep the store holds on to the result; without it the samples are
// handed over and no copy stays behind.
std::vector<float> HostState::compute(int16_t channel, int16_t block, bool keep, std::vector<float> zeros) {
  ChannelFunction* f = function(channel);
  if (!f) throw HostError("channel " + std::to_string(channel) + " does not use the function; set it up first");
  if (!store.validBlock(block))
    throw HostError("block " + std::to_string(block) + " does not exist; the store holds blocks 1 to " +
                    std::to_string(store.lastBlock()));
  if (!keep) {
    std::vector<float> done;
    if (store.takeComputed(channel, block, &done)) return done;
  } else if (Store::Samples* done = store.find(SampleFamily::kComputed, channel, block)) {
    return done->data;
  }

  // Marked while its selectors run, so that a computation asking for its own
  // computed samples is refused instead of starting itself again.
  struct Computing {
    std::set<std::pair<int16_t, int16_t>>& set;
    std::pair<int16_t, int16_t> key;
    Computing(std::set<std::pair<int16_t, int16_t>>& s, int16_t channel, int16_t block) : set(s), key(channel, block) {
      set.insert(key);
    }
    // Runs on every way out, including the throws below, so a block that failed can be asked for
    // again.
    ~Computing() { set.erase(key); }
  } marked(computing, channel, block);

  IsSourceValidParams question{};
  question.instance = f->instance;
  question.block = block;
  // Asked before the source is fetched, so a refused block ends here without a read by this
  // method.
  if (call(kSelIsSourceValid, &question) == 0)
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    ": the extension cannot compute the block (selector 12 answered no: the channel has no "
                    "settings yet, or its source has no data there)");

  Store::Samples& source = store.recorded(channel, block);
  std::vector<float> out = runComputeBlock(*f, channel, block, source, std::move(zeros));
  // Offered samples have served their purpose; the store may drop them now.
  source.offered = false;
  // Without keep the caller gets the array itself; with keep it gets a copy of what the store now
  // holds.
  if (!keep) return out;
  return store.putComputed(channel, block, std::move(out)).data;
}

// Runs selector 8 over a whole source array and answers an output of the same length. It does not
// look the samples up or store them, so it serves both compute and Host::computedValuesOf, whose
// samples are not the store's.
std::vector<float> HostState::runComputeBlock(ChannelFunction& f, int16_t channel, int16_t block,
                                              Store::Samples& source, std::vector<float> zeros) {
  struct HostLock {
    Store::Samples& s;
    // A count rather than a flag: when holds on the same samples overlap, each undoes only its
    // own.
    explicit HostLock(Store::Samples& x) : s(x) { ++s.hostLocks; }
    ~HostLock() { --s.hostLocks; }
  } hold(source);
  // The caller's array is used only when its length matches exactly, and it must already be all 0.
  // An empty or wrongly sized one is replaced by a fresh array, which the vector clears itself.
  std::vector<float> out =
      zeros.size() == source.data.size() ? std::move(zeros) : std::vector<float>(source.data.size());
  // The extension receives the address of a pointer to the samples, as with source.master, so this
  // local has to live until the call returns.
  float* destination = out.data();
  ComputeBlockParams params{};
  params.instance = f.instance;
  params.source = &source.master;
  params.destination = &destination;
  params.channel = channel;
  params.block = block;
  params.first = 0;
  // The end is one past the last sample: 1000 samples give first 0 and end 1000. The field is a
  // signed 16-bit number, so a source may hold at most 32767 samples.
  params.end = static_cast<SInt16>(out.size());
  // An outermost call starts with no failure; a nested one may follow one.
  const bool outer = callDepth == 0;
  const std::string failureBefore = pendingFailure;
  call(kSelComputeBlock, &params);
  // In a nested call, a failure text that was already there belongs to earlier work and is not
  // blamed on this block; only a changed text counts. An outermost call fails on any text at all.
  if (outer ? !pendingFailure.empty() : pendingFailure != failureBefore)
    throw HostError("channel " + std::to_string(channel) + ", block " + std::to_string(block) +
                    " could not be computed: " + pendingFailure);
  return out;
}

// Widens each sample to double before scaling. With unitScale 0.001, offset 2 and scale -1, a
// sample of 500 becomes 0.5 and then 1.5. HostState::displayRange and setDisplayRange use the same
// line and its inverse, so the three must change together.
void ToOutputValues(const float* samples, size_t n, const OutputScaling& scaling, double* out) {
  const double unitScale = scaling.unitScale;
  if (scaling.on) {
    for (size_t i = 0; i < n; ++i)
      out[i] = scaling.offset + scaling.scale * (static_cast<double>(samples[i]) * unitScale);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(samples[i]) * unitScale;
  }
}

// The channel must have the function, since the lookup is used without a test. The record starts
// zeroed, so if the extension fills in nothing, the conversion reads as off.
UnitConversion HostState::outputConversion(int16_t channel) {
  UnitConversion conversion{};
  GetOutputConversionParams params{};
  params.instance = function(channel)->instance;
  params.request = 1;
  params.conversion = &conversion;
  call(kSelGetOutputConversion, &params);
  return conversion;
}

// Joins the unitScale kept since the instance was made with the conversion line as the extension
// gives it now.
OutputScaling HostState::outputScaling(int16_t channel) {
  const UnitConversion conversion = outputConversion(channel);
  OutputScaling scaling;
  scaling.unitScale = function(channel)->outputUnits.unitScale;
  scaling.on = conversion.UCvtOn != 0;
  scaling.offset = conversion.UOffset;
  scaling.scale = conversion.UScale;
  return scaling;
}

// The scaling is asked for once for the whole array, not for each sample.
std::vector<double> HostState::outputValues(int16_t channel, const std::vector<float>& samples) {
  std::vector<double> values(samples.size());
  ToOutputValues(samples.data(), samples.size(), outputScaling(channel), values.data());
  return values;
}

}  // namespace vxhost
