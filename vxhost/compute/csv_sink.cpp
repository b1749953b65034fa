#include "compute/csv_sink.h"

#include "recordings/text_numbers.h"

namespace vxhost {

CsvSink::CsvSink(const std::string& path, bool overwrite, const BlockSource& source, const ComputedOutput& output)
    : output_(path, overwrite),
      rate_(source.signalInfo().sampleRate),
      writer_(output_.writePath(), source.signalInfo().title, source.signalInfo().unit, output.name, output.unit,
              output.decimals, path) {}

void CsvSink::take(const ComputedBlock& block) {
  writer_.writeBlock(static_cast<int>(block.source.index + 1), block.source.info->startSeconds, rate_,
                     block.source.values.data(), block.values.data(), block.values.size());
  rows_ += static_cast<int64_t>(block.values.size());
}

void CsvSink::finish() { writer_.close(); }

std::string CsvSink::wrote() const { return "CSV, " + CountOf(rows_, "row", "rows"); }

}  // namespace vxhost
