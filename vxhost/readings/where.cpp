/*
 * Goes from the WHERE a user types to the mean of the samples it names, in three steps. ParseWhere
 * checks what can be judged without a recording and throws UsageError; ResolveWhere fits the
 * result to the recording's blocks and annotations and throws RecordingError; MeanOver reads the
 * samples of the spans that come out. The spelling as typed travels along in Where, so that later
 * messages can quote it.
 */
#include "readings/where.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "base/errors.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

constexpr char kAnnotationPrefix[] = "annotation:";

std::string Num(double v) { return GeneralNumber(v); }

// Half a sample beyond the last one still counts as inside the recording, so
// that "0:10" names the whole of a 10-second recording.
bool EndsAfter(double end, double recordingEnd, double rate) { return end > recordingEnd + 0.5 / rate; }

}  // namespace

Where ParseWhere(const std::string& option, const std::string& text) {
  Where w;
  w.spelling = text;
  const std::string prefix = kAnnotationPrefix;
  // Matches at the very start only. This form is tried first because its text may itself hold
  // colons, which would otherwise be taken for the one between START and END.
  if (text.rfind(prefix, 0) == 0) {
    w.kind = Where::Kind::kAnnotation;
    w.text = text.substr(prefix.size());
    if (w.text.empty()) throw UsageError(option + " '" + text + "': give the annotation's text after \"annotation:\"");
    return w;
  }
  const size_t colon = text.find(':');
  const auto bad = [&] {
    return UsageError(option + " '" + text +
                      "' is not a stretch: give START:END in seconds of recording time (60:70) or "
                      "annotation:TEXT");
  };
  if (colon == std::string::npos) throw bad();
  if (!ParseFiniteNumber(text.substr(0, colon), &w.startSeconds) ||
      !ParseFiniteNumber(text.substr(colon + 1), &w.endSeconds))
    throw bad();
  if (w.startSeconds < 0)
    throw UsageError(option + " '" + text + "' starts before the recording, whose time begins at 0 s");
  // An empty stretch such as 60:60 is refused as well, since END must be greater than START.
  if (!(w.endSeconds > w.startSeconds))
    throw UsageError(option + " '" + text + "' ends before it starts; give START:END with END after START");
  return w;
}

std::vector<SampleSpan> ResolveWhere(const Where& where, const std::string& option, const std::string& file,
                                     const std::vector<BlockInfo>& blocks, double rate,
                                     const std::vector<TimedAnnotation>& annotations) {
  const std::string named = file + ": " + option + " '" + where.spelling + "'";
  if (where.kind == Where::Kind::kSeconds) {
    const double end = RecordingEndSeconds(blocks, rate);
    // A start exactly at the end is outside, but the end has half a sample of leeway: at 250 Hz a
    // 10-second recording accepts an end up to 10.002.
    if (where.startSeconds >= end || EndsAfter(where.endSeconds, end, rate))
      throw RecordingError(named + " lies outside the recording, which runs from 0 to " + Num(end) +
                           " s (`vxhost info " + file + "` lists its blocks)");
    // The stretch is within the recording's time by now, so finding no span means that it fell
    // between blocks.
    std::vector<SampleSpan> spans = SpansOf(where.startSeconds, where.endSeconds, blocks, rate);
    if (spans.empty())
      throw RecordingError(named + " lies in a gap between block groups, where nothing was recorded (`vxhost info " +
                           file + "` lists the blocks)");
    return spans;
  }
  std::vector<SampleSpan> spans;
  // The label must equal the text exactly. Spans of all stretches that carry it are gathered, so
  // the mean is taken over them together.
  for (const Stretch& s : AnnotationSteps(annotations, blocks, rate))
    if (s.label == where.text)
      for (const SampleSpan& span : SpansOf(s.startSeconds, s.endSeconds, blocks, rate)) spans.push_back(span);
  if (!spans.empty()) return spans;
  std::string known;
  std::set<std::string> seen;
  for (const TimedAnnotation& a : annotations) {
    // Repeated texts are listed once, and the host's own annotations are left out before they can
    // count towards the limit. The ninth distinct text becomes ", ...", so at most eight are
    // named.
    if (IsHostAnnotation(a.text) || !seen.insert(a.text).second) continue;
    if (seen.size() > 8) {
      known += ", ...";
      break;
    }
    known += (known.empty() ? "" : ", ") + std::string("\"") + a.text + "\"";
  }
  // Comes before the last message because a text that exists but covers no samples needs a
  // different answer from one that is misspelled.
  for (const TimedAnnotation& a : annotations)
    if (a.text == where.text) throw RecordingError(named + ": the annotation marks no recorded sample");
  throw RecordingError(named + ": no annotation has that text" +
                       (known.empty() ? std::string("; the recording has no annotations of its own")
                                      : "; its annotations are " + known));
}

SignalMean MeanOver(Recording& recording, size_t signal, const std::vector<SampleSpan>& spans) {
  std::vector<float> samples(kMaxBlockLength);
  double sum = 0;
  SignalMean m;
  // No block has this number, so the first span makes a read.
  size_t loaded = static_cast<size_t>(-1);
  for (const SampleSpan& s : spans) {
    // Neighbouring spans in the same block share one read; the buffer holds a single block, so a
    // change of block overwrites it.
    if (s.block != loaded) {
      recording.readBlock(s.block, signal, samples.data());
      loaded = s.block;
    }
    for (int32_t i = s.first; i < s.first + s.count; ++i)
      if (std::isfinite(samples[static_cast<size_t>(i)])) {
        // Samples that are not finite are left out of both the sum and the count: 1, NaN and 3
        // give a mean of 2 over 2 samples.
        sum += samples[static_cast<size_t>(i)];
        ++m.samples;
      }
  }
  if (m.samples == 0)
    throw RecordingError(recording.path() + ": '" + recording.signals()[signal].title +
                         "' has no sample that is a number in the stretch to take a reading from");
  m.mean = sum / static_cast<double>(m.samples);
  return m;
}

}  // namespace vxhost
