#include "compute/block_line.h"

#include "recordings/progress_line.h"

namespace vxhost {

void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks) {
  bool values = false;
  for (const BlockSink* s : sinks) values |= s->needsSourceValues();
  source.readValues(values);
  {
    ProgressLine progress(stderr, "computing", static_cast<int>(source.blockCount()), source.totalSamples());
    SourceBlock block;
    int64_t done = 0;
    while (source.next(&block)) {
      const std::vector<double> computed = computation.compute(block.index);
      const ComputedBlock out{block, computed};
      for (BlockSink* s : sinks) s->take(out);
      done += static_cast<int64_t>(computed.size());
      progress.update(static_cast<int>(block.index + 1), done);
    }
  }
  for (BlockSink* s : sinks) s->finish();
}

}  // namespace vxhost
