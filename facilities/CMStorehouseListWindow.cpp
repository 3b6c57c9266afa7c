/*
 * Shows storehouse slots as pages of item names and counts. SetEntry only stores values; Layout
 * turns the entries of the current page into texts, and Update runs it when the window is marked
 * changed. SetVisible clears the texts and sets that mark itself.
 */
#include "facilities/CMStorehouseListWindow.h"

#include "facilities/CMStorehouse.h"
#include "facilities/ShopParts.h"
#include "ui/CMWindowText.h"

namespace {

constexpr int32_t kItemNames = 23;
constexpr int32_t kRowsPerPage = 5;

}  // namespace

// Room for the top level's slots is made at once, so an upgrade needs no new array.
CMStorehouseListWindow::CMStorehouseListWindow()
    : capacity_(kStorehouseSlots), entries_(new Entry[static_cast<size_t>(kStorehouseSlots)]) {
  for (int32_t i = 0; i < kMaxRows; ++i) {
    names_[i] = shop::NewText(shop::Language() == 1 ? 2 : 1);
    counts_[i] = shop::NewText(2);
  }
}

CMStorehouseListWindow::~CMStorehouseListWindow() {
  for (int32_t i = 0; i < kMaxRows; ++i) delete names_[i], delete counts_[i];
  delete[] entries_;
}

void CMStorehouseListWindow::Reset() {
  for (int32_t i = 0; i < capacity_; ++i) entries_[i] = Entry{};
  CMShopWindow::Reset();
  for (int32_t i = 0; i < kMaxRows; ++i) shop::Clear(names_[i]), shop::Clear(counts_[i]);
  SetRowCount(kRowsPerPage);
}

void CMStorehouseListWindow::Update() {
  CMShopWindow::Update();
  for (int32_t i = 0; i < kMaxRows; ++i) {
    if (names_[i]) names_[i]->Update();
    if (counts_[i]) counts_[i]->Update();
  }
  if (IsChanged()) {
    Layout();
    // Cleared after Layout, so a mark set while laying out doesn't cause another pass.
    MarkChanged(false);
  }
}

void CMStorehouseListWindow::Draw(VtgPacket* packet) {
  for (int32_t i = 0; i < kMaxRows; ++i) {
    if (names_[i]) names_[i]->Draw(packet);
    if (counts_[i]) counts_[i]->Draw(packet);
  }
  CMShopWindow::Draw(packet);
}

void CMStorehouseListWindow::SetVisible(bool on) {
  CMShopWindow::SetVisible(on);
  for (int32_t i = 0; i < kMaxRows; ++i) shop::Clear(names_[i]), shop::Clear(counts_[i]);
  MarkChanged(true);
}

void CMStorehouseListWindow::Layout() {
  // Calls the base directly, because this class's own SetWidth does nothing.
  CMShopWindow::SetWidth(142);
  CMShopWindow::Layout();
  const int32_t language = shop::Language();
  // The -3 cancels the +3 below: in these languages the count sits level with the name, otherwise
  // 3 lower.
  const int32_t dy = language == 1 || (language >= 4 && language <= 8) ? -3 : 0;
  for (int32_t i = 0; i < kMaxRows; ++i) {
    const int32_t y = GetY() + 16 * i + GetRowOffset();
    if (names_[i]) names_[i]->SetPosition(GetX(), y);
    if (counts_[i]) counts_[i]->SetPosition(GetX() + 112, y + dy + 3);
  }
  for (int32_t r = 0; r < kMaxRows; ++r) {
    // Row 2 of a page that starts at 5 shows entry 7.
    const int32_t e = r + PageStart();
    const bool shown = r < RowsShown() && e < capacity_ && IsShown();
    if (!shown || entries_[e].item == 0) {
      shop::Clear(names_[r]), shop::Clear(counts_[r]);
      continue;
    }
    // Ids start at 1 and name lines at 0; id 0 has already been skipped above.
    shop::SetText(names_[r], kItemNames, static_cast<int32_t>(entries_[e].item) - 1);
    if (entries_[e].count == -1)
      shop::Clear(counts_[r]);
    else
      shop::SetNumberText(counts_[r], 131, 5, entries_[e].count, 0);
  }
  SetFramePosition(GetX(), GetY());
}

void CMStorehouseListWindow::SetEntry(int32_t i, uint32_t item, int32_t count) {
  if (i < 0 || i >= capacity_) return;
  entries_[i] = {item, count};
}
