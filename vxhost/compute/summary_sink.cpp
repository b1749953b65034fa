/*
 * Gathers the computed blocks into a table of steps, which can be written to a CSV or JSON file
 * and printed for a person. take() feeds the table block by block, finish() writes the file if one
 * was asked for, and commit() puts it in place. print() is a separate call that needs no file; it
 * is given the list of written outputs, so it belongs after the other sinks have finished.
 */
#include "compute/summary_sink.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "recordings/text_numbers.h"

namespace vxhost {

SummarySink::SummarySink(const ComputeRequest& request, const BlockSource& source, const ComputedOutput& output,
                         StepTable table, std::vector<std::string> readings)
    : request_(request),
      source_(source),
      output_(output),
      summary_(std::move(table), source.recording().blocks(), source.signalInfo().sampleRate),
      readings_(std::move(readings)) {
  // Without a summary file file_ stays null, and finish() and commit() do nothing. A name with the
  // wrong ending is refused here, before any block is computed.
  if (!request.summaryFile.empty()) {
    if (!SummaryFormatOf(request.summaryFile, &format_))
      throw RecordingError(request.summaryFile + ": --summary's name must end in .csv or .json, which says what to write");
    file_ = std::make_unique<PendingOutput>(request.summaryFile, request.overwrite);
  }
}

void SummarySink::take(const ComputedBlock& block) {
  const std::vector<float>& readings = block.source.values;
  // The lengths differ when the source did not supply the recorded values. NaN readings of the
  // same length then stand in, so that the computed values are still summarised.
  if (readings.size() == block.values.size()) {
    summary_.addBlock(block.source.index, block.values.data(), readings.data(), block.values.size());
  } else {
    const std::vector<float> none(block.values.size(), NAN);
    summary_.addBlock(block.source.index, block.values.data(), none.data(), none.size());
  }
  // The last block's group number ends up as the number of groups, which relies on groups being
  // numbered from 1 in block order.
  groups_ = block.source.info->group;
}

void SummarySink::finish() {
  if (!file_) return;
  FileSummary f{request_.recording, request_.output, {summary_.table()}, readings_};
  const std::string text = SummaryText({f}, format_);
  FILE* out = std::fopen(file_->writePath().c_str(), "wb");
  if (!out) throw RecordingError(file_->finalPath() + ": cannot be written: " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(out) != 0 || !written)
    throw RecordingError(file_->finalPath() + ": could not write all of the summary (is the disk full?)");
}

void SummarySink::commit() {
  if (file_) file_->commit();
}

std::string SummarySink::wrote() const {
  return std::string("summary, ") + (format_ == SummaryFormat::kCsv ? "CSV" : "JSON") + ", " +
         CountOf(static_cast<long long>(summary_.table().steps.size()), "step", "steps");
}

void SummarySink::print(FILE* out, const std::vector<std::pair<std::string, std::string>>& wrote) const {
  const SignalInfo& info = source_.signalInfo();
  // The temporary strings behind these c_str() calls live until the whole fprintf call has
  // returned.
  std::fprintf(out, "%s: signal %ld '%s'%s at %g/s, %s in %s\n", request_.recording.c_str(), request_.channel,
               info.title.c_str(), info.unit.empty() ? "" : (" (" + info.unit + ")").c_str(), info.sampleRate,
               CountOf(static_cast<long long>(source_.blockCount()), "block", "blocks").c_str(),
               CountOf(groups_, "group", "groups").c_str());
  std::fprintf(out, "calibration: output %s (%s), %d decimals%s%s\n", output_.name, output_.unit, output_.decimals,
               request_.setup.empty() ? "" : ", from ", request_.setup.c_str());
  for (const std::string& r : readings_) std::fprintf(out, "  %s\n", r.c_str());
  const StepTable& t = summary_.table();
  // Any other value of by is taken as a length in seconds: "30" prints "per 30 s".
  std::fprintf(out, "'%s' per %s:\n", t.signal.c_str(),
               request_.by.empty() ? "block group"
               : request_.by == "annotations" ? "annotated step"
               : request_.by == "blocks"      ? "block"
                                              : (request_.by + " s").c_str());
  PrintStepTable(out, t);
  for (const auto& [path, what] : wrote) std::fprintf(out, "wrote %s (%s)\n", path.c_str(), what.c_str());
}

}  // namespace vxhost
