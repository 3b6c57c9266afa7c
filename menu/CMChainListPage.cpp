// The chain list page and its panel.
#include "menu/CMChainListPage.h"

#include <algorithm>

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace techmenu;

namespace {

// Lets the player browse the learned chains and put one in a slot, open its steps or leave for
// another page. BuildChainList flattens the chains into entries, blank ones filling up a list page
// where the category group changes. The page hands the visible entries to the panel, which keeps
// its own row copies and draws from those. Each Update settles requests and filter changes first,
// then handles input, rebuilds the list and refreshes what changed. The selection and the filter
// request live in State(), which other menu pages share.
constexpr float kPanelDepth = 90.0f;
constexpr int32_t kRowsPerPage = kChainListRows;
constexpr CMSpriteUv kFreeMarkUv = {100, 0, 111, 11};
constexpr CMSpriteUv kSlotMarkUv = {113, 0, 124, 11};

using menusprites::Rect;
using menusprites::SetVisible;

// Categories 7, 8 and 9 hold one chain each and share their list page.
int32_t CategoryGroup(int32_t category) { return category >= 7 && category <= 9 ? 7 : category; }

// Both 0 and 255 count as no learned step. Assign refuses such a chain, and Update takes it out of
// its slot on request.
bool FirstStepEmpty(int32_t chain) {
  const int32_t first = LearnedStep(chain, 0);
  return first == 0 || first == 255;
}

}  // namespace

// Chains are taken in index order and a group change is seen only against the last chain kept.
// With five chains in the first group, entries 5 to 7 become blank and the next group starts at
// entry 8. out must have room for kChainListCapacity entries.
int32_t BuildChainList(ChainListEntry* out, int32_t technique) {
  int32_t count = 0;
  int32_t group = -1;
  for (int32_t k = 0; k < 60; ++k) {
    const int32_t length = LearnedLength(k);
    if (length == 0) continue;
    const int32_t category = GetChainCategory(k);
    // Chains of kSpecialCategory skip the technique test and stay in a filtered list. Any other
    // chain is dropped if its table steps are null.
    if (technique != 255 && category != kSpecialCategory) {
      const uint8_t* steps = TableChain(k);
      bool holds = false;
      for (int32_t i = 0; i < length && i < 10 && steps; ++i) holds |= steps[i] == technique;
      if (!holds) continue;
    }
    const int32_t g = CategoryGroup(category);
    if (group >= 0 && g != group)
      while (count % kRowsPerPage != 0 && count < kChainListCapacity) out[count++] = {0, 0};
    group = g;
    if (count >= kChainListCapacity) break;
    // Both values are stored one higher so that 0 stays free: for a blank entry in the first, for
    // a chain in no slot in the second.
    out[count++] = {static_cast<uint8_t>(k + 1), static_cast<uint8_t>(SlotOfChain(k) + 1)};
  }
  return count;
}

// ---- panel ----

void CMChainListPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  CreateMenuWinTab(&tab_, 2, depth - 2);
  const int32_t icons = FindScreenSpriteTexture("pmenuicon");
  for (int32_t i = 0; i < 4; ++i)
    if (CMSprite2D* s = CreateScreenSprite(icons, depth - 3)) {
      // Marks start hidden; Show turns on those whose row holds a chain.
      s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
      s->uv = kFreeMarkUv;
      s->width = s->height = 12;
      sprites_[kMarks + i] = s;
    }
  // Forty boxes are four rows of ten steps, so step k of row i is at offset 10 * i + k in both the
  // outline and the fill range.
  for (int32_t i = 0; i < 40; ++i) {
    sprites_[kOutlines + i] = Rect(10, 8, depth - 3, 1.9f, 1);
    sprites_[kFills + i] = Rect(7, 5, depth - 4, 1.0f, 1);
  }
  sprites_[kCursorBar] = Rect(133, 32, depth - 2, 1.0f, 0.8f);
  SetColour(0.0f, 0.0f, 0.5f, 1.0f);
}

void CMChainListPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  ReleaseMenuWinTab(&tab_);
  menusprites::FreeAll(sprites_);
}

void CMChainListPanel::Fill(int32_t n, int32_t c, const ChainListEntry* entries) {
  SetRows(n, c);
  // Rows are cleared first, so those past the last entry read as holding no chain and Show leaves
  // them hidden.
  for (Row& r : row) r = {};
  // Stopping at the first blank loses nothing, because padding only ever fills the tail of a list
  // page.
  for (int32_t i = 0; i < n && i < 4 && entries && entries[i].chainPlusOne != 0; ++i) {
    const int32_t chain = entries[i].chainPlusOne - 1;
    Row& r = row[i];
    r.chainPlusOne = entries[i].chainPlusOne;
    r.slotPlusOne = entries[i].slotPlusOne;
    r.steps = static_cast<uint8_t>(TableLength(chain));
    const uint8_t* steps = TableChain(chain);
    // state has room for ten steps, so the table length must not exceed ten. Each value comes from
    // comparing the step the table asks for with the one learned there.
    for (int32_t k = 0; k < r.steps && steps; ++k) r.state[k] = StepState(steps[k], LearnedStep(chain, k));
    if (CMSprite2D* mark = sprites_[kMarks + i]) mark->uv = r.slotPlusOne ? kSlotMarkUv : kFreeMarkUv;
  }
}

void CMChainListPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, 144, 142);
  LayoutMenuWinTab(&tab_, x, y - 17, WideLayout() ? 80.0f : 100.0f, 17);
  for (int32_t i = 0; i < 4; ++i) {
    if (CMSprite2D* m = sprites_[kMarks + i]) m->x = x + 6, m->y = y + 8 + 32.0f * i;
    float bx = x + 22;
    for (int32_t k = 0; k < 10; ++k) {
      CMSprite2D* o = sprites_[kOutlines + 10 * i + k];
      const float by = y + 26 + 32.0f * i;
      if (o) o->x = bx, o->y = by;
      if (CMSprite2D* f = sprites_[kFills + 10 * i + k]) f->x = bx + 2, f->y = by + 2;
      // The next box starts where this outline ends; a missing sprite counts as 10 wide, so the
      // later boxes keep their places.
      bx += o ? o->width : 10.0f;
    }
  }
  PlaceCursorBar(x + 4, y + 8, 32.0f);
}

void CMChainListPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  // Everything is hidden first, and the loop then turns on only what the rows need, so nothing
  // stays on from an earlier chain.
  HideSprites(layer);
  if (!visible) return;
  for (int32_t i = 0; i < 4; ++i) {
    const Row& r = row[i];
    SetVisible(sprites_[kMarks + i], r.chainPlusOne != 0);
    for (int32_t k = 0; k < 10; ++k) {
      const bool step = r.chainPlusOne != 0 && k < r.steps;
      SetVisible(sprites_[kOutlines + 10 * i + k], step);
      CMSprite2D* f = sprites_[kFills + 10 * i + k];
      // State 255 leaves the outline without a fill.
      if (!f || !step || r.state[k] == 255) continue;
      const uint8_t st = r.state[k];
      // State 0 gives equal bright parts of all three colours, 1 gives green and 2 gives red.
      f->r = st == 0 ? 1.9f : st == 2 ? 1.0f : 0.0f;
      f->g = st == 0 ? 1.9f : st == 1 ? 1.0f : 0.0f;
      f->b = st == 0 ? 1.9f : 0.0f;
      SetVisible(f, true);
    }
  }
  ShowCursorBar();
}

void CMChainListPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  FadeSprites(a);
}

// ---- page ----

CMChainListPage::CMChainListPage() {
  MakeRoot(kWidgets);
  RequestMove(142, 64);
  // The list has to exist before the widgets: the counter needs lastListPage and the labels need
  // the chain numbers.
  BuildList();
  widgets[kTitle] = CreateMessageText(30, 0, 6, -15);
  widgets[kCounter] = CreatePageCounter(30, 1, 1, lastListPage + 1, 90);
  // A row without a chain reuses the last chain number, so its label is still created with a
  // usable message index. Refresh(true) below hides it.
  int32_t chain = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (i < count && entries[i].chainPlusOne) chain = entries[i].chainPlusOne - 1;
    widgets[kNames + i] = CreateMessageText(22, chain, 22, 6 + 32 * i);
  }
  AttachWidgets(kWidgets);
  panel = new CMChainListPanel;
  panel->Create(kPanelDepth);
  panel->Fill(std::min<int32_t>(count, kRowsPerPage), 0, entries);
  Refresh(true);

  Shared& st = State();
  CMMenuMng::SetMode(kBrowseChains);
  // Entry 0 is never blank when count is above zero, since padding is written only after a first
  // group.
  st.sel.chain = count ? static_cast<uint8_t>(entries[0].chainPlusOne - 1) : kNone;
  st.sel.stepTechnique = kNone;
  st.listFilter = 0;
  CMMenuMng::PostRequest(12);
  // With flag 4 set the group does not stay on this page: focus passes straight to page 11 in slot
  // mode.
  if (CMMenuMng::TestFlags(4)) {
    CMMenuMng::SetFocus(11);
    CMMenuMng::SetMode(kSlots);
  }
}

void CMChainListPage::BuildList() {
  // SetCount comes first because the clamp below relies on lastListPage matching the new count. A
  // filter that shortens the list can leave listPage past its end.
  SetCount(BuildChainList(entries, filterOn ? State().sel.placingTechnique : 255));
  listPage = std::min(listPage, lastListPage);
}

void CMChainListPage::MoveToChain(int32_t chain) {
  // Blank entries hold 0 and cannot match a chain number from 0 up. If the chain is not in the
  // list, the cursor stays where it was.
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].chainPlusOne == chain + 1) return PlaceAt(i);
}

void CMChainListPage::ToTechniques() {
  Shared& st = State();
  CMMenuMng::SetFocus(4);
  CMMenuMng::PostRequest(4);
  CMMenuMng::PostRequest(5);
  // listFilter and filterOn are dropped together, so the next Update sees no filter change to act
  // on. The full list comes from the BuildList that follows input handling.
  st.listFilter = 0;
  filterOn = 0;
  CMMenuMng::SetMode(kBrowseTechniques);
  st.previewDirty |= 2;
  st.sel.stepTechnique = st.sel.placingTechnique = kNone;
}

// Back to the slot page with the filter and the chain choice dropped; at
// once, or at the end of this frame's update.
void CMChainListPage::ToSlots(bool now) {
  Shared& st = State();
  if (now)
    CMMenuMng::SetFocus(11);
  else
    CMMenuMng::MoveFocus(11);
  CMMenuMng::SetMode(kSlots);
  CMMenuMng::PostRequest(4);
  st.listFilter = 0;
  filterOn = 0;
  st.sel.chain = st.sel.placingTechnique = st.sel.stepTechnique = kNone;
}

void CMChainListPage::Open(int32_t chain) {
  Shared& st = State();
  CMMenuMng::MoveFocus(12);
  CMMenuMng::PostRequest(12);
  CMMenuMng::PostRequest(4);
  // Value 1 matches none of the filter cases in Update, so the list keeps its present filter while
  // the steps are open.
  st.listFilter = 1;
  st.previewDirty |= 2;
  st.sel.chain = static_cast<uint8_t>(chain);
  // The mode records both the kind of chain and whether it was opened from browsing or from a
  // technique.
  const bool free = IsFreeForm(chain);
  if (Mode() == kBrowseChains)
    CMMenuMng::SetMode(free ? kFreeStepsFromBrowse : kStepsFromBrowse);
  else
    CMMenuMng::SetMode(free ? kFreeStepsFromTechnique : kStepsFromTechnique);
}

void CMChainListPage::Assign(const ChainListEntry& e) {
  Shared& st = State();
  const int32_t chain = e.chainPlusOne - 1;
  const bool back = CMMenuMng::TestFlags(8);
  CTCharStatus* s = Player();
  // Flag 8 lifts two of the refusals: a chain already in a slot and one of category 10 are then
  // accepted. A blank entry or an empty first step is refused either way.
  if (!s || e.chainPlusOne == 0 || FirstStepEmpty(chain) ||
      (!back && (e.slotPlusOne != 0 || GetChainCategory(chain) == 10))) {
    PlaySoundEffect(372);
    return;
  }
  s->SetChainSlot(st.slotToFill, chain);
  // Slots count from 0 but entries store them one higher: filling slot 2 writes 3 here.
  entries[FirstOnPage() + cursor].slotPlusOne = static_cast<uint8_t>(st.slotToFill + 1);
  PlaySoundEffect(369);
  if (back)
    CMMenuMng::MoveFocus(11);
  else
    CMMenuMng::ReturnFocus();
  CMMenuMng::PostRequest(11);
  CMMenuMng::SetMode(kSlots);
  RaiseChainSlotChanged();
}

// Buttons are tested in a fixed order and each handled one returns, so one call does one action.
// The list moves only when none of them was pressed.
void CMChainListPage::HandleInput(uint16_t pressed, uint16_t repeat) {
  Shared& st = State();
  const int32_t mode = Mode();
  const bool versus = CMMenuMng::TestFlags(4);
  const bool back = CMMenuMng::TestFlags(8);
  const ChainListEntry* e = Current();
  // A blank entry or an empty list gives -1, which the tests below take as no chain.
  const int32_t chain = e && e->chainPlusOne ? e->chainPlusOne - 1 : -1;
  if (pressed & kCancel) {
    if (!versus) {
      if (mode == kBrowseChains) {
        CMMenuMng::RequestGroup(0);
      } else if (mode == kChooseChainForTechnique) {
        ToTechniques();
      } else if (mode == kChooseChainForSlot) {
        CMMenuMng::ReturnFocus();
        CMMenuMng::SetMode(kSlots);
      }
    } else if (mode == kBrowseChains) {
      CMMenuMng::SetMode(kChooseChainForSlot);
    } else {
      ToSlots(false);
    }
    PlaySoundEffect(370);
    return;
  }
  // Square acts only on a free-form chain, but the press is used up either way.
  if ((pressed & kSquare) && !back && mode != kChooseChainForSlot) {
    if (chain >= 0 && IsFreeForm(chain)) {
      if (auto* commands = static_cast<CMMenuCommandPage*>(CMMenuPage::Find(13))) commands->Setup(2);
      CMMenuMng::MoveFocus(13);
      CMMenuMng::SetMode(kFreeCommands);
      st.sel.chain = static_cast<uint8_t>(chain);
    }
    return;
  }
  if (pressed & kTriangle) {
    if (mode == kChooseChainForSlot) {
      CMMenuMng::SetMode(kBrowseChains);
      CMMenuMng::PostRequest(12);
      CMMenuMng::PostRequest(11);
      PlaySoundEffect(375);
    } else {
      ToSlots(true);
    }
    return;
  }
  if (pressed & (kL | kR)) {
    if (mode == kBrowseChains || mode == kChooseChainForTechnique) {
      ToTechniques();
      PlaySoundEffect(375);
    } else if (mode == kChooseChainForSlot) {
      PlaySoundEffect(372);
    }
    return;
  }
  if (pressed & kConfirm) {
    if (mode == kChooseChainForSlot) {
      if (e) Assign(*e);
    } else if (chain >= 0 && GetChainCategory(chain) != 10) {
      Open(chain);
      PlaySoundEffect(369);
    } else {
      PlaySoundEffect(372);
    }
    return;
  }
  // NavigateList works on listPage and cursor themselves, so the old page is kept for comparison.
  // The Real test tells it which entries are blank. A move within the page is noticed later, in
  // Update.
  const uint8_t page = listPage;
  const int32_t sound = NavigateList(
      repeat, kRowsPerPage, count, lastListPage, [this](int32_t i) { return Real(i); }, listPage, cursor);
  if (sound) PlaySoundEffect(sound);
  if (page != listPage) Refresh(true);
}

void CMChainListPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  Shared& st = State();
  // The request is taken before the focus test, so one that arrives while another page has focus
  // still leads to a full refresh.
  bool full = CMMenuMng::TakeRequest(5);
  const int32_t mode = Mode();
  const bool focused = CMMenuMng::IsFocused(5);
  if (!focused) {
    pressed = repeat = 0;
    focusEntered = 0;
    // With the steps open on page 12 and the technique choice gone, the filter is lifted behind
    // them. Entry numbers shift in the longer list, so the cursor is moved back to the same chain.
    if (full && CMMenuMng::IsFocused(12) && mode == kFreeStepsFromTechnique && st.sel.placingTechnique == kNone &&
        filterOn) {
      filterOn = 0;
      BuildList();
      MoveToChain(st.sel.chain);
    }
  } else {
    if (!focusEntered) {
      focusEntered = 1;
      st.previewDirty |= 1;
    }
    if (!TakesInput()) pressed = 0;
    // Turning the filter on restarts at the top, as old positions mean nothing in the shorter
    // list. Turning it off keeps the position.
    if (st.listFilter == 2 && !filterOn) {
      filterOn = 1;
      cursor = listPage = 0;
      BuildList();
      full = true;
    } else if (st.listFilter == 0 && filterOn) {
      filterOn = 0;
      BuildList();
      full = true;
    } else if (st.listFilter == 3) {
      // Value 3 is a one-time request: it is put back to 2 or 0 to match the present filter, so
      // the slot check below runs once.
      st.listFilter = filterOn ? 2 : 0;
      const ChainListEntry* e = Current();
      if (e && e->chainPlusOne && e->slotPlusOne && FirstStepEmpty(e->chainPlusOne - 1)) {
        if (CTCharStatus* s = Player()) s->ClearChainSlot(e->slotPlusOne - 1);
        PlaySoundEffect(374);
        full = true;
      }
    }
    const ChainListEntry* e = Current();
    const bool free = e && e->chainPlusOne && IsFreeForm(e->chainPlusOne - 1);
    if (CMMenuMng::TestFlags(8))
      SetButtonGuide(11, 3, 1, -1);
    else
      SetButtonGuide(free ? 14 : 15, 11, 3, 1);
    st.sel.previewChain = st.sel.chain;
  }
  // An empty list has nothing to select, so Cancel is forced. The kFreeCommands branch below still
  // clears it.
  if (count == 0) {
    repeat = 0;
    pressed = kCancel;
  }
  if (mode == kChooseChainForSlot) {
    if (focused) CMMenuMng::TestFlags(8) ? SetButtonGuide(11, 3, 1, -1) : SetButtonGuide(3, 1, -1, -1);
    // Square and the shoulder buttons are masked out while choosing for a slot, and Triangle
    // passes only with flag 8. repeat is untouched, so the list can still be moved.
    pressed &= kCancel | kConfirm | (CMMenuMng::TestFlags(8) ? kTriangle : 0);
  } else if (mode == kFreeCommands) {
    pressed = repeat = 0;
  }
  const uint8_t before = cursor, beforePage = listPage;
  HandleInput(pressed, repeat);

  // Input may have changed the filter or a slot, so the entries are rebuilt before anything reads
  // them again.
  BuildList();
  // The selection follows the cursor only while no focus change is waiting. Otherwise this would
  // overwrite the choice that Open or ToSlots has just stored.
  if (CMMenuMng::IsFocused(5) && CMMenuMng::GetPendingFocus() < 0)
    if (const ChainListEntry* e = Current(); e && e->chainPlusOne)
      st.sel.chain = static_cast<uint8_t>(e->chainPlusOne - 1);
  if (full || before != cursor || beforePage != listPage || pressed) Refresh(full || beforePage != listPage);
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

void CMChainListPage::Refresh(bool whole) {
  const int32_t pending = CMMenuMng::GetPendingFocus();
  // Cursor 255 is passed when page 12 has focus, or when 12 or 11 is about to get it.
  const bool hide = CMMenuMng::IsFocused(12) || pending == 12 || pending == 11;
  const int32_t first = FirstOnPage(), rows = RowsOnPage();
  if (panel) panel->Fill(rows, hide ? 255 : cursor, entries + first);
  RaiseChainSlotChanged();
  // Rows and cursor are refilled on every call; the names and the counter change only with the
  // list page or its contents.
  if (!whole) return;
  for (int32_t i = 0; i < 4; ++i) {
    CMWindowText* label = TextWidget(kNames + i);
    if (!label) continue;
    const ChainListEntry* e = i < rows ? &entries[first + i] : nullptr;
    if (!e || e->chainPlusOne == 0) {
      label->SetVisible(false);
      continue;
    }
    SetMessageText(label, 22, e->chainPlusOne - 1);
    label->SetVisible(true);
  }
  ShowPageCounter(TextWidget(kCounter));
}

void CMChainListPage::Show(uint8_t visible, int32_t style) {
  const bool focused = CMMenuMng::IsFocused(5);
  const bool active = focused && !CMMenuMng::IsHelpOpen();
  const int32_t mode = Mode();
  // Without focus the mode decides: the list stays up behind the free-form commands and goes away
  // for the record page.
  if (!focused) {
    if (mode == kFreeCommands) visible = 1;
    if (mode == kRecordLoad || mode == kRecordStore) visible = 0;
  }
  if (FadeListPage(this, panel, visible, style, active) == -1) {
    ApplyMove();
    BuildList();
    const int32_t rows = RowsOnPage();
    // BuildList has already clamped the list page, so only the row is left: cursor 3 on a page of
    // two rows becomes 1.
    if (rows > 0 && cursor >= rows) cursor = static_cast<uint8_t>(rows - 1);
    Refresh(true);
    // The page posts its own request so that its next Update refreshes in full.
    CMMenuMng::PostRequest(5);
  }
}
