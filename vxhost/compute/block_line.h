// The line that joins a compute job's stages: each block from the source,
// through the computation, to every sink, in order. It runs on the main
// thread, the one the extension is called on.
#pragma once

#include <vector>

#include "compute/block_computation.h"
#include "compute/block_sink.h"
#include "compute/block_source.h"

namespace vxhost {

// Passes every block, with a progress line on a terminal, then finishes
// every sink in order. The first error from any stage stops the line.
void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks);

}  // namespace vxhost
