// The options that name a channel and its readings, as compute and record
// take them: --channel, --zero, --hundred, --zero-from, --hundred-from and
// --setup, and the output's --output and --decimals.
#pragma once

#include <vector>

#include "commands/options.h"
#include "pipeline/compute_request.h"

namespace vxhost {

// The most a reference reading's entry holds.
constexpr size_t kMaxReadingLength = 10;

// Each option fills `r`; a reading option belongs to the --channel before it.
std::vector<Option> ReadingOptions(ComputeRequest& r);
// --output and --decimals, which go with typed or taken readings.
std::vector<Option> OutputOptions(ComputeRequest& r);

}  // namespace vxhost
