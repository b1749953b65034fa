/*
 * Turns a file's signals and its runs of data records into the layout a recording exposes.
 * KeepSignalsAtRate() comes first, because its result gives BuildRecordBlocks() the rate, the
 * samples per record and the signal ranges. The second step joins runs that follow on in time into
 * groups and cuts each group into blocks. Both append to the caller's notices, which must not be
 * null.
 */
#include "recordings/record_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

// Lower limit, in seconds, of the gap still taken as continuous. Half a sample is about 1.95 ms at
// 256/s, but above 5000/s it would be less than this 0.1 ms.
constexpr double kGroupResolution = 1e-4;

std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

KeptSignals KeepSignalsAtRate(const std::string& path, const std::vector<RecordSignal>& all, size_t chosen,
                              std::vector<std::string>* notices) {
  if (all.empty()) throw RecordingError(path + ": holds no signal with samples");
  if (chosen >= all.size())
    throw RecordingError(path + ": has no signal " + std::to_string(chosen + 1) + "; its signals are 1 to " +
                         std::to_string(all.size()) + " (`vxhost info " + path + "` lists them)");
  const RecordSignal& c = all[chosen];
  KeptSignals kept;
  kept.samplesPerRecord = c.samplesPerRecord;
  for (size_t i = 0; i < all.size(); ++i) {
    // Compares whole samples per record rather than the rates, which are floating point. The
    // chosen signal matches itself, so the result is never empty, and BuildRecordBlocks() relies
    // on that.
    if (all[i].samplesPerRecord == c.samplesPerRecord) {
      kept.signals.push_back(all[i].info);
      kept.fileIndex.push_back(all[i].fileIndex);
      kept.fileNumber.push_back(i + 1);
    } else {
      notices->push_back("signal " + std::to_string(i + 1) + " ('" + all[i].info.title + "', " +
                         FormatNumber(all[i].info.sampleRate) +
                         "/s) is left out: a block has one tick base, and signal " + std::to_string(chosen + 1) +
                         " runs at " + FormatNumber(c.info.sampleRate) + "/s; choose it as the channel (--channel " +
                         std::to_string(i + 1) + ") to read it");
    }
  }
  return kept;
}

RecordBlocks BuildRecordBlocks(const std::vector<EdfRecordRun>& runs, double recordSeconds, const KeptSignals& kept,
                               std::vector<std::string>* notices) {
  RecordBlocks out;
  if (runs.empty()) return out;
  const double rate = kept.signals.front().sampleRate;
  const int64_t spr = kept.samplesPerRecord;
  // At most one block more per run than the samples fill: reserved at once,
  // a long recording's layout takes no room twice while it grows.
  int64_t samples = 0;
  for (const EdfRecordRun& r : runs) samples += r.records * spr;
  const size_t most = static_cast<size_t>(samples / kMaxBlockLength) + runs.size();
  out.blocks.reserve(most);
  out.firstSample.reserve(most);
  // Records follow on when the next one starts where this one ends, to
  // within half a sample.
  const double tolerance = std::max(0.5 / rate, kGroupResolution);
  const double origin = runs.front().onsetSeconds;
  bool overlapNoticed = false;
  int32_t group = 0;
  for (size_t i = 0; i < runs.size();) {
    const EdfRecordRun& first = runs[i];
    int64_t records = first.records;
    size_t next = i + 1;
    for (; next < runs.size(); ++next) {
      // The gap is measured from the end of the run just before, so small timing errors within the
      // tolerance do not add up and split a long group.
      const double end = runs[next - 1].onsetSeconds + static_cast<double>(runs[next - 1].records) * recordSeconds;
      const double gap = runs[next].onsetSeconds - end;
      if (std::fabs(gap) > tolerance) {
        if (gap < 0 && !overlapNoticed) {
          notices->push_back("data record " + std::to_string(runs[next].firstRecord + 1) +
                             " starts before the one before it ends; it begins a block group of its own");
          overlapNoticed = true;
        }
        break;
      }
      records += runs[next].records;
    }
    ++group;
    const int64_t groupSamples = records * spr;
    // A group of 100000 samples gives three blocks of 32767 and one of 1699.
    for (int64_t done = 0; done < groupSamples; done += kMaxBlockLength) {
      BlockInfo b;
      b.group = group;
      b.length = static_cast<int32_t>(std::min<int64_t>(kMaxBlockLength, groupSamples - done));
      b.startSeconds = first.onsetSeconds - origin + static_cast<double>(done) / rate;
      for (const SignalInfo& s : kept.signals) {
        // The file's limits may be inverted, so they are put in order here for the block's range.
        b.rangeLow.push_back(std::min(s.physicalMin, s.physicalMax));
        b.rangeHigh.push_back(std::max(s.physicalMin, s.physicalMax));
      }
      out.blocks.push_back(std::move(b));
      // A position among the stored samples, which breaks in time do not shift, unlike
      // startSeconds above.
      out.firstSample.push_back(first.firstRecord * spr + done);
    }
    i = next;
  }
  return out;
}

}  // namespace vxhost
