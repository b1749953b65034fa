/*
 * Feeds each block's computed values, with the source readings behind them, into one step summary
 * per channel, then prints the resulting tables and writes them to a file when one was asked for.
 * The constructor completes the tables and checks the file's name, so a bad ending throws before a
 * block is taken. After the last take(), finish() writes the text to the pending file and commit()
 * commits it. Index k means the same channel in the summaries, outputs and readings.
 */
#include "sinks/summary_sink.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "readings/calibration_checks.h"
#include "recordings/text_numbers.h"

namespace vxhost {

SummarySink::SummarySink(const ComputeRequest& request, const BlockSource& source, const BlockComputation& computation,
                         std::vector<StepTable> tables, std::vector<ChannelReadings> readings)
    : request_(request), source_(source), readings_(std::move(readings)) {
  for (size_t k = 0; k < tables.size(); ++k) {
    const ComputedOutput& output = computation.output(k);
    outputs_.push_back(output);
    // The readings as the calibration takes them, where from, and for one
    // taken from the data, its mean before the entry rounded it.
    const ReadingPair line = ReadingsOfLine(output.offset, output.scale);
    // Null when the request names a setup or no readings were passed for this channel; the numbers
    // below then count as not taken from the data, with mean and sample count 0.
    const ChannelReadings* asked = k < readings_.size() && request.setup.empty() ? &readings_[k] : nullptr;
    const std::string& unit = source.channelInfo(k).unit;
    tables[k].zero = ReadingNumber{output.zeroReading,
                                   line.zero,
                                   unit,
                                   output.zeroFrom,
                                   asked && !asked->zeroFrom.empty(),
                                   asked ? asked->zeroMean : 0,
                                   asked ? asked->zeroSamples : 0};
    tables[k].hundred = ReadingNumber{output.fullReading,
                                      line.hundred,
                                      unit,
                                      output.fullFrom,
                                      asked && !asked->hundredFrom.empty(),
                                      asked ? asked->hundredMean : 0,
                                      asked ? asked->hundredSamples : 0};
    // The table is moved from here, so both readings have to be in it by now.
    summaries_.emplace_back(std::move(tables[k]), source.recording().blocks(), source.signalInfo().sampleRate);
  }
  // finish() and print() index the readings by channel without a check, so the list is made as
  // long as the summaries: one entry for two channels gains an empty second one.
  readings_.resize(summaries_.size());
  // Without a summary file file_ stays null, which turns finish() and commit() into no-ops while
  // the tables are still gathered for print().
  if (!request.summaryFile.empty()) {
    if (!SummaryFormatOf(request.summaryFile, &format_))
      throw RecordingError(request.summaryFile +
                           ": --summary's name must end in .csv or .json, which says what to write");
    file_ = std::make_unique<PendingOutput>(request.summaryFile, request.overwrite);
  }
}

void SummarySink::take(const ComputedBlock& block) {
  for (size_t k = 0; k < summaries_.size(); ++k) {
    const std::vector<double>& values = block.channel(k);
    const std::vector<float>& readings = block.sourceValues(k);
    // addBlock reads one reading per value, so source readings of another length can't be passed
    // on; NaN stands in for each of them.
    if (readings.size() == values.size()) {
      summaries_[k].addBlock(block.source.index, values.data(), readings.data(), values.size());
    } else {
      const std::vector<float> none(values.size(), NAN);
      summaries_[k].addBlock(block.source.index, values.data(), none.data(), none.size());
    }
  }
  // Overwritten by each block, so the last one's group number remains, and print() gives it as the
  // number of groups: a last block in group 3 is reported as 3.
  groups_ = block.source.info->group;
}

void SummarySink::finish() {
  if (!file_) return;
  FileSummary f{request_.recording, request_.output, {}, {}};
  for (size_t k = 0; k < summaries_.size(); ++k) {
    f.tables.push_back(summaries_[k].table());
    // The lines of all channels share one list in the file, so each is prefixed with its signal's
    // name.
    for (const std::string& r : readings_[k].lines) f.readings.push_back(summaries_[k].table().signal + ": " + r);
  }
  const std::string text = SummaryText({f}, format_);
  FILE* out = std::fopen(file_->writePath().c_str(), "wb");
  if (!out) throw RecordingError(file_->finalPath() + ": cannot be written: " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, since buffered bytes may reach the disk only then.
  if (std::fclose(out) != 0 || !written)
    throw RecordingError(file_->finalPath() + ": could not write all of the summary (is the disk full?)");
}

void SummarySink::commit() {
  if (file_) file_->commit();
}

std::string SummarySink::wrote() const {
  // Summed over the channels: two channels with five steps each are reported as 10.
  size_t steps = 0;
  for (const StepSummary& s : summaries_) steps += s.table().steps.size();
  return std::string("summary, ") + (format_ == SummaryFormat::kCsv ? "CSV" : "JSON") + ", " +
         CountOf(static_cast<long long>(steps), "step", "steps");
}

// Meant for after the files' finish(): a plot's wrote(), for one, knows only from then on whether
// the plot is empty.
void SummarySink::print(FILE* out, const std::vector<const BlockSink*>& files) const {
  const SignalInfo& info = source_.signalInfo();
  std::string signals = "signal " + std::to_string(source_.channelNumber(0)) + " '" + info.title + "'" +
                        (info.unit.empty() ? "" : " (" + info.unit + ")");
  // The last signal is joined with "and", those before it with commas, as in "signal 1 'A', signal
  // 2 'B' and signal 3 'C'".
  for (size_t k = 1; k < source_.channelCount(); ++k) {
    const SignalInfo& more = source_.channelInfo(k);
    signals += (k + 1 == source_.channelCount() ? " and " : ", ") + std::string("signal ") +
               std::to_string(source_.channelNumber(k)) + " '" + more.title + "'" +
               (more.unit.empty() ? "" : " (" + more.unit + ")");
  }
  std::fprintf(out, "%s: %s at %g/s, %s in %s\n", request_.recording.c_str(), signals.c_str(), info.sampleRate,
               CountOf(static_cast<long long>(source_.blockCount()), "block", "blocks").c_str(),
               CountOf(groups_, "group", "groups").c_str());
  // A value that is none of the known words is printed as a length in seconds, so "10" becomes "10
  // s"; an empty one reads the same as "groups".
  const std::string per = request_.by.empty()            ? "block group"
                          : request_.by == "annotations" ? "annotated step"
                          : request_.by == "blocks"      ? "block"
                          : request_.by == "groups"      ? "block group"
                                                         : request_.by + " s";
  // The blank line and the channel's title appear only with several channels, where the blocks of
  // text need telling apart.
  for (size_t k = 0; k < summaries_.size(); ++k) {
    const ComputedOutput& output = outputs_[k];
    if (summaries_.size() > 1) std::fprintf(out, "\n");
    std::fprintf(out, "calibration%s%s: output %s (%s), %d decimals%s%s\n", summaries_.size() > 1 ? " of " : "",
                 summaries_.size() > 1 ? source_.channelInfo(k).title.c_str() : "", output.name, output.unit,
                 output.decimals, request_.setup.empty() ? "" : ", from ", request_.setup.c_str());
    for (const std::string& r : readings_[k].lines) std::fprintf(out, "  %s\n", r.c_str());
    const StepTable& t = summaries_[k].table();
    std::fprintf(out, "'%s' per %s:\n", t.signal.c_str(), per.c_str());
    PrintStepTable(out, t);
  }
  for (const BlockSink* f : files) {
    std::fprintf(out, "wrote %s (%s)\n", f->path().c_str(), f->wrote().c_str());
    for (const std::string& line : f->details()) std::fprintf(out, "  %s\n", line.c_str());
  }
}

}  // namespace vxhost
