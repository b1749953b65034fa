/*
 * Turns a file's contents into the bytes the reader process sends and back again, and writes the
 * frames that carry them. The bytes have no field tags: values follow each other in a fixed order
 * and at their own width, with a 32-bit count before each text and list. EncodeContents and
 * DecodeContents must therefore change together, field by field. Encoding only shortens long
 * texts, while decoding checks counts, lengths and floating-point values as it goes and throws
 * std::runtime_error at the first that does not hold.
 */
#include "recordings/biosig_wire.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vxhost {

namespace {

// No GDF holds more: the channel count is a 16-bit field, the event count
// a 24-bit one.
constexpr uint32_t kMaxSignals = 65535;
constexpr uint32_t kMaxEvents = (1u << 24) - 1;
// In bytes. Writer cuts texts to this length and Reader refuses longer ones, so both need the same
// value.
constexpr uint32_t kMaxText = 4096;

class Writer {
 public:
  // The argument's type sets the width on the wire, so changing a field's type in GdfContents
  // changes the format.
  template <typename T>
  void put(T v) {
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void text(const std::string& s) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(s.size(), kMaxText));
    put(n);
    bytes_.append(s, 0, n);
  }
  std::string bytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads from the front of bytes it does not own; the string must outlive it. The position never
// passes the end, so the subtractions that give the remaining bytes cannot wrap.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  template <typename T>
  T get() {
    T v;
    if (bytes_.size() - at_ < sizeof v) throw std::runtime_error("its answer ends early");
    // Copied rather than cast, because a value after a text may lie at any alignment.
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  double number() {
    const double v = get<double>();
    if (!std::isfinite(v)) throw std::runtime_error("its answer holds a number that is not finite");
    return v;
  }
  // The limit is applied before the caller sizes a list by the number, so a wild count cannot ask
  // for gigabytes.
  uint32_t count(uint32_t most, const char* what) {
    const uint32_t n = get<uint32_t>();
    if (n > most) throw std::runtime_error(std::string("its answer claims too many ") + what);
    return n;
  }
  std::string text() {
    const uint32_t n = count(kMaxText, "characters");
    if (bytes_.size() - at_ < n) throw std::runtime_error("its answer ends inside a text");
    std::string s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::string EncodeContents(const GdfContents& c) {
  Writer w;
  w.put<uint8_t>(c.version1 ? 1 : 2);
  w.put(c.recordSamples);
  w.put(c.sampleRate);
  w.put(c.records);
  w.put(c.startTime);
  w.put(static_cast<uint32_t>(c.signals.size()));
  for (const GdfSignal& s : c.signals) {
    w.put(s.fileIndex);
    w.text(s.label);
    w.text(s.unit);
    w.put(s.physicalMin);
    w.put(s.physicalMax);
    w.put(s.samplesPerRecord);
  }
  w.put(static_cast<uint32_t>(c.events.size()));
  for (const GdfEvent& e : c.events) {
    w.put(e.onsetSeconds);
    w.put(e.durationSeconds);
    w.text(e.text);
  }
  w.put(static_cast<uint32_t>(c.notices.size()));
  for (const std::string& n : c.notices) w.text(n);
  return std::move(w).bytes();
}

GdfContents DecodeContents(const std::string& bytes) {
  Reader r(bytes);
  GdfContents c;
  c.version1 = r.get<uint8_t>() == 1;
  c.recordSamples = r.get<uint32_t>();
  c.sampleRate = r.number();
  c.records = r.get<int64_t>();
  c.startTime = r.get<uint64_t>();
  c.signals.resize(r.count(kMaxSignals, "signals"));
  for (GdfSignal& s : c.signals) {
    s.fileIndex = r.get<uint32_t>();
    s.label = r.text();
    s.unit = r.text();
    s.physicalMin = r.number();
    s.physicalMax = r.number();
    s.samplesPerRecord = r.get<uint32_t>();
  }
  const uint32_t events = r.count(kMaxEvents, "events");
  // Events are added one by one instead of sized ahead: a count of 16 million with few bytes
  // behind it throws at the first missing event, before memory is spent on the rest.
  for (uint32_t k = 0; k < events; ++k) {
    GdfEvent e;
    e.onsetSeconds = r.number();
    e.durationSeconds = r.number();
    e.text = r.text();
    c.events.push_back(std::move(e));
  }
  c.notices.resize(r.count(1000, "notices"));
  for (std::string& n : c.notices) n = r.text();
  // Left-over bytes mean that the two sides disagree about the layout, even if every field could
  // be read.
  if (!r.done()) throw std::runtime_error("its answer has bytes after its end");
  return c;
}

bool WriteFrame(int fd, WireKind kind, const std::string& payload) {
  const uint32_t head[2] = {static_cast<uint32_t>(kind), static_cast<uint32_t>(payload.size())};
  return WriteAll(fd, head, sizeof head) && WriteAll(fd, payload.data(), payload.size());
}

}  // namespace vxhost
