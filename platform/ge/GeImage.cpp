// Frame pictures and PNG files (see GeImage.h).
#include "platform/ge/GeImage.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeSample.h"

namespace ge {
namespace {

// Appends x most significant byte first, the byte order PNG uses for its integers: a width of 480
// (0x1E0) becomes 00 00 01 E0.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Appends one PNG chunk. The length counts the data alone, while the CRC covers the four type
// bytes and the data, so `at` is taken after the length is written. Empty data, as for IEND, still
// gives a 12-byte chunk.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(data.size() + 4))));
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks the neighbour nearest to a + b - c. Ties must go to a, then b, then c, or rows filtered by
// other encoders decode wrongly. With a = 10, b = 20 and c = 15 the estimate is 15, so c is
// returned.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

}  // namespace

bool ReadFrame(uint32_t vramOffset, uint32_t stride, uint8_t format, uint32_t w, uint32_t h, bool opaque, Image& out) {
  uint32_t bpp = format == 3 ? 4 : 2;
  // The last row needs only w pixels, not a full stride: 480 x 272 with stride 512 at four bytes
  // spans (271 * 512 + 480) * 4 = 556928 bytes.
  uint64_t extent = (static_cast<uint64_t>(h ? h - 1 : 0) * stride + w) * bpp;
  // The offset is tested before it is subtracted, since the unsigned difference would wrap for an
  // offset past the end.
  if (w > stride || vramOffset >= guest::kVramSize || extent > guest::kVramSize - vramOffset) return false;
  const uint8_t* src = guest::VramBase() + vramOffset;
  out.width = w, out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = src + (static_cast<size_t>(y) * stride + x) * bpp;
      uint32_t c;
      if (bpp == 4) {
        std::memcpy(&c, p, 4);
      } else {
        uint16_t hc;
        std::memcpy(&hc, p, 2);
        c = Expand16(hc, format);
      }
      if (opaque) c |= 0xFF000000u;
      std::memcpy(&out.rgba[(static_cast<size_t>(y) * w + x) * 4], &c, 4);
    }
  }
  return true;
}

bool WritePng(const std::string& path, const Image& img, std::string* error) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(img.width * 4 + 1) * img.height);
  for (uint32_t y = 0; y < img.height; ++y) {
    // Each PNG row starts with its filter type; 0 means the bytes are stored unpredicted.
    raw.push_back(0);
    auto row = img.rgba.begin() + static_cast<ptrdiff_t>(y) * img.width * 4;
    raw.insert(raw.end(), row, row + img.width * 4);
  }
  // compressBound gives the worst-case size; compress2 then sets zsize to the real one, to which
  // the buffer is cut.
  uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zsize);
  if (compress2(z.data(), &zsize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    if (error) *error = "compression failed";
    return false;
  }
  z.resize(zsize);
  std::vector<uint8_t> file(kSignature, kSignature + 8), ihdr;
  Put32(ihdr, img.width), Put32(ihdr, img.height);
  // Eight bits per channel, colour type 6 (RGBA), the standard compression and filter methods, no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(file, "IHDR", ihdr);
  Chunk(file, "IDAT", z);
  Chunk(file, "IEND", {});
  return hostfs::WriteFileAtomic(path, file, error);
}

bool ReadPng(const std::string& path, Image& out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return fail("cannot open");
  std::vector<uint8_t> d;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) d.insert(d.end(), buf, buf + n);
  if (d.size() < 8 || std::memcmp(d.data(), kSignature, 8) != 0) return fail("not a PNG file");
  uint32_t w = 0, h = 0, channels = 0;
  std::vector<uint8_t> z;
  // Twelve bytes are the length, type and CRC around a chunk's data. The loop condition keeps the
  // subtraction in the length test from wrapping.
  for (size_t at = 8; at + 12 <= d.size();) {
    uint32_t len = Get32(&d[at]);
    if (len > d.size() - at - 12) return fail("truncated chunk");
    const uint8_t* type = &d[at + 4];
    const uint8_t* body = &d[at + 8];
    if (!std::memcmp(type, "IHDR", 4)) {
      if (len < 13) return fail("bad header");
      w = Get32(body), h = Get32(body + 4);
      if (body[8] != 8 || (body[9] != 6 && body[9] != 2) || body[12] != 0) return fail("unsupported PNG layout");
      channels = body[9] == 6 ? 4 : 3;
      if (w == 0 || h == 0 || w > 4096 || h > 4096) return fail("bad size");
    } else if (!std::memcmp(type, "IDAT", 4)) {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      z.insert(z.end(), body, body + len);
    }
    at += 12 + len;
  }
  if (!channels) return fail("no header");
  size_t rowBytes = static_cast<size_t>(w) * channels;
  std::vector<uint8_t> raw((rowBytes + 1) * h);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, z.data(), static_cast<uLong>(z.size())) != Z_OK || rawSize != raw.size())
    return fail("bad image data");
  std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes);
  out.width = w, out.height = h;
  // Alpha starts at 255 because an RGB row copies only three bytes per pixel.
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* r = &raw[y * (rowBytes + 1)];
    uint8_t filter = r[0];
    for (size_t i = 0; i < rowBytes; ++i) {
      // Neighbours are whole pixels apart, so a and c lie `channels` bytes back; outside the
      // picture they count as zero.
      int a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      int pred = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
      if (filter > 4) return fail("bad row filter");
      // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
      cur[i] = static_cast<uint8_t>(r[1 + i] + pred);
    }
    for (uint32_t x = 0; x < w; ++x)
      std::memcpy(&out.rgba[(static_cast<size_t>(y) * w + x) * 4], &cur[x * channels], channels);
    prev.swap(cur);
  }
  return true;
}

}  // namespace ge
