#include "steps/step_summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace vxhost {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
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

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

double StepStats::sd() const {
  const int64_t n = valued();
  return n < 2 ? kNaN : std::sqrt(sumSquares / static_cast<double>(n - 1));
}

void StepStats::add(const double* outputs, const float* readings, size_t n) { merge(Of(outputs, readings, n)); }

StepStats StepStats::Of(const double* outputs, const float* readings, size_t n) {
  // Deviations from the first value of the run keep the squares small; the
  // run then joins a step as a whole (Chan et al.'s pairwise update). Each
  // sum is taken in sample order, without 64-bit counters in the loop, as
  // this runs over every sample (once for the whole and a step that holds
  // the whole block, twice where a step holds part of it).
  StepStats run;
  double readingSum = 0;
  size_t readingCount = 0;
  auto reading = [&](size_t i) {
    if (std::isfinite(readings[i])) {
      readingSum += readings[i];
      ++readingCount;
    }
  };
  size_t first = 0;
  while (first < n && std::isnan(outputs[first])) reading(first++);
  size_t withoutValue = first;
  if (first < n) {
    reading(first);
    const double shift = outputs[first];
    double sum = 0, squares = 0, low = shift, high = shift;
    for (size_t i = first + 1; i < n; ++i) {
      reading(i);
      const double v = outputs[i];
      if (std::isnan(v)) {
        ++withoutValue;
        continue;
      }
      low = std::min(low, v);
      high = std::max(high, v);
      sum += v - shift;
      squares += (v - shift) * (v - shift);
    }
    const double k = static_cast<double>(n - withoutValue);
    run.min = low;
    run.max = high;
    run.mean = shift + sum / k;
    run.sumSquares = std::max(0.0, squares - sum * sum / k);
  }
  run.samples = static_cast<int64_t>(n);
  run.withoutValue = static_cast<int64_t>(withoutValue);
  run.readingSum = readingSum;
  run.readings = static_cast<int64_t>(readingCount);
  return run;
}

void StepStats::merge(const StepStats& other) {
  const int64_t a = valued(), b = other.valued();
  if (b > 0) {
    if (a == 0) {
      mean = other.mean;
      sumSquares = other.sumSquares;
      min = other.min;
      max = other.max;
    } else {
      const double n = static_cast<double>(a + b);
      const double delta = other.mean - mean;
      mean += delta * static_cast<double>(b) / n;
      sumSquares += other.sumSquares + delta * delta * static_cast<double>(a) * static_cast<double>(b) / n;
      min = std::min(min, other.min);
      max = std::max(max, other.max);
    }
  }
  samples += other.samples;
  withoutValue += other.withoutValue;
  readingSum += other.readingSum;
  readings += other.readings;
}

double StepTable::meanTransmittance(size_t step) const {
  const StepStats& s = stats[step];
  if (s.readings == 0) return kNaN;
  return calibration.offset + calibration.scale * (s.readingSum / static_cast<double>(s.readings));
}

double StepTable::absorbanceOfMeanT(size_t step) const {
  const double t = meanTransmittance(step);
  return t > 0 ? 2.0 - std::log10(t) : kNaN;
}

bool NeedsNoValueWarning(const StepStats& s) {
  return s.samples > 0 && static_cast<double>(s.withoutValue) > kNoValueWarningShare * static_cast<double>(s.samples);
}

StepSummary::StepSummary(StepTable table, const std::vector<BlockInfo>& blocks, double rate)
    : table_(std::move(table)), index_(table_.steps, blocks, rate) {
  table_.stats.assign(table_.steps.size(), StepStats());
}

void StepSummary::addBlock(size_t block, const double* outputs, const float* readings, size_t n) {
  const StepStats whole = StepStats::Of(outputs, readings, n);
  table_.total.merge(whole);
  for (const StepIndex::Part& p : index_.partsOf(block)) {
    const size_t first = static_cast<size_t>(p.first), count = static_cast<size_t>(p.count);
    if (first == 0 && count == n)
      table_.stats[p.step].merge(whole);  // the same run, taken once
    else if (first + count <= n)
      table_.stats[p.step].add(outputs + first, readings + first, count);
  }
}

void PrintStepTable(FILE* out, const StepTable& t) {
  const int d = t.decimals;
  std::fprintf(out, "%10s %10s %9s %9s %9s %9s %9s %9s %12s  %s\n", "start (s)", "end (s)", "samples", "mean",
               "sd", "min", "max", "no value", "A(mean %T)", "step");
  for (size_t k = 0; k < t.steps.size(); ++k) {
    const StepStats& s = t.stats[k];
    const bool has = s.valued() > 0;
    std::fprintf(out, "%10.3f %10.3f %9lld %9s %9s %9s %9s %9lld %12s  %s%s\n", t.steps[k].startSeconds,
                 t.steps[k].endSeconds, static_cast<long long>(s.samples), Fixed(has ? s.mean : kNaN, d).c_str(),
                 Fixed(s.sd(), d).c_str(), Fixed(has ? s.min : kNaN, d).c_str(), Fixed(has ? s.max : kNaN, d).c_str(),
                 static_cast<long long>(s.withoutValue), Fixed(t.absorbanceOfMeanT(k), std::max(d, 3)).c_str(),
                 t.steps[k].label.c_str(), NeedsNoValueWarning(s) ? "  (!)" : "");
  }
  const StepStats& all = t.total;
  std::fprintf(out, "%10s %10s %9lld %9s %9s %9s %9s %9lld %12s  %s\n", "all", "", static_cast<long long>(all.samples),
               Fixed(all.valued() ? all.mean : kNaN, d).c_str(), Fixed(all.sd(), d).c_str(),
               Fixed(all.valued() ? all.min : kNaN, d).c_str(), Fixed(all.valued() ? all.max : kNaN, d).c_str(),
               static_cast<long long>(all.withoutValue), "", "the whole recording");
  for (size_t k = 0; k < t.steps.size(); ++k) {
    const StepStats& s = t.stats[k];
    if (!NeedsNoValueWarning(s)) continue;
    std::fprintf(out, "warning: step '%s' (%s to %s s): %lld of %lld samples (%.1f %%) have no value (%%T <= 0); its "
                 "mean, sd, min and max are of the other %lld\n",
                 t.steps[k].label.c_str(), Fixed(t.steps[k].startSeconds, 3).c_str(),
                 Fixed(t.steps[k].endSeconds, 3).c_str(), static_cast<long long>(s.withoutValue),
                 static_cast<long long>(s.samples), 100.0 * static_cast<double>(s.withoutValue) / static_cast<double>(s.samples),
                 static_cast<long long>(s.valued()));
  }
}

bool SummaryFormatOf(const std::string& path, SummaryFormat* format) {
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const std::string& e) {
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".csv")) *format = SummaryFormat::kCsv;
  else if (ends(".json")) *format = SummaryFormat::kJson;
  else return false;
  return true;
}

std::string SummaryText(const std::vector<FileSummary>& files, SummaryFormat format) {
  if (format == SummaryFormat::kCsv) {
    std::string text =
        "recording,signal,step,start_s,end_s,label,samples,no_value,mean,sd,min,max,unit,absorbance_of_mean_T,"
        "warning\n";
    for (const FileSummary& f : files)
      for (const StepTable& t : f.tables)
        for (size_t k = 0; k < t.steps.size(); ++k) {
          const StepStats& s = t.stats[k];
          const bool has = s.valued() > 0;
          text += CsvField(f.recording) + "," + CsvField(t.signal) + "," + std::to_string(k + 1) + "," +
                  Exact(t.steps[k].startSeconds) + "," + Exact(t.steps[k].endSeconds) + "," +
                  CsvField(t.steps[k].label) + "," + std::to_string(s.samples) + "," +
                  std::to_string(s.withoutValue) + "," + Exact(has ? s.mean : kNaN) + "," + Exact(s.sd()) + "," +
                  Exact(has ? s.min : kNaN) + "," + Exact(has ? s.max : kNaN) + "," + CsvField(t.unit) + "," +
                  Exact(t.absorbanceOfMeanT(k)) + "," + (NeedsNoValueWarning(s) ? "no_value_over_5_percent" : "") +
                  "\n";
        }
    return text;
  }
  using Json = nlohmann::ordered_json;
  auto number = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
  Json root;
  root["kind"] = "vxhost summary";
  root["version"] = 1;
  Json list = Json::array();
  for (const FileSummary& f : files) {
    Json file;
    file["recording"] = f.recording;
    file["output"] = f.output;
    file["readings"] = f.readings;
    Json signals = Json::array();
    for (const StepTable& t : f.tables) {
      Json signal;
      signal["signal"] = t.signal;
      signal["unit"] = t.unit;
      signal["decimals"] = t.decimals;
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
        step["mean"] = number(has ? s.mean : kNaN);
        step["sd"] = number(s.sd());
        step["min"] = number(has ? s.min : kNaN);
        step["max"] = number(has ? s.max : kNaN);
        step["absorbance_of_mean_T"] = number(t.absorbanceOfMeanT(k));
        step["warning"] = NeedsNoValueWarning(s) ? Json("more than 5 % of the samples have no value") : Json(nullptr);
        steps.push_back(step);
      }
      signal["steps"] = steps;
      signals.push_back(signal);
    }
    file["signals"] = signals;
    list.push_back(file);
  }
  root["files"] = list;
  return root.dump(2) + "\n";
}

}  // namespace vxhost
