// The benchmark of `vxhost record`: the highest --speed at which a replay of
// a 4-signal 1 kHz EDF recording keeps up, each run a process of its own.
// A run keeps up when it ends with the recording's end, no sample lost (an
// overrun stops it with exit status 1); the speed doubles from 250 until a
// run falls behind, then halves the interval between the last that kept up
// and the first that did not. A speed counts only when every one of
// --repeat runs (2) keeps up: on this shared machine two runs differ.
//
// The recording is three hours long by default, far more than the source's
// buffer holds at any speed, so that only a main thread that keeps pace
// with the source all along keeps up.
//
//   bench_record [--seconds N] [--repeat N] [--dir DIR] [--keep]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edf_plus_file.h"

namespace {

constexpr int kRate = 1000;
constexpr int kSignals = 4;

struct Run {
  bool keptUp = false;
  double seconds = 0;
  double peakMiB = 0;
};

void Generate(const std::string& path, int64_t seconds) {
  edfplusfile::Layout layout;
  layout.reserved = "EDF+C";
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  const char* labels[kSignals] = {"Photometer", "Lamp", "Temperature", "Stirrer"};
  const double lows[kSignals] = {-0.1, 0, 15, 0}, highs[kSignals] = {5.0, 10, 40, 1200};
  for (int k = 0; k < kSignals; ++k) {
    edfplusfile::Signal s;
    s.label = labels[k];
    s.unit = k == 3 ? "rpm" : "V";
    s.physicalMin = lows[k];
    s.physicalMax = highs[k];
    s.samplesPerRecord = kRate;
    layout.signals.push_back(s);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::string bytes = edfplusfile::Header(layout, seconds);
  std::vector<std::vector<double>> rows(kSignals, std::vector<double>(kRate));
  uint32_t noise = 12345;
  for (int64_t r = 0; r < seconds; ++r) {
    for (int i = 0; i < kRate; ++i) {
      const int64_t n = r * kRate + i;
      const double phase = std::fmod(static_cast<double>(n) / (600.0 * kRate), 2.0);
      const double t = 0.5 + 99.5 * (phase < 1 ? phase : 2 - phase);
      noise = noise * 1664525u + 1013904223u;
      rows[0][static_cast<size_t>(i)] = 0.05 + 4.75 * t / 100 + 0.002 * ((noise >> 8) / 16777216.0 - 0.5);
      rows[1][static_cast<size_t>(i)] = 7.3 + 0.01 * std::sin(static_cast<double>(n) * 1e-3);
      rows[2][static_cast<size_t>(i)] = 25 + 0.5 * std::sin(static_cast<double>(n) * 1e-6);
      rows[3][static_cast<size_t>(i)] = 600 + ((noise >> 4) & 63);
    }
    edfplusfile::AppendRecord(layout, &bytes, static_cast<double>(r),
                              {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()});
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::perror(path.c_str());
      std::exit(1);
    }
    bytes.clear();
  }
  std::fclose(f);
}

Run Record(const std::string& in, const std::string& out, double speed) {
  std::remove(out.c_str());
  ::sync();
  char text[32];
  std::snprintf(text, sizeof text, "%g", speed);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(VXHOST_EXE, VXHOST_EXE, "record", "--from", in.c_str(), "--speed", text, "--channel", "1", "--zero", "0.05",
          "--hundred", "4.8", "-o", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakMiB = usage.ru_maxrss / 1024.0;
  r.keptUp = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// Whether every one of `repeat` runs at the speed keeps up; the fastest run.
bool KeepsUp(const std::string& in, const std::string& out, double speed, int repeat, double seconds, Run* best) {
  bool all = true;
  *best = Run{};
  for (int i = 0; i < repeat; ++i) {
    const Run r = Record(in, out, speed);
    all &= r.keptUp;
    if (i == 0 || r.seconds < best->seconds) *best = r;
    std::printf("  --speed %-8g %s in %6.2f s (the schedule: %6.2f s), peak RSS %.1f MiB\n", speed,
                r.keptUp ? "kept up" : "fell behind", r.seconds, seconds / speed, r.peakMiB);
    if (!r.keptUp) break;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t seconds = 3 * 3600;
  int repeat = 2;
  std::string dir = VX_BENCH_DIR;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atoll(argv[++i]);
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: bench_record [--seconds N] [--repeat N] [--dir DIR] [--keep]\n");
      return 2;
    }
  }
  ::mkdir(dir.c_str(), 0755);
  const std::string in = dir + "/record-4x1kHz-" + std::to_string(seconds) + "s.edf", out = dir + "/record-out.edf";
  struct stat st;
  if (::stat(in.c_str(), &st) != 0) {
    std::printf("generating %s (%lld s, %d signals at %d/s)\n", in.c_str(), static_cast<long long>(seconds), kSignals,
                kRate);
    Generate(in, seconds);
  }
  double good = 0, bad = 0;
  Run best, run;
  for (double speed = 250; bad == 0; speed *= 2) {
    if (KeepsUp(in, out, speed, repeat, static_cast<double>(seconds), &run)) {
      good = speed;
      best = run;
    } else {
      bad = speed;
    }
    if (speed > 1e7) break;
  }
  for (int step = 0; step < 5 && good > 0 && bad > 0; ++step) {
    const double mid = std::round((good + bad) / 2 / 10) * 10;
    if (mid <= good || mid >= bad) break;
    if (KeepsUp(in, out, mid, repeat, static_cast<double>(seconds), &run)) {
      good = mid;
      best = run;
    } else {
      bad = mid;
    }
  }
  if (!keep) std::remove(out.c_str());
  if (good == 0) {
    std::printf("no speed kept up\n");
    return 1;
  }
  const double samples = static_cast<double>(seconds) * kRate * kSignals;
  std::printf(
      "highest --speed that keeps up: %g (%lld s of 4 x 1 kHz in %.2f s, %.1f M samples/s of every signal, "
      "peak RSS %.1f MiB); %g fell behind\n",
      good, static_cast<long long>(seconds), best.seconds, samples / best.seconds / 1e6, best.peakMiB, bad);
  return 0;
}
