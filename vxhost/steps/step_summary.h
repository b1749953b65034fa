// Results per step: the statistics of a computed signal over each step of
// the recording (annotated stretches, intervals, groups or blocks), printed
// for a person and written as CSV or JSON for programs.
//
// Besides the mean of the output, each step gets the absorbance of its mean
// %T: the mean source reading through the calibration, then 2 - log10. That
// is what a photometer shows (it averages the detector signal), and on noisy
// data it differs from the mean of the single absorbances, which also
// leaves out the samples without a value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "steps/steps.h"

namespace vxhost {

// Statistics of one step. The standard deviation is the sample one (n - 1).
struct StepStats {
  int64_t samples = 0;
  int64_t withoutValue = 0;  // NaN outputs
  double mean = 0;           // of the outputs that have a value
  double sumSquares = 0;     // of their deviations from the mean
  double min = 0, max = 0;
  // The source readings that are numbers: their count, mean and sum of
  // squared deviations from it.
  int64_t readings = 0;
  double readingMean = 0;
  double readingSquares = 0;

  int64_t valued() const { return samples - withoutValue; }
  double sd() const;  // NaN with fewer than two values
  // Adds n outputs and the source readings they came from.
  void add(const double* outputs, const float* sourceReadings, size_t n);
  // The statistics of those alone; add() merges them.
  static StepStats Of(const double* outputs, const float* sourceReadings, size_t n);
  void merge(const StepStats& other);
};

// %T = offset + scale x source reading: the calibration the host built.
struct Calibration {
  double offset = 0;
  double scale = 0;
};

// A reference reading as a number: the value the calibration uses, in the
// source's unit, with its entry's text and where it came from; for one taken
// from the data, the mean before its entry was written and its samples.
struct ReadingNumber {
  std::string text;  // "0.0499856", as the entry holds it
  double value = 0;  // what the calibration line takes it for
  std::string unit;
  std::string from;    // "typed", "setup file", "the mean over annotation:Dark"
  bool taken = false;  // from the data: mean and samples say more
  double mean = 0;
  int64_t samples = 0;
};

// A mean %T this close to 0 is the 0 %T reading itself, to the rounding of
// the readings (the dark step a reading was taken from): its absorbance
// would be rounding noise, 9 A and more.
constexpr double kAtZeroReading = 1e-4;

// One computed signal's table.
struct StepTable {
  std::string signal;  // the computed signal's label
  std::string unit;    // "A" or "%T"
  int decimals = 3;
  Calibration calibration;
  std::vector<Stretch> steps;
  std::vector<StepStats> stats;  // one per step
  StepStats total;               // of every sample of the recording
  ReadingNumber zero, hundred;   // the readings for 0 %T and 100 %T

  double meanTransmittance(size_t step) const;  // NaN without readings
  double sdTransmittance(size_t step) const;    // NaN with fewer than two readings
  double absorbanceOfMeanT(size_t step) const;  // NaN when the mean %T is not above kAtZeroReading
  // Whether the step's mean %T lies at the 0 %T reading (within
  // kAtZeroReading of 0) or below it: its absorbance has no value.
  bool readsAtZero(size_t step) const;
  bool readsBelowZero(size_t step) const;
};

// A step where more than this share of the samples has no value is
// flagged: its mean describes only part of it.
constexpr double kNoValueWarningShare = 0.05;
bool NeedsNoValueWarning(const StepStats& s);

// Fills a table's statistics block by block, in one pass.
class StepSummary {
 public:
  StepSummary(StepTable table, const std::vector<BlockInfo>& blocks, double rate);
  // The outputs and source readings of block `block` (0-based), all its samples.
  void addBlock(size_t block, const double* outputs, const float* readings, size_t n);
  const StepTable& table() const { return table_; }

 private:
  StepTable table_;
  StepIndex index_;
};

// The table for a person: one row per step, a total row, and a warning line
// under the table for each step with too many samples without a value and
// each that reads below the 0 %T reading. A number that has no value reads
// "no value".
void PrintStepTable(FILE* out, const StepTable& table);

// The tables of one recording, for the summary file.
struct FileSummary {
  std::string recording;  // as given
  std::string output;     // the file written
  std::vector<StepTable> tables;
  std::vector<std::string> readings;  // one line per reading: value, unit, where it came from
};

enum class SummaryFormat { kCsv, kJson };
// From the name's ending (.csv or .json); false for any other.
bool SummaryFormatOf(const std::string& path, SummaryFormat* format);
// The file's text: CSV with one row per step and signal (and a header row),
// or one JSON object with every file, signal and step, and each file's
// readings as numbers beside their sentences. Numbers that have no value
// are empty in CSV and null in JSON.
std::string SummaryText(const std::vector<FileSummary>& files, SummaryFormat format);

}  // namespace vxhost
