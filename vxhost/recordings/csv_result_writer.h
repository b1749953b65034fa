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
  std::string outputName, outputUnit;  // "absorbance", "A"
  int decimals = 3;
  double sampleRate = 0;
  std::string startDateTime;  // "YYYY-MM-DD hh:mm:ss" or "" when unknown
  // Further comment lines, without "# ": the recording, the calibration.
  std::vector<std::string> notes;
  // Further computed channels: each adds its source column and its output
  // column after the first pair.
  struct Pair {
    std::string sourceTitle, sourceUnit, outputName, outputUnit;
    int decimals = 3;
  };
  std::vector<Pair> more;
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
  // The same with every computed channel: sources[k] and outputs[k] for the
  // first pair and each of `more`.
  void writeBlock(int block, double startSeconds, const std::vector<const float*>& sources,
                  const std::vector<const double*>& outputs, size_t n);
  // Writes what is buffered, flushes and closes; throws RecordingError when
  // anything failed to write.
  void close();

 private:
  void flush();

  std::string path_;
  FILE* file_ = nullptr;  // owned
  std::vector<char> buffer_;
  size_t used_ = 0;
  double rate_;
  std::vector<int> decimals_;  // of each output column
  size_t rowRoom_;
  bool failed_ = false;
};

// The column line's field for a signal: "Photometer (V)", quoted when it
// holds the separator or a quote.
std::string CsvColumnName(const std::string& name, const std::string& unit);

}  // namespace vxhost
