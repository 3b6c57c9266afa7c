// Glyphs for the fonts the tests write: pixels that tell glyphs and rows
// apart, value (code + row + column) & 15, with the set bits added.
#pragma once

#include <cstdint>

#include "tools/writers/FontWriter.h"

inline writers::FontGlyph MakePatternGlyph(uint16_t code, uint8_t advance, uint8_t cell, uint8_t set = 0) {
  writers::FontGlyph g;
  g.code = code;
  g.advance = advance;
  g.left = 1;
  for (uint32_t k = 0; k < uint32_t(cell) * cell; ++k)
    g.pixels.push_back(static_cast<uint8_t>(((code + k / cell + k % cell) & 15) | set));
  return g;
}
