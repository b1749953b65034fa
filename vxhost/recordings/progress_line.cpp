/*
 * Draws one terminal line over and over while a job runs and blanks it when the object is
 * destroyed. update() works out the rate and the time left from the totals and start time set at
 * construction; width_ carries the widest text drawn so far to later redraws and to the
 * destructor.
 */
#include "recordings/progress_line.h"

#include <unistd.h>

#include <algorithm>

namespace vxhost {

namespace {

// Rounds to whole seconds before choosing the form, so 3599.6 gives 1:00:00 and not 59:60.
std::string Clock(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

ProgressLine::ProgressLine(FILE* out, const std::string& what, int totalBlocks, int64_t totalSamples, bool force)
    : out_(out),
      what_(what),
      totalBlocks_(totalBlocks),
      totalSamples_(totalSamples),
      enabled_(force || ::isatty(::fileno(out))),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

ProgressLine::~ProgressLine() {
  if (enabled_ && width_ > 0) std::fprintf(out_, "\r%*s\r", static_cast<int>(width_), "");
  if (enabled_) std::fflush(out_);
}

void ProgressLine::update(int blocksDone, int64_t samplesDone) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  const bool finished = samplesDone >= totalSamples_;
  // Redraws are at least 200 ms apart, but reaching the total is drawn at once.
  if (!finished && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double rate = elapsed > 0 ? static_cast<double>(samplesDone) / elapsed : 0;
  std::string left = rate > 0 ? Clock(static_cast<double>(totalSamples_ - samplesDone) / rate) + " left" : "";
  char line[256];
  int n = std::snprintf(line, sizeof line, "%s: block %d of %d, %lld of %lld samples, %.3g samples/s, %s",
                        what_.c_str(), blocksDone, totalBlocks_, static_cast<long long>(samplesDone),
                        static_cast<long long>(totalSamples_), rate, left.c_str());
  if (n < 0) return;
  // snprintf returns the uncut text's length, so a cut line counts as 255 characters.
  size_t len = std::min(static_cast<size_t>(n), sizeof line - 1);
  // Spaces cover what a longer earlier line left: 75 characters after 80 get 5.
  std::fprintf(out_, "\r%s%*s", line, width_ > len ? static_cast<int>(width_ - len) : 0, "");
  width_ = std::max(width_, len);
  std::fflush(out_);
}

}  // namespace vxhost
