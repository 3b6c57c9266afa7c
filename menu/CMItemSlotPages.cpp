// The quick-slot page, the equipment page and their slot-row panel.
#include <algorithm>

#include "core/CMMessageArg.h"
#include "menu/CMItemPages.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuStatus.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace menusprites;

namespace {

constexpr float kDepth = 90.0f;
// A cursor value no slot has. A page is parked while the pouch page fills one of its slots; picked
// then holds that slot instead of a picked entry, so the two meanings are told apart by the cursor
// alone.
constexpr uint8_t kParked = 255;

// Without the focus the slot pages stand only behind the modes that use them.
bool SlotPagesShown() {
  // Modes 3 and 6 are in the list because the pouch page has the focus then while a slot page
  // waits for its choice. Modes 0, 4 and 16 hide an unfocused slot page.
  const int32_t mode = CMMenuMng::GetMode();
  return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6;
}

int32_t SlotPageShow(CMMenuPage* page, CMMenuPanel* panel, int32_t id, uint8_t visible, int32_t style) {
  const bool focus = CMMenuMng::IsFocused(id);
  const bool active = focus && !CMMenuMng::IsHelpOpen();
  if (style == -1) style = 5;
  // Focus alone is enough to stay visible, whatever the mode. The fade still runs with visible
  // forced to 0, and its result goes back to the caller, which reloads on -1.
  if (!focus && !SlotPagesShown()) visible = 0;
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f}, kBlack[3] = {0.0f, 0.0f, 0.0f};
  return CMMenuPage::UpdateFade(page, page->Root(), panel, visible, style, 1, active ? kBlue : kBlack,
                                active ? 1.0f : 0.5f);
}

// The end of a slot page's frame: the move, the row's cursor while the page
// has the focus, and the layout at the root.
void FinishSlotFrame(CMMenuPage* page, int32_t id, CMItemSlotPanel* panel, const ItemMenuEntry* entries, uint8_t cursor,
                     uint8_t picked) {
  // The move comes first because the panel is laid out at the root's position.
  page->ApplyMove();
  if (!panel) return;
  // 255 is past the last slot of either row, so an unfocused page draws no cursor. The pick is
  // passed on regardless, which keeps the box on the slot being filled while the page is parked.
  panel->Update(entries, CMMenuMng::IsFocused(id) ? cursor : 255, picked);
  page->LayoutPanelAtRoot(panel, 90);
}

// Up (bit 0 of the repeat word) or down steps the cursor round n slots.
uint8_t StepCursor(uint8_t cursor, uint16_t repeat, int32_t n) {
  // Callers make sure that bit 0 or bit 2 is set. Bit 0 steps back and wins if both are set; with
  // six slots 0 goes to 5, and forwards 5 goes to 0.
  if (repeat & 0x01) return static_cast<uint8_t>(cursor == 0 ? n - 1 : cursor - 1);
  return static_cast<uint8_t>(cursor >= n - 1 ? 0 : cursor + 1);
}

// Hands the focus to the pouch page to fill the slot under the cursor in
// mode; the slot page waits parked until the pouch hands it back.
void ParkForPouch(uint8_t& cursor, uint8_t& picked, int32_t mode) {
  CMMenuMng::MoveFocus(7);
  CMMenuMng::SetMode(mode);
  // The cursor is copied twice before it is overwritten: as slot + 1 for the pouch, where 0 means
  // no target, and into picked for Unpark. From slot 2 the target is 3, picked is 2 and the cursor
  // 255.
  GetItemMenuSelection().targetSlot = static_cast<uint8_t>(cursor + 1);
  picked = cursor;
  cursor = kParked;
}

// The pouch page has handed the focus back: the cursor returns to the slot it
// was filling. False when the page was not parked.
bool Unpark(uint8_t& cursor, uint8_t& picked) {
  if (cursor != kParked) return false;
  // picked must go back to 255, or the slot just filled would count as a pick and the next confirm
  // would remove or swap it.
  cursor = picked, picked = 255;
  return true;
}

// Cancel on a slot page: inside the item group the focus goes back to the
// pouch unless it is parked there already; elsewhere the menu leaves for
// group 0.
void LeaveSlotPage(bool parked) {
  // Mode 4 goes with the pouch focus because it is the mode in which the pouch picks, swaps and
  // leaves.
  if (CMMenuMng::GetCurrentGroup() == 4) {
    if (!parked) {
      CMMenuMng::SetFocus(7);
      CMMenuMng::SetMode(4);
    }
  } else {
    CMMenuMng::RequestGroup(0);
  }
  PlaySoundEffect(370);
}

}  // namespace

// ---- Panel

CMItemSlotPanel::~CMItemSlotPanel() { Release(); }

void CMItemSlotPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, 0, 0, 0.5f, 1);
  // Five lines divide six quick slots and two divide the three equipment slots; Layout and Show
  // use the same split.
  for (int32_t i = 0; i < (quick_ ? 5 : 2); ++i) CreateMenuWinBar(&bars_[i], 1, depth - 1);
  CreateMenuWinTab(&tab_, 2, depth - 1);
  SetMenuWinTabColour(&tab_, 0, 0, 0.5f, 1);
  const int32_t icons = FindScreenSpriteTexture("IDtop");
  for (int32_t k = 0; k < Slots(); ++k) sprites_[kIcons + k] = Picture(icons, depth - 5, 32, 32);
  // Only the quick slots can be carried about, so the equipment row leaves this pointer null.
  if (quick_) sprites_[kFloating] = Picture(icons, depth - 6, 32, 32);
  sprites_[kCursorBox] = Rect(32, 48, depth - 3, 1, 1, 1, 0.8f);
  // On the quick row the cursor starts out on the slot it has picked, so the two boxes share a
  // cell and are given different depths.
  sprites_[kPickedBox] = Rect(32, 48, quick_ ? depth - 2 : depth - 3, 1, 0, 0, 0.8f);
  pulse = 0;
}

void CMItemSlotPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  for (MenuWinFrame& b : bars_) ReleaseMenuWinBar(&b);
  ReleaseMenuWinTab(&tab_);
  FreeAll(sprites_);
}

void CMItemSlotPanel::Update(const ItemMenuEntry* entries, int32_t cursor, int32_t picked) {
  if (cursor != cursor_) pulse = 32;
  // Layout and Show read through this pointer later, so the page's array must stay in place for as
  // long as the panel is used.
  entries_ = entries;
  cursor_ = static_cast<uint8_t>(cursor);
  picked_ = static_cast<uint8_t>(picked);
  const int32_t base = FindScreenSpriteTexture("IDtop");
  // Empty slots keep their old picture, and Show hides them.
  for (int32_t k = 0; entries_ && base >= 0 && k < Slots(); ++k)
    if (entries_[k].item > 0) SetScreenSpriteTexture(sprites_[kIcons + k], base + entries_[k].item);
  if (quick_ && entries_ && base >= 0 && picked_ < 6 && entries_[picked_].item > 0)
    SetScreenSpriteTexture(sprites_[kFloating], base + entries_[picked_].item);
  // The narrow glyphs' weapon cell is twice as wide.
  const uint16_t box = !quick_ && !WideGlyphs() && cursor_ == 2 ? 64 : 32;
  // Set on every update, so the width returns to 32 as soon as the cursor leaves the weapon cell.
  for (int32_t i : {kCursorBox, kPickedBox})
    if (sprites_[i]) sprites_[i]->width = box;
}

void CMItemSlotPanel::Layout(float x, float y, float) {
  const bool wide = WideGlyphs();
  if (quick_) {
    LayoutMenuWinFrame(&frame_, x, y, 207, 52);
    for (int32_t k = 1; k <= 5; ++k) LayoutMenuWinBar(&bars_[k - 1], x + 33.0f * k, y + 2, 0, 48);
    LayoutMenuWinTab(&tab_, x, y - 17, 123, 17);
    for (int32_t k = 0; k < 6; ++k) Place(sprites_[kIcons + k], x + 2 + 33.0f * k, y + 10);
  } else {
    // With narrow glyphs the frame grows by 33 and the weapon icon moves to x + 84. Its middle is
    // then x + 100, against x + 101 for the 64 wide box that starts at x + 69.
    LayoutMenuWinFrame(&frame_, x, y, wide ? 108.0f : 141.0f, 52);
    LayoutMenuWinBar(&bars_[0], x + 33, y + 2, 0, 48);
    LayoutMenuWinBar(&bars_[1], x + 66, y + 2, 0, 48);
    LayoutMenuWinTab(&tab_, x, y - 17, 90, 17);
    Place(sprites_[kIcons + 0], x + 2, y + 10);
    Place(sprites_[kIcons + 1], x + 35, y + 10);
    Place(sprites_[kIcons + 2], x + (wide ? 68.0f : 84.0f), y + 10);
  }
  // Without a cursor on the row the sprites stay where they were; Show applies the same bound to
  // the cursor box and hides it.
  if (cursor_ < Slots()) {
    Place(sprites_[kCursorBox], x + 3 + 33.0f * cursor_, y + 3);
    Place(sprites_[kFloating], x + 6 + 33.0f * cursor_, y);
  }
  if (picked_ < Slots()) Place(sprites_[kPickedBox], x + 3 + 33.0f * picked_, y + 3);
  // Advances once per layout and drives the cursor box in SetColour; Update sets it to 32 whenever
  // the cursor changes.
  ++pulse;
}

void CMItemSlotPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  for (int32_t i = 0; i < (quick_ ? 5 : 2); ++i) ShowMenuWinBar(&bars_[i], visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  // On the quick row the picked slot's icon gives way to the floating one. The equipment row has
  // no floating icon, so its picked slot keeps its own.
  for (int32_t k = 0; k < Slots(); ++k)
    menusprites::Show(sprites_[kIcons + k], visible && entries_ && entries_[k].item != 0 && !(quick_ && k == picked_),
                      layer);
  menusprites::Show(sprites_[kCursorBox], visible && cursor_ < Slots(), layer);
  menusprites::Show(sprites_[kPickedBox], visible && picked_ < Slots(), layer);
  menusprites::Show(sprites_[kFloating], visible && entries_ && picked_ < Slots() && entries_[picked_].item != 0,
                    layer);
}

void CMItemSlotPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  for (MenuWinFrame& bar : bars_) SetMenuWinBarColour(&bar, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  // The sprites take only the alpha, never the colour, so the boxes stay white and red while the
  // frame fades between colours. The cursor box pulses and the picked box is held at 0.8.
  for (int32_t i = 0; i < kSprites; ++i)
    if (CMSprite2D* s = sprites_[i]) s->a = i == kCursorBox ? a * 0.8f * Pulse(pulse) : i == kPickedBox ? a * 0.8f : a;
}

// ---- Page 8

CMQuickSlotPage::CMQuickSlotPage() {
  const bool wide = WideGlyphs();
  // Runs before the widgets are made because the count labels are formatted from these entries.
  ReadSlots();
  MakeRoot(14);
  CMWindow* root = Root();
  if (root) root->SetPosition(40, 68);
  widgets[1] = CreateMessageText(32, 0, 6, -15);
  // Each slot has two widgets: its number at 2 to 7 and its count at 8 to 13. With the title at 1
  // that accounts for the size of 14, and Refresh finds the count of slot k at 8 + k.
  for (int32_t k = 0; k < 6; ++k) {
    const CMMessageArg slot = CMMessageArg::Number(k + 1, 0), count = CMMessageArg::Number(entries[k].count, 2);
    widgets[2 + k] = CreateFormattedMessageText(32, 1, &slot, 1, 2 + 33 * k, 2);
    auto* label = CreateFormattedMessageText(32, 2, &count, 1, 8 + 33 * k, wide ? 38 : 34);
    if (label) {
      label->SetFont(2);
      label->SetVisible(ItemCountShown(entries[k]));
    }
    widgets[8 + k] = label;
  }
  AttachWidgets(14);
  panel = new CMQuickSlotPanel;
  panel->Create(kDepth);
  panel->Update(entries, 0, 255);
  // Replaces only an unset mode, so building this page does not disturb one that another page has
  // already set.
  if (CMMenuMng::GetMode() == 0) CMMenuMng::SetMode(1);
}

void CMQuickSlotPage::ReadSlots() {
  CMMenuStatus* s = GetMenuStatus();
  for (int32_t k = 0; k < 6; ++k) {
    // The slot's entry is counted from 1 and 0 means empty. Unlike the pouch page's counts, these
    // are never negated.
    const bool holds = s && s->GetQuickSlotEntry(k) != 0;
    entries[k].item = static_cast<int8_t>(holds ? s->GetQuickSlotItem(k) : 0);
    entries[k].count = static_cast<int8_t>(holds ? s->GetQuickSlotCount(k) : 0);
  }
}

void CMQuickSlotPage::Refresh() {
  ReadSlots();
  for (int32_t k = 0; k < 6; ++k)
    if (auto* label = static_cast<CMWindowText*>(widgets[8 + k])) {
      const CMMessageArg count = CMMessageArg::Number(entries[k].count, 2);
      SetFormattedMessageText(label, 32, 2, &count, 1);
      label->SetVisible(ItemCountShown(entries[k]));
    }
  // Hands over the cursor even without the focus; FinishSlotFrame replaces it with 255 at the end
  // of Update.
  if (panel) panel->Update(entries, cursor, picked);
}

void CMQuickSlotPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  // Taken before the focus test, so a slot the pouch page has just filled is read in before the
  // page unparks below.
  if (CMMenuMng::TakeRequest(8)) Refresh();
  const bool focus = CMMenuMng::IsFocused(8);
  ItemMenuSelection& sel = GetItemMenuSelection();
  CMMenuStatus* s = GetMenuStatus();
  if (focus) {
    SetButtonGuide(0, 1, -1, -1);
    // The focus is back from the pouch, by a choice or by cancel. Unpark restores the cursor
    // before it is used as a slot number below, and request 10 has the description rebuilt for
    // that slot.
    if (Unpark(cursor, picked)) {
      if (panel) panel->Update(entries, cursor, 255);
      CMMenuMng::PostRequest(10);
      CMMenuMng::SetMode(1);
    }
    // Replaces the guide set above while a slot is picked: 5 on the picked slot, where confirm
    // empties it, and 6 on any other, where confirm swaps.
    if (picked != 255) SetButtonGuide(cursor == picked ? 5 : 6, 1, -1, -1);
    sel.selectedValue = s ? s->GetQuickSlotCount(cursor) : 0;
    const int32_t entry = s ? s->GetQuickSlotEntry(cursor) : 0;
    // Turns the entry counted from 1 into a pouch index: 1 gives 0, and an empty slot gives 255,
    // no entry.
    sel.selectedEntry = static_cast<uint8_t>(entry ? entry - 1 : 255);
    if (!TakesInput()) pressed = repeat = 0;
  } else {
    pressed = repeat = 0;
  }

  if (pressed & 0x20) {
    // Inside group 4 cancel first gives up a pick; a second cancel leaves the page.
    if (CMMenuMng::GetCurrentGroup() == 4 && cursor != kParked && picked != 255) {
      // Drops the pick and stays.
      picked = 255;
      CMMenuMng::SetMode(1);
      PlaySoundEffect(370);
    } else {
      LeaveSlotPage(cursor == kParked);
    }
  } else if ((pressed & 0x02) && CMMenuMng::GetMode() == 1) {
    // Reached only in mode 1. Picking a slot changes the mode to 2, so the focus cannot move to
    // the equipment page while a slot is picked.
    CMMenuMng::MoveFocus(9);
    CMMenuMng::SetMode(5);
    if (panel) panel->Update(entries, 255, 255);
    PlaySoundEffect(375);
  } else if (pressed & 0x40) {
    Confirm();
  } else if (repeat & 0x05) {
    cursor = StepCursor(cursor, repeat, 6);
    PlaySoundEffect(367);
    // Only the count is brought up to date here; selectedEntry follows at the next update.
    sel.selectedValue = s ? s->GetQuickSlotCount(cursor) : 0;
  }

  FinishSlotFrame(this, 8, panel, entries, cursor, picked);
}

void CMQuickSlotPage::Confirm() {
  CMMenuStatus* s = GetMenuStatus();
  // The bound also turns away the parked cursor, 255.
  if (!s || cursor >= 6) return;
  ItemMenuSelection& sel = GetItemMenuSelection();
  if (picked == 255) {
    // A filled slot is picked and the page keeps the focus in mode 2. An empty one has nothing to
    // carry, so the pouch page is asked for an item in mode 3.
    if (entries[cursor].count != 0) {
      picked = cursor;
      CMMenuMng::SetMode(2);
    } else {
      ParkForPouch(cursor, picked, 3);
    }
    PlaySoundEffect(369);
    CMMenuMng::PostRequest(7);
    return;
  }
  // Confirming the picked slot again empties it, with 255 in place of a pouch entry. On another
  // slot the two change places.
  if (cursor == picked) {
    s->SetQuickSlot(picked, 255);
    PlaySoundEffect(374);
  } else {
    s->SwapQuickSlots(cursor, picked);
    PlaySoundEffect(375);
  }
  // Cleared before Refresh, which passes picked to the panel; otherwise the box and the floating
  // icon would be set up again.
  picked = 255;
  Refresh();
  CMMenuMng::SetMode(1);
  // Quick marks belong to pouch entries, so the pouch page has to read them again after a slot was
  // emptied or swapped.
  CMMenuMng::PostRequest(7);
  sel.selectedValue = s->GetQuickSlotCount(cursor);
}

void CMQuickSlotPage::Show(uint8_t visible, int32_t style) {
  if (SlotPageShow(this, panel, 8, visible, style) == -1) Refresh();
}

// ---- Page 9

CMEquipPage::CMEquipPage() {
  const bool wide = WideGlyphs();
  ReadSlots();
  MakeRoot(5);
  CMWindow* root = Root();
  if (root) root->SetPosition(40, 145);
  // Three slot captions and the title, but no count labels: the entries of this page always have
  // count 0.
  widgets[1] = CreateMessageText(33, 0, 6, -15);
  const CMMessageArg one = CMMessageArg::Number(1, 0), two = CMMessageArg::Number(2, 0);
  widgets[2] = CreateFormattedMessageText(33, 1, &one, 1, 2, 2);
  widgets[3] = CreateFormattedMessageText(33, 1, &two, 1, 35, 2);
  widgets[4] = CreateMessageText(33, 2, wide ? 68 : 70, 2);
  AttachWidgets(5);
  panel = new CMEquipPanel;
  panel->Create(kDepth);
  panel->Update(entries, 0, 255);
}

void CMEquipPage::ReadSlots() {
  CMMenuStatus* s = GetMenuStatus();
  entries[0] = {static_cast<int8_t>(s ? s->GetAccessory(0) : 0), 0};
  entries[1] = {static_cast<int8_t>(s ? s->GetAccessory(1) : 0), 0};
  // The weapon is derived from its form, form 0 being item 61, so with a status at hand this slot
  // is never empty, unlike the accessories, where 0 means nothing worn.
  entries[2] = {static_cast<int8_t>(s ? 61 + s->GetWeaponForm() : 0), 0};
}

void CMEquipPage::Refresh() {
  ReadSlots();
  if (panel) panel->Update(entries, cursor, picked);
}

void CMEquipPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (CMMenuMng::TakeRequest(9)) Refresh();
  const bool focus = CMMenuMng::IsFocused(9);
  ItemMenuSelection& sel = GetItemMenuSelection();
  CMMenuStatus* s = GetMenuStatus();
  if (focus) {
    SetButtonGuide(0, 1, -1, -1);
    // Runs before the cursor is used to look up a value, since a parked 255 is no slot. Refresh
    // then shows the item the pouch page may have put on.
    if (Unpark(cursor, picked)) {
      CMMenuMng::SetMode(5);
      CMMenuMng::PostRequest(10);
      Refresh();
    }
    if (!TakesInput()) pressed = repeat = 0;
    const int32_t value = !s ? 0 : cursor < 2 ? s->GetAccessory(cursor) : 61 + s->GetWeaponForm();
    sel.selectedValue = value;
    sel.selectedEntry = 255;
    // The row stores items, not entries, so the pouch is searched for the description. The mark is
    // tested too, because an unworn entry may hold the same item.
    for (int32_t e = 0; s && value > 0 && e < 30; ++e)
      if (s->GetPouchItem(e) == value && s->GetPouchQuickMark(e) != 0) sel.selectedEntry = static_cast<uint8_t>(e);
  } else {
    pressed = repeat = 0;
  }

  if (pressed & 0x20) {
    LeaveSlotPage(cursor == kParked);
  } else if ((pressed & 0x08) && CMMenuMng::GetMode() == 5) {
    // The counterpart of the quick-slot page's step to this one: focus and mode change together,
    // as each page accepts the step only in its own mode.
    CMMenuMng::MoveFocus(8);
    CMMenuMng::SetMode(1);
    PlaySoundEffect(375);
  } else if (pressed & 0x40) {
    Confirm();
  } else if (repeat & 0x05) {
    cursor = StepCursor(cursor, repeat, 3);
    PlaySoundEffect(367);
    Refresh();
  }

  FinishSlotFrame(this, 9, panel, entries, cursor, picked);
}

void CMEquipPage::Confirm() {
  CMMenuStatus* s = GetMenuStatus();
  if (!s || cursor >= 3) return;
  // For the weapon slot this is always 0, so confirm there never takes the weapon off but goes to
  // the pouch for another. An accessory slot goes there only when it is empty.
  const int32_t worn = cursor < 2 ? s->GetAccessory(cursor) : 0;
  if (worn > 0) {
    s->SetAccessory(cursor, 0);
    // Both slots may wear the same item: the entry to unmark is the one that
    // carries this slot's mark, else the first marked one.
    int32_t entry = -1;
    // Slot 1 looks for mark 2, the value ChooseForSlot stored. The loop ends at the first match,
    // and a match also keeps the second loop from running.
    for (int32_t e = 0; e < 30 && entry < 0; ++e)
      if (s->GetPouchItem(e) == worn && s->GetPouchQuickMark(e) == cursor + 1) entry = e;
    for (int32_t e = 0; e < 30 && entry < 0; ++e)
      if (s->GetPouchItem(e) == worn && s->GetPouchQuickMark(e) != 0) entry = e;
    if (entry >= 0) {
      s->SetPouchQuickMark(entry, 0);
      CMMenuMng::PostRequest(7);
      PlaySoundEffect(374);
    }
  } else {
    // The weapon slot has cursor 2 and so sends target slot 3, which the pouch page takes as a
    // request for a weapon.
    ParkForPouch(cursor, picked, 6);
    PlaySoundEffect(369);
  }
  Refresh();
}

void CMEquipPage::Show(uint8_t visible, int32_t style) {
  // Reading the slots is enough here: the panel holds a pointer to the entries, and the panel
  // update in each Update sets the pictures.
  if (SlotPageShow(this, panel, 9, visible, style) == -1) ReadSlots();
}
