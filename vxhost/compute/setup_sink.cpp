#include "compute/setup_sink.h"

namespace vxhost {

void SetupSink::finish() { output_.write(computation_.setupText()); }

}  // namespace vxhost
