/*
 * Computes several recordings, each in a process of its own running this same program, and gathers
 * what they report. RunBatch() settles the output mode first, because result names contain it,
 * then checks names and files, plans a Job per recording and runs them side by side. How many run
 * at once follows the request or the processor time that finished jobs used. The jobs leave their
 * messages and summary parts in a scratch folder, where ReportJob() and JoinSummaries() read them,
 * so that folder must last until the summaries are joined.
 */
#include "pipeline/file_batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "core/setup_readings.h"
#include "pipeline/job_files.h"
#include "recordings/biosig_recording.h"
#include "recordings/file_format.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "steps/step_summary.h"

// POSIX leaves this declaration to the program. Start() passes it on so that the jobs run in the
// batch's own environment.
extern char** environ;

namespace vxhost {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path) {
  const std::string name = BaseName(path);
  const size_t dot = name.find_last_of('.');
  // The last ending goes, and a dot at the front does not count as one: "run.1.edf" gives "run.1",
  // ".edf" stays ".edf".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // stat() follows symbolic links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that cannot be opened reads as empty text, so a job that left no output simply has no
// lines to report.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A folder of the run's own for what its jobs hand back.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vxhost-batch-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so it needs a writable buffer ending in a
    // null byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw RecordingError(tmpl + ": cannot make a folder for the jobs' results");
    path_ = buf.data();
  }
  ~ScratchFolder() {
    // rmdir() removes empty folders only, so the files go first. A name whose file was never made
    // just fails to unlink.
    for (const std::string& f : files_) ::unlink(f.c_str());
    ::rmdir(path_.c_str());
  }
  // Names a file without making it, and notes it for removal at the end of the run.
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// One recording's process, from plan to result. The status means something only once a started job
// has been waited for; pid stays -1 for a job that could not be started, so pid is looked at
// first.
struct Job {
  std::string recording;
  std::string output;
  std::vector<std::string> args;
  // Paths in the scratch folder, not the texts themselves; summaryPart is empty when no summary
  // was asked for.
  std::string out, err, summaryPart;
  pid_t pid = -1;
  int status = 0;
  std::chrono::steady_clock::time_point started;
};

pid_t Start(Job& job) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as standard input, jobs running side by side cannot take input from the
  // terminal or from each other.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, job.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, job.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv = {"vxhost", "compute"};
  argv.insert(argv.end(), job.args.begin(), job.args.end());
  std::vector<char*> raw;
  // The pointers lead into argv's strings, so they are collected after its last element is in;
  // adding to argv later could move the strings and leave the pointers dangling.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  // On Linux this path is the running program itself, so the jobs need no search for it by name.
  // posix_spawn() answers an error number, which becomes pid -1 below.
  const int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// The pid test matters because status starts at 0, which decodes as a normal exit with code 0:
// without it a job that never started would count as done.
bool Succeeded(const Job& job) { return job.pid > 0 && WIFEXITED(job.status) && WEXITSTATUS(job.status) == 0; }

// A name or a job's line as the run prints it: control characters (a
// recording's name may hold any) are escaped, so that no name can forge a
// line or move the terminal's cursor.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 0x80 up, such as those of UTF-8 letters, from looking
    // like negative control characters. They pass unchanged, while byte 0x1b becomes the four
    // characters \x1b.
    if (u >= 0x20 && u != 0x7f) {
      out += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : "\\x%02x", u);
    out += escaped;
  }
  return out;
}

// What the job's own error output says went wrong.
std::string Reason(const Job& job) {
  if (job.pid < 0) return "the job could not be started";
  if (WIFSIGNALED(job.status))
    return std::string("the job ended with signal ") + std::to_string(WTERMSIG(job.status)) + " (" +
           strsignal(WTERMSIG(job.status)) + ")";
  const std::string prefix = "vxhost compute: ";
  std::string why;
  // The last line that has the prefix and is neither a warning nor a note gives the reason,
  // without its prefix.
  for (const std::string& line : Lines(ReadAll(job.err)))
    if (line.rfind(prefix, 0) == 0 && line.find(": warning: ") == std::string::npos &&
        line.find(": note: ") == std::string::npos)
      why = line.substr(prefix.size());
  return why.empty() ? "the job failed (exit status " + std::to_string(WEXITSTATUS(job.status)) + ")" : why;
}

// What the job's own error output says went wrong, in one line that names
// the recording.
std::string Failure(const Job& job) {
  const std::string why = Reason(job);
  // The recording is not named twice: "a.edf: cannot be read" stays, and "the job failed (exit
  // status 1)" becomes "a.edf: the job failed (exit status 1)".
  return why.rfind(job.recording + ":", 0) == 0 ? why : job.recording + ": " + why;
}

}  // namespace

// With a setup file, its first channel decides the mode, and job.mode is not looked at. A file
// with no channels, or without a mode for the first, counts as absorbance.
OutputMode BatchOutputMode(const ComputeRequest& job) {
  if (job.setup.empty()) return job.mode;
  std::ifstream in(job.setup, std::ios::binary);
  if (!in) throw SetupFileError(job.setup + ": cannot be opened; check the name");
  const std::vector<SetupReadings> channels = DescribeSetupFile(ReadAll(job.setup), job.setup);
  return !channels.empty() && channels[0].mode && *channels[0].mode == kOutputTransmittance ? kOutputTransmittance
                                                                                            : kOutputAbsorbance;
}

int UsableCores() {
  // The affinity mask counts the cores this process may run on, which can be fewer than the
  // machine has. If the call fails, one core is assumed.
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

// 8 cores at 1.8 per job give 4.44, so 5 jobs. Taking off 1e-9 keeps a quotient that rounding left
// just above a whole number from adding a job, and the divisor of at least 1 prevents more jobs
// than cores.
int JobsForCores(int cores, double coresPerJob) {
  // Rounded up: a core left idle costs more than a little sharing.
  return std::max(1, static_cast<int>(std::ceil(cores / std::max(1.0, coresPerJob) - 1e-9)));
}

// Summing both times weights long jobs more: 10 s of processor time in 5 s and 2 s in 2 s make 12
// / 7, about 1.71 cores per job.
void CoreUse::add(double cpuSeconds, double wallSeconds) {
  cpu_ += cpuSeconds;
  wall_ += wallSeconds;
}

double CoreUse::coresPerJob() const {
  // Until a job has run long enough to tell, the figure measured on the
  // job's stages: the main thread busy throughout, the reader, the output
  // values and the sinks about as much again together.
  if (wall_ < 0.05) return threads_ > 1 ? kPipelinedJobCores : 1.0;
  // A job uses no more cores than it has threads, and one that mostly waited, say 3 s of processor
  // time in 6 s, still counts as a whole core.
  return std::clamp(cpu_ / wall_, 1.0, static_cast<double>(std::max(1, threads_)));
}

std::string BatchOutputName(const std::string& recording, const std::string& outDir, const std::string& format,
                            OutputMode mode) {
  // An empty outDir stays empty instead of becoming "/", so the name is then relative to the
  // current folder.
  const std::string folder = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
  std::string ending = format;
  if (ending.empty()) {
    // A BDF recording gives BDF+, which keeps its 24-bit resolution.
    ending = "edf";
    try {
      if (IsBdf(IdentifyRecording(recording))) ending = "bdf";
    } catch (const RecordingError&) {
      // Its own job will name what is wrong with it.
    }
  }
  // "data/rest.bdf" with outDir "out" and no format gives "out/rest-absorbance.bdf" if its content
  // is BDF.
  return folder + Stem(recording) + (mode == kOutputTransmittance ? "-transmittance." : "-absorbance.") + ending;
}

// plotDir must not be empty, as its last character is read; the callers here ask for a plot name
// only when --plot was given. "out/rest-absorbance.edf" in "plots" gives
// "plots/rest-absorbance.png" by default.
std::string BatchPlotName(const std::string& output, const std::string& plotDir, const std::string& format) {
  const std::string name = BaseName(output);
  return plotDir + (plotDir.back() == '/' ? "" : "/") + name.substr(0, name.find_last_of('.')) + "." +
         (format.empty() ? "png" : format);
}

void CheckBatch(const BatchRequest& batch, OutputMode mode) {
  if (!IsFolder(batch.outDir))
    throw UsageError("--out-dir '" + batch.outDir + "' is not a folder that exists; make it first");
  if (!batch.job.plotFile.empty() && !IsFolder(batch.job.plotFile))
    throw UsageError("--plot '" + batch.job.plotFile +
                     "': with several recordings, --plot names the folder for their plots (each named after its "
                     "result), and there is no such folder");
  // Each result's path with the recording that claimed it first.
  std::map<std::string, std::string> byOutput;
  for (size_t i = 0; i < batch.recordings.size(); ++i) {
    const std::string& a = batch.recordings[i];
    // Each recording is compared with those before it, so every pair is looked at once. Comparing
    // the texts first covers the same name given twice; SameFile() covers one file under two
    // names.
    for (size_t j = 0; j < i; ++j)
      if (a == batch.recordings[j] || SameFile(a, batch.recordings[j]))
        throw UsageError("the recording '" + a + "' is given twice" +
                         (a == batch.recordings[j] ? std::string() : " (also as '" + batch.recordings[j] + "')"));
    const std::string out = BatchOutputName(a, batch.outDir, batch.format, mode);
    // Stem() keeps a dot at the front, so ".edf" would give ".edf-absorbance.edf".
    if (BaseName(out)[0] == '.')
      throw UsageError("the recording '" + a + "' would give the result '" + BaseName(out) +
                       "', a hidden file; rename the recording, or compute it alone with -o OUT");
    // emplace() leaves an existing entry alone, so on a clash it->second is the earlier recording.
    // "a/x.edf" and "b/x.edf" clash this way, since the folder is not part of the result's name.
    auto [it, fresh] = byOutput.emplace(out, a);
    if (!fresh)
      throw UsageError("the recordings '" + it->second + "' and '" + a +
                       "' have the same name, so both results would be " + out +
                       "; compute them in separate runs or rename one");
  }
}

std::vector<std::string> JobArguments(const ComputeRequest& job, const std::string& recording,
                                      const std::string& output, const std::string& summaryPart,
                                      const std::string& plot) {
  std::vector<std::string> a = {recording};
  for (const ChannelRequest& c : job.channels) {
    // Reading options belong to the --channel before them, so each channel's are written out
    // before the next channel begins.
    a.insert(a.end(), {"--channel", c.signal});
    if (!c.zero.empty()) a.insert(a.end(), {"--zero", c.zero});
    if (!c.zeroFrom.empty()) a.insert(a.end(), {"--zero-from", c.zeroFrom});
    if (!c.hundred.empty()) a.insert(a.end(), {"--hundred", c.hundred});
    if (!c.hundredFrom.empty()) a.insert(a.end(), {"--hundred-from", c.hundredFrom});
  }
  if (!job.setup.empty()) a.insert(a.end(), {"--setup", job.setup});
  // Mode and decimals are passed on only where they were given, which leaves the job to settle
  // them as a single run would.
  if (job.modeGiven) a.insert(a.end(), {"--output", job.mode == kOutputTransmittance ? "transmittance" : "absorbance"});
  if (job.decimalsGiven) a.insert(a.end(), {"--decimals", std::to_string(job.decimals)});
  if (!job.by.empty()) a.insert(a.end(), {"--by", job.by});
  if (!summaryPart.empty()) a.insert(a.end(), {"--summary", summaryPart});
  // Here the plot is one file's path, while the batch's own --plot names a folder.
  if (!plot.empty()) a.insert(a.end(), {"--plot", plot});
  if (!plot.empty() && !job.plotSize.empty()) a.insert(a.end(), {"--plot-size", job.plotSize});
  a.insert(a.end(), {"--bundle", job.bundle});
  if (job.trace) a.push_back("--trace");
  a.insert(a.end(), {"--threads", std::to_string(job.threads)});
  if (job.overwrite) a.push_back("--overwrite");
  // The limits are held in this process and a new one starts with the defaults, so any that differ
  // must go along as options.
  const BiosigLimits limits = CurrentBiosigLimits(), defaults;
  if (limits.seconds != defaults.seconds) {
    char seconds[32];
    // Seventeen significant digits are enough to give back exactly the same double.
    std::snprintf(seconds, sizeof seconds, "%.17g", limits.seconds);
    a.insert(a.end(), {"--biosig-time-limit", seconds});
  }
  // The option counts in MiB: 536870912 bytes are passed on as 512.
  if (limits.memoryBytes != defaults.memoryBytes)
    a.insert(a.end(), {"--biosig-memory-limit", std::to_string(limits.memoryBytes >> 20)});
  if (job.fillGaps) a.push_back("--fill-gaps");
  // A separator or decimal sign of 0 means none was given, so no option is written. A tab goes by
  // its name.
  if (job.csv.separator)
    a.insert(a.end(), {"--csv-separator", job.csv.separator == '\t' ? "tab" : std::string(1, job.csv.separator)});
  if (job.csv.decimal) a.insert(a.end(), {"--csv-decimal", std::string(1, job.csv.decimal)});
  if (job.csv.rate > 0) {
    char rate[40];
    std::snprintf(rate, sizeof rate, "%.17g", job.csv.rate);
    a.insert(a.end(), {"--rate", rate});
  }
  a.insert(a.end(), {"-o", output});
  return a;
}

namespace {

// The files of the whole run, judged before any job starts: each result and
// plot against every recording of the run and the setup file, and against
// each other and the joined summary.
JobFiles BatchJobFiles(const BatchRequest& batch, OutputMode mode) {
  JobFiles files;
  for (const std::string& r : batch.recordings) files.inputs.push_back({"the recording '" + r + "'", r, ""});
  if (!batch.job.setup.empty()) files.inputs.push_back({"the setup file", batch.job.setup, ""});
  const std::string advice = "give --out-dir another folder, or compute them in separate runs";
  for (const std::string& r : batch.recordings) {
    // The names come from the same functions as in PlanJobs(), so the paths judged here are the
    // ones the jobs are told to write.
    const std::string out = BatchOutputName(r, batch.outDir, batch.format, mode);
    files.outputs.push_back({"the result of '" + r + "'", out, advice});
    if (!batch.job.plotFile.empty())
      files.outputs.push_back(
          {"the plot of '" + r + "'", BatchPlotName(out, batch.job.plotFile, batch.job.plotFormat), advice});
  }
  if (!batch.job.summaryFile.empty()) files.outputs.push_back({"--summary", batch.job.summaryFile, ""});
  return files;
}

std::vector<Job> PlanJobs(const BatchRequest& batch, OutputMode mode, ScratchFolder& scratch, SummaryFormat format) {
  std::vector<Job> jobs(batch.recordings.size());
  for (size_t k = 0; k < jobs.size(); ++k) {
    Job& j = jobs[k];
    j.recording = batch.recordings[k];
    j.output = BatchOutputName(j.recording, batch.outDir, batch.format, mode);
    // Files are named by the job's index, which is unique in the run, where recordings in
    // different folders may share a name.
    j.out = scratch.file(std::to_string(k) + ".out");
    j.err = scratch.file(std::to_string(k) + ".err");
    // The part's ending tells the job which format to write, so it has to match the format
    // JoinSummaries() will read.
    if (!batch.job.summaryFile.empty())
      j.summaryPart = scratch.file(std::to_string(k) + (format == SummaryFormat::kCsv ? ".csv" : ".json"));
    const std::string plot =
        batch.job.plotFile.empty() ? "" : BatchPlotName(j.output, batch.job.plotFile, batch.job.plotFormat);
    j.args = JobArguments(batch.job, j.recording, j.output, j.summaryPart, plot);
  }
  return jobs;
}

// What a finished job tells the run: its warnings (notes once over the
// run), and its line.
void ReportJob(const Job& j, size_t finished, size_t total, std::set<std::string>& notesSaid) {
  const std::string recording = Printable(j.recording);
  // Lines that are neither warnings nor notes are skipped here; for a failed job, Failure() picks
  // its reason from the same file.
  for (const std::string& line : Lines(ReadAll(j.err))) {
    const bool note = line.find("vxhost compute: note: ") == 0;
    if (line.find("vxhost compute: warning: ") != 0 && !note) continue;
    const std::string text = line.substr(std::strlen("vxhost compute: "));
    // insert() answers false for a note already said, so one that several jobs repeat is printed
    // for the first of them. Warnings are printed for every job.
    if (note && !notesSaid.insert(text).second) continue;
    std::fprintf(stderr, "vxhost compute: %s: %s\n", recording.c_str(), Printable(text).c_str());
  }
  if (Succeeded(j)) {
    std::string wrote;
    // The line about the summary part is left out, as that file goes away with the scratch folder.
    for (const std::string& line : Lines(ReadAll(j.out)))
      if (line.rfind("wrote ", 0) == 0 && (j.summaryPart.empty() || line.find(j.summaryPart) == std::string::npos))
        wrote += (wrote.empty() ? "" : "; ") + line;
    std::printf("[%zu/%zu] %s: done; %s\n", finished, total, recording.c_str(), Printable(wrote).c_str());
  } else {
    std::printf("[%zu/%zu] %s: failed\n", finished, total, recording.c_str());
    std::fprintf(stderr, "vxhost compute: %s\n", Printable(Failure(j)).c_str());
  }
  // Output to a pipe or file is buffered in full; flushing shows each job's line as the job ends.
  std::fflush(stdout);
}

// Runs the jobs, as many at once as -j says or, by default, as keep the
// cores busy by what the jobs finished so far used. Answers the failed.
size_t RunJobs(std::vector<Job>& jobs, const BatchRequest& batch) {
  const int cores = UsableCores();
  CoreUse use(batch.job.threads);
  // Worked out afresh on each pass, so the limit moves as jobs finish. When it falls, running jobs
  // go on and no new one starts until there is room.
  auto atOnce = [&] {
    return static_cast<size_t>(batch.jobs > 0 ? batch.jobs : JobsForCores(cores, use.coresPerJob()));
  };
  std::fprintf(stderr, "vxhost compute: %zu recordings, %zu at once\n", jobs.size(), std::min(atOnce(), jobs.size()));
  std::map<pid_t, size_t> running;
  size_t next = 0, finished = 0, failed = 0;
  std::set<std::string> notesSaid;
  while (finished < jobs.size()) {
    while (running.size() < atOnce() && next < jobs.size()) {
      Job& j = jobs[next];
      j.started = std::chrono::steady_clock::now();
      j.pid = Start(j);
      if (j.pid > 0)
        running[j.pid] = next;
      else {
        // A job that did not start will never be waited for, so it is counted as finished here;
        // otherwise the outer loop would not come to its end.
        ++finished, ++failed;
        std::fprintf(stderr, "vxhost compute: %s\n", Printable(Failure(j)).c_str());
      }
      ++next;
    }
    // Nothing is running here only when the last jobs failed to start. Waiting would then find no
    // child, and the loop's own condition ends it.
    if (running.empty()) continue;
    int status = 0;
    struct rusage usage = {};
    // wait4() takes whichever child ends first and gives the processor time of that child alone,
    // where getrusage() would give the total of all children so far.
    const pid_t pid = ::wait4(-1, &status, 0, &usage);
    if (pid < 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Job& j = jobs[it->second];
    running.erase(it);
    j.status = status;
    ++finished;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    // User and system time together are set against the time since the start: 9 s in 5 s means the
    // job kept 1.8 cores busy.
    use.add(seconds(usage.ru_utime) + seconds(usage.ru_stime),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - j.started).count());
    if (!Succeeded(j)) ++failed;
    ReportJob(j, finished, jobs.size(), notesSaid);
  }
  return failed;
}

// The summaries of the recordings that were computed, in the order given,
// as one file; answers whether there was any.
bool JoinSummaries(const std::vector<Job>& jobs, SummaryFormat format, const ComputeRequest& job, size_t computed) {
  std::string text;
  nlohmann::ordered_json joined;
  for (const Job& j : jobs) {
    if (!Succeeded(j)) continue;
    const std::string part = ReadAll(j.summaryPart);
    if (format == SummaryFormat::kCsv) {
      // Later parts lose their first line, the column headings, which the first part has already
      // given. A part without a line break is added whole, because npos + 1 is 0.
      text += text.empty() ? part : part.substr(part.find('\n') + 1);
    } else {
      nlohmann::ordered_json one = nlohmann::ordered_json::parse(part);
      // The first summary is kept whole and the others add just their "files" entries, so
      // everything outside that list comes from the first recording computed.
      if (joined.is_null())
        joined = one;
      else
        for (auto& f : one["files"]) joined["files"].push_back(f);
    }
  }
  if (format == SummaryFormat::kJson) text = joined.is_null() ? std::string() : joined.dump(2) + "\n";
  // With no job succeeded there is nothing to join, and the summary file is not touched.
  if (text.empty()) return false;
  PendingOutput file(job.summaryFile, job.overwrite);
  file.write(text);
  file.commit();
  std::printf("wrote %s (summary of %zu recordings)\n", job.summaryFile.c_str(), computed);
  return true;
}

}  // namespace

int RunBatch(const BatchRequest& batch) {
  const OutputMode mode = BatchOutputMode(batch.job);
  CheckBatch(batch, mode);
  // Checked before the scratch folder is made and any job starts, so a clash of files costs no
  // computing.
  CheckJobFiles(BatchJobFiles(batch, mode), batch.job.overwrite);
  SummaryFormat format = SummaryFormat::kJson;
  const bool summary = !batch.job.summaryFile.empty();
  if (summary) SummaryFormatOf(batch.job.summaryFile, &format);
  // A local object, so its files are removed when the function is left, by an exception too.
  ScratchFolder scratch;
  std::vector<Job> jobs = PlanJobs(batch, mode, scratch, format);
  const size_t failed = RunJobs(jobs, batch);
  if (summary) JoinSummaries(jobs, format, batch.job, jobs.size() - failed);
  std::printf("%zu recordings: %zu computed, %zu failed\n", jobs.size(), jobs.size() - failed, failed);
  // One failed job is enough for a failing exit status, though the results of the others remain.
  return failed ? kExitFailed : 0;
}

}  // namespace vxhost
