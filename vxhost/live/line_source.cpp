// Text lines as a source: one sample per line, the channels separated by
// commas or tabs, at the rate the user gives, from standard input or a
// serial port. A line that is no sample (a field that is no number, the
// wrong number of fields) is a sample without a value in every channel;
// more than 1 % of them stops the recording, naming the line.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "live/live_sources.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

constexpr size_t kLongestLine = 64 * 1024;
constexpr int kPollMilliseconds = 50;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t end = line.find_first_of(",\t", at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return fields;
    at = end + 1;
  }
}

// Reads a descriptor in pieces and cuts it into lines; a stop is seen
// within kPollMilliseconds.
class LineReader {
 public:
  LineReader(int fd, std::string name, bool device) : fd_(fd), name_(std::move(name)), device_(device) {}
  enum class Got { kLine, kNothing, kEnd };
  // kEnd with *why set when the source has stopped sending.
  Got next(std::string* line, std::string* why) {
    for (;;) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        *line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return Got::kLine;
      }
      if (pending_.size() > kLongestLine) {
        *line = pending_;
        pending_.clear();
        return Got::kLine;
      }
      if (ended_) {
        if (pending_.empty()) {
          *why = why_;
          return Got::kEnd;
        }
        *line = pending_;  // a last line without its line break
        pending_.clear();
        return Got::kLine;
      }
      if (!fill()) return Got::kNothing;
    }
  }

 private:
  bool fill() {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
    char buf[16384];
    const ssize_t n = ready > 0 ? ::read(fd_, buf, sizeof buf) : -1;
    if (n > 0) {
      pending_.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    ended_ = true;
    why_ = n == 0 ? (device_ ? name_ + ": the device stopped sending" : "standard input was closed")
                  : (device_ ? name_ + ": the device stopped sending (" : "standard input: reading stopped (") +
                        std::string(std::strerror(errno)) + ")";
    return true;
  }

  int fd_;
  std::string name_;
  bool device_;
  std::string pending_;
  bool ended_ = false;
  std::string why_;
};

class LineSource final : public LiveSource {
 public:
  LineSource(SourceLayout layout, std::unique_ptr<LineReader> reader, int fd, std::vector<EdfDigitalScale> scales,
             std::string first, int64_t firstLineNumber)
      : LiveSource(std::move(layout), 1),
        reader_(std::move(reader)),
        fd_(fd),
        scales_(std::move(scales)),
        first_(std::move(first)),
        lineNumber_(firstLineNumber) {}
  ~LineSource() override {
    stop();
    if (fd_ > 2) ::close(fd_);
  }

 private:
  void run() override {
    if (!first_.empty() && !take(first_)) return;
    std::string line, why;
    while (!stopRequested()) {
      switch (reader_->next(&line, &why)) {
        case LineReader::Got::kLine:
          ++lineNumber_;
          if (!take(line)) return;
          break;
        case LineReader::Got::kNothing:
          break;
        case LineReader::Got::kEnd:
          end(why);
          return;
      }
    }
  }

  bool take(const std::string& line) {
    const size_t n = layout_.signals.size();
    const int64_t spr = layout_.signals[0].samplesPerRecord;
    if (sample_ % spr == 0) beginRecord(static_cast<double>(sample_) / layout_.rate(0));
    levels_.assign(n, 0);
    const std::vector<std::string> fields = Fields(line);
    bool ok = fields.size() == n;
    for (size_t k = 0; ok && k < n; ++k) {
      double v;
      ok = ParseFiniteNumber(fields[k], &v);
      int beyond;
      if (ok) levels_[k] = scales_[k].encode(v, &beyond);
    }
    if (!ok) {
      ++bad_;
      // One in the first hundred lines may be a glitch; beyond 1 % the
      // input is not what it should be.
      if (static_cast<double>(bad_) > static_cast<double>(std::max<int64_t>(sample_ + 1, 100)) / 100.0) {
        const std::string shown = line.size() > 60 ? line.substr(0, 60) + "..." : line;
        fail(layout_.name + ", line " + std::to_string(lineNumber_) + ": '" + shown + "' is not " +
             (fields.size() == n ? "a number" : std::to_string(n) + " numbers") + "; " + std::to_string(bad_) + " of " +
             std::to_string(sample_ + 1) + " lines so far were no samples, more than 1 %");
        return false;
      }
      for (size_t k = 0; k < n; ++k) levels_[k] = layout_.signals[k].digitalMin;
      SourceEvent e;
      e.kind = SourceEvent::Kind::kNoValue;
      e.sample = sample_;
      event(e);
    }
    for (size_t k = 0; k < n; ++k)
      if (!push(k, &levels_[k], 1)) return false;
    ++sample_;
    return true;
  }

  std::unique_ptr<LineReader> reader_;
  int fd_;
  std::vector<EdfDigitalScale> scales_;
  std::string first_;
  int64_t lineNumber_;
  int64_t sample_ = 0, bad_ = 0;
  std::vector<int32_t> levels_;
};

}  // namespace

std::unique_ptr<LiveSource> OpenLineSource(int fd, const std::string& name, const SourceOptions& options, bool device) {
  auto reader = std::make_unique<LineReader>(fd, name, device);
  // The first line says how many channels there are (and, when none of its
  // fields is a number, what they are called).
  std::string first, why;
  int64_t lineNumber = 0;
  for (;;) {
    const LineReader::Got got = reader->next(&first, &why);
    if (got == LineReader::Got::kEnd) throw HostError(why + " before the first line");
    if (got == LineReader::Got::kLine) break;
  }
  ++lineNumber;
  std::vector<std::string> fields = Fields(first);
  bool labels = true;
  for (const std::string& f : fields) {
    double v;
    labels &= !TrimSpaces(f).empty() && !ParseFiniteNumber(f, &v);
  }
  SourceLayout layout;
  layout.name = name;
  layout.startDateTime = LocalTimeNow();
  layout.bdf = options.bdf;
  layout.fromValues = true;
  const RecordTiming timing = RecordTimingFor(options.rate, name);
  layout.recordTenMicroseconds = timing.tenMicroseconds;
  std::vector<EdfDigitalScale> scales;
  for (size_t k = 0; k < fields.size(); ++k) {
    LiveSignal signal;
    signal.label = labels ? std::string(TrimSpaces(fields[k])) : "Input " + std::to_string(k + 1);
    signal.unit = options.unit;
    signal.transducer = kNoValueTransducer;
    signal.samplesPerRecord = timing.samplesPerRecord;
    scales.push_back(ValueScale(options.rangeLow, options.rangeHigh, options.bdf, name, &signal));
    layout.signals.push_back(signal);
  }
  layout.annotationBytes = 80;
  if (labels) first.clear();
  return std::make_unique<LineSource>(std::move(layout), std::move(reader), fd, std::move(scales), first, lineNumber);
}

}  // namespace vxhost
