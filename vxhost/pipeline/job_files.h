// The files a job names, judged together before anything is read: no output
// may be one of the job's inputs or another of its outputs (by device and
// inode, so `./`, other paths to a folder, hard and symbolic links count),
// and none replaces an existing file unless the run asks for it. compute,
// a batch of computes and setup all judge their files here.
#pragma once

#include <string>
#include <vector>

#include "pipeline/compute_request.h"

namespace vxhost {

// A file and what names it, as a message says it: "-o", "--summary",
// "the result of 'x.edf'" for an output; "the recording", "the setup file"
// for an input.
struct JobFile {
  std::string role;
  std::string path;
  // What to do when an output names an input: "" says "write to another file".
  std::string advice;
};

struct JobFiles {
  std::vector<JobFile> inputs;
  std::vector<JobFile> outputs;
};

// Refuses, with RecordingError naming the file, the other file and what to
// do: an output that is an input (with or without overwrite), two outputs
// that name one file (with or without overwrite), and an output that
// CheckOutputPath refuses (one that exists, without overwrite).
void CheckJobFiles(const JobFiles& files, bool overwrite);

// The files of one compute run: the recording and the setup file it reads;
// -o, --summary, each computed channel's --plot and --save-setup.
JobFiles ComputeJobFiles(const ComputeRequest& request);
inline void CheckJobFiles(const ComputeRequest& request) { CheckJobFiles(ComputeJobFiles(request), request.overwrite); }

// Where computed channel k's plot goes: --plot's FILE.png for the first,
// FILE-2.png, FILE-3.png ... for the others.
std::string PlotFileOf(const std::string& plot, size_t k);

// The plot names --plot accepts: those whose ending names a format the
// plot is written in (.png, .svg, .pdf).
bool IsPlotName(const std::string& path);
// Refuses (UsageError) a --plot FILE of one recording's run whose name
// says no format the plot can be written in; "" is no plot.
void CheckPlotOption(const std::string& plot);

}  // namespace vxhost
