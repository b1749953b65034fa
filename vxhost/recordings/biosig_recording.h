// GDF recordings, read through BioSig. Only files that IdentifyRecording has
// recognised as GDF by their first bytes come here; the EDF family has a
// reader of our own (edf_recording.h).
//
// BioSig runs in a reader process of its own (lib/vxhost_biosig_reader), so
// that a crash, a hang or a memory blow-up inside it on a damaged file
// becomes a refusal naming the file and the reason; before it sees a file,
// the header is checked against the file (gdf_header_check.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recordings/file_format.h"
#include "recordings/file_recording.h"

namespace vxhost {

// How long the reader may take for each answer (the file's contents, a
// block of samples) and how much memory it may take.
struct BiosigLimits {
  double seconds = 60;
  uint64_t memoryBytes = uint64_t{1} << 30;
};
// For the process: commands set them from --biosig-time-limit and
// --biosig-memory-limit before they open a recording.
void SetBiosigLimits(const BiosigLimits& limits);
BiosigLimits CurrentBiosigLimits();

// format must be kGdf. Throws RecordingError.
std::unique_ptr<FileRecording> OpenBiosigRecording(const std::string& path, RecordingFormat format,
                                                   const OpenOptions& options);

// Where the reader program is: ../lib beside the running program's bin/.
std::string BiosigReaderProgram();

// How many files this process has handed to BioSig; lets tests show that a
// refused file never got there.
int BiosigOpenCount();

}  // namespace vxhost
