// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/edf_recover.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recordings/byte_source.h"
#include "recordings/edf_header.h"
#include "recordings/file_recording.h"

namespace vxhost {

namespace {
// The header keeps its record count as 8 characters of text from byte 236, so 244 bytes are the
// least that can be inspected.
constexpr int64_t kCountAt = 236;
constexpr size_t kCountWidth = 8;
}  // namespace

EdfFileEnd InspectEdfEnd(const std::string& path) {
  std::unique_ptr<ByteSource> source = OpenFileSource(path);
  char head[kCountAt + kCountWidth];
  if (source->size() < static_cast<int64_t>(sizeof head))
    throw RecordingError(path + ": is no EDF or BDF file (too short)");
  source->readAt(0, head, sizeof head);
  // The first byte tells the two apart: 0xFF begins a BDF file, the character 0 an EDF file.
  const bool bdf = static_cast<unsigned char>(head[0]) == 0xFF;
  if (!bdf && head[0] != '0') throw RecordingError(path + ": is no EDF or BDF file");
  const EdfHeader header = ReadEdfHeader(*source, bdf);
  EdfFileEnd end;
  // The field has no terminating NUL in the file, so it is copied to a string before strtoll reads
  // it.
  std::string count(head + kCountAt, kCountWidth);
  end.headerCount = std::strtoll(count.c_str(), nullptr, 10);
  end.recordBytes = header.bytesPerRecord;
  const int64_t data = source->size() - header.headerBytes;
  // 10,500 bytes of data in records of 1,000 give 10 complete records and 500 torn bytes.
  end.complete = data / header.bytesPerRecord;
  end.tornBytes = data % header.bytesPerRecord;
  return end;
}

EdfFileEnd RecoverEdf(const std::string& path) {
  const EdfFileEnd end = InspectEdfEnd(path);
  if (!end.needsRecovery()) return end;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw RecordingError(path + ": cannot open it for writing (" + std::strerror(errno) + ")");
  auto fail = [&](const char* what) {
    // Taken before close, which may change errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw RecordingError(path + ": cannot " + what + " (" + why + ")");
  };
  const int64_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) fail("find its size");
  // The tail goes before the count is written, so a failure here leaves the header as it was.
  if (end.tornBytes > 0 && ::ftruncate(fd, static_cast<off_t>(size - end.tornBytes)) != 0) fail("drop the torn record");
  char count[kCountWidth + 1];
  // Left-aligned and padded with spaces to the field's width: 10 becomes "10" and six spaces. The
  // buffer's ninth byte is for snprintf's NUL and is not written to the file.
  std::snprintf(count, sizeof count, "%-8lld", static_cast<long long>(end.complete));
  if (::pwrite(fd, count, kCountWidth, kCountAt) != static_cast<ssize_t>(kCountWidth)) fail("write the record count");
  if (::fsync(fd) != 0) fail("write it to the disk");
  if (::close(fd) != 0) throw RecordingError(path + ": cannot close it (" + std::strerror(errno) + ")");
  return end;
}

}  // namespace vxhost
