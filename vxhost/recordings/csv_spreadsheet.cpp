// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/csv_spreadsheet.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "recordings/csv_fields.h"
#include "recordings/csv_lines.h"

namespace vxhost {

namespace {

// Reads a table of numbers as a recording, in two passes over the file. Construction runs scan():
// readHead() settles the separators and the column names, checkRow() tests the rows and hands
// times to takeTime(), and build() turns the gathered ranges, digits and row positions into blocks
// and signals. Later readBlock() parses rows again through values(), which relies on the
// separator, decimal sign and column count the scan settled. Column numbers (fields of a row) and
// signal numbers differ once a time column is left out; columns_ maps signals to fields.
constexpr const char* kHowToTell =
    " (tell the reader with --csv-separator, --csv-decimal or --rate where it guesses wrong)";

const char* SeparatorName(char sep) { return sep == '\t' ? "tab" : sep == ';' ? "semicolon" : "comma"; }

class SpreadsheetCsv final : public CsvFileRecording {
 public:
  SpreadsheetCsv(const std::string& path, const OpenOptions& options)
      : CsvFileRecording(path, "CSV (spreadsheet)"), dialect_(options.csv) {
    scan();
    checkChosen(options, "column");
  }

  void readBlock(size_t block, size_t signal, float* out) override {
    // One parsed row fills all signals, with signal c at c * stride. With the fields time, a, b,
    // columns_ is {1, 2}: a goes to into[0] and b to into[stride], while the time is parsed but
    // not stored.
    readCached(block, signal, out, "column", [&](std::string_view text, float* into, size_t stride) {
      if (!this->values(text)) return false;
      for (size_t c = 0; c < signals_.size(); ++c) into[c * stride] = static_cast<float>(values_[columns_[c]]);
      return true;
    });
  }

 private:
  // The numbers of a row, one per column, into values_; false when it is
  // no row of numbers of the right count.
  bool values(std::string_view text) {
    size_t count = 0;
    // The same tests as in checkRow(), but answered with false, as the message with line and field
    // belongs to the scan.
    if (!SplitCsvFields(text, sep_, kMaxCsvColumns, &fields_, &count) || count != names_.size()) return false;
    values_.resize(count);
    for (size_t c = 0; c < count; ++c)
      if (!ParseCsvNumber(fields_[c], decimal_, &values_[c])) return false;
    return true;
  }

  void scan();
  void readHead(LineReader* lines);
  void checkRow(int64_t line, std::string_view text);
  void takeTime(int64_t line, double t, std::string_view field);
  void build();

  CsvDialect dialect_;
  char sep_ = ',';
  char decimal_ = '.';
  std::vector<std::string> names_;  // every column's title, the time column's too
  std::vector<size_t> columns_;     // the field of each signal
  // The largest size_t means no time column; it equals no field index, so checkRow() then treats
  // all fields as values.
  size_t timeColumn_ = std::numeric_limits<size_t>::max();
  double timeUnit_ = 1;  // seconds per unit of the time column
  std::vector<std::string> units_;
  // Views into the text split last, good only while that text lives; each split fills them anew.
  std::vector<std::string_view> fields_;
  std::vector<double> values_;
  // What the scan gathers.
  int64_t rows_ = 0;
  double firstTime_ = 0, lastTime_ = 0, step_ = 0;
  // The finest last digit seen in the time column, as a power of ten in the column's own unit: -3
  // for times printed to 0.001.
  int timeDigit_ = std::numeric_limits<int>::max();
  // Indexed by field, like names_ and lastDigit_, whereas units_ is indexed by signal.
  std::vector<double> low_, high_;
  std::vector<int> lastDigit_;
};

void SpreadsheetCsv::readHead(LineReader* lines) {
  // The first two lines that are not blank decide the separator (a header
  // row and a row of data split alike) and whether the first is a header.
  std::vector<std::string> head;
  std::vector<int64_t> at;
  std::vector<int64_t> offsets;
  std::string_view text;
  while (head.size() < 2 && lines->Next(&text)) {
    if (IsBlankOrComment(text)) continue;
    head.emplace_back(text);
    at.push_back(lines->line());
    offsets.push_back(lines->lineOffset());
  }
  if (head.empty()) throw RecordingError(path_ + ": holds no rows");
  // A separator given in the options wins over the sniffed one. If neither decides, the first line
  // is searched for a semicolon, then a tab, and a comma is assumed, which also suits a file of
  // one column.
  sep_ = dialect_.separator ? dialect_.separator : SniffCsvSeparator(head);
  if (!sep_) sep_ = head[0].find(';') != std::string::npos ? ';' : head[0].find('\t') != std::string::npos ? '\t' : ',';
  // Without an option, a comma separator leaves the point as the decimal sign; semicolon and tab
  // imply decimal commas, as in "1,5;2,5".
  decimal_ = dialect_.decimal ? dialect_.decimal : sep_ == ',' ? '.' : ',';
  size_t count = 0;
  if (!SplitCsvFields(head[0], sep_, kMaxCsvColumns, &fields_, &count))
    fail(at[0], std::to_string(count) + " fields; a CSV recording has at most " + std::to_string(kMaxCsvColumns) +
                    " columns (the host keeps " + std::to_string(32) + " channels)");
  bool header = false;
  double v;
  // A single field that is no number makes the first line a header. If all are numbers, the line
  // is data and the columns are called "column 1", "column 2" and so on.
  for (std::string_view f : fields_) header = header || !ParseCsvNumber(f, decimal_, &v);
  for (size_t c = 0; c < fields_.size(); ++c) {
    std::string name = header ? UnquotedField(fields_[c]) : "column " + std::to_string(c + 1);
    if (name.empty()) name = "column " + std::to_string(c + 1);
    names_.push_back(name);
  }
  // Rows are read again from the first row of data.
  const size_t first = header ? 1 : 0;
  if (first >= head.size()) throw RecordingError(path_ + ": holds no rows of data, only its header row");
  lines->SeekTo(offsets[first], at[first]);
}

void SpreadsheetCsv::takeTime(int64_t line, double t, std::string_view field) {
  // From here on times are in seconds: 250 in a column of milliseconds (timeUnit_ 0.001) becomes
  // 0.25.
  t *= timeUnit_;
  timeDigit_ = std::min(timeDigit_, CsvLastDigitExponent(field, decimal_));
  // rows_ counts the rows before this one, since scan() raises it after checkRow() returns.
  if (rows_ == 0) {
    firstTime_ = lastTime_ = t;
    return;
  }
  const double step = t - lastTime_;
  // Times printed to a digit step by that digit at the most unevenly.
  const double slack = std::pow(10.0, timeDigit_) * timeUnit_ * 1.01 + 1e-9 * std::fabs(t);
  if (rows_ == 1) {
    // Written as a negation so that a NaN step would be refused along with zero and negative ones.
    if (!(step > 0))
      fail(line, "the time column '" + names_[timeColumn_] + "' does not rise (" + FormatNumber(lastTime_) +
                     " s, then " + FormatNumber(t) + " s); give --rate R for rows evenly spaced in time");
    // The first step stays the reference for all later rows. Times 0.000, 0.333, 0.667 step by
    // 0.333 and then 0.334; the difference of 0.001 is within the slack of about 0.00101.
    step_ = step;
  } else if (std::fabs(step - step_) > slack) {
    fail(line, "the time column '" + names_[timeColumn_] + "' steps by " + FormatNumber(step) + " s here and by " +
                   FormatNumber(step_) +
                   " s before: the rows are not evenly spaced in time. Split the file where "
                   "the time jumps, or give --rate R to take the rows as evenly spaced");
  }
  lastTime_ = t;
}

void SpreadsheetCsv::checkRow(int64_t line, std::string_view text) {
  size_t count = 0;
  if (!SplitCsvFields(text, sep_, kMaxCsvColumns, &fields_, &count))
    fail(line,
         std::to_string(count) + " fields; a CSV recording has at most " + std::to_string(kMaxCsvColumns) + " columns");
  // The hint about options is added for the first row of data only, where a wrongly guessed
  // separator would show; a later mismatch concerns that row.
  if (count != names_.size())
    fail(line, std::to_string(count) + " fields, but the first row has " + std::to_string(names_.size()) + " (" +
                   SeparatorName(sep_) + "-separated" + (rows_ == 0 ? std::string(kHowToTell) : std::string()) + ")");
  for (size_t c = 0; c < count; ++c) {
    double v = 0;
    if (!ParseCsvNumber(fields_[c], decimal_, &v))
      fail(line, "field " + std::to_string(c + 1) + " ('" + names_[c] + "'): '" + std::string(fields_[c]) +
                     "' is not a number" +
                     (decimal_ == '.' && fields_[c].find(',') != std::string_view::npos
                          ? " (with decimal commas, give --csv-decimal ,)"
                          : std::string(kHowToTell)));
    // The time column takes no part in the value ranges; its digits are tracked in takeTime().
    if (c == timeColumn_) {
      takeTime(line, v, fields_[c]);
      continue;
    }
    low_[c] = std::min(low_[c], v);
    high_[c] = std::max(high_[c], v);
    lastDigit_[c] = std::min(lastDigit_[c], CsvLastDigitExponent(fields_[c], decimal_));
  }
}

void SpreadsheetCsv::scan() {
  LineReader lines(file());
  std::string_view text;
  readHead(&lines);
  for (size_t c = 0; c < names_.size(); ++c) {
    std::string title, unit;
    CsvTitleAndUnit(names_[c], &title, &unit);
    double seconds = 1;
    // Without a given rate, the first column that looks like a time gives the time, and a second
    // one becomes an ordinary signal. With a given rate, columns that look like times are dropped
    // altogether, neither used nor offered as signals.
    if (timeColumn_ == std::numeric_limits<size_t>::max() && dialect_.rate <= 0 &&
        CsvTimeColumn(title, unit, &seconds)) {
      timeColumn_ = c;
      timeUnit_ = seconds;
    } else if (!(dialect_.rate > 0 && CsvTimeColumn(title, unit, &seconds))) {
      columns_.push_back(c);
      units_.push_back(unit);
    }
    names_[c] = title;
  }
  if (columns_.empty()) throw RecordingError(path_ + ": holds no column of values beside its time column");
  // Starting from opposite infinities lets the first value set both ends of the range.
  low_.assign(names_.size(), std::numeric_limits<double>::infinity());
  high_.assign(names_.size(), -std::numeric_limits<double>::infinity());
  lastDigit_.assign(names_.size(), std::numeric_limits<int>::max());
  while (lines.Next(&text)) {
    if (IsBlankOrComment(text)) continue;
    checkRow(lines.line(), text);
    // Notes where each block's first row begins, so that it can be found again. Blank and comment
    // lines are skipped before this, so blocks are counted in rows and not in lines.
    if (rows_ % kMaxBlockLength == 0) chunks_.push_back(RowsAt{lines.lineOffset(), lines.line()});
    ++rows_;
  }
  // The loop ends alike at the end of the file and on a read error; without this test a broken
  // read would pass as a shorter recording.
  if (lines.Failed()) throw RecordingError(path_ + ": cannot read the recording: " + std::strerror(errno));
  if (rows_ == 0) throw RecordingError(path_ + ": holds no rows of data, only its header row");
  build();
}

void SpreadsheetCsv::build() {
  double rate = dialect_.rate;
  // A given rate wins; otherwise the rate comes from the time column.
  if (!(rate > 0)) {
    if (timeColumn_ == std::numeric_limits<size_t>::max())
      throw RecordingError(path_ +
                           ": has no time column (one named time, t or seconds, with its unit in brackets: "
                           "'Time (s)') to give the samples per second; give --rate R");
    // The rate is intervals over time, so it needs two rows: 1001 rows from 0 s to 10 s give 1000
    // / 10 = 100 per second.
    if (rows_ < 2) throw RecordingError(path_ + ": one row of data tells no rate; give --rate R");
    // The whole span, not one step, for the most digits.
    rate = static_cast<double>(rows_ - 1) / (lastTime_ - firstTime_);
  }
  const double start = timeColumn_ == std::numeric_limits<size_t>::max() ? 0 : firstTime_;
  std::vector<double> low, high;
  for (size_t c : columns_) {
    double lo = low_[c], hi = high_[c];
    // A constant column would have an empty range, so it is widened: a steady 5 gets 4 to 6.
    if (lo == hi) {
      lo -= 1;
      hi += 1;
    }
    low.push_back(lo);
    high.push_back(hi);
  }
  for (size_t k = 0; k < chunks_.size(); ++k) {
    BlockInfo b;
    b.group = 1;
    // Widened before multiplying, since size_t has 32 bits on this target. If kMaxBlockLength were
    // 1000, 2500 rows would give blocks of 1000, 1000 and 500.
    const int64_t done = static_cast<int64_t>(k) * kMaxBlockLength;
    b.length = static_cast<int32_t>(std::min<int64_t>(kMaxBlockLength, rows_ - done));
    // Derived from the rate and not from the printed time, so blocks follow one another without
    // gaps from rounding.
    b.startSeconds = start + static_cast<double>(done) / rate;
    // All blocks carry the range of the whole column, not their own.
    b.rangeLow = low;
    b.rangeHigh = high;
    blocks_.push_back(std::move(b));
  }
  for (size_t k = 0; k < columns_.size(); ++k) {
    SignalInfo s;
    s.title = names_[columns_[k]];
    s.unit = units_[k];
    s.sampleRate = rate;
    s.physicalMin = low[k];
    s.physicalMax = high[k];
    // The finest digit printed in the column: a last digit of -2 gives a step of 0.01.
    s.printedStep = std::pow(10.0, lastDigit_[columns_[k]]);
    signals_.push_back(std::move(s));
  }
}

}  // namespace

std::unique_ptr<FileRecording> OpenSpreadsheetCsv(const std::string& path, const OpenOptions& options) {
  return std::make_unique<SpreadsheetCsv>(path, options);
}

}  // namespace vxhost
