// The pouch page, its panel and the item selection the item pages share.
#include <algorithm>
#include <cstdlib>

#include "core/CMMessageArg.h"
#include "menu/CMItemPages.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "menu/CMMenuStatus.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace menusprites;

namespace {

// The one selection the item pages pass around. The focused page writes selectedEntry and
// selectedValue in its Update, and the item info page compares selectedEntry with what it shows. A
// slot page sets targetSlot before it gives the focus to the pouch page, which reads it to choose
// the slot and the bright items and clears it once a choice is made.
ItemMenuSelection g_selection;

// The initialiser runs for its side effect: it registers a callback that puts the selection back
// to its defaults, entry 255 and target slot 0, on a menu reset.
const bool g_registered = [] {
  RegisterMenuReset([] { g_selection = ItemMenuSelection{}; });
  return true;
}();

constexpr float kDepth = 90.0f;
// Pictures "select", "select1" and "select2" are 16 pixels square.
constexpr uint16_t kMarkerSize = 16;

// The items a choice kind offers at full brightness.
bool Selectable(int32_t kind, int32_t item) {
  // The three kinds split the item numbers without gaps: 1 to 29 go to quick slots, 30 to 60 to
  // the accessories, 61 to 75 to the weapon. Kind 0 falls to the default and accepts all of them,
  // and item 0, an empty cell, fits none. Layout and ChooseForSlot repeat these limits, so a
  // change here has to be made there too.
  switch (kind) {
    case 1:
      return item >= 1 && item <= 29;
    case 2:
      return item >= 30 && item <= 60;
    case 3:
      return item >= 61 && item <= 75;
    default:
      return item >= 1 && item <= 75;
  }
}

// Items that never open the command dialog.
bool NeverDiscarded(int32_t item) {
  // Items 69 to 74 are left out on purpose of the range test: PickOrDrop refuses those only while
  // they carry a mark.
  return item == 33 || item == 37 || item == 41 || item == 45 || item == 49 || item == 53 ||
         (item >= 61 && item <= 68) || item == 75;
}

// Both users test the result for null before they touch the dialog.
CMMenuCommandPage* CommandPage() { return static_cast<CMMenuCommandPage*>(CMMenuPage::Find(13)); }

// The pouch page and the item info page rebuild from the changed pouch.
void PostPouchChanged() {
  CMMenuMng::PostRequest(7);
  CMMenuMng::PostRequest(10);
}

}  // namespace

bool ItemCountShown(const ItemMenuEntry& e) {
  CMMenuStatus* s = GetMenuStatus();
  // A marked entry has a negative count, so the test is against zero and not for a positive
  // number. A limit of 1 hides the label because the count could only be 1.
  return e.count != 0 && s && s->GetItemStackLimit(e.item) >= 2;
}

ItemMenuSelection& GetItemMenuSelection() {
  (void)g_registered;
  return g_selection;
}

// ---- Panel

CMItemPouchPanel::~CMItemPouchPanel() { Release(); }

void CMItemPouchPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, 0, 0, 0.5f, 1);
  // Bars 0 and 1 are the horizontal lines between the three rows, bars 2 to 5 the vertical lines
  // between the five columns; Layout relies on this split.
  for (int32_t i = 0; i < 6; ++i) CreateMenuWinBar(&bars_[i], i < 2 ? 2 : 1, i < 2 ? depth - 1 : depth - 2);
  CreateMenuWinTab(&tab_, 2, depth - 2);
  SetMenuWinTabColour(&tab_, 0, 0, 0.5f, 1);
  const int32_t icons = FindScreenSpriteTexture("IDtop");
  // The icons start with the base picture of the set. Update later switches each one to base +
  // item.
  for (int32_t i = 0; i < 15; ++i) sprites_[kIcons + i] = Picture(icons, depth - 5, 32, 32);
  sprites_[kFloating] = Picture(icons, depth - 6, 32, 32);
  sprites_[kCursorBox] = Rect(32, 48, depth - 3, 1, 1, 1, 0.8f);
  sprites_[kPickedBox] = Rect(32, 48, depth - 3, 1, 0, 1, 0.8f);
  // Indices 17 to 22 become quick-slot markers, 23 and 24 accessory markers and 25 the weapon
  // marker, matching the most slots of each sort that can be filled.
  for (int32_t i = kQuickMarks; i < kFloating; ++i) {
    const char* name = i < kAccessoryMarks ? "select" : i < kWeaponMark ? "select1" : "select2";
    sprites_[i] = Picture(FindScreenSpriteTexture(name), depth - 4, kMarkerSize, kMarkerSize);
  }
  pulse = 0;
  std::fill(std::begin(markerCounts), std::end(markerCounts), 0);
}

void CMItemPouchPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  for (MenuWinFrame& b : bars_) ReleaseMenuWinBar(&b);
  ReleaseMenuWinTab(&tab_);
  FreeAll(sprites_);
}

int32_t CMItemPouchPanel::FirstShown() const {
  // Removes the offset of 100 that an unfocused page adds. Cursor 117 stands for entry 17, so the
  // list starts at 15, while 112 stands for 12 and starts at 0.
  const int32_t c = cursor_ >= 100 ? cursor_ - 100 : cursor_;
  return c < 15 ? 0 : 15;
}

bool CMItemPouchPanel::PickedShown() const {
  const int32_t first = FirstShown();
  // With nothing picked the value is 255, which lies beyond both ranges, 0 to 14 and 15 to 29, so
  // no separate test is needed.
  return picked_ >= first && picked_ < first + 15;
}

void CMItemPouchPanel::Update(const ItemMenuEntry* entries, int32_t cursor, int32_t picked, int32_t kind) {
  // Must compare before cursor_ is overwritten. Gaining or losing the focus also restarts the
  // pulse, because the offset of 100 changes the value.
  if (cursor != cursor_) pulse = 32;
  // The pointer is kept, not the data: Layout and Show read the page's array later, so it must
  // live as long as the panel uses it. It also means a count the page changes in place shows up at
  // the next layout.
  entries_ = entries;
  cursor_ = static_cast<uint8_t>(cursor);
  picked_ = static_cast<uint8_t>(picked);
  kind_ = static_cast<uint8_t>(kind);
  if (!entries_) return;
  const int32_t base = FindScreenSpriteTexture("IDtop"), first = FirstShown();
  for (int32_t k = 0; k < 15; ++k) {
    CMSprite2D* icon = sprites_[kIcons + k];
    const int32_t item = entries_[first + k].item;
    // An empty cell keeps its last texture; Show hides it by the same entry's item number.
    if (!icon || item <= 0 || base < 0) continue;
    SetScreenSpriteTexture(icon, base + item);
    icon->r = icon->g = icon->b = Selectable(kind_, item) ? 1.0f : 0.2f;
  }
  // The bound keeps 255, nothing picked, from indexing the 30 entries. The picked entry may lie on
  // the other list page, so its item is looked up in the whole array and not among the shown
  // cells.
  if (picked_ < 30 && entries_[picked_].item > 0 && base >= 0)
    SetScreenSpriteTexture(sprites_[kFloating], base + entries_[picked_].item);
}

void CMItemPouchPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, 174, 150);
  LayoutMenuWinBar(&bars_[0], x + 2, y + 49, 164, 0);
  LayoutMenuWinBar(&bars_[1], x + 2, y + 98, 164, 0);
  for (int32_t k = 1; k <= 4; ++k) LayoutMenuWinBar(&bars_[1 + k], x + 33.0f * k, y + 2, 0, 146);
  LayoutMenuWinTab(&tab_, x, y - 17, 123, 17);
  // Cells are 33 wide and 49 high, five to a row. Cell 7 has column 2 and row 1 and so starts at x
  // + 66, y + 49.
  const int32_t first = FirstShown();
  auto cellX = [&](int32_t cell) { return x + 33.0f * (cell % 5); };
  auto cellY = [&](int32_t cell) { return y + 49.0f * (cell / 5); };
  for (int32_t k = 0; k < 15; ++k) Place(sprites_[kIcons + k], cellX(k) + 2, cellY(k) + 10);
  // The carried icon is placed at the cursor and not at the picked cell, so it travels with the
  // cursor. From 100 up the cursor belongs to an unfocused page and neither sprite is moved.
  if (cursor_ < 100) {
    const int32_t cell = cursor_ - first;
    Place(sprites_[kCursorBox], cellX(cell) + 3, cellY(cell) + 3);
    Place(sprites_[kFloating], cellX(cell) + 6, cellY(cell));
  }
  if (PickedShown()) Place(sprites_[kPickedBox], cellX(picked_ - first) + 3, cellY(picked_ - first) + 3);
  // Markers are handed out afresh on every layout, in cell order and by item range. If cells 2 and
  // 9 hold marked quick items, they take sprites 17 and 18 and quick ends at 2.
  uint8_t quick = 0, accessory = 0, weapon = 0;
  for (int32_t k = 0; entries_ && k < 15; ++k) {
    const ItemMenuEntry& e = entries_[first + k];
    if (e.count >= 0) continue;
    CMSprite2D* marker = nullptr;
    if (e.item >= 1 && e.item <= 29 && quick < 6)
      marker = sprites_[kQuickMarks + quick++];
    else if (e.item >= 30 && e.item <= 60 && accessory < 2)
      marker = sprites_[kAccessoryMarks + accessory++];
    else if (e.item >= 61 && e.item <= 75 && weapon < 1)
      marker = sprites_[kWeaponMark + weapon++];
    Place(marker, cellX(k) + 3, cellY(k) + 11);
  }
  // Show reveals just this many markers of each sort, so it depends on a layout having run since
  // the entries or the list page changed.
  markerCounts[0] = quick, markerCounts[1] = accessory, markerCounts[2] = weapon;
  ++pulse;
}

void CMItemPouchPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  for (MenuWinFrame& b : bars_) ShowMenuWinBar(&b, visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  const int32_t first = FirstShown();
  // The picked entry's own icon is left out because the floating icon stands in for it at the
  // cursor.
  for (int32_t k = 0; k < 15; ++k)
    menusprites::Show(sprites_[kIcons + k],
                      visible && entries_ && entries_[first + k].item != 0 && first + k != picked_, layer);
  menusprites::Show(sprites_[kCursorBox], visible && cursor_ < 100, layer);
  menusprites::Show(sprites_[kPickedBox], visible && PickedShown(), layer);
  for (int32_t i = 0; i < 6; ++i) menusprites::Show(sprites_[kQuickMarks + i], visible && i < markerCounts[0], layer);
  for (int32_t i = 0; i < 2; ++i)
    menusprites::Show(sprites_[kAccessoryMarks + i], visible && i < markerCounts[1], layer);
  menusprites::Show(sprites_[kWeaponMark], visible && markerCounts[2] > 0, layer);
  menusprites::Show(sprites_[kFloating], visible && entries_ && picked_ < 30 && entries_[picked_].item != 0, layer);
}

// Only the frame, bars and tab take the colour. Sprites take the alpha alone, so the 0.2 dimming
// that Update wrote into the icons survives a fade. The cursor box pulses, the picked box and the
// markers stay at half strength.
void CMItemPouchPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  for (MenuWinFrame& bar : bars_) SetMenuWinBarColour(&bar, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  for (int32_t i = 0; i < kSprites; ++i) {
    CMSprite2D* s = sprites_[i];
    if (!s) continue;
    if (i == kCursorBox)
      s->a = a * 0.8f * Pulse(pulse);
    else if (i >= kPickedBox && i < kFloating)
      s->a = a * 0.5f;
    else
      s->a = a;
  }
}

// ---- Page

CMItemPouchPage::CMItemPouchPage() {
  const bool wide = WideGlyphs();
  // The 18 must cover the highest index used below: title at 1, page counter at 2 and the fifteen
  // count labels at 3 to 17. AttachWidgets gets the same number.
  MakeRoot(18);
  CMWindow* root = Root();
  if (root) root->SetPosition(280, 60);
  // Has to come before the labels, which are formatted from the entries.
  ReadPouch();
  widgets[1] = CreateMessageText(31, 0, 6, -15);
  widgets[2] = CreatePageCounter(31, 1, listPage + 1, 2, 120);
  for (int32_t k = 0; k < 15; ++k) {
    const ItemMenuEntry& e = entries[k];
    const CMMessageArg arg = CMMessageArg::Number(std::abs(e.count), 2);
    auto* label = CreateFormattedMessageText(31, 2, &arg, 1, 8 + 33 * (k % 5), (wide ? 38 : 34) + 49 * (k / 5));
    if (label) {
      label->SetFont(2);
      label->SetVisible(ItemCountShown(e));
    }
    widgets[3 + k] = label;
  }
  AttachWidgets(18);
  panel = new CMItemPouchPanel;
  panel->Create(kDepth);
  panel->Update(entries, 0, 255, 0);
  // Only an unset mode is replaced, so a mode that is already in force when the page is built
  // stays.
  if (CMMenuMng::GetMode() == 0) CMMenuMng::SetMode(4);
}

void CMItemPouchPage::ReadPouch() {
  CMMenuStatus* s = GetMenuStatus();
  for (int32_t k = 0; k < 30; ++k) {
    const int32_t item = s ? s->GetPouchItem(k) : 0, count = s ? s->GetPouchCount(k) : 0;
    entries[k].item = static_cast<int8_t>(item);
    // The sign carries the mark and the size carries the count: five marked items are stored as
    // -5, and the labels print the absolute value.
    entries[k].count = static_cast<int8_t>(s && s->GetPouchQuickMark(k) != 0 ? -count : count);
  }
}

void CMItemPouchPage::Refresh() {
  ReadPouch();
  if (auto* title = static_cast<CMWindowText*>(widgets[1])) SetMessageText(title, 31, 0);
  const CMMessageArg args[2] = {CMMessageArg::Number(listPage + 1, 0), CMMessageArg::Number(2, 0)};
  if (auto* counter = static_cast<CMWindowText*>(widgets[2])) SetFormattedMessageText(counter, 26, listPage, args, 2);
  for (int32_t k = 0; k < 15; ++k) {
    // Labels belong to cells, not entries: on the second list page label 3 shows entry 18.
    const ItemMenuEntry& e = entries[15 * listPage + k];
    auto* label = static_cast<CMWindowText*>(widgets[3 + k]);
    if (!label) continue;
    const CMMessageArg arg = CMMessageArg::Number(std::abs(e.count), 2);
    SetFormattedMessageText(label, 31, 2, &arg, 1);
    label->SetVisible(ItemCountShown(e));
  }
  // Passes no pick and kind 0. The panel update at the end of Update puts the real pick and kind
  // back.
  if (panel) panel->Update(entries, cursor, 255, 0);
}

void CMItemPouchPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  // Leaves before the request is taken, so a change posted while help is open is still waiting
  // when help closes.
  if (CMMenuMng::IsHelpOpen()) return;
  if (CMMenuMng::TakeRequest(7)) Refresh();
  const bool focus = CMMenuMng::IsFocused(7);
  ItemMenuSelection& sel = GetItemMenuSelection();
  CMMenuStatus* s = GetMenuStatus();
  const int32_t mode = CMMenuMng::GetMode();
  if (focus) {
    if (mode == 4 && picked == 255)
      SetButtonGuide(11, 0, 1, -1);
    else
      SetButtonGuide(0, 1, -1, -1);
    // Published even when the page takes no input, so the description follows the cursor; only the
    // button words are cleared after it.
    sel.selectedEntry = cursor;
    sel.selectedValue = s ? s->GetPouchItem(cursor) : 0;
    if (!TakesInput()) pressed = repeat = 0;
  } else {
    pressed = repeat = 0;
  }

  if (mode == 16) {
    // While the dialog is open this branch swallows all input, so the cursor still stands on the
    // picked entry when the answer arrives. A negative result means no answer yet.
    const CMMenuCommandPage* command = CommandPage();
    if (command && command->result >= 0) {
      // Kind 0 offers discard on line 1; kind 1 use on line 1 and discard on 2.
      const int32_t r = command->result;
      Answer(command->kind == 0 ? (r == 1 ? 2 : 0) : command->kind == 1 ? r : 0);
      // The dialog's end always drops the pick and returns to mode 4, also when the answer changed
      // nothing.
      CMMenuMng::SetMode(4);
      picked = 255;
    }
  } else if (pressed & 0x20) {
    // Cancel undoes one step. In mode 4 it first drops a pick, and only without one asks for group
    // 0. In modes 3 and 6 the pouch was filling a slot, so the focus goes back and the mode
    // becomes the one the quick-slot or the equipment page works in.
    if (mode == 4) {
      if (picked == 255)
        CMMenuMng::RequestGroup(0);
      else
        picked = 255;
    } else if (mode == 3) {
      CMMenuMng::ReturnFocus();
      CMMenuMng::SetMode(1);
    } else if (mode == 6) {
      CMMenuMng::ReturnFocus();
      CMMenuMng::SetMode(5);
    }
    PlaySoundEffect(370);
  } else if ((pressed & 0x80) && mode == 4 && picked == 255) {
    CMMenuMng::SetFocus(8);
    CMMenuMng::SetMode(1);
    PlaySoundEffect(375);
  } else if (pressed & 0x40) {
    if (mode == 4)
      PickOrDrop();
    else
      ChooseForSlot();
  } else if (repeat & 0x0F) {
    Move(repeat);
  }

  ApplyMove();
  int32_t kind = 0;
  // Read again because the input handled above may have changed it. In mode 6 target slots 1 and 2
  // brighten the accessories and slot 3 the weapons.
  const int32_t now = CMMenuMng::GetMode();
  if (now == 3) kind = 1;
  if (now == 6) kind = sel.targetSlot < 3 ? 2 : sel.targetSlot == 3 ? 3 : 0;
  if (panel) {
    if (focus)
      panel->Update(entries, cursor, picked, kind);
    else
      panel->Update(entries, cursor + 100, picked, 0);
    LayoutPanelAtRoot(panel, 90);
  }
}

// 1 use, 2 discard, anything else nothing; for the cursor's entry.
void CMItemPouchPage::Answer(int32_t result) {
  CMMenuStatus* s = GetMenuStatus();
  if (!s || (result != 1 && result != 2)) return;
  const int32_t e = cursor;
  if (result == 2) {
    // The body is empty because the call does the work: it is repeated until it reports that
    // nothing was taken, which empties the entry.
    while (s->TakePouchItem(e)) {
    }
    s->SetPouchQuickMark(e, 0);
    s->MarkQuickSlotsChanged();
    PlaySoundEffect(369);
  } else {
    // Fetched before the item is taken, since the last unit may leave the entry without an item
    // and the sound below still needs the number.
    const int32_t item = s->GetPouchItem(e);
    s->ApplyItemEffect(item, 1);
    s->TakePouchItem(e);
    // A slot keeps its entry while units remain; the mark goes only with the last one.
    if (s->GetPouchQuickMark(e) != 0 && s->GetPouchCount(e) == 0) s->SetPouchQuickMark(e, 0);
    s->MarkQuickSlotsChanged();
    PlaySoundEffect(item < 12 ? 70 : 72);
    CMMenuMng::PostRequest(3);
  }
  PostPouchChanged();
}

// Works in three presses: the first picks an entry, a second on another cell merges or swaps, and
// a second on the same cell opens the command dialog for it.
void CMItemPouchPage::PickOrDrop() {
  CMMenuStatus* s = GetMenuStatus();
  if (!s) return;
  const int32_t c = cursor;
  if (picked == 255) {
    if (s->GetPouchItem(c) <= 0) {
      PlaySoundEffect(372);
    } else {
      picked = static_cast<uint8_t>(c);
      PlaySoundEffect(369);
    }
    return;
  }
  if (c != picked) {
    const int32_t item = s->GetPouchItem(picked);
    // Equal items merge only if the picked stack has room. With a limit of 9, a picked stack of 9
    // changes places instead, and one of 4 is poured into the target.
    const int32_t limit = s->GetItemStackLimit(item);
    if (item > 0 && s->GetPouchItem(c) == item && s->GetPouchCount(picked) < limit)
      Merge(c, picked, item, limit);
    else
      s->SwapPouchEntries(c, picked);
    s->MarkQuickSlotsChanged();
    Refresh();
    PlaySoundEffect(374);
    PostPouchChanged();
    picked = 255;
    return;
  }
  const int32_t item = s->GetPouchItem(c);
  const bool marked = s->GetPouchQuickMark(c) != 0;
  CMMenuCommandPage* command = CommandPage();
  // Accessories and items 69 to 74 are refused while marked, that is while worn. Marked quick
  // items pass, because Answer clears their mark when they are used up or discarded.
  if (!command || s->GetPouchCount(c) == 0 || NeverDiscarded(item) ||
      (marked && ((item >= 30 && item <= 60) || (item >= 69 && item <= 74)))) {
    PlaySoundEffect(372);
    PostPouchChanged();
    picked = 255;
    return;
  }
  // Items 1 to 20 except 5 get kind 1, which also offers use; the rest get discard only. The pick
  // is held until Update has read the answer.
  command->Setup(item >= 1 && item <= 20 && item != 5 ? 1 : 0);
  CMMenuMng::SetMode(16);
}

// Entry a takes what the stack limit allows of both, b keeps the rest; the
// quick slots go back to the entries that still hold items.
void CMItemPouchPage::Merge(int32_t a, int32_t b, int32_t item, int32_t limit) {
  CMMenuStatus* s = GetMenuStatus();
  // Counts and marks are read first because the loop below wipes both entries. With 7 and 5 units
  // and a limit of 9 the total is 12, so a gets 9 and b gets 3.
  const int32_t total = s->GetPouchCount(a) + s->GetPouchCount(b);
  const int32_t markA = s->GetPouchQuickMark(a), markB = s->GetPouchQuickMark(b);
  const int32_t countA = std::min(total, limit), countB = total - countA;
  for (int32_t e : {a, b}) {
    while (s->TakePouchItem(e)) {
    }
    s->SetPouchQuickMark(e, 0);
  }
  if (countA > 0) s->SetPouchEntry(a, item, countA);
  if (countB > 0) s->SetPouchEntry(b, item, countB);
  // Marks hold slot + 1, hence the subtraction. If b is used up and only b had a slot, that slot
  // now points at a. If both had one, a keeps its own and b's is not assigned again.
  if (countB == 0 && markB != 0 && markA == 0) {
    s->SetQuickSlot(markB - 1, a);
  } else {
    if (countA > 0 && markA != 0) s->SetQuickSlot(markA - 1, a);
    if (countB > 0 && markB != 0) s->SetQuickSlot(markB - 1, b);
  }
}

// The item's range picks the branch, and the mode and target slot must agree with it. A refusal
// returns early and leaves the focus, mode and target as they were, so the player can choose
// again.
void CMItemPouchPage::ChooseForSlot() {
  CMMenuStatus* s = GetMenuStatus();
  if (!s) return;
  ItemMenuSelection& sel = GetItemMenuSelection();
  const int32_t mode = CMMenuMng::GetMode(), c = cursor, item = s->GetPouchItem(c);
  const bool marked = s->GetPouchQuickMark(c) != 0;
  // The slot the player chose, else the first of n that holds nothing; -1
  // when all are full.
  auto slotFor = [&sel](int32_t n, auto itemIn) {
    if (sel.targetSlot != 0) return sel.targetSlot - 1;
    for (int32_t k = 0; k < n; ++k)
      if (itemIn(k) == 0) return k;
    return -1;
  };
  if (item >= 1 && item <= 29) {
    if (mode != 3) return PlaySoundEffect(372);
    if (marked) return PlaySoundEffect(370);
    const int32_t slot = slotFor(6, [s](int32_t k) { return s->GetQuickSlotItem(k); });
    if (slot >= 0) {
      s->SetQuickSlot(slot, c);
      // The grid shows the marker at once; the page is not refreshed.
      entries[c].count = static_cast<int8_t>(-std::abs(entries[c].count));
    }
    CMMenuMng::PostRequest(8);
    sel.targetSlot = 0;
    CMMenuMng::ReturnFocus();
    CMMenuMng::SetMode(1);
    PlaySoundEffect(369);
  } else if (item >= 30 && item <= 60) {
    if (mode != 6 || sel.targetSlot > 2) return PlaySoundEffect(372);
    if (marked) return PlaySoundEffect(370);
    const int32_t slot = slotFor(2, [s](int32_t k) { return s->GetAccessory(k); });
    if (slot >= 0) {
      // The accessory slot stores the item number, not the pouch entry, so the entry has to be
      // marked separately. The mark is slot + 1, which CMEquipPage::Confirm later searches for.
      s->SetAccessory(slot, item);
      s->SetPouchQuickMark(c, slot + 1);
    }
    CMMenuMng::PostRequest(9);
    sel.targetSlot = 0;
    CMMenuMng::ReturnFocus();
    CMMenuMng::SetMode(5);
    Refresh();
    PlaySoundEffect(369);
  } else if (item >= 61 && item <= 75) {
    if (mode != 6 || sel.targetSlot != 3 || marked) return PlaySoundEffect(372);
    // The old weapon must be worked out before SetWeaponFromItem sets the new one. Form 0 is item
    // 61. Only the first marked entry with that item loses its mark.
    const int32_t worn = 61 + s->GetWeaponForm();
    for (int32_t e = 0; e < 30; ++e)
      if (s->GetPouchQuickMark(e) != 0 && s->GetPouchItem(e) == worn) {
        s->SetPouchQuickMark(e, 0);
        break;
      }
    s->SetWeaponFromItem(item);
    s->SetPouchQuickMark(c, 1);
    CMMenuMng::PostRequest(9);
    sel.targetSlot = 0;
    // The mode is not set here: CMEquipPage::Update sets mode 5 when it finds the focus back and
    // leaves its parked state.
    CMMenuMng::ReturnFocus();
    Refresh();
    PlaySoundEffect(369);
  } else {
    PlaySoundEffect(372);
  }
}

void CMItemPouchPage::Move(uint16_t repeat) {
  const int32_t base = 15 * listPage;
  int32_t c = cursor;
  const int32_t page = listPage;
  if (repeat & 0x08) {
    // Wraps within the column of the same list page: from 2 the step gives -3 and then 12, and on
    // the second page 17 gives 12 and then 27.
    c -= 5;
    if (c < base) c += 15;
    PlaySoundEffect(367);
  } else if (repeat & 0x02) {
    c += 5;
    if (c > base + 14) c -= 15;
    PlaySoundEffect(367);
  } else if (repeat & 0x04) {
    if ((c + 1) % 5 != 0) {
      ++c;
      PlaySoundEffect(367);
    } else if (listPage == 0) {
      // Crosses to the first column of the same row on the next page: 4 becomes 15 and 9 becomes
      // 20. The step left subtracts the same 11, so 20 returns to 9.
      c += 11;
      listPage = 1;
      PlaySoundEffect(375);
    } else {
      PlaySoundEffect(372);
    }
  } else if (repeat & 0x01) {
    if (c % 5 != 0) {
      --c;
      PlaySoundEffect(367);
    } else if (listPage == 1) {
      c -= 11;
      listPage = 0;
      PlaySoundEffect(375);
    } else {
      PlaySoundEffect(372);
    }
  }
  cursor = static_cast<uint8_t>(c);
  // The labels and the counter show one list page, so they are rebuilt only when it changes; a
  // move inside the page needs just the panel update.
  if (listPage != page) Refresh();
}

void CMItemPouchPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(7) && !CMMenuMng::IsHelpOpen();
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f}, kBlack[3] = {0.0f, 0.0f, 0.0f};
  if (style == -1) style = active ? 3 : 2;
  // A result of -1 makes the page read the pouch again and set its labels' visibility anew.
  if (UpdateFade(this, Root(), panel, visible, style, 1, active ? kBlue : kBlack, active ? 1.0f : 0.5f) == -1)
    Refresh();
}
