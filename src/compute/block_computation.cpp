// Output samples of a computed channel: a stretch of one recorded block
// (selector 8) or of the host's ring buffers (selector 15).
#include "compute/transform.h"
#include "entry/extension_classes.h"
#include "host/host_scopes.h"

namespace {

void WriteZeros(VXSampleHandle destination, SInt16 first, SInt16 end) {
  for (SInt16 i = first; i < end; ++i) (*destination)[i] = 0.0f;
}

}  // namespace

void AbsorbanceExtension::ComputeBlock(VXSampleHandle source, VXSampleHandle destination, SInt16 channel, SInt16 block,
                                       SInt16 first, SInt16 end, UInt8 flag, InstanceHandle instance) {
  SettingsHandle settings = SettingsOf(instance);
  if (settings == nullptr) {
    WriteZeros(destination, first, end);
    return;
  }
  ComputeCoefficients(block, settings);

  // The channel's own recorded samples come with the call; any other source
  // block is locked for the loop and released on every way out.
  BlockLock lock;
  VXSampleHandle input = source;
  if ((*settings)->sourceIsComputed != 0 || (*settings)->sourceChannel != channel) {
    lock.Lock((*settings)->sourceIsComputed != 0, (*settings)->sourceChannel, block);
    input = lock.samples();
  }

  // A source block without data computes like a channel without settings.
  if (input == nullptr || *input == nullptr) {
    WriteZeros(destination, first, end);
  } else if (end > first) {
    // Nothing in the loop calls the host, so neither block can move in it.
    TransformSamples(settings, *input + first, *destination + first, static_cast<SInt32>(end - first));
  }
}

void AbsorbanceExtension::ComputeRing(SInt16 start, SInt16 end, SInt16 length, SInt16 channel, float** rawRows,
                                      float** computedRows, InstanceHandle instance) {
  // The row arrays hold one row per channel 1..32; a channel outside them
  // has no row to read or write.
  auto hasRow = [](SInt16 c) { return c >= 1 && c <= kRingRows; };
  if (!hasRow(channel)) return;
  SettingsHandle settings = SettingsOf(instance);

  // The walk ends once it has processed `end`; an end outside the ring would
  // never be reached, so no walk goes past one full turn. A start outside the
  // ring begins the turn at position 0.
  SInt32 i = start;
  for (SInt32 processed = 0; processed < length; ++processed) {
    ++i;
    if (i >= length || i < 0) i = 0;
    if (settings == nullptr) {
      computedRows[channel - 1][i] = rawRows[channel - 1][i];
    } else {
      SInt16 sourceChannel = (*settings)->sourceChannel;
      if (!hasRow(sourceChannel)) return;
      float* input = (*settings)->sourceIsComputed != 0 ? computedRows[sourceChannel - 1] : rawRows[sourceChannel - 1];
      computedRows[channel - 1][i] = TransformSample(settings, static_cast<double>(input[i]));
    }
    if (i == end) break;
  }
}
