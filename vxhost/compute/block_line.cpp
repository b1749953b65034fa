/*
 * Moves a compute job's blocks from the source through the computation to the sinks, either one at
 * a time on the calling thread or with reading and writing on threads of their own. The
 * computation stays on the calling thread in both cases. The threaded form hands blocks over
 * through two queues of limited length and holds the first error until both threads have ended.
 * Sinks are finished only after a run without an error; committing them is left to the caller.
 */
#include "compute/block_line.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "compute/block_queue.h"
#include "recordings/edf_reader.h"
#include "recordings/progress_line.h"

namespace vxhost {

namespace {

struct Computed {
  std::unique_ptr<SourceBlock> source;
  std::vector<double> values;
  std::vector<std::vector<double>> more;   // the other computed channels
};

// The first error of any stage; later ones are what the first caused.
class FirstError {
 public:
  void set(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::move(e);
  }
  void rethrow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr error_;
};

// Bytes a block holds on its way: the chosen signal's values and computed
// values, and every data signal's digital values where they are copied.
size_t BlockBytes(const BlockSource& source, const SourceNeeds& needs) {
  size_t longest = 0;
  for (const BlockInfo& b : source.blocks()) longest = std::max(longest, static_cast<size_t>(b.length));
  size_t perSample = (sizeof(float) + sizeof(double)) * source.channelCount();
  if (needs.columns) perSample += sizeof(float) * source.recording().signals().size();
  size_t bytes = longest * perSample;
  if (needs.records && source.edfReader()) {
    const EdfHeader& h = source.edfReader()->header();
    const int64_t spr = h.signals[source.edfSignal()].samplesPerRecord;
    int64_t perRecord = 0;
    for (const EdfSignalHeader& s : h.signals) perRecord += s.samplesPerRecord;
    // A block can end one record more than fits in it whole, as a record may begin in the block
    // before. With 256 samples per record, 1000 samples starting at sample 200 end 1200 / 256 = 4
    // records, and 1000 / 256 + 1 gives 4.
    bytes += static_cast<size_t>((static_cast<int64_t>(longest) / spr + 1) * perRecord) * sizeof(int32_t);
  }
  return bytes;
}

void SerialLine(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                ProgressLine& progress) {
  SourceBlock block;
  int64_t done = 0;
  for (size_t b = 0; b < source.blockCount(); ++b) {
    source.read(b, &block);
    std::vector<std::vector<double>> more;
    const std::vector<double> computed = computation.compute(block, &more);
    // Holds references, so a sink must copy what it wants to keep: block is filled again on the
    // next turn.
    const ComputedBlock out{block, computed, &more};
    for (BlockSink* s : sinks) s->take(out);
    done += static_cast<int64_t>(computed.size());
    progress.update(static_cast<int>(b + 1), done);
  }
}

void PipelinedLine(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                   size_t ahead, ProgressLine& progress) {
  BlockQueue<std::unique_ptr<SourceBlock>> read(ahead);
  BlockQueue<Computed> written(ahead);
  FirstError error;
  auto stopAll = [&] {
    // Both queues stop, so a failure in one stage ends its neighbours on either side and the joins
    // below can return.
    read.abort();
    written.abort();
  };
  std::thread reader([&] {
    try {
      for (size_t b = 0; b < source.blockCount(); ++b) {
        auto block = std::make_unique<SourceBlock>();
        source.read(b, block.get());
        if (!read.push(std::move(block))) return;
      }
      read.close();
    } catch (...) {
      // An exception that left a thread's function would end the process, so it is kept for the
      // calling thread.
      error.set(std::current_exception());
      stopAll();
    }
  });
  std::thread writer([&] {
    try {
      Computed item;
      while (written.pop(&item)) {
        const ComputedBlock out{*item.source, item.values, &item.more};
        for (BlockSink* s : sinks) s->take(out);
      }
    } catch (...) {
      error.set(std::current_exception());
      stopAll();
    }
  });
  try {
    std::unique_ptr<SourceBlock> block;
    int64_t done = 0;
    while (read.pop(&block)) {
      Computed item;
      item.values = computation.compute(*block, &item.more);
      done += static_cast<int64_t>(item.values.size());
      // Read before the move, which leaves block null.
      const size_t index = block->index;
      item.source = std::move(block);
      if (!written.push(std::move(item))) break;
      progress.update(static_cast<int>(index + 1), done);
    }
    written.close();
  } catch (...) {
    error.set(std::current_exception());
    stopAll();
  }
  // Reached on failure too, since the catch above holds errors back: destroying a std::thread that
  // was not joined ends the process.
  reader.join();
  writer.join();
  error.rethrow();
}

}  // namespace

void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                const LineOptions& options) {
  SourceNeeds needs;
  for (const BlockSink* s : sinks) {
    needs.records |= s->needs().records;
    needs.columns |= s->needs().columns;
  }
  source.setNeeds(needs);
  {
    // Ends with this scope, before finish(), where a sink may show progress of its own.
    ProgressLine progress(stderr, "computing", static_cast<int>(source.blockCount()), source.totalSamples());
    if (options.pipelined) {
      // At most about 16 MiB in each queue, and at least one block.
      const size_t bytes = std::max<size_t>(1, BlockBytes(source, needs));
      // Blocks of 1,200,000 bytes give 16,777,216 / 1,200,000 = 13 ahead, or blocksAhead if that
      // is lower; a block above 16 MiB gives 0, raised to 1. blocksAhead must be at least 1, as
      // std::clamp needs ordered bounds.
      const size_t ahead = std::clamp<size_t>((16u << 20) / bytes, 1, options.blocksAhead);
      PipelinedLine(source, computation, sinks, ahead, progress);
    } else {
      SerialLine(source, computation, sinks, progress);
    }
  }
  for (BlockSink* s : sinks) s->finish();
}

}  // namespace vxhost
