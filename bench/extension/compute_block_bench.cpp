// Selector 8 through Main1 on a 32767-sample block, in absorbance and in %T
// mode, beside a plain one-thread loop of the same formula over the same
// samples, with the C library's log10 and the float conversion inline, as
// a careful programmer would write it (built -O2 -msse2 -mfpmath=sse
// whatever the build type). In absorbance mode the ratio of the two rates is
// what the vector logarithm gains, less the extension's dispatch and
// coefficient refresh; the goal is at least 2.5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "entry/main1.h"

namespace {

// The last sample index goes into `params.end`, which the code elsewhere casts to SInt16, so 32767
// is the largest block one call can describe.
constexpr int kBlockSamples = 32767;

// The few host services one block computation needs, over plain memory.
struct BenchHost {
  static Handle NewHandle(SInt32 size) {
    // A handle is a pointer to a master pointer, hence two allocations; the trailing () zeroes the
    // block's bytes.
    Ptr* master = new Ptr(new char[size]());
    return master;
  }
  // Blocks from NewHandle stay where they are, so locking has nothing to do and the saved state
  // can be a constant 0.
  static void LockHandle(Handle) {}
  static void UnlockHandle(Handle) {}
  static SInt8 GetHandleState(Handle) { return 0; }
  static void SetHandleState(Handle, SInt8) {}
  // The table's address serves only as a non-null token for the store: GetSourceUnits, the one
  // service here that receives it, doesn't look at it.
  static VXStoreRef GetDataStore(SInt16) { return reinterpret_cast<VXStoreRef>(&table); }
  static void GetSourceUnits(VXStoreRef, SInt16, SInt16, ChannelUnits* units) {
    std::memset(units, 0, sizeof *units);
    // This 1/64 multiplies the calibration's UScale; PlainLoop repeats it by hand as 16.0 / 64.0,
    // so the two must change together.
    units->unitScale = 1.0 / 64.0;
  }

  static HostServiceTable table;
  static void Fill() {
    table.entry[kHostNewHandleSlot] = reinterpret_cast<HostEntry>(&NewHandle);
    table.entry[kHostLockHandleSlot] = reinterpret_cast<HostEntry>(&LockHandle);
    table.entry[kHostUnlockHandleSlot] = reinterpret_cast<HostEntry>(&UnlockHandle);
    table.entry[kHostGetHandleStateSlot] = reinterpret_cast<HostEntry>(&GetHandleState);
    table.entry[kHostSetHandleStateSlot] = reinterpret_cast<HostEntry>(&SetHandleState);
    table.entry[kHostGetDataStoreSlot] = reinterpret_cast<HostEntry>(&GetDataStore);
    table.entry[kHostGetSourceUnitsSlot] = reinterpret_cast<HostEntry>(&GetSourceUnits);
  }
};
HostServiceTable BenchHost::table;

struct Channel {
  Handle instance = nullptr;
  std::vector<float> source, destination;
  float* sourcePtr = nullptr;
  float* destinationPtr = nullptr;
  ComputeBlockParams params{};
};

// Channel 1 computing from its own recorded samples (the host's buffer, no
// store lock): a ramp through 0.5 .. 99.5 %T under the calibration below.
Channel MakeChannel(SInt16 mode) {
  // The slots must be filled before the first Main1 call, which already receives the table.
  BenchHost::Fill();
  Channel channel;
  NewInstanceParams make{};
  make.channel = 1;
  channel.instance = reinterpret_cast<Handle>(
      static_cast<std::uintptr_t>(static_cast<UInt32>(Main1(kSelNewInstance, &make, &BenchHost::table))));

  MessageRecord modeMessage{};
  modeMessage.messageKind = kChangeUnitsMessage;
  modeMessage.messageValue = mode;
  HandleMessageParams deliver{channel.instance, &modeMessage};
  Main1(kSelHandleMessage, &deliver, &BenchHost::table);

  VXSetUnitConvertPtr3 block{};
  block.UCvtOn = 1;
  block.UScale = 16.0;  // x the unit scale 1/64: %T = reading / 4 + 0.5
  block.UOffset = 0.5;
  MessageRecord calibration{kPayloadMessageBlock, kChangeConversionMessage, {}, 122, &block};
  // The same parameter block is sent again: the instance stays, and only the message pointer moves
  // on to the calibration.
  deliver.message = &calibration;
  Main1(kSelHandleMessage, &deliver, &BenchHost::table);

  channel.source.resize(kBlockSamples);
  // Readings run 0 .. 396 and repeat: 0 gives 0 / 4 + 0.5 = 0.5 %T and 396 gives 99.5 %T, so every
  // sample has a logarithm.
  for (int i = 0; i < kBlockSamples; ++i) channel.source[i] = static_cast<float>(i % 397);
  channel.destination.assign(kBlockSamples, 0.0f);
  // Taken only after both vectors have their final size, since a later reallocation would leave
  // these pointers stale.
  channel.sourcePtr = channel.source.data();
  channel.destinationPtr = channel.destination.data();
  channel.params.instance = channel.instance;
  channel.params.source = &channel.sourcePtr;
  channel.params.destination = &channel.destinationPtr;
  channel.params.channel = 1;
  channel.params.block = 1;
  channel.params.first = 0;
  channel.params.end = kBlockSamples;
  return channel;
}

void ThroughMain1(benchmark::State& state, SInt16 mode) {
  // Instance creation, mode and calibration happen before the loop and stay out of the timing.
  Channel channel = MakeChannel(mode);
  for (auto _ : state) {
    Main1(kSelComputeBlock, &channel.params, &BenchHost::table);
    benchmark::DoNotOptimize(channel.destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlockSamples);
}

// The same formula with the coefficients in locals: the work any
// implementation must do per sample.
void PlainLoop(benchmark::State& state, SInt16 mode) {
  // Built the same way as for ThroughMain1 to get identical samples; the instance itself isn't
  // called in the loop.
  Channel channel = MakeChannel(mode);
  const double inputScale = 16.0 / 64.0, inputOffset = 0.5;
  const double span = mode == kOutputAbsorbance ? 3.2 : 140.0;
  const double low = mode == kOutputAbsorbance ? -0.2 : -20.0;
  // Maps the mode's display range, -0.2 .. 3.0 A or -20 .. 120 %T, onto -0.9765625 .. 0.9765625.
  // In absorbance the scale is 1.953125 / 3.2 = 0.6103515625 and the offset -0.8544921875, so 1
  // %T, which is 2 A, is stored as 0.3662109375.
  const double outputScale = (0.9765625 - -0.9765625) / span;
  const double outputOffset = -0.9765625 - outputScale * low;
  const float* source = channel.source.data();
  float* destination = channel.destination.data();
  for (auto _ : state) {
    for (int i = 0; i < kBlockSamples; ++i) {
      double v = source[i] * inputScale + inputOffset;
      if (mode == kOutputAbsorbance) {
        // Written as a negation so that NaN takes this branch along with zero and negative values.
        if (!(v > 0.0)) {
          destination[i] = std::numeric_limits<float>::quiet_NaN();
          continue;
        }
        v = 2.0 - std::log10(v);
      }
      double y = v * outputScale + outputOffset;
      // NaN needs its own path: both comparisons of the clamp below are false for it, which would
      // turn it into -1073741824.
      if (std::isnan(y))
        destination[i] = static_cast<float>(y);
      else
        destination[i] = static_cast<float>(y > 1073741824.0 ? 1073741824.0 : y > -1073741824.0 ? y : -1073741824.0);
    }
    // Makes the stores count as observed; otherwise the compiler could drop or merge passes that
    // write the same results again.
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  // Counts samples, as ThroughMain1 does, so the two reported rates can be divided directly.
  state.SetItemsProcessed(state.iterations() * kBlockSamples);
}

void BM_Main1Absorbance(benchmark::State& state) { ThroughMain1(state, kOutputAbsorbance); }
void BM_PlainLoopAbsorbance(benchmark::State& state) { PlainLoop(state, kOutputAbsorbance); }
void BM_Main1Transmittance(benchmark::State& state) { ThroughMain1(state, kOutputTransmittance); }
void BM_PlainLoopTransmittance(benchmark::State& state) { PlainLoop(state, kOutputTransmittance); }

BENCHMARK(BM_Main1Absorbance);
BENCHMARK(BM_PlainLoopAbsorbance);
BENCHMARK(BM_Main1Transmittance);
BENCHMARK(BM_PlainLoopTransmittance);

}  // namespace

BENCHMARK_MAIN();
