// The CSV result that `vxhost compute` writes, read back as a recording: it
// is recognised by its first comment line, its rate and start come from the
// comment lines, its blocks from the block column (a block that does not
// start where the one before ended begins a group), and each column of
// values becomes a signal. NaN is accepted in the computed columns only, as
// a sample without a value.
#pragma once

#include <memory>
#include <string>

#include "recordings/file_recording.h"

namespace vxhost {

// Whether the file begins with the first line of a CSV result.
bool IsCsvResult(const std::string& path);

// Reads the whole file once to check every row and learn the blocks; the
// samples are read again block by block. Throws RecordingError naming the
// file, the line and the field.
std::unique_ptr<FileRecording> OpenCsvResultRecording(const std::string& path, const OpenOptions& options);

}  // namespace vxhost
