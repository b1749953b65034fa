/*
 * Carries digital levels and events from a reading thread to the main thread, and paces a replay
 * against a steady clock. start() runs a derived class's run() on the thread, which pushes levels
 * to one ring per signal and reports records, annotations and its end on the event ring. A push
 * that finds no room sets a shared overrun flag, and the producer must then return from run().
 * stop() sets a second flag, which waitUntil() and handOver() notice between short sleeps.
 */
#include "live/live_source.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "base/errors.h"
#include "recordings/edf_header_number.h"

namespace vxhost {

namespace {
// Whatever the speed, the rings hold this much wall time of arrivals, and
// at least this much recording time.
constexpr double kBufferSeconds = 64;
// All rings together hold at most this many levels (64 MiB): a replay far
// faster than real time gets less wall time, which it needs only while the
// main thread is held up.
constexpr double kMaxBufferedLevels = 16.0 * 1024 * 1024;
}  // namespace

LiveSource::LiveSource(SourceLayout layout, double speed) : layout_(std::move(layout)) {
  double total = 0;
  for (size_t k = 0; k < layout_.signals.size(); ++k) total += layout_.rate(k);
  // One signal at 1000 Hz and speed 1000 wants 64,000,000 levels; share cuts that to 16,777,216,
  // about 16.8 s of arrivals. A speed below 1 is sized as 1. bufferSeconds_ ends up as wall time,
  // taken from the ring that would fill first.
  const double wanted = total * kBufferSeconds * std::max(1.0, speed);
  const double share = wanted > kMaxBufferedLevels ? kMaxBufferedLevels / wanted : 1.0;
  bufferSeconds_ = HUGE_VAL;
  for (size_t k = 0; k < layout_.signals.size(); ++k) {
    const double rate = layout_.rate(k);
    const double levels = std::max(rate * kBufferSeconds * std::max(1.0, speed) * share, rate * kBufferSeconds);
    // A record at least, twice: the main thread takes records whole.
    const size_t minimum = static_cast<size_t>(std::max(levels, 2.0 * layout_.signals[k].samplesPerRecord));
    rings_.push_back(std::make_unique<SpscRing<int32_t>>(minimum));
    bufferSeconds_ =
        std::min(bufferSeconds_, static_cast<double>(rings_.back()->capacity()) / (rate * std::max(1.0, speed)));
  }
}

// A derived class's members are already gone here, so a source whose run() uses them has to be
// stopped earlier, as Recorder's destructor does.
LiveSource::~LiveSource() { stop(); }

void LiveSource::start() {
  try {
    thread_ = std::thread([this] { body(); });
  } catch (const std::system_error& e) {
    throw HostError(layout_.name + ": no thread to read the source on (" + e.what() + ")");
  }
}

// The flag goes up before the join, which would otherwise wait for a source nobody told to stop.
// joinable() allows a call before start() or a second call.
void LiveSource::stop() {
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

// An exception leaving the thread's function would terminate the program, so a std::exception
// becomes a kFailed event instead.
void LiveSource::body() {
  try {
    run();
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

double LiveSource::fill() const {
  double f = 0;
  for (const auto& r : rings_) f = std::max(f, r->fill());
  return std::max(f, events_.fill());
}

bool LiveSource::push(size_t signal, const int32_t* levels, size_t n) {
  if (rings_[signal]->push(levels, n)) return true;
  lose(static_cast<int64_t>(n));
  return false;
}

// The count is added before the flag is released, so a consumer that sees overrun() also sees
// these samples in lostSamples().
void LiveSource::lose(int64_t samples) {
  lost_.fetch_add(samples, std::memory_order_acq_rel);
  overrun_.store(true, std::memory_order_release);
}

bool LiveSource::event(SourceEvent e) {
  if (events_.push(&e, 1)) return true;
  overrun_.store(true, std::memory_order_release);
  return false;
}

void LiveSource::beginRecord(double onset) {
  SourceEvent e;
  e.kind = SourceEvent::Kind::kRecord;
  e.onset = onset;
  event(std::move(e));
}

void LiveSource::annotate(double onset, double duration, const std::string& text) {
  SourceEvent e;
  e.kind = SourceEvent::Kind::kAnnotation;
  e.onset = onset;
  e.duration = duration;
  e.text = text;
  event(std::move(e));
}

void LiveSource::end(const std::string& why) {
  SourceEvent e;
  e.kind = SourceEvent::Kind::kEnd;
  e.text = why;
  event(std::move(e));
}

void LiveSource::fail(const std::string& why) {
  SourceEvent e;
  e.kind = SourceEvent::Kind::kFailed;
  e.text = why;
  event(std::move(e));
}

void LiveSource::startClock(double speed) {
  speed_ = speed;
  t0_ = std::chrono::steady_clock::now();
}

double LiveSource::clockSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count() * speed_;
}

// The distance to t is divided by speed_ to get wall time, so startClock() must have set a speed
// above 0.
bool LiveSource::waitUntil(double t) {
  for (;;) {
    if (stopRequested()) return false;
    const double wait = (t - clockSeconds()) / speed_;
    if (wait <= 0) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.005)));
  }
}

bool LiveSource::handOver(double start, const std::vector<std::vector<int32_t>>& levels) {
  std::vector<size_t> done(levels.size(), 0);
  const double seconds = layout_.recordSeconds();
  for (;;) {
    const double into = std::min(clockSeconds() - start, seconds);
    bool complete = true;
    for (size_t k = 0; k < levels.size(); ++k) {
      const size_t n = levels[k].size();
      // The sample at the very start is due at once, hence the 1: a quarter into a 100-sample
      // record, 26 are due. Once the record's time is over all n are due, whatever the rounding.
      const size_t due = into >= seconds ? n : std::min(n, static_cast<size_t>(std::max(0.0, into) / seconds * n) + 1);
      if (due > done[k] && !push(k, levels[k].data() + done[k], due - done[k])) return false;
      done[k] = std::max(done[k], due);
      complete &= done[k] == n;
    }
    if (complete) break;
    if (!waitUntil(start + into + 0.005 * speed_)) return false;
  }
  // Lateness is in wall seconds, to compare with bufferSeconds(); multiplying by speed_ turns it
  // back into recording time for the count of the chosen signal's samples.
  const double behind = (clockSeconds() - start - seconds) / speed_;
  if (behind > bufferSeconds()) {
    lose(static_cast<int64_t>(behind * speed_ * layout_.rate(layout_.chosen)));
    return false;
  }
  return true;
}

EdfDigitalScale ValueScale(double low, double high, bool bdf, const std::string& what, LiveSignal* signal) {
  const int32_t digitalMin = bdf ? -8388608 : -32768, digitalMax = bdf ? 8388607 : 32767;
  EdfDigitalScale scale;
  EdfHeaderNumber min, max;
  // Written as !(low < high) so that a NaN bound is refused too; signal stays untouched when this
  // throws.
  if (!(low < high) || !ChooseEdfDigitalScale(low, high, digitalMin, digitalMax, &scale, &min, &max))
    throw HostError(what + ": the range " + std::to_string(low) + " .. " + std::to_string(high) +
                    " has no form in EDF's 8-character header fields");
  signal->physicalMin = min.value;
  signal->physicalMax = max.value;
  signal->digitalMin = digitalMin;
  signal->digitalMax = digitalMax;
  return scale;
}

}  // namespace vxhost
