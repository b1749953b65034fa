// A generated photometer recording for the tests that need a long one: one
// signal "Photometer" (V, -0.1 .. 5) whose samples ramp through 0 .. 100 %T
// of the example's calibration (0.05 V dark, 4.8 V blank), again and again.
#pragma once

#include <string>
#include <vector>

#include "edf_plus_file.h"
#include "test_files.h"

namespace rectest {

struct PhotometerFile {
  std::string path;
  long headerBytes = 0, recordBytes = 0;  // where a record starts: headerBytes + r * recordBytes
};

// `records` records of `samplesPerRecord` samples, 1 s each: plain EDF, or
// with `gaps` EDF+D in which each record is a block group of its own.
inline PhotometerFile WritePhotometerEdf(const std::string& path, int records, int samplesPerRecord,
                                         bool gaps = false) {
  edfplusfile::Layout layout;
  if (gaps) layout.reserved = "EDF+D";
  edfplusfile::Signal s;
  s.label = "Photometer";
  s.unit = "V";
  s.physicalMin = -0.1;
  s.physicalMax = 5;
  s.samplesPerRecord = samplesPerRecord;
  layout.signals = {s};
  std::string bytes = edfplusfile::Header(layout, records);
  PhotometerFile file{path, static_cast<long>(bytes.size()),
                      2L * samplesPerRecord + (gaps ? layout.annotationBytes : 0)};
  std::vector<double> row(static_cast<size_t>(samplesPerRecord));
  for (int r = 0; r < records; ++r) {
    for (int i = 0; i < samplesPerRecord; ++i)
      row[static_cast<size_t>(i)] = 0.05 + 4.75 * ((static_cast<long>(r) * samplesPerRecord + i) % 1000) / 1000.0;
    edfplusfile::AppendRecord(layout, &bytes, gaps ? 2.0 * r : 0, {row.data()});
  }
  WriteFile(path, bytes);
  return file;
}

}  // namespace rectest
