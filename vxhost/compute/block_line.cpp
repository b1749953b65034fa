#include "compute/block_line.h"

#include "recordings/progress_line.h"

namespace vxhost {

void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks) {
  SourceNeeds needs;
  for (const BlockSink* s : sinks) {
    needs.records |= s->needs().records;
    needs.columns |= s->needs().columns;
  }
  source.setNeeds(needs);
  {
    ProgressLine progress(stderr, "computing", static_cast<int>(source.blockCount()), source.totalSamples());
    SourceBlock block;
    int64_t done = 0;
    for (size_t b = 0; b < source.blockCount(); ++b) {
      source.read(b, &block);
      const std::vector<double> computed = computation.compute(block);
      const ComputedBlock out{block, computed};
      for (BlockSink* s : sinks) s->take(out);
      done += static_cast<int64_t>(computed.size());
      progress.update(static_cast<int>(b + 1), done);
    }
  }
  for (BlockSink* s : sinks) s->finish();
}

}  // namespace vxhost
