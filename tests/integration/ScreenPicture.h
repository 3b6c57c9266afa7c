// Pictures of the screen as the screen tests compare them: a PNG source, or a
// shot the game's screenshot writer made.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace screentest {

constexpr int kWidth = 480, kHeight = 272;

struct Rgb {
  int r, g, b;
};

// Rows of red, green, blue bytes, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Empty when the file does not read as a PNG.
inline Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  out.width = static_cast<int>(image.width), out.height = static_cast<int>(image.height);
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) out = {};
  png_image_free(&image);
  return out;
}

// The screenshot writer's 24-bit BMP (blue, green, red, bottom row first) of
// the whole screen; empty for any other size.
inline Picture ReadShot(const std::vector<uint8_t>& bmp) {
  Picture out;
  if (bmp.size() != 54u + kWidth * kHeight * 3u) return out;
  out.width = kWidth, out.height = kHeight;
  out.rgb.resize(kWidth * kHeight * 3u);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* s = &bmp[54 + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
      uint8_t* d = &out.rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return out;
}

// Pixels of the box [x0, x1) x [y0, y1) whose colour differs between a and b.
inline int ChangedPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int changed = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      changed += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return changed;
}

}  // namespace screentest
