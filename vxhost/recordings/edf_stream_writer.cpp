// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_stream_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "recordings/edf_header_number.h"
#include "recordings/edf_plus_writer.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"

namespace vxhost {

EdfStreamWriter::EdfStreamWriter(const std::string& path, const EdfStreamLayout& layout, bool replace,
                                 const std::string& shownAs)
    : shownAs_(shownAs.empty() ? path : shownAs), bdf_(layout.header.bdf) {
  const EdfOutputHeader& h = layout.header;
  if (h.signals.empty()) throw RecordingError(shownAs_ + ": a recording needs at least one signal");
  const int64_t width = bdf_ ? 3 : 2;
  annotationBytes_ = std::max<int64_t>(layout.annotationBytes, 64);
  // Rounds up to whole samples, 2 bytes wide in EDF and 3 in BDF: 512 stays 512 in EDF and becomes
  // 513 in BDF.
  annotationBytes_ = (annotationBytes_ + width - 1) / width * width;
  for (const EdfOutputSignal& s : h.signals) {
    // Counted in values, not bytes: signals of 256 and 128 samples start at 0 and 256.
    offsets_.push_back(recordValues_);
    recordValues_ += s.samplesPerRecord;
  }
  recordBytes_ = recordValues_ * width + annotationBytes_;
  record_.assign(static_cast<size_t>(recordBytes_), 0);
  const std::string header = headerText(layout);
  headerBytes_ = static_cast<int64_t>(header.size());

  // Without replace, O_EXCL makes open fail on an existing file, so no recording is overwritten by
  // accident.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0644);
  if (fd_ < 0)
    throw RecordingError(shownAs_ + ": cannot create the file (" + std::strerror(errno) + ")" +
                         (errno == EEXIST ? "; give --overwrite to replace it" : ""));
  if (replace) ForgetTruncation(path);
  writeAll(header.data(), header.size(), 0, "the header", false);
}

EdfStreamWriter::~EdfStreamWriter() {
  if (fd_ >= 0) ::close(fd_);
}

std::string EdfStreamWriter::headerText(const EdfStreamLayout& layout) const {
  EdfOutputHeader h = layout.header;
  h.records = -1;  // until a clean stop writes the count
  h.discontinuous = layout.discontinuous;
  double recordSeconds = 0;
  return EdfHeaderText(h, annotationBytes_, shownAs_, &recordSeconds);
}

void EdfStreamWriter::annotate(double onsetSeconds, double durationSeconds, const std::string& text) {
  // As the results' writer cleans a text: U+FFFD for what is not UTF-8 text.
  int64_t replaced = 0;
  pending_.push_back(EdfAnnotationList(onsetSeconds, durationSeconds, CleanEdfAnnotationText(text, &replaced)));
}

// Starts a record's annotation bytes with its time-keeping list, then adds queued annotations. The
// zero fill supplies the NUL that ends the list, which is why used is one more than the text
// copied: an onset text of 2 characters uses 5 bytes.
void EdfStreamWriter::packAnnotations(double onsetSeconds, char* bytes, size_t* used) {
  std::memset(bytes, 0, static_cast<size_t>(annotationBytes_));
  const std::string keeping = EdfSecondsText(onsetSeconds, true) + "\x14\x14";
  std::memcpy(bytes, keeping.data(), keeping.size());
  *used = keeping.size() + 1;
  addPending(bytes, used, *used);
}

// Moves annotations from the front of pending_ into the bytes and remembers them in taken_ until
// the write is known to have worked. It stops at the first that does not fit, even if a later one
// would, so their order holds. empty is what used comes to with the time-keeping list alone.
void EdfStreamWriter::addPending(char* bytes, size_t* used, size_t empty) {
  const size_t room = static_cast<size_t>(annotationBytes_);
  taken_.clear();
  while (!pending_.empty()) {
    std::string& tal = pending_.front();
    if (*used + tal.size() > room) {
      // One that no record could hold is cut to what an empty one holds.
      if (*used != empty) break;
      // Leaves two bytes for the 0x14 and NUL put back below: with 64 bytes of room and 5 used, 57
      // are kept and the list ends exactly at 64.
      tal.resize(room - *used - 2);
      while (!tal.empty() && (static_cast<unsigned char>(tal.back()) & 0xC0) == 0x80) tal.pop_back();
      // A multibyte character at the cut is dropped entirely, its continuation bytes above and its
      // lead byte here, so the text stays valid UTF-8.
      if (!tal.empty() && static_cast<unsigned char>(tal.back()) >= 0xC0) tal.pop_back();
      tal += "\x14";
      tal += '\0';
    }
    std::memcpy(bytes + *used, tal.data(), tal.size());
    *used += tal.size();
    // An annotation that was cut is remembered in its cut form, and giveBack returns it so.
    taken_.push_back(std::move(tal));
    pending_.pop_front();
  }
}

void EdfStreamWriter::giveBack() {
  // A record that did not reach the file gives its annotations back.
  for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) pending_.push_front(std::move(*it));
  taken_.clear();
}

// Builds samples and annotations in one buffer and writes it at a place worked out from records_.
// With a 768-byte header and records of 1,000 bytes, the third goes to 2,768. Counters move only
// after the write succeeds, so a failed record's place is used again by the next call.
void EdfStreamWriter::writeRecord(double onsetSeconds, const int32_t* digital) {
  if (fd_ < 0) throw RecordingError(shownAs_ + ": the file is closed");
  PackEdfSamples(digital, recordValues_, bdf_, reinterpret_cast<unsigned char*>(record_.data()));
  char* out = record_.data() + recordValues_ * (bdf_ ? 3 : 2);
  size_t used = 0;
  packAnnotations(onsetSeconds, out, &used);
  try {
    writeAll(record_.data(), record_.size(), headerBytes_ + records_ * recordBytes_,
             "data record " + std::to_string(records_ + 1), true);
  } catch (const RecordingError&) {
    giveBack();
    throw;
  }
  annotationsWritten_ += static_cast<int64_t>(taken_.size());
  taken_.clear();
  // Kept so that finish() can add late annotations without reading the file, which is open for
  // writing only.
  last_.assign(out, out + annotationBytes_);
  lastUsed_ = used;
  // The 3 are the two 0x14 bytes and the NUL after the onset text, matching what packAnnotations
  // counts.
  lastEmpty_ = EdfSecondsText(onsetSeconds, true).size() + 3;
  ++records_;
}

// pwrite may take only part of the bytes, so this goes on from where it stopped, and repeats a
// call that a signal interrupted.
void EdfStreamWriter::writeAll(const char* bytes, size_t n, int64_t at, const std::string& what, bool appends) {
  size_t done = 0;
  while (done < n) {
    const ssize_t wrote = ::pwrite(fd_, bytes + done, n - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    // Saved before ftruncate, which may change errno.
    const std::string why = wrote < 0 ? std::strerror(errno) : "nothing written";
    // Whatever part of a new record reached the file goes again: the file
    // ends on a whole record.
    if (appends && ::ftruncate(fd_, static_cast<off_t>(at)) != 0) {
    }
    throw RecordingError(shownAs_ + ": could not write " + what + " (" + why + "); the file keeps the " +
                         std::to_string(records_) + " complete records before it");
  }
}

void EdfStreamWriter::finish() {
  if (fd_ < 0) return;
  // With no record written there is no annotation room to use, and the queue is left as it is.
  if (!pending_.empty() && records_ > 0) {
    // What was said after the last record goes into its room left.
    addPending(last_.data(), &lastUsed_, lastEmpty_);
    try {
      // The annotation bytes are the last part of a record, so they start annotationBytes_ before
      // the end of the last one; its samples are not touched.
      writeAll(last_.data(), last_.size(), headerBytes_ + records_ * recordBytes_ - annotationBytes_,
               "the last record's annotations", false);
    } catch (const RecordingError&) {
      giveBack();
      throw;
    }
    annotationsWritten_ += static_cast<int64_t>(taken_.size());
    taken_.clear();
  }
  char count[9];
  std::snprintf(count, sizeof count, "%-8lld", static_cast<long long>(records_));
  // Written after everything else, so the count stays -1 if the annotations above could not be
  // written.
  writeAll(count, 8, 236, "the header's record count", false);
  const int synced = ::fdatasync(fd_);
  const int closed = ::close(fd_);
  // Cleared even when syncing or closing failed, so that neither the destructor nor a second
  // finish() closes the descriptor again.
  fd_ = -1;
  if (synced != 0 || closed != 0)
    throw RecordingError(shownAs_ + ": could not finish the file (" + std::strerror(errno) + ")");
}

}  // namespace vxhost
