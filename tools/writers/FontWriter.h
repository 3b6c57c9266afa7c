// Font data files: glyph cells of 4-bit pixels, an index sorted by code, as
// the picture fonts read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct FontGlyph {
  uint16_t code = 0;
  uint8_t left = 0;      // where the glyph starts inside its cell
  uint8_t advance = 0;   // pixels the pen moves
  std::vector<uint8_t> pixels;  // cell width x height values 0..15, rows top to bottom
};

struct FontImage {
  uint8_t cellWidth = 16;
  uint8_t cellHeight = 16;
  std::vector<uint32_t> aux;  // the auxiliary table (nothing reads it)
  std::vector<FontGlyph> glyphs;
};

// Glyphs are sorted by code; a duplicate code keeps the first.
std::vector<uint8_t> BuildFontFile(const FontImage& font);
bool ReadFontFile(const uint8_t* data, size_t size, FontImage* out, std::string* error);

}  // namespace writers
