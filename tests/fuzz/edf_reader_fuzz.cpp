// The EDF-family reader on any bytes, as `vxhost compute` opens a recording:
// a refusal is a RecordingError; a recording that opens gives every block of
// every signal, and the reader itself every annotation and every sample of
// every data signal in one call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "recordings/edf_reader.h"
#include "recordings/edf_recording.h"
#include "recordings/file_recording.h"

namespace {

bool LooksLikeEdfFamily(const uint8_t* data, size_t size) {
  return size >= 8 && (std::memcmp(data, "0       ", 8) == 0 || std::memcmp(data,
                                                                            "\xFF"
                                                                            "BIOSEMI",
                                                                            8) == 0);
}

void ReadRecording(const std::string& bytes) {
  std::unique_ptr<vxhost::FileRecording> recording;
  try {
    recording = vxhost::OpenEdfRecording(vxhost::MemorySource("fuzz.edf", bytes), vxhost::OpenOptions{});
  } catch (const vxhost::RecordingError&) {
    return;
  }
  std::vector<float> samples;
  const auto& blocks = recording->blocks();
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].length < 1 || blocks[b].length > vxhost::kMaxBlockLength) __builtin_trap();
    samples.assign(static_cast<size_t>(blocks[b].length), 0.0f);
    for (size_t s = 0; s < recording->signals().size(); ++s) recording->readBlock(b, s, samples.data());
  }
}

void ReadEverySample(const std::string& bytes) {
  std::unique_ptr<vxhost::EdfReader> reader;
  try {
    reader = std::make_unique<vxhost::EdfReader>(vxhost::MemorySource("fuzz.edf", bytes), bytes[0] != '0');
  } catch (const vxhost::RecordingError&) {
    return;
  }
  std::vector<vxhost::EdfSampleRange> ranges;
  std::vector<std::vector<int32_t>> values;
  const auto& signals = reader->header().signals;
  for (size_t s = 0; s < signals.size(); ++s) {
    if (signals[s].annotations) continue;
    const int64_t count = signals[s].samplesPerRecord * reader->header().records;
    if (count > (1 << 22)) return;  // the bytes bound it; this bounds the fuzzer's memory
    ranges.push_back(vxhost::EdfSampleRange{s, 0, count});
    values.emplace_back(static_cast<size_t>(count));
  }
  std::vector<int32_t*> out;
  for (auto& v : values) out.push_back(v.data());
  reader->readDigital(ranges, out.data());
  for (int64_t r = 0; r < reader->header().records; ++r) (void)reader->recordOnset(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!LooksLikeEdfFamily(data, size)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadRecording(bytes);
  ReadEverySample(bytes);
  return 0;
}
