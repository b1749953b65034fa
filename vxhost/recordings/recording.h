// A recording as the host's store takes it in: signals, blocks and, on
// demand, one block of one signal's samples in physical units.
//
// Readers (recordings/) implement it for EDF/EDF+/BDF/GDF and CSV files;
// tests implement it with small fixtures in memory. The store keeps only the
// layout and asks readBlock() when a block's samples are needed, so a long
// recording is never held whole in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vxhost {

// Lengths and positions are 16-bit in the binary interface.
constexpr int32_t kMaxBlockLength = 32767;

struct SignalInfo {
  std::string title;       // as the file names it
  std::string unit;        // physical dimension; "" when the file gives none
  double sampleRate = 0;   // samples per second
  double physicalMin = 0;  // as the file gives them; may be inverted (min > max)
  double physicalMax = 0;
  // The finest step a text file prints the values with (a CSV column's last
  // decimal, 0.001 for 1.234); 0 where they are stored in binary.
  double printedStep = 0;
  // The value of one digital step where the file stores levels (EDF, BDF):
  // |physicalMax - physicalMin| / (digitalMax - digitalMin), the levels lying
  // at physicalMin + k x digitalStep; 0 where the reader does not say.
  double digitalStep = 0;
};

struct BlockInfo {
  int32_t group = 1;        // 1-based: a run of blocks recorded without a break
  double startSeconds = 0;  // since the recording's start
  int32_t length = 0;       // samples per signal, 1 .. kMaxBlockLength
  // Input range of each signal in this block, in its units (low < high). The
  // store maps this range onto the normalized full scale; it may differ from
  // block to block (CSV), which gives the block its own unitScale.
  std::vector<double> rangeLow, rangeHigh;
};

class Recording {
 public:
  virtual ~Recording() = default;
  virtual const std::string& path() const = 0;
  // Start of the recording as "YYYY-MM-DD hh:mm:ss", or "" when unknown.
  virtual std::string startDateTime() const = 0;
  virtual const std::vector<SignalInfo>& signals() const = 0;
  virtual const std::vector<BlockInfo>& blocks() const = 0;
  // Writes blocks()[block].length physical values of signal `signal`
  // (both 0-based). Throws std::runtime_error naming the file on a read error.
  virtual void readBlock(size_t block, size_t signal, float* out) = 0;
  // What the reader left out or repaired, one line each, for the user.
  virtual const std::vector<std::string>& notices() const = 0;
  // The value readBlock() gives for a sample that stands for `reading` (in
  // the signal's units), so that a calibration can map that very value onto
  // its reference: the nearest digital level where the file stores levels,
  // when the reading lies within a quarter of a step of it (false when it
  // does not); the reading itself as a float where samples are numbers.
  virtual bool sampleValueOfReading(size_t signal, double reading, float* value) const {
    (void)signal;
    *value = static_cast<float>(reading);
    return true;
  }
};

}  // namespace vxhost
