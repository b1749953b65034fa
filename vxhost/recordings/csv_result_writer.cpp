// Outputs may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/csv_result_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

// A header field: quoted when it holds the separator or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string WithUnit(const std::string& name, const std::string& unit) {
  return unit.empty() ? name : name + " (" + unit + ")";
}

}  // namespace

CsvResultWriter::CsvResultWriter(const std::string& path, const std::string& sourceTitle,
                                 const std::string& sourceUnit, const std::string& outputName,
                                 const std::string& outputUnit, int decimals, const std::string& shownAs)
    : path_(shownAs.empty() ? path : shownAs), decimals_(decimals) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw RecordingError(path_ + ": cannot write: " + std::strerror(errno));
  buffer_.resize(1 << 16);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  std::fprintf(file_, "time (s),block,%s,%s\n", CsvField(WithUnit(sourceTitle, sourceUnit)).c_str(),
               CsvField(WithUnit(outputName, outputUnit)).c_str());
}

CsvResultWriter::~CsvResultWriter() {
  if (file_) std::fclose(file_);
}

void CsvResultWriter::writeBlock(int block, double startSeconds, double sampleRate, const float* source,
                                 const double* output, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const double t = startSeconds + static_cast<double>(i) / sampleRate;
    if (std::isnan(output[i]))
      std::fprintf(file_, "%.6f,%d,%.7g,NaN\n", t, block, source[i]);
    else
      std::fprintf(file_, "%.6f,%d,%.7g,%.*f\n", t, block, source[i], decimals_, output[i]);
  }
}

void CsvResultWriter::close() {
  bool failed = std::ferror(file_) != 0;
  failed |= std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed) throw RecordingError(path_ + ": could not write all of the result (is the disk full?)");
}

}  // namespace vxhost
