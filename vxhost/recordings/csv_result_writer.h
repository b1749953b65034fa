// The CSV result of a computation: one row per sample with its time, its
// block, the source value in its units and the output value. Samples
// without a value are written as NaN.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vxhost {

class CsvResultWriter {
 public:
  // Writes the header row at once. Messages name `shownAs` (default: the
  // path). Throws RecordingError.
  CsvResultWriter(const std::string& path, const std::string& sourceTitle, const std::string& sourceUnit,
                  const std::string& outputName, const std::string& outputUnit, int decimals,
                  const std::string& shownAs = {});
  ~CsvResultWriter();
  CsvResultWriter(const CsvResultWriter&) = delete;
  CsvResultWriter& operator=(const CsvResultWriter&) = delete;

  // n rows of one block; time = startSeconds + i / sampleRate.
  void writeBlock(int block, double startSeconds, double sampleRate, const float* source, const double* output,
                  size_t n);
  // Flushes and closes; throws RecordingError when anything failed to write.
  void close();

 private:
  std::string path_;
  std::vector<char> buffer_;  // stdio buffer of file_; declared first so it outlives it
  FILE* file_ = nullptr;      // owned
  int decimals_;
};

}  // namespace vxhost
