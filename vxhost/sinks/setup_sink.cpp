/*
 * Writes the computation's setup text in one go at finish(), and reports the channels it covers.
 */
#include "sinks/setup_sink.h"

namespace vxhost {

void SetupSink::finish() { output_.write(computation_.setupText()); }

std::string SetupSink::wrote() const {
  const size_t n = computation_.channelCount();
  return n == 1 ? "setup of channel 1" : "setup of channels 1 to " + std::to_string(n);
}

}  // namespace vxhost
