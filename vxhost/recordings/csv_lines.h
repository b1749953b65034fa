// Reading our CSV files line by line: the CSV recording and the CSV result
// that compute writes share it. Lines keep their byte offsets, so that a
// block's rows can be found again and read on demand.
#pragma once

// Recordings may pass 2 GiB on this 32-bit target.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordings/csv_fields.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"

namespace vxhost {

// Lines with their byte offsets, so that a block's rows can be found again.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  ~LineReader() { std::free(buf_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  void SeekTo(int64_t offset, int64_t line) {
    fseeko(f_, static_cast<off_t>(offset), SEEK_SET);
    offset_ = offset;
    line_ = line - 1;
  }

  // The next line without its end; false at the end of the file.
  bool Next(std::string_view* text) {
    lineOffset_ = offset_;
    ssize_t n = ::getline(&buf_, &cap_, f_);
    if (n < 0) return false;
    offset_ += n;
    ++line_;
    size_t len = static_cast<size_t>(n);
    while (len > 0 && (buf_[len - 1] == '\n' || buf_[len - 1] == '\r')) --len;
    std::string_view s(buf_, len);
    // A byte-order mark is not part of the first field.
    if (lineOffset_ == 0 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    *text = s;
    return true;
  }

  bool Failed() const { return std::ferror(f_) != 0; }
  int64_t line() const { return line_; }  // 1-based number of the last line read
  int64_t lineOffset() const { return lineOffset_; }

 private:
  FILE* f_;
  char* buf_ = nullptr;
  size_t cap_ = 0;
  int64_t offset_ = 0;
  int64_t lineOffset_ = 0;
  int64_t line_ = 0;
};

// A number in a message: "%g".
inline std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

inline bool IsBlankOrComment(std::string_view s) {
  s = TrimSpaces(s);
  return s.empty() || s.front() == '#';
}

inline void Split(std::string_view line, char sep, std::vector<std::string_view>* fields) {
  fields->clear();
  size_t at = 0;
  for (;;) {
    size_t next = line.find(sep, at);
    if (next == std::string_view::npos) {
      fields->push_back(TrimSpaces(line.substr(at)));
      return;
    }
    fields->push_back(TrimSpaces(line.substr(at, next - at)));
    at = next + 1;
  }
}

// Split, refusing a line of more than kMaxCsvColumns fields before any of
// them is kept: false, with fields empty.
inline bool SplitLimited(std::string_view line, char sep, std::vector<std::string_view>* fields) {
  if (static_cast<size_t>(std::count(line.begin(), line.end(), sep)) >= kMaxCsvColumns) {
    fields->clear();
    return false;
  }
  Split(line, sep, fields);
  return true;
}

// What the two CSV readers share: the file, open for the recording's life
// (closed also when a constructor refuses it), and the layout they fill
// while they scan it. Every column of values is a signal.
// Where a store block's rows begin in the file.
struct RowsAt {
  int64_t offset;  // of the line holding the first row
  int64_t line;
};

class CsvFileRecording : public FileRecording {
 public:
  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return start_; }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  const std::vector<std::string>& notices() const override { return notices_; }
  const std::string& formatName() const override { return formatName_; }
  size_t fileSignalCount() const override { return signals_.size(); }
  size_t fileSignalNumber(size_t kept) const override { return kept + 1; }

 protected:
  // Opens the file; throws RecordingError naming it.
  CsvFileRecording(const std::string& path, std::string formatName) : path_(path), formatName_(std::move(formatName)) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
    file_.reset(f);
  }
  // After the scan: refuses a chosen signal the file does not have, calling
  // its columns `what` ("channel", "signal").
  void checkChosen(const OpenOptions& options, const char* what) const {
    if (options.chosenSignal >= signals_.size())
      throw RecordingError(path_ + ": has no " + what + " " + std::to_string(options.chosenSignal + 1) + "; its " +
                           what + "s are 1 to " + std::to_string(signals_.size()));
  }
  FILE* file() const { return file_.get(); }

  // Signal `signal` of block `block` (both 0-based) into `out`, from a cache
  // of the whole block, whose rows are read again from chunks_[block] when
  // another block is asked for. `row(text, values, stride)` puts a data
  // row's values at values[c * stride] for each column c and answers false
  // when the row is no longer what the scan found. `what` names a column in
  // messages ("channel", "column").
  template <typename RowValues>
  void readCached(size_t block, size_t signal, float* out, const char* what, RowValues&& row) {
    if (block >= blocks_.size() || signal >= signals_.size())
      throw RecordingError(path_ + ": no block " + std::to_string(block + 1) + " of " + what + " " +
                           std::to_string(signal + 1));
    const size_t length = static_cast<size_t>(blocks_[block].length);
    if (cachedBlock_ != block) {
      cachedBlock_ = SIZE_MAX;
      cache_.resize(length * signals_.size());
      LineReader lines(file());
      lines.SeekTo(chunks_[block].offset, chunks_[block].line);
      std::string_view text;
      for (size_t r = 0; r < length;) {
        if (!lines.Next(&text)) throw changed(lines.line() + 1);
        if (IsBlankOrComment(text)) continue;
        if (!row(text, cache_.data() + r, length)) throw changed(lines.line());
        ++r;
      }
      cachedBlock_ = block;
    }
    std::copy_n(cache_.begin() + static_cast<std::ptrdiff_t>(signal * length), length, out);
  }
  RecordingError changed(int64_t line) const {
    return RecordingError(path_ + ":" + std::to_string(line) +
                          ": the file has changed since it was opened; open it again");
  }
  [[noreturn]] void fail(int64_t line, const std::string& what) const {
    throw RecordingError(path_ + ":" + std::to_string(line) + ": " + what);
  }

  std::string path_;
  std::string start_;
  std::vector<SignalInfo> signals_;
  std::vector<BlockInfo> blocks_;
  std::vector<std::string> notices_;
  std::vector<RowsAt> chunks_;  // where each store block's rows begin

 private:
  size_t cachedBlock_ = SIZE_MAX;
  std::vector<float> cache_;  // the cached block, column after column
  struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  const std::string formatName_;
  std::unique_ptr<FILE, FileCloser> file_;
};

}  // namespace vxhost
