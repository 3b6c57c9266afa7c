// The chain slot page and its panel.
#include "menu/CMChainSlotPage.h"

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace techmenu;

namespace {

// Shows the player's six chain slots and lets them be filled, swapped and emptied. ReadSlots
// copies the slots from the character status, and Refresh turns that copy into names, the shared
// chain selection and the panel's cursor. Confirm works in two presses: the first picks a slot,
// the second clears it or swaps it with another, while an empty slot sends the player to page 5 to
// choose a chain. The last slot stands apart and only switches between chains. Update also
// compares the copy with the status, so changes made elsewhere reach the screen.
constexpr float kPanelDepth = 90.0f;
constexpr int32_t kSwitchFlag = 313;
// With this chain in slot 5, Confirm passes 1 to LearnCategory10Chain, and with any other it
// passes 0, so repeated presses can alternate.
constexpr int32_t kSecondSpecialChain = 48;

bool VersusSetUp() { return CMMenuMng::TestFlags(4) || CMMenuMng::TestFlags(16); }

void Yellow(CMWindowText* t) {
  static constexpr uint8_t kYellow[4] = {255, 255, 0, 255};
  if (t) t->SetColor(kYellow);
}

}  // namespace

// ---- panel ----

void CMChainSlotPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  // Five bars separate the six rows; the sixth, of another kind, stands between number and name.
  for (int32_t i = 0; i < 5; ++i) CreateMenuWinBar(&bars_[i], 2, depth - 1);
  CreateMenuWinBar(&bars_[5], 1, depth - 1);
  CreateMenuWinTab(&tab_, 2, depth - 2);
  pickBars_.Create(123, depth);
  SetMenuWinFrameColour(&frame_, 1, 1, 1, 1);
  SetMenuWinTabColour(&tab_, 0, 0, 0.5f, 1);
}

void CMChainSlotPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  for (MenuWinFrame& b : bars_) ReleaseMenuWinBar(&b);
  ReleaseMenuWinTab(&tab_);
  pickBars_.Release();
}

void CMChainSlotPanel::SetCursor(int32_t c, int32_t p) {
  if (c != cursor) pulse = 32;
  cursor = static_cast<uint8_t>(c);
  picked = static_cast<uint8_t>(p);
}

void CMChainSlotPanel::Layout(float x, float y, float) {
  // Rows are 23 high with 4 to spare: one row gives 27, six give 142. Under flag 4 only the first
  // row is framed, and Show hides the bars to match.
  height_ = CMMenuMng::TestFlags(4) ? 27.0f : 142.0f;
  LayoutMenuWinFrame(&frame_, x, y, 133, height_);
  for (int32_t i = 0; i < 5; ++i) LayoutMenuWinBar(&bars_[i], x + 2, y + 23 + 23.0f * i, 123, 0);
  LayoutMenuWinBar(&bars_[5], x + (WideLayout() ? 20.0f : 12.0f), y + 2, 0, 0);
  LayoutMenuWinTab(&tab_, x, y - 17, 106, 17);
  // 255 stands for no cursor or no pick and must stay out of the position arithmetic.
  if (pickBars_.cursor && cursor < 6) pickBars_.cursor->x = x + 3, pickBars_.cursor->y = y + 3 + 23.0f * cursor;
  if (pickBars_.pick && picked < 6) pickBars_.pick->x = x + 3, pickBars_.pick->y = y + 3 + 23.0f * picked;
  ++pulse;
}

void CMChainSlotPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  const bool bars = visible && !CMMenuMng::TestFlags(4);
  for (MenuWinFrame& b : bars_) ShowMenuWinBar(&b, bars, pictureOffset, layer);
  pickBars_.Show(layer, visible && cursor <= 5, visible && picked <= 5);
}

void CMChainSlotPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  for (MenuWinFrame& bar : bars_) SetMenuWinBarColour(&bar, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  pickBars_.SetColour(a, cursor <= 5, pulse);
}

// ---- page ----

CMChainSlotPage::CMChainSlotPage() {
  const bool wide = WideLayout();
  MakeRoot(kWidgets);
  RequestMove(8, 64);
  ReadSlots();
  widgets[kTitle] = CreateMessageText(34, 0, 6, -15);
  for (int32_t i = 0; i < 6; ++i) {
    CMMessageArg n;
    n.Init();
    n.SetNumber(i + 1, 0);
    auto* number = CreateFormattedMessageText(34, 1, &n, 1, 4, 4 + 23 * i);
    auto* name = CreateMessageText(22, 0, wide ? 24 : 16, 4 + 23 * i);
    if (i == 5) Yellow(number), Yellow(name);
    // When setting up a versus match only the first slot's number stays visible.
    if (number && i > 0 && VersusSetUp()) number->SetVisible(false);
    widgets[kNumbers + i] = number;
    widgets[kNames + i] = name;
  }
  AttachWidgets(kWidgets);
  // Runs before the panel exists, which is why Refresh tests panel; the cursor is given to the
  // panel separately below.
  Refresh(0, 255);
  panel = new CMChainSlotPanel;
  panel->Create(kPanelDepth);
  panel->SetCursor(0, 255);
}

// An empty slot, or a missing player, reads as chain -1 with 0 steps. The index is kept in an
// int8_t, so it must not exceed 127.
void CMChainSlotPage::ReadSlots() {
  const CTCharStatus* s = Player();
  for (int32_t k = 0; k < 6; ++k) {
    const int32_t chain = s ? s->GetChainSlotIndex(k) : -1;
    slots[k] = {static_cast<int8_t>(chain < 0 ? -1 : chain), static_cast<uint8_t>(chain < 0 ? 0 : TableLength(chain))};
  }
}

// Rereads the slots before using them, so callers can change the status first and refresh
// afterwards.
void CMChainSlotPage::Refresh(int32_t c, int32_t p) {
  cursor = static_cast<uint8_t>(c);
  picked = static_cast<uint8_t>(p);
  ReadSlots();
  for (int32_t k = 0; k < 6; ++k) {
    CMWindowText* name = TextWidget(kNames + k);
    if (!name) continue;
    if (slots[k].chain >= 0 && slots[k].steps > 0) {
      SetMessageText(name, 22, slots[k].chain);
      name->SetVisible(true);
    } else {
      name->SetVisible(false);
    }
  }
  Shared& st = State();
  if (CMMenuMng::IsFocused(11)) {
    // An empty slot's -1 becomes 255 here. Only the focused page writes the selection, so a
    // refresh in the background leaves another page's choice alone.
    st.sel.chain = static_cast<uint8_t>(slots[cursor % 6].chain);
    st.sel.previewChain = st.sel.chain;
    if (panel) panel->SetCursor(cursor, picked);
  } else if (panel) {
    // Without focus the cursor bar goes, but the picked slot stays marked.
    panel->SetCursor(255, picked);
  }
}

void CMChainSlotPage::Confirm() {
  Shared& st = State();
  CTCharStatus* s = Player();
  // Handled first and always returns, so slot 5 is never picked or swapped and the code below
  // deals only with slots 0 to 4.
  if (cursor == 5) {
    if (TestEventFlag(kSwitchFlag) && s) {
      s->LearnCategory10Chain(s->GetChainSlotIndex(5) == kSecondSpecialChain ? 1 : 0);
      PlaySoundEffect(369);
      Refresh(cursor, picked);
    } else {
      PlaySoundEffect(372);
    }
    return;
  }
  auto toChains = [&] {
    // Records which slot the choice is for before page 5 takes the focus.
    st.slotToFill = cursor;
    CMMenuMng::MoveFocus(5);
    CMMenuMng::SetMode(kChooseChainForSlot);
    CMMenuMng::PostRequest(5);
  };
  if (VersusSetUp()) {
    toChains();
    PlaySoundEffect(0);
  } else if (picked == 255) {
    picked = cursor;
    PlaySoundEffect(369);
    if (slots[cursor].chain < 0) {
      toChains();
    } else {
      CMMenuMng::SetMode(kSlotPicked);
      Refresh(cursor, picked);
      // Picking a filled slot changes no slot, so this leaves before the change flag is raised.
      return;
    }
  } else if (picked == cursor) {
    if (s) s->ClearChainSlot(cursor);
    picked = 255;
    CMMenuMng::SetMode(kSlots);
    CMMenuMng::PostRequest(5);
  } else if (s) {
    // Both chains are read before either slot is written. With chain 12 picked in slot 1 and slot
    // 3 empty, slot 1 is cleared and slot 3 gets 12.
    const int32_t a = slots[picked].chain, b = slots[cursor].chain;
    if (b >= 0)
      s->SetChainSlot(picked, b);
    else
      s->ClearChainSlot(picked);
    if (a >= 0)
      s->SetChainSlot(cursor, a);
    else
      s->ClearChainSlot(cursor);
    picked = 255;
    PlaySoundEffect(369);
  }
  RaiseChainSlotChanged();
  Refresh(cursor, picked);
}

void CMChainSlotPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  bool refresh = CMMenuMng::TakeRequest(11);
  const int32_t mode = CMMenuMng::GetMode();
  const bool versus = CMMenuMng::TestFlags(4);
  if (CMMenuMng::IsFocused(11)) {
    SetButtonGuide(3, 1, -1, -1);
    if (!TakesInput()) pressed = repeat = 0;
    // A pick is valid only in kSlotPicked. One left over from sending the player to page 5 is
    // dropped here once this page has focus again in another mode.
    if (picked != 255) {
      if (mode == kSlotPicked)
        picked == cursor ? SetButtonGuide(5, 1, -1, -1) : SetButtonGuide(6, 1, -1, -1);
      else
        picked = 255, refresh = true;
    }
    if (cursor == 5) TestEventFlag(kSwitchFlag) ? SetButtonGuide(6, 1, -1, -1) : SetButtonGuide(1, -1, -1, -1);
    const uint8_t before = cursor;
    if (pressed & kCancel) {
      // Outside versus, cancel backs out one stage: it first drops a pick, and from kSlots it
      // returns to page 5. Under flag 4 it instead requests group 10, and only if the slot holds a
      // chain.
      if (!versus) {
        if (mode == kSlots) {
          CMMenuMng::SetFocus(5);
          CMMenuMng::SetMode(kBrowseChains);
          CMMenuMng::PostRequest(12);
          CMMenuMng::PostRequest(5);
        } else if (mode == kSlotPicked) {
          CMMenuMng::SetMode(kSlots);
          picked = 255;
        }
        PlaySoundEffect(370);
        refresh = true;
      } else if (mode == kSlots) {
        if (slots[cursor].chain >= 0) {
          CMMenuMng::RequestGroup(10);
          PlaySoundEffect(370);
        } else {
          PlaySoundEffect(372);
        }
      }
    } else if ((pressed & kTriangle) && !CMMenuMng::TestFlags(8)) {
      CMMenuMng::SetFocus(5);
      CMMenuMng::SetMode(kBrowseChains);
      CMMenuMng::PostRequest(12);
      CMMenuMng::PostRequest(5);
      PlaySoundEffect(375);
    } else if (pressed & kConfirm) {
      Confirm();
    } else if (repeat & (kUp | kDown)) {
      if (VersusSetUp()) {
        PlaySoundEffect(372);
      } else {
        // Adding 5 modulo 6 steps back without going negative: 0 goes to 5, and down from 5 goes
        // to 0.
        cursor = static_cast<uint8_t>((repeat & kUp) ? (cursor + 5) % 6 : (cursor + 1) % 6);
        PlaySoundEffect(367);
      }
    }
    // Moving the cursor needs a full refresh because the shared selection follows it.
    refresh |= before != cursor;
  }
  if (CTCharStatus* s = Player(); s && s->TakeChainSlotChanged()) {
    // The flag stays raised for the HUD, so only a real change refreshes.
    for (int32_t k = 0; k < 6 && !refresh; ++k) refresh = s->GetChainSlotIndex(k) != slots[k].chain;
    s->flags |= kStatusChainChanged;
  }
  if (refresh) Refresh(cursor, picked);
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

void CMChainSlotPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(11) && !CMMenuMng::IsHelpOpen();
  const int32_t mode = CMMenuMng::GetMode();
  // Visibility goes by mode, not focus, so the slots stay up while a chain for one of them is
  // being chosen on page 5.
  if (mode != kChooseChainForSlot && mode != kSlots && mode != kSlotPicked) visible = 0;
  if (FadeListPage(this, panel, visible, style, active) == -1) {
    ApplyMove();
    Refresh(cursor, picked);
  }
}
