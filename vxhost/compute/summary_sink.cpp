#include "compute/summary_sink.h"

#include "recordings/text_numbers.h"

namespace vxhost {

void SummarySink::take(const ComputedBlock& block) {
  BlockResult r;
  r.block = static_cast<int>(block.source.index + 1);
  r.group = block.source.info->group;
  r.startSeconds = block.source.info->startSeconds;
  r.add(block.values.data(), block.values.size());
  results_.push_back(r);
}

void SummarySink::print(FILE* out, const std::vector<std::pair<std::string, std::string>>& wrote) const {
  const SignalInfo& info = source_.signalInfo();
  std::fprintf(out, "%s: signal %ld '%s'%s at %g/s, %s in %s\n", request_.recording.c_str(), request_.channel,
               info.title.c_str(), info.unit.empty() ? "" : (" (" + info.unit + ")").c_str(), info.sampleRate,
               CountOf(static_cast<long long>(source_.blockCount()), "block", "blocks").c_str(),
               CountOf(results_.empty() ? 0 : results_.back().group, "group", "groups").c_str());
  if (request_.setup.empty())
    std::fprintf(out, "calibration: 0 %%T = %s, 100 %%T = %s; output %s (%s), %d decimals\n", request_.zero.c_str(),
                 request_.hundred.c_str(), output_.name, output_.unit, output_.decimals);
  else
    std::fprintf(out, "calibration: from %s; output %s (%s), %d decimals\n", request_.setup.c_str(), output_.name,
                 output_.unit, output_.decimals);
  PrintResultTable(out, results_, output_.decimals);
  for (const auto& [path, what] : wrote) std::fprintf(out, "wrote %s (%s)\n", path.c_str(), what.c_str());
}

}  // namespace vxhost
