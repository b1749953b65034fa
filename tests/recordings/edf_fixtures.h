// Small EDF, EDF+ and BDF files for the reader tests, built in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edf_plus_file.h"

namespace rectest {

inline edfplusfile::Signal MakeSignal(const std::string& label, const std::string& unit, double lo, double hi,
                                      int samplesPerRecord) {
  edfplusfile::Signal s;
  s.label = label;
  s.unit = unit;
  s.physicalMin = lo;
  s.physicalMax = hi;
  s.samplesPerRecord = samplesPerRecord;
  return s;
}

// A file of records at `onsets` in which data signal k holds wave(k, i) at
// its sample i (counted over the whole file). Record r's annotation lists are
// tals[r] where given, else its onset alone.
inline std::string WaveRecords(const edfplusfile::Layout& layout, const std::vector<double>& onsets,
                               double (*wave)(size_t, int64_t), const std::vector<std::string>& tals = {}) {
  std::string bytes = edfplusfile::Header(layout, static_cast<int64_t>(onsets.size()));
  std::vector<std::vector<double>> rows(layout.signals.size());
  for (size_t r = 0; r < onsets.size(); ++r) {
    std::vector<const double*> ptrs;
    for (size_t k = 0; k < layout.signals.size(); ++k) {
      const int spr = layout.signals[k].samplesPerRecord;
      rows[k].resize(static_cast<size_t>(spr));
      for (int i = 0; i < spr; ++i) rows[k][i] = wave(k, static_cast<int64_t>(r) * spr + i);
      ptrs.push_back(rows[k].data());
    }
    edfplusfile::AppendRecordWithTals(layout, &bytes, ptrs,
                                      r < tals.size() ? tals[r] : edfplusfile::Tals(onsets[r], {}));
  }
  return bytes;
}

}  // namespace rectest
