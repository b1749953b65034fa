#include "sinks/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace vxhost {

namespace {

// A plot is mostly flat colour: level 3 makes it 15 % larger than zlib's
// default does, in 40 % less time.
constexpr int kLevel = 3;
// zlib's header for a 32 KiB window at levels 2 to 5 (RFC 1950).
constexpr unsigned char kZlibHeader[2] = {0x78, 0x5E};
constexpr size_t kWindow = 32768;
constexpr size_t kIdatBytes = 1 << 20;  // the most one IDAT chunk holds here

void Put32(std::string* out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out->append(bytes, 4);
}

void Chunk(std::string* out, const char* type, const char* data, size_t length) {
  Put32(out, static_cast<uint32_t>(length));
  const size_t at = out->size();
  out->append(type, 4);
  out->append(data, length);
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out->data() + at), length + 4)));
}

// Rows [first, end) as PNG filters them: a filter byte, 1 (SUB), then each
// byte less the same colour's byte of the pixel to its left.
void FilterRows(const unsigned char* pixels, int width, int stride, int first, int end, unsigned char* out) {
  for (int y = first; y < end; ++y) {
    const uint32_t* from = reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    *out++ = 1;
    uint32_t left = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = from[x];
      *out++ = static_cast<unsigned char>((p >> 16) - (left >> 16));
      *out++ = static_cast<unsigned char>((p >> 8) - (left >> 8));
      *out++ = static_cast<unsigned char>(p - left);
      left = p;
    }
  }
}

struct Piece {
  int first = 0, end = 0;  // rows
  bool last = false;
  std::string deflated;
  uLong adler = 0, length = 0;  // of the filtered rows
  bool ok = false;
};

// A piece's rows as raw deflate data, primed with up to 32 KiB of the
// filtered rows before them, and ended with a sync flush (the last with the
// stream's final block), so that the pieces join into one stream.
void Compress(const unsigned char* pixels, int width, int stride, Piece* piece) {
  const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
  const int primedRows = static_cast<int>(std::min<size_t>(piece->first, (kWindow + rowBytes - 1) / rowBytes));
  const int from = piece->first - primedRows;
  std::vector<unsigned char> rows(static_cast<size_t>(piece->end - from) * rowBytes);
  FilterRows(pixels, width, stride, from, piece->end, rows.data());
  const size_t primed = static_cast<size_t>(primedRows) * rowBytes;
  const unsigned char* data = rows.data() + primed;
  const size_t length = rows.size() - primed;
  piece->length = static_cast<uLong>(length);
  piece->adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(length));

  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t dictionary = std::min(primed, kWindow);
  bool ok = dictionary == 0 || deflateSetDictionary(&z, data - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
  piece->deflated.resize(deflateBound(&z, static_cast<uLong>(length)) + 64);
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(length);
  const int flush = piece->last ? Z_FINISH : Z_SYNC_FLUSH;
  while (ok) {
    z.next_out = reinterpret_cast<Bytef*>(&piece->deflated[z.total_out]);
    z.avail_out = static_cast<uInt>(piece->deflated.size() - z.total_out);
    const int status = deflate(&z, flush);
    if (piece->last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0) break;
    if (status != Z_OK && status != Z_BUF_ERROR)
      ok = false;
    else
      piece->deflated.resize(2 * piece->deflated.size());  // out of room: more
  }
  piece->deflated.resize(z.total_out);
  deflateEnd(&z);
  piece->ok = ok;
}

}  // namespace

std::string EncodeRgbPng(const unsigned char* pixels, int width, int height, int stride, int pieces) {
  if (width <= 0 || height <= 0) return "";
  // Pieces of at least 16 rows, and no more than the cores.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int count = std::max(1, std::min({pieces, cores, height / 16}));
  std::vector<Piece> parts(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    parts[k].first = static_cast<int>(static_cast<int64_t>(height) * k / count);
    parts[k].end = static_cast<int>(static_cast<int64_t>(height) * (k + 1) / count);
    parts[k].last = k + 1 == count;
  }
  std::vector<std::thread> threads;
  size_t inlineFrom = parts.size();
  for (size_t k = 1; k < parts.size(); ++k) {
    try {
      threads.emplace_back(Compress, pixels, width, stride, &parts[k]);
    } catch (const std::system_error&) {
      inlineFrom = k;  // no more threads: the rest here, in turn
      break;
    }
  }
  Compress(pixels, width, stride, &parts[0]);
  for (size_t k = inlineFrom; k < parts.size(); ++k) Compress(pixels, width, stride, &parts[k]);
  for (std::thread& t : threads) t.join();

  std::string stream(reinterpret_cast<const char*>(kZlibHeader), 2);
  uLong adler = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!parts[k].ok) return "";
    stream += parts[k].deflated;
    adler = k == 0 ? parts[k].adler : adler32_combine(adler, parts[k].adler, static_cast<z_off_t>(parts[k].length));
  }
  Put32(&stream, static_cast<uint32_t>(adler));

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(&header, static_cast<uint32_t>(width));
  Put32(&header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, adaptive filters, no interlace
  Chunk(&png, "IHDR", header.data(), header.size());
  for (size_t at = 0; at < stream.size(); at += kIdatBytes)
    Chunk(&png, "IDAT", stream.data() + at, std::min(kIdatBytes, stream.size() - at));
  Chunk(&png, "IEND", "", 0);
  return png;
}

}  // namespace vxhost
