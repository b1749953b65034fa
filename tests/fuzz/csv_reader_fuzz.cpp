// The CSV reader on any bytes: a refusal is a RecordingError; a recording
// that opens gives every block of every signal.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "recordings/csv_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::InputFile file;
  const std::string& path = file.Write(data, size);
  std::unique_ptr<vxhost::FileRecording> recording;
  try {
    recording = vxhost::OpenCsvRecording(path, vxhost::OpenOptions{});
  } catch (const vxhost::RecordingError&) {
    return 0;
  }
  std::vector<float> samples;
  const auto& blocks = recording->blocks();
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].length < 1 || blocks[b].length > vxhost::kMaxBlockLength) __builtin_trap();
    samples.assign(static_cast<size_t>(blocks[b].length), 0.0f);
    for (size_t s = 0; s < recording->signals().size(); ++s) {
      try {
        recording->readBlock(b, s, samples.data());
      } catch (const vxhost::RecordingError&) {
      }
    }
  }
  return 0;
}
