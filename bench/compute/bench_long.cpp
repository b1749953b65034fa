// `vxhost compute` over recordings of growing length, each computed once to
// EDF+ in a process of its own: wall time, peak resident memory, and how
// long the main thread waited for the other stages (VXHOST_STAGE_TIMES).
// Memory should stay flat however long the recording is, and recordings of
// more than 32767 blocks (10^9 samples and beyond) compute as any other.
//
// Each recording is one detector signal at 1 kHz in plain EDF (1 s records,
// 2 bytes a sample), a slow sweep from 0.5 %T to 100 %T with noise; it is
// generated, computed and deleted with its result before the next, and a
// size is skipped when the folder has no room for both.
//
//   bench_long [--sizes 1e6,1e7,1e8,1e9] [--dir DIR] [--keep]

// The recordings pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

constexpr int kRate = 1000;  // samples per second and per record
constexpr double kLow = -0.1, kHigh = 5.0, kDark = 0.05, kBlank = 4.8;

edfplusfile::Layout DetectorLayout() {
  edfplusfile::Layout layout;
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  edfplusfile::Signal s;
  s.label = "Photometer";
  s.unit = "V";
  s.physicalMin = kLow;
  s.physicalMax = kHigh;
  s.samplesPerRecord = kRate;
  layout.signals = {s};
  return layout;
}

// Digital levels straight into records, many records a write: the
// generator must not take longer than the job it feeds.
bool Generate(const std::string& path, int64_t records) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string header = edfplusfile::Header(DetectorLayout(), records);
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  constexpr int64_t kRecordsAWrite = 512;
  std::vector<int16_t> chunk(static_cast<size_t>(kRecordsAWrite * kRate));
  uint32_t noise = 12345;
  for (int64_t r = 0; ok && r < records; r += kRecordsAWrite) {
    const int64_t n = std::min(kRecordsAWrite, records - r) * kRate;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t sample = r * kRate + i;
      const double phase = std::fmod(static_cast<double>(sample) / (600.0 * kRate), 2.0);
      const double t = 0.5 + 99.5 * (phase < 1 ? phase : 2 - phase);
      noise = noise * 1664525u + 1013904223u;
      const double volts = kDark + (kBlank - kDark) * t / 100 + 0.002 * ((noise >> 8) / 16777216.0 - 0.5);
      chunk[static_cast<size_t>(i)] =
          static_cast<int16_t>(std::lround((volts - kLow) / (kHigh - kLow) * 65535) - 32768);
    }
    ok = std::fwrite(chunk.data(), sizeof(int16_t), static_cast<size_t>(n), f) == static_cast<size_t>(n);
  }
  return std::fclose(f) == 0 && ok;
}

struct Run {
  double seconds = 0, peakMiB = 0;
  int status = -1;
  std::string stageTimes;  // the line VXHOST_STAGE_TIMES prints
};

Run Compute(const std::string& in, const std::string& out, const std::string& errors) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0) std::_Exit(127);
    ::dup2(null, 1);
    ::dup2(err, 2);
    ::setenv("VXHOST_STAGE_TIMES", "1", 1);
    execl(VXHOST_EXE, VXHOST_EXE, "compute", in.c_str(), "--channel", "1", "--zero", "0.05", "--hundred", "4.8",
          "--overwrite", "-o", out.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  Run run;
  struct rusage usage = {};
  ::wait4(pid, &run.status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = usage.ru_maxrss / 1024.0;
  if (FILE* f = std::fopen(errors.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f))
      if (const char* at = std::strstr(line, "stage times: the main thread's ")) run.stageTimes = at + 31;
    std::fclose(f);
  }
  if (!run.stageTimes.empty() && run.stageTimes.back() == '\n') run.stageTimes.pop_back();
  return run;
}

double FreeBytes(const std::string& dir) {
  struct statvfs st;
  return ::statvfs(dir.c_str(), &st) == 0 ? static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes = {1000000, 10000000, 100000000, 1000000000};
  std::string dir = "/tmp";
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
      sizes.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        sizes.push_back(static_cast<int64_t>(std::strtod(p, &end)));
        p = *end == ',' ? end + 1 : end;
      }
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--keep")) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: bench_long [--sizes 1e6,1e7,1e8,1e9] [--dir DIR] [--keep]\n");
      return 2;
    }
  }
  std::printf("vxhost compute -> EDF+ of one 1 kHz signal, plain EDF, one run each\n");
  std::printf("  %14s %8s %9s %12s %10s  %s\n", "samples", "blocks", "seconds", "samples/s", "peak MiB",
              "the main thread's");
  for (const int64_t requested : sizes) {
    const int64_t records = std::max<int64_t>(1, requested / kRate);
    const int64_t samples = records * kRate;
    const std::string in = dir + "/vxlong-" + std::to_string(samples) + ".edf";
    const std::string out = dir + "/vxlong-" + std::to_string(samples) + "-out.edf";
    const std::string errors = dir + "/vxlong-" + std::to_string(samples) + ".err";
    // The input, and the result with the computed signal beside the copy.
    const double needed = 2.0 * static_cast<double>(samples) * 3.1 + 1e9;
    if (FreeBytes(dir) < needed) {
      std::printf("  %14lld  skipped: %s has less than %.1f GB free\n", static_cast<long long>(samples), dir.c_str(),
                  needed / 1e9);
      continue;
    }
    if (!Generate(in, records)) {
      std::perror(in.c_str());
      std::remove(in.c_str());
      return 1;
    }
    ::sync();
    const Run run = Compute(in, out, errors);
    const int64_t blocks = (samples + 32766) / 32767;
    std::printf("  %14lld %8lld %9.2f %12.3g %10.1f  %s%s\n", static_cast<long long>(samples),
                static_cast<long long>(blocks), run.seconds, static_cast<double>(samples) / run.seconds, run.peakMiB,
                run.stageTimes.c_str(), run.status == 0 ? "" : "  (FAILED)");
    if (!keep) {
      std::remove(in.c_str());
      std::remove(out.c_str());
    }
    std::remove(errors.c_str());
  }
  return 0;
}
