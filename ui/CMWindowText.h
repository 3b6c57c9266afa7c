// Text labels: UTF-16 text in one of the window manager's picture fonts, with
// alignment, colour codes, fixed or fit-to-width advance. The glyph quads are
// built when the text is set and laid out again only after something changed.
#pragma once

#include <cstdint>

#include "core/CMWString.h"
#include "ui/CMPictureFont.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowPart.h"

// One drawn character: screen corners, texture corners, colour.
struct CMGlyphQuad {
  VtgVector corner1;
  VtgVector corner2;
  VtgVector uv1;
  VtgVector uv2;
  VtgColor color;
};

class CMTextRep : public CMWindowRep {
 public:
  enum TextFlags : uint8_t { kFitToWidth = 1, kFixedAdvance = 2, kAlignMask = 12 };
  enum Align : uint8_t { kLeft = 0, kRight = 1, kBottom = 2, kCentre = 3 };

  CMTextRep() = default;
  ~CMTextRep() override;

  void SetText(const uint16_t* text) override;
  void SetFont(int kind);
  void SetCharSize(float size);
  void SetTextFlag(uint8_t flag, bool on) { textFlags_ = on ? textFlags_ | flag : textFlags_ & ~flag, flags_ |= kChanged; }
  void SetAlign(uint8_t align) { textFlags_ = (textFlags_ & ~kAlignMask) | (align & 3) << 2, flags_ |= kChanged; }
  // The width and height a text would have in this font (font units).
  void Measure(const uint16_t* text, float* width, float* height) const;

  float GetTextWidth() const { return textWidth_; }
  float GetTextHeight() const { return textHeight_; }
  float GetGlyphWidth() const { return glyphWidth_; }
  float GetGlyphHeight() const { return glyphHeight_; }
  CMPictureFont* GetFont() const { return font_; }
  const CMWString& GetString() const { return text_; }
  uint16_t GetQuadCount() const { return quadCount_; }
  const CMGlyphQuad* GetQuads() const { return quads_; }
  // Room for n quads; false (and the old room kept) when the heap is full.
  bool ReserveQuads(uint32_t n);

 protected:
  static bool IsDrawn(uint16_t c) { return c >= 33 && c != 0x3000; }
  void RegisterText(const uint16_t* text);
  void UnregisterText(const uint16_t* text);
  void Layout(const CMDrawState& state);
  void DrawQuads(VtgPacket* packet);

  uint8_t textFlags_ = 0;
  float glyphWidth_ = 16.0f;
  float glyphHeight_ = 16.0f;
  float textWidth_ = 0.0f;
  float textHeight_ = 0.0f;
  uint32_t fontKind_ = 0;
  CMPictureFont* font_ = nullptr;
  uint16_t quadCount_ = 0;
  uint16_t quadCapacity_ = 0;
  CMGlyphQuad* quads_ = nullptr;
  CMWString text_;
};

class CMWindowTextRep : public CMTextRep {
 public:
  void Draw(VtgPacket* packet) override;
};

class CMWindowIconTextRep : public CMWindowTextRep {
 public:
  void Draw(VtgPacket* packet) override;
  CMWindowPartRep& Icon() { return icon_; }

 private:
  CMWindowPartRep icon_;
};

class CMWindowText : public CMWindow {
 public:
  CMWindowText();
  // For derived handles that make their own representation.
  struct NoRep {};
  explicit CMWindowText(NoRep) {}

  void SetFont(int kind);
  void SetCharSize(float size);
  void SetFixedAdvance(bool on);
  void SetFitToWidth(bool on);
  void SetAlign(uint8_t align);
  void SetText(const uint16_t* text);
  void ClearText();
  float MeasureText(const uint16_t* text) const;
  float GetTextWidth() const;
  float GetTextHeight() const;

 protected:
  CMTextRep* Text() const { return static_cast<CMTextRep*>(rep_); }
};

// A text with a picture part drawn to its left.
class CMWindowIconText : public CMWindowText {
 public:
  CMWindowIconText();
  void SetIcon(int32_t table, int32_t index);
  void SetIconColor(const uint8_t rgba[4]);
  float GetIconWidth() const;
  float GetIconHeight() const;

 private:
  CMWindowIconTextRep* IconRep() const { return static_cast<CMWindowIconTextRep*>(rep_); }
};
