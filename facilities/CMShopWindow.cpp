// The facility windows, their frame and page indicator.
#include "facilities/CMShopWindow.h"

#include "core/CMPadMng.h"
#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "ui/CMWindowText.h"

namespace {

// Runs the menu windows: cursor movement, page turns, the pulsing bar, the frame and the rows of
// text. The base update applies a pending show or hide, then, if the window is active, reads the
// pad and sets flags; the derived updates call it first and then lay out again if a change was
// marked. Derived layouts call the base layout, fill the texts of the current page and report how
// many rows are usable, and that count bounds the cursor in the next update. Sprites are placed
// and shown through the shop helpers, while the draw methods handle only texts.
constexpr CMSpriteUv kFrameUv[9] = {{0, 0, 13, 13},   {16, 0, 17, 13},  {20, 0, 33, 13},
                                    {20, 16, 33, 17}, {20, 21, 33, 33}, {16, 21, 17, 33},
                                    {0, 21, 13, 33},  {0, 16, 13, 17},  {16, 16, 17, 17}};

void DrawText(CMWindowText* t, VtgPacket* packet) {
  if (t) t->Draw(packet);
}
void UpdateText(CMWindowText* t) {
  if (t) t->Update();
}

}  // namespace

// ---- frame

CMShopFrame::CMShopFrame(CMShopWindow* owner) : owner_(owner) {
  for (int32_t i = 0; i < 9; ++i) pieces_[i] = shop::MakePiece(shop::kFrameSet, kFrameUv[i], 3.0f);
}

CMShopFrame::~CMShopFrame() {
  for (CMSprite2D*& s : pieces_) shop::Release(s);
}

void CMShopFrame::SetVisible(bool on) {
  for (CMSprite2D* s : pieces_) shop::Show(s, on);
}

void CMShopFrame::SetPosition(int32_t x, int32_t y) {
  // The frame starts 12 pixels out while its corners are 14 wide, so the inner area begins 2
  // pixels inside the given point: x 100 gives a frame at 88 and an inner edge at 102.
  x_ = x - 12;
  y_ = y - 12;
}

void CMShopFrame::SetSize(int32_t w, int32_t h) {
  w_ = w;
  h_ = h + owner_->GetRowOffset();
}

// Pieces run clockwise from the top left corner, with the centre last; corners keep their size and
// the edges stretch to w and h.
void CMShopFrame::Layout() {
  const int32_t ox = x_, oy = y_, w = w_, h = h_;
  shop::Place(pieces_[0], ox, oy, 14, 14);
  shop::Place(pieces_[1], ox + 14, oy, w, 14);
  shop::Place(pieces_[2], ox + 14 + w, oy, 14, 14);
  shop::Place(pieces_[3], ox + 14 + w, oy + 14, 14, h);
  shop::Place(pieces_[4], ox + 14 + w, oy + 14 + h, 14, 13);
  shop::Place(pieces_[5], ox + 14, oy + 14 + h, w, 13);
  shop::Place(pieces_[6], ox, oy + 14 + h, 14, 13);
  shop::Place(pieces_[7], ox, oy + 14, 14, h);
  shop::Place(pieces_[8], ox + 14, oy + 14, w, h);
}

// ---- window

CMShopWindow::CMShopWindow() : blink_(new CMFrameTimer) {
  bar_ = shop::MakeSquare(1, 1, 1, 1, 2.0f);
  // The frame gets this window while it is still being built, so its constructor may only store
  // the pointer.
  frame_ = new CMShopFrame(this);
  for (CMWindowText*& t : indicatorTexts_) t = shop::NewText(2);
  shop::Clear(indicatorTexts_[0]);
  if (indicatorTexts_[0]) indicatorTexts_[0]->SetAlign(1);
  if (indicatorTexts_[1]) indicatorTexts_[1]->SetAlign(1);
  blink_->Stop();
  // The first fade is started with 128, later ones with 64 in Update.
  blink_->Start(128);
}

CMShopWindow::~CMShopWindow() {
  for (CMWindowText* t : indicatorTexts_) delete t;
  delete frame_;
  shop::Release(bar_);
  delete blink_;
}

void CMShopWindow::SetFramePosition(int32_t x, int32_t y) {
  frame_->SetPosition(x, y);
  frame_->Layout();
}

// Position, rows per page, activity and visibility survive a reset.
void CMShopWindow::Reset() {
  row_ = 0;
  rowCount_ = 1;
  page_ = 1;
  pageCount_ = 1;
  confirmed_ = moved_ = released_ = pageTurned_ = false;
  changed_ = true;
}

void CMShopWindow::SetPosition(int32_t x, int32_t y) {
  x_ = static_cast<int16_t>(x);
  y_ = static_cast<int16_t>(y);
  changed_ = true;
}

void CMShopWindow::SetActive(bool on) {
  active_ = on;
  frame_->SetHighlight(on);
}

void CMShopWindow::SetRow(int32_t row) {
  row_ = static_cast<int16_t>(row);
  changed_ = true;
}

void CMShopWindow::SetPage(int32_t p) {
  page_ = static_cast<int16_t>(p < 1 ? 1 : p);
  changed_ = true;
}

void CMShopWindow::SetRowsPerPage(int32_t n) {
  rowsPerPage_ = static_cast<int16_t>(n < 1 ? 1 : n > kMaxRows ? kMaxRows : n);
  changed_ = true;
}

void CMShopWindow::SetWidth(int32_t w) {
  width_ = static_cast<int16_t>(w);
  frame_->SetSize(w, rowsPerPage_ * 16 - 2);
}

// Undoes GetCursor: 0x00020003 gives row 3 on page 2, and a zero word gives row 0 on page 1.
void CMShopWindow::SetCursor(uint32_t word) {
  row_ = static_cast<int16_t>(word & 0xFFFF);
  page_ = static_cast<int16_t>(word >> 16);
  if (page_ < 1) page_ = 1;
  changed_ = true;
}

// Returns false at the first or last page and then changes nothing; on success the cursor goes to
// row 0, so a caller wanting another row must set it afterwards.
bool CMShopWindow::TurnPage(bool forward) {
  if (forward ? page_ >= pageCount_ : page_ < 2) return false;
  PlaySoundEffect(shop::kSePage);
  page_ = static_cast<int16_t>(page_ + (forward ? 1 : -1));
  row_ = 0;
  changed_ = true;
  pageTurned_ = true;
  return true;
}

void CMShopWindow::Update() {
  // Visibility changes take effect here, before the active test, so that an inactive window can
  // still appear or vanish.
  if (visibleWanted_ != visibleNow_) {
    shop::Show(bar_, visibleWanted_);
    frame_->SetVisible(visibleWanted_);
    if (!visibleWanted_)
      for (CMWindowText* t : indicatorTexts_) shop::Clear(t);
    visibleNow_ = visibleWanted_;
  }
  // An inactive window keeps its flags as they are and its bar stops pulsing.
  if (!active_) return;
  released_ = false;
  const uint16_t repeat = shop::Repeat();
  if (repeat & kPadUp) {
    if (row_ > 0) {
      --row_;
      moved_ = true;
      PlaySoundEffect(shop::kSeCursor);
      changed_ = true;
    } else if (TurnPage(false)) {
      // The virtual call lets the derived class recount: a full page of 3 then gives row 2. The
      // bar is placed for row 0 here, but changed_ is still set, so the derived update lays out
      // again with the final row.
      Layout();  // counts the rows of the page turned to
      row_ = static_cast<int16_t>(rowCount_ > 0 ? rowCount_ - 1 : 0);
      moved_ = true;
    }
  } else if (repeat & kPadDown) {
    const bool onPage = row_ < rowCount_ - 1;
    if (onPage) ++row_;
    if (onPage || TurnPage(true)) {
      moved_ = true;
      PlaySoundEffect(shop::kSeCursor);
      changed_ = true;
    }
  } else if (shop::PressedButtons() & kPadConfirm) {
    // Confirm is looked at only when neither up nor down repeats in this frame, so a move wins
    // over it.
    PlaySoundEffect(shop::kSeConfirm);
    confirmed_ = true;
  } else if (repeat & kPadRight) {
    TurnPage(true);
  } else if (repeat & kPadLeft) {
    TurnPage(false);
  }
  if (shop::Released() & (kPadUp | kPadDown | kPadLeft | kPadRight)) released_ = true;

  const float count = static_cast<float>(blink_->GetCount()), limit = static_cast<float>(blink_->GetLimit());
  const float t = limit > 0 ? count / limit : 0.0f;
  // The bar's alpha runs between 1.0 and 0.4. At t = 0.5 both directions give 0.7, and a fade out
  // ends at 0.4, where the next fade in begins, so the turn shows no jump.
  if (bar_) bar_->a = blinkOut_ ? 0.4f + 0.6f * (1.0f - t) : 0.4f + 0.6f * t;
  blink_->Tick();
  if (blink_->IsFired()) {
    blink_->Stop();
    blink_->Start(64);
    blinkOut_ = !blinkOut_;
  }
  for (CMWindowText* t2 : indicatorTexts_) UpdateText(t2);
}

void CMShopWindow::Draw(VtgPacket* packet) {
  for (CMWindowText* t : indicatorTexts_) DrawText(t, packet);
}

void CMShopWindow::Layout() {
  const int32_t dy = shop::TextDy();
  frame_->SetPosition(x_, y_);
  // Passing the present width back refreshes only the height, which depends on the rows per page
  // and the row offset.
  frame_->SetSize(frame_->GetInnerWidth(), rowsPerPage_ * 16 - 2);
  frame_->Layout();
  // With y_ 50, row 2 and an offset of 12 the bar is placed at 50 + 32 + 12 + 2 = 96.
  shop::Place(bar_, x_, y_ + 16 * row_ + GetRowOffset() + 2, frame_->GetInnerWidth() + 6, 16);
  const int32_t bx = x_ + width_ - 60, ty = y_ + dy;
  CMWindowText* const* t = indicatorTexts_;
  if (pageCount_ >= 2 && visibleNow_) {
    shop::SetText(t[4], 132, 0);
    shop::SetText(t[5], 132, 1);
    if (t[4]) t[4]->SetPosition(bx, ty);
    if (t[5]) t[5]->SetPosition(bx + 47, ty);
    if (page_ < 10) shop::SetText(t[2], 131, 1); else shop::Clear(t[2]);
    if (pageCount_ < 10) shop::SetText(t[3], 131, 1); else shop::Clear(t[3]);
    if (t[2]) t[2]->SetPosition(bx + 10, ty);
    if (t[3]) t[3]->SetPosition(bx + 32, ty);
    shop::SetNumberText(t[0], 131, 2, page_, 2);
    shop::SetNumberText(t[1], 131, 3, pageCount_, 2);
    if (t[0]) t[0]->SetPosition(bx + 30, ty);
    if (t[1]) t[1]->SetPosition(bx + 46, ty);
  } else {
    for (int32_t i = 0; i < 6; ++i) shop::Clear(t[i]);
  }
}

// ---- choice window

CMShopChoiceWindow::CMShopChoiceWindow() {
  for (CMWindowText*& t : rows_) t = shop::NewText(shop::FontKind());
}

CMShopChoiceWindow::~CMShopChoiceWindow() {
  for (CMWindowText* t : rows_) delete t;
}

void CMShopChoiceWindow::Reset() {
  CMShopWindow::Reset();
  for (Entry& e : entries_) e = Entry{};
}

// An index outside 0 to 29 is ignored. The window is not marked changed, so the entry appears with
// the next layout.
void CMShopChoiceWindow::SetEntry(int32_t i, int32_t group, int32_t index, const uint8_t* rgba) {
  if (i < 0 || i >= kEntries) return;
  entries_[i].group = group;
  entries_[i].index = index;
  if (rgba)
    for (int32_t k = 0; k < 4; ++k) entries_[i].rgba[k] = rgba[k];
}

void CMShopChoiceWindow::SetVisible(bool on) {
  CMShopWindow::SetVisible(on);
  // The texts are cleared in both directions; when showing, the marked change makes the next
  // update fill them again, after the base has applied the visibility.
  for (CMWindowText* t : rows_) shop::Clear(t);
  MarkChanged(true);
}

void CMShopChoiceWindow::Layout() {
  CMShopWindow::Layout();
  int32_t filled = 0;
  bool ended = false;
  for (int32_t i = 0; i < kMaxRows; ++i) {
    CMWindowText* t = rows_[i];
    if (t) t->SetPosition(GetX(), GetY() + 16 * i + GetRowOffset());
    const int32_t at = PageStart() + i;
    const Entry* e = i < RowsShown() && at < kEntries ? &entries_[at] : nullptr;
    if (!e || e->group == 0 || !IsShown()) {
      shop::Clear(t);
      ended = true;
      continue;
    }
    shop::SetText(t, e->group, e->index);
    if (t) t->SetColor(e->rgba);
    // The count stops at the first gap: entries filled, empty, filled give 1, so the cursor cannot
    // step past the gap although the third text is set.
    if (!ended) ++filled;
  }
  SetRowCount(filled);
}

void CMShopChoiceWindow::Update() {
  CMShopWindow::Update();
  for (CMWindowText* t : rows_) UpdateText(t);
  if (IsChanged()) {
    Layout();
    MarkChanged(false);
  }
}

void CMShopChoiceWindow::Draw(VtgPacket* packet) {
  for (CMWindowText* t : rows_) DrawText(t, packet);
  CMShopWindow::Draw(packet);
}

// ---- list window

CMShopListWindow::CMShopListWindow() {
  for (int32_t i = 0; i < kMaxRows; ++i) {
    names_[i] = shop::NewText(shop::FontKind());
    countTexts_[i] = shop::NewText(2);
    priceTexts_[i] = shop::NewText(2);
  }
}

CMShopListWindow::~CMShopListWindow() {
  for (int32_t i = 0; i < kMaxRows; ++i) delete names_[i], delete countTexts_[i], delete priceTexts_[i];
}

void CMShopListWindow::Reset() {
  CMShopWindow::Reset();
  for (Entry& e : entries_) e = Entry{};
  counts_ = prices_ = false;
}

void CMShopListWindow::SetEntry(int32_t i, int32_t group, int32_t index, int32_t count, int32_t price) {
  if (i < 0 || i >= kEntries) return;
  entries_[i] = {group, index, count, price};
}

void CMShopListWindow::SetVisible(bool on) {
  CMShopWindow::SetVisible(on);
  for (int32_t i = 0; i < kMaxRows; ++i) shop::Clear(names_[i]), shop::Clear(countTexts_[i]), shop::Clear(priceTexts_[i]);
  MarkChanged(true);
}

void CMShopListWindow::Layout() {
  const int32_t language = shop::Language();
  int32_t cells = 6;
  if (language == 3)
    cells = 9;
  else if (language == 1 || (language >= 4 && language <= 8))
    cells = wide_ ? 13 : 10;
  const int32_t n = 16 * cells;
  // The base version is named because the override in this class does nothing. It must run before
  // the base layout, which reads the width; wide names with both columns give 208 + 46 + 32 = 286.
  CMShopWindow::SetWidth(n + (counts_ ? 46 : 0) + (prices_ ? 32 : 0));
  CMShopWindow::Layout();
  const int32_t dy = shop::TextDy();
  int32_t filled = 0;
  bool ended = false;
  for (int32_t i = 0; i < kMaxRows; ++i) {
    const int32_t rowY = GetY() + 16 * i + GetRowOffset();
    if (names_[i]) names_[i]->SetPosition(GetX(), rowY);
    if (countTexts_[i]) countTexts_[i]->SetPosition(GetX() + n + 16, rowY + dy + 3);
    // Without a count column the price moves left into its place: at n = 160 it starts 160 pixels
    // from GetX() instead of 206.
    if (priceTexts_[i]) priceTexts_[i]->SetPosition(GetX() + n + (counts_ ? 46 : 0), rowY + dy + 3);
    const int32_t at = PageStart() + i;
    const Entry* e = i < RowsShown() && at < kEntries ? &entries_[at] : nullptr;
    if (!e || e->group == 0 || !IsShown()) {
      shop::Clear(names_[i]), shop::Clear(countTexts_[i]), shop::Clear(priceTexts_[i]);
      ended = true;
      continue;
    }
    shop::SetText(names_[i], e->group, e->index);
    if (counts_ && e->count != -1)
      shop::SetNumberText(countTexts_[i], 131, 5, e->count, 0);
    else
      shop::Clear(countTexts_[i]);
    if (prices_)
      shop::SetNumberText(priceTexts_[i], 131, 6, e->price, 5);
    else
      shop::Clear(priceTexts_[i]);
    if (!ended) ++filled;
  }
  SetRowCount(filled);
  SetFramePosition(GetX(), GetY());
}

void CMShopListWindow::Update() {
  CMShopWindow::Update();
  for (int32_t i = 0; i < kMaxRows; ++i) {
    UpdateText(names_[i]);
    if (counts_) UpdateText(countTexts_[i]);
    if (prices_) UpdateText(priceTexts_[i]);
  }
  if (IsChanged()) {
    Layout();
    MarkChanged(false);
  }
}

void CMShopListWindow::Draw(VtgPacket* packet) {
  for (int32_t i = 0; i < kMaxRows; ++i) {
    DrawText(names_[i], packet);
    if (counts_) DrawText(countTexts_[i], packet);
    if (prices_) DrawText(priceTexts_[i], packet);
  }
  CMShopWindow::Draw(packet);
}
