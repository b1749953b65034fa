// The end of an EDF or BDF file that a recorder may not have closed: the
// header's record count (-1 while recording) against the complete records
// the file holds, and a torn record after them. Our reader and MNE read
// such a file as it is; strict readers (EDFlib) refuse it until the count
// is written and the torn tail dropped.
#pragma once

#include <cstdint>
#include <string>

namespace vxhost {

struct EdfFileEnd {
  int64_t headerCount = 0;  // as the header says it; -1 while recording
  int64_t complete = 0;     // complete data records in the file
  int64_t tornBytes = 0;    // bytes of a record cut short after them
  int64_t recordBytes = 0;
  bool needsRecovery() const { return headerCount == -1 || headerCount > complete || tornBytes > 0; }
};

// Reads the header and the file's size. Throws RecordingError naming the
// file when it is no EDF or BDF file or holds no complete record.
EdfFileEnd InspectEdfEnd(const std::string& path);

// Drops a torn record and writes the count of complete records into the
// header; answers what the file was before. A file that needs nothing is
// left as it is.
EdfFileEnd RecoverEdf(const std::string& path);

}  // namespace vxhost
