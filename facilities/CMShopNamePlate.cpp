// The facility name plate and its slide.
#include "facilities/CMShopNamePlate.h"

#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "ui/CMWindowButtonGuide.h"

namespace {

// Builds the title plate from seven sprites and a button guide and moves them as one. Layout
// places every part relative to x_ and y_, so moving the plate means changing y_ and calling
// Layout again. SlideIn starts a timer, and Update derives y_ from its count until it fires, then
// sets done_, which stays set until the next slide.
constexpr int32_t kBarSet = 86;

// Kinds sharing a set have their names stacked in one picture, and the constructor picks the row.
// An unknown kind gives -1.
int32_t NameSet(int32_t kind) {
  switch (kind) {
    case 0:
    case 2:
      return 85;
    case 1:
    case 4:
      return 205;
    case 3:
      return 249;
    case 5:
    case 6:
      return 206;
    default:
      return -1;
  }
}

// The right edge of the name picture by language.
int32_t NameRight(int32_t language) {
  // These are inclusive edges, so the widths are one more: 136, 144 and 112.
  if (language == 3) return 135;
  if (language == 1 || (language >= 4 && language <= 8)) return 143;
  return 111;
}

struct Colours {
  CMSpriteUv band, end;
};
// Indexed by kind. Kind 3 repeats the coordinates of kind 0 but reads them from set 250 instead of
// 207.
constexpr Colours kColours[7] = {
    {{2, 0, 3, 39}, {6, 0, 17, 40}},     {{62, 0, 63, 39}, {66, 0, 77, 40}},   {{22, 0, 23, 39}, {26, 0, 37, 40}},
    {{2, 0, 3, 39}, {6, 0, 17, 40}},     {{42, 0, 43, 39}, {46, 0, 57, 40}},   {{82, 0, 83, 39}, {86, 0, 97, 40}},
    {{102, 0, 103, 39}, {106, 0, 117, 40}},
};

}  // namespace

CMShopNamePlate::CMShopNamePlate(int32_t kind) : timer_(new CMFrameTimer) {
  const int32_t right = NameRight(shop::Language());
  nameWidth_ = right + 1;
  // Splits the shared sets: 0 above 2, 4 above 1 and 5 above 6. The lower name covers rows 32 to
  // 63.
  const bool lowerRow = kind == 1 || kind == 2 || kind == 6;
  const uint16_t top = lowerRow ? 32 : 0;
  const int32_t nameSet = NameSet(kind);
  sprites_[0] = shop::MakePiece(nameSet < 0 ? 0 : nameSet, {0, top, static_cast<uint16_t>(right), uint16_t(top + 31)}, 0);
  // Without a name set the sprite was made from set 0, so its texture is switched off and it stays
  // a plain piece.
  if (nameSet < 0 && sprites_[0]) sprites_[0]->flags |= kSpriteUntextured;
  const int32_t t2 = kind == 3 ? 250 : 207;
  const Colours& c = kColours[kind >= 0 && kind < 7 ? kind : 0];
  sprites_[1] = shop::MakePiece(kBarSet, {1, 0, 2, 55}, 2.0f);
  sprites_[2] = shop::MakePiece(kBarSet, {6, 0, 31, 55}, 2.0f);
  sprites_[3] = shop::MakePiece(kBarSet, {34, 0, 35, 31}, 2.0f);
  sprites_[4] = shop::MakePiece(t2, {39, 0, 48, 31}, 2.0f);
  sprites_[5] = shop::MakePiece(t2, c.band, 1.0f);
  sprites_[6] = shop::MakePiece(t2, c.end, 1.0f);
  guide_ = new CMWindowButtonGuide;
  static constexpr int32_t kEntries[2] = {0, 1};
  if (guide_) guide_->SetEntries(kEntries, 2);
  Layout();
}

CMShopNamePlate::~CMShopNamePlate() {
  for (CMSprite2D*& s : sprites_) shop::Release(s);
  delete guide_;
  delete timer_;
}

void CMShopNamePlate::Layout() {
  const int32_t x = x_, y = y_;
  // Centres the name on x + 90: a width of 112 starts at 34, one of 144 at 18.
  shop::Place(sprites_[0], x - nameWidth_ / 2 + 90, y + 14, nameWidth_, 32);
  shop::Place(sprites_[1], x, y + 4, 176, 56);
  shop::Place(sprites_[2], x + 176, y + 4, 26, 56);
  shop::Place(sprites_[3], x + 202, y + 4, 272, 32);
  shop::Place(sprites_[4], x + 472, y + 4, 10, 32);
  shop::Place(sprites_[5], x, y + 12, 176, 40);
  shop::Place(sprites_[6], x + 174, y + 12, 12, 41);
  if (guide_) guide_->SetPosition(x, y + 10);
}

// While a slide runs, Update sets the guide's visibility anew each frame and overrides this.
void CMShopNamePlate::Show(bool on) {
  for (CMSprite2D* s : sprites_) shop::Show(s, on);
  if (guide_) guide_->SetVisible(on);
}

// The slide lasts 30 ticks. The flag is only stored and does not change the movement.
void CMShopNamePlate::SlideIn(int32_t flag) {
  if (timer_->IsRunning()) return;
  slide_ = flag;
  done_ = false;
  timer_->Stop();
  timer_->Start(30);
}

void CMShopNamePlate::Update() {
  if (timer_->IsRunning()) {
    // Runs from -100 up to 0: count 15 of 30 gives 50 - 100 = -50.
    y_ = static_cast<int16_t>(timer_->GetCount() * 100 / timer_->GetLimit() - 100);
    Layout();
    // The guide sits 10 below the plate's top and stays hidden while it would start above the
    // screen. It appears at count 27, where y_ is -10; at 26 y_ is still -14.
    if (guide_) guide_->SetVisible(y_ + 10 >= 0);
    if (timer_->IsFired()) {
      slide_ = 0;
      y_ = 0;
      Layout();
      done_ = true;
    }
  }
  if (guide_) guide_->Layout();
  // Ticking last means that each frame is placed by the count reached before it.
  timer_->Tick();
}

void CMShopNamePlate::Draw(VtgPacket* packet) {
  if (guide_) guide_->Draw(packet);
}
