// Damaged EDF+ and BDF files, swept: every header field set to a few bad
// values in turn, and the file cut at every record boundary (one byte
// either side too) and inside the header. Each file is opened and read whole
// in a child process with a time limit, so that a crash or a hang is a
// failed case that names the damage, not a lost test run. Each must give a
// clean load or a refusal that names the file and, for a header field, that
// field.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "edf_fixtures.h"
#include "edf_plus_file.h"
#include "recordings/edf_recording.h"
#include "recordings/file_recording.h"

namespace vxhost {
namespace {

using edfplusfile::Layout;

constexpr const char* kName = "sweep.edf";
constexpr int kSecondsPerFile = 20;  // far above what any file here needs

struct Verdict {
  enum Kind { kLoaded, kRefused, kOtherException, kCrashed, kTimedOut } kind = kCrashed;
  std::string text;  // the refusal, or what went wrong
};

// Opens the bytes as vxhost does and reads every block of every signal.
std::string OpenAndRead(const std::string& bytes) {
  try {
    std::unique_ptr<FileRecording> r = OpenEdfRecording(MemorySource(kName, bytes), OpenOptions{});
    std::vector<float> samples;
    for (size_t b = 0; b < r->blocks().size(); ++b) {
      samples.assign(static_cast<size_t>(r->blocks()[b].length), 0.0f);
      for (size_t s = 0; s < r->signals().size(); ++s) r->readBlock(b, s, samples.data());
    }
    return "L";
  } catch (const RecordingError& e) {
    return std::string("R") + e.what();
  } catch (const std::exception& e) {
    return std::string("X") + e.what();
  }
}

Verdict InChild(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return {Verdict::kCrashed, "no pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string out = OpenAndRead(bytes);
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsPerFile);
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (timedOut) return {Verdict::kTimedOut, "still running after " + std::to_string(kSecondsPerFile) + " s"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
    return {Verdict::kCrashed, WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                   : "exit status " + std::to_string(WEXITSTATUS(status))};
  if (out[0] == 'L') return {Verdict::kLoaded, ""};
  if (out[0] == 'R') return {Verdict::kRefused, out.substr(1)};
  return {Verdict::kOtherException, out.substr(1)};
}

// A clean load or a refusal naming the file; a crash, a hang or any other
// exception fails the case.
::testing::AssertionResult Defined(const Verdict& v) {
  if (v.kind == Verdict::kLoaded) return ::testing::AssertionSuccess();
  if (v.kind == Verdict::kRefused && v.text.rfind(std::string(kName) + ": ", 0) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (v.kind == Verdict::kRefused ? "a refusal that does not name the file: "
                                           : v.kind == Verdict::kOtherException ? "an exception that is no refusal: "
                                           : v.kind == Verdict::kTimedOut       ? "a hang: "
                                                                                : "a crash: ")
                                       << v.text;
}

double Wave(size_t k, int64_t i) { return std::sin(0.05 * static_cast<double>(i) + k); }

struct Fixture {
  const char* what;
  Layout layout;
  std::vector<double> onsets;
};

// Two data signals at two rates and, in EDF+/BDF+, the annotation signal.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  for (bool bdf : {false, true}) {
    Layout layout;
    layout.bdf = bdf;
    layout.reserved = bdf ? "BDF+D" : "EDF+D";
    layout.annotationBytes = 48;
    layout.signals = {rectest::MakeSignal("Detector", "V", -10, 10, 8),
                      rectest::MakeSignal("Lamp", "mV", -500, 500, 4)};
    if (bdf) {
      for (auto& s : layout.signals) {
        s.digitalMin = -8388608;
        s.digitalMax = 8388607;
      }
    }
    fixtures.push_back(Fixture{bdf ? "BDF+D" : "EDF+D", layout, {0, 1, 2, 5, 6}});
  }
  return fixtures;
}

struct Field {
  std::string name;  // as the header's refusals quote it
  size_t offset, width;
};

// Every field, the per-signal ones once for each signal (annotation signal
// included), with its name as refusals quote it ("" for text fields that
// nothing checks).
std::vector<Field> Fields(size_t ns) {
  std::vector<Field> f = {{"", 0, 8},
                          {"", 8, 80},
                          {"", 88, 80},
                          {"", 168, 8},
                          {"", 176, 8},
                          {"'number of bytes in header record'", 184, 8},
                          {"", 192, 44},
                          {"'number of data records'", 236, 8},
                          {"'duration of a data record'", 244, 8},
                          {"'number of signals'", 252, 4}};
  const struct {
    const char* name;
    size_t width;
  } perSignal[] = {{"", 16},
                   {"", 80},
                   {"", 8},
                   {"'physical minimum'", 8},
                   {"'physical maximum'", 8},
                   {"'digital minimum'", 8},
                   {"'digital maximum'", 8},
                   {"", 80},
                   {"'number of samples in each data record'", 8},
                   {"", 32}};
  size_t at = 256;
  for (const auto& p : perSignal) {
    for (size_t k = 0; k < ns; ++k) f.push_back(Field{p.name, at + k * p.width, p.width});
    at += ns * p.width;
  }
  return f;
}

TEST(EdfFaultSweep, EveryHeaderFieldSetToBadValuesGivesALoadOrARefusalNamingIt) {
  const char* bad[] = {"", "-1", "0", "99999999", "-9999999", "1e300", "nan", "+inf", "x", "1.5", "\x7f\xff"};
  int cases = 0;
  for (const Fixture& fixture : Fixtures()) {
    const std::string good = rectest::WaveRecords(fixture.layout, fixture.onsets, Wave);
    ASSERT_EQ(InChild(good).kind, Verdict::kLoaded) << fixture.what;
    for (const Field& field : Fields(fixture.layout.signals.size() + 1)) {
      for (const char* value : bad) {
        std::string bytes = good;
        bytes.replace(field.offset, field.width, edfplusfile::Field(value, field.width));
        SCOPED_TRACE(std::string(fixture.what) + ", the field at byte " + std::to_string(field.offset) + " " +
                     field.name + " set to '" + value + "'");
        const Verdict v = InChild(bytes);
        EXPECT_TRUE(Defined(v));
        // A number field that is not a number at all is refused by name.
        const std::string text = value;
        const bool notANumber = text == "x" || text == "nan" || text == "+inf" || text == "\x7f\xff";
        if (!field.name.empty() && notANumber && v.kind == Verdict::kRefused) {
          EXPECT_NE(v.text.find(field.name), std::string::npos) << v.text;
        }
        if (!field.name.empty() && text == "x") {
          EXPECT_EQ(v.kind, Verdict::kRefused);
        }
        ++cases;
      }
    }
  }
  EXPECT_GT(cases, 400);
}

TEST(EdfFaultSweep, FilesCutAtEveryRecordBoundaryAndInsideTheHeaderLoadWhatIsWholeOrAreRefused) {
  for (const Fixture& fixture : Fixtures()) {
    const std::string good = rectest::WaveRecords(fixture.layout, fixture.onsets, Wave);
    const size_t ns = fixture.layout.signals.size() + 1;
    const size_t header = 256 * (ns + 1);
    const size_t records = fixture.onsets.size();
    const size_t recordBytes = (good.size() - header) / records;
    ASSERT_EQ(header + records * recordBytes, good.size());
    std::vector<size_t> cuts = {0, 1, 100, 255, 256, 256 + 16 * ns, header - 1};
    for (size_t r = 0; r <= records; ++r)
      for (long d : {-1L, 0L, 1L}) {
        const long at = static_cast<long>(header + r * recordBytes) + d;
        if (at >= 0 && static_cast<size_t>(at) <= good.size()) cuts.push_back(static_cast<size_t>(at));
      }
    for (size_t cut : cuts) {
      SCOPED_TRACE(std::string(fixture.what) + " cut to " + std::to_string(cut) + " of " + std::to_string(good.size()) +
                   " bytes");
      const Verdict v = InChild(good.substr(0, cut));
      EXPECT_TRUE(Defined(v));
      // A whole first record is enough to read; less is not.
      EXPECT_EQ(v.kind == Verdict::kLoaded, cut >= header + recordBytes) << v.text;
    }
  }
}

}  // namespace
}  // namespace vxhost
