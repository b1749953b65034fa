// The last step of the EDF+ sink: whole records and annotations handed to
// the writer in order, on a thread of its own where the job has threads.
// The sink's own work (the levels, the stretches to mark, the records'
// layout) and the writing (the library's copy and the system's) then run
// side by side, so that neither holds the computation up.
//
// The writer keeps annotations until it closes the file and places them in
// the order they came, whenever a record is written; only their order is
// kept here, and the records'.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/block_queue.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

// Records to write, back to back (EdfPlusWriter::samplesPerRecord() values
// each), and the annotations to add before them.
struct RecordBatch {
  struct Note {
    double onsetSeconds, durationSeconds;
    std::string text;
  };
  std::vector<Note> notes;
  std::vector<int32_t> records;
  bool empty() const { return notes.empty() && records.empty(); }
};

class EdfRecordThread {
 public:
  // `ownThread` false: every batch is written at once, on the caller's
  // thread (a job on one thread).
  EdfRecordThread(EdfPlusWriter& writer, bool ownThread);
  // Stops the thread; what it had not written is dropped (the file is
  // discarded then).
  ~EdfRecordThread();
  EdfRecordThread(const EdfRecordThread&) = delete;
  EdfRecordThread& operator=(const EdfRecordThread&) = delete;

  // An empty batch to fill, with the room of one already written where
  // there is one: fresh memory costs a page fault for every page.
  RecordBatch emptyBatch();
  // Hands a batch on. Throws what the writer threw for an earlier batch
  // (RecordingError naming the output).
  void write(RecordBatch batch);
  // Writes the last batch and waits until everything is written; throws
  // as write() does. The writer's counts are then final.
  void finish(RecordBatch last);

 private:
  void writeNow(const RecordBatch& batch);
  void keep(RecordBatch batch);  // emptied, for emptyBatch()
  void rethrow();

  EdfPlusWriter& writer_;
  BlockQueue<RecordBatch> queue_;
  std::mutex mutex_;
  std::exception_ptr error_;
  std::vector<RecordBatch> spare_;  // written, emptied, for emptyBatch()
  std::thread thread_;
};

}  // namespace vxhost
