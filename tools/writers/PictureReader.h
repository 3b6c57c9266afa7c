// Reading pictures back as RGBA through the picture library, for vosktool and
// the tests' cross-checks.
#pragma once

#include <cstdint>
#include <vector>

struct Pict;

namespace writers {

struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha
};

// One level and frame of a loaded picture; empty when it has no such image.
// Indexed pixels go through the palette the way the GE looks them up.
Rgba PictToRgba(const Pict* p, int32_t level, int32_t frame);

}  // namespace writers
