// Our own CSV recording format (described in README.md beside this file):
// header rows with channel names, units and the rate, optional input ranges
// per block, "block" rows that start a new block, comma or tab separated.
#pragma once

#include <memory>
#include <string>

#include "recordings/file_recording.h"

namespace vxhost {

// Reads the whole file once to check every row and learn the blocks; the
// samples are read again block by block. A file whose first line is none of
// our header words is a spreadsheet's (csv_spreadsheet.h). Throws
// RecordingError naming the file, the line and the field.
std::unique_ptr<FileRecording> OpenCsvRecording(const std::string& path, const OpenOptions& options);

}  // namespace vxhost
