// What a person reads at the end of a computation: per block, the samples,
// the mean, minimum and maximum output and the samples without a value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxhost {

struct BlockResult {
  int block = 0;
  int group = 0;
  double startSeconds = 0;
  int64_t samples = 0;
  int64_t withoutValue = 0;  // NaN outputs
  double sum = 0;            // of the outputs that have a value
  double min = 0, max = 0;   // of the outputs that have a value

  void add(const double* values, size_t n);
  bool hasValues() const { return samples > withoutValue; }
  double mean() const { return hasValues() ? sum / static_cast<double>(samples - withoutValue) : 0; }
};

// The table, with a total row; means, minima and maxima with `decimals`
// decimal places, "-" for a block whose samples all lack a value.
void PrintResultTable(FILE* out, const std::vector<BlockResult>& blocks, int decimals);

}  // namespace vxhost
