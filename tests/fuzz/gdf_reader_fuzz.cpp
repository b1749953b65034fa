// GDF on any bytes, as `vxhost compute` opens a recording: the header check
// of our own, then BioSig in its reader process. Whatever BioSig does with
// the file (crash, hang, take memory without end), the host gets a
// RecordingError or a recording whose every block of every signal reads,
// with finite annotations. The input always begins as GDF does, so that it
// goes this way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "recordings/biosig_recording.h"
#include "recordings/file_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::InputFile file;
  static const bool limited = [] {
    // Each input ends soon, and the reader stays small.
    vxhost::SetBiosigLimits(vxhost::BiosigLimits{5, uint64_t{256} << 20});
    return true;
  }();
  (void)limited;
  std::string bytes = "GDF 2.51";
  if (size >= 8 && std::memcmp(data, "GDF ", 4) == 0) bytes.clear();
  bytes.append(reinterpret_cast<const char*>(data), size);
  const std::string& path = file.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::unique_ptr<vxhost::FileRecording> recording;
  try {
    recording = vxhost::OpenRecording(path);
  } catch (const vxhost::RecordingError&) {
    return 0;
  }
  for (const vxhost::FileAnnotation& a : recording->annotations())
    if (!std::isfinite(a.onsetSeconds) || !std::isfinite(a.durationSeconds)) __builtin_trap();
  std::vector<float> samples;
  const auto& blocks = recording->blocks();
  for (size_t b = 0; b < blocks.size() && b < 64; ++b) {
    if (blocks[b].length < 1 || blocks[b].length > vxhost::kMaxBlockLength) __builtin_trap();
    samples.assign(static_cast<size_t>(blocks[b].length), 0.0f);
    for (size_t s = 0; s < recording->signals().size(); ++s) {
      try {
        recording->readBlock(b, s, samples.data());
      } catch (const vxhost::RecordingError&) {
        return 0;  // BioSig's failure on a block, named
      }
    }
  }
  return 0;
}
