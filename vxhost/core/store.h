// The store of recorded and computed samples, as the store entries serve
// it: the recording's layout, and samples loaded block by block with the
// least recently used unlocked one dropped beyond a limit. Private to the
// core.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/units.h"

namespace vxhost {

class HostState;

enum class SampleFamily { kRecorded = 0, kComputed = 1 };

// The store's reference as the extension sees it. The same for every host,
// since the extension keeps it for as long as it is loaded.
VXStoreRef StoreToken();

class Store {
 public:
  explicit Store(HostState& host) : host_(host) {}

  void attach(std::unique_ptr<Recording> recording);  // throws HostError, store unchanged
  // Takes the layout of the blocks the attached recording has added since
  // (a recording still being made). Throws HostError, store unchanged.
  void grow();
  const Recording* recording() const { return recording_.get(); }
  int16_t channelCount() const { return static_cast<int16_t>(channels_.size()); }
  int16_t lastBlock() const { return static_cast<int16_t>(blocks_.size()); }
  bool validChannel(int channel) const { return channel >= 1 && channel <= channelCount(); }
  bool validBlock(int block) const { return block >= 1 && block <= lastBlock(); }
  const BlockLayout& layout(int16_t block) const { return blocks_[block - 1].layout; }
  int32_t totalTicks() const;
  int16_t tickToBlock(int32_t tick) const;
  const std::string& channelTitle(int16_t channel) const { return channels_[channel - 1].title; }
  const std::string& channelUnit(int16_t channel) const { return channels_[channel - 1].unit; }
  // The values the channel's recorded samples take, where the recording
  // says (ValueGrid).
  const ValueGrid& channelGrid(int16_t channel) const { return channels_[channel - 1].grid; }

  // Units of a channel's recorded data in a block; block -1 means the
  // channel's current units, those of the last block. The record carries
  // the channel and block in bytes of the host's own (UnitsOrigin).
  ChannelUnits sourceUnits(int16_t channel, int16_t block) const;
  // The stored sample that a sample standing for `reading` (in the units of
  // the channel in the block) becomes, as Recording::sampleValueOfReading
  // finds it; false when none stands for it exactly.
  bool storedSampleOfReading(int16_t channel, int16_t block, double reading, float* stored) const;

  // Loaded samples of one channel in one block, in one family.
  struct Samples {
    float* master = nullptr;  // the handle the extension gets is &master
    std::vector<float> data;
    int32_t locks = 0;          // extension's locks
    int32_t hostLocks = 0;      // the host's own, while it computes
    int32_t reportedLocks = 0;  // extension's locks already reported as never released
    uint64_t lastUse = 0;
    bool offered = false;  // recorded samples read elsewhere, kept until computed
  };
  // The recorded samples, read from the recording when not loaded.
  Samples& recorded(int16_t channel, int16_t block);
  // Recorded samples read elsewhere, in the channel's units; kept (never the
  // least recently used one dropped) until release(). Replaces what was loaded.
  Samples& offer(int16_t channel, int16_t block, std::vector<float> values);
  // The same with samples already turned into stored ones.
  Samples& offerStored(int16_t channel, int16_t block, std::vector<float> samples);
  // The channel's unitScale in the block (stored sample = value / unitScale).
  double unitScale(int16_t channel, int16_t block) const;
  // Values in the channel's units in the block turned into stored samples,
  // as every read of recorded samples turns them.
  void toStoredValues(int16_t channel, int16_t block, std::vector<float>* values) const;
  // The loaded entry, or nullptr; loads nothing.
  Samples* find(SampleFamily family, int16_t channel, int16_t block);
  Samples& putComputed(int16_t channel, int16_t block, std::vector<float> data);
  // Computed samples of the block, if loaded, handed over and forgotten (a
  // copy where the extension holds them locked); false when not loaded.
  bool takeComputed(int16_t channel, int16_t block, std::vector<float>* data);
  void dropComputed(int16_t channel);  // all blocks of one channel
  void dropUnlocked();
  int residentCount() const { return static_cast<int>(loaded_.size()); }
  // The extension's locks still held, as texts, for the checks after a call.
  std::vector<std::string> heldLocks();
  Samples* findByHandle(VXSampleHandle handle);

 private:
  struct ChannelLayout {
    std::string title, unit;
    double sampleRate = 0;
    ValueGrid grid;
  };
  struct BlockRecord {
    BlockLayout layout;
    std::vector<double> unitScale;  // per channel
    std::vector<double> rangeLow, rangeHigh;
  };
  using Key = std::array<int32_t, 3>;  // family, channel, block
  // Block b (0-based) of the recording, starting at `tick`; throws HostError.
  static BlockRecord blockRecord(const Recording& recording, size_t b, int64_t tick);
  Samples& insert(const Key& key, std::vector<float> data);
  static bool held(const Samples& s) { return s.locks || s.hostLocks || s.offered; }
  void enforceLimit();

  HostState& host_;
  std::unique_ptr<Recording> recording_;
  std::vector<ChannelLayout> channels_;
  std::vector<BlockRecord> blocks_;
  std::map<Key, std::unique_ptr<Samples>> loaded_;
  uint64_t useClock_ = 0;
};

}  // namespace vxhost
