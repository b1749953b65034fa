// The files a compute job names, judged before anything is read: no output
// may be one of the job's inputs or another output, and none replaces an
// existing file unless the run asks for it.
#pragma once

#include "pipeline/compute_request.h"

namespace vxhost {

// Throws RecordingError naming the file and what to do.
void CheckJobFiles(const ComputeRequest& request);

}  // namespace vxhost
