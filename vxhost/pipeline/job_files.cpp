#include "pipeline/job_files.h"

#include "recordings/file_recording.h"
#include "recordings/output_file.h"

namespace vxhost {

void CheckJobFiles(const ComputeRequest& request) {
  struct Output {
    const char* option;
    const std::string& path;
  };
  std::vector<Output> outputs = {{"-o", request.output}};
  if (!request.saveSetup.empty()) outputs.push_back({"--save-setup", request.saveSetup});
  for (const Output& o : outputs) {
    if (SameFile(o.path, request.recording))
      throw RecordingError(o.path + ": " + o.option + " names the recording itself; write to another file");
    if (!request.setup.empty() && SameFile(o.path, request.setup))
      throw RecordingError(o.path + ": " + o.option + " names the setup file the job reads; write to another file");
  }
  if (outputs.size() == 2 && SameFile(outputs[0].path, outputs[1].path))
    throw RecordingError(request.output + ": -o and --save-setup name the same file; give each its own");
  for (const Output& o : outputs) CheckOutputPath(o.path, request.overwrite);
}

}  // namespace vxhost
