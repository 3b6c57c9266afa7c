// One 8888 texture level whose texels replace the fragment's colour and
// alpha, sampled nearest: a draw then shows exactly the texel each pixel hit.
#pragma once

#include <cstdint>

#include "tests/ge/GePixelCamera.h"

namespace getest {

inline void ReplacingNearestTexture(ListWriter& w, const uint32_t* texels, int log2w, int log2h, uint32_t stride) {
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
  TextureLevel(w, 0, texels, log2w, log2h, stride);
  w.Cmd(kTexFilter, 0), w.Cmd(kTextureOn, 1);
}

}  // namespace getest
