// The money box and the storehouse's amount entry.
#include "facilities/CMShopAmountEntry.h"

#include <algorithm>
#include <cmath>

#include "core/CMPadMng.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMStorehouse.h"
#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "rules/CTPossessions.h"
#include "ui/CMWindowText.h"

namespace {

// Clockwise from the top left: 0 to 2 the top, 3 and 4 the right side, 5 to 7 the bottom from
// right to left, 8 and 9 the left side. The side pictures come twice because an entry splits the
// box into two halves, each with its own stretch of side.
constexpr CMSpriteUv kBox[10] = {{81, 0, 96, 14},   {100, 0, 101, 14},  {104, 0, 120, 14}, {104, 17, 120, 18},
                                 {104, 17, 120, 18}, {104, 22, 120, 37}, {100, 22, 101, 37}, {81, 22, 96, 37},
                                 {81, 17, 96, 18},   {81, 17, 96, 18}};
// Box B's eight pieces take box A's pictures: corners, edges, no doubles.
constexpr int32_t kBoxBFrom[8] = {0, 1, 2, 3, 5, 6, 7, 8};
constexpr CMSpriteUv kCursor[6] = {{39, 0, 44, 15},  {47, 0, 48, 15},  {52, 0, 58, 15},
                                   {52, 16, 58, 31}, {47, 16, 48, 31}, {39, 16, 44, 31}};
// Up, down, left, right: picture n belongs to flash direction n + 1.
constexpr CMSpriteUv kArrows[4] = {{0, 35, 8, 47}, {0, 48, 8, 64}, {13, 36, 27, 59}, {29, 36, 43, 59}};

// Where each group starts in sprites_. Sprites are shown and hidden by index ranges, so the order
// matters: 0 to 11 are the money box, kBoxB up to kCursorBox the entry box with its backing and
// flash, and kCursorBox to the end the cursor and arrows.
constexpr int32_t kBackA = 10, kBackA2 = 11, kBoxB = 12, kBackB = 20, kFlashB = 21, kCursorBox = 22, kArrow = 28;

int32_t Pow10(int32_t n) {
  int32_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Without a storehouse the stored money and the cap both read 0, which makes both limits in
// UpLimit 0 as well.
CMStorehouse* Store() { return CMStorehouse::Get(); }
int32_t StoredMoney() { return Store() ? Store()->GetMoney() : 0; }
int32_t StoreCap() { return Store() ? Store()->GetMoneyCap() : 0; }

int32_t Round(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

// ---- panel

CMShopAmountPanel::CMShopAmountPanel(CMShopAmountEntry* owner)
    : owner_(owner), animation_(new CMFrameTimer), flashTimer_(new CMFrameTimer) {
  // Slots by use: 0 and 1 carried money and its label, 2 to 4 the iron line, 5 the deposit title,
  // 6 to 10 the digits from the ones up, 11 and 12 the stored money's label and number, 13 the
  // withdrawal title. The digits are placed one by one and so are not right-aligned like the other
  // numbers.
  for (int32_t i = 0; i < kTexts; ++i) {
    const bool small = i == 0 || i == 3 || (i >= 6 && i <= 10) || i == 12 || i == 14;
    const bool right = i == 0 || i == 3 || i == 12 || i == 14;
    texts_[i] = shop::NewText(small ? 2 : shop::FontKind(), right);
  }
  for (int32_t i = 0; i < 10; ++i) sprites_[i] = shop::MakePiece(shop::kFrameSet, kBox[i], 1.0f);
  for (int32_t i : {kBackA, kBackA2, kBackB}) sprites_[i] = shop::MakeSquare(0, 0, 0, 0.5f, 2.0f);
  for (int32_t i = 0; i < 8; ++i) sprites_[kBoxB + i] = shop::MakePiece(shop::kFrameSet, kBox[kBoxBFrom[i]], 2.0f);
  // Created fully transparent; Update sets its alpha during the animation, fading from 1 to 0 both
  // on opening and on closing.
  sprites_[kFlashB] = shop::MakeSquare(1, 1, 1, 0, 2.0f);
  for (int32_t i = 0; i < 6; ++i) sprites_[kCursorBox + i] = shop::MakePiece(shop::kFrameSet, kCursor[i], 0.0f);
  for (int32_t i = 0; i < 4; ++i) sprites_[kArrow + i] = shop::MakePiece(shop::kFrameSet, kArrows[i], 0.0f);
}

CMShopAmountPanel::~CMShopAmountPanel() {
  delete animation_;
  delete flashTimer_;
  for (CMWindowText* t : texts_) delete t;
  for (CMSprite2D*& s : sprites_) shop::Release(s);
}

void CMShopAmountPanel::SetPosition(int32_t x, int32_t y) {
  x_ = static_cast<int16_t>(x);
  y_ = static_cast<int16_t>(y);
}

// Even when switched on, only the money box appears; the entry box and its cursor come back
// through the opening animation. Pieces the mode doesn't use are hidden by the next Layout, which
// the owner requests by setting its dirty flag.
void CMShopAmountPanel::ShowFrame(bool on) {
  for (int32_t i = 0; i < kSprites; ++i) shop::Show(sprites_[i], on && i < 12);
}

// Writes the labels that don't change with the amounts, while Layout refreshes the numbers. It has
// to run again whenever visibility, position or mode changes.
void CMShopAmountPanel::Relabel() {
  if (!owner_->IsVisible()) {
    for (CMWindowText* t : texts_) shop::Clear(t);
    return;
  }
  shop::SetText(texts_[1], 131, 8);
  if (texts_[1]) texts_[1]->SetPosition(x_ + 16, y_ + 6);
  if (owner_->GetMode() >= CMShopAmountEntry::kMoneyAndStored)
    shop::SetText(texts_[11], 131, 16);
  else
    shop::Clear(texts_[11]);
}

// The owner must set its state first, as the direction is read from it. Opening starts from
// nothing; closing hides the cursor and arrows at once and lets the box shrink over ten counts.
void CMShopAmountPanel::StartAnimation() {
  animation_->Stop();
  animation_->Start(10);
  if (owner_->GetState() == CMShopAmountEntry::kOpening) {
    progress_ = scale_ = 0.0f;
  } else {
    for (int32_t i = kCursorBox; i < kSprites; ++i) shop::Show(sprites_[i], false);
  }
}

// Stopping first restarts the three counts, so a repeated key keeps its arrow pushed out.
void CMShopAmountPanel::Flash(int32_t direction) {
  flash_ = direction;
  flashTimer_->Stop();
  flashTimer_->Start(3);
}

void CMShopAmountPanel::StopFlash() {
  flash_ = 0;
  flashTimer_->Stop();
}

bool CMShopAmountPanel::Flashing() const { return flash_ != 0 && flashTimer_->IsRunning(); }

void CMShopAmountPanel::LayoutBoxA(int32_t x, int32_t y, int32_t mode) {
  CMSprite2D* const* s = sprites_;
  const bool visible = owner_->IsVisible();
  if (mode <= CMShopAmountEntry::kMoneyAndStored) {
    // The extra line needs 20 more pixels of side: the box is 15 + 16 = 31 high for money alone
    // and 15 + 20 + 16 = 51 with iron or stored money.
    const int32_t side = mode == CMShopAmountEntry::kMoney ? 0 : 20;
    shop::Place(s[0], x, y, 16, 15);
    shop::Place(s[1], x + 16, y, 130, 15);
    shop::Place(s[2], x + 146, y, 17, 15);
    shop::Place(s[3], x + 146, y + 15, 17, side);
    shop::Place(s[5], x + 146, y + 15 + side, 17, 16);
    shop::Place(s[6], x + 16, y + 15 + side, 130, 16);
    shop::Place(s[7], x, y + 15 + side, 16, 16);
    shop::Place(s[8], x, y + 15, 16, side);
    shop::Place(s[kBackA], x + 5, y + 5, side ? 152 : 150, side ? 44 : 24);
    for (int32_t i = 0; i < 10; ++i)
      if (s[i]) s[i]->depth = 1.0f;
    if (s[kBackA]) s[kBackA]->depth = 2.0f;
    for (int32_t i = 0; i < 12; ++i) shop::Show(s[i], visible && i != 4 && i != 9 && i != kBackA2);
    return;
  }
  // For an entry the two halves part by h pixels to let box B in between. At h = 0 the height is
  // 35 + 16 = 51, the same as with the stored-money line, so the box doesn't jump when the mode
  // changes; fully open it is 91. The resting states use fixed values, the moving ones follow
  // progress_.
  const int32_t state = owner_->GetState();
  const int32_t h = state == CMShopAmountEntry::kOpen     ? 40
                    : state == CMShopAmountEntry::kClosed ? 0
                                                          : Round(40 * progress_);
  shop::Place(s[0], x, y, 16, 15);
  shop::Place(s[1], x + 16, y, 130, 15);
  shop::Place(s[2], x + 146, y, 17, 15);
  shop::Place(s[3], x + 146, y + 15, 17, 10);
  shop::Place(s[8], x, y + 15, 16, 10);
  shop::Place(s[4], x + 146, y + 25 + h, 17, 10);
  shop::Place(s[9], x, y + 25 + h, 16, 10);
  shop::Place(s[5], x + 146, y + 35 + h, 17, 16);
  shop::Place(s[6], x + 16, y + 35 + h, 130, 16);
  shop::Place(s[7], x, y + 35 + h, 16, 16);
  shop::Place(s[kBackA], x + 5, y + 5, 150, 24);
  shop::Place(s[kBackA2], x + 5, y + 25 + h, 150, 24);
  for (int32_t i = 0; i < 10; ++i)
    if (s[i]) s[i]->depth = 2.0f;
  for (int32_t i : {kBackA, kBackA2})
    if (s[i]) s[i]->depth = 3.0f;
  for (int32_t i = 0; i < 12; ++i) shop::Show(s[i], visible);
}

void CMShopAmountPanel::LayoutEntry(int32_t x, int32_t y, int32_t mode) {
  const int32_t dy = shop::TextDy();
  const int32_t state = owner_->GetState();
  // The stored-money line slides down as box B opens.
  const float lineY = state == CMShopAmountEntry::kOpen ? 65.0f : state == CMShopAmountEntry::kClosed ? 26.0f : 26.0f + 39.0f * progress_;
  if (texts_[11]) texts_[11]->SetPosition(x + 16, y + Round(lineY));
  shop::SetNumberText(texts_[12], 131, 17, owner_->GetStoredAfter(), 0);
  if (texts_[12]) texts_[12]->SetPosition(x + 143, y + Round(lineY) + 5 + dy);

  // Box B, a nine-piece frame scaled about its centre.
  const float cx = x + 81.0f, cy = y + 45.0f - 20.0f * (1.0f - progress_);
  // The centre moves down as the height grows, so the top edge stays at y + 25, where the upper
  // half of box A ends. At progress 0.5 the centre is y + 35 and the height 20, giving y + 25 to y
  // + 45, exactly the gap LayoutBoxA leaves.
  const float w = 200.0f * scale_, h = 40.0f * progress_;
  const float left = cx - w / 2, top = cy - h / 2;
  const int32_t cw = Round(16 * scale_), ch = Round(15 * progress_);  // corner sizes
  const int32_t rw = Round(17 * scale_), bh = Round(16 * progress_);
  // The far corners are placed from these rounded sizes, so the pieces meet without gaps. The
  // lower bound of 0 keeps rounding from giving a negative stretch when the box is very small.
  const int32_t innerW = std::max(0, Round(w) - cw - rw), innerH = std::max(0, Round(h) - ch - bh);
  const float l = left, t = top, r = left + cw + innerW, b = top + ch + innerH;
  CMSprite2D* const* s = sprites_ + kBoxB;
  shop::Place(s[0], l, t, cw, ch);
  shop::Place(s[1], l + cw, t, innerW, ch);
  shop::Place(s[2], r, t, rw, ch);
  shop::Place(s[3], r, t + ch, rw, innerH);
  shop::Place(s[4], r, b, rw, bh);
  shop::Place(s[5], l + cw, b, innerW, bh);
  shop::Place(s[6], l, b, cw, bh);
  shop::Place(s[7], l, t + ch, cw, innerH);
  for (int32_t i = 0; i < 8; ++i)
    if (s[i]) s[i]->depth = 2.0f;
  shop::Place(sprites_[kBackB], left + 1.5f, top + 1.5f, Round(w - 3), Round(h - 3));
  if (sprites_[kBackB]) sprites_[kBackB]->depth = 3.0f;
  shop::Place(sprites_[kFlashB], left, top, Round(w), Round(h));

  const bool open = state != CMShopAmountEntry::kClosed;
  // Deposit and withdrawal titles have separate slots, so the other one is cleared in case the
  // mode has just changed between them.
  CMWindowText* title = texts_[mode == CMShopAmountEntry::kDeposit ? 5 : 13];
  shop::Clear(texts_[mode == CMShopAmountEntry::kDeposit ? 13 : 5]);
  if (open && title) {
    shop::SetText(title, 131, mode == CMShopAmountEntry::kDeposit ? 12 : 14);
    title->SetCharSize(24 * progress_);
    title->SetPosition(Round(cx - 80 * scale_), Round(cy - 12 * progress_));
  } else {
    shop::Clear(title);
  }
  // k = 1 is the ones digit, at the far right, and each higher digit sits 12 pixels further left.
  // Digits beyond the entry's four or five are cleared, not shown as zeros.
  for (int32_t k = 1; k <= 5; ++k) {
    CMWindowText* digit = texts_[6 + k - 1];
    if (!open || k > owner_->GetDigitCount()) {
      shop::Clear(digit);
      continue;
    }
    shop::SetNumberText(digit, 131, 13, owner_->GetDigit(k), 0);
    if (!digit) continue;
    digit->SetCharSize(16 * progress_);
    // The digit under the cursor jumps up 5 pixels during a flash, whichever direction was
    // pressed.
    const int32_t lift = k == owner_->GetDigitCursor() && flashTimer_->IsRunning() ? 5 : 0;
    digit->SetPosition(Round(x + 81 + 3 * scale_ + 60 - 12 * (k - 1)), Round(cy - 8 * progress_) - lift);
  }

  // The digit cursor and the four arrows.
  const int32_t px = x + 93 + 12 * (5 - owner_->GetDigitCursor()), py = y + 28;
  // The frame follows the digits' 12-pixel spacing. Fully open, the ones digit is at x + 144 and
  // its frame at x + 141; for the fifth digit they are x + 96 and x + 93.
  CMSprite2D* const* c = sprites_ + kCursorBox;
  shop::Place(c[0], px, py);
  shop::Place(c[1], px + 6, py, 2, 16);
  shop::Place(c[2], px + 8, py);
  shop::Place(c[3], px + 8, py + 19);
  shop::Place(c[4], px + 6, py + 19, 2, 16);
  shop::Place(c[5], px, py + 19);
  const bool on = Flashing();
  CMSprite2D* const* a = sprites_ + kArrow;
  shop::Place(a[0], px + 2, py - 10 - (on && flash_ == 1 ? 5 : 0));
  shop::Place(a[1], px + 2, py + 35 + (on && flash_ == 2 ? 5 : 0));
  shop::Place(a[2], x - 25 - (on && flash_ == 3 ? 5 : 0), y + 38);
  shop::Place(a[3], x + 172 + (on && flash_ == 4 ? 5 : 0), y + 38);
}

void CMShopAmountPanel::Layout() {
  const int32_t x = x_, y = y_, dy = shop::TextDy();
  const int32_t mode = owner_->GetMode();
  const bool visible = owner_->IsVisible();
  if (visible) {
    shop::SetNumberText(texts_[0], 131, 4, owner_->GetResultMoney(), 0);
    if (texts_[0]) texts_[0]->SetPosition(x + 143, y + 11 + dy);
  }
  // Runs even when invisible, because it is also what hides the box's sprites. The text work
  // further down is skipped in that case.
  LayoutBoxA(x, y, mode);
  for (int32_t i : {2, 3, 4}) shop::Clear(texts_[i]);
  // Outside an entry everything from box B on is hidden, so leaving the entry modes needs no
  // closing animation to clear the screen.
  if (mode < CMShopAmountEntry::kDeposit) {
    for (int32_t i = kBoxB; i < kSprites; ++i) shop::Show(sprites_[i], false);
    for (int32_t i : {5, 6, 7, 8, 9, 10, 13}) shop::Clear(texts_[i]);
  }
  if (!visible) return;
  if (mode == CMShopAmountEntry::kMoneyAndIron) {
    shop::SetText(texts_[2], 131, 9);
    if (texts_[2]) texts_[2]->SetPosition(x + 16, y + 26);
    shop::SetNumberText(texts_[3], 131, 10, owner_->GetIron(), 0);
    if (texts_[3]) texts_[3]->SetPosition(x + 128, y + 31 + dy);
    shop::SetText(texts_[4], 131, 11);
    if (texts_[4]) texts_[4]->SetPosition(x + 128, y + 26);
  }
  if (mode == CMShopAmountEntry::kMoneyAndStored) {
    if (texts_[11]) texts_[11]->SetPosition(x + 16, y + 26);
    shop::SetNumberText(texts_[12], 131, 17, owner_->GetStoredAfter(), 0);
    if (texts_[12]) texts_[12]->SetPosition(x + 143, y + 31 + dy);
  } else if (mode < CMShopAmountEntry::kMoneyAndStored) {
    shop::Clear(texts_[12]);
  }
  if (mode >= CMShopAmountEntry::kDeposit) LayoutEntry(x, y, mode);
}

// Both timers tick at the end, so the work above sees count 0 of a new animation, the step on
// which the box's sprites are switched on.
void CMShopAmountPanel::Update() {
  for (CMWindowText* t : texts_)
    if (t) t->Update();
  const int32_t state = owner_->GetState();
  // The last step sets the exact end values instead of trusting the fraction, then tells the
  // owner, which changes its state only on a later update. The final Layout therefore still runs
  // in the moving state, with progress at exactly 1 or 0.
  if (animation_->IsFired()) {
    if (state == CMShopAmountEntry::kOpening) {
      for (int32_t i = kCursorBox; i < kSprites; ++i) shop::Show(sprites_[i], owner_->IsVisible());
      progress_ = scale_ = 1.0f;
    } else {
      for (int32_t i = kBoxB; i < kSprites; ++i) shop::Show(sprites_[i], false);
      progress_ = scale_ = 0.0f;
    }
    owner_->Settle();
    Layout();
  } else if (animation_->IsRunning()) {
    const float p = static_cast<float>(animation_->GetCount()) / static_cast<float>(animation_->GetLimit());
    if (state == CMShopAmountEntry::kOpening) {
      if (animation_->GetCount() == 0)
        for (int32_t i = kBoxB; i < kCursorBox; ++i) shop::Show(sprites_[i], owner_->IsVisible());
      progress_ = p;
      // The width starts at 80 percent while the height starts at nothing: halfway, the box is 180
      // of 200 pixels wide and 20 of 40 high. Closing runs the same values backwards.
      scale_ = 0.8f + 0.2f * p;
      if (sprites_[kFlashB]) sprites_[kFlashB]->a = 1.0f - p;
    } else {
      progress_ = 1.0f - p;
      scale_ = 0.8f + 0.2f * progress_;
      if (sprites_[kFlashB]) sprites_[kFlashB]->a = progress_;
    }
    Layout();
  }
  // Laid out once more so the arrow and the lifted digit return to rest.
  if (flashTimer_->IsFired()) {
    flash_ = 0;
    Layout();
  }
  animation_->Tick();
  flashTimer_->Tick();
}

// Draws the texts alone; the sprites are only placed and shown or hidden by this class.
void CMShopAmountPanel::Draw(VtgPacket* packet) {
  if (!owner_->IsVisible()) return;
  for (CMWindowText* t : texts_)
    if (t) t->Draw(packet);
}

// ---- entry

CMShopAmountEntry::CMShopAmountEntry(CMShopInventory* inventory)
    : inventory_(inventory), settle_(new CMFrameTimer) {
  panel_ = new CMShopAmountPanel(this);
}

CMShopAmountEntry::~CMShopAmountEntry() {
  delete panel_;
  delete settle_;
}

int32_t CMShopAmountEntry::GetMoney() const { return inventory_ ? inventory_->GetMoney() : 0; }
int32_t CMShopAmountEntry::GetIron() const { return inventory_ ? inventory_->GetIron() : 0; }

int32_t CMShopAmountEntry::GetAmount() const {
  return digits_[0] + 10 * digits_[1] + 100 * digits_[2] + 1000 * digits_[3] + 10000 * digits_[4];
}

// Limits the amount to what the digits can show, 9999 for four. The loop writes all five digits,
// lowest first, so unused high ones become 0: 1050 is stored as 0, 5, 0, 1, 0.
void CMShopAmountEntry::SetAmount(int32_t amount) {
  amount = std::clamp(amount, 0, Pow10(digitCount_) - 1);
  for (int32_t& d : digits_) d = amount % 10, amount /= 10;
}

// While the box opens or closes, the carried money is shown unchanged. At rest the amount is
// applied within 0 and kMaxMoney: carrying 500, a deposit of 120 shows 380.
int32_t CMShopAmountEntry::GetResultMoney() const {
  const int32_t money = GetMoney();
  if (state_ != kClosed && state_ != kOpen) return money;
  if (mode_ == kDeposit) return std::max(money - GetAmount(), 0);
  if (mode_ == kWithdraw) return std::min(money + GetAmount(), kMaxMoney);
  return money;
}

// The amount counts only while editing: with 1000 stored, a withdrawal of 300 shows 700. Before
// and after that the real stored money is shown.
int32_t CMShopAmountEntry::GetStoredAfter() const {
  const int32_t stored = StoredMoney();
  if (!editing_) return stored;
  if (mode_ == kDeposit) return stored + GetAmount();
  if (mode_ == kWithdraw) return stored - GetAmount();
  return stored;
}

void CMShopAmountEntry::SetVisible(bool on) {
  visible_ = on;
  panel_->ShowFrame(on);
  panel_->Relabel();
  dirty_ = true;
}

void CMShopAmountEntry::SetPosition(int32_t x, int32_t y) {
  panel_->SetPosition(x, y);
  panel_->Relabel();
  dirty_ = true;
}

// Drops to kClosed without an animation and cancels a pending settle, so Update won't report the
// end of an opening or closing begun under the old mode. The digits stay until Begin zeroes them.
void CMShopAmountEntry::SetMode(int32_t mode) {
  mode_ = mode;
  state_ = kClosed;
  settle_->Stop();
  settled_ = false;
  panel_->StopFlash();
  panel_->Relabel();
  dirty_ = true;
}

// Editing is cut off at once when closing, but when opening it is granted only by Settle, so keys
// do nothing until the box is fully open. The state has to be set before StartAnimation, which
// reads it.
void CMShopAmountEntry::Begin(bool on) {
  if (on) {
    for (int32_t& d : digits_) d = 0;
    digitCount_ = StoreCap() < 10000 ? 4 : 5;
    // The cursor keeps its place from the last entry, except that a cursor on the fifth digit
    // moves to the fourth when only four are shown; otherwise it would edit a hidden digit.
    cursor_ = std::min(cursor_, digitCount_);
    state_ = kOpening;
  } else {
    state_ = kClosing;
    editing_ = false;
  }
  panel_->StartAnimation();
  dirty_ = true;
}

// Called by the panel when its animation ends. The state itself changes when this one-count timer
// fires in Update.
void CMShopAmountEntry::Settle() {
  settled_ = true;
  if (state_ == kOpening) editing_ = true;
  settle_->Start(1);
}

// A deposit is limited by the money carried and the room left: with a cap of 10000, 9800 stored
// and 500 carried, it is 200. A withdrawal is limited by the money stored and by how much more can
// be carried. The outer max turns a negative room into 0.
int32_t CMShopAmountEntry::UpLimit() const {
  if (mode_ == kDeposit) return std::max(0, std::min(StoreCap() - StoredMoney(), GetMoney()));
  if (mode_ == kWithdraw) return std::max(0, std::min({StoredMoney(), kMaxMoney, kMaxMoney - GetMoney()}));
  return 0;
}

// Handles one direction per call, tested in the order down, up, left, right. It returns true only
// if the key was accepted, which is what makes Update play the sound and lay out again.
bool CMShopAmountEntry::HandleKeys() {
  const uint16_t repeat = shop::Repeat();
  // cursor_ never falls below 1, so the step is 1 for the ones digit, 10 for the tens and so on.
  const int32_t step = Pow10(cursor_ - 1);
  const int32_t amount = GetAmount();
  if (repeat & kPadDown) {
    // A digit of 0 borrows from the higher ones: with the cursor on the hundreds, 1050 becomes
    // 950. If there is too little to borrow, the amount drops to 0, as 50 does.
    if (digits_[cursor_ - 1] > 0)
      --digits_[cursor_ - 1];
    else if (amount >= 1)
      SetAmount(std::max(amount - step, 0));
    else
      return false;
    panel_->Flash(2);
  } else if (repeat & kPadUp) {
    const int32_t limit = UpLimit();
    if (amount >= limit) return false;
    // Adding the step carries into higher digits, and the limit cuts the last step short: with a
    // limit of 250 and the cursor on the hundreds, 200 goes to 250, and the next press is refused.
    SetAmount(std::min(amount + step, limit));
    panel_->Flash(1);
  } else if (repeat & kPadLeft) {
    if (cursor_ >= digitCount_) return false;
    ++cursor_;
    panel_->Flash(3);
  } else if (repeat & kPadRight) {
    if (cursor_ < 2) return false;
    --cursor_;
    panel_->Flash(4);
  } else {
    return false;
  }
  return true;
}

int32_t CMShopAmountEntry::Update() {
  if (editing_ && HandleKeys()) {
    PlaySoundEffect(shop::kSeCursor);
    dirty_ = true;
  }
  // Laid out before the panel's own update, so new texts are updated in the same frame.
  if (dirty_) {
    panel_->Layout();
    dirty_ = false;
  }
  // Ticked before the panel runs, so a timer that Settle starts inside the panel's update gets its
  // first tick in the next call.
  settle_->Tick();
  panel_->Update();
  if (settle_->IsFired()) {
    settled_ = false;
    if (state_ == kOpening) {
      state_ = kOpen;
      return 3;
    }
    if (state_ == kClosing) {
      // The result isn't the new state: the end of a closing returns 2 although state_ is now
      // kClosed, which is 0.
      state_ = kClosed;
      return 2;
    }
  }
  return 0;
}

void CMShopAmountEntry::Draw(VtgPacket* packet) {
  if (visible_) panel_->Draw(packet);
}
