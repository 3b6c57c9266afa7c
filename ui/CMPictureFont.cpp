// The glyph cache and the game's picture font.
#include "ui/CMPictureFont.h"

#include <cstdio>
#include <cstring>

#include "ui/CMTextResource.h"

namespace {

// Maps character codes to cells of one glyph picture. SetFontData has to accept the data first,
// because widths, bitmaps and registration all go through the glyph index it sets. RegisterChar
// returns a cell, drawing the glyph into it on the first reference, and GetGlyphQuad turns that
// cell into texture corners. Each counted registration needs one UnregisterChar before the cell
// can be reused.
constexpr uint16_t kFullWidthZero = 0xFF10;

uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

CMPictureFont::CMPictureFont() {
  for (uint32_t i = 0; i < kCells; ++i) {
    // Entry i starts with cell i. Later changes only move entries, so the table keeps naming each
    // cell exactly once.
    table_[i] = {static_cast<uint16_t>(i), 0};
    cells_[i] = {0, nullptr};
  }
}

// The data is used in place and must outlive the font. Registered cells also keep pointers into
// the index, so replace the data only while nothing is registered.
bool CMPictureFont::SetFontData(const uint8_t* data, uint32_t size) {
  index_ = nullptr;
  bitmaps_ = nullptr;
  glyphCount_ = bytesPerGlyph_ = 0;
  cellWidth_ = cellHeight_ = cellsPerRow_ = cellsPerColumn_ = digitWidth_ = 0;
  if (!data || size < 8) return false;
  const uint16_t count = ReadU16(data), bytes = ReadU16(data + 2), aux = ReadU16(data + 4);
  const uint8_t w = data[6], h = data[7];
  // The index follows the 8-byte header and aux 4-byte entries that are skipped. With aux 2 and
  // count 100 it starts at 16 and the bitmaps at 416.
  const uint64_t indexAt = 8ull + 4ull * aux;
  const uint64_t bitmapsAt = indexAt + 4ull * count;
  // The last glyph is read as h rows of w / 2 bytes.
  const uint64_t end = count ? bitmapsAt + uint64_t(bytes) * (count - 1) + uint64_t(w / 2) * h : 0;
  if (count == 0 || w < 2 || (w & 1) || h == 0 || end > size) {
    std::printf("CMPictureFont: font data of %u bytes is not usable\n", size);
    return false;
  }
  // The index is read in place; data buffers are heap blocks, aligned for it.
  if (reinterpret_cast<uintptr_t>(data + indexAt) % alignof(GlyphEntry) != 0) return false;
  glyphCount_ = count;
  bytesPerGlyph_ = bytes;
  cellWidth_ = w;
  cellHeight_ = h;
  cellsPerRow_ = static_cast<uint8_t>(kPictureSize / w > 255 ? 255 : kPictureSize / w);
  // A cell height of 1 would give 256, which does not fit the byte.
  cellsPerColumn_ = static_cast<uint8_t>(kPictureSize / h > 255 ? 255 : kPictureSize / h);
  index_ = reinterpret_cast<const GlyphEntry*>(data + indexAt);
  bitmaps_ = data + bitmapsAt;
  // Needs index_ and glyphCount_ already set, as FindGlyph searches them.
  digitWidth_ = index_[FindGlyph(kFullWidthZero)].advance;
  return true;
}

// The index must be sorted by code. A code it lacks gives glyph 0, so an unknown character is
// measured and drawn as the first glyph.
uint32_t CMPictureFont::FindGlyph(uint16_t code) const {
  if (!index_) return 0;
  uint32_t lo = 0, hi = glyphCount_;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (index_[mid].code == code) return mid;
    if (index_[mid].code < code) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

const CMPictureFont::GlyphEntry* CMPictureFont::GetGlyphIndexEntry(uint16_t code) const {
  return index_ ? &index_[FindGlyph(code)] : nullptr;
}

const uint8_t* CMPictureFont::GetGlyphBits(uint16_t code) const {
  return bitmaps_ ? bitmaps_ + uint32_t(bytesPerGlyph_) * FindGlyph(code) : nullptr;
}

uint32_t CMPictureFont::GetCharWidth(uint16_t code) {
  const GlyphEntry* e = GetGlyphIndexEntry(code);
  return e ? e->advance : 0;
}

// Rows of cells are cellsPerRow_ wide, so the row of a cell divides by that
// (dividing by the cells per column only agrees for square cells).
void CMPictureFont::CellOrigin(uint32_t cell, uint32_t* x, uint32_t* y) const {
  *x = cellsPerRow_ ? (cell % cellsPerRow_) * cellWidth_ : 0;
  *y = cellsPerRow_ ? (cell / cellsPerRow_) * cellHeight_ : 0;
}

void CMPictureFont::GetGlyphQuad(CMGlyphQuadUv* quad, uint32_t cell) {
  const GlyphEntry* e = cell < kCells ? cells_[cell].glyph : nullptr;
  uint32_t x = 0, y = 0;
  CellOrigin(cell, &x, &y);
  // The quad covers the glyph's advance, not the whole cell. In 16 x 16 cells, cell 17 starts at
  // (16, 16); with left 2 and advance 10 the corners are (18, 16) and (28, 32).
  const float left = static_cast<float>(x + (e ? e->left : 0));
  const float top = static_cast<float>(y);
  quad->uv1 = {left, top, 1.0f, 0.0f};
  quad->uv2 = {left + (e ? e->advance : 0), top + cellHeight_, 1.0f, 0.0f};
}

// Looks only at the first registered_ entries, since free entries behind them still carry old
// codes.
uint32_t CMPictureFont::SearchRegistered(uint16_t code, bool* found) const {
  uint32_t lo = 0, hi = registered_;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (table_[mid].code == code) {
      *found = true;
      return mid;
    }
    if (table_[mid].code < code) lo = mid + 1;
    else hi = mid;
  }
  *found = false;
  return lo;
}

uint32_t CMPictureFont::RegisterChar(uint16_t code) {
  bool found = false;
  const uint32_t at = SearchRegistered(code, &found);
  if (found) {
    ++cells_[table_[at].cell].refs;
    return table_[at].cell;
  }
  if (registered_ >= kCells) return 0;  // every cell in use: shown as cell 0, not counted
  // This is the oldest free entry. It is copied out first because the shift below overwrites it:
  // with 3 registered and the new code going to 1, entries 1 and 2 move to 2 and 3.
  Registration entry = table_[registered_];
  entry.code = code;
  cells_[entry.cell] = {1, GetGlyphIndexEntry(code)};
  std::memmove(&table_[at + 1], &table_[at], sizeof(Registration) * (registered_ - at));
  table_[at] = entry;
  ++registered_;
  RenderGlyph(entry.cell, code);
  uploaded_ = 1;
  return entry.cell;
}

void CMPictureFont::UnregisterChar(uint16_t code) {
  bool found = false;
  const uint32_t at = SearchRegistered(code, &found);
  // Also reached for a code that got cell 0 because the table was full; it was never counted, so
  // nothing is released.
  if (!found) return;
  const Registration entry = table_[at];
  if (--cells_[entry.cell].refs > 0) return;
  // Shifts the free entries down along with the registered ones, so the released cell goes behind
  // every other free cell.
  std::memmove(&table_[at], &table_[at + 1], sizeof(Registration) * (kCells - 1 - at));
  table_[kCells - 1] = entry;
  --registered_;
}

CMPictureFontVOSK::CMPictureFontVOSK(int kind) {
  CMTextResource* text = GetTextResource();
  if (text) SetFontData(text->GetFontData(kind), text->GetFontDataSize(kind));
}

CMPictureFontVOSK::~CMPictureFontVOSK() {
  // Counts distinct codes still registered, not their references.
  if (registered_) std::printf("CMPictureFontVOSK : WARNING registration %d Words \n", registered_);
}

void CMPictureFontVOSK::RenderGlyph(uint32_t cell, uint16_t code) { WriteGlyph(GetPixels(0), cell, code); }

void CMPictureFont::WriteGlyph(uint8_t* pixels, uint32_t cell, uint16_t code) const {
  const uint8_t* bits = GetGlyphBits(code);
  if (!pixels || !bits) return;
  uint32_t x = 0, y = 0;
  CellOrigin(cell, &x, &y);
  const uint32_t rowBytes = cellWidth_ / 2;
  if (x / 2 + rowBytes > kPictureStride) return;
  // Rows below the picture are cut off. With 24 x 24 cells there are 10 to a row, so cell 100
  // starts at y 240 and only 16 of its rows are written.
  for (uint32_t row = 0; row < cellHeight_ && y + row < kPictureSize; ++row)
    std::memcpy(pixels + (y + row) * kPictureStride + x / 2, bits + row * rowBytes, rowBytes);
}
