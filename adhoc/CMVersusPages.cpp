/*
 * Runs the set-up pages on which the player picks an element and a chain, and registers the makers
 * of pages 22 to 30. The pages meet in the menu's focus and mode word: a press counts only while
 * the right page has the focus, and the mode decides what confirm does and what is drawn. Update
 * handles input and lays out the panel, and Show fades page and panel. A Refresh reads the mode,
 * so it has to come after the mode change. In the final mode the element and chain pages stop
 * reading the player's status and take their contents from the profile.
 */
#include "adhoc/CMVersusPages.h"

#include <cmath>
#include <cstring>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMVersusPages_local.h"
#include "adhoc/NetNotice.h"
#include "adhoc/VersusValues.h"
#include "core/CMPadMng.h"
#include "core/Trace.h"
#include "flow/CMMenuLinks.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPageTable.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTChainList.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

using namespace versus;
using namespace versuspages;

namespace {

// The elements, chain and start pages stand on a ring: left or right moves
// the focus from page to its neighbour.
void TurnRing(int32_t page, bool left) {
  struct Step {
    int32_t page, mode;
  };
  static constexpr Step kRing[3] = {{22, kModeElements}, {24, kModeChain}, {26, kModeStart}};
  // Pages 22, 24 and 26 become indices 0, 1 and 2. Adding 2 steps back by one without going
  // negative: left from page 22 gives (0 + 2) % 3 = 2, page 26, and right from 26 gives (2 + 1) %
  // 3 = 0, page 22.
  const Step& to = kRing[((page - 22) / 2 + (left ? 2 : 1)) % 3];
  CMMenuMng::MoveFocus(to.page);
  CMMenuMng::SetMode(to.mode);
  PlaySoundEffect(375);
}

}  // namespace

namespace versus {
int32_t LeftSide() { return CMAdhocLink::IsHost() ? 0 : 1; }
int32_t ElementAtEntry(int32_t k) { return k >= 0 && k < 5 ? kElementAt[k] : 0; }
// An unknown element gives 0, the same answer as a real hit on the first entry. A caller that must
// tell them apart maps the entry back with ElementAtEntry, as the element page's constructor does.
int32_t EntryOfElement(int32_t element) {
  for (int32_t k = 0; k < 5; ++k)
    if (kElementAt[k] == element) return k;
  return 0;
}
}  // namespace versus

void RegisterVersusPages() {
  SetMenuPageMaker(22, []() -> CMMenuPage* { return new CMVersusElementPage; });
  SetMenuPageMaker(23, []() -> CMMenuPage* { return new CMVersusRivalElementPage; });
  SetMenuPageMaker(24, []() -> CMMenuPage* { return new CMVersusChainPage; });
  SetMenuPageMaker(25, []() -> CMMenuPage* { return new CMVersusRivalChainPage; });
  SetMenuPageMaker(26, []() -> CMMenuPage* { return new CMVersusStartPage; });
  SetMenuPageMaker(27, []() -> CMMenuPage* { return new CMVersusFieldPage; });
  SetMenuPageMaker(28, []() -> CMMenuPage* { return new CMVersusTimeLimitPage; });
  SetMenuPageMaker(29, []() -> CMMenuPage* { return new CMVersusBannerPage; });
  SetMenuPageMaker(30, []() -> CMMenuPage* { return new CMVersusGuidePage; });
}

// Page 26.
void CMVersusStartPanel::Layout(float x, float y, float) {
  // One line makes a frame 30 high, and each further line adds 16. The tab is 17 high and starts
  // 17 above the frame, so the two meet without a gap.
  LayoutMenuWinFrame(&frame_, x, y, 112, 16.0f * lines_ + 14);
  LayoutMenuWinTab(&tab_, x, y - 17, 89, 17);
  ++counter_;
}

CMVersusStartPage::CMVersusStartPage() {
  MakeRoot(3);
  CMWindow* root = Root();
  PlaceRoot(this, 320, 64);
  widgets[1] = AddText(root, 98, 0, 8, -16);
  widgets[2] = AddText(root, 98, 1, UiLanguage() == 0 ? 24 : 8, 5);
  if (root) root->SetVisible(false);
  panel = new CMVersusStartPanel(90);
  panel->SetState(1);
  // The manager focuses this page before it makes the group: the set-up
  // starts on the element panel, or on the chain panel back from group 11.
  if (CMMenuMng::IsFocused(26)) {
    if (CMMenuMng::TestFlags(kMenuFlagReturnToGroup10)) {
      // The chain page sets this flag before it asks for group 11. It is cleared once used, so a
      // later entry begins at the elements again.
      CMMenuMng::ClearFlags(kMenuFlagReturnToGroup10);
      CMMenuMng::SetMode(kModeChain);
      CMMenuMng::SetFocus(24);
      Guide(0, 1);
    } else {
      CMMenuMng::SetMode(kModeElements);
      CMMenuMng::SetFocus(22);
    }
  }
}

void CMVersusStartPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  // Presses are zeroed instead of returning, so the panel is still laid out while another page has
  // the focus or a notice is up.
  if (!(TakesInput() && CMMenuMng::IsFocused(26)) || NoticeShowing()) pressed = repeat = 0;
  if (repeat & (kPadLeft | kPadRight)) {
    TurnRing(26, repeat & kPadLeft);
  } else if (pressed & kPadConfirm) {
    // Every attempt exchanges the set-up messages anew.
    CMAdhocLink::ResetRecords();
    CMMenuMng::SetFocus(27);
    CMMenuMng::SetMode(kModeField);
    PlaySoundEffect(369);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMVersusStartPage::Show(uint8_t visible, int32_t style) {
  const float alpha = CMMenuMng::IsFocused(26) ? 1.0f : 0.5f;
  UpdateFade(this, Root(), panel, visible && ModeIn(kModeElements, kModeStart), style == -1 ? 1 : style, 1, kBlue,
             alpha);
}

// Pages 22 and 23.
CMVersusElementPanel::CMVersusElementPanel(float depth) : CMFrameTabPanel(depth, kWhite, depth) {
  for (int32_t k = 0; k < 5; ++k) sprites_[k] = menusprites::UvPicture("pmenuicon", kBulletUv, 12, 12, depth - 3);
  sprites_[5] = Rect(Narrow() ? 100 : 132, 16, depth - 1, 1.999f, 1.999f, 1.999f, 0.5f);
}
CMVersusElementPanel::~CMVersusElementPanel() {
  FreeAll(sprites_);
}
void CMVersusElementPanel::SetState(int32_t cursor, int32_t element, int32_t lines) {
  // Layout advances the counter and the cursor bar's alpha is derived from it, so setting it here
  // restarts the pulse at the same point after each state change.
  cursor_ = static_cast<uint8_t>(cursor), element_ = static_cast<uint8_t>(element);
  lines_ = static_cast<uint8_t>(lines), counter_ = 32;
}
void CMVersusElementPanel::Layout(float x, float y, float) {
  const bool narrow = Narrow();
  LayoutMenuWinFrame(&frame_, x, y, narrow ? 112 : 144, 16.0f * lines_ + 14);
  LayoutMenuWinTab(&tab_, x, y - 17, narrow ? 89 : 135, 17);
  for (int32_t k = 0; k < 5; ++k) {
    Place(sprites_[k], x + 8, y + 7 + 16.0f * k);
    // A closed panel shows the filled bullet on its single line. In the open list only the entry
    // of the chosen element is filled, so the choice stays visible while the cursor moves.
    if (sprites_[k]) sprites_[k]->uv = lines_ != 5 || ElementAtEntry(k) == element_ ? kBulletUv : kOpenBulletUv;
  }
  // The bar is placed only for the open list, so the cursor value 255 that the closed state passes
  // is not used as a row.
  if (lines_ == 5) Place(sprites_[5], x + 4, y + 7 + 16.0f * cursor_);
  ++counter_;
}
void CMVersusElementPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  for (int32_t k = 0; k < 5; ++k) menusprites::Show(sprites_[k], visible && k < lines_, layer);
  menusprites::Show(sprites_[5], visible && lines_ == 5, layer);
}
void CMVersusElementPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  for (int32_t k = 0; k < 5; ++k)
    if (sprites_[k]) sprites_[k]->a = a;
  if (sprites_[5]) sprites_[5]->a = menusprites::BarAlpha(a, counter_);
}

CMVersusElementPage::CMVersusElementPage(bool rival) : rival_(rival) {
  MakeRoot(7);
  CMWindow* root = Root();
  const int32_t x = rival ? 216 : 16;
  PlaceRoot(this, x, 64);
  widgets[1] = AddText(root, 96, 0, 8, -16);
  for (int32_t k = 0; k < 5; ++k) {
    widgets[2 + k] = AddText(root, 96, k + 1, 24, 5 + 16 * k);
    // The page opens closed: the first row carries the chosen element's name and the other four
    // stay hidden until Refresh opens the list.
    SetShown(widgets[2 + k], k == 0);
  }
  if (root) root->SetVisible(false);
  if (CTCharStatus* s = rival ? nullptr : GetPlayerStatus()) {
    const int32_t k = EntryOfElement(s->GetElement());
    // EntryOfElement answers 0 for an element it does not know, so the entry is mapped back first.
    // Without a match, cursor and element keep their zero defaults.
    if (ElementAtEntry(k) == s->GetElement()) {
      cursor = static_cast<uint8_t>(k), element = static_cast<uint8_t>(s->GetElement());
      SetMessageText(Label(1), 96, k + 1);
    }
  }
  panel = new CMVersusElementPanel(90);
  if (rival)
    panel->SetState(0, 0, 1);
  else
    panel->SetState(cursor, element, 1);
}

CMWindowText* CMVersusElementPage::Label(int32_t k) const { return k >= 0 && k <= 5 ? TextWidget(1 + k) : nullptr; }

void CMVersusElementPage::Refresh() {
  if (Mode() == kModeElementList) {
    for (int32_t k = 0; k < 5; ++k) {
      // The closed view reuses the first row for the chosen name, so opening the list must write
      // every row again.
      SetMessageText(Label(k + 1), 96, k + 1);
      SetShown(Label(k + 1), true);
    }
    panel->SetState(cursor, element, 5);
  } else {
    for (int32_t k = 1; k < 5; ++k) SetShown(Label(k + 1), false);
    SetMessageText(Label(1), 96, EntryOfElement(element) + 1);
    panel->SetState(255, element, 1);
  }
}

void CMVersusElementPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (!(TakesInput() && CMMenuMng::IsFocused(22)) || NoticeShowing()) pressed = repeat = 0;
  const int32_t mode = Mode();
  if (mode == kModeFinal) {
    PlaceRoot(this, rival_ ? 332 : 8, Narrow() ? 154 : 164);
    return;
  }
  // The own page turns the ring with left and right, including repeats; the rival page uses fresh
  // presses of L and R. Both test the focus of page 22.
  const uint16_t ring = rival_ ? pressed & (kPadL | kPadR) : repeat & (kPadLeft | kPadRight);
  if (ring) {
    if (CMMenuMng::IsFocused(22) && mode != kModeElementList) TurnRing(22, ring & (kPadLeft | kPadL));
    // A sideways press ends the update even while the list is open, where it moves nothing.
    // Confirm, cancel, up and down in the same frame are then ignored.
    return;
  }
  bool refresh = false;
  if (pressed & kPadCancel) {
    if (mode == kModeElementList) {
      // Cancel leaves the element as it was, and Refresh puts its name back on the first row. The
      // cursor is not reset, so reopening the list shows the bar where it was left.
      CMMenuMng::SetMode(kModeElements);
      PlaySoundEffect(370);
      refresh = true;
    }
  } else if (pressed & kPadConfirm) {
    if (mode == kModeElements) {
      CMMenuMng::SetMode(kModeElementList);
    } else if (mode == kModeElementList) {
      const int32_t chosen = ElementAtEntry(cursor);
      // The status is changed only for a different element; confirming the current one just closes
      // the list.
      if (chosen != element) {
        element = static_cast<uint8_t>(chosen);
        if (CTCharStatus* s = GetPlayerStatus()) s->ChangeElement(chosen, true);
      }
      CMMenuMng::SetMode(kModeElements);
    }
    PlaySoundEffect(369);
    refresh = true;
  } else if (mode == kModeElementList && (repeat & (kPadUp | kPadDown))) {
    // Adding 4 modulo 5 moves up one entry and wraps without a negative value: from entry 0 it
    // gives 4, and down from 4 gives 0.
    cursor = static_cast<uint8_t>(repeat & kPadUp ? (cursor + 4) % 5 : (cursor + 1) % 5);
    PlaySoundEffect(367);
    refresh = true;
  }
  if (refresh) Refresh();
  LayoutPanelAtRoot(panel, 0);
}

void CMVersusElementPage::Show(uint8_t visible, int32_t style) {
  const bool final = Mode() == kModeFinal;
  if (FadeSidePage(this, panel, rival_, 22, visible, style) == -1 && final) {
    const int32_t side = ShownSide(rival_);
    const uint8_t* p = Profile();
    // The final view reads the element of the shown side from the profile, since the player's own
    // status cannot supply the rival's. A null profile gives element 0.
    const int32_t shown = p ? p[kElement + side] : 0;
    element = static_cast<uint8_t>(shown);
    SetMessageText(Label(1), 96, EntryOfElement(shown) + 1);
    panel->SetState(255, shown, 1);
  }
}

// Pages 24 and 25.
CMVersusChainPanel::CMVersusChainPanel(float depth, bool rival)
    : CMFrameTabPanel(depth, kBlue, depth - 2), rival_(rival) {
  sprites_[0] = menusprites::UvPicture("pmenuicon", kBulletUv, 12, 12, depth - 3);
  // Index 0 is the bullet, 1 to 10 are the step outlines and 11 to 20 the smaller fills, so step i
  // uses sprites 1 + i and 11 + i.
  for (int32_t i = 0; i < 10; ++i) {
    sprites_[1 + i] = Rect(10, 8, depth - 3, 1.9f, 1.9f, 1.9f, 1);
    sprites_[11 + i] = Rect(7, 5, depth - 3, 1.9f, 1.9f, 1.9f, 1);
  }
}
CMVersusChainPanel::~CMVersusChainPanel() {
  FreeAll(sprites_);
}

// Works out one mark per step: -1 leaves the box hollow, 0 means the list entry already holds this
// technique at this step, 1 that it is owned, and 2 that the owned count equals the count in
// chains. With 3 owned, 3 in chains gives 2 and 2 in chains gives 1. Marks are cleared first, so
// an early return leaves hollow boxes.
void CMVersusChainPanel::Refresh() {
  counter_ = 32;
  for (int8_t& m : marks_) m = -1;
  if (Mode() == kModeFinal) {
    steps_ = static_cast<uint8_t>(FinalChainView(Profile(), ShownSide(rival_), marks_));
    return;
  }
  CTCharStatus* s = VersusPlayer();
  if (!s) return;
  const int32_t c = s->GetChainSlotIndex(0);
  const uint8_t* def = GetChainByIndex(c);
  if (!def) return;
  const CTChainList* list = s->GetChainList();
  // kChainListEntries stands for no entry. A missing list yields the same value, so the next line
  // does not touch a null list.
  const int32_t e = list ? list->Find(GetChainCategory(c), GetChainIndexInCategory(c)) : kChainListEntries;
  const uint8_t* learned = e < kChainListEntries ? list->Entry(e) + 2 : nullptr;
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t t = def[i];
    // A 0 ends the chain, while 255 is a step that is skipped: it keeps its hollow box and the
    // later steps are still marked.
    if (t == 0) break;
    if (t >= 255) continue;
    if (learned && learned[i] == t) {
      marks_[i] = 0;
      continue;
    }
    const int32_t owned = s->GetTechniqueCount(t);
    marks_[i] = owned <= 0 ? -1 : owned == s->CountTechniqueInChains(t) ? 2 : 1;
  }
}

void CMVersusChainPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, 144, 40);
  LayoutMenuWinTab(&tab_, x, y - 17, Narrow() ? 120 : 130, 17);
  Place(sprites_[0], x + 8, y + 7);
  for (int32_t i = 0; i < 10; ++i) {
    // Boxes stand 10 apart and each fill sits 2 further right and down than its outline: step 3
    // has its outline at x + 54 and its fill at x + 56.
    Place(sprites_[1 + i], x + 24 + 10.0f * i, y + 24);
    Place(sprites_[11 + i], x + 26 + 10.0f * i, y + 26);
  }
  ++counter_;
}

void CMVersusChainPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  // The stored step count serves the final view only. Before that the steps are counted from the
  // player's current chain on each call, with 10 when there is no player and 0 when there is no
  // definition.
  int32_t count = steps_;
  if (Mode() != kModeFinal) {
    count = 10;
    if (CTCharStatus* s = VersusPlayer()) {
      const uint8_t* def = GetChainByIndex(s->GetChainSlotIndex(0));
      count = 0;
      while (def && count < 10 && def[count] != 0) ++count;
    }
  }
  menusprites::Show(sprites_[0], visible, layer);
  for (int32_t i = 0; i < 10; ++i) {
    menusprites::Show(sprites_[1 + i], visible && i < count, layer);
    const int8_t m = marks_[i];
    CMSprite2D* fill = sprites_[11 + i];
    menusprites::Show(fill, visible && i < count && m >= 0, layer);
    // The mark indexes the colour table, so -1 must be kept out. Mark 0 fills white, 1 green and 2
    // red.
    if (fill && m >= 0) {
      static const float kFill[3][3] = {{1.9f, 1.9f, 1.9f}, {0, 1, 0}, {1, 0, 0}};
      fill->r = kFill[m][0], fill->g = kFill[m][1], fill->b = kFill[m][2];
    }
  }
}

void CMVersusChainPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  menusprites::SetAlpha(sprites_, a);
}

CMVersusChainPage::CMVersusChainPage(bool rival) : rival_(rival) {
  MakeRoot(3);
  CMWindow* root = Root();
  const int32_t x = rival ? 342 : Narrow() ? 142 : 168;
  PlaceRoot(this, x, 64);
  CTCharStatus* s = GetPlayerStatus();
  const int32_t c = s ? s->GetChainSlotIndex(0) : 0;
  // A negative slot index would wrap in the unsigned field and pick a wrong message, so it becomes
  // chain 0.
  chain = static_cast<uint8_t>(c >= 0 ? c : 0);
  widgets[1] = AddText(root, 97, 0, 8, -16);
  widgets[2] = AddText(root, 22, chain, 24, 5);
  if (root) root->SetVisible(false);
  panel = new CMVersusChainPanel(90, rival);
  panel->Refresh();
}

CMWindowText* CMVersusChainPage::Name() const { return TextWidget(2); }

void CMVersusChainPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (!(TakesInput() && CMMenuMng::IsFocused(24)) || NoticeShowing()) pressed = repeat = 0;
  if (Mode() == kModeFinal) {
    PlaceRoot(this, rival_ ? 332 : 8, 214);
    return;
  }
  const uint16_t ring = rival_ ? pressed & (kPadL | kPadR) : repeat & (kPadLeft | kPadRight);
  if (ring && CMMenuMng::IsFocused(24)) {
    // L counts as left for the rival page, just as the left key does for the own page.
    TurnRing(24, ring & (kPadLeft | kPadL));
  } else if (!(pressed & kPadCancel) && (pressed & kPadConfirm)) {
    if (rival_) {
      CMMenuMng::RequestGroup(5);
    } else {
      // Group 10 is built anew on the way back, and the start page then reads this flag to put the
      // focus on the chain panel.
      CMMenuMng::SetFlags(kMenuFlagReturnToGroup10);
      CMMenuMng::RequestGroup(11);
    }
    PlaySoundEffect(369);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMVersusChainPage::Show(uint8_t visible, int32_t style) {
  const bool final = Mode() == kModeFinal;
  if (FadeSidePage(this, panel, rival_, 24, visible, style) == -1 && final) {
    const int32_t side = ShownSide(rival_);
    const uint8_t* p = Profile();
    chain = p ? p[versus::kChain + side] : 0;
    SetMessageText(Name(), 22, chain);
    // The mode is already final here, so Refresh takes steps and marks from the profile instead of
    // the player's status.
    panel->Refresh();
  }
}
