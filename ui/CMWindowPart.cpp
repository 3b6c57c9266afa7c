// The part tables and the part, rectangle and spinning part widgets.
#include "ui/CMWindowPart.h"

#include <cmath>

#include "ui/CMWindowMng.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Binds a picture of the manager's picture set; false when there is none.
uint32_t* BindPicture(uint32_t* w, int32_t slot) {
  // Without a manager, a picture set or a slot of 0 or more, the write pointer comes back unmoved
  // and no texture is emitted.
  CMWindowMng* mng = GetWindowMng();
  VtgStateBlock* set = mng ? mng->GetPictureSet() : nullptr;
  return set && slot >= 0 ? VtgStateBlock__EmitTexture(w, set, static_cast<uint32_t>(slot)) : w;
}

}  // namespace

// Takes the size from the record as well, so a width or height set earlier is replaced; position
// and colour stay.
void CMWindowPartRep::SetPart(const CMUiPartRecord* r) {
  slot_ = static_cast<int32_t>(r->picture);
  uv1_ = {r->left, r->top, 1.0f, 0.0f};
  uv2_ = {r->right, r->bottom, 1.0f, 0.0f};
  width_ = static_cast<uint16_t>(r->width);
  height_ = static_cast<uint16_t>(r->height);
  flags_ |= kChanged;
}

void CMWindowPartRep::Draw(VtgPacket* packet) {
  // Must run first: it adds this window's position to the top state, whose offset the next line
  // reads.
  CMWindowRep::Draw(packet);
  DrawAt(packet, TopState().offset);
}

// Parts draw in their own colour: only text takes the inherited one.
void CMWindowPartRep::DrawAt(VtgPacket* packet, const VtgVector& o) {
  // Both corners shift by one pixel, so the size is kept: offset (10, 20) with a 30 x 8 part gives
  // (11, 21) and (41, 29). The offset's z is dropped here, while the rectangle and the spinning
  // part keep it.
  corner1_ = {o.x + 1.0f, o.y + 1.0f, 0.0f, 0.0f};
  corner2_ = {o.x + 1.0f + width_, o.y + 1.0f + height_, 0.0f, 0.0f};
  drawColor_ = color_;
  uint32_t* w = UiPrim__BeginPost(packet);
  // Without room for the post nothing is drawn, and EndPost must not run either.
  if (!w) return;
  if (slot_ >= 0) {
    w = BindPicture(w, slot_);
    w = VtgPrim__DrawTexturedRect(w, &corner1_, &corner2_, &uv1_, &uv2_, &drawColor_);
  } else {
    w = VtgPrim__DrawRect(w, &corner1_, &corner2_, &drawColor_);
  }
  UiPrim__EndPost(packet, w);
}

CMWindowPart::CMWindowPart() { rep_ = new CMWindowPartRep; }

void CMWindowPart::SetPart(int32_t table, int32_t index) {
  auto* rep = static_cast<CMWindowPartRep*>(rep_);
  if (!rep || table < 0 || table > 2) return;
  // Only the slot changes, so the flat rectangle keeps the size of the last part or of the last
  // SetWidth and SetHeight.
  if (index < 0) {
    rep->SetNoPicture();
  } else if (const CMUiPartRecord* r = GetPartRecord(table, index)) {
    rep->SetPart(r);
  }
}

void CMWindowRectRep::Draw(VtgPacket* packet) {
  CMWindowRep::Draw(packet);
  const VtgVector& o = TopState().offset;
  const VtgVector c1 = {o.x + 1.0f, o.y + 1.0f, o.z, 0.0f};
  const VtgVector c2 = {o.x + 1.0f + width_, o.y + 1.0f + height_, o.z, 0.0f};
  if (uint32_t* w = UiPrim__BeginPost(packet)) UiPrim__EndPost(packet, VtgPrim__DrawRect(w, &c1, &c2, &color_));
}

CMWindowRect::CMWindowRect() { rep_ = new CMWindowRectRep; }

void CMWindowSpinPartRep::SetTexRect(float left, float top, float right, float bottom) {
  uv_[0] = {left, top, 1.0f, 0.0f};
  uv_[1] = {right, top, 1.0f, 0.0f};
  uv_[2] = {left, bottom, 1.0f, 0.0f};
  uv_[3] = {right, bottom, 1.0f, 0.0f};
  flags_ |= kChanged;
}

// The rectangle turns about its centre, which stays where the unturned part's
// centre would be.
void CMWindowSpinPartRep::Draw(VtgPacket* packet) {
  CMWindowRep::Draw(packet);
  const VtgVector& o = TopState().offset;
  const float hw = width_ * 0.5f, hh = height_ * 0.5f;
  const float c = std::cos(angle_), s = std::sin(angle_);
  const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  for (int i = 0; i < 4; ++i) {
    // Turns each corner about (0, 0), then moves it to the centre. For 20 x 10 at offset (100,
    // 50), a quarter turn takes (-10, -5) to (5, -10), which ends at (116, 46).
    const float x = local[i][0] * c - local[i][1] * s, y = local[i][0] * s + local[i][1] * c;
    corners_[i] = {x + o.x + hw + 1.0f, y + o.y + hh + 1.0f, o.z, 0.0f};
  }
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  w = BindPicture(w, slot_);
  // The triangles share the edge from top right to bottom left; corners and texture coordinates
  // must be picked in the same order.
  const VtgVector first[3] = {corners_[0], corners_[1], corners_[2]}, firstUv[3] = {uv_[0], uv_[1], uv_[2]};
  const VtgVector second[3] = {corners_[1], corners_[3], corners_[2]}, secondUv[3] = {uv_[1], uv_[3], uv_[2]};
  w = VtgPrim__DrawTexturedTriangle(w, first, firstUv, &color_);
  w = VtgPrim__DrawTexturedTriangle(w, second, secondUv, &color_);
  UiPrim__EndPost(packet, w);
}

CMWindowSpinPart::CMWindowSpinPart() { rep_ = new CMWindowSpinPartRep; }

void CMWindowSpinPart::SetPart(int32_t table, int32_t index) {
  const CMUiPartRecord* r = GetPartRecord(table, index);
  if (!Spin() || !r) return;
  // Setting the slot does not raise kChanged by itself; the texture rectangle and size set after
  // it do.
  Spin()->SetPictureSlot(static_cast<int32_t>(r->picture));
  Spin()->SetTexRect(r->left, r->top, r->right, r->bottom);
  Spin()->SetWidth(static_cast<uint16_t>(r->width));
  Spin()->SetHeight(static_cast<uint16_t>(r->height));
}

void CMWindowSpinPart::SetTexRect(float left, float top, float right, float bottom) {
  if (Spin()) Spin()->SetTexRect(left, top, right, bottom);
}

void CMWindowSpinPart::SetPictureSlot(int32_t slot) {
  if (Spin()) Spin()->SetPictureSlot(slot);
}
