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

#include "recordings/library_output.h"
#include "recordings/record_blocks.h"

namespace vxhost {

namespace {

int gBiosigOpens = 0;

struct HdrDeleter {
  void operator()(HDRTYPE* h) const {
    sclose(h);
    destructHDR(h);
  }
};

class BiosigRecording final : public RecordFileRecording {
 public:
  BiosigRecording(const std::string& path, RecordingFormat format, const OpenOptions& options)
      : RecordFileRecording(RecordingFormatName(format)), path_(path) {
    CheckGdfSize();

    HDRTYPE* raw = constructHDR(0, 0);
    if (!raw) throw RecordingError(path + ": out of memory opening the recording");
    raw->FLAG.UCAL = 0;                // physical values
    raw->FLAG.OVERFLOWDETECTION = 0;   // the digital extremes are values, not gaps
    raw->FLAG.ROW_BASED_CHANNELS = 0;
    ++gBiosigOpens;
    LibraryOutput said;
    HDRTYPE* opened = sopen(path.c_str(), "r", raw);
    for (const std::string& line : said.stop()) notices_.push_back(BiosigNotice(line));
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
    if (raw->TYPE != GDF && raw->TYPE != GDF1)
      throw RecordingError(path + ": BioSig read it as another format than " + formatName_ + "; refused");
    if (raw->SPR == 0 || raw->SampleRate <= 0 || raw->NRec < 1)
      throw RecordingError(path + ": holds no data records");

    // The file's data signals, in order.
    std::vector<RecordSignal> all;
    for (int k = 0; k < raw->NS; ++k) {
      const CHANNEL_TYPE& c = raw->CHANNEL[k];
      if (c.OnOff == 0 || c.SPR == 0) continue;
      RecordSignal fs;
      fs.fileIndex = static_cast<size_t>(k);
      fs.samplesPerRecord = c.SPR;
      fs.info.title = TrimRight(c.Label);
      fs.info.unit = c.PhysDimCode == 0 ? "" : PhysDim3(c.PhysDimCode);
      fs.info.physicalMin = c.PhysMin;
      fs.info.physicalMax = c.PhysMax;
      fs.info.sampleRate = c.SPR * raw->SampleRate / raw->SPR;
      all.push_back(fs);
    }
    // GDF is one stretch of records.
    const std::vector<EdfRecordRun> runs = {EdfRecordRun{0, static_cast<int64_t>(raw->NRec), 0}};
    layOut(all, options, runs, raw->SPR / raw->SampleRate);
    spr_ = static_cast<uint32_t>(kept_.samplesPerRecord);
    if (raw->SPR % spr_ != 0)
      throw RecordingError(path + ": BioSig's record length " + std::to_string(raw->SPR) +
                           " is not a multiple of signal " + std::to_string(options.chosenSignal + 1) + "'s " +
                           std::to_string(spr_));
    upsampling_ = raw->SPR / spr_;
    startDateTime_ = GdfStart();
  }

  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return startDateTime_; }

  void readBlock(size_t block, size_t signal, float* out) override {
    if (block >= layout_.blocks.size() || signal >= kept_.signals.size())
      throw RecordingError(path_ + ": no block " + std::to_string(block + 1) + " of signal " + std::to_string(signal + 1));
    HDRTYPE* h = hdr_.get();
    const int64_t first = layout_.firstSample[block];
    const int64_t length = layout_.blocks[block].length;
    const int64_t r0 = first / spr_;
    const int64_t r1 = (first + length + spr_ - 1) / spr_;
    for (int k = 0; k < h->NS; ++k) h->CHANNEL[k].OnOff = static_cast<size_t>(k) == kept_.fileIndex[signal] ? 1 : 0;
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

  std::string path_;
  std::unique_ptr<HDRTYPE, HdrDeleter> hdr_;   // owned; closed with the recording
  std::string startDateTime_;
  uint32_t spr_ = 0;                           // samples per record of the kept signals
  uint32_t upsampling_ = 1;                    // BioSig's record length / spr_
};

}  // namespace

std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options) {
  if (format != RecordingFormat::kGdf) throw RecordingError(path + ": only GDF recordings go through BioSig");
  return std::make_unique<BiosigRecording>(path, format, options);
}

int BiosigOpenCount() { return gBiosigOpens; }

}  // namespace vxhost
