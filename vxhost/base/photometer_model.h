// The photometer that the bundled example recording and `vxhost record
// --from sim` both simulate: a detector in volts at 100 samples a second,
// 0.050 V with the shutter closed, 4.800 V through the blank, and Gaussian
// detector noise that is the same on every machine (xorshift and
// Box-Muller). Seed 0 gives the example's noise.
#pragma once

#include <cmath>
#include <cstdint>

namespace vxhost {

constexpr double kPhotometerRate = 100;          // samples per second
constexpr double kPhotometerDarkVolts = 0.050;   // the shutter closed: 0 %T
constexpr double kPhotometerBlankVolts = 4.800;  // through the blank: 100 %T
constexpr double kPhotometerNoiseVolts = 0.002;  // standard deviation of the noise

class PhotometerNoise {
 public:
  explicit PhotometerNoise(uint64_t seed = 0) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL) {
    if (state_ == 0) state_ = 1;
  }
  // One standard normal value.
  double next() {
    if (spare_) {
      spare_ = false;
      return saved_;
    }
    const double u1 = uniform(), u2 = uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    saved_ = r * std::sin(6.283185307179586 * u2);
    spare_ = true;
    return r * std::cos(6.283185307179586 * u2);
  }

 private:
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
  }
  uint64_t state_;
  bool spare_ = false;
  double saved_ = 0;
};

// The detector's output for a sample of `transmittance` %T.
inline double PhotometerVolts(double transmittance, PhotometerNoise& noise) {
  return kPhotometerDarkVolts + (kPhotometerBlankVolts - kPhotometerDarkVolts) * transmittance / 100.0 +
         kPhotometerNoiseVolts * noise.next();
}

}  // namespace vxhost
