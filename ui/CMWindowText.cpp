// Text representations: registering glyphs, measuring, laying out and drawing.
#include "ui/CMWindowText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ui/CMTextResource.h"
#include "ui/CMWindowMng.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kDigitSpace = 15;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kIdeographicSpace = 0x3000;

// Full-width g, p, q, y sit one pixel lower.
bool HasDescender(uint16_t c) { return c == 0xFF47 || c == 0xFF50 || c == 0xFF51 || c == 0xFF59; }

// Null counts as empty, and text beyond kMaxLength is cut off.
uint32_t RawLength(const uint16_t* text) {
  uint32_t n = 0;
  while (text && text[n] && n < CMWString::kMaxLength) ++n;
  return n;
}

}  // namespace

CMTextRep::~CMTextRep() {
  // Gives the characters back to the font; this needs text_ and quadCount_ as they were when the
  // text was registered.
  UnregisterText(text_.GetText());
  delete[] quads_;
}

// Grows to exactly n and never shrinks. On failure the old array and its capacity stay in use. The
// limit is 0xFFFF because the capacity is kept in 16 bits.
bool CMTextRep::ReserveQuads(uint32_t n) {
  if (n <= quadCapacity_) return true;
  if (n > 0xFFFF) return false;
  auto* grown = new (std::nothrow) CMGlyphQuad[n];
  if (!grown) return false;
  if (quads_) std::memcpy(static_cast<void*>(grown), quads_, sizeof(CMGlyphQuad) * quadCount_);
  delete[] quads_;
  quads_ = grown;
  quadCapacity_ = static_cast<uint16_t>(n);
  return true;
}

void CMTextRep::RegisterText(const uint16_t* text) {
  quadCount_ = 0;
  if (!font_ || !text) return;
  const uint32_t n = RawLength(text);
  // The result may be ignored: the loop stops at the capacity, so if growing failed the text loses
  // its last characters.
  ReserveQuads(n);
  for (uint32_t i = 0; i < n && quadCount_ < quadCapacity_; ++i) {
    if (!IsDrawn(text[i])) continue;
    CMGlyphQuadUv uv;
    font_->GetGlyphQuad(&uv, font_->RegisterChar(text[i]));
    CMGlyphQuad& q = quads_[quadCount_++];
    // Corners and colour remain zero until Layout fills them in.
    q = {};
    q.uv1 = uv.uv1;
    q.uv2 = uv.uv2;
  }
}

void CMTextRep::UnregisterText(const uint16_t* text) {
  if (!font_ || !text) return;
  // Only the characters that got a quad were registered.
  uint32_t registered = quadCount_;
  // With 3 quads for a text of 5 drawn characters, only the first 3 are given back, in the order
  // in which they were registered.
  for (uint32_t i = 0; text[i] && registered > 0; ++i) {
    if (!IsDrawn(text[i])) continue;
    font_->UnregisterChar(text[i]);
    --registered;
  }
}

// The new text registers before the old one unregisters, so the characters
// both share keep their cells and are not written again.
void CMTextRep::SetText(const uint16_t* text) {
  CMWString old(text_);
  const uint16_t oldQuads = quadCount_;
  RegisterText(text);
  const uint16_t newQuads = quadCount_;
  // UnregisterText goes by quadCount_, so the old count stands in for that call. Going from 3
  // drawn characters to 2, the count is 3 here and 2 again afterwards.
  quadCount_ = oldQuads;
  UnregisterText(old.GetText());
  quadCount_ = newQuads;
  static const uint16_t kEmpty[1] = {0};
  text_.Assign(text ? text : kEmpty);
  Measure(text_.GetText(), &textWidth_, &textHeight_);
  flags_ |= kChanged;
}

void CMTextRep::SetFont(int kind) {
  // Must run while font_ is still the old font, since the characters were registered there.
  UnregisterText(text_.GetText());
  quadCount_ = 0;
  fontKind_ = static_cast<uint32_t>(kind);
  CMWindowMng* mng = GetWindowMng();
  font_ = mng ? mng->GetFont(kind) : nullptr;
  if (font_) {
    RegisterText(text_.GetText());
    // Overwrites the size from SetCharSize, so that call has to come after SetFont. Measure then
    // needs the new glyph height.
    glyphWidth_ = static_cast<float>(font_->GetCellWidth());
    glyphHeight_ = static_cast<float>(font_->GetCellHeight());
    Measure(text_.GetText(), &textWidth_, &textHeight_);
  }
  flags_ |= kChanged;
}

void CMTextRep::SetCharSize(float size) {
  glyphWidth_ = size;
  const uint32_t cw = font_ ? font_->GetCellWidth() : 0;
  // Keeps the proportions of the font's cell: a 16 x 20 cell at size 8 becomes 10 high. Without a
  // font the glyph is square.
  glyphHeight_ = cw ? static_cast<float>(font_->GetCellHeight()) * size / static_cast<float>(cw) : size;
  flags_ |= kChanged;
}

// The width is that of the widest line, and each line feed adds a glyph height: lines of 30 and 42
// at height 16 measure 42 x 32. Codes below 33 other than those handled here add nothing.
void CMTextRep::Measure(const uint16_t* text, float* width, float* height) const {
  float w = 0.0f, line = 0.0f, h = glyphHeight_;
  const bool western = IsWesternLanguage(UiLanguage());
  for (uint32_t i = 0; font_ && text && text[i] && i < CMWString::kMaxLength; ++i) {
    const uint16_t c = text[i];
    if (c == kLineFeed) {
      w = std::max(w, line);
      line = 0.0f;
      h += glyphHeight_;
    } else if (c == kDigitSpace) {
      line += static_cast<float>(font_->GetDefaultWidth());
    } else if (c == kSpace) {
      line += static_cast<float>(font_->GetCharWidth(kSpace) / 2);
    } else if (c == kIdeographicSpace) {
      line += western ? 5.0f : static_cast<float>(font_->GetCharWidth(kIdeographicSpace));
    } else if (c >= 33) {
      line += static_cast<float>(font_->GetCharWidth(c));
    }
  }
  *width = std::max(w, line);
  *height = h;
}

void CMTextRep::Layout(const CMDrawState& state) {
  const VtgColor base = state.color;
  VtgColor color = base;
  float x = state.offset.x, y = state.offset.y;
  const float z = state.offset.z;
  const uint8_t align = (textFlags_ & kAlignMask) >> 2;
  // For a width of 100 and a text of 60, right alignment moves x by 40 and centring by 20. Bottom
  // alignment lifts the block by all its lines but one: 16 pixels for two lines of 16.
  if (align == kRight) x += static_cast<float>(width_) - textWidth_;
  else if (align == kCentre) x += (static_cast<float>(width_) - textWidth_) * 0.5f;
  else if (align == kBottom) y -= textHeight_ - glyphHeight_;
  const uint16_t* text = text_.GetText();
  const int32_t length = text_.GetLength();
  float advance = glyphWidth_;
  // Shrinks the step when full-size glyphs would fill or exceed the width: 10 characters of 8 in a
  // width of 55 get a step of 5, as the division drops the fraction.
  if ((textFlags_ & kFitToWidth) && length > 0 && static_cast<float>(width_) <= length * glyphWidth_)
    advance = static_cast<float>(width_ / length);
  CMTextResource* resources = GetTextResource();
  CMColorTable* colors = resources ? resources->GetColorTable() : nullptr;
  const bool western = IsWesternLanguage(UiLanguage());
  // Taken after alignment, so all lines start at the same x and the widest one decides where.
  const float lineStart = x;
  uint16_t q = 0;
  for (int32_t i = 0; text && text[i] && i < length; ++i) {
    const uint16_t c = text[i];
    float a = 0.0f;
    if (c == kLineFeed) {
      x = lineStart;
      y += glyphHeight_ * 1.125f;
    } else if (c == kDigitSpace) {
      a = static_cast<float>(font_->GetDefaultWidth());
    } else if (c >= 16 && c <= 23) {
      // Codes 16 to 23 choose table colours 0 to 7, tinted by the window's colour; the choice
      // holds until the next code.
      const VtgColor* t = colors ? colors->GetColor(c - 16) : &base;
      color = {t->r * base.r, t->g * base.g, t->b * base.b, t->a * base.a};
    } else if (c == kSpace) {
      a = advance * 0.5f;
    } else if (c == kIdeographicSpace) {
      a = western ? 5.0f : advance;
    } else if (c >= 33 && q < quadCount_) {
      // Quads are used up in text order, so this condition has to accept the same characters as
      // IsDrawn, or glyphs and positions drift apart. The bound covers a text cut short by
      // RegisterText.
      a = static_cast<float>(font_->GetCharWidth(c));
      const float dy = HasDescender(c) ? 2.0f : 1.0f;
      CMGlyphQuad& quad = quads_[q++];
      quad.corner1 = {x + 1.0f, y + dy, z, 0.0f};
      quad.corner2 = {x + 1.0f + a, y + dy + glyphHeight_, z, 0.0f};
      quad.color = color;
    }
    // A fixed advance ignores the glyph's own width, though the quad is still drawn at that width.
    x += (textFlags_ & kFixedAdvance) ? advance : a;
  }
}

void CMTextRep::DrawQuads(VtgPacket* packet) {
  CMWindowMng* mng = GetWindowMng();
  VtgStateBlock* set = mng ? mng->GetPictureSet() : nullptr;
  // Checked before the post is opened, so an empty text or a font without data leaves the packet
  // untouched.
  if (!font_ || !font_->HasData() || quadCount_ == 0 || !set) return;
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  // Bound once for the whole text, since the glyphs of a font share one picture.
  w = VtgStateBlock__EmitTexture(w, set, font_->GetPictureSlot());
  for (uint16_t i = 0; i < quadCount_; ++i) {
    const CMGlyphQuad& q = quads_[i];
    w = VtgPrim__DrawTexturedRect(w, &q.corner1, &q.corner2, &q.uv1, &q.uv2, &q.color);
  }
  UiPrim__EndPost(packet, w);
}

void CMWindowTextRep::Draw(VtgPacket* packet) {
  CMWindowRep::Draw(packet);
  if (text_.GetLength() == 0 || !font_) return;
  const CMDrawState& top = TopState();
  // An unchanged text redraws the quads of its last layout.
  if (top.changed) Layout(top);
  DrawQuads(packet);
}

// The icon's right edge lies 2 pixels left of the text, its bottom on the
// bottom of the first line.
void CMWindowIconTextRep::Draw(VtgPacket* packet) {
  CMWindowMng* mng = GetWindowMng();
  // A failed push draws neither text nor icon; after a successful one the Pop at the end must be
  // reached.
  if (!mng || !mng->GetDrawStack()->Push()) return;
  // Copied from the entry below the new top, because drawing the text adds its position and colour
  // to the top. The icon starts again from this copy.
  const CMDrawState parent = mng->GetDrawStack()->entries[mng->GetDrawStack()->top - 1];
  CMWindowTextRep::Draw(packet);
  CMDrawState& top = TopState();
  top = parent;
  // With a parent offset of 0, x 50 and an icon 16 wide this gives 32. DrawAt adds 1, so the icon
  // covers 33 to 49 and the text starts at 51.
  top.offset = {top.offset.x + position_.x - icon_.GetWidth() - 2.0f,
                top.offset.y + position_.y - icon_.GetHeight() + glyphHeight_, top.offset.z + position_.z,
                top.offset.w + 1.0f};
  icon_.DrawAt(packet, top.offset);
  mng->GetDrawStack()->Pop();
}

CMWindowText::CMWindowText() { rep_ = new CMWindowTextRep; }

void CMWindowText::SetFont(int kind) {
  if (Text()) Text()->SetFont(kind);
}
void CMWindowText::SetCharSize(float size) {
  if (Text()) Text()->SetCharSize(size);
}
void CMWindowText::SetFixedAdvance(bool on) {
  if (Text()) Text()->SetTextFlag(CMTextRep::kFixedAdvance, on);
}
void CMWindowText::SetFitToWidth(bool on) {
  if (Text()) Text()->SetTextFlag(CMTextRep::kFitToWidth, on);
}
void CMWindowText::SetAlign(uint8_t align) {
  if (Text()) Text()->SetAlign(align);
}
void CMWindowText::SetText(const uint16_t* text) {
  if (rep_) rep_->SetText(text);
}
void CMWindowText::ClearText() {
  // An empty text still goes through SetText, which gives the old characters back to the font.
  static const uint16_t kEmpty[1] = {0};
  SetText(kEmpty);
}
float CMWindowText::MeasureText(const uint16_t* text) const {
  float w = 0.0f, h = 0.0f;
  // Measures with the current font and leaves the window's own text alone; the height is dropped.
  if (Text()) Text()->Measure(text, &w, &h);
  return w;
}
float CMWindowText::GetTextWidth() const { return Text() ? Text()->GetTextWidth() : 0.0f; }
float CMWindowText::GetTextHeight() const { return Text() ? Text()->GetTextHeight() : 0.0f; }

// NoRep keeps the base from creating a plain text representation, which this assignment would
// otherwise leak.
CMWindowIconText::CMWindowIconText() : CMWindowText(NoRep{}) { rep_ = new CMWindowIconTextRep; }

void CMWindowIconText::SetIcon(int32_t table, int32_t index) {
  if (!IconRep()) return;
  // A negative index gives a flat icon that keeps its last size; an unknown record changes
  // nothing.
  if (index < 0) IconRep()->Icon().SetNoPicture();
  else if (const CMUiPartRecord* r = GetPartRecord(table, index)) IconRep()->Icon().SetPart(r);
}

void CMWindowIconText::SetIconColor(const uint8_t rgba[4]) {
  // Maps bytes to 0 to 1, so 128 becomes about 0.5; the text's own colour is not touched.
  if (IconRep()) IconRep()->Icon().SetColor({rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f});
}

float CMWindowIconText::GetIconWidth() const { return IconRep() ? IconRep()->Icon().GetWidth() : 0.0f; }
float CMWindowIconText::GetIconHeight() const { return IconRep() ? IconRep()->Icon().GetHeight() : 0.0f; }
