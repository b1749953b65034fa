// All 2^32 float bit patterns as source samples of an absorbance channel,
// under a handful of calibrations: the block transform (vector logarithm
// with its fallback) against TransformSample (the C library's log10), bit
// for bit. Also reports how often the fallback ran and the largest relative
// distance seen between the vector logarithm and log10, beside its bound.
//
//   all_float_inputs [--threads N] [--calibrations K]
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "compute/log10_pair.h"
#include "compute/transform.h"

namespace {

// One linear mapping from stored sample to %T, with the text printed beside its results.
struct Calibration {
  const char* what;
  // In the volt calibration a sample of 4915.2 stands for 4.8 V: 4915.2 x 100 / 4.75 / 1024 - 5 /
  // 4.75 = 101.05 - 1.05 = 100 %T.
  double inputScale, inputOffset;
};

// %T = sample x inputScale + inputOffset.
const Calibration kCalibrations[] = {
    {"%T = sample", 1.0, 0.0},
    {"%T = sample / 4 + 0.5", 0.25, 0.5},
    {"0.05 V .. 4.8 V, stored in 1/1024 V", 100.0 / 4.75 / 1024.0, -100.0 * 0.05 / 4.75},
    {"a negative scale: %T = 250 - 3.7 x sample", -3.7, 250.0},
    {"%T = sample x 1e300 (infinite above 1.8e8)", 1e300, 0.0},
    {"%T = sample x 1e-300 (subnormal below 2.2e-8)", 1e-300, 0.0},
};

// One past the last pattern, so it needs 64 bits; it also serves as the "none" value of
// firstMismatch.
constexpr uint64_t kPatterns = uint64_t{1} << 32;
// Divides 2^32 exactly into 65536 chunks, so no chunk runs past the last pattern; it is even, as
// the pairwise loop in WorstLogDistance needs.
constexpr uint32_t kChunk = 1u << 16;

// Each thread fills its own, and they are merged by sum, maximum and minimum.
struct Tally {
  uint64_t mismatches = 0, recomputed = 0;
  double worstLogDistance = 0;  // relative, vector log10 against the C library's
  uint64_t firstMismatch = kPatterns;
};

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Results are compared as bits because == would call two equal NaNs different and would take -0
// for +0.
uint32_t BitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The largest relative distance of the vector logarithm from log10 over the
// chunk's normal positive %T values.
double WorstLogDistance(const LocalDataType& record, const std::vector<float>& input) {
  double worst = 0;
  for (size_t i = 0; i + 2 <= input.size(); i += 2) {
    double v[2], vector[2];
    for (int k = 0; k < 2; ++k) v[k] = static_cast<double>(input[i + k]) * record.inputScale + record.inputOffset;
    _mm_storeu_pd(vector, Log10Pair(_mm_loadu_pd(v)));
    for (int k = 0; k < 2; ++k) {
      // Leaves out zero, negative, subnormal, infinite and NaN values, and 1.0, whose logarithm 0
      // would be the divisor below.
      if (!(v[k] >= 0x1p-1022 && v[k] <= 1.7976931348623157e308) || v[k] == 1.0) continue;
      const double c = std::log10(v[k]);
      worst = std::max(worst, std::fabs(vector[k] - c) / std::fabs(c));
    }
  }
  return worst;
}

Tally RunCalibration(const Calibration& calibration, unsigned threads) {
  LocalDataType record{};
  record.outputMode = kOutputAbsorbance;
  record.inputScale = calibration.inputScale;
  record.inputOffset = calibration.inputOffset;
  // Maps absorbance -0.2 to StoreLowBound and -0.2 + 3.2 = 3.0 to StoreHighBound.
  record.outputScale = (StoreHighBound - StoreLowBound) / 3.2;
  record.outputOffset = StoreLowBound - record.outputScale * -0.2;
  std::atomic<uint64_t> next{0};
  std::mutex merge;
  Tally total;
  auto work = [&] {
    LocalDataType copy = record;
    LocalDataType* pointer = &copy;
    LocalDataType** settings = &pointer;
    std::vector<float> input(kChunk), block(kChunk);
    Tally mine;
    // fetch_add hands each chunk to exactly one thread. The counter passes kPatterns once per
    // thread at the end, which 64 bits hold without wrapping.
    for (uint64_t start; (start = next.fetch_add(kChunk)) < kPatterns;) {
      for (uint32_t i = 0; i < kChunk; ++i) input[i] = FromBits(static_cast<uint32_t>(start + i));
      mine.recomputed += static_cast<uint64_t>(TransformSamples(settings, input.data(), block.data(), kChunk));
      for (uint32_t i = 0; i < kChunk; ++i) {
        if (BitsOf(block[i]) == BitsOf(TransformSample(settings, static_cast<double>(input[i])))) continue;
        // The increment must stay the left operand: it counts every mismatch, while the right one
        // runs only after the first.
        if (mine.mismatches++ == 0 || start + i < mine.firstMismatch) mine.firstMismatch = start + i;
      }
      // Samples 4096 of the 65536 chunks. The chunk number is the pattern's upper 16 bits (sign,
      // exponent, 7 mantissa bits), so multiples of 16 still reach every exponent, at 8 mantissa
      // positions each.
      if ((start / kChunk) % 16 == 0)
        mine.worstLogDistance = std::max(mine.worstLogDistance, WorstLogDistance(copy, input));
    }
    // Taken once per thread, after its last chunk, so the comparison loop runs without locking.
    std::lock_guard<std::mutex> lock(merge);
    total.mismatches += mine.mismatches;
    total.recomputed += mine.recomputed;
    total.worstLogDistance = std::max(total.worstLogDistance, mine.worstLogDistance);
    total.firstMismatch = std::min(total.firstMismatch, mine.firstMismatch);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  // The threads use this function's locals by reference, so all must finish before total is
  // returned.
  for (std::thread& t : pool) t.join();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  // hardware_concurrency may return 0, which becomes 1; the cap of 8 applies to this default only,
  // not to --threads.
  unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  size_t count = sizeof kCalibrations / sizeof kCalibrations[0];
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    else if (!std::strcmp(argv[i], "--calibrations") && i + 1 < argc)
      count = std::min(count, static_cast<size_t>(std::atoi(argv[++i])));
    else {
      std::fprintf(stderr, "usage: all_float_inputs [--threads N] [--calibrations K]\n");
      return 2;
    }
  }
  std::printf("every float bit pattern, absorbance mode, block transform against TransformSample; %u threads\n",
              threads);
  uint64_t mismatches = 0;
  for (size_t k = 0; k < count; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const Tally t = RunCalibration(kCalibrations[k], threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-46s %" PRIu64 " mismatches", kCalibrations[k].what, t.mismatches);
    if (t.mismatches) std::printf(" (first: bits 0x%08" PRIx64 ")", t.firstMismatch);
    std::printf(", %" PRIu64 " through log10 (1 in %.3g), vector log10 within %.2g relative (bound %.2g), %.0f s\n",
                t.recomputed, t.recomputed ? static_cast<double>(kPatterns) / static_cast<double>(t.recomputed) : 0.0,
                t.worstLogDistance, kLog10PairRelativeError, seconds);
    // Shows each calibration's line as soon as it is done, even when the output goes to a pipe.
    std::fflush(stdout);
    mismatches += t.mismatches;
  }
  std::printf("%s\n", mismatches == 0 ? "all equal" : "MISMATCHES");
  // Only mismatches decide the exit status; the logarithm's distance and bound are just printed.
  return mismatches == 0 ? 0 : 1;
}
