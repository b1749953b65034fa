/*
 * Writes the computation's settings as text to the pending output, once the blocks are done.
 */
#include "compute/setup_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vxhost {

void SetupSink::finish() {
  const std::string text = computation_.setupText();
  FILE* f = std::fopen(output_.writePath().c_str(), "wb");
  if (!f) throw RecordingError(output_.finalPath() + ": cannot be written: " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed even after a short write, and fclose is checked because buffered bytes may
  // fail only there.
  if (std::fclose(f) != 0 || !written)
    throw RecordingError(output_.finalPath() + ": could not write all of the setup file (is the disk full?)");
}

std::string SetupSink::wrote() const {
  const size_t n = computation_.channelCount();
  return n == 1 ? "setup of channel 1" : "setup of channels 1 to " + std::to_string(n);
}

}  // namespace vxhost
