// The block transform against TransformSample, sample by sample and bit for
// bit: where the vector logarithm's bound leaves the stored float in doubt,
// and over random inputs; and the vector logarithm against its bound.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compute/log10_pair.h"
#include "compute/transform.h"

namespace {

constexpr UInt32 kQuietNaNBits = 0x7FC00000u;
constexpr double kInf = std::numeric_limits<double>::infinity();

UInt32 BitsOf(float f) {
  UInt32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float FloatOf(UInt32 bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A settings record as ComputeCoefficients leaves it, reached by a handle.
struct Settings {
  explicit Settings(SInt16 mode, double inputScale, double inputOffset) {
    record.outputMode = mode;
    record.inputScale = inputScale;
    record.inputOffset = inputOffset;
    const double span = mode == kOutputAbsorbance ? 3.2 : 140.0, low = mode == kOutputAbsorbance ? -0.2 : -20.0;
    record.outputScale = (StoreHighBound - StoreLowBound) / span;
    record.outputOffset = StoreLowBound - record.outputScale * low;
  }
  LocalDataType record{};
  LocalDataType* pointer = &record;
  LocalDataType** handle() { return &pointer; }
};

// Expects TransformSamples to give TransformSample's floats for `input`;
// answers how many it recomputed.
SInt32 ExpectSameAsOneByOne(Settings& settings, const std::vector<float>& input) {
  std::vector<float> output(input.size(), -7.0f);
  const SInt32 recomputed =
      TransformSamples(settings.handle(), input.data(), output.data(), static_cast<SInt32>(input.size()));
  for (size_t i = 0; i < input.size(); ++i) {
    const float expected = TransformSample(settings.handle(), static_cast<double>(input[i]));
    EXPECT_EQ(BitsOf(output[i]), BitsOf(expected)) << "sample " << i << ", bits " << std::hex << BitsOf(input[i]);
  }
  return recomputed;
}

// A %T whose output lies on the rounding boundary between the float nearest
// to the output at `near` and its neighbour toward it, up to the rounding of
// the %T to a double.
double PercentTOnABoundary(const LocalDataType& r, double near) {
  const double y = (2.0 - std::log10(near)) * r.outputScale + r.outputOffset;
  const float f = static_cast<float>(y);
  const float neighbour = std::nextafter(f, y > f ? HUGE_VALF : -HUGE_VALF);
  const double boundary = (static_cast<double>(f) + static_cast<double>(neighbour)) / 2;  // exact
  const long double log10 = 2.0L - (static_cast<long double>(boundary) - r.outputOffset) / r.outputScale;
  return static_cast<double>(std::pow(10.0L, log10));
}

TEST(TransformSamples, OutputsOnAFloatRoundingBoundaryTakeTheLibraryPath) {
  for (double near : {0.05, 5.0, 37.0, 99.0, 1e-200, 1e250}) {
    Settings probe(kOutputAbsorbance, 1.0, 0.0);
    const double onBoundary = PercentTOnABoundary(probe.record, near);
    for (double percentT : {onBoundary, std::nextafter(onBoundary, 0.0), std::nextafter(onBoundary, kInf)}) {
      SCOPED_TRACE("%T " + std::to_string(percentT));
      // The calibration's scale is the %T, so a sample of 1 reaches it
      // exactly; -1 has no absorbance and needs no logarithm.
      Settings settings(kOutputAbsorbance, percentT, 0.0);
      EXPECT_EQ(ExpectSameAsOneByOne(settings, {-1.0f, 1.0f, -1.0f, -1.0f}), 1);
    }
  }
}

TEST(TransformSamples, OrdinaryOutputsStayOnTheVectorPath) {
  Settings settings(kOutputAbsorbance, 0.25, 0.5);
  std::vector<float> input;
  for (int i = 0; i < 397; ++i) input.push_back(static_cast<float>(i));
  EXPECT_EQ(ExpectSameAsOneByOne(settings, input), 0);
}

TEST(TransformSamples, SamplesOutsideWhatTheBoundCoversTakeTheLibraryPath) {
  constexpr double kUsual = -0.8544921875;  // the absorbance output offset
  const struct {
    const char* what;
    double inputScale, outputOffset;
    float sample;
    SInt32 recomputed;
  } cases[] = {
      {"an infinite %T", 1.0, kUsual, HUGE_VALF, 1},
      {"a %T overflowing to infinity", 1e300, kUsual, 1e30f, 1},
      {"a subnormal %T", 1e-310, kUsual, 1.0f, 1},
      {"the smallest normal %T", DBL_MIN, kUsual, 1.0f, 0},
      {"the largest %T", DBL_MAX, kUsual, 1.0f, 0},
      {"an output of exactly 0", 1.0, -2 * 0.6103515625, 1.0f, 1},
      {"a NaN output offset", 1.0, std::numeric_limits<double>::quiet_NaN(), 2.0f, 1},
      {"0 %T: no value", 1.0, kUsual, 0.0f, 0},
      {"-0 %T: no value", 1.0, kUsual, -0.0f, 0},
      {"a NaN sample: no value", 1.0, kUsual, FloatOf(0x7FA00001u), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings(kOutputAbsorbance, c.inputScale, 0.0);
    settings.record.outputOffset = c.outputOffset;
    EXPECT_EQ(ExpectSameAsOneByOne(settings, {c.sample, -1.0f, -1.0f, -1.0f}), c.recomputed);
  }
}

TEST(TransformSamples, RandomInputsGiveTheSameFloatsAsOneByOne) {
  const struct {
    SInt16 mode;
    double inputScale, inputOffset;
  } calibrations[] = {
      {kOutputAbsorbance, 1.0, 0.0},     {kOutputAbsorbance, 100.0 / 4.75 / 1024.0, -100.0 * 0.05 / 4.75},
      {kOutputAbsorbance, -3.7, 250.0},  {kOutputAbsorbance, 1e-3, 1e-6},
      {kOutputTransmittance, 0.25, 0.5},
  };
  std::mt19937 random(23);
  for (const auto& c : calibrations) {
    SCOPED_TRACE("scale " + std::to_string(c.inputScale) + ", mode " + std::to_string(c.mode));
    Settings settings(c.mode, c.inputScale, c.inputOffset);
    // Any bit pattern, and readings spread over the calibrated range.
    std::vector<float> input(100003);
    std::uniform_real_distribution<float> reading(-100.0f, 5000.0f);
    for (size_t i = 0; i < input.size(); ++i) input[i] = i % 2 ? FloatOf(random()) : reading(random);
    ExpectSameAsOneByOne(settings, input);
    if (::testing::Test::HasFailure()) return;  // one calibration's report is enough
  }
}

TEST(TransformSamples, ShortStretchesAndOutputInPlace) {
  Settings settings(kOutputAbsorbance, 0.25, 0.5);
  const std::vector<float> samples = {3.0f, -4.0f, 399.5f, 0.0f, 17.25f, 1e-30f, 250.0f};
  for (size_t n = 0; n <= samples.size(); ++n) {
    SCOPED_TRACE("count " + std::to_string(n));
    ExpectSameAsOneByOne(settings, std::vector<float>(samples.begin(), samples.begin() + static_cast<long>(n)));
    std::vector<float> inPlace(samples.begin(), samples.begin() + static_cast<long>(n));
    TransformSamples(settings.handle(), inPlace.data(), inPlace.data(), static_cast<SInt32>(n));
    for (size_t i = 0; i < n; ++i)
      EXPECT_EQ(BitsOf(inPlace[i]), BitsOf(TransformSample(settings.handle(), samples[i]))) << "sample " << i;
  }
  float untouched = -7.0f;
  EXPECT_EQ(TransformSamples(settings.handle(), samples.data(), &untouched, 0), 0);
  EXPECT_EQ(untouched, -7.0f);
  std::vector<float> nan = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  TransformSamples(settings.handle(), std::vector<float>(5, -8.0f).data(), nan.data(), 5);
  for (float f : nan) EXPECT_EQ(BitsOf(f), kQuietNaNBits);
}

// The relative distance of Log10Pair's value from log10 in 64-bit precision.
double RelativeErrorAt(double v) {
  double out[2];
  _mm_storeu_pd(out, Log10Pair(_mm_set1_pd(v)));
  const long double exact = std::log10(static_cast<long double>(v));
  if (exact == 0) return out[0] == 0 ? 0 : kInf;
  return static_cast<double>(std::fabs((out[0] - exact) / exact));
}

TEST(Log10Pair, StaysWithinItsBound) {
  std::vector<double> points = {DBL_MIN, DBL_MAX, 1.0, 2.0, 0.5, 10.0, 0.1, 1e-300, 1e300, M_SQRT2, M_SQRT1_2};
  for (int k = 1; k < 64; ++k) {
    points.push_back(1.0 + std::ldexp(1.0, -k));  // just above and below 1: log10 near 0
    points.push_back(1.0 - std::ldexp(1.0, -k - 1));
  }
  // Each side of where the reduction moves m from near sqrt(2) to near sqrt(1/2).
  for (UInt64 high : {0x3ff6a09dull, 0x3ff6a09eull, 0x3fe6a09dull, 0x3fe6a09eull})
    for (UInt64 low : {0x00000000ull, 0xffffffffull}) {
      double v;
      const UInt64 bits = high << 32 | low;
      std::memcpy(&v, &bits, sizeof v);
      points.push_back(v);
    }
  std::mt19937_64 random(48);
  std::uniform_int_distribution<UInt64> normal(0x0010000000000000ull, 0x7fefffffffffffffull);
  std::uniform_real_distribution<double> nearOne(0.5, 2.0);
  for (int i = 0; i < 200000; ++i) {
    double v;
    const UInt64 bits = normal(random);
    std::memcpy(&v, &bits, sizeof v);
    points.push_back(v);
    points.push_back(nearOne(random));
  }
  for (double v : points) EXPECT_LE(RelativeErrorAt(v), kLog10PairRelativeError) << "at " << v;
}

}  // namespace
