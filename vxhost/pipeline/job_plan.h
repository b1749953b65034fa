// What a compute job works out from the recording before its blocks pass:
// the signal a --channel names, the readings taken from the data, the
// summary's steps, the computed signal's label, and the warnings a user
// would want about the calibration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pipeline/block_source.h"
#include "pipeline/computation_stage.h"
#include "pipeline/compute_request.h"
#include "steps/steps.h"

namespace vxhost {

// The 1-based number of the signal that `spec` names in the recording: a
// number as `vxhost info` lists them, or a signal's label, which must match
// exactly one signal. Throws RecordingError naming the file and `--channel
// spec`, with the labels there are. A number needs no file; the recording
// at `path` is opened into *opened the first time a label is looked up (an
// EDF+D file's opening reads every record's time), and kept for the next.
long FindSignal(const std::string& path, const std::string& spec, std::unique_ptr<FileRecording>* opened,
                const CsvDialect& csv = {});

// Each computed channel's readings, resolved: a typed reading as it was
// given, one given as WHERE (--zero-from, --hundred-from) as the mean of
// the channel's source over it, written as a typed reading would be. With
// a setup file the readings are the file's: the entries stay empty.
std::vector<ChannelReadings> ResolveReadings(const ComputeRequest& request, const BlockSource& source,
                                             const BlockComputation& computation,
                                             const std::vector<TimedAnnotation>& annotations);

// What the job does once the channels are set up: it notes where typed and
// taken readings came from, or, with a setup file, takes the file's
// readings for the summary and matches their unit to the source's (a setup
// made in mV on a recording in V); and it warns about the calibration.
// Answers false with the refusal a person reads.
bool ConfirmSetUp(const ComputeRequest& request, const BlockSource& source, BlockComputation& computation,
                  std::vector<ChannelReadings>* readings, std::string* refusal);

// The summary's lines for readings that came from a setup file: each
// reading as the file holds it, and where it came from when it was made.
std::vector<std::string> SetupReadingLines(const ComputeRequest& request, const BlockComputation& computation,
                                           size_t channel);

// The summary's steps that --by asks for. Throws RecordingError when
// --by annotations finds no annotation of the recording's own.
std::vector<Stretch> SummarySteps(const ComputeRequest& request, const BlockSource& source,
                                  const std::vector<TimedAnnotation>& annotations);

// EDF allows 16 characters for a signal's label.
constexpr size_t kEdfLabelLength = 16;
// A computed signal's label: its source's followed by the output's unit
// ("Photodiode A", "Photodiode %T"), cut to 16 characters and, where it
// would repeat one of `taken`, numbered ("Photodiode A-2").
std::string ComputedLabel(const std::string& sourceTitle, const std::string& unit,
                          const std::vector<std::string>& taken);

// Prints the calibration warnings of computed channel `channel`; the note on
// readings in reverse order only when *reversedSaid is false, which it then
// becomes.
void WarnAboutCalibration(const BlockComputation& computation, const BlockSource& source, size_t channel,
                          bool* reversedSaid);

}  // namespace vxhost
