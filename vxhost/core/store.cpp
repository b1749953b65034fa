// The store of recorded data: the layout of an attached recording, and the
// samples of those blocks that someone needs, loaded on demand and dropped
// again when they are neither locked nor among the most recently used.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/host_state.h"

namespace vxhost {

// Only the address of the static char matters; it is never read or written. A function-local
// static keeps that address unique and unchanged while the program runs.
VXStoreRef StoreToken() {
  static char token;
  return reinterpret_cast<VXStoreRef>(&token);
}

namespace {
std::string Where(const Recording& r) { return r.path().empty() ? std::string("(recording)") : r.path(); }
}  // namespace

// Every check that throws HostError runs before the first member is changed: the new layout is
// built in local variables and moved in only at the end, so a refused recording leaves the old one
// in place.
void Store::attach(std::unique_ptr<Recording> recording) {
  if (!recording) throw HostError("vxhost: no recording to attach");
  const std::string where = Where(*recording);
  const auto& signals = recording->signals();
  const auto& blocks = recording->blocks();
  if (signals.empty()) throw HostError(where + ": the recording has no signals; there is nothing to keep");
  if (signals.size() > static_cast<size_t>(kMaxChannels))
    throw HostError(where + ": the recording has " + std::to_string(signals.size()) +
                    " signals; this host keeps at most " + std::to_string(kMaxChannels) +
                    " channels. Write a copy with fewer signals.");
  // Blocks are numbered with 16 bits and samples placed with 32-bit ticks,
  // one tick per sample, the blocks one after the other. At most 32767
  // blocks of at most 32767 samples keep ticks below 2^30, so the tick limit
  // is only ever passed beside the block limit; the message names both, and
  // the recording is refused whole, before anything is read or computed.
  if (blocks.size() > 32767) {
    // No block length has been checked yet at this point, so negative ones count as 0, and the sum
    // is 64-bit because it may pass the very limit it is compared with. For example, 70000 blocks
    // of 32767 samples make 2293690000, above 2147483647, so the message mentions ticks as well.
    int64_t samples = 0;
    for (const BlockInfo& info : blocks) samples += std::max<int32_t>(info.length, 0);
    const bool ticksWrap = samples > INT32_MAX;
    throw HostError(where + ": the recording has " + std::to_string(blocks.size()) +
                    " blocks; block numbers are 16-bit, at most 32767" +
                    (ticksWrap ? ", and its " + std::to_string(samples) +
                                     " samples per channel are more than 32-bit ticks count (one per sample, at most "
                                     "2147483647 = 2^31 - 1; beyond that a tick wraps to a negative position)"
                               : std::string()) +
                    ". The host refuses it whole and computes none of it: write a shorter copy" +
                    (ticksWrap ? "" : ", or one with fewer, longer blocks"));
  }

  std::vector<ChannelLayout> channels;
  for (const auto& s : signals) channels.push_back({s.title, s.unit, s.sampleRate, GridOf(s)});
  std::vector<BlockRecord> records;
  // Each block starts at the tick where the one before it ended: lengths 100, 50 and 200 give
  // start ticks 0, 100 and 150.
  int64_t tick = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    records.push_back(blockRecord(*recording, b, tick));
    tick += blocks[b].length;
  }
  // A locked entry's buffer may still be in use through its handle, and clearing the map would
  // free it. Entries that are merely offered do not stop the exchange; they are dropped with the
  // rest.
  for (const auto& [key, samples] : loaded_)
    if (samples->locks || samples->hostLocks)
      throw HostError(where + ": the store cannot take a new recording while samples of the old one are locked");

  // Loaded samples are keyed by channel and block number alone, so any left over would pass for
  // data of the new recording.
  loaded_.clear();
  channels_ = std::move(channels);
  blocks_ = std::move(records);
  recording_ = std::move(recording);
}

// Turns 0-based index b into the 1-based block number used everywhere else. The narrowing to 16
// bits relies on attach() and grow() having refused more than 32767 blocks beforehand.
Store::BlockRecord Store::blockRecord(const Recording& recording, size_t b, int64_t tick) {
  const std::string where = Where(recording);
  const auto& signals = recording.signals();
  const BlockInfo& info = recording.blocks()[b];
  const std::string block = "block " + std::to_string(b + 1);
  if (info.length < 1 || info.length > kMaxBlockLength)
    throw HostError(where + ": " + block + " holds " + std::to_string(info.length) + " samples; a block holds 1 to " +
                    std::to_string(kMaxBlockLength));
  // The ranges are indexed by signal below, and later by channel - 1, so both lists must have
  // exactly one entry per signal.
  if (info.rangeLow.size() != signals.size() || info.rangeHigh.size() != signals.size())
    throw HostError(where + ": " + block + " gives input ranges for " + std::to_string(info.rangeLow.size()) +
                    " signals, the recording has " + std::to_string(signals.size()));
  BlockRecord record;
  record.layout.block = static_cast<int16_t>(b + 1);
  record.layout.group = static_cast<int16_t>(info.group);
  record.layout.length = info.length;
  record.layout.startTick = static_cast<int32_t>(tick);
  record.layout.startSeconds = info.startSeconds;
  record.layout.sampleRate = signals.front().sampleRate;
  for (size_t s = 0; s < signals.size(); ++s) {
    const double low = info.rangeLow[s], high = info.rangeHigh[s];
    // The larger magnitude of the two ends counts, so -5 .. 10 and -10 .. 5 both have full scale
    // 10. A full scale of 0 would give a unit scale of 0, by which toStoredValues() divides.
    const double fullScale = std::max(std::fabs(low), std::fabs(high));
    if (!std::isfinite(fullScale) || fullScale <= 0)
      throw HostError(where + ": " + block + ", signal " + std::to_string(s + 1) + " (" + signals[s].title +
                      "): the input range " + std::to_string(low) + " .. " + std::to_string(high) +
                      " has no full scale; the range must be finite and not all zero");
    record.unitScale.push_back(UnitScaleOfRange(low, high));
    record.rangeLow.push_back(low);
    record.rangeHigh.push_back(high);
  }
  return record;
}

// Only appends: blocks already known keep their numbers, ticks and loaded samples. With no new
// blocks it changes nothing.
void Store::grow() {
  if (!recording_) throw HostError("vxhost: no recording is attached to grow");
  const auto& blocks = recording_->blocks();
  // The same limit as a whole recording's: 16-bit block numbers.
  if (blocks.size() > 32767)
    throw HostError(Where(*recording_) +
                    ": the recording has reached 32767 blocks, the most block numbers "
                    "(16-bit) count; the host cannot take more of it");
  // New records are collected apart, so that a bad block among them throws before blocks_ has
  // taken any of the others.
  std::vector<BlockRecord> added;
  int64_t tick = totalTicks();
  for (size_t b = blocks_.size(); b < blocks.size(); ++b) {
    added.push_back(blockRecord(*recording_, b, tick));
    tick += blocks[b].length;
  }
  for (BlockRecord& r : added) blocks_.push_back(std::move(r));
}

// Blocks lie end to end from tick 0, so the end of the last one is the total and no summing is
// needed.
int32_t Store::totalTicks() const {
  return blocks_.empty() ? 0 : blocks_.back().layout.startTick + blocks_.back().layout.length;
}

// Finds the first block that starts after the tick and answers the one before it. With start ticks
// 0, 100 and 150, tick 120 gives block 2, and so does tick 100, since a start tick belongs to its
// own block. The answer 0 for an empty store is not a valid block number.
int16_t Store::tickToBlock(int32_t tick) const {
  if (blocks_.empty()) return 0;
  // Ticks before the first block belong to it, ticks after the end to the
  // last: an end tick, which is not included, names the block it ends in.
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), tick,
                             [](int32_t t, const BlockRecord& b) { return t < b.layout.startTick; });
  if (it == blocks_.begin()) return 1;
  return (it - 1)->layout.block;
}

// An invalid channel or block gets the default units, which carry no origin mark. Otherwise the
// mark holds the block after -1 has been resolved, so EvaluateConversion() can pass it straight to
// storedSampleOfReading().
ChannelUnits Store::sourceUnits(int16_t channel, int16_t block) const {
  if (!validChannel(channel)) return DefaultUnits();
  if (block == -1) block = lastBlock();
  if (!validBlock(block)) return DefaultUnits();
  const BlockRecord& b = blocks_[block - 1];
  const ChannelLayout& c = channels_[channel - 1];
  ChannelUnits units = PhysicalUnits(c.unit, b.rangeLow[channel - 1], b.rangeHigh[channel - 1], c.grid);
  MarkUnitsOrigin(&units, channel, block);
  return units;
}

// The value goes through toStoredValues() like any block read from the recording, so it is rounded
// the same way. EvaluateConversion() tests for exact equality with this sample, and a differently
// rounded one would spoil that. On false, *stored is left untouched.
bool Store::storedSampleOfReading(int16_t channel, int16_t block, double reading, float* stored) const {
  if (!recording_ || !validChannel(channel) || !validBlock(block)) return false;
  float value = 0;
  if (!recording_->sampleValueOfReading(static_cast<size_t>(channel - 1), reading, &value)) return false;
  std::vector<float> one{value};
  toStoredValues(channel, block, &one);
  *stored = one[0];
  return true;
}

// Replacing an entry reuses its Samples object, so the handle address, lock counts and offered
// flag stay while the sample buffer changes; master must therefore be set again after the move.
Store::Samples& Store::insert(const Key& key, std::vector<float> data) {
  auto& slot = loaded_[key];
  if (!slot) slot = std::make_unique<Samples>();
  slot->data = std::move(data);
  slot->master = slot->data.data();
  slot->lastUse = ++useClock_;
  // Refers to the heap object, not the map slot. The entry has just received the newest lastUse,
  // which enforceLimit() never drops, so the reference is still valid on return.
  Samples& samples = *slot;
  enforceLimit();
  return samples;
}

// Channel and block must be valid; they index the layout unchecked. The returned entry is not
// held: a later insert may drop it unless the caller locks it first.
Store::Samples& Store::recorded(int16_t channel, int16_t block) {
  const Key key{static_cast<int32_t>(SampleFamily::kRecorded), channel, block};
  auto it = loaded_.find(key);
  if (it != loaded_.end()) {
    it->second->lastUse = ++useClock_;
    return *it->second;
  }
  const BlockRecord& b = blocks_[block - 1];
  std::vector<float> data(static_cast<size_t>(b.layout.length));
  // Other standard exceptions from the reader are turned into HostError, so callers need handle
  // one type. The entry is inserted only after a complete read, so a failure leaves nothing half
  // filled in the map.
  try {
    recording_->readBlock(static_cast<size_t>(block - 1), static_cast<size_t>(channel - 1), data.data());
  } catch (const HostError&) {
    throw;
  } catch (const std::exception& e) {
    throw HostError(e.what());
  }
  toStoredValues(channel, block, &data);
  return insert(key, std::move(data));
}

// Makes the end of the range with the larger magnitude map to kFullScale: in -5 .. 10, the value
// 10 is stored as kFullScale and -5 as minus half of it.
double UnitScaleOfRange(double low, double high) { return std::max(std::fabs(low), std::fabs(high)) / kFullScale; }

void ToStoredSamples(float* values, size_t n, double unitScale) { ToStoredSamples(values, n, unitScale, values); }

void ToStoredSamples(const float* values, size_t n, double unitScale, float* stored) {
  // The division is done in double and rounded to float once. Each element depends only on its own
  // input, which lets the in-place overload pass the same array twice.
  for (size_t i = 0; i < n; ++i) stored[i] = static_cast<float>(values[i] / unitScale);
}

double Store::unitScale(int16_t channel, int16_t block) const { return blocks_[block - 1].unitScale[channel - 1]; }

void Store::toStoredValues(int16_t channel, int16_t block, std::vector<float>* values) const {
  ToStoredSamples(values->data(), values->size(), unitScale(channel, block));
}

Store::Samples& Store::offer(int16_t channel, int16_t block, std::vector<float> values) {
  toStoredValues(channel, block, &values);
  return offerStored(channel, block, std::move(values));
}

// While the entry is locked the new values are discarded and the existing ones returned, so the
// caller must use the returned samples, not assume its own.
Store::Samples& Store::offerStored(int16_t channel, int16_t block, std::vector<float> values) {
  const Key key{static_cast<int32_t>(SampleFamily::kRecorded), channel, block};
  auto it = loaded_.find(key);
  // Locked samples stay as the extension sees them.
  if (it != loaded_.end() && (it->second->locks || it->second->hostLocks)) {
    it->second->lastUse = ++useClock_;
    return *it->second;
  }
  Samples& samples = insert(key, std::move(values));
  // From here held() is true for the entry, so neither enforceLimit() nor dropUnlocked() removes
  // it.
  samples.offered = true;
  return samples;
}

// A lookup counts as a use and postpones the entry's removal.
Store::Samples* Store::find(SampleFamily family, int16_t channel, int16_t block) {
  auto it = loaded_.find(Key{static_cast<int32_t>(family), channel, block});
  if (it == loaded_.end()) return nullptr;
  it->second->lastUse = ++useClock_;
  return it->second.get();
}

Store::Samples& Store::putComputed(int16_t channel, int16_t block, std::vector<float> data) {
  return insert(Key{static_cast<int32_t>(SampleFamily::kComputed), channel, block}, std::move(data));
}

// Held samples are copied and stay loaded, since their buffer may be in use; otherwise the buffer
// is moved out and the emptied entry erased.
bool Store::takeComputed(int16_t channel, int16_t block, std::vector<float>* data) {
  auto it = loaded_.find(Key{static_cast<int32_t>(SampleFamily::kComputed), channel, block});
  if (it == loaded_.end()) return false;
  if (held(*it->second)) {
    *data = it->second->data;
    return true;
  }
  *data = std::move(it->second->data);
  loaded_.erase(it);
  return true;
}

void Store::dropComputed(int16_t channel) {
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    const bool ours = it->first[0] == static_cast<int32_t>(SampleFamily::kComputed) && it->first[1] == channel;
    if (ours && !held(*it->second))
      it = loaded_.erase(it);
    else
      ++it;
  }
}

// Covers both families, and spares offered samples as well as locked ones.
void Store::dropUnlocked() {
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    if (!held(*it->second))
      it = loaded_.erase(it);
    else
      ++it;
  }
}

// The limit is soft: held entries count towards it but are never dropped. With limit 2 and lastUse
// 3 (locked), 5, 6 and 7, it drops 5, then 6, and keeps the locked entry and the newest.
void Store::enforceLimit() {
  const size_t limit = static_cast<size_t>(std::max(1, host_.options.residentBlocks));
  while (loaded_.size() > limit) {
    auto oldest = loaded_.end();
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
      if (held(*it->second)) continue;
      if (oldest == loaded_.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
    }
    // Everything left is locked; it goes once it is released.
    if (oldest == loaded_.end() || oldest->second->lastUse == useClock_) return;
    loaded_.erase(oldest);
  }
}

std::vector<std::string> Store::heldLocks() {
  std::vector<std::string> held;
  for (auto& [key, samples] : loaded_) {
    // A lock is reported once; the extension may still release it later.
    if (samples->locks <= samples->reportedLocks) continue;
    // The text gives the total, not the increase: after 2 locks were reported, a third yields a
    // new text saying 3 locks.
    samples->reportedLocks = samples->locks;
    const bool computed = key[0] == static_cast<int32_t>(SampleFamily::kComputed);
    held.push_back(std::string(computed ? "computed" : "recorded") + " samples of channel " + std::to_string(key[1]) +
                   " in block " + std::to_string(key[2]) + " (" + std::to_string(samples->locks) +
                   (samples->locks == 1 ? " lock)" : " locks)"));
  }
  return held;
}

// Compares addresses without following the handle, so one that matches no loaded entry simply
// gives nullptr. Unlike find(), it does not count as a use.
Store::Samples* Store::findByHandle(VXSampleHandle handle) {
  for (auto& [key, samples] : loaded_)
    if (&samples->master == handle) return samples.get();
  return nullptr;
}

}  // namespace vxhost
