/*
 * Writes computed blocks as rows of a CSV file and describes their origin in its header. The
 * constructor gathers titles, units, decimals and calibration notes for every channel, then
 * creates the writer with them. take() passes on one block at a time and counts its rows, finish()
 * closes the writer, and wrote() reports the count.
 */
#include "sinks/csv_sink.h"

#include "sinks/edf_sink.h"

#include "recordings/text_numbers.h"

namespace vxhost {

// Where both readings have the same origin it is named once, after the second; otherwise each
// reading is followed by its own.
std::string CalibrationText(const ComputedOutput& output, const std::string& unit) {
  const std::string readings =
      output.zeroFrom == output.fullFrom
          ? "0 %T = " + ReadingWithUnit(output.zeroReading, unit) +
                ", 100 %T = " + ReadingWithUnit(output.fullReading, unit) + " (" + output.zeroFrom + ")"
          : "0 %T = " + ReadingWithUnit(output.zeroReading, unit) + " (" + output.zeroFrom +
                "), 100 %T = " + ReadingWithUnit(output.fullReading, unit) + " (" + output.fullFrom + ")";
  return readings + "; output " + output.name + " (" + output.unit + "), " + std::to_string(output.decimals) +
         " decimals";
}

CsvSink::CsvSink(const std::string& path, const ComputeRequest& request, const BlockSource& source,
                 const BlockComputation& computation)
    : FileSink(path, request.overwrite), offset_(source.startOffsetSeconds()) {
  // Channel 0 fills the header's main fields; the loop below starts at 1 and adds the others to
  // header.more.
  const ComputedOutput& output = computation.output();
  const SignalInfo& info = source.signalInfo();
  CsvResultHeader header;
  header.sourceTitle = info.title;
  header.sourceUnit = info.unit;
  header.outputName = output.name;
  header.outputUnit = FileUnitOf(output);
  header.decimals = output.decimals;
  header.sampleRate = info.sampleRate;
  header.startDateTime = source.recording().startDateTime();
  header.notes.push_back("recording: " + request.recording + ", signal " + std::to_string(source.channelNumber(0)));
  header.notes.push_back("calibration: " + CalibrationText(output, info.unit));
  // Further computed channels: a source and an output column each, the
  // output named after its source, since "absorbance" no longer tells.
  for (size_t k = 1; k < computation.channelCount(); ++k) {
    const SignalInfo& more = source.channelInfo(k);
    const ComputedOutput& out = computation.output(k);
    header.more.push_back(CsvResultHeader::Pair{more.title, more.unit, std::string(out.name) + " of " + more.title,
                                                FileUnitOf(out), out.decimals});
    header.notes.push_back("calibration of " + more.title + ": " + CalibrationText(out, more.unit));
  }
  header.notes.push_back("times: seconds after the start, gaps between block groups included");
  // Comes last because the header has to be complete when the writer receives it. The writer opens
  // the pending file's write path, and is given the final path besides.
  writer_ = std::make_unique<CsvResultWriter>(output_.writePath(), header, path);
}

void CsvSink::take(const ComputedBlock& block) {
  std::vector<const float*> sources;
  std::vector<const double*> outputs;
  const size_t channels = block.values.size();
  for (size_t k = 0; k < channels; ++k) {
    // Sources and outputs are filled in step, channel 0 first, to match the order of the header's
    // columns.
    sources.push_back(block.sourceValues(k).data());
    outputs.push_back(block.channel(k).data());
  }
  // Blocks are numbered from 1 in the file. With an offset of 10 s, a block starting at 2.5 s is
  // written from 12.5 s.
  writer_->writeBlock(static_cast<int>(block.source.index + 1), offset_ + block.source.info->startSeconds, sources,
                      outputs, block.length());
  // Rows count samples, not channels: 1000 samples of two channels add 1000.
  rows_ += static_cast<int64_t>(block.length());
}

void CsvSink::finish() { writer_->close(); }

std::string CsvSink::wrote() const { return "CSV, " + CountOf(rows_, "row", "rows"); }

}  // namespace vxhost
