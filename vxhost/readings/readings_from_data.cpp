#include "readings/readings_from_data.h"

#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"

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
  r.text = host.formatSourceValue(channel, mean.mean);
  // "12345.678 uV" does not fit; the number alone is a reading too.
  if (r.text.size() > kEntryLength && r.text.find(' ') != std::string::npos) r.text.erase(r.text.find(' '));
  if (r.text.size() > kEntryLength)
    throw RecordingError(file + ": " + option + " '" + where.spelling + "': the mean, " + r.text + ", is longer than the " +
                         std::to_string(kEntryLength) + " characters of a reading's entry");
  return r;
}

std::string DescribeReading(const TakenReading& r, const std::string& signalTitle) {
  return r.text + ", the mean of '" + signalTitle + "' over " + r.from + " (" + CountOf(r.samples, "sample", "samples") +
         ")";
}

}  // namespace vxhost
