/*
 * Takes a reference reading from a recording and words what is said about it. TakeReading resolves
 * the stretch to sample spans, averages them and has the host write the mean as an entry; the
 * TakenReading it returns holds both the exact mean and the shorter text. DescribeReading and
 * ReadingRoundingWarning then work from that record alone, the latter comparing the text with the
 * mean to see what the writing lost.
 */
#include "readings/readings_from_data.h"

#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"

#include <cmath>
#include <cstdio>

namespace vxhost {

namespace {
// The most a reading's entry holds, as the setup dialog's fields do.
constexpr size_t kEntryLength = 10;
}  // namespace

TakenReading TakeReading(const Host& host, int16_t channel, Recording& recording, size_t signal, const Where& where,
                         const std::string& option, const std::string& file,
                         const std::vector<TimedAnnotation>& annotations) {
  const double rate = recording.signals()[signal].sampleRate;
  const std::vector<SampleSpan> spans = ResolveWhere(where, option, file, recording.blocks(), rate, annotations);
  const SignalMean mean = MeanOver(recording, signal, spans);
  TakenReading r;
  r.from = where.spelling;
  r.mean = mean.mean;
  r.samples = mean.samples;
  r.unit = recording.signals()[signal].unit;
  // An empty text is the host's sign that the mean does not fit the entry, which ends the job
  // below instead of going on with a cut number.
  r.text = host.readingText(channel, mean.mean, kEntryLength);
  if (r.text.empty())
    throw RecordingError(file + ": " + option + " '" + where.spelling + "': the mean, " + GeneralNumber(mean.mean) +
                         ", is longer than the " + std::to_string(kEntryLength) + " characters of a reading's entry");
  return r;
}

std::string DescribeReading(const TakenReading& r, const std::string& signalTitle) {
  // The unit is said where the entry had no room for it.
  const bool named = r.unit.empty() || r.text.find(' ') != std::string::npos;
  // A space in the text shows that the unit is already there: "4.799953 V" stays as it is, while
  // "0.0499856" gets its unit added.
  return r.text + (named ? "" : " " + r.unit) + ", the mean of '" + signalTitle + "' over " + r.from + " (" +
         CountOf(r.samples, "sample", "samples") + ")";
}

bool ReadingNumber(const std::string& text, double* value) {
  // Only the part before the first space is parsed, so the unit is not checked here.
  const size_t space = text.find(' ');
  return ParseFiniteNumber(space == std::string::npos ? text : text.substr(0, space), value);
}

std::string ReadingRoundingWarning(const char* name, const TakenReading& r, double otherMean) {
  double written = 0;
  if (!ReadingNumber(r.text, &written)) return "";
  const double span = std::fabs(otherMean - r.mean);
  const double rounded = std::fabs(written - r.mean);
  // Equal means leave no span to take a share of, so they give no warning and no division by 0.
  // Means of 0.05 and 4.8 span 4.75, so rounding is reported once it exceeds 0.000475.
  if (!(span > 0) || rounded <= kReadingRoundingWarningShare * span) return "";
  char share[32], mean[40];
  std::snprintf(share, sizeof share, "%.3g", 100.0 * rounded / span);
  std::snprintf(mean, sizeof mean, "%.12g", r.mean);
  return std::string("the ") + name + " reading over " + r.from + " is written " + r.text + " for a mean of " + mean +
         (r.unit.empty() ? "" : " " + r.unit) + ", as its entry's " + std::to_string(kEntryLength) +
         " characters allow: rounded by " + share +
         " % of the span between the two readings, which moves the results (type a reading with --zero or "
         "--hundred, or give the signal in another unit)";
}

}  // namespace vxhost
