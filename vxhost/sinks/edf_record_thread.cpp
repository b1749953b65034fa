/*
 * Writes batches of annotations and finished records to the EDF+ writer in the order they are
 * handed in, either at once or through a queue to one worker thread. Written batches are emptied
 * and kept as spares for the next fill. An error on the worker is stored under the mutex and
 * thrown again on the caller's side.
 */
#include "sinks/edf_record_thread.h"

namespace vxhost {

namespace {
// Batches in flight: one block's records each, a few hundred KiB.
constexpr size_t kBatchesAhead = 4;
}  // namespace

EdfRecordThread::EdfRecordThread(EdfPlusWriter& writer, bool ownThread) : writer_(writer), queue_(kBatchesAhead) {
  // Without a thread of its own, thread_ stays unjoinable, which write() and finish() take as the
  // sign to write directly.
  if (!ownThread) return;
  thread_ = std::thread([this] {
    RecordBatch batch;
    try {
      while (queue_.pop(&batch)) {
        writeNow(batch);
        keep(std::move(batch));
      }
    } catch (...) {
      {
        // Stored before the abort, so that write(), once its push fails, finds the error to throw.
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::current_exception();
      }
      queue_.abort();
    }
  });
}

EdfRecordThread::~EdfRecordThread() {
  if (thread_.joinable()) {
    queue_.abort();
    thread_.join();
  }
}

void EdfRecordThread::writeNow(const RecordBatch& batch) {
  for (const RecordBatch::Note& n : batch.notes) writer_.annotate(n.onsetSeconds, n.durationSeconds, n.text);
  const size_t size = static_cast<size_t>(writer_.samplesPerRecord());
  for (size_t at = 0; at + size <= batch.records.size(); at += size) writer_.writeRecord(batch.records.data() + at);
}

void EdfRecordThread::keep(RecordBatch batch) {
  batch.notes.clear();
  batch.records.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < kBatchesAhead) spare_.push_back(std::move(batch));
}

RecordBatch EdfRecordThread::emptyBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return RecordBatch();
  RecordBatch batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void EdfRecordThread::rethrow() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_) std::rethrow_exception(error_);
}

void EdfRecordThread::write(RecordBatch batch) {
  if (batch.empty()) return;
  if (!thread_.joinable()) {
    writeNow(batch);
    return keep(std::move(batch));
  }
  if (!queue_.push(std::move(batch))) rethrow();
}

void EdfRecordThread::finish(RecordBatch last) {
  write(std::move(last));
  if (!thread_.joinable()) return;
  queue_.close();
  // The error of a late batch is certain to be seen once the thread has ended.
  thread_.join();
  rethrow();
}

}  // namespace vxhost
