// EDF, EDF+, BDF and BDF+ recordings as the host's store takes them in,
// read by our own EdfReader.
#pragma once

#include <memory>
#include <string>

#include "recordings/byte_source.h"
#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

// format must be one of the EDF or BDF formats. Throws RecordingError.
std::unique_ptr<FileRecording> OpenEdfRecording(const std::string& path, RecordingFormat format,
                                                const OpenOptions& options);

// The same from any bytes, which must begin as EDF or BDF does; for tests
// and fuzzing, where source is often a MemorySource.
std::unique_ptr<FileRecording> OpenEdfRecording(std::unique_ptr<ByteSource> source, const OpenOptions& options);

}  // namespace vxhost
