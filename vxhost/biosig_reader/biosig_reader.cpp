// The program BioSig runs in: `vxhost_biosig_reader FILE MEMORY-BYTES`,
// started by the host (recordings/biosig_recording.cpp) for each GDF file,
// so that BioSig's faults on a damaged file (a crash, a hang, memory without
// end) end this process and not the host, which names them.
//
// File descriptors: 0 the host's requests, 3 the answers (recordings/
// biosig_wire.h), 4 the file (FILE is /proc/self/fd/4), 1 and 2 whatever
// BioSig prints, which the host keeps.
// Answers the file's contents once, then one block of samples per request,
// until the host closes the requests.
#include <biosig.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "recordings/biosig_wire.h"

#if defined(__SANITIZE_ADDRESS__)
#define VX_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_READER_SANITIZED 1
#endif
#endif

// In a build with AddressSanitizer a fault inside BioSig (which is not
// instrumented) ends the reader as it would without the sanitizer: its
// signal, which the host reports as BioSig's; the C library's string and
// memory calls BioSig makes are left unchecked (they would report BioSig's
// reads past its buffers on a damaged file, which is what this process is
// for); an allocation too large fails. Faults in this program's own code
// are still reported.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allocator_may_return_null=1:detect_leaks=0:"
         "replace_str=0:replace_intrin=0:intercept_strlen=0:intercept_strchr=0:intercept_strcmp=0:"
         "intercept_strndup=0:intercept_strstr=0:intercept_strspn=0:intercept_strpbrk=0:intercept_strtok=0:"
         "intercept_memcmp=0:intercept_memmem=0:intercept_intrin=0:intercept_stat=0";
}

namespace {

constexpr int kAnswers = 3;

[[noreturn]] void Refuse(const std::string& why) {
  vxhost::WriteFrame(kAnswers, vxhost::WireKind::kError, why);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

// BioSig says so when an allocation failed, which under the host's limit
// (RLIMIT_AS below) is that limit reached.
bool OutOfMemory(const HDRTYPE* h) {
  return h->AS.B4C_ERRNUM == B4C_MEMORY_ALLOCATION_FAILED || h->AS.B4C_ERRNUM == B4C_INSUFFICIENT_MEMORY;
}

std::string TrimRight(const char* s, size_t most) {
  std::string t(s, strnlen(s, most));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

vxhost::GdfContents Contents(HDRTYPE* h) {
  vxhost::GdfContents c;
  c.version1 = h->TYPE == GDF1;
  c.recordSamples = h->SPR;
  c.sampleRate = h->SampleRate;
  c.records = static_cast<int64_t>(h->NRec);
  c.startTime = h->T0;
  for (int k = 0; k < h->NS; ++k) {
    const CHANNEL_TYPE& ch = h->CHANNEL[k];
    if (ch.OnOff == 0 || ch.SPR == 0) continue;
    vxhost::GdfSignal s;
    s.fileIndex = static_cast<uint32_t>(k);
    s.label = TrimRight(ch.Label, sizeof ch.Label);
    // A code the format does not define has no unit; BioSig answers none.
    const char* unit = ch.PhysDimCode == 0 ? "" : PhysDim3(ch.PhysDimCode);
    if (!unit) {
      c.notices.push_back("signal " + std::to_string(c.signals.size() + 1) + " ('" + s.label +
                          "') has the physical dimension code " + std::to_string(ch.PhysDimCode) +
                          ", which GDF does not define; it is read without a unit");
      unit = "";
    }
    s.unit = unit;
    s.physicalMin = ch.PhysMin;
    s.physicalMax = ch.PhysMax;
    s.samplesPerRecord = ch.SPR;
    c.signals.push_back(s);
  }
  const double rate =
      std::isfinite(h->EVENT.SampleRate) && h->EVENT.SampleRate > 0 ? h->EVENT.SampleRate : h->SampleRate;
  for (size_t k = 0; k < h->EVENT.N && h->EVENT.POS && h->EVENT.TYP; ++k) {
    vxhost::GdfEvent e;
    e.onsetSeconds = h->EVENT.POS[k] / rate;
    e.durationSeconds = h->EVENT.DUR ? h->EVENT.DUR[k] / rate : -1;
    const char* text = GetEventDescription(h, k);
    char code[32];
    std::snprintf(code, sizeof code, "event 0x%04x", h->EVENT.TYP[k]);
    e.text = text && *text ? text : code;
    if (std::isfinite(e.onsetSeconds)) c.events.push_back(std::move(e));
  }
  return c;
}

// Answers one request: the samples of one signal from the records that
// hold them. BioSig repeats each sample of a slower signal up to the
// fastest rate.
void Answer(HDRTYPE* h, const vxhost::SampleRequest& q) {
  if (q.fileIndex >= static_cast<uint32_t>(h->NS) || q.samplesPerRecord == 0 || h->SPR % q.samplesPerRecord != 0 ||
      q.first < 0 || q.length <= 0)
    Refuse("the host asked for samples the file does not have");
  const int64_t spr = q.samplesPerRecord;
  const int64_t r0 = q.first / spr, r1 = (q.first + q.length + spr - 1) / spr;
  for (int k = 0; k < h->NS; ++k) h->CHANNEL[k].OnOff = static_cast<uint32_t>(k) == q.fileIndex ? 1 : 0;
  // This BioSig's raw reader loads the records asked for but leaves its
  // buffer's first record at 0, so sread then copies from the wrong place
  // for any start but 0. Marking the buffer empty makes the two agree.
  h->AS.first = static_cast<size_t>(r0);
  h->AS.length = 0;
  const size_t got = sread(nullptr, static_cast<size_t>(r0), static_cast<size_t>(r1 - r0), h);
  if (got != static_cast<size_t>(r1 - r0) || h->AS.B4C_ERRNUM != B4C_NO_ERROR || !h->data.block ||
      h->data.size[0] < static_cast<size_t>(r1 - r0) * h->SPR || h->data.size[1] < 1) {
    if (OutOfMemory(h)) Refuse(vxhost::kWireOutOfMemory);
    Refuse("cannot read data records " + std::to_string(r0 + 1) + " to " + std::to_string(r1) + ": " +
           (h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "the file ends early"));
  }
  const int64_t upsampling = h->SPR / spr;
  const int64_t skip = q.first - r0 * spr;
  std::string out(static_cast<size_t>(q.length) * sizeof(float), '\0');
  float* values = reinterpret_cast<float*>(&out[0]);
  for (int64_t i = 0; i < q.length; ++i)
    values[i] = static_cast<float>(h->data.block[static_cast<size_t>((skip + i) * upsampling)]);
  if (!vxhost::WriteFrame(kAnswers, vxhost::WireKind::kSamples, out)) _exit(0);
}

// The address space the process maps now.
uint64_t MappedBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0;
  const int got = std::fscanf(f, "%lu", &pages);
  std::fclose(f);
  return got == 1 ? uint64_t{pages} * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

bool ReadRequest(vxhost::SampleRequest* q) {
  char* p = reinterpret_cast<char*>(q);
  size_t left = sizeof *q;
  while (left > 0) {
    const ssize_t n = ::read(0, p, left);
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE MEMORY-BYTES (started by vxhost for each GDF recording)\n", argv[0]);
    return 2;
  }
#ifndef VX_READER_SANITIZED
  // The sanitizer reserves far more address space than it uses; there the
  // host watches the reader's memory instead. The limit is on what BioSig
  // takes for the file, on top of the address space this program and its
  // libraries map before it starts (some 45 MB, little of it touched), which
  // would otherwise make a limit of a few tens of MiB refuse every file. A
  // limit past what rlim_t holds (4 GiB on this 32-bit target, more than the
  // process can map) is none, not a small number wrapped round.
  const uint64_t wanted = std::strtoull(argv[2], nullptr, 10) + MappedBytes();
  const rlim_t limit = wanted >= RLIM_INFINITY ? RLIM_INFINITY : static_cast<rlim_t>(wanted);
  const struct rlimit memory = {limit, limit};
  setrlimit(RLIMIT_AS, &memory);
#endif
  try {
    HDRTYPE* h = constructHDR(0, 0);
    if (!h) Refuse(vxhost::kWireOutOfMemory);
    h->FLAG.UCAL = 0;               // physical values
    h->FLAG.OVERFLOWDETECTION = 0;  // the digital extremes are values, not gaps
    h->FLAG.ROW_BASED_CHANNELS = 0;
    h = sopen(argv[1], "r", h);
    // After a failed open BioSig's own close may crash; the process's end
    // frees everything instead.
    if (!h) Refuse("BioSig cannot open it");
    if (OutOfMemory(h)) Refuse(vxhost::kWireOutOfMemory);
    if (h->AS.B4C_ERRNUM != B4C_NO_ERROR) Refuse(h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "unknown error");
    if (h->TYPE != GDF && h->TYPE != GDF1) Refuse("BioSig read it as another format than GDF");
    if (!vxhost::WriteFrame(kAnswers, vxhost::WireKind::kContents, vxhost::EncodeContents(Contents(h)))) _exit(0);
    std::fflush(stdout);
    std::fflush(stderr);
    vxhost::SampleRequest q;
    while (ReadRequest(&q)) Answer(h, q);
  } catch (const std::bad_alloc&) {
    Refuse(vxhost::kWireOutOfMemory);
  }
  _exit(0);
}
