// Font data images.
#include "tools/writers/FontWriter.h"

#include <algorithm>

#include "core/ByteOrder.h"
#include "tools/writers/ByteAppend.h"

namespace writers {

std::vector<uint8_t> BuildFontFile(const FontImage& font) {
  std::vector<const FontGlyph*> sorted;
  for (const auto& g : font.glyphs) sorted.push_back(&g);
  // The sort has to be stable: unique keeps the front of each group of equal codes, which is the
  // first one given only if equal codes hold their order. Sorting pointers leaves the caller's
  // glyphs as they are.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->code < b->code; });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->code == b->code; }),
               sorted.end());
  const uint32_t w = font.cellWidth, h = font.cellHeight, bytes = w * h / 2;
  std::vector<uint8_t> out;
  AppendLe16(out, static_cast<uint16_t>(sorted.size()));
  AppendLe16(out, static_cast<uint16_t>(bytes));
  AppendLe16(out, static_cast<uint16_t>(font.aux.size()));
  out.push_back(font.cellWidth);
  out.push_back(font.cellHeight);
  for (uint32_t a : font.aux) AppendLe32(out, a);
  for (const FontGlyph* g : sorted) {
    out.push_back(g->left);
    out.push_back(g->advance);
    AppendLe16(out, g->code);
  }
  for (const FontGlyph* g : sorted) {
    // A glyph with fewer pixels than the cell is filled up with 0, and surplus pixels are ignored.
    for (uint32_t i = 0; i < bytes; ++i) {
      const auto px = [&](uint32_t k) { return k < g->pixels.size() ? static_cast<uint8_t>(g->pixels[k] & 15) : 0; };
      // Pixels 3 and 10 give the byte 0xA3.
      out.push_back(static_cast<uint8_t>(px(2 * i) | px(2 * i + 1) << 4));  // left pixel low
    }
  }
  return out;
}

bool ReadFontFile(const uint8_t* data, size_t size, FontImage* out, std::string* error) {
  *out = {};
  if (size < 8) return *error = "shorter than the 8-byte header", false;
  const uint32_t n = ReadLe16(data), bytes = ReadLe16(data + 2), aux = ReadLe16(data + 4);
  out->cellWidth = data[6];
  out->cellHeight = data[7];
  const uint32_t w = out->cellWidth, h = out->cellHeight;
  // Offsets are 64-bit because the glyph data size plus the table offsets can pass 32 bits, and a
  // wrapped sum would get through the size check below.
  const uint64_t indexAt = 8 + 4ull * aux, bitsAt = indexAt + 4ull * n;
  // More bytes per glyph than the cell needs are accepted; the loop steps over the surplus.
  if (w == 0 || h == 0 || bytes < w * h / 2) return *error = "cell size and bytes per glyph disagree", false;
  if (bitsAt + uint64_t(bytes) * n > size) return *error = "glyphs reach past the end of the file", false;
  for (uint32_t a = 0; a < aux; ++a)
    out->aux.push_back(ReadLe32(data + 8 + 4 * a));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = data + indexAt + 4 * i;
    FontGlyph g;
    g.left = e[0];
    g.advance = e[1];
    g.code = ReadLe16(e + 2);
    const uint8_t* bits = data + bitsAt + uint64_t(bytes) * i;
    // With an odd pixel count the halved size may lack the last pixel: a 5 x 5 cell may come with
    // 12 bytes, so pixel 24 has no byte and reads as 0.
    for (uint32_t k = 0; k < w * h; ++k) g.pixels.push_back(k / 2 < bytes ? (bits[k / 2] >> (4 * (k & 1))) & 15 : 0);
    out->glyphs.push_back(std::move(g));
  }
  return true;
}

}  // namespace writers
