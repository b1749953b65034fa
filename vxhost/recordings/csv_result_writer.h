// The CSV result of a computation: comment lines that say what it is (the
// first one identifies the file, so that vxhost reads it back as a
// recording), the column line, then one row per sample with its time, its
// block, the source value in its units and the output value. Samples
// without a value are written as NaN.
//
// Numbers are formatted by our exact formatter (decimal_text.h) into a
// large buffer: the digits printf's "%.6f", "%d", "%.7g" and "%.*f" give,
// several times faster.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vxhost {

// The first line of every CSV result.
constexpr const char* kCsvResultMark = "# vxhost compute result";

struct CsvResultHeader {
  std::string sourceTitle, sourceUnit;
  std::string outputName, outputUnit;   // "absorbance", "A"
  int decimals = 3;
  double sampleRate = 0;
  std::string startDateTime;            // "YYYY-MM-DD hh:mm:ss" or "" when unknown
  // Further comment lines, without "# ": the recording, the calibration.
  std::vector<std::string> notes;
};

class CsvResultWriter {
 public:
  // Writes the comment lines and the column line at once. Messages name
  // `shownAs` (default: the path). Throws RecordingError.
  CsvResultWriter(const std::string& path, const CsvResultHeader& header, const std::string& shownAs = {});
  ~CsvResultWriter();
  CsvResultWriter(const CsvResultWriter&) = delete;
  CsvResultWriter& operator=(const CsvResultWriter&) = delete;

  // n rows of one block; time = startSeconds + i / sampleRate.
  void writeBlock(int block, double startSeconds, const float* source, const double* output, size_t n);
  // Writes what is buffered, flushes and closes; throws RecordingError when
  // anything failed to write.
  void close();

 private:
  void flush();

  std::string path_;
  FILE* file_ = nullptr;      // owned
  std::vector<char> buffer_;
  size_t used_ = 0;
  double rate_;
  int decimals_;
  bool failed_ = false;
};

// The column line's field for a signal: "Photometer (V)", quoted when it
// holds the separator or a quote.
std::string CsvColumnName(const std::string& name, const std::string& unit);

}  // namespace vxhost
