// Which source a --from names, and what every source of values shares.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "live/live_sources.h"
#include "recordings/recording.h"
#include "recordings/text_numbers.h"

namespace vxhost {

namespace {

constexpr const char* kSerialPrefix = "serial:";
constexpr int64_t kDefaultBaud = 9600;

// B0 stands for a rate that is not in the list; to termios it means hanging up the line, so the
// caller must refuse it before setting the port.
speed_t BaudConstant(int64_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 500000:
      return B500000;
    case 921600:
      return B921600;
    case 1000000:
      return B1000000;
    case 2000000:
      return B2000000;
    default:
      return B0;
  }
}

}  // namespace

// `signal` counts from 0, the message from 1. A number out of range throws and leaves the choice
// as it was.
void LiveSource::choose(size_t signal) {
  if (signal >= layout_.signals.size())
    throw HostError(layout_.name + ": has " + std::to_string(layout_.signals.size()) + " signal" +
                    (layout_.signals.size() == 1 ? "" : "s") + "; there is no signal " + std::to_string(signal + 1));
  layout_.chosen = signal;
}

std::string LocalTimeNow() {
  const time_t t = std::time(nullptr);
  struct tm local = {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Takes the first duration in the list that holds a whole number of samples, so the order is the
// preference: 1 s, then down to 0.1 s, then up to 10 s, and only then the short ones. A rate of
// 100/s gives 1 s with 100 samples; 2.5/s fails from 1 s to 0.1 s and gives 2 s with 5.
RecordTiming RecordTimingFor(double rate, const std::string& what) {
  static const int32_t kDurations[] = {100000, 50000, 25000, 20000, 10000, 200000, 400000, 500000, 1000000,
                                       5000,   4000,  2500,  2000,  1000,  500,    400,    200,    100,
                                       50,     40,    25,    20,    10,    5,      4,      2,      1};
  if (!(rate > 0) || !std::isfinite(rate))
    throw HostError(what + ": a rate of " + GeneralNumber(rate) + "/s is no rate");
  for (int32_t d : kDurations) {
    const double exact = rate * d * 1e-5;
    const double whole = std::round(exact);
    // The tolerance grows with the count, as the rounding error of the product does. Counts of 0
    // or above a block's limit are passed over.
    if (whole < 1 || whole > kMaxBlockLength || std::fabs(exact - whole) > 1e-9 * whole) continue;
    return RecordTiming{d, static_cast<int32_t>(whole)};
  }
  throw HostError(what + ": no data record from 10 us to 10 s holds a whole number of samples at " +
                  GeneralNumber(rate) + "/s (and at most " + std::to_string(kMaxBlockLength) + ")");
}

// The part after the last colon is the rate if it is a number: "/dev/ttyUSB0:19200" opens
// /dev/ttyUSB0 at 19200. Otherwise the whole text is the path, at 9600. The caller owns the
// descriptor returned.
int OpenSerialPort(const std::string& spec, std::string* device) {
  std::string path = spec;
  int64_t baud = kDefaultBaud;
  const size_t colon = spec.rfind(':');
  if (colon != std::string::npos && ParseInteger(spec.substr(colon + 1), &baud)) path = spec.substr(0, colon);
  *device = path;
  const speed_t speed = BaudConstant(baud);
  if (speed == B0)
    throw HostError("serial:" + spec + ": " + std::to_string(baud) + " is not a baud rate a serial port takes");
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // open() from waiting for a carrier. The descriptor stays non-blocking for its reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw HostError(path + ": cannot open the serial port (" + std::strerror(errno) + ")");
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    throw HostError(path + ": is not a serial port (" + std::strerror(errno) + ")");
  }
  // Raw: bytes as they come, no echo, no line editing, no translation.
  ::cfmakeraw(&t);
  // CLOCAL ignores the modem's control lines, which many instruments leave unconnected; CREAD
  // turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    // Kept before close(), which may change errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw HostError(path + ": cannot set the serial port to raw mode at " + std::to_string(baud) + " baud (" + why +
                    ")");
  }
  return fd;
}

// Tells the live names from file paths: whatever is not matched here is opened by OpenLiveSource
// as a recording to replay.
bool NamesLiveSource(const std::string& from) {
  return from == "sim" || from == "-" || from.rfind(kSerialPrefix, 0) == 0;
}

std::unique_ptr<LiveSource> OpenLiveSource(const std::string& spec, const SourceOptions& options) {
  if (spec == "sim") return OpenSimSource(options);
  if (spec == "-") return OpenLineSource(0, "standard input", options, false);
  if (spec.rfind(kSerialPrefix, 0) == 0) {
    std::string device;
    const int fd = OpenSerialPort(spec.substr(std::strlen(kSerialPrefix)), &device);
    // The descriptor is a bare number, so if no source comes of it the port is closed here before
    // the error goes on.
    try {
      return OpenLineSource(fd, device, options, true);
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  return OpenReplaySource(spec, options);
}

}  // namespace vxhost
