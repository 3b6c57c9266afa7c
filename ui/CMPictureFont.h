// Picture fonts: glyphs from the font data copied into a 256 x 256 4-bit
// glyph picture on first use, with reference-counted cells.
//
// The registration table keeps the registered codes sorted (binary search on
// register and unregister) in entries 0..count-1 and the free cells, oldest
// freed first, in the entries after them: a freed cell is reused only after
// every cell freed before it, so glyphs a screen flips between stay uploaded.
#pragma once

#include <cstdint>

#include "ui/CMTextureHolder.h"
#include "vtg/VtgMath.h"

// The texture corners of one glyph: (left, top, 1, 0) and (right, bottom, 1, 0).
struct CMGlyphQuadUv {
  VtgVector uv1;
  VtgVector uv2;
};

class CMFont : public CMTextureHolder {
 public:
  ~CMFont() override = default;
  virtual void GetGlyphQuad(CMGlyphQuadUv* quad, uint32_t cell) { (void)quad, (void)cell; }
  virtual uint32_t RegisterChar(uint16_t code) { return (void)code, 0; }
  virtual void UnregisterChar(uint16_t code) { (void)code; }
  virtual uint32_t GetCellWidth() { return 0; }
  virtual uint32_t GetCellHeight() { return 0; }
  virtual uint32_t GetCharWidth(uint16_t code) { return (void)code, 0; }
  virtual uint32_t GetDefaultWidth() { return 0; }
  virtual uint32_t GetPictureSlot() { return 0; }
  virtual void RenderGlyph(uint32_t cell, uint16_t code) = 0;
};

class CMPictureFont : public CMFont {
 public:
  static constexpr uint32_t kCells = 256;
  static constexpr uint32_t kPictureSize = 256;      // pixels, square
  static constexpr uint32_t kPictureStride = 128;    // bytes per row at 4 bits

  // One entry of the font data's glyph index.
  struct GlyphEntry {
    uint8_t left;
    uint8_t advance;
    uint16_t code;
  };

  CMPictureFont();
  ~CMPictureFont() override = default;

  // Reads the header; data that is null, too short for its glyphs or has cells
  // that do not fit the picture leaves the font without glyphs (it registers
  // and measures as empty and draws nothing).
  bool SetFontData(const uint8_t* data, uint32_t size);
  bool HasData() const { return index_ != nullptr; }

  void GetGlyphQuad(CMGlyphQuadUv* quad, uint32_t cell) override;
  uint32_t RegisterChar(uint16_t code) override;
  void UnregisterChar(uint16_t code) override;
  uint32_t GetCharWidth(uint16_t code) override;
  uint32_t GetDefaultWidth() override { return digitWidth_; }
  uint32_t GetPictureSlot() override { return pictureSlot_; }

  uint32_t FindGlyph(uint16_t code) const;
  const GlyphEntry* GetGlyphIndexEntry(uint16_t code) const;
  const uint8_t* GetGlyphBits(uint16_t code) const;
  void SetPictureSlot(uint32_t slot) { pictureSlot_ = slot; }
  // Copies a glyph's rows into its cell of a 256 x 256 4-bit picture.
  void WriteGlyph(uint8_t* pixels, uint32_t cell, uint16_t code) const;
  void Flush() { uploaded_ = 0; }

  uint8_t IsUploaded() const { return uploaded_; }
  uint32_t GetRegisteredCount() const { return registered_; }
  uint32_t GetGlyphCount() const { return glyphCount_; }
  // Entry i of the registration table (cell, code) and a cell's references.
  uint16_t GetEntryCell(uint32_t i) const { return i < kCells ? table_[i].cell : 0; }
  uint16_t GetEntryCode(uint32_t i) const { return i < kCells ? table_[i].code : 0; }
  uint32_t GetCellRefs(uint32_t cell) const { return cell < kCells ? cells_[cell].refs : 0; }

 protected:
  // Top-left pixel of a cell in the glyph picture.
  void CellOrigin(uint32_t cell, uint32_t* x, uint32_t* y) const;

  uint8_t uploaded_ = 1;
  uint16_t registered_ = 0;
  uint16_t glyphCount_ = 0;
  uint16_t bytesPerGlyph_ = 0;
  uint8_t cellWidth_ = 0;
  uint8_t cellHeight_ = 0;
  uint8_t cellsPerRow_ = 0;
  uint8_t cellsPerColumn_ = 0;
  uint8_t digitWidth_ = 0;
  const GlyphEntry* index_ = nullptr;  // font data, not owned
  const uint8_t* bitmaps_ = nullptr;

 private:
  struct Registration {
    uint16_t cell;
    uint16_t code;
  };
  struct Cell {
    uint32_t refs;
    const GlyphEntry* glyph;
  };
  // Index of the code among the registered entries, or where it would go.
  uint32_t SearchRegistered(uint16_t code, bool* found) const;

  Registration table_[kCells];
  Cell cells_[kCells];
  uint32_t pictureSlot_ = 0;
};

// The game's font of kind 1 (main) or 2 (small): data from the text resources,
// glyphs written into its own glyph picture.
class CMPictureFontVOSK : public CMPictureFont {
 public:
  explicit CMPictureFontVOSK(int kind);
  ~CMPictureFontVOSK() override;

  uint32_t GetCellWidth() override { return cellWidth_; }
  uint32_t GetCellHeight() override { return cellHeight_; }
  void RenderGlyph(uint32_t cell, uint16_t code) override;
};
