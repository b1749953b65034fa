// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/biosig_recording.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/program_root.h"
#include "recordings/biosig_process.h"
#include "recordings/gdf_header_check.h"
#include "recordings/library_output.h"
#include "recordings/record_blocks.h"

namespace vxhost {

namespace {

// Counted in the constructor once the header check has passed and before the reader starts, so a
// file whose reader then fails is counted too.
int gBiosigOpens = 0;
// Guards gLimits. The struct is replaced and copied whole under this lock, so the time and the
// memory a caller gets come from the same SetBiosigLimits call.
std::mutex gLimitsLock;
BiosigLimits gLimits;

// The most the contents of one file may take on the wire: its signals'
// headers and its events.
constexpr uint32_t kMostContentsBytes = 512u << 20;

// One GDF file behind the FileRecording interface. The constructor takes in everything but the
// samples: it has the header checked, starts the reader, decodes its contents answer and lays out
// the blocks. After that readBlock only turns a block and a signal into a request to the reader,
// which stays up as long as the recording does.
class BiosigRecording final : public RecordFileRecording {
 public:
  BiosigRecording(const std::string& path, RecordingFormat format, const OpenOptions& options)
      : RecordFileRecording(RecordingFormatName(format)), path_(path) {
    // Must stay ahead of the count and of the reader's start: a file refused here never reaches
    // BioSig.
    CheckGdfFile(path);
    ++gBiosigOpens;
    reader_ = std::make_unique<BiosigProcess>(path, CurrentBiosigLimits());
    GdfContents c;
    // This answer comes without a request and is first in the pipe, so it has to be read before
    // readBlock asks for samples.
    const std::string bytes = reader_->answer(WireKind::kContents, kMostContentsBytes);
    try {
      c = DecodeContents(bytes);
    } catch (const std::runtime_error& e) {
      // DecodeContents knows no file; its messages are phrases such as "its answer ends early",
      // which get the path put in front here.
      throw RecordingError("BioSig failed on " + path + ": " + e.what());
    }
    for (const std::string& line : reader_->printed()) notices_.push_back(BiosigNotice(line));
    for (const std::string& n : c.notices) notices_.push_back(n);
    // Zero record samples must end here, since the count is a divisor below.
    if (c.recordSamples == 0 || !(c.sampleRate > 0) || c.records < 1)
      throw RecordingError(path + ": holds no data records");

    // The file's data signals, in order.
    std::vector<RecordSignal> all;
    for (const GdfSignal& s : c.signals) {
      // The zero test comes first because the remainder by zero is undefined. With 256 samples for
      // the fastest signal, one of 64 passes and one of 100 is refused, as 56 are left over.
      if (s.samplesPerRecord == 0 || c.recordSamples % s.samplesPerRecord != 0)
        throw RecordingError("BioSig failed on " + path + ": signal '" + s.label + "' has " +
                             std::to_string(s.samplesPerRecord) + " samples per record, which do not divide the " +
                             std::to_string(c.recordSamples) + " of the fastest");
      RecordSignal fs;
      fs.fileIndex = s.fileIndex;
      fs.samplesPerRecord = s.samplesPerRecord;
      fs.info.title = s.label;
      fs.info.unit = s.unit;
      fs.info.physicalMin = s.physicalMin;
      fs.info.physicalMax = s.physicalMax;
      // The signal's share of the fastest rate: 64 of 256 samples at 512 Hz give 128 Hz.
      fs.info.sampleRate = s.samplesPerRecord * c.sampleRate / c.recordSamples;
      all.push_back(fs);
    }
    // GDF is one stretch of records.
    const std::vector<EdfRecordRun> runs = {EdfRecordRun{0, c.records, 0}};
    // The last argument is a record's length in seconds: 256 samples at 512 Hz last 0.5 s.
    layOut(all, options, runs, c.recordSamples / c.sampleRate);
    spr_ = static_cast<uint32_t>(kept_.samplesPerRecord);
    startDateTime_ = GdfStart(c.startTime);
    for (const GdfEvent& e : c.events) events_.push_back(FileAnnotation{e.onsetSeconds, e.durationSeconds, e.text});
  }

  const std::string& path() const override { return path_; }
  std::string startDateTime() const override { return startDateTime_; }
  std::vector<FileAnnotation> annotations() const override { return events_; }

  // The signal counts among the kept ones, not among the file's. Request and answer are two calls
  // on one pair of pipes, so calls for the same recording must not overlap.
  void readBlock(size_t block, size_t signal, float* out) override {
    if (block >= layout_.blocks.size() || signal >= kept_.signals.size())
      throw RecordingError(path_ + ": no block " + std::to_string(block + 1) + " of signal " +
                           std::to_string(signal + 1));
    SampleRequest q;
    // Translates the kept signal's index into BioSig's own channel number.
    q.fileIndex = static_cast<uint32_t>(kept_.fileIndex[signal]);
    q.samplesPerRecord = spr_;
    q.first = layout_.firstSample[block];
    q.length = layout_.blocks[block].length;
    reader_->ask(q);
    const size_t bytes = static_cast<size_t>(q.length) * sizeof(float);
    const std::string answer = reader_->answer(WireKind::kSamples, static_cast<uint32_t>(bytes));
    // The size passed to answer() is only an upper bound; this test catches an answer with too few
    // samples before the copy reads past its end.
    if (answer.size() != bytes) throw RecordingError("BioSig failed on " + path_ + ": a block came back short");
    std::memcpy(out, answer.data(), bytes);
  }

 private:
  // T0 counts days since year 0 in 32.32 fixed point; BioSig's own
  // conversion truncates it to the second before, so round it here.
  static std::string GdfStart(uint64_t t0) {
    if (t0 == 0) return "";
    // Dividing by 2^32 loses nothing for present dates: a day count below 2^20 and its 32 fraction
    // bits fit a double's 53.
    const double days = std::ldexp(static_cast<double>(t0), -32);
    // Day 719529 of this count is 1970-01-01. A value of 719530.5 days becomes 129600 seconds,
    // which is 1970-01-02 12:00:00.
    const double seconds = (days - 719529.0) * 86400.0;
    if (!(std::fabs(seconds) < 1e15)) return "";
    const time_t unixSeconds = static_cast<time_t>(std::llround(seconds));
    struct tm t = {};
    // UTC fields, so the text does not depend on the time zone of the machine.
    if (!gmtime_r(&unixSeconds, &t)) return "";
    char buf[32];
    if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t) == 0) return "";
    return buf;
  }

  std::string path_;
  std::unique_ptr<BiosigProcess> reader_;  // the reader, ended with the recording
  std::string startDateTime_;
  uint32_t spr_ = 0;  // samples per record of the kept signals
  std::vector<FileAnnotation> events_;
};

}  // namespace

void SetBiosigLimits(const BiosigLimits& limits) {
  std::lock_guard<std::mutex> hold(gLimitsLock);
  gLimits = limits;
}

BiosigLimits CurrentBiosigLimits() {
  std::lock_guard<std::mutex> hold(gLimitsLock);
  return gLimits;
}

std::string BiosigReaderProgram() { return ProgramRoot() + "/lib/vxhost_biosig_reader"; }

std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options) {
  if (format != RecordingFormat::kGdf) throw RecordingError(path + ": only GDF recordings go through BioSig");
  return std::make_unique<BiosigRecording>(path, format, options);
}

int BiosigOpenCount() { return gBiosigOpens; }

}  // namespace vxhost
