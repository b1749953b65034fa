// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/csv_result_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "recordings/decimal_text.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"

namespace vxhost {

namespace {

// Turns computed samples into CSV text and writes it through one large buffer. The constructor
// opens the output and places the comment lines and the column line in that buffer, writeBlock()
// appends rows behind them, and flush() empties it to disk when it fills. The formatting that
// varies by channel, decimals_ and rowRoom_, is fixed from the header at construction, so the
// channels passed to writeBlock() must match the header. A caller finishes with close(), which
// writes the last buffered rows and reports failures.
constexpr size_t kBufferBytes = 1 << 20;
// The longest row: the time, a block number, and a source and an output
// number per computed channel, with separators.
size_t RowRoom(size_t channels) { return (2 + 2 * channels) * kDecimalTextRoom; }

// A field of the column line: quoted when it holds the separator or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: 5" tube, becomes "5"" tube,".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

std::string CsvColumnName(const std::string& name, const std::string& unit) {
  return CsvField(unit.empty() ? name : name + " (" + unit + ")");
}

CsvResultWriter::CsvResultWriter(const std::string& path, const CsvResultHeader& header, const std::string& shownAs)
    : path_(shownAs.empty() ? path : shownAs), rate_(header.sampleRate), rowRoom_(RowRoom(1 + header.more.size())) {
  // decimals_[k] belongs to output k: the first pair's comes first, then those of `more` in order,
  // the order in which writeBlock() takes its channels.
  decimals_.push_back(header.decimals);
  for (const CsvResultHeader::Pair& p : header.more) decimals_.push_back(p.decimals);
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw RecordingError(path_ + ": cannot write: " + std::strerror(errno));
  ForgetTruncation(path);
  // The buffer is ours; stdio passes large writes straight on.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // The extra room lets a row that starts just below kBufferBytes run past it, so writeBlock()
  // checks for space once per row and not per field.
  buffer_.resize(kBufferBytes + rowRoom_);
  std::string head = std::string(kCsvResultMark) + "\n";
  head += "# start: " + (header.startDateTime.empty() ? std::string("unknown") : header.startDateTime) + "\n";
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.17g", header.sampleRate);
  head += std::string("# rate: ") + rate + "/s\n";
  for (const std::string& n : header.notes) head += "# " + n + "\n";
  // Read back as a recording, NaN is "no value" in these columns only.
  std::string computed = "4";
  // Columns count from 1: time 1, block 2, first source 3, first output 4. Each further pair adds
  // a source and an output, so two more pairs give "4, 6, 8".
  for (size_t k = 0; k < header.more.size(); ++k) computed += ", " + std::to_string(6 + 2 * k);
  head += "# computed columns: " + computed + "\n";
  head += "time (s),block," + CsvColumnName(header.sourceTitle, header.sourceUnit) + "," +
          CsvColumnName(header.outputName, header.outputUnit);
  for (const CsvResultHeader::Pair& p : header.more)
    head += "," + CsvColumnName(p.sourceTitle, p.sourceUnit) + "," + CsvColumnName(p.outputName, p.outputUnit);
  head += "\n";
  // The head waits in the buffer in front of the first rows, so a full disk shows at a later flush
  // and not here.
  std::memcpy(buffer_.data(), head.data(), std::min(head.size(), buffer_.size()));
  used_ = std::min(head.size(), buffer_.size());
}

// Closes the handle without writing the buffer: rows still held there are lost unless close() ran
// first.
CsvResultWriter::~CsvResultWriter() {
  if (file_) std::fclose(file_);
}

void CsvResultWriter::flush() {
  // failed_ stays set after a short write, so a later flush() or close() throws again even if its
  // own write succeeds.
  if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
  used_ = 0;
  if (failed_)
    throw RecordingError(path_ +
                         ": could not write all of the result (is the disk full, or a file size limit reached?)");
}

void CsvResultWriter::writeBlock(int block, double startSeconds, const float* source, const double* output, size_t n) {
  writeBlock(block, startSeconds, std::vector<const float*>{source}, std::vector<const double*>{output}, n);
}

void CsvResultWriter::writeBlock(int block, double startSeconds, const std::vector<const float*>& sources,
                                 const std::vector<const double*>& outputs, size_t n) {
  char blockText[16];
  // The block number is the same in all rows of the call, so it is formatted once and copied.
  const size_t blockLength =
      static_cast<size_t>(std::to_chars(blockText, blockText + sizeof blockText, block).ptr - blockText);
  char* const limit = buffer_.data() + kBufferBytes;
  char* at = buffer_.data() + used_;
  const size_t pairs = std::min(sources.size(), outputs.size());
  for (size_t i = 0; i < n; ++i) {
    // Tested before a row begins, so a row is never split by this check; what remains after the
    // loop waits for the next call or close().
    if (at >= limit) {
      used_ = static_cast<size_t>(at - buffer_.data());
      flush();
      at = buffer_.data();
    }
    // Computed from the index and not by adding up steps, so rounding does not accumulate: at 1000
    // samples per second from 2 s, row 250 is 2.250000.
    const double t = startSeconds + static_cast<double>(i) / rate_;
    at = FixedText(at, t, 6);
    *at++ = ',';
    std::memcpy(at, blockText, blockLength);
    at += blockLength;
    for (size_t k = 0; k < pairs; ++k) {
      *at++ = ',';
      at = GeneralText(at, static_cast<double>(sources[k][i]), 7);
      *at++ = ',';
      if (std::isnan(outputs[k][i])) {
        std::memcpy(at, "NaN", 3);
        at += 3;
      } else {
        at = FixedText(at, outputs[k][i], decimals_[k]);
      }
    }
    *at++ = '\n';
  }
  used_ = static_cast<size_t>(at - buffer_.data());
}

void CsvResultWriter::close() {
  flush();
  // Closing can fail too, so its result counts. The stream is gone either way, and file_ is
  // cleared before the throw so that the destructor does not close it twice.
  const bool failed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed)
    throw RecordingError(path_ +
                         ": could not write all of the result (is the disk full, or a file size limit reached?)");
}

}  // namespace vxhost
