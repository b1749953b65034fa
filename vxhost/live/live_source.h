// Where a live recording's samples come from, and how they reach the main
// thread. Every source reads on a thread of its own and hands each signal's
// digital levels to a ring of its own (single producer, single consumer,
// no locks), with the events that go with them (a record's onset, an
// annotation, a sample without a value, the end) on one more ring. The
// rings hold at least 60 s of samples, so that a main thread held up (a
// modal dialog, a slow disk) loses nothing; a full ring is an overrun,
// counted and said, and the source stops there.
//
// Levels are the currency: a replayed EDF or BDF file gives its own
// digital values, which the output copies bit for bit; sources of values
// (text lines, the simulated photometer, CSV and GDF files) are turned into
// levels on the reading thread by a scale fixed before the first sample,
// whose digital minimum means "no value" and nothing else.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/spsc_ring.h"
#include "recordings/edf_plus_writer.h"

namespace vxhost {

struct LiveSignal {
  std::string label, unit, transducer, prefilter;
  double physicalMin = 0, physicalMax = 1;  // at the digital minimum and maximum
  int32_t digitalMin = -32768, digitalMax = 32767;
  int32_t samplesPerRecord = 1;
  // The value of a level (the physical range spread over the digital
  // one), to the bit as our reader gives it from the file.
  float physicalValue(int32_t level) const {
    const double gain = (physicalMax - physicalMin) / static_cast<double>(int64_t{digitalMax} - digitalMin);
    return static_cast<float>(physicalMin + (static_cast<double>(level) - static_cast<double>(digitalMin)) * gain);
  }
};

struct SourceLayout {
  std::string name;                        // for messages: "photometer.edf", "standard input", "/dev/ttyUSB0"
  std::string startDateTime;               // "YYYY-MM-DD hh:mm:ss"
  double startOffset = 0;                  // seconds from it to the first record (EDF+'s sub-second start)
  int32_t recordTenMicroseconds = 100000;  // a record's duration, in 10 us
  bool bdf = false;                        // 24-bit levels
  bool discontinuous = false;              // records may pause (a replayed recording's gaps)
  bool wholeRecordPauses = true;           // every pause lasts a whole number of records
  // Sources of values: the digital minimum of every signal means no value.
  bool fromValues = false;
  std::vector<LiveSignal> signals;  // every signal of the source, in its order
  size_t chosen = 0;                // the signal the host computes from
  int32_t annotationBytes = 0;      // room its own annotations need in a record at most
  double recordSeconds() const { return recordTenMicroseconds * 1e-5; }
  double rate(size_t signal) const { return signals.at(signal).samplesPerRecord / recordSeconds(); }
};

struct SourceEvent {
  enum class Kind {
    kRecord,      // the next record begins; onset in seconds after the start date and time
    kAnnotation,  // the source's own: onset, duration (< 0 none), text
    kNoValue,     // sample `sample` of the chosen signal has no value (a line that was no number)
    kEnd,         // the source has ended cleanly (text says why)
    kFailed,      // the source stopped on an error (text says which)
  } kind = Kind::kEnd;
  double onset = 0, duration = -1;
  int64_t sample = 0;
  std::string text;
};

class LiveSource {
 public:
  virtual ~LiveSource();
  LiveSource(const LiveSource&) = delete;
  LiveSource& operator=(const LiveSource&) = delete;

  const SourceLayout& layout() const { return layout_; }
  // The signal the host computes from (0-based), before start(). Throws
  // HostError naming the source when it has no such signal.
  void choose(size_t signal);
  // Starts the reading thread. Throws HostError when no thread can be had.
  void start();
  // Asks the thread to stop and waits for it.
  void stop();

  // Consumer side (the main thread).
  SpscRing<int32_t>& samples(size_t signal) { return *rings_.at(signal); }
  SpscRing<SourceEvent>& events() { return events_; }
  // Whether a ring was found full (the reading thread then stopped), and
  // the samples that were lost with it.
  bool overrun() const { return overrun_.load(std::memory_order_acquire); }
  int64_t lostSamples() const { return lost_.load(std::memory_order_acquire); }
  // How full the fullest ring is, 0 to 1.
  double fill() const;
  // Seconds of recording the rings hold when full.
  double bufferSeconds() const { return bufferSeconds_; }

 protected:
  // `speed` scales the rings: a replay at 100 x needs 100 times the room
  // for the same wall time.
  LiveSource(SourceLayout layout, double speed);
  // The reading thread's body; returns when the source ends or stop() asks.
  virtual void run() = 0;

  bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Producer side. A push that finds no room counts its samples as lost,
  // marks the overrun and answers false: the source must end then.
  bool push(size_t signal, const int32_t* levels, size_t n);
  bool event(SourceEvent e);
  void beginRecord(double onset);
  void annotate(double onset, double duration, const std::string& text);
  void end(const std::string& why);
  void fail(const std::string& why);
  void lose(int64_t samples);

  // The replay clock: recording seconds since startClock(), at `speed`.
  void startClock(double speed);
  double clockSeconds() const;
  // Waits until recording second t, a few milliseconds at a time so that a
  // stop is seen; false when asked to stop.
  bool waitUntil(double t);
  // Hands one record's levels over (one row per signal) as its samples come
  // due, the record starting at recording second `start`; false when the
  // source must end (stopped, or a ring overran). A record handed over far
  // behind its time counts as lost: a device's samples not taken in time.
  bool handOver(double start, const std::vector<std::vector<int32_t>>& levels);

  SourceLayout layout_;

 private:
  void body();

  std::vector<std::unique_ptr<SpscRing<int32_t>>> rings_;
  SpscRing<SourceEvent> events_{16384};
  std::atomic<int64_t> lost_{0};
  std::atomic<bool> overrun_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  double bufferSeconds_ = 0;
  std::chrono::steady_clock::time_point t0_;
  double speed_ = 1;
};

// How fast a source plays, and how it learns what it reads.
struct SourceOptions {
  double speed = 1;                       // replay and simulation: times real time
  uint64_t seed = 1;                      // the simulation's noise
  double rate = 0;                        // lines: samples per second per channel
  double rangeLow = -10, rangeHigh = 10;  // lines: the values' range, in `unit`
  std::string unit = "V";                 // lines
  bool bdf = false;                       // the output is BDF: 24-bit levels for sources of values
  size_t chosen = 0;                      // 0-based signal of a replayed file (its data signals)
};

// "sim", "-", "serial:DEVICE[:BAUD]" or a recording's path. Opens the
// source (the file, the device) but starts no thread. Throws HostError or
// RecordingError naming the source.
std::unique_ptr<LiveSource> OpenLiveSource(const std::string& spec, const SourceOptions& options);

// Whether --from names a live source (sim, -, serial:...) rather than a
// recording to replay.
bool NamesLiveSource(const std::string& from);

// The scale a source of values turns values in [low, high] into levels
// with; the digital minimum stays for "no value". Throws HostError naming
// `what` when the range has no form in EDF's header.
EdfDigitalScale ValueScale(double low, double high, bool bdf, const std::string& what, LiveSignal* signal);

}  // namespace vxhost
