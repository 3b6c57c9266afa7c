// A 16 x 16 8-bit GIM picture: 256 palette indices over a palette of 256
// colours of r, g, b, a, for the tests that read or rewrite a picture's
// colours.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/writers/PictureWriter.h"

namespace testutil {

inline std::vector<uint8_t> PalettedPicture(std::vector<uint8_t> indices, std::vector<uint8_t> palette) {
  writers::GimImageDesc img;
  img.format = 5, img.width = 16, img.height = 16;
  img.blocks = {std::move(indices)};
  writers::GimImageDesc pal;
  pal.format = 3, pal.width = 256;
  pal.blocks = {std::move(palette)};
  return writers::WriteGim({{{img}, {pal}, {}}});
}

// Every texel palette index 1.
inline std::vector<uint8_t> IndexOnePicture(std::vector<uint8_t> palette) {
  return PalettedPicture(std::vector<uint8_t>(256, 1), std::move(palette));
}

}  // namespace testutil
