// A larger buffer for a stdio stream that a library opened and keeps to
// itself. EDFlib writes through stdio's default buffer of one 4 KiB page
// and flushes after every record, so a record of 10 KB costs three system
// calls; it has no call that sets its stream's buffer, nor one that
// answers the stream.
#pragma once

#include <string>
#include <vector>

namespace vxhost {

// Finds the stream open for writing on the file `path` names (by device and
// inode), which must not have been written to yet, and gives it `buffer`
// (its whole size) as a full buffer. The buffer must outlive the stream.
// False, and nothing changed, where there is no such stream or the C
// library cannot list its streams: writes then work as they did.
bool BufferLibraryStream(const std::string& path, std::vector<char>* buffer);

}  // namespace vxhost
