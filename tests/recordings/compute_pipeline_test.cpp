// The compute job as a pipeline: the output of --threads 1 (every stage on
// one thread) and of the pipelined job are the same byte for byte, and a
// write that fails part way (a file size limit, a full disk) ends the job
// with one message naming the output and nothing left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "photometer_fixture.h"
#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ScratchDir;
using rectest::Vxhost;

// The tests run the vxhost program as a child process and judge it by exit code, printed text and
// the files it leaves. The first runs the same compute job with one thread and with three and
// compares the two outputs. The others feed a long generated recording to a job whose output
// cannot fit, once through a file size limit and once through a tiny tmpfs. Each test works in its
// own ScratchDir, which also serves as the capture folder handed to Vxhost.
const std::string kExamples = VX_EXAMPLE_DIR;

TEST(ComputePipeline, OneThreadAndThePipelineWriteTheSameBytes) {
  ScratchDir dir;
  struct Input {
    std::string path;
    std::vector<std::string> calibration;
    const char* binary;  // the EDF-family output it takes
  };
  std::vector<Input> inputs = {
      {kExamples + "/photometer.edf", {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"}, ".edf"},
      {kExamples + "/photometer.csv", {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"}, ".edf"},
  };
  struct Real {
    const char* name;
    const char* channel;
    const char* binary;
  };
  for (const Real& r : {Real{"test_merged.edf", "1", ".edf"}, Real{"short_psg.bdf", "2", ".bdf"},
                        Real{"test_subsecond.edf", "1", ".edf"}, Real{"test_uneven_samp.edf", "2", ".edf"}}) {
    // Absent shared files only shrink the list, so the test still passes on a machine that has
    // just the example recordings.
    if (rectest::Exists(rectest::SharedData(r.name)))
      inputs.push_back(
          {rectest::SharedData(r.name), {"--channel", r.channel, "--zero", "-10", "--hundred", "20"}, r.binary});
    else
      std::printf("skipped %s: the shared data folder is absent\n", r.name);
  }
  for (const Input& in : inputs) {
    for (const std::string& ending : {std::string(".csv"), std::string(in.binary)}) {
      SCOPED_TRACE(in.path + " to " + ending);
      std::string outputs[2], summaries[2];
      // Index 0 is the run with --threads 1 and index 1 the run with --threads 3; each writes its
      // own file, out-0 or out-1.
      for (int pipelined = 0; pipelined < 2; ++pipelined) {
        std::vector<std::string> args = {"compute", in.path};
        args.insert(args.end(), in.calibration.begin(), in.calibration.end());
        outputs[pipelined] = dir / ("out-" + std::to_string(pipelined) + ending);
        args.insert(args.end(), {"--threads", pipelined ? "3" : "1", "-o", outputs[pipelined]});
        auto r = Vxhost(args, dir);
        ASSERT_EQ(r.code, 0) << r.err;
        // The two runs have different output names, so the text from the last "wrote " on is
        // dropped before comparing. If that word is missing, rfind gives npos and the whole text
        // is kept.
        summaries[pipelined] = r.out.substr(0, r.out.rfind("wrote "));
      }
      EXPECT_EQ(summaries[0], summaries[1]);
      const std::string a = rectest::ReadFile(outputs[0]), b = rectest::ReadFile(outputs[1]);
      // Two empty or stunted files would also be equal, so a minimum size is asked for first.
      EXPECT_GT(a.size(), 1000u);
      // EXPECT_EQ would print both files in full on a mismatch, hence the plain comparison.
      EXPECT_TRUE(a == b) << "the outputs differ";
      ::unlink(outputs[0].c_str());
      ::unlink(outputs[1].c_str());
    }
  }
}

// A recording long enough that its outputs pass any small limit: 10^6
// samples in 100 records.
std::string WriteLong(const ScratchDir& dir) { return rectest::WritePhotometerEdf(dir / "long.edf", 100, 10000).path; }

// vxhost run under a file size limit (in bytes).
rectest::Result VxhostWithFileLimit(const std::vector<std::string>& args, const ScratchDir& capture, rlim_t bytes) {
  struct rlimit old;
  ::getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit limited = old;
  // Only the soft limit is lowered. The hard limit stays, so the test process may raise the soft
  // one back afterwards without privileges.
  limited.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limited);  // inherited by the child; the test writes nothing large meanwhile
  rectest::Result r = Vxhost(args, capture);
  ::setrlimit(RLIMIT_FSIZE, &old);
  return r;
}

TEST(ComputePipeline, AWriteThatFailsPartWayEndsTheJobCleanly) {
  ScratchDir dir;
  const std::string in = WriteLong(dir);
  for (const char* out : {"out.edf", "out.csv", "out.bdf"}) {
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(out) + ", --threads " + threads);
      auto r = VxhostWithFileLimit({"compute", in, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--threads",
                                    threads, "-o", dir / out},
                                   dir, 256 * 1024);
      // Writing past the limit raises SIGXFSZ, which kills a process by default. Exit code 1
      // therefore also shows that the job survived the signal and reported the failed write
      // itself.
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("vxhost compute: " + (dir / out) + ": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("(is the disk full, or a file size limit reached?)"), std::string::npos) << r.err;
      // The message must give the path the user typed, not a descriptor path used internally.
      EXPECT_EQ(r.err.find("/proc/self/fd"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      // The input alone may remain: a partial output or a temporary file beside it would show up
      // here.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"long.edf"});
    }
  }
}

TEST(ComputePipeline, AFullDiskEndsTheJobCleanly) {
  ScratchDir dir;
  const std::string in = WriteLong(dir);
  const std::string small = dir / "small";
  ::mkdir(small.c_str(), 0755);
  // Mounting needs privileges that an ordinary user lacks, so a refusal skips the test instead of
  // failing it.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the file size limit test covers the write path";
  for (const char* out : {"out.edf", "out.csv"}) {
    SCOPED_TRACE(out);
    auto r =
        Vxhost({"compute", in, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", small + "/" + out}, dir);
    // The checks in this loop are EXPECT, not ASSERT: an early return would skip the umount below
    // and leave the tmpfs mounted in the scratch folder.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(small + "/" + out + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is the disk full"), std::string::npos) << r.err;
    // An empty folder also means that the next output starts with the whole 256k free again.
    EXPECT_EQ(rectest::FolderEntries(small), std::vector<std::string>{});
  }
  ::umount(small.c_str());
}

}  // namespace
