// The benchmark of `vxhost compute` against equal work, each run a process
// of its own (wall time and peak resident memory), paired in one run:
//
//   vxhost compute -> EDF+, pipelined and with --threads 1;
//   a plain one-thread C program doing the same job fairly, the yardstick
//     of the goal: pread, the formula with the C library's log10, rounding
//     by cvtsd2si, the EDF+ records written 64 at a time;
//   selector 8 alone: its Main1 calls over the same samples, timed alone;
//   vxhost compute -> CSV, beside the same loop writing CSV with printf;
//
// on generated 4-signal 1 kHz EDF files of 10^6, 10^7 and 10^8 samples,
// continuous (EDF) and discontinuous (EDF+D, a gap every 10 minutes). Then
// the worst case for "no value" marking: a dark recording of 10^7 samples,
// half of them at or below 0 %T, computed to EDF+: its size, the share of
// its annotation signals and the memory it took. And the cost of --plot:
// the same job to EDF+ with and without a PNG plot. Every row is the
// fastest of --repeat rounds (3), the rows taking turns.
//
//   bench_compute [--sizes 1e6,1e7,1e8] [--csv-up-to N] [--dark N] [--dir DIR] [--keep] [--repeat N]
#include <edflib.h>
#include <emmintrin.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_state.h"
#include "edf_plus_file.h"
#include "recordings/edf_reader.h"
#include "recordings/memory_recording.h"

namespace {

constexpr int kRate = 1000;  // samples per second of every signal, 1 s records
constexpr int kSignals = 4;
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

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

edfplusfile::Layout BenchLayout(bool discontinuous) {
  edfplusfile::Layout layout;
  layout.reserved = discontinuous ? "EDF+D" : "";
  layout.startDate = "01.05.24";
  layout.startTime = "10.00.00";
  const char* labels[kSignals] = {"Photometer", "Lamp", "Temperature", "Stirrer"};
  const char* units[kSignals] = {"V", "V", "degC", "rpm"};
  const double lows[kSignals] = {-0.1, 0, 15, 0}, highs[kSignals] = {5.0, 10, 40, 1200};
  for (int k = 0; k < kSignals; ++k) {
    edfplusfile::Signal s;
    s.label = labels[k];
    s.unit = units[k];
    s.physicalMin = lows[k];
    s.physicalMax = highs[k];
    s.samplesPerRecord = kRate;
    layout.signals.push_back(s);
  }
  return layout;
}

// The detector sweeps slowly from 0.5 %T to 100 %T and back, with noise;
// the other signals drift. EDF+D: a minute's gap after every 10 minutes.
void Generate(const std::string& path, int64_t samples, bool discontinuous) {
  const edfplusfile::Layout layout = BenchLayout(discontinuous);
  const int64_t records = samples / kRate;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::string bytes = edfplusfile::Header(layout, records);
  std::vector<std::vector<double>> rows(kSignals, std::vector<double>(kRate));
  uint32_t noise = 12345;
  for (int64_t r = 0; r < records; ++r) {
    for (int i = 0; i < kRate; ++i) {
      const int64_t n = r * kRate + i;
      const double phase = std::fmod(n / (600.0 * kRate), 2.0);
      const double t = 0.5 + 99.5 * (phase < 1 ? phase : 2 - phase);
      noise = noise * 1664525u + 1013904223u;
      rows[0][i] = kDark + (kBlank - kDark) * t / 100 + 0.002 * ((noise >> 8) / 16777216.0 - 0.5);
      rows[1][i] = 7.3 + 0.01 * std::sin(n * 1e-3);
      rows[2][i] = 25 + 0.5 * std::sin(n * 1e-6);
      rows[3][i] = 600 + ((noise >> 4) & 63);
    }
    const double onset = discontinuous ? static_cast<double>(r) + 60.0 * static_cast<double>(r / 600) : 0;
    edfplusfile::AppendRecord(layout, &bytes, onset, {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()});
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::perror(path.c_str());
      std::exit(1);
    }
    bytes.clear();
  }
  std::fclose(f);
}

// A dark detector: noise around 0 V, which is 0 %T, so that about half the
// samples have no value, scattered.
void GenerateDark(const std::string& path, int64_t samples) {
  edfplusfile::Layout layout;
  edfplusfile::Signal s;
  s.label = "Detector";
  s.unit = "V";
  s.samplesPerRecord = kRate;
  layout.signals = {s};
  const int64_t records = samples / kRate;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string bytes = edfplusfile::Header(layout, records);
  std::vector<double> row(kRate);
  uint32_t noise = 99;
  for (int64_t r = 0; r < records; ++r) {
    for (double& v : row) {
      noise = noise * 1664525u + 1013904223u;
      v = ((noise >> 8) / 16777216.0 - 0.5) * 0.02;
    }
    edfplusfile::AppendRecord(layout, &bytes, static_cast<double>(r), {row.data()});
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    bytes.clear();
  }
  std::fclose(f);
}

// Every timed run starts alike: without the last run's output, whose
// removal is no part of a job, and with the page cache's dirty data of the
// runs before written out, so that no run waits for another's writes.
void Fresh(const std::vector<std::string>& outputs) {
  for (const std::string& o : outputs) std::remove(o.c_str());
  ::sync();
}

// Runs fn in a child process and measures its wall time and peak memory.
template <typename Fn>
Measure InChild(Fn fn) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    const int code = fn();
    std::fflush(stdout);
    std::_Exit(code);
  }
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  m.status = status;
  return m;
}

Measure Vxhost(const std::string& in, const std::string& out, const char* threads) {
  return InChild([&] {
    std::freopen("/dev/null", "w", stdout);
    execl(VXHOST_EXE, VXHOST_EXE, "compute", in.c_str(), "--channel", "1", "--zero", "0.05", "--hundred", "4.8",
          "--threads", threads, "--overwrite", "-o", out.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

// The formula the extension computes, in a plain loop.
inline double Absorbance(double volts) {
  const double t = (volts - kDark) * (100.0 / (kBlank - kDark));
  return t > 0 ? 2.0 - std::log10(t) : NAN;
}

// An EDF header's fixed-width number field.
double HeaderNumber(const char* field, size_t width) { return std::atof(std::string(field, width).c_str()); }

// Everything but the transfer itself: pread or write until done.
bool ReadAt(int fd, char* into, size_t bytes, int64_t at) {
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, into, bytes, static_cast<off_t>(at));
    if (n <= 0) return false;
    into += n, bytes -= static_cast<size_t>(n), at += n;
  }
  return true;
}

bool WriteAll(int fd, const char* from, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, from, bytes);
    if (n <= 0) return false;
    from += n, bytes -= static_cast<size_t>(n);
  }
  return true;
}

// The same job as `vxhost compute` -> EDF+, written the way a competent C
// programmer would on one thread, for the bench's recordings: the header
// parsed for what the job needs, records read with pread 64 at a time, the
// signals copied as they are, absorbance with the C library's log10 and
// rounded to its digital level by cvtsd2si (std::round is a library call on
// i386), the output's records built in a buffer and written 64 at a time,
// EDF+D's record onsets kept in the annotation signal.
int PlainEdfProgram(const std::string& in, const std::string& out) {
  const int input = ::open(in.c_str(), O_RDONLY);
  if (input < 0) return 1;
  char fixed[256];
  if (!ReadAt(input, fixed, sizeof fixed, 0)) return 1;
  const int ns = static_cast<int>(HeaderNumber(fixed + 252, 4));
  const int64_t records = static_cast<int64_t>(HeaderNumber(fixed + 236, 8));
  std::vector<char> fields(static_cast<size_t>(256 * ns));
  if (ns < kSignals || !ReadAt(input, fields.data(), fields.size(), 256)) return 1;
  const char* f = fields.data();
  const bool discontinuous = std::string(fixed + 192, 5) == "EDF+D";
  int inRecordBytes = 0;
  for (int k = 0; k < ns; ++k) inRecordBytes += 2 * static_cast<int>(HeaderNumber(f + ns * 216 + 8 * k, 8));
  // Signal 1's digital levels to volts.
  const double physMin = HeaderNumber(f + ns * 104, 8), physMax = HeaderNumber(f + ns * 112, 8);
  const double digMin = HeaderNumber(f + ns * 120, 8), digMax = HeaderNumber(f + ns * 128, 8);
  const double gain = (physMax - physMin) / (digMax - digMin), offset = physMin - digMin * gain;

  edfplusfile::Layout layout = BenchLayout(false);
  layout.reserved = discontinuous ? "EDF+D" : "EDF+C";
  edfplusfile::Signal computed;
  computed.label = "Photometer A";
  computed.unit = "A";
  computed.physicalMin = -0.2;
  computed.physicalMax = 3.0;
  computed.samplesPerRecord = kRate;
  layout.signals.push_back(computed);
  const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) return 1;
  const std::string header = edfplusfile::Header(layout, records);
  if (!WriteAll(output, header.data(), header.size())) return 1;

  constexpr int kChunk = 64;  // records per read and per write
  const int dataBytes = 2 * kSignals * kRate, annotationBytes = layout.annotationBytes;
  const int outRecordBytes = dataBytes + 2 * kRate + annotationBytes;
  std::vector<char> from(static_cast<size_t>(kChunk) * inRecordBytes), to(static_cast<size_t>(kChunk) * outRecordBytes);
  const double step = 3.2 / 65535;
  for (int64_t r = 0; r < records; r += kChunk) {
    const int n = static_cast<int>(std::min<int64_t>(kChunk, records - r));
    if (!ReadAt(input, from.data(), static_cast<size_t>(n) * inRecordBytes, 256 * (ns + 1) + r * inRecordBytes))
      return 1;
    for (int q = 0; q < n; ++q) {
      const char* record = from.data() + static_cast<size_t>(q) * inRecordBytes;
      char* into = to.data() + static_cast<size_t>(q) * outRecordBytes;
      std::memcpy(into, record, static_cast<size_t>(dataBytes));
      const int16_t* photometer = reinterpret_cast<const int16_t*>(record);
      int16_t* levels = reinterpret_cast<int16_t*>(into + dataBytes);
      for (int i = 0; i < kRate; ++i) {
        const double a = Absorbance(photometer[i] * gain + offset);
        // NaN fails both tests and keeps the digital minimum: no value.
        double level = -32768;
        if (a == a) level = std::min(32767.0, std::max(-32767.0, (a + 0.2) / step - 32768));
        levels[i] = static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(level)));
      }
      char* tal = into + dataBytes + 2 * kRate;
      if (discontinuous) {
        std::memcpy(tal, record + dataBytes, static_cast<size_t>(annotationBytes));  // the record's onset
      } else {
        std::memset(tal, 0, static_cast<size_t>(annotationBytes));
        std::snprintf(tal, static_cast<size_t>(annotationBytes), "+%lld\x14\x14", static_cast<long long>(r + q));
      }
    }
    if (!WriteAll(output, to.data(), static_cast<size_t>(n) * outRecordBytes)) return 1;
  }
  ::close(input);
  return ::close(output) == 0 ? 0 : 1;
}

// The same loop writing the CSV result with printf.
int PrintfCsvLoop(const std::string& in, const std::string& out) {
  std::unique_ptr<vxhost::EdfReader> reader = vxhost::EdfReader::Open(in);
  const vxhost::EdfHeader& h = reader->header();
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return 1;
  std::fprintf(f, "time (s),block,Photometer (V),absorbance (A)\n");
  constexpr int64_t kChunk = 32767;
  std::vector<float> values(kChunk);
  const int64_t total = h.records * kRate;
  for (int64_t at = 0, block = 1; at < total; at += kChunk, ++block) {
    const int64_t n = std::min(kChunk, total - at);
    float* out0 = values.data();
    reader->readPhysical({vxhost::EdfSampleRange{0, at, n}}, &out0);
    for (int64_t i = 0; i < n; ++i) {
      const double a = Absorbance(values[i]);
      const double t = static_cast<double>(at + i) / kRate;
      if (std::isnan(a))
        std::fprintf(f, "%.6f,%lld,%.7g,NaN\n", t, static_cast<long long>(block), values[i]);
      else
        std::fprintf(f, "%.6f,%lld,%.7g,%.3f\n", t, static_cast<long long>(block), values[i], a);
    }
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

// Selector 8 alone: the real bundle through the host's Main1 call, over
// every 32767-sample stretch of the recording's first signal in turn. Each
// stretch is read and turned into the store's samples first; only the
// Main1 calls are timed, into *seconds, so the row holds no reading, no
// writing, and neither the program's start nor the bundle's loading.
int Selector8Alone(const std::string& in, double* seconds) {
  constexpr int32_t kBlock = 32767;
  std::unique_ptr<vxhost::EdfReader> reader = vxhost::EdfReader::Open(in);
  const int64_t total = reader->header().records * reader->header().signals[0].samplesPerRecord;
  std::vector<float> block(kBlock);
  float* out0 = block.data();
  reader->readPhysical({vxhost::EdfSampleRange{0, 0, kBlock}}, &out0);
  vxhost::HostOptions options;
  options.diagnostics = nullptr;
  vxhost::Host host(options);
  host.loadBundle(VX_BUNDLE);
  auto recording = std::make_unique<vxhost::MemoryRecording>("bench");
  recording->addSignal("Photometer", "V", kRate, -0.1, 5.0).addBlock(1, 0, {block});
  host.attachRecording(std::move(recording));
  vxhost::ChannelSetup setup;
  setup.zeroReading = "0.05";
  setup.fullReading = "4.8";
  setup.mode = kOutputAbsorbance;
  setup.decimals = 3;
  if (host.setUpChannel(1, setup) != vxhost::kConversionAccepted) return 1;
  const double unitScale = host.storedUnitScale(1, 1);
  vxhost::HostState& state = host.state();
  vxhost::Store::Samples& source = state.store.recorded(1, 1);
  constexpr float kUnwritten = -12345.0f;
  std::vector<float> destination(kBlock, kUnwritten);
  float* destinationPtr = destination.data();
  ComputeBlockParams params{};
  params.instance = state.function(1)->instance;
  params.source = &source.master;
  params.destination = &destinationPtr;
  params.channel = 1;
  params.block = 1;
  params.first = 0;
  std::chrono::steady_clock::duration timed{};
  for (int64_t at = 0; at < total; at += kBlock) {
    const int64_t n = std::min<int64_t>(kBlock, total - at);
    float* into = source.data.data();
    reader->readPhysical({vxhost::EdfSampleRange{0, at, n}}, &into);
    vxhost::ToStoredSamples(into, static_cast<size_t>(n), unitScale);
    params.end = static_cast<SInt16>(n);
    const auto start = std::chrono::steady_clock::now();
    host.callExtension(kSelComputeBlock, &params);
    timed += std::chrono::steady_clock::now() - start;
  }
  *seconds = std::chrono::duration<double>(timed).count();
  return destination[100] == kUnwritten ? 1 : 0;  // selector 8 wrote nothing
}

struct Row {
  const char* what;
  Measure m;
};

void PrintRows(int64_t samples, const std::vector<Row>& rows);

// The cost of --plot: the pipelined job to EDF+ without and with a PNG
// plot, in turns, each the fastest of `repeat`. The plot keeps its columns
// on its own thread, so the job should barely notice it. Answers whether
// the goal was met.
bool PlotCost(const std::string& in, const std::string& dir, int64_t samples, int repeat) {
  const std::string out = dir + "/plot-out.edf", png = dir + "/plot-out.png";
  auto run = [&](bool plot) {
    return InChild([&] {
      std::freopen("/dev/null", "w", stdout);
      std::vector<const char*> argv = {VXHOST_EXE, "compute",   in.c_str(), "--channel",   "1",  "--zero",
                                       "0.05",     "--hundred", "4.8",      "--overwrite", "-o", out.c_str()};
      if (plot) argv.insert(argv.end(), {"--plot", png.c_str()});
      argv.push_back(nullptr);
      execv(VXHOST_EXE, const_cast<char* const*>(argv.data()));
      return 127;
    });
  };
  std::vector<Row> rows = {{"vxhost compute -> EDF+ (again)", {}}, {"vxhost compute -> EDF+ --plot PNG", {}}};
  for (int round = 0; round < repeat; ++round)
    for (size_t k = 0; k < rows.size(); ++k) {
      Fresh({out, png});
      const Measure m = run(k == 1);
      Measure& best = rows[k].m;
      if (round == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
      best.peakMiB = std::max(best.peakMiB, m.peakMiB);
      if (round == 0 || m.status != 0) best.status = m.status;
    }
  PrintRows(samples, rows);
  const double ratio = rows[1].m.seconds / rows[0].m.seconds;
  std::printf("  -> with --plot at %.2f x the time without (goal <= 1.15)\n", ratio);
  std::remove(out.c_str());
  std::remove(png.c_str());
  return ratio <= 1.15 && rows[1].m.status == 0;
}

void PrintRows(int64_t samples, const std::vector<Row>& rows) {
  std::printf("  %-38s %12s %9s %10s\n", "", "samples/s", "seconds", "peak MiB");
  for (const Row& r : rows)
    std::printf("  %-38s %12.3g %9.2f %10.1f%s\n", r.what, samples / r.m.seconds, r.m.seconds, r.m.peakMiB,
                r.m.status == 0 ? "" : "  (FAILED)");
}

std::vector<int64_t> ParseSizes(const char* text) {
  std::vector<int64_t> sizes;
  for (const char* p = text; *p;) {
    sizes.push_back(static_cast<int64_t>(std::strtod(p, const_cast<char**>(&p))));
    if (*p == ',') ++p;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> sizes = {1000000, 10000000, 100000000};
  int64_t csvUpTo = 10000000, dark = 10000000;
  std::string dir = VX_BENCH_DIR;
  bool keep = false;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc)
      sizes = ParseSizes(argv[++i]);
    else if (!std::strcmp(argv[i], "--csv-up-to") && i + 1 < argc)
      csvUpTo = static_cast<int64_t>(std::strtod(argv[++i], nullptr));
    else if (!std::strcmp(argv[i], "--dark") && i + 1 < argc)
      dark = static_cast<int64_t>(std::strtod(argv[++i], nullptr));
    else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
      dir = argv[++i];
    else if (!std::strcmp(argv[i], "--keep"))
      keep = true;
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: bench_compute [--sizes 1e6,1e7,1e8] [--csv-up-to N] [--dark N] [--dir DIR] [--keep] [--repeat N]\n");
      return 2;
    }
  }
  ::mkdir(dir.c_str(), 0777);
  std::printf("vxhost compute against equal work; %d signals at %d/s, the computed one from signal 1\n", kSignals,
              kRate);
  bool allMet = true;
  for (int64_t requested : sizes) {
    const int64_t samples = requested / kRate * kRate;
    for (bool discontinuous : {false, true}) {
      const std::string kind = discontinuous ? "EDF+D" : "EDF";
      const std::string input = dir + "/sweep-4x1kHz-" + std::to_string(samples) + (discontinuous ? "-d" : "") + ".edf";
      if (!Exists(input)) {
        std::printf("generating %s\n", input.c_str());
        Generate(input, samples, discontinuous);
      }
      const std::string edfOut = dir + "/out.edf", csvOut = dir + "/out.csv";
      std::printf("\n%lld samples, %s:\n", static_cast<long long>(samples), kind.c_str());
      const std::vector<std::string> outputs = {edfOut, csvOut};
      std::vector<Row> rows;
      std::vector<std::function<Measure()>> runs;
      auto add = [&](const char* what, std::function<Measure()> run) {
        rows.push_back({what, Measure{}});
        runs.push_back(std::move(run));
      };
      add("vxhost compute -> EDF+", [&] { return Vxhost(input, edfOut, "3"); });
      add("vxhost compute --threads 1 -> EDF+", [&] { return Vxhost(input, edfOut, "1"); });
      add("plain program -> EDF+ (one thread)",
          [&] { return InChild([&] { return PlainEdfProgram(input, edfOut); }); });
      add("selector 8 alone (its Main1 calls)", [&] {
        // The child's timing comes back through a shared page.
        auto* calls = static_cast<double*>(
            ::mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        Measure m = InChild([&] { return Selector8Alone(input, calls); });
        m.seconds = *calls;
        ::munmap(calls, sizeof(double));
        return m;
      });
      const bool withCsv = samples <= csvUpTo;
      if (withCsv) {
        add("vxhost compute -> CSV", [&] { return Vxhost(input, csvOut, "3"); });
        add("printf loop -> CSV (one thread)", [&] { return InChild([&] { return PrintfCsvLoop(input, csvOut); }); });
      }
      // Rounds of every row in turn, each row keeping its fastest run: the
      // spread between runs on a shared or virtual machine is the
      // machine's, and the fastest is the closest to what the work takes.
      for (int round = 0; round < repeat; ++round)
        for (size_t k = 0; k < runs.size(); ++k) {
          Fresh(outputs);
          const Measure m = runs[k]();
          Measure& best = rows[k].m;
          if (round == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
          best.peakMiB = std::max(best.peakMiB, m.peakMiB);
          if (round == 0 || m.status != 0) best.status = m.status;
        }
      const Measure& pipelined = rows[0].m;
      const Measure& plain = rows[2].m;
      const Measure& alone = rows[3].m;
      const Measure csv = withCsv ? rows[4].m : Measure{};
      const Measure printfLoop = withCsv ? rows[5].m : Measure{};
      PrintRows(samples, rows);
      const double ofSelector8 = alone.seconds / pipelined.seconds, ofPlain = plain.seconds / pipelined.seconds;
      double peak = 0;
      for (const Row& r : rows) peak = std::max(peak, r.m.peakMiB);
      std::printf("  -> EDF+ at %.2f x selector 8 alone (goal >= 0.8), %.2f x the plain program (goal >= 2)",
                  ofSelector8, ofPlain);
      allMet &= ofSelector8 >= 0.8 && ofPlain >= 2;
      if (withCsv) {
        std::printf("; -> CSV at %.2f x the printf loop (goal >= 3)", printfLoop.seconds / csv.seconds);
        allMet &= printfLoop.seconds / csv.seconds >= 3;
      }
      std::printf("; peak %.1f MiB (goal < 64)\n", peak);
      allMet &= peak < 64;
      if (!discontinuous) allMet &= PlotCost(input, dir, samples, repeat);
      if (!keep) {
        std::remove(edfOut.c_str());
        std::remove(csvOut.c_str());
      }
    }
  }
  if (dark > 0) {
    const int64_t samples = dark / kRate * kRate;
    const std::string input = dir + "/dark-" + std::to_string(samples) + ".edf", out = dir + "/dark-out.edf";
    if (!Exists(input)) GenerateDark(input, samples);
    std::printf("\nworst case for 'no value' marking: %lld dark samples, about half at or below 0 %%T\n",
                static_cast<long long>(samples));
    Fresh({out});
    const Measure m = InChild([&] {
      std::freopen("/dev/null", "w", stdout);
      execl(VXHOST_EXE, VXHOST_EXE, "compute", input.c_str(), "--channel", "1", "--zero", "0", "--hundred", "0.5",
            "--overwrite", "-o", out.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    edf_hdr_struct hdr{};
    long long annotations = -1, annotationBytes = 0;
    if (edfopen_file_readonly(out.c_str(), &hdr, EDFLIB_READ_ALL_ANNOTATIONS) == 0) {
      annotations = hdr.annotations_in_file;
      edfclose_file(hdr.handle);
    }
    // The annotation signals' share: the record's bytes beyond the data.
    FILE* f = std::fopen(out.c_str(), "rb");
    char head[256];
    if (f && std::fread(head, 1, 256, f) == 256) {
      const int ns = std::atoi(std::string(head + 252, 4).c_str());
      std::vector<char> fields(static_cast<size_t>(256 * ns));
      if (std::fread(fields.data(), 1, fields.size(), f) == fields.size()) {
        for (int k = 0; k < ns; ++k) {
          const std::string label(fields.data() + 16 * k, 15);
          const int spr = std::atoi(std::string(fields.data() + ns * 216 + 8 * k, 8).c_str());
          if (label == "EDF Annotations") annotationBytes += 2LL * spr;
        }
      }
    }
    if (f) std::fclose(f);
    const int64_t size = SizeOf(out);
    const double share = size > 0 ? 100.0 * annotationBytes * (samples / kRate) / size : 0;
    std::printf(
        "  %.2f s, peak %.1f MiB (goal < 64); output %.1f MB, %lld annotations, annotation signals %.1f %% of "
        "the file (goal < 10 %%)\n",
        m.seconds, m.peakMiB, size / 1e6, annotations, share);
    allMet &= m.status == 0 && m.peakMiB < 64 && share < 10;
    if (!keep) std::remove(out.c_str());
  }
  std::printf("\n%s\n", allMet ? "every goal met" : "not every goal met (the goals assume at least 3 free cores)");
  return 0;
}
