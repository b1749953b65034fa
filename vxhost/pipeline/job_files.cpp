/*
 * Gathers the paths a compute run reads and writes and stops the run when two of them would
 * collide. ComputeJobFiles turns a request into inputs and outputs, each with the role a message
 * calls it by, and CheckJobFiles compares them before anything is written. The roles also steer
 * the wording in InputWords, so changing one there changes the messages. PlotFileOf and IsPlotName
 * both take a dot as an ending only when it stands after the last slash.
 */
#include "pipeline/job_files.h"

#include <cctype>

#include "base/errors.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"

namespace vxhost {

namespace {

// "the recording itself", "the setup file the job reads": what an output
// would replace.
std::string InputWords(const JobFile& input) {
  if (input.role == "the recording") return "the recording itself";
  // The opening quote in the prefix tells a role that carries a file name from the plain "the
  // recording" above.
  if (input.role.rfind("the recording '", 0) == 0) return input.role + " of the same run";
  return input.role + " the job reads";
}

}  // namespace

void CheckJobFiles(const JobFiles& files, bool overwrite) {
  for (const JobFile& out : files.outputs)
    for (const JobFile& in : files.inputs)
      if (SameFile(out.path, in.path))
        throw RecordingError(
            out.path + ": " + out.role + " names " + InputWords(in) +
            (out.path == in.path || in.role.find('\'') != std::string::npos ? "" : " ('" + in.path + "')") + "; " +
            (out.advice.empty() ? "write to another file" : out.advice));
  // With j below i each pair is compared once, and the output listed first leads the message.
  for (size_t i = 0; i < files.outputs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameFile(files.outputs[i].path, files.outputs[j].path))
        throw RecordingError(files.outputs[j].path + ": " + files.outputs[j].role + " and " + files.outputs[i].role +
                             " name the same file; give each its own");
  // Last, so that an output naming the recording is reported as that clash and not merely as a
  // file that exists.
  for (const JobFile& out : files.outputs) CheckOutputPath(out.path, overwrite);
}

JobFiles ComputeJobFiles(const ComputeRequest& request) {
  JobFiles files;
  files.inputs.push_back({"the recording", request.recording, ""});
  if (!request.setup.empty()) files.inputs.push_back({"the setup file", request.setup, ""});
  files.outputs.push_back({"-o", request.output, ""});
  if (!request.summaryFile.empty()) files.outputs.push_back({"--summary", request.summaryFile, ""});
  for (size_t k = 0; k < request.channels.size() && !request.plotFile.empty(); ++k)
    files.outputs.push_back({k == 0 ? std::string("--plot") : "--plot (channel " + std::to_string(k + 1) + ")",
                             PlotFileOf(request.plotFile, k), ""});
  if (!request.saveSetup.empty()) files.outputs.push_back({"--save-setup", request.saveSetup, ""});
  return files;
}

std::string PlotFileOf(const std::string& plot, size_t k) {
  if (k == 0) return plot;
  const size_t slash = plot.find_last_of('/');
  const size_t dot = plot.find_last_of('.');
  const std::string number = "-" + std::to_string(k + 1);
  // A dot in a folder's name is no ending: channel k = 1 of "out.d/plot" gives "out.d/plot-2".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plot + number;
  return plot.substr(0, dot) + number + plot.substr(dot);
}

bool IsPlotName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // The last test turns away names that are all ending, such as ".png" or "dir/.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size() ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return false;
  std::string ending = path.substr(dot + 1);
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == "png" || ending == "svg" || ending == "pdf";
}

void CheckPlotOption(const std::string& plot) {
  if (!plot.empty() && !IsPlotName(plot))
    throw UsageError("--plot '" + plot + "': the name must end in .png, .svg or .pdf, which says what to write");
}

}  // namespace vxhost
