// Frame pictures: reads a colour buffer out of guest VRAM as RGBA bytes and
// writes or reads 8-bit RGBA PNG files (zlib only) for inspection and goldens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ge {

inline constexpr uint32_t kScreenWidth = 480;
inline constexpr uint32_t kScreenHeight = 272;

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
};

// Reads w x h pixels at VRAM offset `vramOffset` with a stride of `stride`
// pixels in pixel format `format` (0 565, 1 5551, 2 4444, 3 8888). With
// `opaque` the alpha channel (the stencil) reads as 255. False when the area
// leaves VRAM.
bool ReadFrame(uint32_t vramOffset, uint32_t stride, uint8_t format, uint32_t w, uint32_t h, bool opaque, Image& out);

bool WritePng(const std::string& path, const Image& img, std::string* error);
// Reads the PNGs WritePng makes (8-bit RGBA or RGB, not interlaced).
bool ReadPng(const std::string& path, Image& out, std::string* error);

}  // namespace ge
