// The pieces compute writes with: the EDF+ record plan and writer (read
// back with EDFlib's own strict reader), the CSV result, temporary outputs,
// the summary table and the progress line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "recordings/csv_result_writer.h"
#include "recordings/edf_plus_writer.h"
#include "recordings/file_recording.h"
#include "recordings/output_file.h"
#include "recordings/progress_line.h"
#include "recordings/result_summary.h"
#include "edf_read_back.h"
#include "test_files.h"

namespace vxhost {
namespace {

TEST(EdfRecordPlan, RecordsHoldWholeSamplesAndEveryAnnotation) {
  struct Case {
    const char* what;
    double rate;
    int64_t samples, annotations;
    int32_t spr, duration, annotationSignals;
  };
  const Case cases[] = {
      {"integer rate: 1 s records", 100, 5000, 10, 100, 100000, 1},
      {"12.8/s needs 5 s records", 12.8, 1408, 1, 64, 500000, 1},
      {"0.5/s needs 2 s records", 0.5, 30, 1, 1, 200000, 1},
      {"2.5 kHz", 2500, 10000, 1, 2500, 100000, 1},
      {"more annotations than records", 100, 5000, 269, 100, 100000, 6},
      // 64 annotation signals of 10 records hold 640; 1000 need shorter records.
      {"far more annotations: shorter records", 100, 1000, 1000, 50, 50000, 50},
  };
  for (const Case& c : cases) {
    EdfRecordPlan plan;
    std::string why;
    ASSERT_TRUE(PlanEdfRecords(c.rate, 2, c.samples, c.annotations, &plan, &why)) << c.what << ": " << why;
    EXPECT_EQ(plan.samplesPerRecord, c.spr) << c.what;
    EXPECT_EQ(plan.durationTenMicroseconds, c.duration) << c.what;
    EXPECT_EQ(plan.annotationSignals, c.annotationSignals) << c.what;
    EXPECT_GE(plan.records * plan.annotationSignals, c.annotations) << c.what;
  }
  EdfRecordPlan plan;
  std::string why;
  EXPECT_FALSE(PlanEdfRecords(3.14159, 2, 1000, 1, &plan, &why));
  EXPECT_NE(why.find("holds a whole number of samples at 3.14159/s"), std::string::npos) << why;
}

using rectest::EdfReadBack;

TEST(EdfPlusWriter, StrictReaderFindsValuesGapsOfValueAndEveryAnnotation) {
  rectest::ScratchDir dir;
  const std::string path = dir / "out.edf";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 250 samples at 100/s: three records, the last padded by 50.
  std::vector<float> source(250), computed(250);
  for (int i = 0; i < 250; ++i) {
    source[i] = static_cast<float>(i * 0.01);
    computed[i] = static_cast<float>(i % 5 == 0 ? nan : -0.5 + i * 0.02);  // past both ends of -0.2 .. 3
  }
  const int64_t annotations = 50 + 1;  // a stretch without a value every 5 samples, and the padding
  EdfRecordPlan plan;
  std::string why;
  ASSERT_TRUE(PlanEdfRecords(100, 2, 250, annotations, &plan, &why)) << why;
  ASSERT_EQ(plan.records, 3);
  {
    EdfPlusWriter w(path, {{"Détecteur", "\xC2\xB5V", -1, 4}, {"Absorbance", "A", -0.2, 3.0}}, plan, "2024-05-01 10:00:00",
                    "absorbance of Photometer");
    // Appended in pieces that do not line up with records.
    for (int at : {0, 70, 190}) {
      const int n = at == 190 ? 60 : at == 70 ? 120 : 70;
      w.append({source.data() + at, computed.data() + at}, static_cast<size_t>(n));
    }
    for (int i = 0; i < 250; i += 5) w.annotate(i / 100.0, 0.01, "No value");
    EXPECT_EQ(w.paddingSamples(), 50);
    w.annotate(2.5, 0.5, "Padding, not recorded");
    w.close();
    EXPECT_EQ(w.limitedSamples(0), 0);
    EXPECT_EQ(w.limitedSamples(1), 12 + 60);  // below -0.2 up to sample 14, above 3 from sample 176
  }
  EdfReadBack r(path);
  ASSERT_GE(r.handle, 0) << "EDFlib's reader refused the file (filetype " << r.hdr.filetype << ")";
  EXPECT_EQ(r.hdr.filetype, EDFLIB_FILETYPE_EDFPLUS);
  EXPECT_EQ(r.hdr.edfsignals, 2);
  EXPECT_EQ(r.hdr.datarecords_in_file, 3);
  EXPECT_EQ(r.hdr.startdate_year, 2024);
  EXPECT_EQ(r.hdr.starttime_hour, 10);
  // EDF's header is ASCII.
  EXPECT_STREQ(r.hdr.signalparam[0].label, "D_tecteur       ");
  EXPECT_STREQ(r.hdr.signalparam[0].physdimension, "uV      ");
  EXPECT_STREQ(r.hdr.signalparam[1].label, "Absorbance      ");
  EXPECT_STREQ(r.hdr.signalparam[1].physdimension, "A       ");
  EXPECT_DOUBLE_EQ(r.hdr.signalparam[1].phys_min, -0.2);
  EXPECT_DOUBLE_EQ(r.hdr.signalparam[1].phys_max, 3.0);
  ASSERT_EQ(r.hdr.annotations_in_file, annotations);  // none dropped
  EXPECT_EQ(r.Annotation(49).onset, 24500000);  // read back in 100 ns
  EXPECT_STREQ(r.Annotation(50).annotation, "Padding, not recorded");

  const std::vector<int> digital = r.Digital(1);
  const std::vector<double> physical = r.Physical(1);
  // EDFlib may round a physical value to either neighbouring digital step.
  const double step = 1.01 * 3.2 / 65535;
  for (int i = 0; i < 300; ++i) {
    if (i >= 250 || i % 5 == 0) {
      EXPECT_EQ(digital[i], -32768) << i;  // no value, or padding
    } else {
      const double want = std::clamp(-0.5 + i * 0.02, -0.2, 3.0);
      EXPECT_NEAR(physical[i], want, step) << i;
      EXPECT_GT(digital[i], -32768) << i << ": a value below the range reads as no value";
    }
  }
  const std::vector<double> src = r.Physical(0);
  for (int i = 0; i < 250; i += 17) EXPECT_NEAR(src[i], i * 0.01, 1.01 * 5.0 / 65535) << i;
}

TEST(CsvResultWriter, RowsCarryTimeBlockSourceAndOutputWithNaN) {
  rectest::ScratchDir dir;
  const std::string path = dir / "out.csv";
  const float source[] = {0.5f, 0.25f, 0.125f};
  const double output[] = {0.30103, std::nan(""), 2.0};
  {
    CsvResultWriter w(path, "Detector, left", "V", "absorbance", "A", 3);
    w.writeBlock(4, 30.0, 100, source, output, 3);
    w.close();
  }
  EXPECT_EQ(rectest::ReadFile(path),
            "time (s),block,\"Detector, left (V)\",absorbance (A)\n"
            "30.000000,4,0.5,0.301\n"
            "30.010000,4,0.25,NaN\n"
            "30.020000,4,0.125,2.000\n");
}

// What a refusal says, or "" when there is none.
template <typename F>
std::string Refusal(F f) {
  try {
    f();
  } catch (const RecordingError& e) {
    return e.what();
  }
  return "";
}

TEST(PendingOutput, NothingReachesTheFinalNameUnlessCommittedAndNothingIsReplacedUnasked) {
  using Naming = PendingOutput::Naming;
  for (Naming naming : {Naming::kUnnamedWherePossible, Naming::kPartialFile}) {
    SCOPED_TRACE(naming == Naming::kPartialFile ? "partial file" : "unnamed file");
    rectest::ScratchDir dir;
    const std::string final = dir / "result.csv";
    rectest::WriteFile(final, "old");
    {
      PendingOutput out(final, /*overwrite=*/true, naming);
      rectest::WriteFile(out.writePath(), "half");
      // An unnamed file is not in the folder at all; a partial file is hidden and names its writer.
      EXPECT_EQ(dir.Entries().size(), out.unnamed() ? 1u : 2u);
      if (!out.unnamed()) {
        EXPECT_EQ(dir.Entries()[0].rfind(".result.csv.partial-" + std::to_string(::getpid()) + "-", 0), 0u);
      }
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"result.csv"});
    EXPECT_EQ(rectest::ReadFile(final), "old");
    {
      PendingOutput out(final, /*overwrite=*/true, naming);
      rectest::WriteFile(out.writePath(), "new");
      out.commit();
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"result.csv"});
    EXPECT_EQ(rectest::ReadFile(final), "new");

    // A new name without --overwrite; one that appears meanwhile is kept.
    {
      PendingOutput out(dir / "fresh.csv", false, naming);
      rectest::WriteFile(out.writePath(), "fresh");
      out.commit();
    }
    EXPECT_EQ(rectest::ReadFile(dir / "fresh.csv"), "fresh");
    {
      PendingOutput out(dir / "raced.csv", false, naming);
      rectest::WriteFile(out.writePath(), "ours");
      rectest::WriteFile(dir / "raced.csv", "theirs");
      EXPECT_NE(Refusal([&] { out.commit(); }).find("raced.csv: appeared while the job ran; give --overwrite"),
                std::string::npos);
    }
    EXPECT_EQ(rectest::ReadFile(dir / "raced.csv"), "theirs");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fresh.csv", "raced.csv", "result.csv"}));

    // Through a symbolic link, the file it names is replaced, not the link.
    ASSERT_EQ(::symlink("result.csv", (dir / "link.csv").c_str()), 0);
    {
      PendingOutput out(dir / "link.csv", true, naming);
      rectest::WriteFile(out.writePath(), "through the link");
      out.commit();
    }
    EXPECT_EQ(rectest::ReadFile(final), "through the link");
    struct stat st;
    ASSERT_EQ(::lstat((dir / "link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

TEST(PendingOutput, RefusesMissingFoldersExistingFilesAndReadOnlyOnes) {
  rectest::ScratchDir dir;
  rectest::WriteFile(dir / "old.csv", "old");
  rectest::WriteFile(dir / "locked.csv", "locked");
  ::chmod((dir / "locked.csv").c_str(), 0444);
  struct Case {
    std::string path;
    bool overwrite;
    std::string says;
  };
  const std::vector<Case> cases = {
      {dir / "no/such/folder/result.csv", true, "the folder '" + (dir / "no/such/folder") + "' does not exist"},
      {dir / "old.csv", false, dir / "old.csv" + ": exists; give --overwrite to replace it"},
      {dir.path(), true, "names a folder, not a file"},
      {dir / "", true, "names a folder, not a file"},
  };
  for (const Case& c : cases)
    EXPECT_NE(Refusal([&] { PendingOutput out(c.path, c.overwrite); }).find(c.says), std::string::npos) << c.path;
  EXPECT_NE(Refusal([&] { PendingOutput out(dir / "locked.csv", true); })
                .find(": exists and is read-only; it is not replaced, even with --overwrite"),
            std::string::npos);
  EXPECT_EQ(rectest::ReadFile(dir / "old.csv"), "old");
  EXPECT_EQ(rectest::ReadFile(dir / "locked.csv"), "locked");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"locked.csv", "old.csv"}));
}

TEST(PendingOutput, PartialFilesOfDeadJobsGoAndThoseOfLiveOnesStay) {
  rectest::ScratchDir dir;
  const std::string final = dir / "result.edf";
  // A job that is still writing: a child holding its partial file.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t live = ::fork();
  if (live == 0) {
    {
      PendingOutput out(final, false, PendingOutput::Naming::kPartialFile);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
    }
    std::_Exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // A job that was killed: its partial file stays, nobody holds it.
  const pid_t killed = ::fork();
  if (killed == 0) {
    PendingOutput out(final, false, PendingOutput::Naming::kPartialFile);
    ::raise(SIGKILL);
  }
  ::waitpid(killed, nullptr, 0);
  ASSERT_EQ(dir.Entries().size(), 2u);
  {
    PendingOutput ours(final, false, PendingOutput::Naming::kPartialFile);
    const std::vector<std::string> now = dir.Entries();
    ASSERT_EQ(now.size(), 2u) << "the killed job's partial file is still there, or the live one's is gone";
    for (const std::string& e : now) EXPECT_EQ(e.find("-" + std::to_string(killed) + "-"), std::string::npos) << e;
  }
  EXPECT_EQ(dir.Entries().size(), 1u);
  (void)!::write(release[1], &c, 1);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(dir.Entries().size(), 0u);
}

TEST(ResultSummary, MeansAndLimitsLeaveOutSamplesWithoutAValue) {
  const double nan = std::nan("");
  BlockResult a, dark;
  a.block = 1;
  a.group = 1;
  const double values[] = {nan, 1.0, 3.0, nan, 2.0};
  a.add(values, 5);
  EXPECT_EQ(a.samples, 5);
  EXPECT_EQ(a.withoutValue, 2);
  EXPECT_DOUBLE_EQ(a.mean(), 2.0);
  EXPECT_DOUBLE_EQ(a.min, 1.0);
  EXPECT_DOUBLE_EQ(a.max, 3.0);
  dark.block = 2;
  dark.group = 2;
  const double none[] = {nan, nan};
  dark.add(none, 2);
  EXPECT_FALSE(dark.hasValues());

  FILE* f = std::tmpfile();
  PrintResultTable(f, {a, dark}, 2);
  std::rewind(f);
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, f)) text += line;
  std::fclose(f);
  EXPECT_NE(text.find("     1      1        0.000          5       2.00       1.00       3.00         2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("     2      2        0.000          2          -          -          -         2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   all                              7       2.00       1.00       3.00         4\n"),
            std::string::npos)
      << text;
}

TEST(ProgressLine, ShowsBlocksSamplesRateAndTimeLeftOnlyWhenAsked) {
  FILE* quiet = std::tmpfile();
  { ProgressLine p(quiet, "computing", 3, 300); p.update(3, 300); }
  EXPECT_EQ(std::ftell(quiet), 0) << "wrote to a file that is not a terminal";
  std::fclose(quiet);

  FILE* f = std::tmpfile();
  { ProgressLine p(f, "computing", 3, 300, /*force=*/true); p.update(3, 300); }
  std::rewind(f);
  std::string text(4096, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), f));
  std::fclose(f);
  EXPECT_NE(text.find("\rcomputing: block 3 of 3, 300 of 300 samples, "), std::string::npos) << text;
  EXPECT_NE(text.find("samples/s, 0:00 left"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\r');  // the line is cleared at the end
}

}  // namespace
}  // namespace vxhost
