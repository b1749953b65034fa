// EDF, EDF+, BDF and GDF recordings read through BioSig, which is lenient
// with the small header faults real files have. Only files that
// IdentifyRecording has recognised by their first bytes come here.
#pragma once

#include <memory>
#include <string>

#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

// format must be one of the EDF, BDF or GDF formats. Throws RecordingError.
std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options);

// How many files this process has handed to BioSig; lets tests show that a
// refused file never got there.
int BiosigOpenCount();

}  // namespace vxhost
