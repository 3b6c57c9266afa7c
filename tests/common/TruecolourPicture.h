// 32-bit GIM pictures for the tests that draw or read a texture's colours:
// one from its texels' r, g, b, a bytes, or one colour throughout.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/writers/PictureWriter.h"

namespace testutil {

inline std::vector<uint8_t> TruecolourPicture(uint16_t width, uint16_t height, std::vector<uint8_t> rgba) {
  writers::GimImageDesc img;
  img.format = 3, img.width = width, img.height = height;
  img.blocks = {std::move(rgba)};
  return writers::WriteGim({{{img}, {}, {}}});
}

// Each texel `rgba`, its red in the low byte.
inline std::vector<uint8_t> FlatPicture(uint16_t width, uint16_t height, uint32_t rgba) {
  std::vector<uint8_t> px(size_t{width} * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &rgba, 4);
  return TruecolourPicture(width, height, std::move(px));
}

}  // namespace testutil
