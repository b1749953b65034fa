// The line that joins a compute job's stages: each block from the source,
// through the computation, to every sink, in order.
//
// Pipelined, the source reads ahead on a thread of its own, and each sink
// makes the output values of the computed samples, formats and writes on a
// thread of its own, with bounded queues between them. The
// computation stays on the calling (main) thread: the extension is called
// there only, one block at a time, as a host must, and that thread does
// nothing per sample beside it. With one thread every stage runs in turn on
// the calling thread; the output is the same byte for byte.
#pragma once

#include <vector>

#include "pipeline/block_sink.h"
#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"

namespace vxhost {

// Where the main thread's time went in a pipelined pass, for whoever tunes
// the stages: waiting for the reader, or for room ahead of the sinks.
struct LineTimes {
  double seconds = 0;  // the whole pass
  double waitedForSource = 0;
  double waitedForSinks = 0;
};

struct LineOptions {
  bool pipelined = true;
  // Blocks in each queue, at most; fewer where blocks are large (many
  // signals), so memory stays flat.
  size_t blocksAhead = 4;
  // Filled in after a pipelined pass, when given.
  LineTimes* times = nullptr;
};

// Passes every block, with a progress line on a terminal, then finishes
// every sink in order on the calling thread. The first error of any stage
// stops every stage and is thrown here, as that stage threw it.
void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                const LineOptions& options = {});

}  // namespace vxhost
