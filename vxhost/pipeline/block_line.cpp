#include "pipeline/block_line.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "pipeline/block_queue.h"

// The sinks let a block go in any order, and the last hands its memory back
// (SpareBlocks). A reference count orders that, which Valgrind's DRD, the
// tests' thread checker, cannot see; these marks tell it.
#if __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#define VX_LET_GO(block) ANNOTATE_HAPPENS_BEFORE(block)
#define VX_LAST_HOLDER(block) ANNOTATE_HAPPENS_AFTER(block)
#else
#define VX_LET_GO(block)
#define VX_LAST_HOLDER(block)
#endif
#include "recordings/edf_reader.h"
#include "recordings/progress_line.h"

namespace vxhost {

namespace {

// A block on its way from the computation to the sinks: the samples
// selector 8 wrote, which each sink turns into output values of its own.
struct Computed {
  std::unique_ptr<SourceBlock> source;
  ComputedSamples samples;
};

// Blocks the sinks are done with, for the reader to fill again, and their
// computed samples' memory, cleared, for the extension to write the next
// block's in: memory taken afresh for every block costs a page fault and a
// page cleared for every 4 KiB, more than reading the block, and clearing
// it on the sink's thread that lets the block go keeps it off the main one.
class SpareBlocks {
 public:
  std::unique_ptr<SourceBlock> takeSource() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sources_.empty()) return std::make_unique<SourceBlock>();
    std::unique_ptr<SourceBlock> block = std::move(sources_.back());
    sources_.pop_back();
    return block;
  }
  // Each computed channel's room, every sample 0; empty when none is spare.
  std::vector<std::vector<float>> takeZeros() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (zeros_.empty()) return {};
    std::vector<std::vector<float>> zeros = std::move(zeros_.back());
    zeros_.pop_back();
    return zeros;
  }
  void give(Computed* done) {
    for (std::vector<float>& s : done->samples.samples) std::fill(s.begin(), s.end(), 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    if (done->source && sources_.size() < kKept) sources_.push_back(std::move(done->source));
    if (zeros_.size() < kKept) zeros_.push_back(std::move(done->samples.samples));
  }

 private:
  static constexpr size_t kKept = 4;
  std::mutex mutex_;
  std::vector<std::unique_ptr<SourceBlock>> sources_;
  std::vector<std::vector<std::vector<float>>> zeros_;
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

// Bytes a block holds on its way: the chosen signal's values, the store's
// samples and the computed samples, and the recording's records where they
// are copied. (Each sink's output values are one block's, kept.)
size_t BlockBytes(const BlockSource& source, const SourceNeeds& needs) {
  size_t longest = 0;
  for (const BlockInfo& b : source.blocks()) longest = std::max(longest, static_cast<size_t>(b.length));
  size_t perSample = 3 * sizeof(float) * source.channelCount();
  if (needs.columns) perSample += sizeof(float) * source.recording().signals().size();
  size_t bytes = longest * perSample;
  if (needs.records && source.edfReader()) {
    // The records a block reaches into: those it completes and one more.
    const EdfHeader& h = source.edfReader()->header();
    const int64_t spr = h.signals[source.edfSignal()].samplesPerRecord;
    bytes += static_cast<size_t>((static_cast<int64_t>(longest) / spr + 2) * h.bytesPerRecord);
  }
  return bytes;
}

void SerialLine(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                ProgressLine& progress) {
  SourceBlock block;
  int64_t done = 0;
  std::vector<std::vector<double>> values;
  for (size_t b = 0; b < source.blockCount(); ++b) {
    source.read(b, &block);
    ToOutputValues(computation.compute(block), &values);
    const ComputedBlock out{block, values};
    for (BlockSink* s : sinks) s->take(out);
    done += static_cast<int64_t>(out.length());
    progress.update(static_cast<int>(b + 1), done);
  }
}

// Reader -> computation (this thread) -> each sink on a thread of its own,
// every queue bounded. The sinks share each block, read only, and take the
// blocks in order; each makes the output values it reads in memory of its
// own, which stays in its core's cache from block to block. They hold
// nothing in common.
class Pipeline {
 public:
  Pipeline(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks, size_t ahead)
      : source_(source),
        computation_(computation),
        sinks_(sinks),
        read_(ahead, BlockQueue<std::unique_ptr<SourceBlock>>::Quiet::kConsumer) {
    for (size_t k = 0; k < sinks.size(); ++k)
      toSinks_.push_back(std::make_unique<BlockQueue<Shared>>(ahead, BlockQueue<Shared>::Quiet::kProducer));
  }

  // Every stage, the computation on this thread; then the first error of
  // any stage is thrown.
  void run(ProgressLine& progress, LineTimes* times) {
    startThreads();
    const auto start = std::chrono::steady_clock::now();
    stage([&] { compute(progress); })();
    if (times) {
      using Seconds = std::chrono::duration<double>;
      times->seconds = Seconds(std::chrono::steady_clock::now() - start).count();
      times->waitedForSource = Seconds(read_.popWaited()).count();
      for (const auto& q : toSinks_) times->waitedForSinks += Seconds(q->pushWaited()).count();
    }
    for (std::thread& t : threads_) t.join();
    error_.rethrow();
  }

 private:
  using Shared = std::shared_ptr<const Computed>;

  void stopAll() {
    read_.abort();
    for (auto& q : toSinks_) q->abort();
  }
  // Runs a stage; its first error stops every stage.
  std::function<void()> stage(std::function<void()> work) {
    return [this, work] {
      try {
        work();
      } catch (...) {
        error_.set(std::current_exception());
        stopAll();
      }
    };
  }

  void startThreads() {
    try {
      threads_.emplace_back(stage([this] { readBlocks(); }));
      for (size_t k = 0; k < sinks_.size(); ++k) threads_.emplace_back(stage([this, k] { feedSink(k); }));
    } catch (...) {
      // A thread that cannot be started (no memory, a limit on threads) stops
      // the job as a stage's error does, once those started have stopped.
      stopAll();
      for (std::thread& t : threads_) t.join();
      try {
        throw;
      } catch (const std::system_error& e) {
        throw HostError(std::string("cannot start the job's threads (") + e.what() +
                        "); --threads 1 runs every stage on this one");
      }
    }
  }

  void readBlocks() {
    for (size_t b = 0; b < source_.blockCount(); ++b) {
      std::unique_ptr<SourceBlock> block = spare_.takeSource();
      source_.read(b, block.get());
      if (!read_.push(std::move(block))) return;
    }
    read_.close();
  }

  void compute(ProgressLine& progress) {
    std::unique_ptr<SourceBlock> block;
    int64_t done = 0;
    while (read_.pop(&block)) {
      auto item = std::make_unique<Computed>();
      item->samples = computation_.compute(*block, spare_.takeZeros());
      const size_t index = block->index;
      done += static_cast<int64_t>(block->info->length);
      item->source = std::move(block);
      // Whichever sink lets the block go last hands its memory back.
      const Shared shared(item.release(), [this](const Computed* last) {
        VX_LAST_HOLDER(last);
        std::unique_ptr<Computed> owned(const_cast<Computed*>(last));
        spare_.give(owned.get());
      });
      VX_LET_GO(shared.get());
      for (auto& q : toSinks_)
        if (!q->push(shared)) return;
      progress.update(static_cast<int>(index + 1), done);
    }
    for (auto& q : toSinks_) q->close();
  }

  void feedSink(size_t k) {
    Shared item;
    std::vector<std::vector<double>> values;  // this sink's, block after block
    while (toSinks_[k]->pop(&item)) {
      if (sinks_[k]->readsValues()) ToOutputValues(item->samples, &values);
      sinks_[k]->take(ComputedBlock{*item->source, values});
      VX_LET_GO(item.get());
      item.reset();
    }
  }

  BlockSource& source_;
  BlockComputation& computation_;
  const std::vector<BlockSink*>& sinks_;
  SpareBlocks spare_;  // before the queues, whose blocks come back to it
  BlockQueue<std::unique_ptr<SourceBlock>> read_;
  std::vector<std::unique_ptr<BlockQueue<Shared>>> toSinks_;
  FirstError error_;
  std::vector<std::thread> threads_;
};

}  // namespace

void PassBlocks(BlockSource& source, BlockComputation& computation, const std::vector<BlockSink*>& sinks,
                const LineOptions& options) {
  SourceNeeds needs;
  for (const BlockSink* s : sinks) {
    needs.records |= s->needs().records;
    needs.columns |= s->needs().columns;
  }
  source.setNeeds(needs);
  source.setStoredSamples(true);
  {
    ProgressLine progress(stderr, "computing", static_cast<int>(source.blockCount()), source.totalSamples());
    if (options.pipelined) {
      // At most about 8 MiB in each queue, and at least one block.
      const size_t bytes = std::max<size_t>(1, BlockBytes(source, needs));
      const size_t ahead = std::clamp<size_t>((8u << 20) / bytes, 1, options.blocksAhead);
      Pipeline(source, computation, sinks, ahead).run(progress, options.times);
    } else {
      SerialLine(source, computation, sinks, progress);
    }
  }
  for (BlockSink* s : sinks) s->finish();
}

}  // namespace vxhost
