/*
 * Settles what a compute job needs around its pass over the blocks: the signal a --channel means,
 * each channel's 0 and 100 %T readings, the stretches a summary covers and the computed signal's
 * label. ResolveReadings makes one entry per source channel, filled from the request, or left
 * blank when a setup file is given; ConfirmSetUp then takes that vector and either notes the
 * sources at the host or fills in the lines from the loaded settings. The host knows channel k as
 * kChannel + k throughout. Warnings go to stderr and do not stop the job.
 */
#include "pipeline/job_plan.h"

#include <algorithm>
#include <cstdio>

#include "core/setup_readings.h"
#include "readings/calibration_checks.h"
#include "readings/readings_from_data.h"
#include "readings/where.h"
#include "recordings/edf_reader.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

// Every data signal's label, in the file's numbering: signals at other
// rates than the chosen one included where the format lets us see them.
std::vector<std::string> FileLabels(const FileRecording& recording) {
  // Annotation signals are skipped, so a label's position counts data signals only.
  std::vector<std::string> labels;
  if (const EdfReader* edf = recording.edfReader()) {
    for (const EdfSignalHeader& s : edf->header().signals)
      if (!s.annotations) labels.push_back(s.label);
    return labels;
  }
  // Other formats show only the signals the reader exposes; the rest keep an empty label so that
  // positions still match the file's numbering. With signals 1 and 3 of 4 exposed, labels[1] and
  // labels[3] stay empty.
  labels.resize(recording.fileSignalCount());
  for (size_t k = 0; k < recording.signals().size(); ++k)
    labels[recording.fileSignalNumber(k) - 1] = recording.signals()[k].title;
  return labels;
}

}  // namespace

// Answers a signal number counted from 1. A spec that parses as an integer is returned as it is,
// with no file opened and no range check here, so a signal labelled "3" cannot be chosen by that
// label. Otherwise the label must match exactly one signal. The recording opened for the search
// stays in *opened for the caller; one already there is reused, and csv then plays no part.
long FindSignal(const std::string& path, const std::string& spec, std::unique_ptr<FileRecording>* opened,
                const CsvDialect& csv) {
  int64_t number = 0;
  if (ParseInteger(spec, &number)) return static_cast<long>(number);
  OpenOptions options;
  options.csv = csv;
  if (!*opened) *opened = OpenRecording(path, options);
  const FileRecording& recording = **opened;
  const std::vector<std::string> labels = FileLabels(recording);
  std::vector<size_t> matches;
  for (size_t k = 0; k < labels.size(); ++k)
    if (labels[k] == spec) matches.push_back(k + 1);
  const std::string named = recording.path() + ": --channel '" + spec + "'";
  if (matches.size() == 1) return static_cast<long>(matches[0]);
  if (matches.empty()) {
    std::string known;
    for (size_t k = 0; k < labels.size() && k < 12; ++k)
      known += (k ? ", " : "") + std::to_string(k + 1) + " '" + labels[k] + "'";
    if (labels.size() > 12) known += ", ...";
    throw RecordingError(named + ": no signal has that label; the signals are " + known);
  }
  std::string which;
  // Matches 2, 5 and 7 read "2, 5 and 7".
  for (size_t k = 0; k < matches.size(); ++k)
    which += (k ? (k + 1 == matches.size() ? " and " : ", ") : "") + std::to_string(matches[k]);
  throw RecordingError(named + ": signals " + which + " have that label; give the one you mean by its number");
}

std::vector<ChannelReadings> ResolveReadings(const ComputeRequest& request, const BlockSource& source,
                                             const BlockComputation& computation,
                                             const std::vector<TimedAnnotation>& annotations) {
  // Sized before the early return, because ConfirmSetUp indexes an entry for each source channel
  // in a setup run too.
  std::vector<ChannelReadings> resolved(source.channelCount());
  if (!request.setup.empty()) return resolved;
  // The readings are read from a recording of their own, so that the job's
  // source keeps its reader for the pass over the blocks.
  std::unique_ptr<FileRecording> own;
  for (size_t k = 0; k < source.channelCount() && k < request.channels.size(); ++k) {
    const ChannelRequest& asked = request.channels[k];
    ChannelReadings& readings = resolved[k];
    readings.zero = asked.zero;
    readings.hundred = asked.hundred;
    readings.zeroFrom = asked.zeroFrom;
    readings.hundredFrom = asked.hundredFrom;
    const std::string title = source.channelInfo(k).title;
    const std::string unit = source.channelInfo(k).unit;
    TakenReading taken[2];
    // Answers the line that describes a reading. A typed one leaves *text and *r as they were; a
    // measured one fills *r and replaces *text with the value taken. The unit is looked for
    // anywhere in typed text: with unit "V", "1.25" becomes "1.25 V, typed", while "1.25 V" and
    // "1250 mV" gain nothing.
    auto take = [&](const std::string& where, const char* option, std::string* text, TakenReading* r) {
      if (where.empty()) {
        const bool hasUnit = !unit.empty() && text->find(unit) != std::string::npos;
        return *text + (hasUnit || unit.empty() ? "" : " " + unit) + ", typed";
      }
      // Opened at the first reading that has to be measured and shared by the later ones; a job
      // with typed readings alone opens nothing more.
      if (!own) {
        OpenOptions options;
        // chosenSignal counts from 0, the file's signal numbers from 1.
        options.chosenSignal = source.recording().fileSignalNumber(source.signal()) - 1;
        options.csv = request.csv;
        own = OpenRecording(request.recording, options);
      }
      *r = TakeReading(computation.host(), static_cast<int16_t>(BlockComputation::kChannel + k), *own,
                       source.channelSignal(k), ParseWhere(option, where), option, request.recording, annotations);
      *text = r->text;
      return DescribeReading(*r, title);
    };
    readings.lines.push_back("0 %T   = " + take(asked.zeroFrom, "--zero-from", &readings.zero, &taken[0]));
    readings.lines.push_back("100 %T = " + take(asked.hundredFrom, "--hundred-from", &readings.hundred, &taken[1]));
    // Copied only after both calls to take, which fill taken; a typed reading leaves its mean and
    // sample count as TakenReading starts them.
    readings.zeroMean = taken[0].mean;
    readings.zeroSamples = taken[0].samples;
    readings.hundredMean = taken[1].mean;
    readings.hundredSamples = taken[1].samples;
    // The rounding of a mean matters against the span it calibrates, so it
    // is judged once both readings are known (the other one as the entry
    // holds it where it was typed).
    double typed[2] = {taken[0].mean, taken[1].mean};
    if (asked.zeroFrom.empty()) ReadingNumber(readings.zero, &typed[0]);
    if (asked.hundredFrom.empty()) ReadingNumber(readings.hundred, &typed[1]);
    // Only measured readings are judged, each against the other one: with 0 %T measured and 100 %T
    // typed, only i = 0 runs, against typed[1].
    for (int i = 0; i < 2; ++i) {
      if ((i == 0 ? asked.zeroFrom : asked.hundredFrom).empty()) continue;
      const std::string warning = ReadingRoundingWarning(i == 0 ? "0 %T" : "100 %T", taken[i], typed[1 - i]);
      if (!warning.empty()) std::fprintf(stderr, "vxhost compute: warning: %s\n", warning.c_str());
    }
  }
  return resolved;
}

// Describes the readings of a setup run by working them back from the conversion the host holds
// for the channel; without settings there is no line. The host's loaded readings, where it has
// them, add the unit and the place each was taken from: "0.5" with unit "V" becomes "0.5 (V),
// from" and the setup's name.
std::vector<std::string> SetupReadingLines(const ComputeRequest& request, const BlockComputation& computation,
                                           size_t channel) {
  const Host& host = computation.host();
  const int16_t number = static_cast<int16_t>(BlockComputation::kChannel + channel);
  const LocalDataType* settings = host.channelSettings(number);
  if (!settings) return {};
  const SetupReadings r = ReadingsOf(settings->conversion, std::nullopt);
  const SetupReadings* made = host.loadedReadings(number);
  auto line = [&](const std::string& text, const std::string& from) {
    std::string s = text + ", from " + request.setup;
    if (made && made->unitKnown && !made->unit.empty() && text.find(made->unit) == std::string::npos)
      s = text + " (" + made->unit + "), from " + request.setup;
    if (!from.empty() && from != "typed") s += " (taken as the mean over " + from + " when it was made)";
    return s;
  };
  return {"0 %T   = " + line(r.zero, made ? made->zeroFrom : ""),
          "100 %T = " + line(r.hundred, made ? made->hundredFrom : "")};
}

// Call after ResolveReadings, with its vector. Answers false at the first channel whose units do
// not match the setup's, leaving the reason to *refusal; channels before it have already had their
// warnings printed, and those after it are not looked at.
bool ConfirmSetUp(const ComputeRequest& request, const BlockSource& source, BlockComputation& computation,
                  std::vector<ChannelReadings>* readings, std::string* refusal) {
  // Shared by all channels, so the note on reversed readings is printed once per call.
  bool reversedSaid = false;
  for (size_t k = 0; k < source.channelCount(); ++k) {
    const int16_t channel = static_cast<int16_t>(BlockComputation::kChannel + k);
    ChannelReadings& r = (*readings)[k];
    if (request.setup.empty()) {
      computation.host().noteReadingSources(channel, r.zeroFrom, r.hundredFrom);
    } else {
      r.lines = SetupReadingLines(request, computation, k);
      std::string note;
      if (!MatchSetupUnits(computation.host(), channel, source.channelInfo(k), request.setup, &note, refusal))
        return false;
      if (!note.empty()) {
        r.lines.push_back(note);
        computation.describeOutput();
      }
    }
    WarnAboutCalibration(computation, source, k, &reversedSaid);
  }
  return true;
}

// An empty --by means block groups. Asking for annotations where there are none is an error rather
// than a summary without steps.
std::vector<Stretch> SummarySteps(const ComputeRequest& request, const BlockSource& source,
                                  const std::vector<TimedAnnotation>& annotations) {
  const std::vector<BlockInfo>& blocks = source.recording().blocks();
  const double rate = source.signalInfo().sampleRate;
  if (request.by.empty() || request.by == "groups") return GroupSteps(blocks, rate);
  if (request.by == "blocks") return BlockSteps(blocks, rate);
  if (request.by == "annotations") {
    std::vector<Stretch> steps = AnnotationSteps(annotations, blocks, rate);
    if (steps.empty())
      throw RecordingError(request.recording +
                           ": --by annotations: the recording has no annotations of its own to "
                           "make steps of; summarise --by S seconds or by block groups (the default)");
    return steps;
  }
  // Any other value is read as a length in seconds, so the words have to be tested first.
  double seconds = 0;
  ParseFiniteNumber(request.by, &seconds);
  return IntervalSteps(seconds, blocks, rate);
}

// Cuts the source title so that the unit, and a number if needed, fit in the label. With EDF's 16
// characters, "Transmittance 01" in "AU" gives "Transmittance AU"; if that is taken, "Transmittan
// AU-2". The inner min keeps the unsigned subtraction from wrapping when the tail alone is longer
// than the limit.
std::string ComputedLabel(const std::string& sourceTitle, const std::string& unit,
                          const std::vector<std::string>& taken) {
  const std::string tail = " " + unit;
  std::string label = sourceTitle.substr(0, kEdfLabelLength - std::min(kEdfLabelLength, tail.size())) + tail;
  auto used = [&](const std::string& l) { return std::find(taken.begin(), taken.end(), l) != taken.end(); };
  for (int n = 2; used(label); ++n) {
    const std::string number = "-" + std::to_string(n);
    label =
        sourceTitle.substr(0, kEdfLabelLength - std::min(kEdfLabelLength, tail.size() + number.size())) + tail + number;
  }
  return label;
}

// Works the readings back from the channel's offset and scale, so typed, measured and setup
// readings are judged alike. A channel without settings is passed over.
void WarnAboutCalibration(const BlockComputation& computation, const BlockSource& source, size_t channel,
                          bool* reversedSaid) {
  const LocalDataType* settings =
      computation.host().channelSettings(static_cast<int16_t>(BlockComputation::kChannel + channel));
  if (!settings) return;
  bool reversed = false;
  const ReadingPair pair = ReadingsOfLine(settings->conversion.UOffset, settings->conversion.UScale);
  for (const std::string& w :
       CalibrationWarnings(pair, source.channelInfo(channel), computation.output(channel).absorbance,
                           computation.output(channel).decimals, &reversed))
    std::fprintf(stderr, "vxhost compute: warning: %s\n", w.c_str());
  // The caller keeps the flag across channels; the note follows the warnings of the first reversed
  // one.
  if (reversed && !*reversedSaid) {
    std::fprintf(stderr, "vxhost compute: note: %s\n", ReversedReadingsNote().c_str());
    *reversedSaid = true;
  }
}

}  // namespace vxhost
