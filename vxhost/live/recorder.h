// The host recording live: one thread owns the extension, the store and
// the file. It drains the source's rings between everything else it does;
// each signal's levels fill the record being made, the computed channel's
// source also goes into selector 15's ring rows, which are computed at
// least 20 times a second over the positions that arrived since; when a
// record is complete it becomes a block of the store, selector 8 computes
// it, and the file gets it in one write. Whatever the main thread is busy
// with (a modal dialog, a slow disk), the source's thread goes on reading
// into its rings.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "live/live_file.h"
#include "live/live_recording.h"
#include "live/live_source.h"
#include "live/ring_rows.h"

namespace vxhost {

class InputSource;
class Recorder;

// Whatever drives a recording besides its source: a script, the live view.
// step() runs on the main thread between drains; it may run the setup
// dialog, set the selection or stop the recording.
class RecordController {
 public:
  virtual ~RecordController() = default;
  virtual void step(Recorder& recorder) = 0;
};

// What a recording has come to, for the status line and the summary.
struct RecorderStatus {
  double seconds = 0;         // recording time taken in (drained)
  double arrivedSeconds = 0;  // recording time the source has handed over
  int64_t samples = 0;        // of the computed channel's source, taken in
  int64_t noValue = 0;        // computed samples without a value, in the file
  int64_t records = 0;        // written
  double fill = 0;            // of the source's rings, 0 to 1
  double bufferSeconds = 0;   // what the rings hold, in wall time
};

// How a recording ended.
struct RecordingEnd {
  enum class Why { kSourceEnded, kDuration, kStopped, kInterrupted, kOverrun, kFailed } why = Why::kStopped;
  std::string text;  // what a person reads
  bool failed() const { return why == Why::kOverrun || why == Why::kFailed; }
};

struct RecorderOptions {
  std::string output;
  bool overwrite = false;
  bool bdf = false;        // BDF+ output
  double duration = 0;     // seconds of recording time; 0: no limit
  bool fillGaps = false;   // pauses become records marked as not recorded: a continuous file
  std::string sourceText;  // for the start annotation: "replayed from photometer.edf at 10 x"
  // Where the first readings came from, for their annotations: "typed",
  // "setup file", "the mean over 0:10".
  std::string zeroFrom = "typed", hundredFrom = "typed";
};

class Recorder {
 public:
  // The store's channel the chosen signal becomes, as in compute.
  static constexpr int16_t kChannel = 1;

  // The host (its bundle loaded) gets the source's chosen signal as its
  // store's channel 1, with block 1 begun; set the channel up through
  // host() next, then openFile().
  Recorder(std::unique_ptr<LiveSource> source, Host& host, const RecorderOptions& options);
  ~Recorder();

  Host& host() { return host_; }
  const SourceLayout& layout() const { return source_->layout(); }
  // Plans and creates the file from the channel's settings; throws
  // RecordingError naming it.
  void openFile();
  const LiveFile& file() const { return *file_; }

  // Starts the source and records until it ends, the duration is reached,
  // a stop is asked, or an overrun or error stops it; the file is then
  // finished. Throws only what leaves the file unfinished (a full disk):
  // the file then keeps every complete record.
  RecordingEnd run(RecordController* controller);

  // For controllers, on the main thread.
  RecorderStatus status() const;
  // The host's selection over recording seconds, within the complete
  // blocks; throws HostError naming the edges when it is not.
  void select(double startSeconds, double endSeconds);
  // The setup dialog (selector 9) for the computed channel, over the host's
  // selection, on whichever input is attached. On OK the file notes the
  // new settings at the moment the dialog closed.
  SetupDialogRun runSetupDialog();
  // Stops the recording; `failed` makes it a failure (exit status 1).
  void requestStop(const std::string& why, bool failed = false);
  // The recording seconds of the complete blocks (the edges a selection
  // may use).
  double completeSeconds() const;

  // Called with each stretch of the ring just computed (a wrap makes two).
  struct RingStretch {
    const float* raw = nullptr;       // the recorded samples, in the store's form
    const float* computed = nullptr;  // selector 15's samples
    size_t n = 0;
    double firstSecond = 0;  // recording second of the first
    double unitScale = 1;    // raw x unitScale: the source's units
    OutputScaling scaling;   // computed samples to output values
  };
  using RingListener = std::function<void(const RingStretch&)>;
  void setRingListener(RingListener listener) { ringListener_ = std::move(listener); }
  // Called with each block's computed samples as selector 8 gave them.
  using BlockListener = std::function<void(int16_t block, const std::vector<float>& computed)>;
  void setBlockListener(BlockListener listener) { blockListener_ = std::move(listener); }

  // Ctrl+C: set from a signal handler; run() stops cleanly when it sees it.
  static void Interrupt();
  static bool Interrupted();

 private:
  bool drainEvents();
  bool drainSamples();
  void takeChosen(const int32_t* levels, size_t n);
  void computeRing();
  void completeRecord(int32_t valid);
  void beginRecord(double onset);
  void annotateSetup(double at, const std::string& why, const std::string& zeroFrom, const std::string& hundredFrom);
  bool checkEnd();
  void finishFile();
  int64_t limitOf(size_t signal) const;
  double secondsOfSample(int64_t sample) const;

  std::unique_ptr<LiveSource> source_;
  Host& host_;
  RecorderOptions options_;
  LiveRecording* recording_ = nullptr;  // the store's
  std::unique_ptr<LiveFile> file_;
  std::unique_ptr<RingRows> rows_;
  RingListener ringListener_;
  BlockListener blockListener_;

  std::vector<std::vector<int32_t>> record_;  // per signal, the record being filled
  std::vector<size_t> have_;                  // levels in it
  std::vector<int64_t> taken_;                // per signal, levels taken in
  std::vector<float> stored_, values_;        // scratch
  std::deque<double> onsets_;                 // of records announced but not begun
  double onset_ = 0;                          // of the record being filled
  double firstOnset_ = 0;
  bool begun_ = false;  // the first record's onset has come
  int32_t group_ = 1;
  int16_t block_ = 1;              // the store's block of the record being filled
  int64_t ringFirstSample_ = 0;    // of the ring positions not yet computed
  double lastRingCall_ = 0;        // steady seconds
  bool open_ = true;               // the record being filled has its onset and block
  int64_t recordFirstSample_ = 0;  // of the chosen signal, in the record being filled
  bool stopAsked_ = false, sourceEnded_ = false;
  RecordingEnd end_;
};

}  // namespace vxhost
