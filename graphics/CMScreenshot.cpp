// The screenshot writer: frame read-back, pixel conversion and the BMP file.
#include "graphics/CMScreenshot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/ByteOrder.h"
#include "graphics/CMDisplayMng.h"
#include "platform/Files.h"

namespace {

CMScreenShot* g_shot = nullptr;

}  // namespace

void CreateScreenShot() {
  if (!g_shot) g_shot = new CMScreenShot;
}
CMScreenShot* GetScreenShot() { return g_shot; }
void DestroyScreenShot() {
  delete g_shot;
  g_shot = nullptr;
}

void ConvertFrame(uint8_t* destination, const void* frame, uint32_t pixelFormat, uint32_t bufferWidth) {
  if (pixelFormat > 3) return;
  const auto* bytes = static_cast<const uint8_t*>(frame);
  const uint32_t pixelSize = pixelFormat == 3 ? 4 : 2;
  uint8_t* out = destination;
  for (int32_t row = kShotHeight - 1; row >= 0; --row) {
    const uint8_t* src = bytes + static_cast<size_t>(row) * bufferWidth * pixelSize;
    for (uint32_t x = 0; x < kShotWidth; ++x, out += 3) {
      uint32_t r, g, b;
      if (pixelFormat == 3) {
        const uint8_t* p = src + x * 4;
        r = p[0], g = p[1], b = p[2];
      } else {
        uint32_t p = src[x * 2] | src[x * 2 + 1] << 8;
        if (pixelFormat == 0) {
          r = (p & 0x1F) << 3, g = ((p >> 5) & 0x3F) << 2, b = ((p >> 11) & 0x1F) << 3;
        } else if (pixelFormat == 1) {
          r = (p & 0x1F) << 3, g = ((p >> 5) & 0x1F) << 3, b = ((p >> 10) & 0x1F) << 3;
        } else {
          r = (p & 0xF) << 4, g = p & 0xF0, b = ((p >> 8) & 0xF) << 4;
        }
      }
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(r);
    }
  }
}

bool WriteBmp(const char* path, const uint8_t* pixels) {
  uint8_t fileHeader[14] = {'B', 'M'};
  WriteLe32(fileHeader + 2, kShotFileBytes);
  WriteLe32(fileHeader + 10, 54);
  uint8_t info[40] = {};
  WriteLe32(info + 0, 40);
  WriteLe32(info + 4, kShotWidth);
  WriteLe32(info + 8, kShotHeight);
  WriteLe16(info + 12, 1);
  WriteLe16(info + 14, 24);
  WriteLe32(info + 24, 8192);
  WriteLe32(info + 28, 8192);
  // Truncating too: a longer file of the same name must not keep its tail.
  int fd = hostfs::Open(path, hostfs::kOpenWrite | hostfs::kOpenCreate | hostfs::kOpenTruncate, 0777);
  if (fd < 0) return false;
  bool ok = hostfs::Write(fd, fileHeader, sizeof fileHeader) == static_cast<int>(sizeof fileHeader) &&
            hostfs::Write(fd, info, sizeof info) == static_cast<int>(sizeof info) &&
            hostfs::Write(fd, pixels, kShotPixelBytes) == static_cast<int>(kShotPixelBytes);
  // The file only takes its name when the close succeeds.
  return hostfs::Close(fd) == 0 && ok;
}

void CMScreenShot::Capture(const char* name) {
  auto* pixels = new (std::nothrow) uint8_t[kShotPixelBytes];
  if (!pixels) return;
  // Zeroed first, so a frame in an unknown format is saved black rather than
  // as whatever the heap held.
  std::memset(pixels, 0, kShotPixelBytes);
  CMDisplayFrameBuf fb = GetDisplayFrameBuf();
  ConvertFrame(pixels, fb.address, fb.pixelFormat, fb.bufferWidth);
  char path[96];
  std::snprintf(path, sizeof path, "host0:%s", name ? name : "");
  if (!WriteBmp(path, pixels)) std::fprintf(stderr, "vosk: screenshot %s not written\n", path);
  delete[] pixels;
}

namespace {

class CMScreenShotWriterImp final : public CMScreenShotWriter {
 public:
  CMScreenShotWriterImp() { CreateScreenShot(); }
  ~CMScreenShotWriterImp() override { DestroyScreenShot(); }
  int32_t Write(const char* name, uint32_t) override {
    // A failed capture has said so on stderr; the caller has nothing to undo.
    if (CMScreenShot* shot = GetScreenShot()) shot->Capture(name);
    return 1;
  }
};

}  // namespace

CMScreenShotWriter* CMScreenShotWriter::Factory() { return new CMScreenShotWriterImp; }
