// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/biosig_recording.h"

// BioSig's headers declare EDFlib's names as macros of their own; this file
// must never see edflib.h.
#include <biosig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "recordings/edf_header.h"

namespace vxhost {

namespace {

int gBiosigOpens = 0;

// BioSig keeps event times as gdf_time: days in 32.32 fixed point, about
// 20 microseconds apart. Group starts are rounded to 0.1 ms, finer than any
// onset a file is likely to carry and coarser than that grid.
constexpr double kOnsetResolution = 1e-4;
constexpr uint16_t kSegmentStartEvent = 0x7ffe;

std::string FormatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct HdrDeleter {
  void operator()(HDRTYPE* h) const {
    sclose(h);
    destructHDR(h);
  }
};

struct BlockSpan {
  int64_t firstSample;   // of the block, counted from the file's first record, at the kept rate
};

class BiosigRecording final : public FileRecording {
 public:
  BiosigRecording(const std::string& path, RecordingFormat format, const OpenOptions& options)
      : path_(path), formatName_(RecordingFormatName(format)) {
    EdfHeader edf;
    const bool ownHeader = IsEdfOrBdf(format);
    if (ownHeader) {
      edf = ReadEdfHeader(path, IsBdf(format));
      notices_ = edf.notices;
    } else {
      CheckGdfSize();
    }

    HDRTYPE* raw = constructHDR(0, 0);
    if (!raw) throw RecordingError(path + ": out of memory opening the recording");
    raw->FLAG.UCAL = 0;                // physical values
    raw->FLAG.OVERFLOWDETECTION = 0;   // the digital extremes are values, not gaps
    raw->FLAG.ROW_BASED_CHANNELS = 0;
    ++gBiosigOpens;
    HDRTYPE* opened = sopen(path.c_str(), "r", raw);
    if (!opened) {
      destructHDR(raw);
      throw RecordingError(path + ": cannot be read as " + formatName_);
    }
    raw = opened;
    hdr_.reset(raw);
    if (raw->AS.B4C_ERRNUM != B4C_NO_ERROR) {
      std::string why = raw->AS.B4C_ERRMSG ? raw->AS.B4C_ERRMSG : "unknown error";
      throw RecordingError(path + ": cannot be read as " + formatName_ + ": " + why);
    }
    const FileFormat expected = format == RecordingFormat::kGdf ? GDF : IsBdf(format) ? BDF : EDF;
    if (raw->TYPE != expected && !(expected == GDF && raw->TYPE == GDF1))
      throw RecordingError(path + ": BioSig read it as another format than " + formatName_ + "; refused");
    if (raw->SPR == 0 || raw->SampleRate <= 0 || raw->NRec < 1)
      throw RecordingError(path + ": holds no data records");

    if (ownHeader && raw->NS != edf.signals.size())
      throw RecordingError(path + ": BioSig finds " + std::to_string(raw->NS) + " signals, the header lists " +
                           std::to_string(edf.signals.size()) + "; the header is inconsistent");

    recordsUsable_ = ownHeader ? std::min<int64_t>(edf.records, raw->NRec) : raw->NRec;
    recordSeconds_ = raw->SPR / raw->SampleRate;

    // The file's data signals, in order.
    struct FileSignal { int channel; SignalInfo info; uint32_t spr; };
    std::vector<FileSignal> all;
    for (int k = 0; k < raw->NS; ++k) {
      const CHANNEL_TYPE& c = raw->CHANNEL[k];
      bool annotations = ownHeader ? edf.signals[k].annotations : c.OnOff == 0;
      if (annotations || c.SPR == 0) continue;
      FileSignal fs;
      fs.channel = k;
      fs.spr = c.SPR;
      if (ownHeader) {
        const EdfSignalHeader& e = edf.signals[k];
        fs.info.title = e.label;
        fs.info.unit = e.unit;
        fs.info.physicalMin = e.physicalMin;
        fs.info.physicalMax = e.physicalMax;
        fs.info.sampleRate = e.samplesPerRecord / edf.recordSeconds;
      } else {
        fs.info.title = TrimRight(c.Label);
        fs.info.unit = c.PhysDimCode == 0 ? "" : PhysDim3(c.PhysDimCode);
        fs.info.physicalMin = c.PhysMin;
        fs.info.physicalMax = c.PhysMax;
        fs.info.sampleRate = c.SPR * raw->SampleRate / raw->SPR;
      }
      all.push_back(fs);
    }
    if (all.empty()) throw RecordingError(path + ": holds no signal with samples");
    fileSignalCount_ = all.size();
    if (options.chosenSignal >= all.size())
      throw RecordingError(path + ": has no signal " + std::to_string(options.chosenSignal + 1) + "; its signals are 1 to " +
                           std::to_string(all.size()) + " (`vxhost info " + path + "` lists them)");

    const FileSignal& chosen = all[options.chosenSignal];
    spr_ = chosen.spr;
    if (raw->SPR % spr_ != 0)
      throw RecordingError(path + ": BioSig's record length " + std::to_string(raw->SPR) +
                           " is not a multiple of signal " + std::to_string(options.chosenSignal + 1) + "'s " +
                           std::to_string(spr_));
    upsampling_ = raw->SPR / spr_;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].spr == spr_) {
        channels_.push_back(all[i].channel);
        fileNumbers_.push_back(i + 1);
        signals_.push_back(all[i].info);
      } else {
        notices_.push_back("signal " + std::to_string(i + 1) + " ('" + all[i].info.title + "', " +
                           FormatNumber(all[i].info.sampleRate) + "/s) is left out: a block has one tick base, and signal " +
                           std::to_string(options.chosenSignal + 1) + " runs at " + FormatNumber(chosen.info.sampleRate) +
                           "/s; choose it as the channel (--channel " + std::to_string(i + 1) + ") to read it");
      }
    }
    startDateTime_ = ownHeader ? edf.startDateTime : GdfStart();

    BuildBlocks(IsDiscontinuous(format));
  }

  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return startDateTime_; }
  const std::vector<SignalInfo>& signals() const override { return signals_; }
  const std::vector<BlockInfo>& blocks() const override { return blocks_; }
  const std::vector<std::string>& notices() const override { return notices_; }
  const std::string& formatName() const override { return formatName_; }
  size_t fileSignalCount() const override { return fileSignalCount_; }
  size_t fileSignalNumber(size_t kept) const override { return fileNumbers_.at(kept); }

  void readBlock(size_t block, size_t signal, float* out) override {
    if (block >= blocks_.size() || signal >= signals_.size())
      throw RecordingError(path_ + ": no block " + std::to_string(block + 1) + " of signal " + std::to_string(signal + 1));
    HDRTYPE* h = hdr_.get();
    const int64_t first = spans_[block].firstSample;
    const int64_t length = blocks_[block].length;
    const int64_t r0 = first / spr_;
    const int64_t r1 = (first + length + spr_ - 1) / spr_;
    for (int k = 0; k < h->NS; ++k) h->CHANNEL[k].OnOff = k == channels_[signal] ? 1 : 0;
    // BioSig keeps the samples it reads in a buffer of its own (which it
    // reallocates and finally frees), one column per signal turned on.
    // This BioSig's raw reader loads the records asked for but leaves the
    // buffer's first record at 0, so sread then copies from the wrong place
    // for any start but 0 (and past the buffer's end). Marking the buffer
    // empty and starting at the record asked for makes the two agree.
    h->AS.first = static_cast<size_t>(r0);
    h->AS.length = 0;
    size_t got = sread(nullptr, static_cast<size_t>(r0), static_cast<size_t>(r1 - r0), h);
    if (got != static_cast<size_t>(r1 - r0) || h->AS.B4C_ERRNUM != B4C_NO_ERROR || !h->data.block ||
        h->data.size[0] < static_cast<size_t>(r1 - r0) * h->SPR || h->data.size[1] < 1) {
      std::string why = h->AS.B4C_ERRMSG ? h->AS.B4C_ERRMSG : "the file ends early";
      h->AS.B4C_ERRNUM = B4C_NO_ERROR;
      throw RecordingError(path_ + ": cannot read data records " + std::to_string(r0 + 1) + " to " +
                           std::to_string(r1) + ": " + why);
    }
    // BioSig repeats each sample of a slower signal up to the fastest rate.
    const double* column = h->data.block;
    const int64_t skip = first - r0 * spr_;
    for (int64_t i = 0; i < length; ++i)
      out[i] = static_cast<float>(column[static_cast<size_t>((skip + i) * upsampling_)]);
  }

 private:
  static std::string TrimRight(const char* s) {
    std::string t(s);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return t;
  }

  void CheckGdfSize() {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) throw RecordingError(path_ + ": cannot open the recording");
    fseeko(f, 0, SEEK_END);
    off_t size = ftello(f);
    std::fclose(f);
    if (size < 256)
      throw RecordingError(path_ + ": the GDF header is truncated: the file has " + std::to_string(size) +
                           " bytes, the fixed part of the header alone needs 256");
  }

  // T0 counts days since year 0 in 32.32 fixed point; BioSig's own
  // conversion truncates it to the second before, so round it here.
  std::string GdfStart() const {
    if (hdr_->T0 == 0) return "";
    const double days = std::ldexp(static_cast<double>(hdr_->T0), -32);
    const time_t unixSeconds = static_cast<time_t>(std::llround((days - 719529.0) * 86400.0));
    struct tm t = {};
    if (!gmtime_r(&unixSeconds, &t)) return "";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t) == 0) return "";
    return buf;
  }

  // Onset of every record in seconds from the first one. BioSig reports
  // each record of a discontinuous file as a segment start with its time.
  std::vector<double> RecordOnsets(bool discontinuous) const {
    std::vector<double> onset(static_cast<size_t>(recordsUsable_));
    for (size_t r = 0; r < onset.size(); ++r) onset[r] = r * recordSeconds_;
    const HDRTYPE* h = hdr_.get();
    if (!discontinuous || !h->EVENT.TimeStamp || h->EVENT.N == 0) return onset;
    std::vector<bool> known(onset.size(), false);
    const double eventsPerRecord = h->EVENT.SampleRate * recordSeconds_;
    for (uint32_t e = 0; e < h->EVENT.N; ++e) {
      if (h->EVENT.TYP[e] != kSegmentStartEvent) continue;
      double rec = h->EVENT.POS[e] / eventsPerRecord;
      int64_t r = std::llround(rec);
      if (r < 0 || r >= recordsUsable_ || std::fabs(rec - r) > 1e-6) continue;
      double days = static_cast<double>(static_cast<int64_t>(h->EVENT.TimeStamp[e] - h->T0)) / 4294967296.0;
      onset[r] = days * 86400.0;
      known[r] = true;
    }
    // A record without its own time follows on from the one before.
    for (size_t r = 1; r < onset.size(); ++r)
      if (!known[r]) onset[r] = onset[r - 1] + recordSeconds_;
    const double origin = onset[0];
    for (double& t : onset) t = std::round((t - origin) / kOnsetResolution) * kOnsetResolution;
    return onset;
  }

  void BuildBlocks(bool discontinuous) {
    std::vector<double> onset = RecordOnsets(discontinuous);
    const double rate = signals_[0].sampleRate;
    // Records follow on when the next one starts where this one ends, to
    // within half a sample.
    const double tolerance = std::max(0.5 / rate, kOnsetResolution);
    int32_t group = 0;
    int64_t r = 0;
    const int64_t records = recordsUsable_;
    bool overlapNoticed = false;
    while (r < records) {
      int64_t end = r + 1;
      while (end < records && std::fabs(onset[end] - (onset[end - 1] + recordSeconds_)) <= tolerance) ++end;
      if (end < records && onset[end] < onset[end - 1] + recordSeconds_ - tolerance && !overlapNoticed) {
        notices_.push_back("data record " + std::to_string(end + 1) +
                           " starts before the one before it ends; it begins a block group of its own");
        overlapNoticed = true;
      }
      ++group;
      const int64_t groupSamples = (end - r) * spr_;
      for (int64_t done = 0; done < groupSamples; done += kMaxBlockLength) {
        BlockInfo b;
        b.group = group;
        b.length = static_cast<int32_t>(std::min<int64_t>(kMaxBlockLength, groupSamples - done));
        b.startSeconds = onset[r] + done / rate;
        for (const SignalInfo& s : signals_) {
          b.rangeLow.push_back(std::min(s.physicalMin, s.physicalMax));
          b.rangeHigh.push_back(std::max(s.physicalMin, s.physicalMax));
        }
        blocks_.push_back(std::move(b));
        spans_.push_back(BlockSpan{r * spr_ + done});
      }
      r = end;
    }
  }

  std::string path_;
  std::string formatName_;
  std::unique_ptr<HDRTYPE, HdrDeleter> hdr_;   // owned; closed with the recording
  std::string startDateTime_;
  std::vector<SignalInfo> signals_;
  std::vector<int> channels_;                  // BioSig channel index of each kept signal
  std::vector<size_t> fileNumbers_;
  size_t fileSignalCount_ = 0;
  std::vector<BlockInfo> blocks_;
  std::vector<BlockSpan> spans_;
  std::vector<std::string> notices_;
  int64_t recordsUsable_ = 0;
  double recordSeconds_ = 0;
  uint32_t spr_ = 0;                           // samples per record of the kept signals
  uint32_t upsampling_ = 1;                    // BioSig's record length / spr_
};

}  // namespace

std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options) {
  if (format == RecordingFormat::kCsv)
    throw RecordingError(path + ": a CSV recording does not go through BioSig");
  return std::make_unique<BiosigRecording>(path, format, options);
}

int BiosigOpenCount() { return gBiosigOpens; }

}  // namespace vxhost
