// vosktool font: font data files rendered from an outline or bitmap font
// through FreeType, and a picture of a font file's glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ge/GeImage.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/MessageWriter.h"

namespace {

// Turns a font into square cells of 4-bit pixels, and such a file back into a picture. Build
// gathers the character codes, opens the font at the cell size and works out one baseline for all
// glyphs; Render then draws each code into a cell and AddRim recodes it when a rim is wanted. The
// collected glyphs go to the font writer in ascending order of code. Dump goes the other way and
// needs no FreeType.
const char kHelp[] =
    "usage: vosktool font build FONT OUT.dat [--size 16|12|10] [--chars TEXT.txt] [--outline]\n"
    "       vosktool font dump FILE OUT.png\n"
    "build renders printable ASCII, U+3000 and the full-width forms U+FF01-U+FF5E\n"
    "(drawn from their ASCII glyphs when the font has none), plus every character\n"
    "of TEXT.txt, into square cells of the given size (default 16). FONT is any\n"
    "font FreeType reads (TrueType, OpenType, BDF); mind its licence. A pixel is\n"
    "the glyph's coverage 0-15; with --outline the glyph gets a one-pixel dark rim\n"
    "instead: 1-5 the rim's coverage, 6-15 the glyph from dark to full, for a\n"
    "palette of black at rising alpha then opaque grey up to white.\n"
    "dump draws the glyphs 16 to a row, white on black.\n";

// Gives 95 ASCII codes, the wide space and 94 full-width forms, 190 in all. The full-width range
// mirrors ASCII 0x21 to 0x7E, which Render relies on for its fallback.
std::vector<uint16_t> DefaultCodes() {
  std::vector<uint16_t> codes;
  for (uint16_t c = 32; c < 127; ++c) codes.push_back(c);
  codes.push_back(0x3000);
  for (uint16_t c = 0xFF01; c <= 0xFF5E; ++c) codes.push_back(c);
  return codes;
}

// Renders one code into a cell; false when neither it nor its ASCII form exists.
bool Render(FT_Face face, uint16_t code, uint32_t cell, int baseline, writers::FontGlyph* out) {
  // FreeType gives index 0 for a character the font lacks, so 0 leads on to the fallbacks.
  FT_UInt index = FT_Get_Char_Index(face, code);
  // Full-width forms lie 0xFEE0 above their ASCII partners: 0xFF21 - 0xFEE0 = 0x41, the letter A.
  // The glyph is still stored under the full-width code.
  if (!index && code >= 0xFF01 && code <= 0xFF5E) index = FT_Get_Char_Index(face, code - 0xFEE0);
  if (!index && code == 0x3000) index = FT_Get_Char_Index(face, ' ');
  if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  out->code = code;
  out->left = 0;
  // FreeType's advance is in 64ths of a pixel, so 640 becomes 10. The clamp keeps it from 1 to the
  // cell width, so a glyph neither stands still nor steps past its cell.
  out->advance = static_cast<uint8_t>(std::clamp<long>(face->glyph->advance.x >> 6, 1, cell));
  // The wide space fills a whole cell even when it was drawn from the narrow ASCII space.
  if (code == 0x3000) out->advance = static_cast<uint8_t>(cell);
  out->pixels.assign(cell * cell, 0);
  // A glyph that reaches left of its origin is moved to column 0 instead of losing its edge.
  // bitmap_top counts up from the baseline while rows count down, so baseline 13 and top 11 put
  // the first row at 2.
  const int x0 = std::max(0, face->glyph->bitmap_left), y0 = baseline - face->glyph->bitmap_top;
  for (unsigned r = 0; r < bm.rows; ++r) {
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = x0 + static_cast<int>(c), y = y0 + static_cast<int>(r);
      // Whatever falls outside the cell is cut off; without this test a tall or wide glyph would
      // write outside pixels.
      if (x < 0 || y < 0 || x >= static_cast<int>(cell) || y >= static_cast<int>(cell)) continue;
      // The cast makes the product signed, because pitch is negative for bitmaps stored bottom row
      // first.
      const uint8_t* row = bm.buffer + static_cast<long>(r) * bm.pitch;
      // One-bit bitmaps hold eight pixels a byte, leftmost in the top bit; a set bit becomes 255
      // so that both formats give 15 after the shift below.
      const uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c / 8] >> (7 - c % 8)) & 1) * 255 : row[c];
      out->pixels[y * cell + x] = static_cast<uint8_t>(v >> 4);
    }
  }
  return true;
}

// Recodes coverage 0-15 for the rimmed palette: a pixel inside the glyph is
// opaque, from the rim's black to the glyph's white; one beside it is the rim.
void AddRim(writers::FontGlyph* g, uint32_t cell) {
  // Works from a copy, since the pixels are rewritten in place and each one needs the untouched
  // coverage of its neighbours.
  const std::vector<uint8_t> cover = g->pixels;
  for (uint32_t y = 0; y < cell; ++y)
    for (uint32_t x = 0; x < cell; ++x) {
      const uint8_t c = cover[y * cell + x];
      uint8_t near = 0;
      // Finds the highest coverage in the 3 by 3 block around the pixel, itself included, cut at
      // the cell's edges. y and x are unsigned, so 0 is tested before subtracting to keep it from
      // wrapping.
      for (uint32_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, cell - 1); ++ny)
        for (uint32_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, cell - 1); ++nx)
          near = std::max(near, cover[ny * cell + nx]);
      uint8_t v = 0;
      // Coverage 2 to 15 maps to 6 to 15: 2 gives 5 + 27 / 15 = 6, and 15 gives 5 + 157 / 15 = 15.
      // Coverage 1 counts as rim. A rim pixel gets 1 to 5: near 15 gives 82 / 15 = 5, and near 1
      // gives 0, raised to 1 so the rim does not vanish.
      if (c >= 2)
        v = static_cast<uint8_t>(5 + (c * 10 + 7) / 15);
      else if (near > 0)
        v = static_cast<uint8_t>(std::max(1, (near * 5 + 7) / 15));
      g->pixels[y * cell + x] = v;
    }
}

// args[1] is the font and args[2] the output, so options begin at 3. They are all checked before
// FreeType is started, and the returns in that loop have nothing to release.
int Build(const std::vector<std::string>& args) {
  uint32_t size = 16;
  bool rim = false;
  std::vector<uint16_t> codes = DefaultCodes();
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 1 < args.size()) {
      // Text that is no number gives 0 here, which the size check after the loop refuses.
      size = static_cast<uint32_t>(std::atoi(args[++i].c_str()));
    } else if (args[i] == "--chars" && i + 1 < args.size()) {
      std::vector<uint8_t> text;
      std::string err;
      if (!writers::ReadWholeFile(args[++i], &text, &err)) return vosktool::Fail("font", err);
      // Codes below 33 are left out: line ends and other controls have no glyph to draw, and the
      // space is in the default set already.
      for (char16_t c : writers::Utf8ToUtf16(std::string(text.begin(), text.end())))
        if (c >= 33) codes.push_back(c);
    } else if (args[i] == "--outline") {
      rim = true;
    } else if (args[i] == "--size" || args[i] == "--chars") {
      std::fprintf(stderr, "vosktool font: %s needs a value\n%s", args[i].c_str(), kHelp);
      return 2;
    } else {
      std::fprintf(stderr, "vosktool font: unknown option '%s'\n%s", args[i].c_str(), kHelp);
      return 2;
    }
  }
  if (size != 16 && size != 12 && size != 10) {
    std::fprintf(stderr, "vosktool font: --size must be 16, 12 or 10\n");
    return 2;
  }
  std::sort(codes.begin(), codes.end());
  // unique drops only neighbouring repeats, hence the sort before it. A text names the same
  // character many times, and each may have just one glyph.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib)) return std::fprintf(stderr, "vosktool font: FreeType did not start\n"), 1;
  if (FT_New_Face(lib, args[1].c_str(), 0, &face)) {
    FT_Done_FreeType(lib);
    std::fprintf(stderr, "vosktool font: '%s' is not a font FreeType reads\n", args[1].c_str());
    return 1;
  }
  // Outline fonts scale to the cell; bitmap fonts take their nearest strike.
  if (FT_IS_SCALABLE(face)) {
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, size);
  } else if (face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - int(size)) < std::abs(face->available_sizes[best].height - int(size)))
        best = i;
    FT_Select_Size(face, best);
  }
  // These metrics are in 64ths of a pixel too, and FreeType's descender is negative below the
  // baseline, so it is negated to a depth.
  const long ascender = face->size->metrics.ascender >> 6, descender = -(face->size->metrics.descender >> 6);
  // Centres the line height in the cell. With size 16, ascender 15 and descender 4 the spare room
  // is -3, half of it -1, and the baseline lands on 14. The clamp keeps it within the cell for
  // fonts with odd metrics.
  const int baseline = static_cast<int>(std::clamp<long>(ascender + (long(size) - ascender - descender) / 2, 0, size));
  writers::FontImage font;
  font.cellWidth = font.cellHeight = static_cast<uint8_t>(size);
  for (uint16_t code : codes) {
    writers::FontGlyph g;
    // A code the font cannot draw is skipped without a message; the build fails only when no glyph
    // at all is left.
    if (!Render(face, code, size, baseline, &g)) continue;
    if (rim) AddRim(&g, size);
    font.glyphs.push_back(std::move(g));
  }
  // The face must go before its library. The glyphs hold their own pixels by now, so the font can
  // be written afterwards.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (font.glyphs.empty()) return std::fprintf(stderr, "vosktool font: no glyph rendered\n"), 1;
  std::string err;
  if (!writers::WriteWholeFile(args[2], writers::BuildFontFile(font), &err)) return vosktool::Fail("font", err);
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  std::vector<uint8_t> in;
  std::string err;
  writers::FontImage font;
  if (!writers::ReadWholeFile(args[1], &in, &err) || !writers::ReadFontFile(in.data(), in.size(), &font, &err))
    return vosktool::Fail("font", args[1] + ": " + err);
  const uint32_t w = font.cellWidth, h = font.cellHeight, n = static_cast<uint32_t>(font.glyphs.size());
  ge::Image img;
  img.width = 16 * w;
  // Rounds up to whole rows, 17 glyphs giving 2, and keeps one row for an empty font so the
  // picture has a height.
  img.height = std::max(1u, (n + 15) / 16) * h;
  img.rgba.assign(size_t(img.width) * img.height * 4, 0);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < w * h; ++k) {
      // Glyph 17 of a 16-pixel font stands in column 1 of row 1, so its first pixel is at 16, 16.
      const uint32_t x = (i % 16) * w + k % w, y = (i / 16) * h + k / w;
      uint8_t* px = &img.rgba[(size_t(y) * img.width + x) * 4];
      // 17 spreads 0-15 over the full byte: 15 * 17 = 255.
      px[0] = px[1] = px[2] = static_cast<uint8_t>(font.glyphs[i].pixels[k] * 17);
      px[3] = 255;
    }
  }
  if (!ge::WritePng(args[2], img, &err)) return vosktool::Fail("font", err);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // build may carry options after its two paths, so it takes three arguments or more; dump takes
  // exactly three.
  if (args.size() >= 3 && args[0] == "build") return Build(args);
  if (args.size() == 3 && args[0] == "dump") return Dump(args);
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("font", "build font data files through FreeType, or draw one", Run);
