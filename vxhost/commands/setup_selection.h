// `vxhost setup --select START:END`: seconds of recording time, as `vxhost
// info` shows the blocks' starts and durations, to the store's ticks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/host.h"

namespace vxhost {

struct TickRange {
  int32_t start = 0;
  int32_t end = 0;  // not included; equal to start for a point
};

// Each time becomes the tick of the nearest sample of the block it lies in
// (the end of a block included); a selection may span blocks. Throws
// UsageError for text not of the form START:END or a reversed pair, and
// HostError for a time outside every block, naming the nearest block edges.
TickRange SelectionTicks(const std::string& text, const std::vector<BlockLayout>& blocks);

// The most ticks the extension's setup dialog previews; over a longer
// selection the preview says so and its range buttons stay disabled.
constexpr int32_t kPreviewMostTicks = 16000;

// What a person should know before the dialog opens over the selection:
// that it is longer than the preview shows; "" when it is not.
std::string SelectionNotice(const std::string& text, const TickRange& ticks, double sampleRate);

}  // namespace vxhost
