// A 16 x 16 8-bit picture of palette index 1 over the given palette (256
// colours of r, g, b, a), for the tests that rewrite a picture's colours.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/writers/PictureWriter.h"

namespace enemies_test {

inline std::vector<uint8_t> IndexOnePicture(std::vector<uint8_t> palette) {
  writers::GimImageDesc img;
  img.format = 5, img.width = 16, img.height = 16;
  img.blocks = {std::vector<uint8_t>(256, 1)};
  writers::GimImageDesc pal;
  pal.format = 3, pal.width = 256;
  pal.blocks = {std::move(palette)};
  return writers::WriteGim({{{img}, {pal}, {}}});
}

}  // namespace enemies_test
