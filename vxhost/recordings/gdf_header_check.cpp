// Recordings may pass 2 GiB on this 32-bit target.
#define _FILE_OFFSET_BITS 64

#include "recordings/gdf_header_check.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "recordings/file_recording.h"

namespace vxhost {

namespace {

constexpr int64_t kFixedHeader = 256;
constexpr int64_t kSignalHeader = 256;

// Where each signal's fields lie in the header: NS of each, one after the
// other, from byte 256; the offsets are those of the first signal's.
constexpr int64_t kPhysMinAt = 104, kPhysMaxAt = 112, kDigMinAt = 120, kDigMaxAt = 128;
constexpr int64_t kSamplesAt = 216, kTypeAt = 220;

// Copies the value out because a header offset need not be aligned for T, and takes the bytes in
// the host's order. Nothing here checks bounds: the caller must know that offset + sizeof(T) lies
// within the string.
template <typename T>
T At(const std::string& bytes, int64_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Bits per sample of a GDF data type: 1 to 8, 16 and 17 as the format
// names them, 255 + N and 511 + N for N-bit signed and unsigned integers.
int TypeBits(uint32_t type) {
  switch (type) {
    case 1:
    case 2:
      return 8;
    case 3:
    case 4:
      return 16;
    case 5:
    case 6:
    case 16:
      return 32;
    case 7:
    case 8:
    case 17:
      return 64;
    default:
      break;
  }
  // Type 279 is 279 - 255 = 24 bits and 535 is 535 - 511 = 24 as well; N stops at 64. A type that
  // matches nothing gives 0, which CheckSignals refuses.
  if (type >= 256 && type <= 255 + 64) return static_cast<int>(type - 255);
  if (type >= 512 && type <= 511 + 64) return static_cast<int>(type - 511);
  return 0;
}

class GdfFields {
 public:
  GdfFields(const std::string& path, const std::string& bytes, int64_t size)
      : path_(path), bytes_(bytes), size_(size) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw RecordingError(path_ + ": the GDF header disagrees with its file: " + what);
  }

  // The order matters, as each test makes a later read or calculation sound. The fixed part must
  // be present before its fields are read, the signal count in range before it sizes the signals'
  // headers, and those headers present before CheckSignals reads them.
  void Check() const {
    if (size_ < kFixedHeader || static_cast<int64_t>(bytes_.size()) < kFixedHeader)
      throw RecordingError(path_ + ": the GDF header is truncated: the file has " + std::to_string(size_) +
                           " bytes, the fixed part of the header alone needs 256");
    const char major = bytes_[4];
    if (major != '1' && major != '2')
      Fail("the version '" + bytes_.substr(0, 8) + "' is none that is read here (GDF 1.x and 2.x are)");
    const bool v1 = major == '1';
    const int64_t signals = v1 ? At<uint32_t>(bytes_, 252) : At<uint16_t>(bytes_, 252);
    // Version 1 stores the length in bytes as 64 bits, version 2 as a 16-bit number of 256-byte
    // blocks: 4 there means 1024 bytes.
    const int64_t header = v1 ? At<int64_t>(bytes_, 184) : int64_t{At<uint16_t>(bytes_, 184)} * 256;
    const int64_t records = At<int64_t>(bytes_, 236);
    if (signals < 1 || signals > 65535)
      Fail("'number of signals' (byte 252) is " + std::to_string(signals) + "; a recording has 1 to 65535");
    const int64_t needed = kFixedHeader + signals * kSignalHeader;
    if (header < needed)
      Fail("'header length' (byte 184) is " + std::to_string(header) + " bytes, but " + std::to_string(signals) +
           " signals need " + std::to_string(needed));
    if (header > size_)
      Fail("'header length' (byte 184) is " + std::to_string(header) + " bytes, but the file has " +
           std::to_string(size_));
    if (static_cast<int64_t>(bytes_.size()) < needed) Fail("the signals' headers end early");
    const int64_t recordBytes = CheckSignals(signals, v1);
    if (records < -1)
      Fail("'number of data records' (byte 236) is " + std::to_string(records) + "; give -1 for unknown");
    // Whole records only: with a file of 10000 bytes, a header of 1024 and records of 500, 8976 /
    // 500 gives 17. CheckSignals never returns 0, so the division holds.
    const int64_t room = (size_ - header) / recordBytes;
    if (records > room)
      Fail("'number of data records' (byte 236) is " + std::to_string(records) + ", but the file holds " +
           std::to_string(room) + " records of " + std::to_string(recordBytes) + " bytes after its header");
    // With -1 the end of the records is unknown, so there is no place to look for the table.
    // Otherwise records is at most room, which keeps this position within the file.
    if (records >= 0) CheckEventTable(header + records * recordBytes, v1);
  }

 private:
  // Checks each signal's type, samples and limits; answers the bytes of a
  // data record.
  int64_t CheckSignals(int64_t signals, bool v1) const {
    int64_t bits = 0;
    for (int64_t k = 0; k < signals; ++k) {
      // Each field is an array over all signals, so its start scales with their number: with 3
      // signals, the second one's physical minimum is at 256 + 104 * 3 + 1 * 8 = 576.
      auto field = [&](int64_t offset, int64_t width) { return kFixedHeader + offset * signals + k * width; };
      const std::string name = "signal " + std::to_string(k + 1) + ": ";
      const uint32_t type = At<uint32_t>(bytes_, field(kTypeAt, 4));
      const uint32_t samples = At<uint32_t>(bytes_, field(kSamplesAt, 4));
      if (samples == 0) continue;  // a signal without samples takes no room
      const int typeBits = TypeBits(type);
      if (typeBits == 0)
        Fail(name + "'data type' (byte " + std::to_string(field(kTypeAt, 4)) + ") is " + std::to_string(type) +
             ", which is no GDF sample type");
      // Also bounds the sum below: 65535 signals of 2^24 samples at 64 bits stay under 2^46.
      if (samples > (1u << 24))
        Fail(name + "'samples per record' (byte " + std::to_string(field(kSamplesAt, 4)) + ") is " +
             std::to_string(samples) + ", more than a record of this file can hold");
      bits += int64_t{samples} * typeBits;
      const double physMin = At<double>(bytes_, field(kPhysMinAt, 8));
      const double physMax = At<double>(bytes_, field(kPhysMaxAt, 8));
      // Version 1 holds the digital limits as 64-bit integers, version 2 as doubles; both are 8
      // bytes wide, so the offsets are the same.
      const double digMin =
          v1 ? static_cast<double>(At<int64_t>(bytes_, field(kDigMinAt, 8))) : At<double>(bytes_, field(kDigMinAt, 8));
      const double digMax =
          v1 ? static_cast<double>(At<int64_t>(bytes_, field(kDigMaxAt, 8))) : At<double>(bytes_, field(kDigMaxAt, 8));
      if (!std::isfinite(physMin) || !std::isfinite(physMax))
        Fail(name + "'physical minimum' or 'physical maximum' is not a finite number");
      if (!std::isfinite(digMin) || !std::isfinite(digMax) || digMin == digMax)
        Fail(name + "'digital minimum' and 'digital maximum' give no digital range");
    }
    if (bits == 0) Fail("no signal has samples ('samples per record' is 0 for every one)");
    // Counted in bits since a sample need not fill whole bytes; only the record's total is rounded
    // up: three 12-bit samples make 36 bits, hence 5 bytes.
    return (bits + 7) / 8;
  }

  // After the data records: the event table, whose count must fit in what
  // is left of the file.
  void CheckEventTable(int64_t at, bool v1) const {
    if (size_ - at < 8) return;  // no event table
    std::ifstream in(path_, std::ios::binary);
    char head[8];
    in.seekg(at);
    if (!in.read(head, sizeof head)) return;
    const uint8_t mode = static_cast<uint8_t>(head[0]);
    const bool oldCount = v1 && std::strtod(bytes_.substr(4, 4).c_str(), nullptr) < 1.94;
    // Below version 1.94 the count is 32 bits at byte 4 of the head; otherwise it is 24 bits in
    // bytes 1 to 3, lowest first: 44, 1, 0 is 44 + 256 = 300.
    uint32_t count = 0;
    if (oldCount)
      std::memcpy(&count, head + 4, 4);
    else
      count = static_cast<uint8_t>(head[1]) | static_cast<uint8_t>(head[2]) << 8 | static_cast<uint8_t>(head[3]) << 16;
    // Mode 1 takes 6 bytes per event, mode 3 takes 12 and mode 7 takes 20. So 300 events in mode 3
    // need 8 + 300 * 12 = 3608 bytes, the 8 being the table's head.
    int64_t perEvent = 6;
    if (mode & 2) perEvent += 6;
    if (mode & 4) perEvent += 8;
    if (mode == 0 || mode > 7)
      Fail("the event table (byte " + std::to_string(at) + ") has mode " + std::to_string(mode) + ", none GDF defines");
    if (8 + int64_t{count} * perEvent > size_ - at)
      Fail("the event table (byte " + std::to_string(at) + ") claims " + std::to_string(count) +
           " events, but the file ends " + std::to_string(size_ - at) + " bytes after its start");
  }

  const std::string& path_;
  const std::string& bytes_;
  int64_t size_;
};

}  // namespace

void CheckGdfHeader(const std::string& path, const std::string& bytes, int64_t fileSize) {
  GdfFields(path, bytes, fileSize).Check();
}

void CheckGdfFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw RecordingError(path + ": cannot open the recording");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RecordingError(path + ": cannot open the recording");
  std::string head(kFixedHeader, '\0');
  in.read(&head[0], kFixedHeader);
  // Shrinks to what was really read, so that Check sees a short file as truncated rather than
  // padded with zeros.
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.size() == kFixedHeader) {
    // The signals' headers too, as far as the file holds them.
    const bool v1 = head[4] == '1';
    const int64_t signals = v1 ? At<uint32_t>(head, 252) : At<uint16_t>(head, 252);
    // Caps the count before it sizes the buffer, so a wild value costs at most 256 + 65535 * 256
    // bytes, which is 16 MiB; Check then refuses the real count.
    const int64_t want =
        std::min<int64_t>(st.st_size, kFixedHeader + std::min<int64_t>(signals, 65535) * kSignalHeader);
    if (want > kFixedHeader) {
      head.resize(static_cast<size_t>(want));
      in.read(&head[kFixedHeader], static_cast<std::streamsize>(want - kFixedHeader));
      head.resize(kFixedHeader + static_cast<size_t>(in.gcount()));
    }
  }
  CheckGdfHeader(path, head, st.st_size);
}

}  // namespace vxhost
