// The recording's main loop, how it ends, and what controllers ask of it
// (a selection, the setup dialog, a stop).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "live/recorder.h"
#include "recordings/file_recording.h"
#include "recordings/text_numbers.h"
#include "steps/host_annotations.h"

namespace vxhost {

namespace {

// Selector 15 runs at least this often while samples arrive.
constexpr double kRingSeconds = 1.0 / 25;

// Steady time, so that a change of the system's clock cannot stretch or skip the interval between
// ring computations.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

// Each pass drains, computes the ring when it is due, checks for the end and only then lets the
// controller act. A stop asked in step() is therefore seen after one more drain. The sleep is
// taken only when a pass brought nothing.
RecordingEnd Recorder::run(RecordController* controller) {
  source_->start();
  try {
    for (;;) {
      bool progress = drainEvents();
      progress |= drainSamples();
      if (Now() - lastRingCall_ >= kRingSeconds) {
        computeRing();
        // Read again after the computation: the 40 ms count from its end, so a slow one does not
        // make every pass compute.
        lastRingCall_ = Now();
      }
      if (checkEnd()) break;
      if (controller) controller->step(*this);
      if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (const RecordingError& e) {
    // A record that could not be written (a full disk): the file keeps the
    // complete ones, and its count says so.
    source_->stop();
    end_.why = RecordingEnd::Why::kFailed;
    end_.text = e.what();
    // An error from finish() is dropped, because end_ already carries the one that stopped the
    // recording.
    try {
      file_->finish();
    } catch (const RecordingError&) {
    }
    return end_;
  }
  source_->stop();
  finishFile();
  return end_;
}

// A stop or an interrupt ends without another drain; an overrun or an ended source first has its
// rings emptied. When the source merely ended, end_ is left as it stands.
bool Recorder::checkEnd() {
  if (Interrupted() && !stopAsked_) {
    stopAsked_ = true;
    end_.why = RecordingEnd::Why::kInterrupted;
    end_.text = "interrupted";
  }
  if (stopAsked_) return true;
  const bool overrun = source_->overrun();
  if (overrun || sourceEnded_) {
    // Everything handed over before the end (or the overrun) is there.
    while (drainEvents() || drainSamples()) {
    }
    if (overrun) {
      end_.why = RecordingEnd::Why::kOverrun;
      end_.text = "the recording could not keep up: " + std::to_string(source_->lostSamples()) +
                  " samples were lost when the source's buffer (" + ShortNumber(source_->bufferSeconds()) +
                  " s of arrivals) was full; the file keeps everything before them";
    }
    return true;
  }
  if (options_.duration > 0) {
    bool reached = true;
    // Signals may be at different points, so the slowest one decides.
    for (size_t k = 0; k < taken_.size(); ++k) reached &= taken_[k] >= limitOf(k);
    if (reached) {
      end_.why = RecordingEnd::Why::kDuration;
      end_.text = "--duration " + ShortNumber(options_.duration) + " s reached";
      return true;
    }
  }
  return false;
}

void Recorder::finishFile() {
  computeRing();
  const SourceLayout& l = layout();
  const size_t chosen = l.chosen;
  bool any = false;
  for (size_t h : have_) any |= h > 0;
  if (open_ && any) {
    // The last record, cut short, is filled up and marked.
    const int32_t valid = static_cast<int32_t>(have_[chosen]);
    // With 100 levels to a record at 100/s and 37 filled, the mark begins 0.37 s after the onset
    // and lasts 0.63 s. `valid` is 0 when only other signals have levels.
    const double rate = l.rate(chosen);
    for (size_t k = 0; k < record_.size(); ++k)
      std::fill(record_[k].begin() + static_cast<std::ptrdiff_t>(have_[k]), record_[k].end(), l.signals[k].digitalMin);
    file_->annotate(onset_ + valid / rate, static_cast<double>(record_[chosen].size() - have_[chosen]) / rate,
                    kPaddingText);
    completeRecord(valid);
  }
  file_->finish();
}

// The first reason stands: once a stop or an interrupt is noted, later requests change nothing.
void Recorder::requestStop(const std::string& why, bool failed) {
  if (stopAsked_) return;
  stopAsked_ = true;
  end_.why = failed ? RecordingEnd::Why::kFailed : RecordingEnd::Why::kStopped;
  end_.text = why;
}

void Recorder::select(double startSeconds, double endSeconds) {
  // Written as a negation so that NaN is refused too; equal edges pass.
  if (!(startSeconds <= endSeconds))
    throw HostError("a selection from " + ShortNumber(startSeconds) + " s to " + ShortNumber(endSeconds) +
                    " s runs backwards");
  const int16_t complete = static_cast<int16_t>(recording_->completeBlocks());
  // Looks for the first complete block that holds the time, so an edge shared by two blocks
  // belongs to the earlier one. For a block from 2 s at 100/s with startTick 200, 2.34 s gives
  // 234. The clamp keeps a time let in by the 1e-9 tolerance inside the block; a time within a
  // pause fits no block and throws.
  auto tickOf = [&](double t) -> int32_t {
    for (int16_t b = 1; b <= complete; ++b) {
      const BlockLayout l = host_.blockLayout(b);
      const double end = l.startSeconds + l.length / l.sampleRate;
      if (t >= l.startSeconds - 1e-9 && t <= end + 1e-9)
        return l.startTick +
               static_cast<int32_t>(std::clamp<double>(std::round((t - l.startSeconds) * l.sampleRate), 0, l.length));
    }
    throw HostError("the time " + ShortNumber(t) + " s lies outside what is recorded completely (0 to " +
                    ShortNumber(completeSeconds()) + " s" + (group_ > 1 ? ", with pauses" : "") +
                    "); wait for it with `at`");
  };
  const int32_t start = tickOf(startSeconds), end = tickOf(endSeconds);
  host_.setSelection(start, end);
}

SetupDialogRun Recorder::runSetupDialog() {
  const SetupDialogRun run = host_.runSetupDialog(kChannel);
  // The arrived time is read after the dialog has closed, since the source goes on while it is
  // open. A cancelled dialog leaves no annotation.
  if (run.confirmed())
    annotateSetup(firstOnset_ + status().arrivedSeconds, "set up anew", "the setup dialog", "the setup dialog");
  return run;
}

}  // namespace vxhost
