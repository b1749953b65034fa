/*
 * Gathers the statistics of a computed signal per step and for the whole recording, then turns
 * them into a printed table, CSV or JSON. Each block is reduced to a StepStats by StepStats::Of
 * and merged into the total and into the steps it touches, so samples need not be kept. The %T
 * figures are derived on request from the merged readings and the table's calibration. The
 * printing and writing functions only read a StepTable, so each block must have been added, once,
 * before they run.
 */
#include "steps/step_summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <emmintrin.h>

#include <nlohmann/json.hpp>

#include "core/units.h"

namespace vxhost {

namespace {

// Stands for "no value" in this code: Cell prints it in words, Exact as an empty field and Number
// as null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Drops the sign of a number that rounds to zero: -0.0004 with 3 decimals prints as "-0.000" and
  // becomes "0.000", while "-0.001" holds another digit and keeps its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Enough digits for a float sample and for the times of any recording.
std::string Exact(double v) {
  if (std::isnan(v)) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Quotes only where a comma, quote or line break would split the field. Inner quotes are doubled,
// so dark "1" becomes "dark ""1""".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

// Divides by n - 1, so one value gives NaN rather than a division by zero. The values 1, 2 and 3
// have sumSquares 2 and an sd of 1.
double StepStats::sd() const {
  const int64_t n = valued();
  return n < 2 ? kNaN : std::sqrt(sumSquares / static_cast<double>(n - 1));
}

void StepStats::add(const double* outputs, const float* sourceReadings, size_t n) {
  merge(Of(outputs, sourceReadings, n));
}

StepStats StepStats::Of(const double* outputs, const float* sourceReadings, size_t n) {
  // Deviations from the first value of the run keep the squares small; the
  // run then joins a step as a whole (Chan et al.'s pairwise update). Each
  // sum is taken in sample order, without 64-bit counters in the loop, as
  // this runs over every sample (once for the whole and a step that holds
  // the whole block, twice where a step holds part of it). The outputs' and
  // the readings' sums go in one pass, each sum beside its squares in the
  // two halves of one register: the same additions in the same order as
  // four sums of their own, which 32-bit x86 has too few registers to hold
  // beside the rest.
  StepStats run;
  // The first output with a value serves as the shift below; first equals n when there is none.
  size_t first = 0;
  while (first < n && std::isnan(outputs[first])) ++first;
  size_t firstReading = 0;
  while (firstReading < n && !std::isfinite(sourceReadings[firstReading])) ++firstReading;
  // The scan above has passed this many NaN outputs, and the loops start after them, so they are
  // counted here.
  size_t noValue = first;
  // The first output has a deviation of 0 and adds nothing to the sums, so the loops may start
  // after it. It still counts in the divisor, n - noValue. The first reading does go through its
  // loop, because count is raised there.
  const double shift = first < n ? outputs[first] : 0;
  const double readingShift = firstReading < n ? static_cast<double>(sourceReadings[firstReading]) : 0;
  __m128d sums = _mm_setzero_pd(), readingSums = _mm_setzero_pd();  // (sum, sum of squares)
  __m128d low = _mm_set_sd(shift), high = low;
  size_t count = 0;
  auto output = [&](size_t i) {
    const double v = outputs[i];
    if (std::isnan(v)) {
      ++noValue;
      return;
    }
    // std::min and std::max's choice: the new value only where it is
    // lower (higher), so that of two zeros the first stays.
    const __m128d x = _mm_set_sd(v);
    low = _mm_min_sd(x, low);
    high = _mm_max_sd(x, high);
    const double d = v - shift;
    // _mm_set_pd takes the high half first, so d lands in the low half and d * d in the high one.
    // _mm_unpackhi_pd fetches the squares from there at the end.
    sums = _mm_add_pd(sums, _mm_set_pd(d * d, d));
  };
  // Skips infinite readings as well as NaN, whereas an output counts as missing only when it is
  // NaN.
  auto reading = [&](size_t i) {
    if (!std::isfinite(sourceReadings[i])) return;
    ++count;
    const double d = static_cast<double>(sourceReadings[i]) - readingShift;
    readingSums = _mm_add_pd(readingSums, _mm_set_pd(d * d, d));
  };
  // The outputs from the one after their first, the readings from their
  // first: until both have begun, one of them alone.
  const size_t outputsFrom = first < n ? first + 1 : n, both = std::max(outputsFrom, firstReading);
  // With the first output at 0 and the first reading at 2, outputsFrom is 1 and both is 2: sample
  // 1 goes through output alone, and from sample 2 on the two run together without these tests.
  for (size_t i = std::min(outputsFrom, firstReading); i < both; ++i) {
    if (i >= outputsFrom) output(i);
    if (i >= firstReading) reading(i);
  }
  for (size_t i = both; i < n; ++i) {
    output(i);
    reading(i);
  }
  // Without a single valued output the divisor would be 0, so mean, min and max stay at their
  // default 0 and valued() tells that they mean nothing.
  if (first < n) {
    const double k = static_cast<double>(n - noValue);
    const double sum = _mm_cvtsd_f64(sums), squares = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
    run.min = _mm_cvtsd_f64(low);
    run.max = _mm_cvtsd_f64(high);
    run.mean = shift + sum / k;
    // For 1, 2 and 3 the shift is 1, the sum 3 and the squares 5, which gives a mean of 2 and 5 -
    // 9 / 3 = 2. Rounding can take the difference just below zero when the values are nearly
    // equal; the floor of 0 keeps sd() from taking the root of a negative number.
    run.sumSquares = std::max(0.0, squares - sum * sum / k);
  }
  if (count > 0) {
    const double k = static_cast<double>(count);
    const double sum = _mm_cvtsd_f64(readingSums), squares = _mm_cvtsd_f64(_mm_unpackhi_pd(readingSums, readingSums));
    run.readingMean = readingShift + sum / k;
    run.readingSquares = std::max(0.0, squares - sum * sum / k);
  }
  run.samples = static_cast<int64_t>(n);
  run.withoutValue = static_cast<int64_t>(noValue);
  run.readings = static_cast<int64_t>(count);
  return run;
}

// Outputs and readings are joined separately, since a sample can have a reading and yet no output
// value. The counts are raised last because the formulas need those from before the merge.
void StepStats::merge(const StepStats& other) {
  const int64_t a = valued(), b = other.valued();
  if (b > 0) {
    // An empty side is replaced, not averaged: its min and max of 0 are only defaults and would
    // otherwise pass for real values.
    if (a == 0) {
      mean = other.mean;
      sumSquares = other.sumSquares;
      min = other.min;
      max = other.max;
    } else {
      const double n = static_cast<double>(a + b);
      const double delta = other.mean - mean;
      mean += delta * static_cast<double>(b) / n;
      // The last term accounts for the distance between the two means. Joining {1, 2} (mean 1.5,
      // squares 0.5) with {6} gives delta 4.5, mean 3 and squares 0.5 + 20.25 * 2 / 3 = 14.
      sumSquares += other.sumSquares + delta * delta * static_cast<double>(a) * static_cast<double>(b) / n;
      min = std::min(min, other.min);
      max = std::max(max, other.max);
    }
  }
  if (other.readings > 0) {
    if (readings == 0) {
      readingMean = other.readingMean;
      readingSquares = other.readingSquares;
    } else {
      const double n = static_cast<double>(readings + other.readings);
      const double delta = other.readingMean - readingMean;
      readingMean += delta * static_cast<double>(other.readings) / n;
      readingSquares += other.readingSquares +
                        delta * delta * static_cast<double>(readings) * static_cast<double>(other.readings) / n;
    }
  }
  samples += other.samples;
  withoutValue += other.withoutValue;
  readings += other.readings;
}

// The calibration is a straight line, so putting the mean reading through it equals the mean of
// the single %T values.
double StepTable::meanTransmittance(size_t step) const {
  const StepStats& s = stats[step];
  if (s.readings == 0) return kNaN;
  return calibration.offset + calibration.scale * s.readingMean;
}

double StepTable::sdTransmittance(size_t step) const {
  const StepStats& s = stats[step];
  if (s.readings < 2) return kNaN;
  // An offset does not change a spread, so only the scale enters, without its sign: a scale of -20
  // turns a reading sd of 0.01 into 0.2 %T.
  return std::fabs(calibration.scale) * std::sqrt(s.readingSquares / static_cast<double>(s.readings - 1));
}

// Excludes readsBelowZero: a mean of exactly -kAtZeroReading counts as at zero. Without readings
// the mean is NaN and both comparisons are false, so such a step gets neither warning.
bool StepTable::readsAtZero(size_t step) const { return std::fabs(meanTransmittance(step)) <= kAtZeroReading; }

bool StepTable::readsBelowZero(size_t step) const { return meanTransmittance(step) < -kAtZeroReading; }

double StepTable::absorbanceOfMeanT(size_t step) const {
  const double t = meanTransmittance(step);
  // 100 %T gives 0 and 10 %T gives 1. A NaN mean fails the comparison too and so stays NaN.
  return t > kAtZeroReading ? 2.0 - std::log10(t) : kNaN;
}

bool NeedsNoValueWarning(const StepStats& s) {
  // The share itself does not trigger the warning: 5 of 100 samples pass, 6 of 100 are flagged.
  return s.samples > 0 && static_cast<double>(s.withoutValue) > kNoValueWarningShare * static_cast<double>(s.samples);
}

// The index is built from table_.steps, not from the parameter, which has been moved from by then.
// This needs table_ to stay declared before index_, since members are initialised in the order of
// declaration.
StepSummary::StepSummary(StepTable table, const std::vector<BlockInfo>& blocks, double rate)
    : table_(std::move(table)), index_(table_.steps, blocks, rate) {
  // One empty entry per step, as addBlock indexes stats by step number without extending it.
  table_.stats.assign(table_.steps.size(), StepStats());
}

// Overlapping steps each receive the samples they share, while the total takes the block once.
void StepSummary::addBlock(size_t block, const double* outputs, const float* readings, size_t n) {
  const StepStats whole = StepStats::Of(outputs, readings, n);
  table_.total.merge(whole);
  for (const StepIndex::Part& p : index_.partsOf(block)) {
    // A part that covers the block reuses the finished run. Any other is computed from its own
    // samples, and one that would reach past n is left out, so the arrays are not read beyond
    // their end.
    const size_t first = static_cast<size_t>(p.first), count = static_cast<size_t>(p.count);
    if (first == 0 && count == n)
      table_.stats[p.step].merge(whole);  // the same run, taken once
    else if (first + count <= n)
      table_.stats[p.step].add(outputs + first, readings + first, count);
  }
}

namespace {

// A number right-aligned in `width` columns; one that has no value (a
// spread of fewer than two, too) in words.
std::string Cell(double v, int decimals, size_t width) {
  const std::string text = std::isnan(v) ? NoValueText(width) : Fixed(v, decimals);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A step's numbers; with `ofStep` false (the whole recording) no %T columns.
std::string Row(const StepTable& t, const StepStats& s, bool ofStep, double meanT, double sdT, double ofMeanT) {
  const int d = t.decimals;
  // The mean, min and max of a step without values hold 0, which would look like a result, so NaN
  // is passed in their place.
  const bool has = s.valued() > 0;
  char counts[64];
  std::snprintf(counts, sizeof counts, "%9lld ", static_cast<long long>(s.samples));
  std::string row = counts + Cell(has ? s.mean : kNaN, d, 9) + " " + Cell(s.sd(), d, 9) + " " +
                    Cell(has ? s.min : kNaN, d, 9) + " " + Cell(has ? s.max : kNaN, d, 9) + " ";
  std::snprintf(counts, sizeof counts, "%9lld ", static_cast<long long>(s.withoutValue));
  // The 32 blanks equal the three %T columns, 9 + 1 + 9 + 1 + 12, which keeps the label of the
  // total row in line with the others.
  if (!ofStep) return row + counts + std::string(32, ' ');
  return row + counts + Cell(meanT, 2, 9) + " " + Cell(sdT, 2, 9) + " " + Cell(ofMeanT, std::max(d, 3), 12);
}

// One step can get both warnings; the continue skips just the second.
void PrintStepWarnings(FILE* out, const StepTable& t) {
  for (size_t k = 0; k < t.steps.size(); ++k) {
    const StepStats& s = t.stats[k];
    const std::string where = "step '" + t.steps[k].label + "' (" + Fixed(t.steps[k].startSeconds, 3) + " to " +
                              Fixed(t.steps[k].endSeconds, 3) + " s)";
    if (t.readsBelowZero(k) || t.readsAtZero(k))
      std::fprintf(out, "warning: %s reads %s the 0 %%T reading: its mean %%T is %.3g, which has no absorbance\n",
                   where.c_str(), t.readsAtZero(k) ? "at" : "below", t.meanTransmittance(k));
    if (!NeedsNoValueWarning(s)) continue;
    std::fprintf(out,
                 "warning: %s: %lld of %lld samples (%.1f %%) have no value (%%T <= 0); its "
                 "mean, sd, min and max are of the other %lld\n",
                 where.c_str(), static_cast<long long>(s.withoutValue), static_cast<long long>(s.samples),
                 100.0 * static_cast<double>(s.withoutValue) / static_cast<double>(s.samples),
                 static_cast<long long>(s.valued()));
  }
}

}  // namespace

// The widths in this header, in the row formats below and in Row describe the same columns, so a
// change to one needs the others.
void PrintStepTable(FILE* out, const StepTable& t) {
  std::fprintf(out, "%10s %10s %9s %9s %9s %9s %9s %9s %9s %9s %12s  %s\n", "start (s)", "end (s)", "samples", "mean",
               "sd", "min", "max", "no value", "mean %T", "sd %T", "A(mean %T)", "step");
  for (size_t k = 0; k < t.steps.size(); ++k) {
    const StepStats& s = t.stats[k];
    std::fprintf(out, "%10.3f %10.3f %s  %s%s\n", t.steps[k].startSeconds, t.steps[k].endSeconds,
                 Row(t, s, true, t.meanTransmittance(k), t.sdTransmittance(k), t.absorbanceOfMeanT(k)).c_str(),
                 t.steps[k].label.c_str(),
                 NeedsNoValueWarning(s) || t.readsBelowZero(k) || t.readsAtZero(k) ? "  (!)" : "");
  }
  std::fprintf(out, "%10s %10s %s  %s\n", "all", "", Row(t, t.total, false, kNaN, kNaN, kNaN).c_str(),
               "the whole recording");
  PrintStepWarnings(out, t);
}

bool SummaryFormatOf(const std::string& path, SummaryFormat* format) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const std::string& e) {
    // The strict comparison refuses a path that is nothing but ".csv" or ".json".
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  // *format is written only when the ending is known; otherwise it keeps the caller's value.
  if (ends(".csv"))
    *format = SummaryFormat::kCsv;
  else if (ends(".json"))
    *format = SummaryFormat::kJson;
  else
    return false;
  return true;
}

namespace {

// At most one of the first two texts applies, so the second assignment does not overwrite the
// first. The CSV texts hold no comma or quote and are joined with ";", which lets CsvSummary
// append them unquoted. Both forms name 5 percent outright and must follow kNoValueWarningShare.
std::string Warnings(const StepTable& t, size_t k, bool csv) {
  std::string w;
  if (t.readsBelowZero(k)) w = csv ? "reads_below_the_0_T_reading" : "reads below the 0 %T reading";
  if (t.readsAtZero(k)) w = csv ? "reads_at_the_0_T_reading" : "reads at the 0 %T reading";
  if (NeedsNoValueWarning(t.stats[k]))
    w += (w.empty() ? ""
          : csv     ? ";"
                    : "; ") +
         std::string(csv ? "no_value_over_5_percent" : "more than 5 % of the samples have no value");
  return w;
}

// The header and the row expression list the same 22 columns in the same order; a new column has
// to go into both at the same place.
std::string CsvSummary(const std::vector<FileSummary>& files) {
  std::string text =
      "recording,signal,step,start_s,end_s,label,samples,no_value,mean,sd,min,max,unit,absorbance_of_mean_T,mean_T,"
      "sd_T,zero_reading,hundred_reading,reading_unit,zero_from,hundred_from,warning\n";
  for (const FileSummary& f : files)
    for (const StepTable& t : f.tables) {
      // These five fields are the same for each step of a table, so they are built once. The unit
      // column is the zero reading's.
      const std::string readings = Exact(t.zero.value) + "," + Exact(t.hundred.value) + "," + CsvField(t.zero.unit) +
                                   "," + CsvField(t.zero.from) + "," + CsvField(t.hundred.from);
      for (size_t k = 0; k < t.steps.size(); ++k) {
        const StepStats& s = t.stats[k];
        const bool has = s.valued() > 0;
        text += CsvField(f.recording) + "," + CsvField(t.signal) + "," + std::to_string(k + 1) + "," +
                Exact(t.steps[k].startSeconds) + "," + Exact(t.steps[k].endSeconds) + "," + CsvField(t.steps[k].label) +
                "," + std::to_string(s.samples) + "," + std::to_string(s.withoutValue) + "," +
                Exact(has ? s.mean : kNaN) + "," + Exact(s.sd()) + "," + Exact(has ? s.min : kNaN) + "," +
                Exact(has ? s.max : kNaN) + "," + CsvField(t.unit) + "," + Exact(t.absorbanceOfMeanT(k)) + "," +
                Exact(t.meanTransmittance(k)) + "," + Exact(t.sdTransmittance(k)) + "," + readings + "," +
                Warnings(t, k, true) + "\n";
      }
    }
  return text;
}

using Json = nlohmann::ordered_json;

// JSON has no form for NaN or infinity, so both become null.
Json Number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json ReadingJson(const ReadingNumber& r) {
  Json j;
  j["value"] = Number(r.value);
  j["unit"] = r.unit;
  j["text"] = r.text;
  j["from"] = r.from;
  // The two keys are absent, not null, for a reading that was not taken from the data.
  if (r.taken) {
    j["mean"] = Number(r.mean);
    j["samples"] = r.samples;
  }
  return j;
}

// The step number is not written, unlike in the CSV; a step is known by its place in the array.
Json StepsJson(const StepTable& t) {
  Json steps = Json::array();
  for (size_t k = 0; k < t.steps.size(); ++k) {
    const StepStats& s = t.stats[k];
    const bool has = s.valued() > 0;
    Json step;
    step["start_s"] = t.steps[k].startSeconds;
    step["end_s"] = t.steps[k].endSeconds;
    step["label"] = t.steps[k].label;
    step["samples"] = s.samples;
    step["no_value"] = s.withoutValue;
    step["mean"] = Number(has ? s.mean : kNaN);
    step["sd"] = Number(s.sd());
    step["min"] = Number(has ? s.min : kNaN);
    step["max"] = Number(has ? s.max : kNaN);
    step["absorbance_of_mean_T"] = Number(t.absorbanceOfMeanT(k));
    step["mean_T"] = Number(t.meanTransmittance(k));
    step["sd_T"] = Number(t.sdTransmittance(k));
    const std::string warning = Warnings(t, k, false);
    step["warning"] = warning.empty() ? Json(nullptr) : Json(warning);
    steps.push_back(step);
  }
  return steps;
}

// ordered_json keeps keys in the order they are assigned, so the order of these statements is the
// order in the file. By the library's default, dump throws on strings that are not valid UTF-8.
std::string JsonSummary(const std::vector<FileSummary>& files) {
  Json root;
  root["kind"] = "vxhost summary";
  root["version"] = 1;
  Json list = Json::array();
  for (const FileSummary& f : files) {
    Json file;
    file["recording"] = f.recording;
    file["output"] = f.output;
    file["readings"] = f.readings;
    Json values = Json::array(), signals = Json::array();
    for (const StepTable& t : f.tables) {
      Json v;
      v["signal"] = t.signal;
      v["zero"] = ReadingJson(t.zero);
      v["hundred"] = ReadingJson(t.hundred);
      values.push_back(v);
      Json signal;
      signal["signal"] = t.signal;
      signal["unit"] = t.unit;
      signal["decimals"] = t.decimals;
      signal["steps"] = StepsJson(t);
      signals.push_back(signal);
    }
    file["reading_values"] = values;
    file["signals"] = signals;
    list.push_back(file);
  }
  root["files"] = list;
  return root.dump(2) + "\n";
}

}  // namespace

std::string SummaryText(const std::vector<FileSummary>& files, SummaryFormat format) {
  return format == SummaryFormat::kCsv ? CsvSummary(files) : JsonSummary(files);
}

}  // namespace vxhost
