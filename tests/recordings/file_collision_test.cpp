// No output of any command replaces one of its inputs or another of its
// outputs, by any name, with or without --overwrite; each refusal names the
// file and writes nothing. One table across compute, a batch of computes
// and setup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "run_vxhost.h"
#include "test_files.h"

namespace {

using rectest::ReadFile;
using rectest::ScratchDir;
using rectest::Vxhost;
using rectest::WriteFile;

// The tests copy these examples into a scratch folder and work on the copies, so a command that
// did overwrite its input would not damage the originals.
const std::string kExampleEdf = std::string(VX_EXAMPLE_DIR) + "/photometer.edf";
const std::string kExampleCsv = std::string(VX_EXAMPLE_DIR) + "/photometer.csv";

// Maps each name to the file's bytes. Two such maps differ when a file was changed, added or
// removed, so one comparison covers all three.
std::map<std::string, std::string> Contents(const ScratchDir& dir) {
  std::map<std::string, std::string> all;
  for (const std::string& name : dir.Entries()) all[name] = ReadFile(dir / name);
  return all;
}

// Sets up one folder with every input the cases need, then runs each command and expects exit
// status 1, a message naming the clash, and a folder that is unchanged.
TEST(FileCollisions, NoOutputIsAnInputOrAnotherOutputInAnyCommand) {
  ScratchDir dir;
  WriteFile(dir / "x.edf", ReadFile(kExampleEdf));
  // This is the name a batch gives the result of x.edf. With --out-dir set to the same folder,
  // that result would land on this recording.
  WriteFile(dir / "x-absorbance.edf", ReadFile(kExampleEdf));
  WriteFile(dir / "rec.csv", ReadFile(kExampleCsv));
  // A CSV recording may have any name; here one a plot or a snapshot could take.
  WriteFile(dir / "rec.png", ReadFile(kExampleCsv));
  // The target is relative to the link's own folder, so link.csv leads to the x.edf beside it.
  // Comparing names alone would not show that they are one file.
  ASSERT_EQ(::symlink("x.edf", (dir / "link.csv").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  // The channel and its two calibration values, which compute needs when no setup file supplies
  // them.
  const std::vector<std::string> typed = {"--channel", "1", "--zero", "0.05", "--hundred", "4.8"};
  // A real run makes setup.json, so the cases that load it get a valid file and are refused for
  // the clash, not for its content.
  auto made = Vxhost({"compute", dir / "x.edf", "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "--save-setup",
                      dir / "setup.json", "-o", dir / "out/first.csv"},
                     dir);
  ASSERT_EQ(made.code, 0) << made.err;
  // The cases expect the out folder to be empty, so the result of this preparing run has to go.
  ASSERT_EQ(::unlink((dir / "out/first.csv").c_str()), 0);
  WriteFile(dir / "t.script", "item 2\n");
  WriteFile(dir / "snap.script", "snapshot " + (dir / "shot.png") + "\nitem 2\n");
  WriteFile(dir / "rec-snap.script", "snapshot " + (dir / "rec.png") + "\nitem 2\n");
  WriteFile(dir / "old.json", "{}");

  // The first argument must be the recording: the typed options go in right after it and the
  // command name in front. {x.edf, -o, o.csv} becomes compute x.edf --channel 1 --zero 0.05
  // --hundred 4.8 -o o.csv. In a batch the second recording then follows the options.
  auto compute = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, typed.begin(), typed.end());
    args.insert(args.begin(), "compute");
    return args;
  };
  auto setup = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"setup", dir / "x.edf", "--channel", "1"});
    return args;
  };
  // Many cases pass --overwrite to show that it does not lift the refusal; it only permits
  // replacing a file that is not part of the job, as the old.json case shows by leaving it out.
  // Paths with './' name the same file in another spelling.
  const struct {
    const char* what;
    // In the second-channel case the typed options choose one channel and the case adds another.
    // The plot of channel 2 then goes to p-2.png, a name derived from p.png, so the clash shows
    // only once the derived names are known.
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"compute: --summary is the recording",
       compute({dir / "rec.csv", "-o", dir / "o.edf", "--summary", dir / "rec.csv", "--overwrite"}),
       dir / "rec.csv: --summary names the recording itself; write to another file"},
      {"compute: --plot is the recording",
       compute({dir / "rec.png", "-o", dir / "o.edf", "--plot", dir / "./rec.png", "--overwrite"}),
       "--plot names the recording itself"},
      {"compute: --summary is the setup file",
       {"compute", dir / "x.edf", "--channel", "1", "--setup", dir / "setup.json", "-o", dir / "o.edf", "--summary",
        dir / "setup.json", "--overwrite"},
       dir / "setup.json: --summary names the setup file the job reads"},
      {"compute: -o through a symbolic link to the recording",
       compute({dir / "x.edf", "-o", dir / "link.csv", "--overwrite"}), "-o names the recording itself"},
      {"compute: -o and --summary name one file",
       compute({dir / "x.edf", "-o", dir / "o.csv", "--summary", dir / "./o.csv"}),
       dir / "o.csv: -o and --summary name the same file; give each its own"},
      {"compute: --plot and --save-setup name one file, with --overwrite",
       compute(
           {dir / "x.edf", "-o", dir / "o.csv", "--plot", dir / "p.png", "--save-setup", dir / "p.png", "--overwrite"}),
       "--plot and --save-setup name the same file"},
      {"compute: the second channel's plot is the --save-setup file",
       compute({dir / "x.edf", "--channel", "1", "--zero", "0.05", "--hundred", "4.8", "-o", dir / "o.csv", "--plot",
                dir / "p.png", "--save-setup", dir / "p-2.png"}),
       "--plot (channel 2) and --save-setup name the same file"},
      {"batch: a result is another recording of the run",
       compute({dir / "x.edf", dir / "x-absorbance.edf", "--out-dir", dir.path(), "--overwrite"}),
       "the result of '" + (dir / "x.edf") + "' names the recording '" + (dir / "x-absorbance.edf") +
           "' of the same run; give --out-dir another folder"},
      {"batch: --summary is a recording of the run",
       compute({dir / "x.edf", dir / "rec.csv", "--out-dir", dir / "out", "--summary", dir / "rec.csv", "--overwrite"}),
       "--summary names the recording '" + (dir / "rec.csv") + "' of the same run"},
      {"setup: --save-setup is the recording, with --overwrite",
       setup({"--script", dir / "t.script", "--save-setup", dir / "x.edf", "--overwrite"}),
       dir / "x.edf: --save-setup names the recording itself"},
      {"setup: --save-setup is the script",
       setup({"--script", dir / "t.script", "--save-setup", dir / "t.script", "--overwrite"}),
       "--save-setup names the script the job reads"},
      {"setup: --save-setup is the setup file it loads",
       setup({"--script", dir / "t.script", "--setup", dir / "setup.json", "--save-setup", dir / "./setup.json",
              "--overwrite"}),
       "--save-setup names the setup file the job reads"},
      {"setup: --save-setup exists", setup({"--script", dir / "t.script", "--save-setup", dir / "old.json"}),
       dir / "old.json: exists; give --overwrite to replace it"},
      {"setup: a snapshot and --save-setup name one file",
       setup({"--script", dir / "snap.script", "--save-setup", dir / "shot.png"}),
       "--save-setup and the snapshot of " + (dir / "snap.script") + " line 1 name the same file"},
      {"setup: a snapshot is the recording",
       {"setup", dir / "rec.png", "--channel", "1", "--script", dir / "rec-snap.script", "--overwrite"},
       "the snapshot of " + (dir / "rec-snap.script") + " line 1 names the recording itself"},
  };
  // Taken after all the inputs exist and compared after every case, so a case that writes
  // something also shows up in those that follow.
  const auto before = Contents(dir);
  for (const auto& c : cases) {
    const auto r = Vxhost(c.args, dir);
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ":\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both maps, which hold whole
    // recordings.
    EXPECT_TRUE(Contents(dir) == before) << c.what << ": a file changed or appeared";
    // Checked separately because a batch writes into this subfolder, whose files are not entries
    // of the scratch folder itself.
    EXPECT_TRUE(rectest::FolderEntries(dir / "out").empty()) << c.what;
  }
}

// A batch prints one line per recording; a name with a line break or a
// terminal's escape in it shows them escaped and starts no line of its own.
TEST(FileCollisions, ARecordingsNameCannotForgeABatchLine) {
  ScratchDir dir;
  // Printed raw, the line break would end the real line and begin one that reads like a report on
  // b.csv, and the escape sequence would make a terminal erase the line.
  const std::string forged = "a.csv\nb.csv: done; wrote \x1b[2Kc";
  WriteFile(dir / forged, ReadFile(kExampleCsv));
  WriteFile(dir / "b.csv", ReadFile(kExampleCsv));
  ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
  const auto r = Vxhost({"compute", dir / forged, dir / "b.csv", "--channel", "1", "--zero", "0.05", "--hundred", "4.8",
                         "--out-dir", dir / "out", "--format", "csv", "-j", "1"},
                        dir);
  ASSERT_EQ(r.code, 0) << r.err;
  int lines = 0;
  // Each comparison adds 1 for a line break and 0 otherwise. A raw line break from the name would
  // raise the total from 3 to 4.
  for (char c : r.out) lines += c == '\n';
  EXPECT_EQ(lines, 3) << r.out;  // one per recording, and the count
  // The doubled backslashes stand for single ones in the output: the name must appear with a
  // visible \n and \x1b, followed by the batch's own 'done; wrote'.
  EXPECT_NE(r.out.find("a.csv\\nb.csv: done; wrote \\x1b[2Kc: done; wrote "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace
