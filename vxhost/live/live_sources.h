// The kinds of live source, each opened by OpenLiveSource (live_source.h),
// and what they share: records of a whole number of samples for sources of
// values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "live/live_source.h"

namespace vxhost {

// The transducer field of a signal written from values.
constexpr const char* kNoValueTransducer = "vxhost record; digital minimum = no value";

struct RecordTiming {
  int32_t tenMicroseconds = 100000;
  int32_t samplesPerRecord = 1;
};
// Records of 1 s where the rate allows, else the nearest duration that
// holds a whole number of samples, at most a store block's. Throws
// HostError naming `what` when none does.
RecordTiming RecordTimingFor(double rate, const std::string& what);

// The local time now, as a live source's start: "YYYY-MM-DD hh:mm:ss".
std::string LocalTimeNow();

// A recording's path: replayed (speed, chosen signal; BDF for values).
std::unique_ptr<LiveSource> OpenReplaySource(const std::string& path, const SourceOptions& options);
// The simulated photometer (speed, seed).
std::unique_ptr<LiveSource> OpenSimSource(const SourceOptions& options);
// Text lines from a file descriptor that the source then owns (standard
// input, a serial port): reads the first line to learn the channels.
std::unique_ptr<LiveSource> OpenLineSource(int fd, const std::string& name, const SourceOptions& options, bool device);
// A serial port, "DEVICE[:BAUD]", in raw mode; answers its descriptor.
int OpenSerialPort(const std::string& spec, std::string* device);

}  // namespace vxhost
