// Font data comes from the disc: the header, the glyph lookup, the glyph
// cache and the glyph copy into the picture must stay inside their buffers.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/CMPictureFont.h"

namespace {

class FuzzFont : public CMPictureFont {
 public:
  void RenderGlyph(uint32_t cell, uint16_t code) override { WriteGlyph(picture, cell, code); }
  uint8_t picture[kPictureSize * kPictureStride];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  // The first two bytes pick the codes to register; the rest is the font.
  const uint8_t seed = data[0], count = data[1];
  std::vector<uint8_t> font(data + 2, data + size);  // exactly sized: reads past it are caught
  auto f = std::make_unique<FuzzFont>();
  f->SetFontData(font.data(), static_cast<uint32_t>(font.size()));
  std::vector<uint16_t> codes;
  for (uint32_t i = 0; i < count * 4u; ++i) codes.push_back(static_cast<uint16_t>(seed * 257 + i * 37));
  for (uint16_t c : codes) {
    CMGlyphQuadUv q;
    f->GetGlyphQuad(&q, f->RegisterChar(c));
    (void)f->FindGlyph(c);
    (void)f->GetCharWidth(c);
  }
  for (uint16_t c : codes) f->UnregisterChar(c);
  if (f->GetRegisteredCount() != 0) __builtin_trap();
  return 0;
}
