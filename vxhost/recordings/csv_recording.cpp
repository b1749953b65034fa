// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/csv_recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "recordings/csv_fields.h"
#include "recordings/csv_lines.h"
#include "recordings/csv_spreadsheet.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

// tolower is defined for unsigned char values, and a byte of UTF-8 text may be negative as a char,
// so each one is cast first. 'Rate' and 'RATE' both come out as the 'rate' that header words are
// compared with.
std::string Lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The trailing %c would make a seventh match if anything followed the seconds, so exactly six
// matches mean the text ends there.
bool ValidDateTime(const std::string& s) {
  int y, mo, d, h, mi, se;
  char tail;
  if (s.size() != 19 || std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
    return false;
  // The widths in sscanf are upper limits and %d skips leading spaces, so the separators are also
  // checked at their fixed places.
  if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDaysIn[mo - 1] || h > 23 || mi > 59 || se > 59) return false;
  // The table lets February have 29 days; the 29th is then refused outside leap years. 2024 and
  // 2000 are leap years, 2023 and 1900 are not.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(mo == 2 && d == 29 && !leap);
}

// A block as the file writes it: rows after one "block" row (or the start).
struct FileBlock {
  double startSeconds = 0;
  int64_t rows = 0;
  int64_t blockLine = 0;                         // line of its "block" row, 0 for the implicit first block
  // StartBlock sets both or neither, together with `outside`, which stays empty without an
  // explicit range.
  std::optional<std::vector<double>> low, high;  // explicit input ranges, or none
  std::vector<RowsAt> chunks;                    // one per store block
  std::vector<int64_t> outside;                  // values beyond the explicit range, per channel
};

// The constructor scans the whole file and throws on the first row it cannot accept, so a
// constructed object has at least one block with rows. The scan keeps no samples; readBlock parses
// them again from the offsets in chunks_.
class CsvRecording final : public CsvFileRecording {
 public:
  CsvRecording(const std::string& path, const OpenOptions& options) : CsvFileRecording(path, "CSV") {
    Scan();
    checkChosen(options, "channel");
  }

  void readBlock(size_t block, size_t signal, float* out) override {
    const size_t n = signals_.size();
    std::vector<std::string_view> fields;
    // Between the first and last row of a store block the scan accepts nothing but blank and
    // comment lines: a header word there is refused and a 'block' row ends the block. A line with
    // another field count or a non-number therefore means the file has changed.
    readCached(block, signal, out, "channel", [&](std::string_view text, float* into, size_t stride) {
      Split(text, sep_, &fields);
      if (fields.size() != n) return false;
      for (size_t c = 0; c < n; ++c) {
        double v;
        if (!ParseFiniteNumber(fields[c], &v)) return false;
        // `into` already points at this row in the first column, and stride is the block's length.
        // With 1000 rows, row 3 of column 2 (both from 0) lands at index 2003 of the cache.
        into[c * stride] = static_cast<float>(v);
      }
      return true;
    });
  }

 private:
  // The numbers of a 'low' or 'high' row, in the order of 'channels'. fields[0] is the word
  // itself, so channel c stands in fields[c + 1], which messages counting from 1 call field c + 2.
  std::vector<double> Numbers(int64_t line, const std::vector<std::string_view>& fields, const char* word) const {
    if (names_.empty()) fail(line, std::string("'") + word + "' needs the 'channels' row before it");
    if (fields.size() - 1 != names_.size())
      fail(line, std::string("'") + word + "' has " + std::to_string(fields.size() - 1) +
                     " values, but 'channels' names " + std::to_string(names_.size()) +
                     " channels (one value per channel)");
    std::vector<double> v(names_.size());
    for (size_t c = 0; c < names_.size(); ++c)
      if (!ParseFiniteNumber(fields[c + 1], &v[c]))
        fail(line, "field " + std::to_string(c + 2) + " (" + word + " of '" + names_[c] + "'): '" +
                       std::string(fields[c + 1]) + "' is not a number");
    return v;
  }

  // What the scan carries from row to row.
  struct ScanState {
    bool sepKnown = false;
    // A range stays in force for later blocks until another row replaces it, so a later block may
    // change just one of the two limits.
    std::optional<std::vector<double>> low, high;  // in force for the block being read
    int64_t lowLine = 0, highLine = 0;
    // Starts with the implicit first block, so back() is valid before a 'block' row has come.
    std::vector<FileBlock> fileBlocks = std::vector<FileBlock>(1);
    std::vector<double> minSeen, maxSeen;  // over blocks without an explicit range
    std::vector<double> values;
  };

  // One pass in which the first field decides which handler takes a line, and each handler checks
  // its row against what came before. Build runs last, when row counts and ranges are complete.
  void Scan() {
    LineReader lines(file());
    std::string_view text;
    std::vector<std::string_view> fields;
    ScanState state;
    while (lines.Next(&text)) {
      const int64_t line = lines.line();
      if (IsBlankOrComment(text)) continue;
      if (!state.sepKnown) {
        // The first line that is neither blank nor a comment settles the separator for the whole
        // file; a tab anywhere in it wins over commas.
        sep_ = text.find('\t') != std::string_view::npos ? '\t' : ',';
        state.sepKnown = true;
      }
      if (!SplitLimited(text, sep_, &fields))
        fail(line, "more than " + std::to_string(kMaxCsvColumns) + " fields; a CSV recording has at most " +
                       std::to_string(kMaxCsvColumns) + " columns (the host keeps 32 channels)");
      double first;
      // Tried before the header words, so a data row whose first value is garbled reaches
      // HeaderRow and is refused there as an unknown word.
      if (ParseFiniteNumber(fields[0], &first)) {
        DataRow(state, line, fields, lines.lineOffset());
        continue;
      }
      const std::string word = Lower(fields[0]);
      if (word == "block")
        BlockRow(state, line, fields);
      else
        HeaderRow(state, line, fields, word);
    }
    // Next answers false both at the end and on a read error; without this check a half-read file
    // would pass for a shorter recording.
    if (lines.Failed()) throw RecordingError(path_ + ": cannot read the recording: " + std::strerror(errno));
    const std::vector<FileBlock>& fileBlocks = state.fileBlocks;
    const FileBlock& last = fileBlocks.back();
    // Only the last block can be empty here, because BlockRow refuses a new block after a 'block'
    // row without data.
    if (last.rows == 0) {
      if (last.blockLine != 0 && fileBlocks.size() > 1) fail(last.blockLine, "the block started here has no data rows");
      if (fileBlocks.size() == 1) {
        if (names_.empty())
          throw RecordingError(path_ + ": holds no 'channels' row and no data; is it a CSV recording?");
        throw RecordingError(path_ + ": holds no data rows");
      }
    }
    if (units_.empty()) units_.assign(names_.size(), "");
    Build(fileBlocks, state.minSeen, state.maxSeen);
  }

  // The input range in force when a block's first row comes.
  void StartBlock(ScanState& state, FileBlock& current) const {
    // This waits for the first data row because 'low' and 'high' may come in either order.
    if (state.low.has_value() != state.high.has_value())
      fail(state.low ? state.lowLine : state.highLine, std::string("'") + (state.low ? "low" : "high") + "' without '" +
                                                           (state.low ? "high" : "low") +
                                                           "': give both rows of an input range");
    if (!state.low) return;
    for (size_t c = 0; c < names_.size(); ++c)
      if (!((*state.low)[c] < (*state.high)[c]))
        fail(state.highLine, "the input range of '" + names_[c] + "' is " + FormatNumber((*state.low)[c]) + " to " +
                                 FormatNumber((*state.high)[c]) + "; 'low' must be below 'high'");
    // Copied, since a later block may replace the range in the state while Build still needs this
    // block's own.
    current.low = state.low;
    current.high = state.high;
    current.outside.assign(names_.size(), 0);
  }

  void DataRow(ScanState& state, int64_t line, const std::vector<std::string_view>& fields, int64_t offset) {
    FileBlock& current = state.fileBlocks.back();
    if (names_.empty()) fail(line, "a data row before the 'channels' row, which names the channels");
    if (rate_ <= 0) fail(line, "a data row before the 'rate' row, which gives the samples per second");
    const size_t n = names_.size();
    if (fields.size() != n)
      fail(line, std::to_string(fields.size()) + " fields, but 'channels' names " + std::to_string(n) +
                     " channels (one value per channel in every row)");
    if (current.rows == 0) StartBlock(state, current);
    std::vector<double>& values = state.values;
    values.resize(n);
    for (size_t c = 0; c < n; ++c)
      if (!ParseFiniteNumber(fields[c], &values[c]))
        fail(line, "field " + std::to_string(c + 1) + " ('" + names_[c] + "'): '" + std::string(fields[c]) +
                       "' is not a number");
    for (size_t c = 0; c < n; ++c) {
      // Keeps the finest decimal place seen in the column; Build turns an exponent of -3 into a
      // printed step of 0.001.
      lastDigit_[c] = std::min(lastDigit_[c], LastDigitExponent(fields[c]));
      const double v = values[c];
      if (current.low) {
        // The limits themselves count as inside. Values beyond them are accepted, and Build
        // reports their number in a notice.
        if (v < (*current.low)[c] || v > (*current.high)[c]) ++current.outside[c];
      } else {
        // Blocks with an explicit range do not feed these, so the default range reflects just the
        // blocks that use it.
        state.minSeen[c] = std::min(state.minSeen[c], v);
        state.maxSeen[c] = std::max(state.maxSeen[c], v);
      }
    }
    // Tested before the row is counted, so a place is noted for row 0 and again after each full
    // store block.
    if (current.rows % kMaxBlockLength == 0) current.chunks.push_back(RowsAt{offset, line});
    ++current.rows;
  }

  void ChannelsRow(ScanState& state, int64_t line, const std::vector<std::string_view>& fields) {
    if (!names_.empty()) fail(line, "a second 'channels' row");
    if (fields.size() < 2) fail(line, "'channels' names no channel");
    for (size_t c = 1; c < fields.size(); ++c) {
      if (fields[c].empty())
        fail(line, "field " + std::to_string(c + 1) + ": channel " + std::to_string(c) + " has no name");
      names_.emplace_back(fields[c]);
    }
    // These starting values give way to whatever a row brings. A minimum still above its maximum
    // tells Build that no row fed the default range.
    lastDigit_.assign(names_.size(), std::numeric_limits<int>::max());
    state.minSeen.assign(names_.size(), std::numeric_limits<double>::infinity());
    state.maxSeen.assign(names_.size(), -std::numeric_limits<double>::infinity());
  }

  void HeaderRow(ScanState& state, int64_t line, const std::vector<std::string_view>& fields, const std::string& word) {
    const FileBlock& current = state.fileBlocks.back();
    // A 'block' row before any data reuses the implicit first block, so the count stays 1 and
    // header rows may still follow it.
    const bool beforeData = state.fileBlocks.size() == 1 && state.fileBlocks[0].rows == 0;
    auto headerOnly = [&](const char* w) {
      if (!beforeData) fail(line, std::string("'") + w + "' must come before the first data row");
    };
    if (word == "channels") {
      headerOnly("channels");
      ChannelsRow(state, line, fields);
    } else if (word == "units") {
      headerOnly("units");
      if (names_.empty()) fail(line, "'units' needs the 'channels' row before it");
      if (fields.size() - 1 != names_.size())
        fail(line, "'units' has " + std::to_string(fields.size() - 1) + " fields, but 'channels' names " +
                       std::to_string(names_.size()) + " channels (leave a field empty for no unit)");
      units_.assign(fields.begin() + 1, fields.end());
    } else if (word == "rate") {
      headerOnly("rate");
      double r;
      // BlockRow and Build divide by rate_, so zero and negative rates are refused here.
      if (fields.size() != 2 || !ParseFiniteNumber(fields[1], &r) || !(r > 0))
        fail(line, "'rate' takes one number above 0, the samples per second of every channel");
      rate_ = r;
    } else if (word == "start") {
      headerOnly("start");
      if (fields.size() != 2 || !ValidDateTime(std::string(fields[1])))
        fail(line, "'start' takes the recording's start as YYYY-MM-DD hh:mm:ss");
      start_ = std::string(fields[1]);
    } else if (word == "low" || word == "high") {
      // StartBlock copies the range at the block's first row, so a later change would not reach
      // this block.
      if (current.rows > 0)
        fail(line,
             "'" + word + "' must come before the first row of a block; start a new block with a 'block' row first");
      std::vector<double> v = Numbers(line, fields, word.c_str());
      (word == "low" ? state.low : state.high) = std::move(v);
      (word == "low" ? state.lowLine : state.highLine) = line;
    } else {
      fail(line, "'" + std::string(fields[0]) +
                     "' is neither a number nor a header word (channels, units, rate, start, low, high, block)");
    }
  }

  // Opens the next block or, before any data, gives the implicit first block its start. Without a
  // number a block starts where the previous one ended, or at 0 if it is the first.
  void BlockRow(ScanState& state, int64_t line, const std::vector<std::string_view>& fields) {
    std::vector<FileBlock>& fileBlocks = state.fileBlocks;
    const FileBlock& current = fileBlocks.back();
    double at = 0;
    const bool given = fields.size() >= 2 && !fields[1].empty();
    if (fields.size() > 2 || (given && !ParseFiniteNumber(fields[1], &at)))
      fail(line, "'block' takes at most one number, the block's start in seconds from the recording's start");
    if (current.rows == 0 && current.blockLine != 0)
      fail(line, "the block started at line " + std::to_string(current.blockLine) + " has no data rows");
    double previousEnd = 0;
    if (current.rows > 0) {
      // Computed before emplace_back, which may move the vector's storage and leave `current`
      // dangling. 500 rows at 1000 per second from 2 s end at 2.5 s.
      previousEnd = current.startSeconds + static_cast<double>(current.rows) / rate_;
      fileBlocks.emplace_back();
    } else if (fileBlocks.size() > 1) {
      const FileBlock& p = fileBlocks[fileBlocks.size() - 2];
      previousEnd = p.startSeconds + static_cast<double>(p.rows) / rate_;
    }
    FileBlock& b = fileBlocks.back();
    b.blockLine = line;
    // Half a sample of slack allows for rounded times: at 1000 per second a block may start up to
    // 0.0005 s before the previous end.
    if (given && fileBlocks.size() > 1 && at < previousEnd - 0.5 / (rate_ > 0 ? rate_ : 1))
      fail(line, "the block starts at " + FormatNumber(at) + " s, before the block before it ends (" +
                     FormatNumber(previousEnd) + " s)");
    b.startSeconds = given ? at : previousEnd;
  }

  // Cuts the file's blocks into store blocks of at most kMaxBlockLength rows. blocks_ and chunks_
  // grow in step, because readCached uses one index for both.
  void Build(const std::vector<FileBlock>& fileBlocks, const std::vector<double>& minSeen,
             const std::vector<double>& maxSeen) {
    const size_t n = names_.size();
    // Channels without a range of their own span what their rows hold.
    std::vector<double> defaultLow(n), defaultHigh(n);
    for (size_t c = 0; c < n; ++c) {
      double lo = minSeen[c], hi = maxSeen[c];
      if (!(lo <= hi)) lo = hi = 0;  // every block has an explicit range
      // A constant channel would have a range of no width, so 2.5 to 2.5 becomes 1.5 to 3.5.
      if (lo == hi) {
        lo -= 1;
        hi += 1;
      }
      defaultLow[c] = lo;
      defaultHigh[c] = hi;
    }
    std::vector<double> overallLow(n, std::numeric_limits<double>::infinity()),
        overallHigh(n, -std::numeric_limits<double>::infinity());
    int32_t group = 0;
    for (const FileBlock& fb : fileBlocks) {
      if (fb.rows == 0) continue;
      ++group;
      const std::vector<double>& lo = fb.low ? *fb.low : defaultLow;
      const std::vector<double>& hi = fb.high ? *fb.high : defaultHigh;
      for (size_t c = 0; c < n; ++c) {
        overallLow[c] = std::min(overallLow[c], lo[c]);
        overallHigh[c] = std::max(overallHigh[c], hi[c]);
        if (fb.low && fb.outside[c] > 0)
          notices_.push_back("block group " + std::to_string(group) + ": " + std::to_string(fb.outside[c]) +
                             " values of '" + names_[c] + "' lie outside its input range " + FormatNumber(lo[c]) +
                             " to " + FormatNumber(hi[c]));
      }
      for (size_t k = 0; k < fb.chunks.size(); ++k) {
        BlockInfo b;
        b.group = group;
        const int64_t done = static_cast<int64_t>(k) * kMaxBlockLength;
        // The last piece takes what is left: if the limit were 1000, 2500 rows would give lengths
        // of 1000, 1000 and 500.
        b.length = static_cast<int32_t>(std::min<int64_t>(kMaxBlockLength, fb.rows - done));
        b.startSeconds = fb.startSeconds + static_cast<double>(done) / rate_;
        b.rangeLow = lo;
        b.rangeHigh = hi;
        blocks_.push_back(std::move(b));
        chunks_.push_back(fb.chunks[k]);
      }
    }
    for (size_t c = 0; c < n; ++c) {
      SignalInfo s;
      s.title = names_[c];
      s.unit = units_[c];
      s.sampleRate = rate_;
      s.physicalMin = overallLow[c];
      s.physicalMax = overallHigh[c];
      s.printedStep = std::pow(10.0, lastDigit_[c]);
      signals_.push_back(std::move(s));
    }
  }

  char sep_ = ',';
  std::vector<std::string> names_, units_;
  std::vector<int> lastDigit_;  // per channel: LastDigitExponent of its finest value
  // 0 until a 'rate' row has come; DataRow refuses samples while it is.
  double rate_ = 0;
};

}  // namespace

namespace {
// Our format begins with a header word; anything else is a spreadsheet's.
bool IsOurFormat(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw RecordingError(path + ": cannot open the recording: " + std::strerror(errno));
  // LineReader frees its line buffer but does not close the file, hence the fclose below.
  LineReader lines(f);
  std::string_view text;
  bool ours = false;
  while (lines.Next(&text)) {
    if (IsBlankOrComment(text)) continue;
    const std::string_view first = TrimSpaces(text.substr(0, text.find_first_of(",\t")));
    const std::string word = Lower(first);
    for (const char* w : {"channels", "units", "rate", "start", "low", "high", "block"}) ours = ours || word == w;
    // The first line with content decides; a file without one leaves `ours` false.
    break;
  }
  std::fclose(f);
  return ours;
}
}  // namespace

std::unique_ptr<FileRecording> OpenCsvRecording(const std::string& path, const OpenOptions& options) {
  if (!IsOurFormat(path)) return OpenSpreadsheetCsv(path, options);
  return std::make_unique<CsvRecording>(path, options);
}

}  // namespace vxhost
