/*
 * Writes the computed blocks as CSV rows beside the recorded values. The constructor puts the
 * signal, the output and the calibration into the header, and each block taken then goes straight
 * to the writer. Rows are counted on the way for the line that wrote() returns.
 */
#include "compute/csv_sink.h"

#include "recordings/text_numbers.h"

namespace vxhost {

// Where both readings have the same origin it is named once, after the second; otherwise each
// reading carries its own in brackets.
std::string CalibrationText(const ComputedOutput& output, const std::string& unit) {
  const std::string readings =
      output.zeroFrom == output.fullFrom
          ? "0 %T = " + ReadingWithUnit(output.zeroReading, unit) + ", 100 %T = " +
                ReadingWithUnit(output.fullReading, unit) + " (" + output.zeroFrom + ")"
          : "0 %T = " + ReadingWithUnit(output.zeroReading, unit) + " (" + output.zeroFrom + "), 100 %T = " +
                ReadingWithUnit(output.fullReading, unit) + " (" + output.fullFrom + ")";
  return readings + "; output " + output.name + " (" + output.unit + "), " + std::to_string(output.decimals) +
         " decimals";
}

CsvSink::CsvSink(const std::string& path, const ComputeRequest& request, const BlockSource& source,
                 const ComputedOutput& output)
    : output_(path, request.overwrite), offset_(source.startOffsetSeconds()) {
  const SignalInfo& info = source.signalInfo();
  CsvResultHeader header;
  header.sourceTitle = info.title;
  header.sourceUnit = info.unit;
  header.outputName = output.name;
  header.outputUnit = output.unit;
  header.decimals = output.decimals;
  header.sampleRate = info.sampleRate;
  header.startDateTime = source.recording().startDateTime();
  header.notes.push_back("recording: " + request.recording + ", signal " + std::to_string(request.channel));
  header.notes.push_back("calibration: " + CalibrationText(output, info.unit));
  header.notes.push_back("times: seconds after the start, gaps between block groups included");
  // Made last, since it needs the complete header and the path of the pending output.
  writer_ = std::make_unique<CsvResultWriter>(output_.writePath(), header, path);
}

void CsvSink::take(const ComputedBlock& block) {
  // Block numbers in the file start at 1, and times include the recording's start offset: index 0
  // starting at 10 s with an offset of 0.5 s is written as block 1 at 10.5 s.
  writer_->writeBlock(static_cast<int>(block.source.index + 1), offset_ + block.source.info->startSeconds,
                      block.source.values.data(), block.values.data(), block.values.size());
  rows_ += static_cast<int64_t>(block.values.size());
}

void CsvSink::finish() { writer_->close(); }

std::string CsvSink::wrote() const { return "CSV, " + CountOf(rows_, "row", "rows"); }

}  // namespace vxhost
