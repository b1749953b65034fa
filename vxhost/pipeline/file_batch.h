// Several recordings computed with the same settings: `vxhost compute A.edf
// B.edf ... --out-dir DIR`. Each recording runs as a `vxhost compute` of
// its own in a separate process, N at once, so that a recording that fails
// (or crashes) stops nothing else; each gets one summary line, and the
// summary files of all of them are joined into the one --summary names.
#pragma once

#include <string>
#include <vector>

#include "pipeline/compute_request.h"

namespace vxhost {

struct BatchRequest {
  ComputeRequest job;  // the settings every recording gets
  std::vector<std::string> recordings;
  std::string outDir;
  std::string format;  // "edf", "bdf", "csv", or "" for the recording's own family
  int jobs = 0;        // at once; 0: as many as keep the cores busy (CoreUse)
};

// The cores this process may run on.
int UsableCores();
// How many jobs at once keep `cores` busy when each keeps `coresPerJob`
// busy (the main thread, which calls the extension, and those that read and
// write around it): rounded up, at least 1.
int JobsForCores(int cores, double coresPerJob);

// How many cores the batch's jobs really keep busy: their processor time
// over their wall time, of the jobs finished so far.
class CoreUse {
 public:
  // Measured on a pipelined job over 10^7 samples (processor time over wall
  // time, the machine otherwise idle).
  static constexpr double kPipelinedJobCores = 2.0;
  explicit CoreUse(int threadsPerJob) : threads_(threadsPerJob) {}
  void add(double cpuSeconds, double wallSeconds);
  // The jobs' measure once they have run for a while, within 1 and the
  // threads each has; before, kPipelinedJobCores (1 for one thread a job).
  double coresPerJob() const;

 private:
  int threads_;
  double cpu_ = 0, wall_ = 0;
};

// The output mode the results' names follow: the request's, or the setup
// file's. Throws SetupFileError for a setup file that cannot be read.
OutputMode BatchOutputMode(const ComputeRequest& job);

// "DIR/NAME-absorbance.edf" for DIR/.../NAME.bdf: the result's name for a
// recording in a run over several.
std::string BatchOutputName(const std::string& recording, const std::string& outDir, const std::string& format,
                            OutputMode mode);

// "DIR/NAME-absorbance.svg" for the result DIR2/NAME-absorbance.edf: the
// plot's name in the folder --plot names, in --plot-format's format ("png"
// when "").
std::string BatchPlotName(const std::string& output, const std::string& plotDir, const std::string& format);

// Refuses, with UsageError naming the argument, what no run could do: an
// --out-dir that is not a folder, a recording given twice (by name or as
// the same file), two recordings whose results would have one name, a
// result whose name would be hidden (from "..edf"), a --plot that is not a
// folder. The files themselves are judged in RunBatch, with those of
// every job (job_files.h).
void CheckBatch(const BatchRequest& batch, OutputMode mode);

// The arguments after `vxhost compute` that compute one recording as the
// batch asks.
std::vector<std::string> JobArguments(const ComputeRequest& job, const std::string& recording,
                                      const std::string& output, const std::string& summaryPart,
                                      const std::string& plot);

// Runs the batch and answers the exit status: 0 when every recording was
// computed, 1 when any failed.
int RunBatch(const BatchRequest& batch);

}  // namespace vxhost
