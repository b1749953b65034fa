// What the GDF format lets the host check itself before BioSig sees a file:
// the fixed header and each signal's header against each other and against
// the file's size. A header that disagrees with its file is refused at once,
// naming the field, instead of leading BioSig astray (its reader trusts
// these fields).
#pragma once

#include <string>

namespace vxhost {

// `bytes`: the file's first bytes (the whole header, or all there is);
// `fileSize`: the file's size. Throws RecordingError naming `path` and the
// field.
void CheckGdfHeader(const std::string& path, const std::string& bytes, int64_t fileSize);

// Reads the header of the file and checks it.
void CheckGdfFile(const std::string& path);

}  // namespace vxhost
