// GDF recordings, read through BioSig. Only files that IdentifyRecording has
// recognised as GDF by their first bytes come here; the EDF family has a
// reader of our own (edf_recording.h).
#pragma once

#include <memory>
#include <string>

#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

// format must be kGdf. Throws RecordingError.
std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options);

// How many files this process has handed to BioSig; lets tests show that a
// refused file never got there.
int BiosigOpenCount();

}  // namespace vxhost
