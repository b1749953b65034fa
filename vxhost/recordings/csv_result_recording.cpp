/*
 * Opens a computed result stored as CSV and serves its value columns as signals. The constructor
 * scans the whole file once: comment lines give the rate, the start and the computed columns, the
 * column line then sizes the per-column state, and data rows are checked and grouped into blocks.
 * The rate must therefore come before the column line. The scan keeps the ranges and the place of
 * each store block's first row, not the samples; readBlock seeks to that place and parses the rows
 * again on each call.
 */
#include "recordings/csv_result_recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "recordings/csv_lines.h"
#include "recordings/csv_result_writer.h"

namespace vxhost {

namespace {

// The fields of the column line, where a name with a comma is quoted.
std::vector<std::string> ColumnNames(std::string_view line) {
  // Begins with one empty name, so back() is valid and an empty line still gives one field.
  std::vector<std::string> names(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote character and does not end the quoted
      // part, so the second one is skipped.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        names.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        names.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      names.emplace_back();
    } else {
      names.back() += c;
    }
  }
  return names;
}

// "Photometer (V)" as the title and the unit; "Detector" has no unit.
void TitleAndUnit(const std::string& column, std::string* title, std::string* unit) {
  // The last " (" is taken, so 'Flow (net) (ml/s)' gives the title 'Flow (net)' and the unit
  // 'ml/s'. The 3 subtracted below covers the space and both parentheses.
  const size_t open = column.rfind(" (");
  if (!column.empty() && column.back() == ')' && open != std::string::npos) {
    *title = column.substr(0, open);
    *unit = column.substr(open + 2, column.size() - open - 3);
  } else {
    *title = column;
    unit->clear();
  }
}

struct RowsAt {
  int64_t offset;  // of the line holding the block's first row
  int64_t line;
};

class CsvResultRecording final : public CsvFileRecording {
 public:
  CsvResultRecording(const std::string& path, const OpenOptions& options)
      : CsvFileRecording(path, "CSV (a vxhost result)") {
    Scan();
    checkChosen(options, "signal");
  }

  void readBlock(size_t block, size_t signal, float* out) override {
    if (block >= blocks_.size() || signal >= signals_.size())
      throw RecordingError(path_ + ": no block " + std::to_string(block + 1) + " of signal " +
                           std::to_string(signal + 1));
    const size_t length = static_cast<size_t>(blocks_[block].length);
    LineReader lines(file());
    // rows_ has one entry per entry of blocks_, in the same order: DataRow notes a place at the
    // rows where EndBlock later cuts.
    lines.SeekTo(rows_[block].offset, rows_[block].line);
    std::string_view text;
    std::vector<std::string_view> fields;
    for (size_t row = 0; row < length;) {
      // Next does not advance the line number at the end of the file, so the missing line is the
      // one after the last read.
      if (!lines.Next(&text)) throw Changed(lines.line() + 1);
      if (IsBlankOrComment(text)) continue;
      Split(text, ',', &fields);
      double v = 0;
      // The time and block fields come first, so signal 0 stands in fields[2].
      if (fields.size() != columns_ + 2 || !Value(fields[signal + 2], signal, &v)) throw Changed(lines.line());
      out[row++] = static_cast<float>(v);
    }
  }

 private:
  RecordingError Changed(int64_t line) const {
    return RecordingError(path_ + ":" + std::to_string(line) +
                          ": the file has changed since it was opened; open it again");
  }
  [[noreturn]] void Fail(int64_t line, const std::string& what) const {
    throw RecordingError(path_ + ":" + std::to_string(line) + ": " + what);
  }

  // A value of a column: a number, or NaN ("no value") in a computed one.
  bool Value(std::string_view field, size_t column, double* v) const {
    // Only the exact spelling 'NaN' is taken here, and only in a computed column; other text must
    // parse as a finite number.
    if (computed_[column] && TrimSpaces(field) == "NaN") {
      *v = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    return ParseFiniteNumber(field, v);
  }

  // What the scan carries from row to row.
  struct ScanState {
    bool columnsKnown = false;
    std::vector<size_t> computedColumns;
    std::vector<double> low, high;
    // Starting at 0 makes DataRow demand that the first block of the file is number 1.
    int64_t lastBlock = 0, blockRows = 0;
    // With the previous end at minus infinity the first block cannot seem to continue another, so
    // it opens group 1.
    double blockStart = 0, previousEnd = -std::numeric_limits<double>::infinity();
    int32_t group = 0;
    std::vector<RowsAt> blockRowsAt;
  };

  // The blocks of the rows of one block of the result: a block that does
  // not start where the one before ended begins a group (the gaps were in
  // the recording).
  void EndBlock(ScanState& st) {
    // DataRow also calls this at the very first block, when there is nothing to close yet.
    if (st.blockRows == 0) return;
    // Half a sample of slack: at 1000 per second, after an end at 0.5 s, a start at 0.5003 s
    // continues the group and one at 0.6 s begins a new one.
    if (!(std::fabs(st.blockStart - st.previousEnd) <= 0.5 / rate_)) ++st.group;
    for (int64_t done = 0; done < st.blockRows; done += kMaxBlockLength) {
      BlockInfo b;
      b.group = st.group;
      b.length = static_cast<int32_t>(std::min<int64_t>(kMaxBlockLength, st.blockRows - done));
      b.startSeconds = st.blockStart + static_cast<double>(done) / rate_;
      blocks_.push_back(b);
    }
    st.previousEnd = st.blockStart + static_cast<double>(st.blockRows) / rate_;
  }

  void CommentLine(ScanState& st, int64_t line, std::string_view text) {
    const std::string_view s = TrimSpaces(text.substr(1));
    if (s.rfind("start: ", 0) == 0) {
      start_ = std::string(TrimSpaces(s.substr(7)));
      if (start_ == "unknown") start_.clear();
    } else if (s.rfind("rate: ", 0) == 0) {
      std::string_view r = TrimSpaces(s.substr(6));
      // '1000/s' becomes '1000'.
      if (r.size() > 2 && r.substr(r.size() - 2) == "/s") r.remove_suffix(2);
      if (!ParseFiniteNumber(r, &rate_) || !(rate_ > 0)) Fail(line, "'" + std::string(s) + "' gives no rate");
    } else if (s.rfind("computed columns: ", 0) == 0) {
      std::vector<std::string_view> numbers;
      Split(s.substr(18), ',', &numbers);
      for (std::string_view n : numbers) {
        int64_t c = 0;
        // Column numbers count from 1 and include time and block, so column 3 is value column 0.
        // The upper limit is checked in ColumnLine, once the number of columns is known.
        if (!ParseInteger(n, &c) || c < 3) Fail(line, "'" + std::string(s) + "' names no column of values");
        st.computedColumns.push_back(static_cast<size_t>(c - 3));
      }
    }
  }

  void ColumnLine(ScanState& st, int64_t line, std::string_view text) {
    if (!(rate_ > 0)) Fail(line, "the comment lines before the columns give no rate ('# rate: R/s')");
    // Counts commas inside quotes too, and refuses the line before any name is built.
    if (static_cast<size_t>(std::count(text.begin(), text.end(), ',')) >= kMaxCsvColumns)
      Fail(line, "more than " + std::to_string(kMaxCsvColumns) + " columns; a result has a few");
    const std::vector<std::string> names = ColumnNames(text);
    if (names.size() < 3 || names[0] != "time (s)" || names[1] != "block")
      Fail(line, "the column line must begin with 'time (s),block' and name a column of values");
    columns_ = names.size() - 2;
    computed_.assign(columns_, false);
    // At least three names were required above, so columns_ is at least 1 and this cannot wrap.
    // For time, block and two value columns it marks index 1.
    if (st.computedColumns.empty()) st.computedColumns.push_back(columns_ - 1);  // the output, last
    for (size_t c : st.computedColumns) {
      if (c >= columns_) Fail(line, "the comment lines name a computed column the column line does not have");
      computed_[c] = true;
    }
    for (size_t c = 0; c < columns_; ++c) {
      SignalInfo s;
      TitleAndUnit(names[c + 2], &s.title, &s.unit);
      s.sampleRate = rate_;
      signals_.push_back(s);
    }
    st.low.assign(columns_, std::numeric_limits<double>::infinity());
    st.high.assign(columns_, -std::numeric_limits<double>::infinity());
    st.columnsKnown = true;
  }

  void DataRow(ScanState& st, const LineReader& lines, std::string_view text,
               std::vector<std::string_view>* fieldsOut) {
    const int64_t line = lines.line();
    std::vector<std::string_view>& fields = *fieldsOut;
    // SplitLimited leaves `fields` empty when it refuses a line, which the message uses to tell
    // too many fields from a wrong count.
    if (!SplitLimited(text, ',', &fields) || fields.size() != columns_ + 2)
      Fail(line, (fields.empty() ? std::string("too many") : std::to_string(fields.size())) +
                     " fields, but the column line names " + std::to_string(columns_ + 2));
    double time = 0;
    int64_t block = 0;
    if (!ParseFiniteNumber(fields[0], &time))
      Fail(line, "field 1 (time): '" + std::string(fields[0]) + "' is not a time");
    if (!ParseInteger(fields[1], &block) || block < 1)
      Fail(line, "field 2 (block): '" + std::string(fields[1]) + "' is not a block number");
    if (block != st.lastBlock) {
      if (block != st.lastBlock + 1)
        Fail(line, "block " + std::to_string(block) + " follows block " + std::to_string(st.lastBlock) +
                       "; the blocks of a result come in order, one after the other");
      // Must come before the resets below, since it cuts the finished block by its old start and
      // row count and sets previousEnd for the overlap check.
      EndBlock(st);
      st.lastBlock = block;
      st.blockRows = 0;
      // The first row's time places the whole block; later rows need a valid time, but their
      // positions follow from the rate.
      st.blockStart = time;
      if (!blocks_.empty() && time < st.previousEnd - 0.5 / rate_)
        Fail(line, "block " + std::to_string(block) + " starts at " + FormatNumber(time) +
                       " s, before the block before it ends");
      st.blockRowsAt.push_back(RowsAt{lines.lineOffset(), line});
    } else if (st.blockRows > 0 && st.blockRows % kMaxBlockLength == 0) {
      st.blockRowsAt.push_back(RowsAt{lines.lineOffset(), line});
    }
    for (size_t c = 0; c < columns_; ++c) {
      double v = 0;
      if (!Value(fields[c + 2], c, &v))
        Fail(line, "field " + std::to_string(c + 3) + " ('" + signals_[c].title + "'): '" + std::string(fields[c + 2]) +
                       "' is not a number" + (computed_[c] ? " or NaN" : ""));
      // Missing values take no part in the column's range.
      if (!std::isnan(v)) {
        st.low[c] = std::min(st.low[c], v);
        st.high[c] = std::max(st.high[c], v);
      }
    }
    ++st.blockRows;
  }

  void Scan() {
    LineReader lines(file());
    std::string_view text;
    std::vector<std::string_view> fields;
    ScanState st;
    while (lines.Next(&text)) {
      const int64_t line = lines.line();
      if (TrimSpaces(text).empty()) continue;
      if (text.front() == '#') {
        // Comment lines after the column line are skipped, so they cannot change the rate or the
        // computed columns.
        if (!st.columnsKnown) CommentLine(st, line, text);
      } else if (!st.columnsKnown) {
        ColumnLine(st, line, text);
      } else {
        DataRow(st, lines, text, &fields);
      }
    }
    if (lines.Failed()) throw RecordingError(path_ + ": cannot read the recording: " + std::strerror(errno));
    if (!st.columnsKnown) throw RecordingError(path_ + ": a vxhost result without its column line");
    // No further row comes to close the last block, so it is closed here.
    EndBlock(st);
    if (blocks_.empty()) throw RecordingError(path_ + ": a vxhost result without rows");
    rows_ = st.blockRowsAt;
    for (size_t c = 0; c < columns_; ++c) {
      double lo = st.low[c], hi = st.high[c];
      if (!(lo <= hi)) lo = hi = 0;  // every value NaN
      // A constant column is widened by 1 on each side, so 4 to 4 becomes 3 to 5; a column of NaN
      // alone becomes -1 to 1.
      if (lo == hi) {
        lo -= 1;
        hi += 1;
      }
      signals_[c].physicalMin = lo;
      signals_[c].physicalMax = hi;
    }
    // The ranges are known only after the last row, so blocks get them here: each block carries
    // its columns' range over the whole file.
    for (BlockInfo& b : blocks_) {
      for (size_t c = 0; c < columns_; ++c) {
        b.rangeLow.push_back(signals_[c].physicalMin);
        b.rangeHigh.push_back(signals_[c].physicalMax);
      }
    }
  }

  double rate_ = 0;
  size_t columns_ = 0;
  std::vector<bool> computed_;  // per column of values: NaN means no value there
  std::vector<RowsAt> rows_;    // per block
};

}  // namespace

// A file that cannot be opened answers false and does not throw.
bool IsCsvResult(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Zeroed and read one byte short of its size, so the text stays terminated.
  char head[64] = {};
  const size_t n = std::fread(head, 1, sizeof head - 1, f);
  std::fclose(f);
  const size_t mark = std::strlen(kCsvResultMark);
  // The mark must be followed by a line end, so a longer first line that merely begins with it
  // does not match.
  return n > mark && std::strncmp(head, kCsvResultMark, mark) == 0 && (head[mark] == '\n' || head[mark] == '\r');
}

std::unique_ptr<FileRecording> OpenCsvResultRecording(const std::string& path, const OpenOptions& options) {
  return std::make_unique<CsvResultRecording>(path, options);
}

}  // namespace vxhost
