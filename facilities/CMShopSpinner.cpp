// The quantity spinner and its picture.
#include "facilities/CMShopSpinner.h"

#include "core/CMPadMng.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "ui/CMWindowText.h"

namespace {

// Lets the player choose a number with up and down and shows it beside a window. The spinner reads
// the pad, changes its value and asks its part to flash an arrow; the part reads the value back
// through its owner pointer and places nine sprites around the digits. A layout must follow a
// change of value, because only the layout rewrites the digits, while the part's update just moves
// arrows and texts.
struct PieceSpec {
  CMSpriteUv uv;
  int16_t width, height, dx, dy;
};
// The order matters: 0 to 2 form the upper half of the box, 3 to 5 the lower half, and 6 and 7 are
// the arrows that the constants below index.
constexpr PieceSpec kPieces[8] = {
    {{39, 0, 44, 15}, 6, 16, -5, -10},   {{47, 0, 48, 15}, 15, 16, 0, -10},  {{52, 0, 58, 15}, 7, 16, 15, -10},
    {{39, 16, 44, 31}, 6, 16, -5, 5},    {{47, 16, 48, 31}, 15, 16, 0, 5},   {{52, 16, 58, 31}, 7, 16, 15, 5},
    {{62, 0, 77, 15}, 16, 16, 0, -28},   {{62, 16, 77, 31}, 16, 16, 0, 23},
};
constexpr int32_t kUpArrow = 6, kDownArrow = 7, kBacking = 8;

}  // namespace

CMShopSpinnerPart::CMShopSpinnerPart(CMShopSpinner* owner) : owner_(owner), flashTimer_(new CMFrameTimer) {
  number_ = shop::NewText(2);
  filler_ = shop::NewText(2);
  for (int32_t i = 0; i < 8; ++i) pieces_[i] = shop::MakePiece(shop::kFrameSet, kPieces[i].uv, 0.0f);
  pieces_[kBacking] = shop::MakeSquare(0, 0, 0, 0.5f, 1.0f);
}

CMShopSpinnerPart::~CMShopSpinnerPart() {
  delete flashTimer_;
  for (CMSprite2D*& s : pieces_) shop::Release(s);
  delete number_;
  delete filler_;
}

void CMShopSpinnerPart::PlaceTexts(int32_t lift) {
  const int32_t y = y_ + shop::TextDy() - lift;
  if (number_) number_->SetPosition(x_, y);
  if (filler_) filler_->SetPosition(x_, y);
}

void CMShopSpinnerPart::Layout() {
  shop::SetNumberText(number_, 131, 7, owner_->GetValue(), owner_->GetDigits());
  if (owner_->GetValue() < 10)
    shop::SetText(filler_, 131, 1);
  else
    shop::Clear(filler_);
  PlaceTexts(0);
  for (int32_t i = 0; i < 8; ++i)
    shop::Place(pieces_[i], x_ + kPieces[i].dx, y_ + kPieces[i].dy, kPieces[i].width, kPieces[i].height);
  shop::Place(pieces_[kBacking], x_ - 5, y_ - 5, 25, 25);
}

void CMShopSpinnerPart::SetPosition(int32_t x, int32_t y) {
  x_ = static_cast<int16_t>(x);
  y_ = static_cast<int16_t>(y);
  Layout();
}

void CMShopSpinnerPart::SetVisible(bool on) {
  for (CMSprite2D* s : pieces_) shop::Show(s, on);
}

void CMShopSpinnerPart::Flash(int32_t direction) {
  flash_ = direction;
  flashTimer_->Start(3);
}

void CMShopSpinnerPart::Update() {
  const int32_t arrow = flash_ == 1 ? kDownArrow : flash_ == 2 ? kUpArrow : -1;
  if (arrow >= 0) {
    if (flashTimer_->IsFired()) {
      flash_ = 0;
    } else {
      // The arrow jumps 5 pixels away from the box: the up arrow goes from y_ - 28 to y_ - 33, the
      // down arrow from y_ + 23 to y_ + 28.
      shop::Place(pieces_[arrow], x_ + kPieces[arrow].dx, y_ + kPieces[arrow].dy + (arrow == kDownArrow ? 5 : -5));
    }
  }
  // Also reached in the update where the timer fires, so the arrows return to rest in that same
  // call.
  if (flash_ == 0) {
    shop::Place(pieces_[kUpArrow], x_ + kPieces[kUpArrow].dx, y_ + kPieces[kUpArrow].dy);
    shop::Place(pieces_[kDownArrow], x_ + kPieces[kDownArrow].dx, y_ + kPieces[kDownArrow].dy);
  }
  PlaceTexts(flash_ ? 2 : 0);
  if (number_) number_->Update();
  if (filler_) filler_->Update();
  flashTimer_->Tick();
}

void CMShopSpinnerPart::Draw(VtgPacket* packet) {
  if (!owner_->IsVisible()) return;
  if (number_) number_->Draw(packet);
  if (filler_) filler_->Draw(packet);
}

// part_ is built before owner_ is set, which works because the part's constructor only stores the
// spinner's pointer; Layout has to wait for the body.
CMShopSpinner::CMShopSpinner(CMShopWindow* owner) : part_(new CMShopSpinnerPart(this)), owner_(owner) { Layout(); }

CMShopSpinner::~CMShopSpinner() { delete part_; }

void CMShopSpinner::Update() {
  if (!active_) return;
  const uint16_t repeat = shop::Repeat();
  if (repeat & kPadDown) {
    if (value_ - 1 >= 1) {
      --value_;
      part_->Flash(1);
      PlaySoundEffect(shop::kSeCursor);
    } else {
      value_ = 1;
    }
    Layout();
  } else if (repeat & kPadUp) {
    if (value_ + 1 <= max_) {
      ++value_;
      part_->Flash(2);
      PlaySoundEffect(shop::kSeCursor);
    } else {
      // Pulls the value back if the maximum was lowered beneath it, since SetMax does not clamp: 5
      // with a maximum of 3 becomes 3.
      value_ = max_;
    }
    Layout();
  }
  part_->Update();
}

void CMShopSpinner::Draw(VtgPacket* packet) { part_->Draw(packet); }

void CMShopSpinner::Layout() {
  if (!owner_) return part_->Layout();
  part_->SetPosition(owner_->GetX() + owner_->GetOuterWidth() + 20,
                     owner_->GetY() + owner_->GetOuterHeight() / 2 - 10);
}

void CMShopSpinner::SetVisible(bool on) {
  visible_ = on;
  part_->SetVisible(on);
}

void CMShopSpinner::SetPartPosition(int32_t x, int32_t y) { part_->SetPosition(x, y); }
