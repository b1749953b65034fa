// The streaming benchmark of `vxhost compute`: a generated photometer
// recording of 10^8 samples (plain EDF, 10 kHz), computed to EDF+ by vxhost
// with the extension, beside a plain loop that reads the same EDF with
// EDFlib and applies the formula without the bundle. Reports samples per
// second and peak resident memory of each, each run in a process of its
// own.
//
//   bench_compute [--samples N] [--dir DIR] [--keep]
#include <edflib.h>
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

constexpr int kRate = 10000;          // samples per second, one 1 s record each
constexpr double kDark = 0.05, kBlank = 4.8;

struct Measure {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The detector sweeps slowly from 0.5 %T to 100 %T and back, with noise.
void Generate(const std::string& path, int64_t samples) {
  edfplusfile::Layout layout;
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  edfplusfile::Signal s;
  s.label = "Photometer";
  s.unit = "V";
  s.physicalMin = -0.1;
  s.physicalMax = 5.0;
  s.samplesPerRecord = kRate;
  layout.signals = {s};
  const int64_t records = samples / kRate;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::string bytes = edfplusfile::Header(layout, records);
  std::vector<double> row(kRate);
  uint32_t noise = 12345;
  for (int64_t r = 0; r < records; ++r) {
    for (int i = 0; i < kRate; ++i) {
      const double phase = std::fmod((r * kRate + i) / (600.0 * kRate), 2.0);
      const double t = 0.5 + 99.5 * (phase < 1 ? phase : 2 - phase);
      noise = noise * 1664525u + 1013904223u;
      row[i] = kDark + (kBlank - kDark) * t / 100 + 0.002 * ((noise >> 8) / 16777216.0 - 0.5);
    }
    edfplusfile::AppendRecord(layout, &bytes, 0, {row.data()});
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::perror(path.c_str());
      std::exit(1);
    }
    bytes.clear();
  }
  std::fclose(f);
}

// Runs fn in a child process and measures its wall time and peak memory.
template <typename Fn>
Measure InChild(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) std::_Exit(fn());
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  m.status = status;
  return m;
}

// What a person would write without the bundle: EDFlib reads, the formula.
int PlainLoop(const std::string& path) {
  edf_hdr_struct hdr;
  if (edfopen_file_readonly(path.c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) return 1;
  std::vector<double> buf(32767);
  const double scale = 100.0 / (kBlank - kDark);
  double sum = 0;
  long long n = 0, without = 0;
  for (;;) {
    int got = edfread_physical_samples(hdr.handle, 0, static_cast<int>(buf.size()), buf.data());
    if (got <= 0) break;
    for (int i = 0; i < got; ++i) {
      const double t = (buf[i] - kDark) * scale;
      if (t > 0) sum += 2.0 - std::log10(t);
      else ++without;
    }
    n += got;
  }
  edfclose_file(hdr.handle);
  std::printf("  plain loop: %lld samples, mean absorbance %.4f, %lld without a value\n", n,
              sum / static_cast<double>(n - without), without);
  std::fflush(stdout);  // the child ends with _Exit
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t samples = 100000000;
  std::string dir = VX_BENCH_DIR;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--samples") && i + 1 < argc) samples = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else if (!std::strcmp(argv[i], "--keep")) keep = true;
    else {
      std::fprintf(stderr, "usage: bench_compute [--samples N] [--dir DIR] [--keep]\n");
      return 2;
    }
  }
  samples = samples / kRate * kRate;
  ::mkdir(dir.c_str(), 0777);
  const std::string input = dir + "/sweep-" + std::to_string(samples) + ".edf";
  const std::string output = dir + "/sweep-absorbance.edf";
  if (!Exists(input)) {
    std::printf("generating %s (%lld samples)\n", input.c_str(), static_cast<long long>(samples));
    Generate(input, samples);
  }

  std::printf("plain loop (EDFlib read + formula):\n");
  std::fflush(stdout);
  Measure plain = InChild([&] { return PlainLoop(input); });
  std::printf("vxhost compute (our EDF reader, store, bundle through selector 8, EDF+ write through EDFlib):\n");
  std::fflush(stdout);
  Measure host = InChild([&] {
    std::freopen("/dev/null", "w", stdout);
    execl(VXHOST_EXE, VXHOST_EXE, "compute", input.c_str(), "--channel", "1", "--zero", "0.05", "--hundred", "4.8",
          "--overwrite", "-o", output.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  if (plain.status != 0 || host.status != 0) {
    std::fprintf(stderr, "a run failed (status %d, %d)\n", plain.status, host.status);
    return 1;
  }
  const double n = static_cast<double>(samples);
  std::printf("\n%-16s %14s %12s %14s\n", "", "samples/s", "seconds", "peak RSS (MiB)");
  std::printf("%-16s %14.3g %12.2f %14.1f\n", "plain loop", n / plain.seconds, plain.seconds, plain.peakMiB);
  std::printf("%-16s %14.3g %12.2f %14.1f\n", "vxhost compute", n / host.seconds, host.seconds, host.peakMiB);
  std::printf("\nvxhost compute runs at %.0f %% of the plain loop's rate (goal: at least 50 %%), peak memory %.1f MiB "
              "(goal: under 64 MiB)\n",
              100.0 * plain.seconds / host.seconds, host.peakMiB);
  if (!keep) {
    std::remove(output.c_str());
  }
  return 0;
}
