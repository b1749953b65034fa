// What the host and its BioSig reader (a program of its own, lib/
// vxhost_biosig_reader, in which BioSig runs) say to each other over two
// pipes. The reader answers the file's contents once, then one block of
// samples per request. Everything the reader sends is checked as any
// outside input is: BioSig may have been led astray by the file.
//
// A frame is its kind (uint32), its length (uint32) and that many bytes,
// in this machine's byte order; both ends are the same build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordings/write_all.h"

namespace vxhost {

enum class WireKind : uint32_t { kContents = 1, kSamples = 2, kError = 3 };

// The error answer of a reader that could not get memory: under its limit,
// which the host then names with the flag that raises it.
constexpr char kWireOutOfMemory[] = "out of memory";

// One data signal of the file as BioSig reads it.
struct GdfSignal {
  uint32_t fileIndex = 0;  // BioSig's channel number, 0-based
  std::string label, unit;
  double physicalMin = 0, physicalMax = 0;
  uint32_t samplesPerRecord = 0;
};

// One event of the file's event table: an annotation in the recording's
// time (seconds after its first sample).
struct GdfEvent {
  double onsetSeconds = 0;
  double durationSeconds = -1;  // <= 0 when the event has none
  std::string text;
};

struct GdfContents {
  bool version1 = false;       // GDF 1.x (else 2.x)
  uint32_t recordSamples = 0;  // samples of the fastest signal per record (BioSig's SPR)
  double sampleRate = 0;       // of the fastest signal
  int64_t records = 0;
  uint64_t startTime = 0;  // GDF's 32.32 days since year 0; 0 when unknown
  std::vector<GdfSignal> signals;
  std::vector<GdfEvent> events;
  std::vector<std::string> notices;  // what the reader left out or could not read
};

// The host's request: `length` samples of one signal from its sample `first`.
struct SampleRequest {
  uint32_t fileIndex = 0;
  uint32_t samplesPerRecord = 0;
  int64_t first = 0;
  int32_t length = 0;
};

std::string EncodeContents(const GdfContents& contents);
// Throws std::runtime_error("...") when the bytes are no contents.
GdfContents DecodeContents(const std::string& bytes);

// Writes all of a frame (false when the pipe is gone).
bool WriteFrame(int fd, WireKind kind, const std::string& payload);

}  // namespace vxhost
